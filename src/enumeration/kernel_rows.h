// Compile-time row counts for the enumeration's kernels (kernels.cpp,
// lexicographic.cpp): the dispatch from k to a build with k fixed, and the
// rows of a column that stay put while the rows below them change.
#ifndef QUORVEL_KERNEL_ROWS_H
#define QUORVEL_KERNEL_ROWS_H

#include <algorithm>
#include <cstddef>
#include <type_traits>

// Kernels come in two builds: K = 0 reads k at run time; K = k fixes the
// number of rows at compile time, so that a column's unchanging rows stay in
// registers and are stored with a few wide moves.  Builds exist for k up to
// kFixedRows = 12, which covers every listing of distinct items that fits in
// memory (13! columns do not).

// Calls kernel(std::integral_constant<int, K>()) with K = k for k up to
// kFixedRows, K = 0 otherwise.
constexpr int kFixedRows = 12;

template <int K = kFixedRows, class Kernel>
auto with_rows(int k, Kernel kernel) {
    if constexpr (K == 0) {
        return kernel(std::integral_constant<int, 0>());
    } else {
        if (k == K)
            return kernel(std::integral_constant<int, K>());
        return with_rows<K - 1>(k, kernel);
    }
}

// The first k - drop rows of a column, which stay put while the rows below
// change.  With K fixed they are copied into the object, which the stores
// into `out` cannot alias, so they stay in registers.
template <int K, int drop>
class StayingRows {
  public:
    StayingRows(const int *rows, int k) : rows_(rows), count_(K ? K - drop : k - drop) {
        if constexpr (K != 0)
            std::copy(rows, rows + (K - drop), copy_);
    }
    int *put(int *out) const {
        const int *rows = K ? copy_ : rows_;
        for (int j = 0; j < count_; j++)
            out[j] = rows[j];
        return out + count_;
    }

  private:
    int copy_[K > drop ? K - drop : 1];
    const int *rows_;
    int count_;
};

// The state of a kernel that places items from a pool row by row, depth
// by depth (the exchange order, the lexicographic order).
struct PoolWalk {
    int *pool;        // the items, reordered and restored by the walk
    int *prefix;      // the rows placed above the bottom levels
    int n, k;
    int *out;         // where the next column goes
    std::size_t left; // columns still to write
};

// The place of the first column's choice at `depth`: pool[depth +
// start[depth]], or with no `start` pool[depth]; it applies to the first
// path down only.
inline int first_place(const int *start, int depth) {
    return depth + (start ? start[depth] : 0);
}

// The bottom of the walk, where nearly all columns are written: the last
// row takes each of pool[k-1 .. n-1] in turn (from the first place on the
// first path) with no exchange of its own, as a plain loop.
template <int K>
void walk_last_row(PoolWalk &x, const int *start) {
    const int k = K ? K : x.k, n = x.n, d = k - 1;
    const StayingRows<K, 1> head(x.prefix, k);
    const int *pool = x.pool;
    int *out = x.out;
    std::size_t left = x.left;
    for (int i = first_place(start, d); i < n && left; i++, left--) {
        out = head.put(out);
        *out++ = pool[i];
    }
    x.out = out;
    x.left = left;
}

#endif
