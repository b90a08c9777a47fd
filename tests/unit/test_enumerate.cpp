#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "enumeration/enumeration.h"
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

class Enumerate : public HostTest {
  protected:
    // Results of the .Call faces are the stand-in's until a reset; the
    // last test of a run has none after it.
    void TearDown() override {
        HostTest::TearDown();
        host_sexp_reset();
    }
};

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

// ---------------------------------------------------------------------------
// Today's kernels as first built, kept plain: the reference the shared,
// faster kernels must equal column for column.

namespace reference {

template <class Least, class Refill>
void count_down(int *out, int k, std::vector<int> tuple, Least least, Refill refill) {
    for (;;) {
        for (int j = 0; j < k; j++)
            *out++ = tuple[j];
        int i = 0;
        while (i < k && tuple[i] <= least(i))
            i++;
        if (i == k)
            return;
        const int top = --tuple[i];
        for (int j = i - 1; j >= 0; j--)
            tuple[j] = refill(top, i, j);
    }
}

void subsets(int *out, int n, int k) {
    std::vector<int> first(k);
    for (int j = 0; j < k; j++)
        first[j] = n - k + j;
    count_down(out, k, first, [](int i) { return i; },
               [](int top, int i, int j) { return top - (i - j); });
}

void multisets(int *out, int n, int k) {
    count_down(out, k, std::vector<int>(k, n - 1), [](int) { return 0; },
               [](int top, int, int) { return top; });
}

void sequences(int *out, int n, int k) {
    count_down(out, k, std::vector<int>(k, n - 1), [](int) { return 0; },
               [n](int, int, int) { return n - 1; });
}

void worker(int *out, int *pool, int *prefix, int *pos, int n, int k, int depth) {
    if (depth < 0 || depth >= n || depth >= k || k > n)
        return;
    for (int i = depth; i < n; i++) {
        prefix[depth] = pool[i];
        if (depth == k - 1) {
            for (int j = 0; j < k; j++)
                out[*pos + j] = prefix[j];
            *pos += k;
        } else {
            std::swap(pool[depth], pool[i]);
            worker(out, pool, prefix, pos, n, k, depth + 1);
            std::swap(pool[depth], pool[i]);
        }
    }
}

void distinct(int *out, int n, int k) {
    std::vector<int> pool(n), prefix(k);
    for (int i = 0; i < n; i++)
        pool[i] = i;
    int pos = 0;
    worker(out, pool.data(), prefix.data(), &pos, n, k, 0);
}

} // namespace reference

TEST_F(Enumerate, EntryPointsEqualTheReferenceOnAGrid) {
    using Reference = void (*)(int *, int, int);
    const Reference references[] = {reference::subsets, reference::multisets,
                                    reference::sequences, reference::distinct};
    for (int r = 0; r < 4; r++)
        for (int n = 1; n <= 8; n++)
            for (int k = 1; k <= 8; k++) {
                const long long cells = count_of(r, n, k) * k;
                if (cells == 0 || cells > 400000)
                    continue;
                std::vector<int> got(cells), expected(cells);
                int nn = n, kk = k;
                kRoutines[r].entry(got.data(), &nn, &kk);
                references[r](expected.data(), n, k);
                ASSERT_EQ(got, expected) << kRoutines[r].name << " n = " << n << " k = " << k;
            }
}

// The worker from any depth, on a pool of foreign values: same columns,
// same pool and prefix afterwards, same *pos.
TEST_F(Enumerate, WorkerEqualsTheReferenceFromEveryDepth) {
    for (int n = 1; n <= 7; n++)
        for (int k = 1; k <= n; k++)
            for (int depth = 0; depth < k; depth++) {
                std::vector<int> pool(n), prefix(k);
                for (int i = 0; i < n; i++)
                    pool[i] = 3 * i - 5;
                for (int j = 0; j < k; j++)
                    prefix[j] = 100 + j;
                std::vector<int> pool2 = pool, prefix2 = prefix;
                const long long columns = falling(n - depth, k - depth);
                std::vector<int> got(columns * k + 4, kSentinel), expected = got;
                int pos = 4, pos2 = 4;
                R_qv_permutation_noreplace_sub(got.data(), pool.data(), prefix.data(), &pos, n, k, depth);
                reference::worker(expected.data(), pool2.data(), prefix2.data(), &pos2, n, k, depth);
                const std::string where = "n = " + std::to_string(n) + ", k = " + std::to_string(k) +
                                          ", depth = " + std::to_string(depth);
                ASSERT_EQ(got, expected) << where;
                EXPECT_EQ(pos, pos2) << where;
                EXPECT_EQ(pool, pool2) << where;
                EXPECT_EQ(prefix, prefix2) << where;
            }
}

// ---------------------------------------------------------------------------
// The .Call faces.

namespace {

SEXP number(double x) { return Rf_ScalarReal(x); }

SEXP positions(const std::vector<double> &p) {
    SEXP x = Rf_allocVector(REALSXP, static_cast<R_xlen_t>(p.size()));
    std::copy(p.begin(), p.end(), REAL(x));
    return x;
}

struct Family {
    const char *name;
    bool ordered, replace;
    int routine; // in kRoutines
};

const Family kFamilies[] = {
    {"subsets", false, false, 0},
    {"multisets", false, true, 1},
    {"sequences", true, true, 2},
    {"distinct", true, false, 3},
};

// The order and layout a face is asked for.
struct Form {
    bool lexicographic, rows;
};

constexpr Form kLibrary{false, false};

std::vector<int> call_face(const Family &f, int n, int k, double from, double to,
                           const std::vector<double> *index = nullptr, int threads = 1,
                           Form form = kLibrary) {
    SEXP result = R_qv_enumerate(Rf_ScalarLogical(f.ordered), number(n), number(k),
                                 Rf_ScalarLogical(f.replace), number(from), number(to),
                                 index ? positions(*index) : R_NilValue, number(threads),
                                 R_NilValue, Rf_ScalarLogical(form.lexicographic),
                                 Rf_ScalarLogical(form.rows));
    const int *v = INTEGER(result);
    return std::vector<int>(v, v + XLENGTH(result));
}

std::vector<int> call_entry(const Family &f, int n, int k) {
    std::vector<int> out(static_cast<size_t>(count_of(f.routine, n, k) * k));
    int nn = n, kk = k;
    kRoutines[f.routine].entry(out.data(), &nn, &kk);
    for (int &v : out)
        v++;
    return out;
}

// Columns from .. to (1-based) of a listing of k rows.
std::vector<int> columns(const std::vector<int> &all, int k, long long from, long long to) {
    return std::vector<int>(all.begin() + (from - 1) * k, all.begin() + to * k);
}

// Whether the sequence t (1-based items) is a column of the family.
bool member(const Family &f, const std::vector<int> &t) {
    for (size_t i = 1; i < t.size(); i++) {
        if (f.routine == 0 && t[i] <= t[i - 1])
            return false;
        if (f.routine == 1 && t[i] < t[i - 1])
            return false;
    }
    if (f.routine == 3)
        for (size_t i = 0; i < t.size(); i++)
            for (size_t j = 0; j < i; j++)
                if (t[i] == t[j])
                    return false;
    return true;
}

// The lexicographic listing by its definition: every sequence of k items
// from 1..n counted up with row 0 the most significant, those of the
// family kept.
std::vector<int> lexicographic_listing(const Family &f, int n, int k) {
    std::vector<int> out, t(k, 1);
    if (n == 0)
        return out;
    for (;;) {
        if (member(f, t))
            out.insert(out.end(), t.begin(), t.end());
        int i = k - 1;
        while (i >= 0 && t[i] == n)
            t[i--] = 1;
        if (i < 0)
            return out;
        t[i]++;
    }
}

// A listing of k-row columns as the face lays it out: the columns as they
// are, or their transpose.
std::vector<int> laid_out(const std::vector<int> &columns, int k, bool rows) {
    if (!rows || k == 0)
        return columns;
    const size_t ncols = columns.size() / k;
    std::vector<int> out(columns.size());
    for (size_t c = 0; c < ncols; c++)
        for (int r = 0; r < k; r++)
            out[r * ncols + c] = columns[c * k + r];
    return out;
}

const Form kForms[] = {{false, false}, {false, true}, {true, false}, {true, true}};

std::string form_name(const Form &form) {
    return std::string(form.lexicographic ? "lexicographic" : "library") +
           (form.rows ? " rows" : " columns");
}

} // namespace

// Every slice of small listings and the columns at given positions, in
// each order and layout, in exactly sized results (the sanitized build
// catches a write past one), against the listings by their definitions:
// the .C listing one higher, and the lexicographic one counted up.
TEST_F(Enumerate, EverySliceIsThatPartOfTheListing) {
    for (const Family &f : kFamilies)
        for (int n = 1; n <= 6; n++)
            for (int k = 1; k <= 5; k++) {
                const long long count = count_of(f.routine, n, k);
                if (count == 0 || count > 60)
                    continue;
                host_reset();
                for (const Form &form : kForms) {
                    const std::vector<int> all =
                        form.lexicographic ? lexicographic_listing(f, n, k) : call_entry(f, n, k);
                    ASSERT_EQ(all.size(), static_cast<size_t>(count * k));
                    const std::string at = std::string(f.name) + " " + form_name(form) +
                                           " n = " + std::to_string(n) +
                                           " k = " + std::to_string(k);
                    for (long long from = 1; from <= count; from++)
                        for (long long to = from - 1; to <= count; to++)
                            ASSERT_EQ(call_face(f, n, k, from, to, nullptr, 1, form),
                                      laid_out(columns(all, k, from, to), k, form.rows))
                                << at << " " << from << ".." << to;
                    std::vector<double> index;
                    for (long long p = count; p >= 1; p -= 2)
                        index.push_back(static_cast<double>(p));
                    index.push_back(1);
                    std::vector<int> expected;
                    for (double p : index) {
                        const std::vector<int> column = columns(
                            all, k, static_cast<long long>(p), static_cast<long long>(p));
                        expected.insert(expected.end(), column.begin(), column.end());
                    }
                    ASSERT_EQ(call_face(f, n, k, 1, 0, &index, 1, form),
                              laid_out(expected, k, form.rows))
                        << at;
                }
            }
}

// Many chunks and tiles, many threads, with and without a pool: every
// order and layout is what one thread writes, and the listing, and no host
// call but the result and R_alloc.
TEST_F(Enumerate, ThreadsWriteWhatOneThreadWrites) {
    struct Case {
        const Family &f;
        int n, k;
    };
    const Case cases[] = {{kFamilies[0], 26, 6}, {kFamilies[1], 18, 6}, {kFamilies[2], 7, 7},
                          {kFamilies[3], 9, 8},  {kFamilies[3], 40, 3}, {kFamilies[3], 12, 5}};
    for (const Case &c : cases)
        for (const Form &form : kForms) {
            const std::vector<int> all = form.lexicographic ? lexicographic_listing(c.f, c.n, c.k)
                                                            : call_entry(c.f, c.n, c.k);
            const double count = static_cast<double>(all.size() / c.k);
            const std::string at = std::string(c.f.name) + " " + form_name(form);
            for (int threads : {1, 2, 3, 5, 16}) {
                host_reset();
                ASSERT_EQ(call_face(c.f, c.n, c.k, 1, count, nullptr, threads, form),
                          laid_out(all, c.k, form.rows))
                    << at << " threads " << threads;
                ASSERT_EQ(call_face(c.f, c.n, c.k, 7, count - 3, nullptr, threads, form),
                          laid_out(columns(all, c.k, 7, static_cast<long long>(count) - 3), c.k,
                                   form.rows))
                    << at << " threads " << threads;
                EXPECT_EQ(host().callocs, 0);
            }
        }
}

// Ctrl-C at any poll, with one thread or several: R gets the interrupt
// after every worker has stopped, and nothing the call took is left
// behind (R_alloc blocks, the result and the PROTECT stack are R's to
// reclaim as it unwinds).
TEST_F(Enumerate, InterruptsLeaveNothingBehind) {
    for (int threads : {1, 4})
        for (int check : threads == 1 ? std::vector<int>{0, 1, 5} : std::vector<int>{0}) {
            host_reset();
            host_interrupt_at(check);
            SEXP n = number(40), k = number(6), no = Rf_ScalarLogical(0), from = number(1),
                 to = number(3838380), workers = number(threads);
            EXPECT_THROW(R_qv_enumerate(no, n, k, no, from, to, R_NilValue, workers, R_NilValue,
                                        no, no),
                         HostInterrupt);
            EXPECT_EQ(host().interrupts_raised, 1);
            EXPECT_EQ(host().interrupt_checks, check + 1) << "polling went on after Ctrl-C";
            EXPECT_EQ(host().callocs, 0);
            EXPECT_TRUE(host().live.empty());
        }
}

// A time limit stops the listing as Ctrl-C does, as an R error; a handler
// that resumes Ctrl-C gets the whole listing.
TEST_F(Enumerate, ATimeLimitStopsAndAResumeFinishes) {
    const std::vector<int> all = call_entry(kFamilies[0], 30, 6); // four chunks
    const double count = static_cast<double>(all.size() / 6);
    for (int threads : {1, 4}) {
        host_reset();
        host_time_limit_at(0);
        EXPECT_THROW(call_face(kFamilies[0], 30, 6, 1, count, nullptr, threads), HostError);
        EXPECT_EQ(host().interrupt_checks, 1) << "polling went on after the time limit";

        host_reset();
        host_interrupt_at(0);
        host().resume_interrupts = true;
        EXPECT_EQ(call_face(kFamilies[0], 30, 6, 1, count, nullptr, threads), all);
        EXPECT_EQ(host().interrupts_raised, 1);
    }
}

// Ctrl-C during a long draw: the draws taken so far are stored back into
// R's stream as R jumps (the fixture fails on a state left loaded).
TEST_F(Enumerate, AJumpOutOfADrawStoresTheStreamBack) {
    const int draws = 1 << 20; // up to the first poll
    host_script(std::vector<double>(draws, 0.5));
    host_interrupt_at(0);
    EXPECT_THROW(R_qv_sample_positions(number(2), number(4 * draws), Rf_ScalarLogical(1)), HostInterrupt);
    EXPECT_EQ(host().draws, draws);
    EXPECT_EQ(host().events.back(), "put");
}

// A direct call outside what the R functions pass is refused before the
// result is allocated.
TEST_F(Enumerate, DirectMisuseIsRefusedBeforeAllocating) {
    struct Case {
        double n, k;
        int replace;
        double from, to;
        std::vector<double> index;
        bool use_index;
        double threads;
        int lexicographic = 0;
    };
    const Case cases[] = {
        {5, 2, NA_LOGICAL, 1, 10, {}, false, 1}, {-1, 2, 0, 1, 1, {}, false, 1},
        {5, 2.5, 0, 1, 1, {}, false, 1},          {3e9, 1, 0, 1, 1, {}, false, 1},
        {5, 2, 0, 0, 3, {}, false, 1},            {5, 2, 0, 1, 11, {}, false, 1},
        {5, 2, 0, 4, 2, {}, false, 1},            {5, 2, 0, 1.5, 3, {}, false, 1},
        {5, 2, 0, 1, 1, {1, 11}, true, 1},        {5, 2, 0, 1, 1, {0}, true, 1},
        {5, 2, 0, 1, 1, {host_na()}, true, 1},    {5, 2, 0, 1, 1, {}, false, 0},
        {200, 20, 0, 1, 2, {}, false, 1}, // too many columns to number
        {5, 2, 0, 1, 10, {}, false, 1, NA_LOGICAL},
    };
    for (const Case &c : cases) {
        host_reset();
        SEXP args[] = {Rf_ScalarLogical(0), number(c.n), number(c.k),
                       Rf_ScalarLogical(c.replace), number(c.from), number(c.to),
                       c.use_index ? positions(c.index) : R_NilValue, number(c.threads),
                       Rf_ScalarLogical(c.lexicographic), Rf_ScalarLogical(0)};
        const int before = host().vectors;
        EXPECT_THROW(R_qv_enumerate(args[0], args[1], args[2], args[3], args[4], args[5],
                                    args[6], args[7], R_NilValue, args[8], args[9]),
                     HostError)
            << c.n << " " << c.k << " " << c.from << " " << c.to;
        EXPECT_EQ(host().vectors, before);
    }
}

// Distinct items from more than a pool holds, in lexicographic order:
// slices across runs of the last row are those of the definition.
TEST_F(Enumerate, LexicographicSequencesFromManyItems) {
    const int n = 5000, k = 2;
    const Family &f = kFamilies[3];
    for (double from : {1.0, 4990.0, 5000.0 * 4999 - 20}) {
        const std::vector<int> got = call_face(f, n, k, from, from + 19, nullptr, 1, {true, false});
        for (int c = 0; c < 20; c++) {
            // Position p (0-based): first item p / 4999, second the rest,
            // skipping the first.
            const long long p = static_cast<long long>(from) - 1 + c;
            const int first = static_cast<int>(p / (n - 1)), rest = static_cast<int>(p % (n - 1));
            ASSERT_EQ(got[2 * c], first + 1) << from;
            ASSERT_EQ(got[2 * c + 1], (rest < first ? rest : rest + 1) + 1) << from;
        }
    }
}

// Columns of more than 2^20 rows, mirrored and laid out as rows.
TEST_F(Enumerate, LongColumnsInEveryOrderAndLayout) {
    const int k = (1 << 20) + 3, n = k + 1;
    const std::vector<double> index = {1, 2, static_cast<double>(n)};
    for (const Form &form : kForms) {
        host_reset();
        const std::vector<int> got = call_face(kFamilies[0], n, k, 1, 0, &index, 1, form);
        // The library's first column is 2..n and its last 1..k; the
        // lexicographic first is 1..k and its second lacks item k.
        std::vector<int> expected;
        for (int which : {0, 1, 2}) {
            const int lacking = form.lexicographic ? (which == 0 ? n : which == 1 ? k : 1)
                                                   : (which == 0 ? 1 : which == 1 ? 2 : n);
            for (int v = 1; v <= n; v++)
                if (v != lacking)
                    expected.push_back(v);
        }
        ASSERT_EQ(got, laid_out(expected, k, form.rows)) << form_name(form);
    }
}
