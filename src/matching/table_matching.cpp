// Greedy matching of the rows and columns of a contingency table.
//
// Each pass rates every cell of the still unpaired sub-table by its signed
// chi-square contribution, takes the best cell and moves its row and column
// to the end of the active positions of row_index and col_index, so the
// pair of pass k ends at position n - 1 - k of both vectors.  Near-ties are
// settled by the larger count, then by a lottery on R's random stream; the
// number and order of the draws is part of the result, because R code
// reproduces a matching from the same .Random.seed.
//
// Two ways to run the passes give the same ratings, so the same choices and
// draws.  The plain one reads the table through the index vectors and sums
// the active rows and columns afresh at every pass.  The fast one keeps a
// row-major copy of the active block, which shrinks as the index vectors do,
// and updates the sums by subtracting the row and column a pass removes: the
// sums are of whole numbers, exact in a double while the counts' absolute
// values add up to at most 2^53, so every update gives the very sum a fresh
// one would.  Larger tables, or a copy there is no memory for, take the
// plain way.
//
// The work polls for Ctrl-C and time limits as it goes.  Pairs are made by
// exchanges only, so both index vectors are permutations whenever R may
// jump; the stream is stored back and every block freed first.  Should a
// handler resume, the pass simply goes on.
//
// Two faces share the passes: the .C entry point R_qv_matchindex, which
// stops where one side has a single line left, and the .Call face behind
// greedy_match(), which checks the counts and also pairs that last line.

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "../host/errors.h"
#include "../host/interrupt.h"
#include "../host/values.h"
#include "matching.h"

// Relative width of the near-tie band around the current choice.
static const double TIE_BAND = 0.00001;

// Cells rated between two polls for Ctrl-C: about a millisecond of work.
static const std::size_t POLL_CELLS = std::size_t(1) << 20;

// A pass's scan returns the chosen cell, or this when it has none.
static const std::ptrdiff_t NO_CELL = -1;

// Signed chi-square contribution: d^2/E for an excess, -d^2/E for a deficit.
// A cell expected to hold nothing (a zero row or column) rates exactly 0.
static inline double contribution(int observed, double expected) {
    if (expected == 0.0)
        return 0.0;
    double d = observed - expected;
    return d * std::fabs(d) / expected;
}

// The choice of a pass so far: the cell, the count and bounds of the cell
// that founded its tie group, and how many members the group has.
struct Selection {
    std::ptrdiff_t choice;
    int recorded;
    int ties;
    double upper, lower;
};

static Selection no_selection() { return Selection{NO_CELL, 0, 0, R_NegInf, R_NegInf}; }

// Whether a cell rated c can change the selection: both bound comparisons
// are strict, and a NaN fails both.
static inline bool contends(const Selection &sel, double c) {
    return c > sel.upper || c > sel.lower;
}

// A contending cell, met in scan order (rows outer, columns inner): the scan
// order decides which cell founds a group, which cells are lottery entrants
// and so which draws are taken.
static void consider(Selection *sel, double c, int observed, std::ptrdiff_t cell,
                     bool *rng_loaded) {
    // A near-tie with a larger count wins outright.
    if (c > sel->upper || (c > sel->lower && observed > sel->recorded)) {
        // delta keeps the sign of c: for c < 0 the band is empty, so a
        // negative choice never meets a near-tie.
        double delta = c * TIE_BAND;
        sel->upper = c + delta;
        sel->lower = c - delta;
        sel->recorded = observed;
        sel->ties = 1;
        sel->choice = cell;
        return;
    }
    // Lottery entrant j wins with probability 1/j, so every member of the
    // group ends as the choice equally often.  Winning moves only the
    // choice, not the bounds or count.
    sel->ties++;
    if (!*rng_loaded) {
        GetRNGstate();
        *rng_loaded = true;
    }
    if (unif_rand() < 1.0 / sel->ties)
        sel->choice = cell;
}

// Count of the cell at active positions (s, t).  The active rows and
// columns are named by the leading entries of the index vectors.
static inline int count_at(const int *tab, int nr, const int *row_index,
                           const int *col_index, int s, int t) {
    return tab[row_index[s] + static_cast<std::ptrdiff_t>(nr) * col_index[t]];
}

// The compact copy of the active block, row-major with row s at s * stride,
// and its column sums; the row sums are the row margins.
struct Block {
    void *memory;
    int *counts;
    std::size_t stride;
    double *col_sum;
};

// What a call holds: the host's scratch for the row margins and column
// shares, the compact block when the fast way is taken (memory null: the
// plain way), whether the random stream is loaded, and the cells rated
// since the last poll.  The .Call face stores the stream at each poll it
// makes with the stream loaded, so that a handler's draws never repeat the
// call's (host/interrupt.h); the .C entry point loads and stores it once.
struct Work {
    double *margin, *share;
    Block block;
    bool rng_loaded;
    bool store_at_polls;
    std::size_t cells;
};

static void release_work(Work *w);

static void release_on_jump(void *w) { release_work(static_cast<Work *>(w)); }

// Polls for Ctrl-C once every POLL_CELLS cells.
static void poll_now_and_then(Work *w, std::size_t done) {
    w->cells += done;
    if (w->cells < POLL_CELLS)
        return;
    w->cells = 0;
    if (w->rng_loaded && w->store_at_polls)
        poll_interrupt_drawing(release_on_jump, w);
    else
        poll_interrupt(release_on_jump, w);
}

// ---- The plain way: through the index vectors, sums afresh -----------------

// One pass over the p x q active block: the chosen cell as s + t * p, or
// NO_CELL when every contribution is NaN (as in a block whose counts sum to
// 0).
static std::ptrdiff_t plain_pass(const int *tab, int nr, const int *row_index,
                                 const int *col_index, int p, int q, Work *w) {
    double *margin = w->margin, *share = w->share;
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

    Selection sel = no_selection();
    for (int s = 0; s < p; s++) {
        for (int t = 0; t < q; t++) {
            int observed = count_at(tab, nr, row_index, col_index, s, t);
            double c = contribution(observed, margin[s] * share[t]);
            if (contends(sel, c))
                consider(&sel, c, observed, s + static_cast<std::ptrdiff_t>(t) * p,
                         &w->rng_loaded);
        }
        poll_now_and_then(w, static_cast<std::size_t>(q));
    }
    return sel.choice;
}

// ---- The fast way: a compact copy of the active block, sums updated --------

static const std::uint64_t EXACT_LIMIT = std::uint64_t(1) << 53;

// Copies the p x q active block and sums its rows and columns.  Leaves the
// block's memory null, holding nothing, when there is no memory for it or
// when its sums might not be exact.
static void take_block(Work *w, const int *tab, int nr, const int *row_index,
                       const int *col_index, int p, int q) {
    Block *b = &w->block;
    const std::size_t rows = static_cast<std::size_t>(p), cols = static_cast<std::size_t>(q);
    b->memory = std::malloc(cols * sizeof(double) + rows * cols * sizeof(int));
    if (!b->memory)
        return;
    b->col_sum = static_cast<double *>(b->memory);
    b->counts = reinterpret_cast<int *>(b->col_sum + cols);
    b->stride = cols;
    std::uint64_t magnitude = 0; // |counts| add up to < 2^62: 2^31 cells of < 2^31
    for (std::size_t t = 0; t < cols; t++)
        b->col_sum[t] = 0.0;
    for (int s = 0; s < p; s++) {
        int *row = b->counts + s * cols;
        double sum = 0.0;
        for (int t = 0; t < q; t++) {
            const int count = count_at(tab, nr, row_index, col_index, s, t);
            row[t] = count;
            sum += count;
            b->col_sum[t] += count;
            magnitude += static_cast<std::uint64_t>(std::llabs(count));
        }
        w->margin[s] = sum;
        poll_now_and_then(w, cols);
    }
    if (magnitude > EXACT_LIMIT) {
        std::free(b->memory);
        b->memory = nullptr;
    }
}

// A bound for the cheap test of fast_pass: the threshold that a cell's rating
// must exceed to contend (the lower bound, or the upper one while the lower
// is NaN after a rating of +Inf), moved down by a relative 2^-49, or -Inf
// when the threshold is too close to 0 for relative rounding bounds to hold.
static inline double lowered_threshold(const Selection &sel) {
    const double least = sel.lower < sel.upper ? sel.lower : sel.upper;
    if (std::fabs(least) < 0x1p-500)
        return R_NegInf;
    return least > 0 ? least * (1 - 0x1p-49) : least * (1 + 0x1p-49);
}

// One pass over the p x q active block, as plain_pass, from the kept sums.
//
// A cell whose excess d over its expected count e > 0 has d|d| < b * e, for
// the lowered threshold b, rates d|d|/e at most the threshold (the 2^-49
// covers the roundings of b * e, and e >= 2^-400 keeps the product normal),
// so it cannot contend and is passed over without its division.  That is
// almost every cell once the first few have set the bounds.
static std::ptrdiff_t fast_pass(int p, int q, Work *w) {
    const Block &b = w->block;
    const double *margin = w->margin;
    double *share = w->share;
    double total = 0.0;
    for (int s = 0; s < p; s++)
        total += margin[s];
    for (int t = 0; t < q; t++)
        share[t] = b.col_sum[t] / total;

    Selection sel = no_selection();
    double lowered = lowered_threshold(sel);
    for (int s = 0; s < p; s++) {
        const int *row = b.counts + s * b.stride;
        const double row_margin = margin[s];
        for (int t = 0; t < q; t++) {
            const double expected = row_margin * share[t];
            const double d = row[t] - expected;
            if (expected >= 0x1p-400 && d * std::fabs(d) < lowered * expected)
                continue;
            const double c = contribution(row[t], expected);
            if (contends(sel, c)) {
                consider(&sel, c, row[t], s + static_cast<std::ptrdiff_t>(t) * p,
                         &w->rng_loaded);
                lowered = lowered_threshold(sel);
            }
        }
        poll_now_and_then(w, static_cast<std::size_t>(q));
    }
    return sel.choice;
}

// Takes row s and column t out of the p x q block, as the exchanges of the
// index vectors do: the sums lose the removed counts, then the last row and
// column move into the freed places.
static void remove_pair(Block *b, int p, int q, int s, int t, double *margin) {
    int *counts = b->counts;
    const std::size_t stride = b->stride;
    for (int i = 0; i < p; i++)
        margin[i] -= counts[i * stride + t];
    for (int j = 0; j < q; j++)
        b->col_sum[j] -= counts[s * stride + j];
    if (s != p - 1) {
        for (int j = 0; j < q; j++)
            counts[s * stride + j] = counts[(p - 1) * stride + j];
        margin[s] = margin[p - 1];
    }
    if (t != q - 1) {
        for (int i = 0; i < p - 1; i++)
            counts[i * stride + t] = counts[i * stride + q - 1];
        b->col_sum[t] = b->col_sum[q - 1];
    }
}

// ---- The call ----------------------------------------------------------------

// Both scratch blocks are taken before the dimensions are looked at, so a
// failed allocation leaves the caller's vectors untouched; the compact block
// only when there is a pass to run.
static void take_work(Work *w, const int *tab, int nr, int nc, const int *row_index,
                      const int *col_index) {
    w->margin = static_cast<double *>(
        R_chk_calloc(static_cast<std::size_t>(nr), sizeof(double)));
    w->share = static_cast<double *>(
        R_chk_calloc(static_cast<std::size_t>(nc), sizeof(double)));
    w->block.memory = nullptr;
    if (nr > 1 && nc > 1)
        take_block(w, tab, nr, row_index, col_index, nr, nc);
}

// The stream is stored back once, and only by a call that drew from it.
static void release_work(Work *w) {
    if (w->rng_loaded)
        PutRNGstate();
    w->rng_loaded = false;
    std::free(w->block.memory);
    R_chk_free(w->margin);
    R_chk_free(w->share);
}

// Runs the passes of a call whose work start_work() has set up, until one
// side has a single line left or a pass finds no cell; returns how many
// passes paired.
static int run_passes(const int *tab, int rows, int cols, int *row_index, int *col_index,
                      Work *w) {
    int paired = 0;
    // A single row or column leaves nothing to pair: no pass runs.
    for (int p = rows, q = cols; p > 1 && q > 1; p--, q--) {
        const std::ptrdiff_t cell = w->block.memory
                                        ? fast_pass(p, q, w)
                                        : plain_pass(tab, rows, row_index, col_index, p, q, w);
        // No cell could be chosen (with counts that are not negative: the
        // active counts sum to 0, and so would every smaller block of later
        // passes).  Stop and leave the block where it is: both vectors stay
        // permutations, and the pairs are those of the passes before.
        if (cell < 0)
            break;
        const int s = static_cast<int>(cell % p), t = static_cast<int>(cell / p);
        std::swap(row_index[p - 1], row_index[s]);
        std::swap(col_index[q - 1], col_index[t]);
        if (w->block.memory)
            remove_pair(&w->block, p, q, s, t, w->margin);
        paired++;
    }
    return paired;
}

static void start_work(Work *w, const int *tab, int rows, int cols, const int *row_index,
                       const int *col_index, bool store_at_polls) {
    w->rng_loaded = false;
    w->store_at_polls = store_at_polls;
    w->cells = 0;
    take_work(w, tab, rows, cols, row_index, col_index);
}

extern "C" void R_qv_matchindex(int *tab, int *nr, int *nc, int *row_index,
                                int *col_index) {
    const int rows = *nr, cols = *nc;
    Work w;
    start_work(&w, tab, rows, cols, row_index, col_index, false);
    run_passes(tab, rows, cols, row_index, col_index, &w);
    release_work(&w);
}

// ---- The .Call face behind greedy_match() ------------------------------------
//
// The same passes on the same table, so the same pairs and draws, and then
// the pair that the passes leave out: a square table's last row and column
// by elimination, and a rectangular table's last line with its best
// partner.  Counts are checked here, in one pass over the data as it lies,
// rather than in R, whose anyNA() and min() believe what an ALTREP wrapper
// claims about its values.

namespace {

// Why a table cannot be matched, returned to R as a single negative code;
// the R function turns it into a classed error.
enum { INVALID_COUNT = -1, COUNT_TOO_LARGE = -2 };

// 0, or why the counts cannot be matched.  Integer NA is INT_MIN, so the
// one comparison refuses it with the negative counts.
int check_counts(const int *x, R_xlen_t cells) {
    for (R_xlen_t k = 0; k < cells; k++)
        if (x[k] < 0)
            return INVALID_COUNT;
    return 0;
}

// A count that is not a whole number decides the code over one that is too
// large, wherever each stands.
int check_counts(const double *x, R_xlen_t cells) {
    int why = 0;
    for (R_xlen_t k = 0; k < cells; k++) {
        const double v = x[k];
        if (!std::isfinite(v) || v < 0 || v != std::trunc(v))
            return INVALID_COUNT;
        if (v > INT_MAX)
            why = COUNT_TOO_LARGE;
    }
    return why;
}

// The counts as 32-bit integers: an integer table where it lies, a double
// one converted into an R vector (protected: the caller unprotects one).
const int *integer_counts(SEXP tab) {
    if (TYPEOF(tab) == INTSXP) {
        PROTECT(tab);
        return static_cast<const int *>(values_of(tab));
    }
    const R_xlen_t cells = XLENGTH(tab);
    SEXP counts = PROTECT(Rf_allocVector(INTSXP, cells));
    const double *from = static_cast<const double *>(values_of(tab));
    int *to = INTEGER(counts);
    for (R_xlen_t k = 0; k < cells; k++)
        to[k] = static_cast<int>(from[k]);
    return to;
}

// The row or column that is left alone once the passes have paired all the
// other lines of its side: `fixed` names it (a row when `is_row`), and the
// first `len` entries of `partners` name the lines of the other side that
// are left.  Returns the position in `partners` of its partner, or NO_CELL
// when it holds only zeros.
//
// In a block of one line every expected count is the count itself, so every
// cell rates exactly 0 and all are tied; the rules for ties decide: a larger
// count wins outright, and the j-th cell with the best count so far wins its
// lottery with probability 1/j, one draw each, in scan order.  Unlike a
// pass, a smaller count never enters the lottery: there it does only
// because a band is anchored on the cell that founded it, and here it would
// let a count of 1 take a line from a count of 20.
std::ptrdiff_t best_partner(const int *tab, int nr, int fixed, bool is_row,
                            const int *partners, int len, Work *w) {
    std::ptrdiff_t choice = NO_CELL;
    int best = 0, ties = 0;
    for (int k = 0; k < len; k++) {
        const std::ptrdiff_t cell = is_row ? fixed + static_cast<std::ptrdiff_t>(nr) * partners[k]
                                           : partners[k] + static_cast<std::ptrdiff_t>(nr) * fixed;
        const int count = tab[cell];
        if (count > best) {
            best = count;
            ties = 1;
            choice = k;
        } else if (count == best && best > 0) {
            ties++;
            if (!w->rng_loaded) {
                GetRNGstate();
                w->rng_loaded = true;
            }
            if (unif_rand() < 1.0 / ties)
                choice = k;
        }
    }
    return choice;
}

// After all min(rows, cols) - 1 passes have paired: pairs what is left the
// way the passes would, at the ends of the active positions, and returns
// whether it did.  A square table's last row and column pair by
// elimination, as they always have, whatever their count.
bool pair_last_line(const int *tab, int rows, int cols, int *row_index, int *col_index,
                    Work *w) {
    const int m = rows < cols ? rows : cols;
    const int p = rows - m + 1, q = cols - m + 1; // one of them is 1
    if (p == 1 && q == 1)
        return true;
    const std::ptrdiff_t k = p == 1 ? best_partner(tab, rows, row_index[0], true, col_index, q, w)
                                    : best_partner(tab, rows, col_index[0], false, row_index, p, w);
    if (k == NO_CELL)
        return false;
    if (p == 1)
        std::swap(col_index[q - 1], col_index[k]);
    else
        std::swap(row_index[p - 1], row_index[k]);
    return true;
}

// The pairs, one per row of an integer matrix with two columns (row, col),
// 1-based, first chosen first: pair k stands at the ends of the vectors.
SEXP pairs_of(const int *row_index, int rows, const int *col_index, int cols, int paired) {
    SEXP pairs = PROTECT(Rf_allocMatrix(INTSXP, paired, 2));
    int *row = INTEGER(pairs), *col = row + paired;
    for (int k = 0; k < paired; k++) {
        row[k] = row_index[rows - 1 - k] + 1;
        col[k] = col_index[cols - 1 - k] + 1;
    }
    UNPROTECT(1);
    return pairs;
}

} // namespace

// `nrow` and `ncol` are the caller's reading of the dimensions and must
// account for every count, integer or double.  Returns the pairs, or a
// single negative code when a count is not a whole number from 0 to INT_MAX
// (see above).
extern "C" SEXP R_qv_greedy_match(SEXP tab, SEXP nrow, SEXP ncol) {
    const int rows = Rf_asInteger(nrow), cols = Rf_asInteger(ncol);
    const int type = TYPEOF(tab);
    if (type != INTSXP && type != REALSXP)
        Rf_error("the counts must be integer or double");
    if (rows == NA_INTEGER || cols == NA_INTEGER || rows < 0 || cols < 0 ||
        static_cast<double>(rows) * cols != static_cast<double>(XLENGTH(tab)))
        Rf_error("the dimensions do not match the number of counts");

    // Read and checked before anything is taken, so a refusal, or an error
    // while R makes the data of an ALTREP table, leaves nothing behind.
    const R_xlen_t cells = XLENGTH(tab);
    const int why = type == INTSXP ? check_counts(static_cast<const int *>(values_of(tab)), cells)
                                   : check_counts(static_cast<const double *>(values_of(tab)), cells);
    if (why)
        return Rf_ScalarInteger(why);
    // No line to pair: no scratch, however long the other side.
    if (rows == 0 || cols == 0)
        return pairs_of(nullptr, rows, nullptr, cols, 0);
    // The copy of double counts as integers, the index vectors and the
    // margins; the compact block is optional (the plain way needs none).
    need_memory((type == REALSXP ? double(rows) * double(cols) * sizeof(int) : 0.0) +
                    (double(rows) + cols) * (sizeof(int) + sizeof(double)),
                "matching the table");
    const int *counts = integer_counts(tab);
    int *row_index = reinterpret_cast<int *>(R_alloc(rows, sizeof(int)));
    int *col_index = reinterpret_cast<int *>(R_alloc(cols, sizeof(int)));
    for (int i = 0; i < rows; i++)
        row_index[i] = i;
    for (int j = 0; j < cols; j++)
        col_index[j] = j;

    Work w;
    start_work(&w, counts, rows, cols, row_index, col_index, true);
    const int m = rows < cols ? rows : cols;
    int paired = run_passes(counts, rows, cols, row_index, col_index, &w);
    if (m > 0 && paired == m - 1 && pair_last_line(counts, rows, cols, row_index, col_index, &w))
        paired++;
    release_work(&w);
    SEXP pairs = pairs_of(row_index, rows, col_index, cols, paired);
    UNPROTECT(1);
    return pairs;
}
