// The floor greedy_match() is measured against: the same passes and ratings
// written as plainly as they go.  The active block is copied row-major once;
// every pass sums its rows and columns afresh, rates every cell by its signed
// chi-square contribution and keeps the largest, then moves the last row and
// column into the freed places, as the index vectors move.  No near-tie band,
// no lottery.  Built by bench/matching.R with R CMD SHLIB; not part of the
// package.
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

extern "C" void plain_rating_loop(int *tab, int *nr, int *nc, int *row_index,
                                  int *col_index) {
    const int rows = *nr, cols = *nc;
    std::vector<int> block(static_cast<std::size_t>(rows) * cols);
    for (int s = 0; s < rows; s++)
        for (int t = 0; t < cols; t++)
            block[static_cast<std::size_t>(s) * cols + t] =
                tab[row_index[s] + static_cast<std::size_t>(rows) * col_index[t]];
    std::vector<double> margin(rows), share(cols);
    for (int p = rows, q = cols; p > 1 && q > 1; p--, q--) {
        double total = 0;
        for (int s = 0; s < p; s++) {
            double sum = 0;
            for (int t = 0; t < q; t++)
                sum += block[static_cast<std::size_t>(s) * cols + t];
            margin[s] = sum;
            total += sum;
        }
        for (int t = 0; t < q; t++)
            share[t] = 0;
        for (int s = 0; s < p; s++)
            for (int t = 0; t < q; t++)
                share[t] += block[static_cast<std::size_t>(s) * cols + t];
        for (int t = 0; t < q; t++)
            share[t] /= total;
        double best = -INFINITY;
        int bs = 0, bt = 0;
        for (int s = 0; s < p; s++)
            for (int t = 0; t < q; t++) {
                const int observed = block[static_cast<std::size_t>(s) * cols + t];
                const double expected = margin[s] * share[t];
                double c = 0;
                if (expected != 0) {
                    const double d = observed - expected;
                    c = d * std::fabs(d) / expected;
                }
                if (c > best) {
                    best = c;
                    bs = s;
                    bt = t;
                }
            }
        std::swap(row_index[p - 1], row_index[bs]);
        std::swap(col_index[q - 1], col_index[bt]);
        for (int t = 0; t < q; t++)
            block[static_cast<std::size_t>(bs) * cols + t] =
                block[static_cast<std::size_t>(p - 1) * cols + t];
        for (int s = 0; s < p - 1; s++)
            block[static_cast<std::size_t>(s) * cols + bt] =
                block[static_cast<std::size_t>(s) * cols + q - 1];
    }
}
