// Combinatorial enumeration: the .C entry points and the kernels they run,
// which list every combination or sequence of k items drawn from n, one per
// column of a k-row integer matrix.
//
// The entry points write a whole listing of the 0-based items into the
// caller's `out`, exactly k * count integers and nothing else; calls with no
// valid meaning (k < 1, a negative n, n < 1 where an item is needed, k > n
// for subsets) return before allocating or writing.  The kernels also serve
// the .Call faces (listing_face.cpp), which start them part-way through a listing
// and stop them after any number of columns.
//
// Each listing has one order: decreasing colexicographic for combinations,
// a count-down in base n for sequences with replacement, recursive exchange
// for sequences of distinct items.

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "enumeration.h"
#include "kernels.h"
#include "kernel_rows.h"

using std::size_t;

namespace {

// ---------------------------------------------------------------------------
// Count-downs: combinations without and with replacement, and sequences with
// replacement.  The current tuple starts at the largest column; each step
// lowers the lowest row that can still go down and refills the rows beneath
// it as high as they may go.  The three differ only in these rules.  Values
// carry the item offset (0 for .C, 1 for R), so the kernels write final items.

// k-subsets: rows strictly increasing, row i within i .. n-k+i.
struct Subsets {
    int n, k, base;
    int first(int j) const { return n - k + j + base; }
    int least(int i) const { return i + base; }
    // Consecutive values ending just below the lowered row i.
    int refill(int top, int i, int j) const { return top - (i - j); }
};

// k-multisets: rows non-decreasing, every row within 0 .. n-1.
struct Multisets {
    int n, k, base;
    int first(int) const { return n - 1 + base; }
    int least(int) const { return base; }
    int refill(int top, int, int) const { return top; }
};

// Base-n numbers whose least significant digit is row 0, from all n-1 down
// to all 0.
struct Sequences {
    int n, k, base;
    int first(int) const { return n - 1 + base; }
    int least(int) const { return base; }
    // A borrow wraps the lower digits to the top.
    int refill(int, int, int) const { return n - 1 + base; }
};

// The innermost loop of every count-down: `run` columns whose row 0 counts
// down from tuple[0] while rows 1 .. k-1 keep tuple[1 .. k-1].
template <int K>
int *write_run(int *out, const int *tuple, int k, size_t run) {
    const StayingRows<K, 1> rest(tuple + 1, k);
    int top = tuple[0];
    for (size_t c = 0; c < run; c++) {
        *out++ = top--;
        out = rest.put(out);
    }
    return out;
}

// Writes up to `ncols` columns, the first being `tuple`, stepping down after
// each; stops early after the smallest.  Returns the end of what it wrote.
template <int K, class Rule>
int *count_down_rows(const Rule &rule, int *tuple, int *out, size_t ncols) {
    const int k = K ? K : rule.k;
    for (;;) {
        const size_t whole = static_cast<size_t>(tuple[0] - rule.least(0)) + 1;
        const size_t run = std::min(whole, ncols);
        out = write_run<K>(out, tuple, k, run);
        ncols -= run;
        if (run < whole) { // stopped inside the run: the next column is further down it
            tuple[0] -= static_cast<int>(run);
            return out;
        }
        // Row 0 is at its least value: lower the lowest row above it that
        // can still go down.
        int i = 1;
        while (i < k && tuple[i] <= rule.least(i))
            i++;
        if (i == k)
            return out; // that was the smallest
        const int top = --tuple[i];
        for (int j = i - 1; j >= 0; j--)
            tuple[j] = rule.refill(top, i, j);
        if (ncols == 0)
            return out;
    }
}

template <class Rule>
int *count_down(const Rule &rule, int *tuple, int *out, size_t ncols) {
    return with_rows(rule.k, [&](auto rows) {
        return count_down_rows<decltype(rows)::value>(rule, tuple, out, ncols);
    });
}

template <class Rule>
void count_down_all(const Rule &rule, int *out) {
    // Every row is set before it is read: the zero fill is not relied on.
    int *tuple = static_cast<int *>(R_chk_calloc(static_cast<size_t>(rule.k), sizeof(int)));
    for (int j = 0; j < rule.k; j++)
        tuple[j] = rule.first(j);
    count_down(rule, tuple, out, SIZE_MAX);
    R_chk_free(tuple);
}

// ---------------------------------------------------------------------------
// Sequences of distinct items: recursive exchange.  Row `depth` takes each of
// pool[depth .. n-1] in turn; moving the chosen item to pool[depth] keeps the
// items still free in pool[depth+1 .. n-1] for the rows below, and the
// exchange back restores the entry order before the next choice.  That order
// of exchanges, not lexicographic order, is the column order callers see.
// The pool holds the items themselves, so it carries the item offset.

using Exchange = PoolWalk; // kernel_rows.h

// The levels at the bottom of the recursion, where nearly all of its calls
// would be, run as plain loops: the last row alone (walk_last_row), or the
// last three rows.

template <int K>
void exchange_last_three(Exchange &x, const int *start) {
    const int k = K ? K : x.k, n = x.n, d = k - 3;
    const StayingRows<K, 3> head(x.prefix, k);
    int *pool = x.pool, *out = x.out;
    size_t left = x.left;
    int j = first_place(start, d + 1), l = first_place(start, d + 2);
    for (int i = first_place(start, d); i < n && left; i++) {
        const int a = pool[i];
        std::swap(pool[d], pool[i]);
        for (; j < n && left; j++) {
            const int b = pool[j];
            std::swap(pool[d + 1], pool[j]);
            for (; l < n && left; l++, left--) {
                out = head.put(out);
                out[0] = a;
                out[1] = b;
                out[2] = pool[l];
                out += 3;
            }
            std::swap(pool[d + 1], pool[j]);
            l = d + 2;
        }
        std::swap(pool[d], pool[i]);
        j = d + 1;
    }
    x.out = out;
    x.left = left;
}

template <int K>
void exchange_rows(Exchange &x, int depth, const int *start) {
    if (x.k - depth == 1) {
        walk_last_row<K>(x, start);
        return;
    }
    if constexpr (K == 0 || K >= 3) {
        if (x.k - depth == 3) {
            exchange_last_three<K>(x, start);
            return;
        }
    }
    for (int i = first_place(start, depth); i < x.n && x.left; i++) {
        x.prefix[depth] = x.pool[i];
        std::swap(x.pool[depth], x.pool[i]);
        exchange_rows<K>(x, depth + 1, start);
        std::swap(x.pool[depth], x.pool[i]);
        start = nullptr;
    }
}

void exchange(Exchange &x, int depth, const int *start) {
    with_rows(x.k, [&](auto rows) { exchange_rows<decltype(rows)::value>(x, depth, start); });
}

// The worker leaves the last sequence it wrote in `prefix`; the loops above
// do not keep it up, and `out` is never read back.  The last sequence takes
// the last choice, pool[n-1], at every depth: replay those exchanges on the
// restored pool, then undo them.
void leave_last_sequence(int *pool, int *prefix, int n, int k, int depth) {
    for (int d = depth; d < k; d++) {
        prefix[d] = pool[n - 1];
        std::swap(pool[d], pool[n - 1]);
    }
    for (int d = k - 1; d >= depth; d--)
        std::swap(pool[d], pool[n - 1]);
}


} // namespace

// ---------------------------------------------------------------------------
// The .C entry points.

void R_qv_combination_noreplace(int *out, int *n, int *k) {
    const int nn = *n, kk = *k;
    if (kk < 1 || kk > nn)
        return; // no subset of that size (a negative n included)
    count_down_all(Subsets{nn, kk, 0}, out);
}

void R_qv_combination_replace(int *out, int *n, int *k) {
    const int nn = *n, kk = *k;
    if (kk < 1 || nn < 1)
        return; // a k-row matrix of nothing, or no item to repeat
    count_down_all(Multisets{nn, kk, 0}, out);
}

void R_qv_permutation_replace(int *out, int *n, int *k) {
    const int nn = *n, kk = *k;
    if (kk < 1 || nn < 1)
        return;
    count_down_all(Sequences{nn, kk, 0}, out);
}

void R_qv_permutation_noreplace_sub(int *out, int *pool, int *prefix, int *pos,
                                    int n, int k, int depth) {
    // depth >= n: no item left to place.  depth < 0 or depth >= k: no row
    // of `prefix` to fill.  k > n: no sequence can be completed, so do not
    // walk the n! partial ones that would lead nowhere.
    if (depth < 0 || depth >= n || depth >= k || k > n)
        return;
    Exchange x{pool, prefix, n, k, out + *pos, SIZE_MAX};
    exchange(x, depth, nullptr);
    *pos = static_cast<int>(x.out - out);
    leave_last_sequence(pool, prefix, n, k, depth);
}

void R_qv_permutation_noreplace(int *out, int *n, int *k) {
    const int nn = *n, kk = *k;
    if (kk < 1 || nn < 0)
        return;
    // k > n is a valid call with no sequence: the worker writes nothing.
    int *prefix = static_cast<int *>(R_chk_calloc(static_cast<size_t>(kk), sizeof(int)));
    int *pool = static_cast<int *>(R_chk_calloc(static_cast<size_t>(nn), sizeof(int)));
    for (int i = 0; i < nn; i++)
        pool[i] = i;
    int pos = 0;
    R_qv_permutation_noreplace_sub(out, pool, prefix, &pos, nn, kk, 0);
    R_chk_free(pool);
    R_chk_free(prefix);
}

int *count_down_columns(Family family, int n, int k, int base, int *tuple, int *out,
                        size_t ncols) {
    switch (family) {
    case Family::subsets: return count_down(Subsets{n, k, base}, tuple, out, ncols);
    case Family::multisets: return count_down(Multisets{n, k, base}, tuple, out, ncols);
    case Family::sequences: return count_down(Sequences{n, k, base}, tuple, out, ncols);
    case Family::distinct:
    case Family::submultisets:
    case Family::multiset_sequences: break; // no count-down of the rules above
    }
    return out;
}

int *exchange_columns(int *pool, int *prefix, int n, int k, const int *start, int *out,
                      size_t ncols) {
    Exchange x{pool, prefix, n, k, out, ncols};
    exchange(x, 0, start);
    return x.out;
}
