// The sparse solver's components on threads: the same arcs and status as
// on one thread, on problems of many components of every kind (square,
// with spare columns, rows that may stay unmatched, one infeasible), and a
// stop asked of the caller's thread reaches the workers.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "assignment/sparse.h"

namespace {

// Two threads at most in tests.
const int THREADS = 2;

struct arcs {
    int n, m;
    std::vector<int> start, column;
    std::vector<double> cost;
};

// `blocks` components of `rows` rows over rows + spare columns each, every
// row with `degree` arcs into its own block's columns (its diagonal column
// among them, so that each block can be served), integer or uniform costs;
// with `starved`, the first block's rows share a single column.
arcs blocks_of(int blocks, int rows, int spare, int degree, bool integers, bool starved,
               std::mt19937_64 &g) {
    const int width = rows + spare;
    arcs a{blocks * rows, blocks * width, {0}, {}, {}};
    for (int b = 0; b < blocks; b++) {
        for (int r = 0; r < rows; r++) {
            std::vector<int> picked{r};
            while (int(picked.size()) < std::min(degree, width)) {
                const int c = int(g() % width);
                if (std::find(picked.begin(), picked.end(), c) == picked.end())
                    picked.push_back(c);
            }
            if (starved && b == 0)
                picked = {0};
            std::sort(picked.begin(), picked.end());
            for (int c : picked) {
                a.column.push_back(b * width + c);
                a.cost.push_back(integers ? double(g() % 20)
                                          : std::uniform_real_distribution<double>(0, 1)(g));
            }
            a.start.push_back(int(a.column.size()));
        }
    }
    return a;
}

struct outcome {
    sparse_status status;
    std::vector<int> arc4row;
};

outcome solve(const arcs &a, int threads, bool unmatched, bool (*stop)(void *) = nullptr,
              void *data = nullptr) {
    const sparse_costs costs{a.n, a.m, a.start.data(), a.column.data(), a.cost.data(), unmatched, 0.4};
    std::vector<double> doubles(lsap_sparse_work_doubles(a.n, a.m));
    std::vector<int> ints(lsap_sparse_work_ints(a.n, a.m, a.start[a.n], unmatched));
    std::vector<char> memory(lsap_sparse_threads_bytes(a.n, a.m, threads));
    outcome o{SPARSE_SOLVED, std::vector<int>(a.n)};
    auto never = [](void *) { return false; };
    o.status = lsap_sparse_solve_threads(costs, o.arc4row.data(), doubles.data(), ints.data(),
                                         threads, memory.data(), stop ? stop : +never, data);
    return o;
}

TEST(SparseThreads, ComponentsOnThreadsGiveTheOneThreadArcs) {
    std::mt19937_64 g(7);
    struct shape {
        int blocks, rows, spare, degree;
    };
    const shape shapes[] = {{1, 50, 0, 5}, {300, 1, 0, 1}, {200, 10, 0, 4}, {80, 40, 3, 6},
                            {50, 30, 25, 5}, {120, 7, 0, 7}};
    for (const shape &sh : shapes)
        for (bool integers : {false, true})
            for (bool unmatched : {false, true}) {
                const arcs a = blocks_of(sh.blocks, sh.rows, sh.spare, sh.degree, integers, false, g);
                const std::string label = std::to_string(sh.blocks) + " blocks of " +
                                          std::to_string(sh.rows) + (integers ? ", integers" : "") +
                                          (unmatched ? ", unmatched" : "");
                const outcome one = solve(a, 1, unmatched), two = solve(a, THREADS, unmatched);
                ASSERT_EQ(one.status, SPARSE_SOLVED) << label;
                EXPECT_EQ(two.status, SPARSE_SOLVED) << label;
                EXPECT_EQ(two.arc4row, one.arc4row) << label;
            }
}

TEST(SparseThreads, AnInfeasibleComponentFailsTheSolveOnThreadsToo) {
    std::mt19937_64 g(9);
    const arcs a = blocks_of(100, 6, 0, 3, true, true, g);
    EXPECT_EQ(solve(a, 1, false).status, SPARSE_INFEASIBLE);
    EXPECT_EQ(solve(a, THREADS, false).status, SPARSE_INFEASIBLE);
}

bool stop_now(void *data) {
    ++*static_cast<int *>(data);
    return true;
}

TEST(SparseThreads, AStopOnTheCallersThreadStopsTheWorkers) {
    std::mt19937_64 g(3);
    // Enough arcs that the caller's thread polls while components remain.
    const arcs a = blocks_of(1500, 40, 0, 20, false, false, g);
    int polls = 0;
    EXPECT_EQ(solve(a, THREADS, false, stop_now, &polls).status, SPARSE_STOPPED);
    EXPECT_GE(polls, 1);
}

} // namespace
