// Each kernel against std::fill of a buffer of the same size: the ratio says
// how far a kernel is from the cost of merely writing its output.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "enumerate.h"

namespace {

using Entry = void (*)(int *, int *, int *);

struct Case {
    const char *name;
    Entry entry;
    int n, k;
    std::size_t cells; // k * count
};

// The same cases as bench/enumeration.R.
const Case kCases[] = {
    {"combinations(24, 6)", R_qv_combination_noreplace, 24, 6, 6u * 134596u},
    {"combinations(40, 6)", R_qv_combination_noreplace, 40, 6, 6u * 3838380u},
    {"combinations(20, 6, replace)", R_qv_combination_replace, 20, 6, 6u * 177100u},
    {"combinations(30, 6, replace)", R_qv_combination_replace, 30, 6, 6u * 1623160u},
    {"permutations(10, 7)", R_qv_permutation_noreplace, 10, 7, 7u * 604800u},
    {"permutations(10)", R_qv_permutation_noreplace, 10, 10, 10u * 3628800u},
    {"permutations(8, 7, replace)", R_qv_permutation_replace, 8, 7, 7u * 2097152u},
};

void run_kernel(benchmark::State &state, const Case *c) {
    std::vector<int> out(c->cells);
    for (auto _ : state) {
        int n = c->n, k = c->k;
        c->entry(out.data(), &n, &k);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations()) *
                            static_cast<long long>(c->cells));
}

void run_fill(benchmark::State &state, const Case *c) {
    std::vector<int> out(c->cells);
    int value = 0;
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), value++);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations()) *
                            static_cast<long long>(c->cells));
}

} // namespace

int main(int argc, char **argv) {
    for (const Case &c : kCases) {
        benchmark::RegisterBenchmark((std::string("kernel/") + c.name).c_str(), run_kernel, &c)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("fill/") + c.name).c_str(), run_fill, &c)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
