#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include "host.h"
#include "matching/matching.h"

// R_qv_matchindex as it stood while every pass summed its block afresh
// through the index vectors: the plain reference that the kept sums and the
// compact block must equal, draw for draw and host call for host call.
namespace today {

static const double TIE_BAND = 0.00001;

// Count of the cell at active positions (s, t).  The active rows and
// columns are named by the leading entries of the index vectors.
static inline int count_at(const int *tab, int nr, const int *row_index,
                           const int *col_index, int s, int t) {
    return tab[row_index[s] + static_cast<std::ptrdiff_t>(nr) * col_index[t]];
}

// Signed chi-square contribution: d^2/E for an excess, -d^2/E for a deficit.
// A cell expected to hold nothing (a zero row or column) rates exactly 0.
static inline double contribution(int observed, double expected) {
    if (expected == 0.0)
        return 0.0;
    double d = observed - expected;
    return d * std::fabs(d) / expected;
}

// One pass over the p x q active block.  Returns the chosen cell as
// s + t * p, or -1 when no cell could be chosen: that happens when every
// contribution is NaN, as in a block whose counts sum to 0.
static std::ptrdiff_t choose_cell(const int *tab, int nr, const int *row_index,
                                  const int *col_index, int p, int q,
                                  double *margin, double *share,
                                  bool *rng_loaded) {
    double total = 0.0;
    for (int s = 0; s < p; s++) {
        double sum = 0.0;
        for (int t = 0; t < q; t++)
            sum += count_at(tab, nr, row_index, col_index, s, t);
        margin[s] = sum;
        total += sum;
    }
    // Each column sum is divided by the total before any product is formed:
    // the ratings, and so which cells tie, depend on that rounding.
    for (int t = 0; t < q; t++) {
        double sum = 0.0;
        for (int s = 0; s < p; s++)
            sum += count_at(tab, nr, row_index, col_index, s, t);
        share[t] = sum / total;
    }

    std::ptrdiff_t choice = -1;
    int recorded = 0; // count of the cell that founded the tie group
    int ties = 0;     // members of the tie group so far
    double upper = R_NegInf, lower = R_NegInf;

    // Rows outer, columns inner: the scan order decides which cell founds a
    // group, which cells are lottery entrants and so which draws are taken.
    for (int s = 0; s < p; s++) {
        for (int t = 0; t < q; t++) {
            int observed = count_at(tab, nr, row_index, col_index, s, t);
            double c = contribution(observed, margin[s] * share[t]);
            std::ptrdiff_t cell = s + static_cast<std::ptrdiff_t>(t) * p;
            // Both comparisons are strict; a NaN fails both and is passed
            // over.  A near-tie with a larger count wins outright.
            bool outright = c > upper;
            if (!outright && c > lower && observed > recorded)
                outright = true;
            if (outright) {
                // delta keeps the sign of c: for c < 0 the band is empty,
                // so a negative choice never meets a near-tie.
                double delta = c * TIE_BAND;
                upper = c + delta;
                lower = c - delta;
                recorded = observed;
                ties = 1;
                choice = cell;
            } else if (c > lower) {
                // Lottery entrant j wins with probability 1/j, so every
                // member of the group ends as the choice equally often.
                // Winning moves only the choice, not the bounds or count.
                ties++;
                if (!*rng_loaded) {
                    GetRNGstate();
                    *rng_loaded = true;
                }
                if (unif_rand() < 1.0 / ties)
                    choice = cell;
            }
        }
    }
    return choice;
}

void matchindex(int *tab, int *nr, int *nc, int *row_index, int *col_index) {
    const int rows = *nr, cols = *nc;
    // Both blocks are taken before the dimensions are looked at, so a
    // failed allocation leaves the caller's vectors untouched.
    double *margin = static_cast<double *>(
        R_chk_calloc(static_cast<std::size_t>(rows), sizeof(double)));
    double *share = static_cast<double *>(
        R_chk_calloc(static_cast<std::size_t>(cols), sizeof(double)));
    bool rng_loaded = false;

    // A single row or column leaves nothing to pair: no pass runs.
    for (int p = rows, q = cols; p > 1 && q > 1; p--, q--) {
        std::ptrdiff_t cell = choose_cell(tab, rows, row_index, col_index, p, q,
                                          margin, share, &rng_loaded);
        // No cell could be chosen (with counts that are not negative: the
        // active counts sum to 0, and so would every smaller block of later
        // passes).  Stop and leave the block where it is: both vectors stay
        // permutations, and the pairs are those of the passes before.
        if (cell < 0)
            break;
        std::swap(row_index[p - 1], row_index[cell % p]);
        std::swap(col_index[q - 1], col_index[cell / p]);
    }

    // The stream is stored back once, and only by a call that drew from it.
    if (rng_loaded)
        PutRNGstate();
    R_chk_free(margin);
    R_chk_free(share);
}

} // namespace today

namespace {

struct Matched {
    std::vector<int> rows, cols;
};

Matched identity(int nr, int nc) {
    Matched m;
    for (int i = 0; i < nr; i++)
        m.rows.push_back(i);
    for (int j = 0; j < nc; j++)
        m.cols.push_back(j);
    return m;
}

// Runs the matcher with the identity index vectors, after scripting `draws`.
Matched match(std::vector<int> tab, int nr, int nc, std::vector<double> draws = {}) {
    host_script(draws);
    Matched m = identity(nr, nc);
    R_qv_matchindex(tab.data(), &nr, &nc, m.rows.data(), m.cols.data());
    return m;
}

const std::vector<std::string> NO_DRAW = {"calloc", "calloc", "free", "free"};

// A table, column-major, and the index vectors it must come back with
// without a single draw.
struct DrawlessCase {
    std::vector<int> tab;
    int nr, nc;
    std::vector<int> rows, cols;
};

void expect_drawless(const std::vector<DrawlessCase> &cases) {
    for (const DrawlessCase &c : cases) {
        host_reset();
        Matched m = match(c.tab, c.nr, c.nc);
        EXPECT_EQ(m.rows, c.rows);
        EXPECT_EQ(m.cols, c.cols);
        EXPECT_EQ(host().events, NO_DRAW);
    }
}

// 5 on the diagonal: two passes, three lottery entrants (tie counts 2, 3, 2).
const std::vector<int> DIAGONAL = {5, 0, 0, 0, 5, 0, 0, 0, 5};

} // namespace

class Match : public HostTest {};

TEST_F(Match, DiagonalLotteryFollowsTheDraws) {
    struct Case {
        std::vector<double> draws;
        std::vector<int> expected;
    } cases[] = {
        {{0.9, 0.9, 0.9}, {1, 2, 0}}, // no entrant wins
        {{0.1, 0.1, 0.1}, {0, 1, 2}}, // every entrant wins
        {{0.4, 0.4, 0.9}, {2, 0, 1}}, // the third member needs u < 1/3
        {{0.4, 0.3, 0.9}, {1, 0, 2}},
    };
    for (const Case &c : cases) {
        host_reset();
        Matched m = match(DIAGONAL, 3, 3, c.draws);
        EXPECT_EQ(m.rows, c.expected);
        EXPECT_EQ(m.cols, c.expected);
        EXPECT_TRUE(host().script.empty());
    }
}

TEST_F(Match, StreamIsLoadedOnceAcrossPassesAroundTheDraws) {
    match(DIAGONAL, 3, 3, {0.9, 0.9, 0.9});
    std::vector<std::string> expected = {"calloc", "calloc", "get", "unif", "unif",
                                         "unif",   "put",    "free", "free"};
    EXPECT_EQ(host().events, expected);
    EXPECT_EQ(host().get_state, 1);
    EXPECT_EQ(host().put_state, 1);
}

TEST_F(Match, ScratchIsOneDoublePerRowThenOnePerColumn) {
    match({3, 3, 2, 0, 1, 4, 2, 1}, 4, 2, {0.9});
    EXPECT_EQ(host().calloc_elements, (std::vector<std::size_t>{4, 2}));
    EXPECT_EQ(host().calloc_sizes, (std::vector<std::size_t>{8, 8}));
    EXPECT_EQ(host().freed, (std::vector<int>{0, 1}));
}

// A smaller count among near-ties still enters the lottery; a larger one
// later in the scan wins without a draw.
TEST_F(Match, CountsDecideNearTiesOnlyWhenTheLargerComesLater) {
    std::vector<int> smaller_later = {3, 3, 2, 0, 1, 4, 2, 1};
    Matched won = match(smaller_later, 4, 2, {0.4});
    EXPECT_EQ(won.rows, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(won.cols, (std::vector<int>{0, 1}));
    host_reset();
    Matched lost = match(smaller_later, 4, 2, {0.6});
    EXPECT_EQ(lost.rows, (std::vector<int>{3, 1, 2, 0}));
    EXPECT_EQ(lost.cols, (std::vector<int>{1, 0}));

    host_reset();
    Matched larger_later = match({0, 3, 2, 3, 1, 4, 2, 1}, 4, 2);
    EXPECT_EQ(larger_later.rows, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(larger_later.cols, (std::vector<int>{1, 0}));
    EXPECT_EQ(host().events, NO_DRAW);
}

TEST_F(Match, TablesWithoutNearTiesNeverTouchTheStream) {
    expect_drawless({
        {{10, 1, 0, 2, 8, 1, 0, 3, 9}, 3, 3, {2, 1, 0}, {2, 1, 0}},
        {{1, 7, 6, 0, 0, 3, 2, 2}, 2, 4, {1, 0}, {0, 3, 2, 1}},
        // equal counts rate 0 everywhere, and a band around 0 is empty
        {{4, 4, 4, 4}, 2, 2, {1, 0}, {1, 0}},
        // a zero row is expected to hold nothing and rates exactly 0
        {{0, 2, 0, 2}, 2, 2, {1, 0}, {1, 0}},
        // a negative choice has no band: an equal rating after it, with an
        // equal count, takes over outright instead of entering a lottery
        {{0, 2, 0, 2, 4, 0}, 2, 3, {1, 0}, {0, 1, 2}},
    });
}

TEST_F(Match, SingleRowOrColumnRunsNoPassButStillTakesScratch) {
    struct Case {
        int nr, nc;
    } cases[] = {{1, 3}, {3, 1}, {1, 1}, {0, 2}, {2, 0}, {0, 0}};
    for (const Case &c : cases) {
        host_reset();
        Matched m = match(std::vector<int>(c.nr * c.nc, 5), c.nr, c.nc);
        Matched unchanged = identity(c.nr, c.nc);
        EXPECT_EQ(m.rows, unchanged.rows);
        EXPECT_EQ(m.cols, unchanged.cols);
        EXPECT_EQ(host().events, NO_DRAW);
        EXPECT_EQ(host().calloc_elements,
                  (std::vector<std::size_t>{std::size_t(c.nr), std::size_t(c.nc)}));
    }
}

// A pass with no number to rate chooses no cell: it exchanges nothing,
// draws nothing and ends the passes, whatever came before it.
TEST_F(Match, PassWithoutARatedCellEndsThePasses) {
    expect_drawless({
        {std::vector<int>(9, 0), 3, 3, {0, 1, 2}, {0, 1, 2}},
        // counts that cancel: every share is 0/0
        {{1, -1, -1, 1}, 2, 2, {0, 1}, {0, 1}},
        // two passes pair, then a 2 x 2 block of zeros is left
        {{4, 1, 0, 0, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 4, 4,
         {2, 3, 0, 1}, {2, 3, 0, 1}},
        {{0, 0, 0, 0, 0, 0, 0, 0}, 2, 4, {0, 1}, {0, 1, 2, 3}},
    });
}

namespace {

// What a call did: the index vectors and every host call, in order.
struct Outcome {
    Matched m;
    std::vector<std::string> events;
};

Outcome outcome_of(void (*matchindex)(int *, int *, int *, int *, int *), std::vector<int> tab,
                   int nr, int nc, const std::vector<double> &draws) {
    host_reset();
    host_script(draws);
    Outcome o{identity(nr, nc), {}};
    matchindex(tab.data(), &nr, &nc, o.m.rows.data(), o.m.cols.data());
    o.events = host().events;
    host().script.clear();
    return o;
}

// Tables of every kind that decides a pass: sparse and dense counts, many
// exact and near ties, zero rows and columns, blocks of zeros left behind,
// negative counts, counts near INT_MAX.
std::vector<int> table_of_kind(int kind, int nr, int nc, std::mt19937_64 &rng) {
    std::poisson_distribution<int> sparse(0.4), dense(6);
    std::vector<int> tab(static_cast<std::size_t>(nr) * nc);
    for (int b = 0; b < nc; b++)
        for (int a = 0; a < nr; a++) {
            int &v = tab[a + static_cast<std::size_t>(nr) * b];
            switch (kind) {
            case 0: v = sparse(rng); break;
            case 1: v = dense(rng); break;
            case 2: v = a == b ? 5 : 0; break;                          // equal ratings
            case 3: v = static_cast<int>(rng() % 3); break;             // many near-ties
            case 4: v = (a < nr / 2 && b < nc / 2) ? dense(rng) : 0; break; // zeros left over
            case 5: v = static_cast<int>(rng() % 7) - 3; break;         // negative counts
            default: v = INT_MAX - static_cast<int>(rng() % 4); break;  // huge counts
            }
        }
    if (kind == 1 && nr > 2 && nc > 2) { // a zero row and a zero column
        const int a = static_cast<int>(rng() % nr), b = static_cast<int>(rng() % nc);
        for (int j = 0; j < nc; j++)
            tab[a + static_cast<std::size_t>(nr) * j] = 0;
        for (int i = 0; i < nr; i++)
            tab[i + static_cast<std::size_t>(nr) * b] = 0;
    }
    return tab;
}

std::vector<double> uniforms(int n, std::mt19937_64 &rng) {
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> u(n);
    for (double &v : u)
        v = unit(rng);
    return u;
}

void expect_same_as_today(const std::vector<int> &tab, int nr, int nc,
                          const std::vector<double> &draws) {
    Outcome want = outcome_of(today::matchindex, tab, nr, nc, draws);
    Outcome got = outcome_of(R_qv_matchindex, tab, nr, nc, draws);
    SCOPED_TRACE(testing::Message() << nr << " x " << nc);
    EXPECT_EQ(got.m.rows, want.m.rows);
    EXPECT_EQ(got.m.cols, want.m.cols);
    EXPECT_EQ(got.events, want.events);
}

bool is_permutation_of_identity(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    for (std::size_t k = 0; k < v.size(); k++)
        if (v[k] != static_cast<int>(k))
            return false;
    return true;
}

} // namespace

TEST_F(Match, EqualsTodaysRoutineOnEveryKindOfTable) {
    std::mt19937_64 rng(11);
    const std::vector<double> draws = uniforms(30000, rng);
    for (int kind = 0; kind <= 6; kind++)
        for (int trial = 0; trial < 40; trial++) {
            const int nr = static_cast<int>(rng() % (trial < 30 ? 9 : 70));
            const int nc = static_cast<int>(rng() % (trial < 30 ? 9 : 70));
            SCOPED_TRACE(testing::Message() << "kind " << kind);
            expect_same_as_today(table_of_kind(kind, nr, nc, rng), nr, nc, draws);
        }
}

// Counts whose magnitudes add up beyond 2^53 make sums that round, in an
// order of their own: such a table is matched the plain way, sums afresh.
TEST_F(Match, TablesBeyondExactSumsEqualTodaysRoutine) {
    std::mt19937_64 rng(5);
    const int nr = 3, nc = 1 << 21;
    std::vector<int> tab(static_cast<std::size_t>(nr) * nc);
    for (int &v : tab)
        v = INT_MAX - static_cast<int>(rng() % (1 << 24));
    expect_same_as_today(tab, nr, nc, uniforms(100, rng));
}

// Ctrl-C during the passes: as R jumps, the stream is stored back and every
// block freed, with both vectors permutations.
TEST_F(Match, InterruptDuringThePassesReleasesEverything) {
    const int m = 1100;
    std::vector<int> diagonal(static_cast<std::size_t>(m) * m, 0);
    for (int k = 0; k < m; k++)
        diagonal[k + static_cast<std::size_t>(m) * k] = 5;
    std::mt19937_64 rng(3);
    host_script(uniforms(20000, rng));
    host_interrupt_at(3);
    Matched got = identity(m, m);
    int nr = m, nc = m;
    EXPECT_THROW(R_qv_matchindex(diagonal.data(), &nr, &nc, got.rows.data(), got.cols.data()),
                 HostInterrupt);
    host().script.clear();
    EXPECT_TRUE(is_permutation_of_identity(got.rows));
    EXPECT_TRUE(is_permutation_of_identity(got.cols));
    EXPECT_NE(got.rows, identity(m, m).rows); // passes ran before the interrupt
    const std::vector<std::string> &events = host().events;
    EXPECT_EQ(events[2], "get");
    EXPECT_EQ(std::count(events.begin(), events.end(), "interrupt"), 1);
    const std::vector<std::string> tail(events.end() - 4, events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"interrupt", "put", "free", "free"}));
}

// Ctrl-C while the table is being copied, before any pass.
TEST_F(Match, InterruptDuringTheCopyLeavesTheVectorsUntouched) {
    const int nr = 2, nc = 600000;
    std::vector<int> tab(static_cast<std::size_t>(nr) * nc, 1);
    host_interrupt_at(0);
    Matched got = identity(nr, nc);
    int rows = nr, cols = nc;
    EXPECT_THROW(R_qv_matchindex(tab.data(), &rows, &cols, got.rows.data(), got.cols.data()),
                 HostInterrupt);
    Matched untouched = identity(nr, nc);
    EXPECT_EQ(got.rows, untouched.rows);
    EXPECT_EQ(got.cols, untouched.cols);
    EXPECT_EQ(host().events,
              (std::vector<std::string>{"calloc", "calloc", "interrupt", "free", "free"}));
}

// A handler that resumes the interrupt gets the matching it would have got
// without one: same pairs, same draws.
TEST_F(Match, AResumedInterruptFinishesTheMatching) {
    const int m = 300; // a few polls, every draw scripted
    std::vector<int> diagonal(static_cast<std::size_t>(m) * m, 0);
    for (int k = 0; k < m; k++)
        diagonal[k + static_cast<std::size_t>(m) * k] = 5;
    std::mt19937_64 rng(3);
    const std::vector<double> draws = uniforms(m * m / 2, rng);
    const Outcome want = outcome_of(today::matchindex, diagonal, m, m, draws);

    host_reset();
    host_script(draws);
    host_interrupt_at(3);
    host().resume_interrupts = true;
    Matched got = identity(m, m);
    int nr = m, nc = m;
    R_qv_matchindex(diagonal.data(), &nr, &nc, got.rows.data(), got.cols.data());
    host().script.clear();
    EXPECT_EQ(host().interrupts_raised, 1);
    EXPECT_EQ(got.rows, want.m.rows);
    EXPECT_EQ(got.cols, want.m.cols);
    EXPECT_EQ(host().draws, std::count(want.events.begin(), want.events.end(), "unif"));
}

// ---- The .Call face behind greedy_match() ------------------------------------

namespace {

// A table of counts in R's column-major layout, as integers or doubles.
SEXP table_of(const std::vector<double> &counts, SEXPTYPE type) {
    SEXP tab = Rf_allocVector(type, static_cast<R_xlen_t>(counts.size()));
    for (std::size_t k = 0; k < counts.size(); k++) {
        if (type == INTSXP)
            INTEGER(tab)[k] = std::isnan(counts[k]) ? NA_INTEGER : static_cast<int>(counts[k]);
        else
            REAL(tab)[k] = counts[k];
    }
    return tab;
}

// The face's pairs, (row, col) 1-based, first chosen first; or the code it
// returned instead, as a single pair (code, 0).
std::vector<std::pair<int, int>> face_pairs(const std::vector<double> &counts, int nr, int nc,
                                            SEXPTYPE type = INTSXP) {
    SEXP res = R_qv_greedy_match(table_of(counts, type), Rf_ScalarInteger(nr),
                                 Rf_ScalarInteger(nc));
    std::vector<std::pair<int, int>> pairs;
    if (Rf_getAttrib(res, R_DimSymbol) == R_NilValue) {
        pairs.emplace_back(INTEGER(res)[0], 0);
        return pairs;
    }
    const int k = static_cast<int>(XLENGTH(res) / 2);
    for (int i = 0; i < k; i++)
        pairs.emplace_back(INTEGER(res)[i], INTEGER(res)[k + i]);
    return pairs;
}

using Pairs = std::vector<std::pair<int, int>>;

} // namespace

// The passes leave one line of a rectangular table; the face pairs it with
// its largest count, and a line of zeros with nothing.
TEST_F(Match, FacePairsTheLineThePassesLeave) {
    struct Case {
        std::vector<double> counts; // column-major
        int nr, nc;
        Pairs pairs;
    } cases[] = {
        {{1, 7, 6, 0, 0, 3, 2, 2}, 2, 4, {{1, 2}, {2, 1}}},
        // read as 4 x 2, rows (1, 0), (7, 3), (6, 2), (0, 2): column 1 is left
        {{1, 7, 6, 0, 0, 3, 2, 2}, 4, 2, {{4, 2}, {2, 1}}},
        {{3, 9, 4}, 1, 3, {{1, 2}}},
        {{3, 9, 4}, 3, 1, {{2, 1}}},
        {{0, 0, 0}, 1, 3, {}},
        {{5, 0, 0, 0, 0, 0}, 2, 3, {{1, 1}}},
        {{0}, 1, 1, {{1, 1}}}, // a square table's last pair comes by elimination
        {{}, 0, 4, {}},
    };
    for (const Case &c : cases) {
        host_reset();
        SCOPED_TRACE(testing::Message() << c.nr << " x " << c.nc);
        EXPECT_EQ(face_pairs(c.counts, c.nr, c.nc), c.pairs);
        EXPECT_EQ(host().get_state, 0);
    }
}

// Equal largest counts on the last line are drawn for in scan order, in the
// same bracket as the passes' draws.  Rows (5, 0, 0, 0), (0, 5, 0, 0),
// (0, 0, 5, 5): the first pass draws between (1, 1) and (2, 2); keeping
// (1, 1), the second meets a near-tie it then passes by; row 3 is left with
// two fives.
TEST_F(Match, FaceDrawsForTheLineInTheSameBracket) {
    const std::vector<double> tab = {5, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 5};
    struct Case {
        std::vector<double> draws;
        Pairs pairs;
    } cases[] = {
        {{0.9, 0.9, 0.9}, {{1, 1}, {2, 2}, {3, 4}}},
        {{0.9, 0.9, 0.1}, {{1, 1}, {2, 2}, {3, 3}}},
        {{0.1, 0.9}, {{2, 2}, {1, 1}, {3, 3}}},
        {{0.1, 0.1}, {{2, 2}, {1, 1}, {3, 4}}},
    };
    for (const Case &c : cases) {
        host_reset();
        host_script(c.draws);
        EXPECT_EQ(face_pairs(tab, 3, 4), c.pairs);
        EXPECT_TRUE(host().script.empty());
        EXPECT_EQ(host().get_state, 1);
        EXPECT_EQ(host().put_state, 1);
    }
}

// Counts that are not whole numbers from 0 to INT_MAX come back as a code:
// -1 for NA, negative, fractional or infinite counts, -2 for too large ones.
TEST_F(Match, FaceRefusesBadCountsBeforeTakingAnything) {
    const double na = std::nan("");
    struct Case {
        std::vector<double> counts;
        SEXPTYPE type;
        int code;
    } cases[] = {
        {{1, na, 2, 3}, INTSXP, -1}, {{1, -1, 2, 3}, INTSXP, -1},
        {{1, na, 2, 3}, REALSXP, -1}, {{1, 0.5, 2, 3}, REALSXP, -1},
        {{1, INFINITY, 2, 3}, REALSXP, -1}, {{1, -0.5, 2, 3}, REALSXP, -1},
        {{1, 2147483648.0, 2, 3}, REALSXP, -2},
        {{1, 2147483648.0, 0.5, 3}, REALSXP, -1}, // not whole decides over too large
    };
    for (const Case &c : cases) {
        host_reset();
        EXPECT_EQ(face_pairs(c.counts, 2, 2, c.type), (Pairs{{c.code, 0}}));
        EXPECT_EQ(host().callocs, 0);
    }
    host_reset();
    EXPECT_EQ(face_pairs({1, 2147483647.0, 2, 3}, 2, 2, REALSXP),
              face_pairs({1, 2147483647.0, 2, 3}, 2, 2, INTSXP));
}

// The face's pairs begin with those of the entry point's passes.
TEST_F(Match, FacePairsBeginWithThePassesOfTheEntryPoint) {
    std::mt19937_64 rng(17);
    const std::vector<double> draws = uniforms(30000, rng);
    for (int trial = 0; trial < 100; trial++) {
        const int kind = trial % 5, nr = 2 + static_cast<int>(rng() % 30),
                  nc = 2 + static_cast<int>(rng() % 30);
        const std::vector<int> tab = table_of_kind(kind, nr, nc, rng);
        const Outcome want = outcome_of(today::matchindex, tab, nr, nc, draws);
        host_reset();
        host_script(draws);
        const Pairs got = face_pairs(std::vector<double>(tab.begin(), tab.end()), nr, nc);
        host().script.clear();
        SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << nr << " x " << nc);
        const int passes = std::min(static_cast<int>(got.size()), std::min(nr, nc) - 1);
        for (int k = 0; k < passes; k++) {
            EXPECT_EQ(got[k].first, want.m.rows[nr - 1 - k] + 1);
            EXPECT_EQ(got[k].second, want.m.cols[nc - 1 - k] + 1);
        }
    }
}
