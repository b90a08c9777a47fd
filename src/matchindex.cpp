// Greedy matching of the rows and columns of a contingency table.
//
// Each pass rates every cell of the still unpaired sub-table by its signed
// chi-square contribution, takes the best cell and moves its row and column
// to the end of the active positions of row_index and col_index, so the
// pair of pass k ends at position n - 1 - k of both vectors.  Near-ties are
// settled by the larger count, then by a lottery on R's random stream; the
// number and order of the draws is part of the result, because R code
// reproduces a matching from the same .Random.seed.

#define R_NO_REMAP
#include <R.h>
#include <cmath>
#include <cstddef>
#include <utility>

// Relative width of the near-tie band around the current choice.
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

extern "C" void R_qv_matchindex(int *tab, int *nr, int *nc, int *row_index,
                                int *col_index) {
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
