// The enumeration kernels, through their .C entry points, into four kinds of
// memory: a buffer reused from the last run (its pages already there), a
// fresh buffer from malloc (every page faulted and zeroed on first touch),
// a fresh buffer advised to use huge pages as the R faces do, and, as the
// floor, std::fill of a reused buffer.  The fresh runs include malloc and
// free, as a fresh R vector would.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "enumeration/enumeration.h"

namespace {

using Entry = void (*)(int *, int *, int *);

struct Case {
    const char *name;
    Entry entry;
    int n, k;
    std::size_t cells; // k * count
};

// The grid of bench/enumeration.R but for C(30, 15), too large to repeat.
const Case kCases[] = {
    {"combinations(40, 6)", R_qv_combination_noreplace, 40, 6, 6u * 3838380u},
    {"combinations(30, 6, replace)", R_qv_combination_replace, 30, 6, 6u * 1623160u},
    {"permutations(10)", R_qv_permutation_noreplace, 10, 10, 10u * 3628800u},
    {"permutations(10, 7)", R_qv_permutation_noreplace, 10, 7, 7u * 604800u},
    {"permutations(8, 7, replace)", R_qv_permutation_replace, 8, 7, 7u * 2097152u},
};

void run(const Case *c, int *out) {
    int n = c->n, k = c->k;
    c->entry(out, &n, &k);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
}

void count_cells(benchmark::State &state, const Case *c) {
    state.SetItemsProcessed(static_cast<long long>(state.iterations()) *
                            static_cast<long long>(c->cells));
}

void reused(benchmark::State &state, const Case *c) {
    std::vector<int> out(c->cells);
    for (auto _ : state)
        run(c, out.data());
    count_cells(state, c);
}

// The same advice as the library's: the page-aligned interior of the block.
void advise(int *data, std::size_t cells) {
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data + cells)) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}

void fresh(benchmark::State &state, const Case *c, bool huge) {
    for (auto _ : state) {
        int *out = static_cast<int *>(std::malloc(c->cells * sizeof(int)));
        if (huge)
            advise(out, c->cells);
        run(c, out);
        std::free(out);
    }
    count_cells(state, c);
}

void fill(benchmark::State &state, const Case *c) {
    std::vector<int> out(c->cells);
    int value = 0;
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), value++);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    count_cells(state, c);
}

} // namespace

int main(int argc, char **argv) {
    for (const Case &c : kCases) {
        const std::string name = c.name;
        benchmark::RegisterBenchmark(("reused/" + name).c_str(), reused, &c)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("fresh/" + name).c_str(), fresh, &c, false)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("fresh_huge/" + name).c_str(), fresh, &c, true)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("fill/" + name).c_str(), fill, &c)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
