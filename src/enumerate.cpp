// Combinatorial enumeration: combinations and sequences of k items drawn
// from 0 .. n-1, written one per column (k rows) into the caller's `out`.
//
// Each routine writes exactly k * count integers and nothing else of the
// caller's.  Calls with no valid meaning (k < 1, a negative n, n < 1 where an
// item is needed, k > n for subsets) return before allocating or writing:
// they have no column to write, and the tuple arithmetic below would run off
// its ranges.  The combination and the sequence halves are independent.

#define R_NO_REMAP
#include <R.h>
#include <utility>

#include "enumerate.h"

// ---------------------------------------------------------------------------
// Combinations: one count-down in decreasing colexicographic order.  The
// current tuple starts at the largest combination; each step lowers the
// lowest row that can still go down and refills the rows beneath it as high
// as they may go, so every column is the next smaller one.  Subsets and
// multisets differ only in the three rules below.

namespace {

// k-element subsets: rows strictly increasing, row i within i .. n-k+i.
struct Subsets {
    static int first(int n, int k, int j) { return n - k + j; }
    static int least(int i) { return i; }
    // Consecutive values ending just below the lowered row i.
    static int refill(int top, int i, int j) { return top - (i - j); }
};

// k-element multisets: rows non-decreasing, every row within 0 .. n-1.
struct Multisets {
    static int first(int n, int, int) { return n - 1; }
    static int least(int) { return 0; }
    static int refill(int top, int, int) { return top; }
};

} // namespace

template <class Rule>
static void combinations_down(int *out, int n, int k) {
    // Every row is set before it is read: the zero fill is not relied on.
    int *tuple = static_cast<int *>(R_chk_calloc(static_cast<size_t>(k), sizeof(int)));
    for (int j = 0; j < k; j++)
        tuple[j] = Rule::first(n, k, j);
    for (;;) {
        for (int j = 0; j < k; j++)
            *out++ = tuple[j];
        int i = 0;
        while (i < k && tuple[i] <= Rule::least(i))
            i++;
        if (i == k)
            break; // every row at its least value: that was the smallest
        const int top = --tuple[i];
        for (int j = i - 1; j >= 0; j--)
            tuple[j] = Rule::refill(top, i, j);
    }
    R_chk_free(tuple);
}

void R_qv_combination_noreplace(int *out, int *n, int *k) {
    const int nn = *n, kk = *k;
    if (kk < 1 || kk > nn)
        return; // no subset of that size (a negative n included)
    combinations_down<Subsets>(out, nn, kk);
}

void R_qv_combination_replace(int *out, int *n, int *k) {
    const int nn = *n, kk = *k;
    if (kk < 1 || nn < 1)
        return; // a k-row matrix of nothing, or no item to repeat
    combinations_down<Multisets>(out, nn, kk);
}

// ---------------------------------------------------------------------------
// Sequences with replacement: a count-down over a base-n number whose least
// significant digit is row 0, from all n-1 down to all 0.

void R_qv_permutation_replace(int *out, int *n, int *k) {
    const int nn = *n, kk = *k;
    if (kk < 1 || nn < 1)
        return;
    int *digit = static_cast<int *>(R_chk_calloc(static_cast<size_t>(kk), sizeof(int)));
    for (int j = 0; j < kk; j++)
        digit[j] = nn - 1;
    for (;;) {
        for (int j = 0; j < kk; j++)
            *out++ = digit[j];
        int i = 0;
        while (i < kk && digit[i] == 0)
            i++;
        if (i == kk)
            break; // the number reached zero
        digit[i]--;
        for (int j = 0; j < i; j++)
            digit[j] = nn - 1; // borrow: the lower digits wrap to the top
    }
    R_chk_free(digit);
}

// ---------------------------------------------------------------------------
// Sequences without replacement: recursive exchange.  Row `depth` takes each
// of pool[depth .. n-1] in turn; moving the chosen item to pool[depth] keeps
// the items still free in pool[depth+1 .. n-1] for the rows below, and the
// exchange back restores the entry order before the next choice.  That order
// of exchanges, not lexicographic order, is the column order callers see.

void R_qv_permutation_noreplace_sub(int *out, int *pool, int *prefix, int *pos,
                                    int n, int k, int depth) {
    // depth >= n: no item left to place.  depth < 0 or depth >= k: no row
    // of `prefix` to fill.  k > n: no sequence can be completed, so do not
    // walk the n! partial ones that would lead nowhere.
    if (depth < 0 || depth >= n || depth >= k || k > n)
        return;
    for (int i = depth; i < n; i++) {
        prefix[depth] = pool[i];
        if (depth == k - 1) {
            int *column = out + *pos;
            for (int j = 0; j < k; j++)
                column[j] = prefix[j];
            *pos += k;
        } else {
            std::swap(pool[depth], pool[i]);
            R_qv_permutation_noreplace_sub(out, pool, prefix, pos, n, k, depth + 1);
            std::swap(pool[depth], pool[i]);
        }
    }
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
