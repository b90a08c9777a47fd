// Sequences of distinct items in lexicographic order: the kernels that list
// them for the .Call faces (listing_face.cpp), from any column on and for any
// number of columns.  Row 0 is the most significant: the listing of k items
// from 1..n starts 1, 2, ..., k and ends n, n-1, ..., n-k+1, as the peers
// list permutations.  (Combinations and sequences with repeats need no
// kernel of their own: their lexicographic listing is the library's, items
// mirrored and rows reversed.)
//
// A column is a choice at each depth d: digit[d] picks the digit[d]-th
// smallest of the items that rows 0 .. d-1 left free.  These are the
// digits of the column's rank in the same mixed radix as the exchange
// order's (unrank.h), which turns ranks into them.

#include <algorithm>
#include <cstddef>
#include <utility>

#include "kernels.h"
#include "kernel_rows.h"
#include "unrank.h"

using std::size_t;

namespace {

// ---------------------------------------------------------------------------
// With a pool (a PoolWalk, kernel_rows.h): pool[d .. n-1] holds the items
// free at depth d, ascending.  Choosing the j-th of them keeps the others
// ascending after it when choice j exchanges pool[d] with pool[d + j]:
// after choice j - 1 the pool reads s[j-1], s[0], ..., s[j-2], s[j], ...,
// so the exchange gives s[j], s[0], ..., s[j-1], s[j+1], ...  Once done at
// depth d, one rotation puts it back.

// The first column's choice at `depth`, among the items free there.
int first_digit(const int *start, int depth) { return start ? start[depth] : 0; }

// The pool after choices 0 .. j at depth d, made from the ascending pool:
// s[j] to the front, s[0 .. j-1] one place on.
void bring_forward(int *pool, int d, int j) {
    const int chosen = pool[d + j];
    for (int i = d + j; i > d; i--)
        pool[i] = pool[i - 1];
    pool[d] = chosen;
}

// Back to ascending after choices 0 .. j at depth d.
void put_back(int *pool, int d, int j) {
    const int chosen = pool[d];
    for (int i = d; i < d + j; i++)
        pool[i] = pool[i + 1];
    pool[d + j] = chosen;
}

// The last three rows as plain loops, where nearly all columns are written.
template <int K>
void lex_last_three(PoolWalk &x, const int *start) {
    const int k = K ? K : x.k, n = x.n, d = k - 3;
    const StayingRows<K, 3> head(x.prefix, k);
    int *pool = x.pool, *out = x.out;
    size_t left = x.left;
    int i = first_digit(start, d), j = first_digit(start, d + 1);
    int l = d + 2 + first_digit(start, d + 2);
    bring_forward(pool, d, i);
    for (;;) {
        const int a = pool[d];
        bring_forward(pool, d + 1, j);
        for (;;) {
            const int b = pool[d + 1];
            for (; l < n && left; l++, left--) {
                out = head.put(out);
                out[0] = a;
                out[1] = b;
                out[2] = pool[l];
                out += 3;
            }
            l = d + 2;
            if (j + 1 == n - d - 1 || !left)
                break;
            j++;
            std::swap(pool[d + 1], pool[d + 1 + j]);
        }
        put_back(pool, d + 1, j);
        j = 0;
        if (i + 1 == n - d || !left)
            break;
        i++;
        std::swap(pool[d], pool[d + i]);
    }
    put_back(pool, d, i);
    x.out = out;
    x.left = left;
}

template <int K>
void lex_rows(PoolWalk &x, int depth, const int *start) {
    if (x.k - depth == 1) {
        walk_last_row<K>(x, start); // the j-th free item at pool[d + j]
        return;
    }
    if constexpr (K == 0 || K >= 3) {
        if (x.k - depth == 3) {
            lex_last_three<K>(x, start);
            return;
        }
    }
    int *pool = x.pool;
    int j = first_digit(start, depth);
    bring_forward(pool, depth, j);
    for (;;) {
        x.prefix[depth] = pool[depth];
        lex_rows<K>(x, depth + 1, start);
        start = nullptr;
        if (j + 1 == x.n - depth || !x.left)
            break;
        j++;
        std::swap(pool[depth], pool[depth + j]);
    }
    put_back(pool, depth, j);
}

} // namespace

int *lexicographic_columns(int *pool, int *prefix, int n, int k, const int *start, int *out,
                           size_t ncols) {
    PoolWalk x{pool, prefix, n, k, out, ncols};
    with_rows(k, [&](auto rows) { lex_rows<decltype(rows)::value>(x, 0, start); });
    return x.out;
}

namespace {

// Without a pool: the free items of the last row are 0 .. n-1 but for the
// k - 1 rows above it, so they come in stretches between those, ascending.
template <int K>
int *lex_runs(int n, int k_given, int *digit, int base, int *out, size_t ncols) {
    const int k = K ? K : k_given, last = k - 1, run = n - last;
    int prefix[kMaxDistinctRows], taken[kMaxDistinctRows];
    while (ncols > 0) {
        lexicographic_column(last, digit, base, prefix, taken);
        const StayingRows<K, 1> head(prefix, k);
        // The digit[last]-th free item, and t the rows that took less.
        int item = digit[last], t = 0;
        while (t < last && taken[t] <= item) {
            item++;
            t++;
        }
        size_t written = 0;
        while (ncols > 0 && item < n) {
            const int end = t < last ? taken[t] : n; // the stretch ends there
            const int stop = static_cast<int>(
                std::min(static_cast<size_t>(end), static_cast<size_t>(item) + ncols));
            for (int v = item; v < stop; v++) {
                out = head.put(out);
                *out++ = v + base;
            }
            written += static_cast<size_t>(stop - item);
            ncols -= static_cast<size_t>(stop - item);
            item = stop;
            if (item == end) { // step over the item taken there
                item++;
                t++;
            }
        }
        if (static_cast<size_t>(digit[last]) + written < static_cast<size_t>(run)) {
            digit[last] += static_cast<int>(written); // stopped inside the run
            return out;
        }
        if (!next_prefix(n, k, digit))
            return out; // that was the last column
    }
    return out;
}

} // namespace

int *lexicographic_runs(int n, int k, int *digit, int base, int *out, size_t ncols) {
    return with_rows(k, [&](auto rows) {
        return lex_runs<decltype(rows)::value>(n, k, digit, base, out, ncols);
    });
}
