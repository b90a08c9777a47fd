// Compile-time row counts for the enumeration's kernels (enumerate.cpp,
// lexicographic.cpp): the dispatch from k to a build with k fixed, and the
// rows of a column that stay put while the rows below them change.
#ifndef QUORVEL_KERNEL_ROWS_H
#define QUORVEL_KERNEL_ROWS_H

#include <algorithm>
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

#endif
