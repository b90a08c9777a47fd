// The step machine of munkres.cpp run on index arrays.  See munkres_indexed.h.
//
// The plain steps find everything by full scans: the star of a row or a
// column, the primes, the first uncovered zero (restarting from row 0 after
// every cover change) and the smallest uncovered value.  Here the same
// answers come from small arrays kept beside the matrix:
//
//   star_col, star_row  the star of each row and of each column (-1: none);
//   prime_col           the prime of each row (-1: none);
//   covered_rows        the row covers, as bits;
//   zero_list           the rows of each column's zeros, rebuilt from the
//                       values when needed after step 1 or 6 changed them;
//   zero_rows, zero_col the uncovered rows that hold an uncovered zero, as
//                       bits, and the last such zero of each;
//   row_min             the smallest uncovered value of each uncovered row,
//                       worked out only once a cycle first needs step 6;
//   pending_m           the m of the step 6s not yet applied to the matrix,
//   row_since,          and for each row and column the first of them that
//   col_since           found the row covered or the column uncovered.
//
// They stay exact because of how a cycle of steps 4 and 6 moves between two
// augmentations: rows only become covered and columns only uncovered, so a
// row's uncovered zeros only grow until the row is covered, and its last one
// is a running maximum.  Cell values change only in step 6, which subtracts
// the same m from every uncovered cell: each row's smallest uncovered value
// stays that of the same cell, and the new uncovered zeros are the cells
// that equalled m.  No marks matrix and no path are needed.
//
// Step 6 is also where the time goes: the plain step adds to or subtracts
// from most of the matrix.  Its arithmetic is deferred instead, up to
// PENDING_MAX step 6s, and applied in one pass (flush), cell by cell in the
// order the plain steps would have applied it.  Until then the search reads
// only cells it would not have changed: an uncovered row's cells in a column
// that was covered all along.  The one exception, the new zeros of step 6,
// replays the pending subtractions on the cells it looks at.

#define R_NO_REMAP
#include <R.h>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "munkres_indexed.h"
#include "packs.h"

namespace {

typedef std::uint64_t word;
const int WORD_BITS = 64;

// Step 6s applied in one pass: enough to make that pass cheap beside the
// arithmetic, few enough that the flush's addends stay in cache.
const int PENDING_MAX = 16;
const int NOT_YET = PENDING_MAX;

struct Machine {
    double *cost;
    int rn, cn, words;           // words: of each row bit set
    int *col_cov;                // the caller's column covers, used as they are
    int *star_col, *star_row, *prime_col;
    word *covered_rows;
    int *zero_list;              // column j's zeros: rows from j * rn on,
    int *zero_count;             //   zero_count[j] of them, ascending,
    bool *zeros_stale;           //   unless the column changed since
    word *zero_rows;
    int first_word;              // no bit of zero_rows lies below this word
    int *zero_col;
    double *row_min;
    bool row_min_known;          // row_min holds for this cycle
    int pending;                 // step 6s not yet applied, up to PENDING_MAX
    double pending_m[PENDING_MAX];
    int *row_since, *col_since;  // NOT_YET for a row uncovered, a column covered
    double *shifts;              // the flush's addend of each step 6 and row,
    int *active_rows;            //   and the rows some step 6 found covered
    double *lowest;              // step 1's minimum of each row
    int *path0_row, *path0_col;
    std::size_t work;            // cells visited since the last poll
    stop_check stop;
};

// About a millisecond of scanning between two polls.
const std::size_t POLL_CELLS = std::size_t(1) << 22;


// m[i] = m[i] > x[i] ? x[i] : m[i]: the strict comparison of the plain
// steps, so that of a row's zeros of both signs the first one is kept.
void lower_to(double *m, const double *x, int n) {
    int i = 0;
    for (; i + PACK <= n; i += PACK) {
        pack a = load(m + i), b = load(x + i);
        store(m + i, a > b ? b : a);
    }
    for (; i < n; i++)
        m[i] = m[i] > x[i] ? x[i] : m[i];
}

void subtract(double *x, const double *m, int n) {
    int i = 0;
    for (; i + PACK <= n; i += PACK)
        store(x + i, load(x + i) - load(m + i));
    for (; i < n; i++)
        x[i] -= m[i];
}

// Whether x[0 .. n) holds a zero: a vector test, since most stretches of
// most columns hold none.
bool any_zero(const double *x, int n) {
    const pack zero = broadcast(0.0);
    auto any = zero != zero;
    int i = 0;
    for (; i + PACK <= n; i += PACK)
        any |= load(x + i) == zero;
    bool found = (any[0] | any[1]) != 0;
    for (; i < n; i++)
        found |= x[i] == 0.0;
    return found;
}

inline bool has_bit(const word *bits, int i) {
    return (bits[i / WORD_BITS] >> (i % WORD_BITS)) & 1;
}
inline void set_bit(word *bits, int i) { bits[i / WORD_BITS] |= word(1) << (i % WORD_BITS); }
inline void clear_bit(word *bits, int i) { bits[i / WORD_BITS] &= ~(word(1) << (i % WORD_BITS)); }

inline double *column(const Machine &s, int j) {
    return s.cost + static_cast<std::ptrdiff_t>(j) * s.rn;
}

// Whether the caller wants the solve stopped, asked once enough work was
// done since the last time.
bool stop_asked(Machine &s) {
    if (s.work < POLL_CELLS)
        return false;
    s.work = 0;
    return s.stop.stop && s.stop.stop(s.stop.data);
}

// An uncovered zero at (i, j) joins the search.
void add_zero(Machine &s, int i, int j) {
    if (s.zero_col[i] < j)
        s.zero_col[i] = j;
    set_bit(s.zero_rows, i);
    if (i / WORD_BITS < s.first_word)
        s.first_word = i / WORD_BITS;
}

// Rebuilds the zero list of column j from its values.  Every row is written
// at the next free place and kept only if it is a zero, which needs no
// branch; the place written is never past the column's rn entries.
void list_zeros(Machine &s, int j) {
    s.zeros_stale[j] = false;
    const double *x = column(s, j);
    int *list = s.zero_list + static_cast<std::ptrdiff_t>(j) * s.rn;
    int count = 0;
    for (int i0 = 0; i0 < s.rn; i0 += WORD_BITS) {
        const int n = s.rn - i0 < WORD_BITS ? s.rn - i0 : WORD_BITS;
        if (!any_zero(x + i0, n))
            continue;
        for (int i = i0; i < i0 + n; i++) {
            list[count] = i;
            count += x[i] == 0.0;
        }
    }
    s.zero_count[j] = count;
    s.work += static_cast<std::size_t>(s.rn);
}

// The zeros of column j as they are now.
const int *zeros_of(Machine &s, int j) {
    if (s.zeros_stale[j])
        list_zeros(s, j);
    return s.zero_list + static_cast<std::ptrdiff_t>(j) * s.rn;
}

// Drops from column j's list the zeros of the rows that a flushed step 6
// found covered: it added m > 0 to them.  The column was covered all along,
// so its other cells have not changed.
void drop_covered_zeros(Machine &s, int j) {
    int *list = s.zero_list + static_cast<std::ptrdiff_t>(j) * s.rn;
    int count = 0;
    for (int k = 0; k < s.zero_count[j]; k++) {
        list[count] = list[k];
        count += s.row_since[list[k]] >= s.pending;
    }
    s.zero_count[j] = count;
}

// The first row of zero_rows, or -1: the row where the plain search stops.
int first_zero_row(Machine &s) {
    for (int w = s.first_word; w < s.words; w++)
        if (s.zero_rows[w] != 0) {
            s.first_word = w;
            return w * WORD_BITS + __builtin_ctzll(s.zero_rows[w]);
        }
    s.first_word = s.words;
    return -1;
}

// Step 1, column by column: for every row the same comparisons in the same
// order as a scan along the row.  x - (+0) is x for every double, -0
// included, so rows whose minimum is +0 need no subtraction; costs with a
// zero in every row need no second pass at all.
void reduce_rows(Machine &s) {
    if (s.cn == 0)
        return;
    double *m = s.lowest;
    std::memcpy(m, column(s, 0), sizeof(double) * s.rn);
    for (int j = 1; j < s.cn; j++)
        lower_to(m, column(s, j), s.rn);
    bool all_plus_zero = true;
    for (int i = 0; i < s.rn; i++)
        all_plus_zero &= m[i] == 0.0 && !std::signbit(m[i]);
    if (!all_plus_zero)
        for (int j = 0; j < s.cn; j++)
            subtract(column(s, j), m, s.rn);
    for (int j = 0; j < s.cn; j++)
        s.zeros_stale[j] = true;
}

// Step 2: each row in turn stars its leftmost zero in a column without a
// star; a cover passed in keeps its row or column out.  Clears both cover
// vectors as the plain step does, and returns the number of stars.
int star_first_zeros(Machine &s, int *row_cov) {
    int stars = 0;
    for (int i = 0; i < s.rn; i++) {
        s.star_col[i] = -1;
        s.prime_col[i] = -1;
    }
    for (int j = 0; j < s.cn; j++)
        s.star_row[j] = -1;
    for (int i = 0; i < s.rn; i++) {
        if (row_cov[i] != 0)
            continue;
        for (int j = 0; j < s.cn; j++)
            if (s.col_cov[j] == 0 && column(s, j)[i] == 0.0) {
                s.star_col[i] = j;
                s.star_row[j] = i;
                s.col_cov[j] = 1;
                stars++;
                break;
            }
    }
    for (int i = 0; i < s.rn; i++)
        row_cov[i] = 0;
    for (int j = 0; j < s.cn; j++)
        s.col_cov[j] = 0;
    s.work += static_cast<std::size_t>(s.rn) * s.cn;
    return stars;
}

// Column j has just become uncovered: its zeros in uncovered rows join the
// search and, once step 6 needs them, its values the row minima.  Covered
// rows get a row_min they never read, which keeps that loop branch-free.
void uncover_column(Machine &s, int j) {
    const int *list = zeros_of(s, j);
    for (int k = 0; k < s.zero_count[j]; k++)
        if (!has_bit(s.covered_rows, list[k]))
            add_zero(s, list[k], j);
    if (s.row_min_known) {
        lower_to(s.row_min, column(s, j), s.rn);
        s.work += static_cast<std::size_t>(s.rn);
    }
}

// The row minima over the uncovered columns, for the first step 6 of a cycle.
void find_row_minima(Machine &s) {
    for (int i = 0; i < s.rn; i++)
        s.row_min[i] = R_PosInf;
    for (int j = 0; j < s.cn; j++)
        if (!s.col_cov[j])
            lower_to(s.row_min, column(s, j), s.rn);
    s.row_min_known = true;
    s.work += static_cast<std::size_t>(s.rn) * s.cn;
}

// Step 3 and the start of step 4: the starred columns covered, no row, and
// the uncovered part searched afresh.  Returns false once every row has a
// star, with the covers of the last step 3 in col_cov.
bool begin_cycle(Machine &s, int stars) {
    for (int j = 0; j < s.cn; j++)
        s.col_cov[j] = s.star_row[j] >= 0;
    if (stars >= s.rn)
        return false;
    for (int i = 0; i < s.rn; i++) {
        s.zero_col[i] = -1;
        s.row_since[i] = NOT_YET;
    }
    for (int w = 0; w < s.words; w++)
        s.covered_rows[w] = s.zero_rows[w] = 0;
    s.first_word = 0;
    s.row_min_known = false;
    for (int j = 0; j < s.cn; j++) {
        s.col_since[j] = s.col_cov[j] ? NOT_YET : 0;
        if (!s.col_cov[j])
            uncover_column(s, j);
    }
    return true;
}

// Step 4: prime the first uncovered zero until a prime has no star in its
// row (returns that row, for step 5) or no uncovered zero is left (-1, for
// step 6).  A star always lies on an exact zero here, so the plain step's
// report of a starred non-zero cannot arise.
int prime_zeros(Machine &s) {
    for (;;) {
        const int r = first_zero_row(s);
        if (r < 0)
            return -1;
        const int c = s.zero_col[r];
        s.prime_col[r] = c;
        const int k = s.star_col[r];
        if (k < 0) {
            *s.path0_row = r;
            *s.path0_col = c;
            return r;
        }
        set_bit(s.covered_rows, r);
        s.row_since[r] = s.pending;
        clear_bit(s.zero_rows, r);
        s.col_cov[k] = 0;
        s.col_since[k] = s.pending;
        uncover_column(s, k);
    }
}

// The value cell (i, j) of an uncovered row holds once the pending step 6s
// are applied: each one that found column j uncovered subtracted its m (and
// added -0.0 first, which changes no double).
double current_value(const Machine &s, int i, int j) {
    double x = column(s, j)[i];
    for (int t = s.col_since[j]; t < s.pending; t++)
        x -= s.pending_m[t];
    return x;
}

// The pending step 6s on one column, which found it uncovered from step 6
// number `from` on.  Eight rows at a time stay in registers through all of
// them, their addends read from the table.
void apply_pending(const Machine &s, double *x, int from) {
    const int w = s.pending, block = 4 * PACK;
    int i = 0;
    for (; i + block <= s.rn; i += block) {
        pack v0 = load(x + i), v1 = load(x + i + PACK), v2 = load(x + i + 2 * PACK),
             v3 = load(x + i + 3 * PACK);
        for (int t = 0; t < w; t++) {
            const double *a = s.shifts + t * s.rn + i;
            v0 += load(a);
            v1 += load(a + PACK);
            v2 += load(a + 2 * PACK);
            v3 += load(a + 3 * PACK);
            if (t >= from) {
                const pack m = broadcast(s.pending_m[t]);
                v0 -= m;
                v1 -= m;
                v2 -= m;
                v3 -= m;
            }
        }
        store(x + i, v0);
        store(x + i + PACK, v1);
        store(x + i + 2 * PACK, v2);
        store(x + i + 3 * PACK, v3);
    }
    for (; i < s.rn; i++)
        for (int t = 0; t < w; t++) {
            x[i] += s.shifts[t * s.rn + i];
            if (t >= from)
                x[i] -= s.pending_m[t];
        }
}

// Applies the pending step 6s, each cell getting exactly the plain step's
// arithmetic in turn: x + m in a row then covered, then - m in a column then
// uncovered.  A row not yet covered adds -0.0, which leaves every double as
// it is (a -0 included), so each step 6 is one branch-free loop over the
// column with a table of addends; the column stays in cache from the first
// step 6 to the last.  A column covered all along changes only in the rows
// covered meanwhile, which are visited alone when they are few.
void flush(Machine &s) {
    const int w = s.pending;
    if (w == 0)
        return;
    int actives = 0;
    for (int i = 0; i < s.rn; i++)
        if (s.row_since[i] < w)
            s.active_rows[actives++] = i;
    for (int t = 0; t < w; t++)
        for (int i = 0; i < s.rn; i++)
            s.shifts[t * s.rn + i] = s.row_since[i] <= t ? s.pending_m[t] : -0.0;
    const bool few_active = actives < s.rn / 8;
    for (int j = 0; j < s.cn; j++) {
        double *x = column(s, j);
        const int from = s.col_since[j] < w ? s.col_since[j] : w;
        if (from == w && few_active) {
            for (int a = 0; a < actives; a++) {
                const int i = s.active_rows[a];
                for (int t = s.row_since[i]; t < w; t++)
                    x[i] += s.pending_m[t];
            }
        } else {
            apply_pending(s, x, from);
        }
        if (from < w)
            s.zeros_stale[j] = true;
        else if (!s.zeros_stale[j])
            drop_covered_zeros(s, j);
    }
    s.work += static_cast<std::size_t>(s.rn) * s.cn;
    // What the search has seen so far now holds for the next step 6s too.
    s.pending = 0;
    for (int i = 0; i < s.rn; i++)
        if (s.row_since[i] != NOT_YET)
            s.row_since[i] = 0;
    for (int j = 0; j < s.cn; j++)
        if (s.col_since[j] != NOT_YET)
            s.col_since[j] = 0;
}

// Step 6, deferred: the smallest uncovered value m, the row minima it
// lowers, and the new uncovered zeros it makes; the matrix itself waits for
// the flush.
void adjust(Machine &s) {
    if (!s.row_min_known)
        find_row_minima(s);
    double m = R_PosInf;
    for (int i = 0; i < s.rn; i++)
        if (!has_bit(s.covered_rows, i) && m > s.row_min[i])
            m = s.row_min[i];
    s.pending_m[s.pending++] = m;
    // The new uncovered zeros: rows whose smallest value was m.  Within such
    // a row the last uncovered zero is the one step 4 would pick.
    for (int i = 0; i < s.rn; i++) {
        if (has_bit(s.covered_rows, i))
            continue;
        s.row_min[i] -= m;
        if (s.row_min[i] == 0.0)
            for (int j = s.cn - 1; j >= 0; j--)
                if (!s.col_cov[j] && current_value(s, i, j) == 0.0) {
                    add_zero(s, i, j);
                    break;
                }
    }
    if (s.pending == PENDING_MAX)
        flush(s);
}

// Step 5: along the path from the prime of row r, primes become stars and
// the stars they meet are unmarked; then no covers and no primes.
void augment(Machine &s, int r) {
    int row = r, col = s.prime_col[r];
    for (;;) {
        const int next = s.star_row[col]; // read before the flip below
        s.star_col[row] = col;
        s.star_row[col] = row;
        if (next < 0)
            break;
        row = next;
        col = s.prime_col[next];
    }
    for (int i = 0; i < s.rn; i++)
        s.prime_col[i] = -1;
}

} // namespace

// The arrays that solve_indexed takes from the caller's block, widest
// elements first, so that each one stays aligned; rounded up to whole
// doubles, so that what the caller puts after the block is aligned too.
std::size_t indexed_work_bytes(int rn, int cn) {
    const std::size_t r = rn, c = cn, words = (r + WORD_BITS - 1) / WORD_BITS;
    const std::size_t bytes = sizeof(word) * 2 * words + sizeof(double) * (PENDING_MAX + 2) * r +
                              sizeof(int) * (4 * r + 3 * c) + sizeof(bool) * c;
    return (bytes + sizeof(double) - 1) / sizeof(double) * sizeof(double);
}

bool solve_indexed(const IndexedSolve &p) {
    Machine s;
    char *next = static_cast<char *>(p.work);
    auto take = [&next](auto *&array, int count) {
        array = reinterpret_cast<std::remove_reference_t<decltype(*array)> *>(next);
        next += sizeof(*array) * static_cast<std::size_t>(count);
    };
    s.cost = p.cost;
    s.rn = p.rn;
    s.cn = p.cn;
    s.words = (p.rn + WORD_BITS - 1) / WORD_BITS;
    take(s.covered_rows, s.words);
    take(s.zero_rows, s.words);
    take(s.row_min, p.rn);
    take(s.shifts, PENDING_MAX * p.rn);
    take(s.lowest, p.rn);
    take(s.star_row, p.cn);
    take(s.prime_col, p.rn);
    take(s.zero_count, p.cn);
    take(s.zero_col, p.rn);
    take(s.row_since, p.rn);
    take(s.col_since, p.cn);
    take(s.active_rows, p.rn);
    take(s.zeros_stale, p.cn);
    s.col_cov = p.col_cov;
    s.star_col = p.star_col;
    s.zero_list = p.zero_lists;
    s.first_word = 0;
    s.row_min_known = false;
    s.pending = 0;
    s.path0_row = p.path0_row;
    s.path0_col = p.path0_col;
    s.work = 0;
    s.stop = p.stop;

    reduce_rows(s);
    int stars = star_first_zeros(s, p.row_cov);
    while (begin_cycle(s, stars)) {
        int r;
        while ((r = prime_zeros(s)) < 0) {
            adjust(s);
            if (stop_asked(s))
                return false;
        }
        flush(s);
        augment(s, r);
        stars++;
        if (stop_asked(s))
            return false;
    }
    return true;
}
