#include <cstddef>
#include <string>
#include <vector>

#include "enumerate.h"
#include "host.h"

namespace {

using Entry = void (*)(int *, int *, int *);

struct Routine {
    const char *name;
    Entry entry;
};

const Routine kRoutines[] = {
    {"combination_noreplace", R_qv_combination_noreplace},
    {"combination_replace", R_qv_combination_replace},
    {"permutation_replace", R_qv_permutation_replace},
    {"permutation_noreplace", R_qv_permutation_noreplace},
};

constexpr int kSentinel = -777;

long long choose(int n, int k) {
    if (k < 0 || k > n)
        return 0;
    long long c = 1;
    for (int i = 1; i <= k; i++)
        c = c * (n - k + i) / i;
    return c;
}

long long falling(int n, int k) {
    if (k > n)
        return 0;
    long long c = 1;
    for (int i = 0; i < k; i++)
        c *= n - i;
    return c;
}

long long power(int n, int k) {
    long long c = 1;
    for (int i = 0; i < k; i++)
        c *= n;
    return c;
}

// Columns for valid n >= 0, k >= 1, in the order of kRoutines.
long long count_of(int routine, int n, int k) {
    switch (routine) {
    case 0: return choose(n, k);
    case 1: return n == 0 ? 0 : choose(n + k - 1, k);
    case 2: return power(n, k);
    default: return falling(n, k);
    }
}

} // namespace

class Enumerate : public HostTest {};

// Each entry point writes its columns and nothing after them, and takes its
// scratch exactly as documented: one tuple of k ints for the count-downs;
// prefix (k) then pool (n) for the exchange, given back pool first.
TEST_F(Enumerate, WritesItsColumnsWithItsOwnScratch) {
    struct Case {
        Entry entry;
        int n, k;
        std::vector<int> columns;
        std::vector<std::size_t> calloc_elements;
        std::vector<std::string> events;
    };
    const std::vector<std::string> one = {"calloc", "free"};
    const std::vector<std::string> two = {"calloc", "calloc", "free", "free"};
    const std::vector<Case> cases = {
        {R_qv_combination_noreplace, 4, 2, {2, 3, 1, 3, 0, 3, 1, 2, 0, 2, 0, 1}, {2}, one},
        {R_qv_combination_replace, 2, 3, {1, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0}, {3}, one},
        {R_qv_permutation_replace, 2, 2, {1, 1, 0, 1, 1, 0, 0, 0}, {2}, one},
        {R_qv_permutation_noreplace, 3, 2, {0, 1, 0, 2, 1, 0, 1, 2, 2, 1, 2, 0}, {2, 3}, two},
        // Valid with nothing to write: the scratch is still taken and given back.
        {R_qv_permutation_noreplace, 2, 3, {}, {3, 2}, two},
        {R_qv_permutation_noreplace, 0, 2, {}, {2, 0}, two},
    };
    for (const Case &c : cases) {
        host_reset();
        std::vector<int> out(c.columns.size() + 3, kSentinel);
        int n = c.n, k = c.k;
        c.entry(out.data(), &n, &k);
        std::vector<int> expected = c.columns;
        expected.insert(expected.end(), 3, kSentinel);
        EXPECT_EQ(out, expected) << "n = " << c.n << ", k = " << c.k;
        EXPECT_EQ(host().events, c.events);
        EXPECT_EQ(host().calloc_elements, c.calloc_elements);
        EXPECT_EQ(host().calloc_sizes, std::vector<std::size_t>(c.calloc_elements.size(), sizeof(int)));
        // The exchange gives back pool (its second block) before prefix.
        const std::vector<int> freed = c.events == two ? std::vector<int>{1, 0} : std::vector<int>{0};
        EXPECT_EQ(host().freed, freed);
        EXPECT_EQ(n, c.n);
        EXPECT_EQ(k, c.k);
    }
}

// Exactly sized heap buffers, so the sanitized build catches a write past
// the last column; every element written holds an item.
TEST_F(Enumerate, FillsExactlySizedOutputOnAGrid) {
    for (int r = 0; r < 4; r++)
        for (int n = 0; n <= 6; n++)
            for (int k = 1; k <= 7; k++) {
                if (r != 3 && n == 0)
                    continue; // writes nothing; covered below
                if (r == 0 && k > n)
                    continue;
                const long long cells = count_of(r, n, k) * k;
                std::vector<int> out(static_cast<std::size_t>(cells), kSentinel);
                int nn = n, kk = k;
                kRoutines[r].entry(out.data(), &nn, &kk);
                for (long long i = 0; i < cells; i++)
                    ASSERT_TRUE(out[i] >= 0 && out[i] < n)
                        << kRoutines[r].name << " n = " << n << " k = " << k << " at " << i;
            }
}

// Outside the valid ranges nothing is allocated and nothing written.
TEST_F(Enumerate, InvalidArgumentsAllocateAndWriteNothing) {
    const std::vector<std::vector<int>> invalid = {
        {0, 3, 0}, {0, 3, -1}, {0, 2, 3}, {0, -1, 2}, {0, -5, -5},
        {1, 0, 2}, {1, -3, 2}, {1, 3, 0}, {1, 3, -2},
        {2, 0, 2}, {2, -1, 1}, {2, 4, 0}, {2, 4, -3},
        {3, 3, 0}, {3, 3, -1}, {3, -2, 1}, {3, -2, 5},
    };
    for (const auto &c : invalid) {
        host_reset();
        std::vector<int> out(8, kSentinel);
        int n = c[1], k = c[2];
        kRoutines[c[0]].entry(out.data(), &n, &k);
        EXPECT_EQ(out, std::vector<int>(8, kSentinel)) << kRoutines[c[0]].name << " " << c[1] << " " << c[2];
        EXPECT_TRUE(host().events.empty()) << kRoutines[c[0]].name << " " << c[1] << " " << c[2];
    }
}

// A buffer with guard cells on both sides of the `size` cells it lends out.
struct Guarded {
    static constexpr int kGuard = 4;
    std::vector<int> cells;
    explicit Guarded(std::vector<int> body) : cells(kGuard, kSentinel) {
        cells.insert(cells.end(), body.begin(), body.end());
        cells.insert(cells.end(), kGuard, kSentinel);
    }
    int *data() { return cells.data() + kGuard; }
    std::vector<int> body() const {
        return std::vector<int>(cells.begin() + kGuard, cells.end() - kGuard);
    }
    bool guards_intact() const {
        for (int i = 0; i < kGuard; i++)
            if (cells[i] != kSentinel || cells[cells.size() - 1 - i] != kSentinel)
                return false;
        return true;
    }
};

// The worker copies whatever values the pool holds, starts at *pos, and
// leaves the pool as it found it.
TEST_F(Enumerate, WorkerStartsAtPosAndRestoresAForeignPool) {
    const std::vector<int> entry_pool = {70, -3, 42, 5};
    Guarded pool(entry_pool), prefix(std::vector<int>(2, 0));
    const int p = 3;
    Guarded out(std::vector<int>(p + 24, kSentinel));
    int pos = p;
    R_qv_permutation_noreplace_sub(out.data(), pool.data(), prefix.data(), &pos, 4, 2, 0);

    // The n = 4, k = 2 order, with item i replaced by entry_pool[i].
    const int order[] = {0, 1, 0, 2, 0, 3, 1, 0, 1, 2, 1, 3, 2, 1, 2, 0, 2, 3, 3, 1, 3, 2, 3, 0};
    std::vector<int> expected(p, kSentinel);
    for (int item : order)
        expected.push_back(entry_pool[item]);
    EXPECT_EQ(out.body(), expected);
    EXPECT_EQ(pos, p + 2 * 12);
    EXPECT_EQ(pool.body(), entry_pool);
    EXPECT_EQ(prefix.body(), (std::vector<int>{5, 70})); // the last sequence written
    EXPECT_TRUE(out.guards_intact() && pool.guards_intact() && prefix.guards_intact());
    EXPECT_TRUE(host().events.empty());
}

// Entered below the top, the worker keeps rows 0 .. depth-1 of the prefix
// and draws only from pool elements depth .. n-1.
TEST_F(Enumerate, WorkerEnteredAtDepthKeepsTheRowsAbove) {
    Guarded pool({9, 8, 7, 6}), prefix({99, 0, 0});
    Guarded out(std::vector<int>(18, kSentinel));
    int pos = 0;
    R_qv_permutation_noreplace_sub(out.data(), pool.data(), prefix.data(), &pos, 4, 3, 1);
    EXPECT_EQ(out.body(), (std::vector<int>{99, 8, 7, 99, 8, 6, 99, 7, 8,
                                            99, 7, 6, 99, 6, 7, 99, 6, 8}));
    EXPECT_EQ(pos, 18);
    EXPECT_EQ(pool.body(), (std::vector<int>{9, 8, 7, 6}));
    EXPECT_TRUE(out.guards_intact() && pool.guards_intact() && prefix.guards_intact());
}

// Depths with nothing to place (>= n), depths with no row to fill (< 0, or
// k .. n-1) and k > n all return at once: out, *pos, pool and prefix keep
// their values, and nothing outside them is touched.
TEST_F(Enumerate, WorkerReturnsAtOnceWhenNothingCanBePlaced) {
    struct Case {
        int n, k, depth;
    };
    const Case cases[] = {
        {3, 2, 3}, {3, 5, 3}, {3, 5, 7}, {0, 1, 0}, // depth >= n
        {5, 2, -1}, {5, 2, 2}, {5, 2, 4},           // no row of prefix to fill
        {5, 0, 0}, {5, -1, 0},                      // no rows at all
        {4, 5, 0}, {4, 5, 2},                       // k > n: no sequence can be completed
    };
    for (const Case &c : cases) {
        const int n = c.n > 0 ? c.n : 0, k = c.k > 0 ? c.k : 0;
        std::vector<int> pool_values(n), prefix_values(k, kSentinel);
        for (int i = 0; i < n; i++)
            pool_values[i] = 100 + i;
        Guarded pool(pool_values), prefix(prefix_values), out(std::vector<int>(8, kSentinel));
        int pos = 2;
        R_qv_permutation_noreplace_sub(out.data(), pool.data(), prefix.data(), &pos, c.n, c.k, c.depth);
        const std::string where = "n = " + std::to_string(c.n) + ", k = " + std::to_string(c.k) +
                                  ", depth = " + std::to_string(c.depth);
        EXPECT_EQ(pos, 2) << where;
        EXPECT_EQ(out.body(), std::vector<int>(8, kSentinel)) << where;
        EXPECT_EQ(pool.body(), pool_values) << where;
        EXPECT_EQ(prefix.body(), prefix_values) << where;
        EXPECT_TRUE(out.guards_intact() && pool.guards_intact() && prefix.guards_intact()) << where;
    }
    EXPECT_TRUE(host().events.empty());
}
