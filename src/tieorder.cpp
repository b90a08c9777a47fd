// Tie-randomised ordering: sort x ascending together with its labels, then
// put every run of tied neighbours into random order.
//
// Two neighbours of the sorted vector tie when both are NA, or when the later
// exceeds the earlier by at most 0.00001 times the first (smallest) value.
// The draws are what R code reproduces from a seed, so their number and order
// are fixed: one unif_rand per run member, in ascending position order, and a
// run is reordered before the next run takes its first draw.
//
// Both sorts, of the values and of a run's draws, leave their elements as the
// host's rsort_with_index does (see tiesort.h), which is what fixes the order
// the draws are applied to.

#define R_NO_REMAP
#include <R.h>

#include "tiesort.h"

// The tolerance is this fraction of the smallest value, so it scales with the
// data; a negative smallest value makes it negative and no two numbers tie.
static const double TIE_FRACTION = 0.00001;

// Whether the pair (i - 1, i) of the sorted vector ties.  Missing values have
// no difference, so two NAs tie by rule.  Everything else goes through one
// ordered comparison, which is false whenever either side is NaN: that keeps
// a lone NA, any NaN that is not NA and two equal infinities (inf - inf is
// NaN) out of every run, and a NaN tolerance ties numbers with nothing.
static bool is_tie(const double *x, int i, bool prev_na, bool cur_na,
                   double tolerance) {
    if (prev_na && cur_na)
        return true;
    return x[i] - x[i - 1] <= tolerance;
}

// Only a NaN can be NA; asking the host about numbers would change nothing.
static inline bool is_na(double v) { return v != v && R_IsNA(v); }

// Member m of the open run is position `pos`; its draw is taken as it joins,
// which is what keeps the draws in position order.
static void join_run(int m, int pos, double *draws, int *positions) {
    draws[m] = unif_rand();
    positions[m] = pos;
}

// Reorder the m members of the run starting at s by ascending draw.  The
// draw and position buffers then stage the members' values and labels, so
// x and index are written only once every member has been read from them.
static void reorder_run(double *x, int *index, int s, int m, double *draws,
                        int *positions) {
    sort_as_host(draws, positions, m, false);
    for (int k = 0; k < m; k++) {
        const int from = positions[k];
        draws[k] = x[from];
        positions[k] = index[from];
    }
    for (int k = 0; k < m; k++) {
        x[s + k] = draws[k];
        index[s + k] = positions[k];
    }
}

extern "C" void R_qv_tieorder(double *x, int *index, int *n) {
    const int len = *n;
    // Ctrl-C is taken during the first sort only, while x and index are
    // still untouched and the call holds nothing else.
    sort_as_host(x, index, len, true);
    if (len < 2)
        return;

    const double tolerance = x[0] * TIE_FRACTION;
    bool prev_na = is_na(x[0]);
    int m = 0;          // members of the open run, 0 when none is open
    bool seen = false;  // a tie was met: the RNG state is loaded, scratch held
    double *draws = nullptr;
    int *positions = nullptr;

    for (int i = 1; i < len; i++) {
        // Each element is tested for NA once; its status carries to the next pair.
        const bool cur_na = is_na(x[i]);
        if (is_tie(x, i, prev_na, cur_na, tolerance)) {
            if (m == 0) {
                // A call without ties must leave the stream and the heap
                // alone, so both are taken at the first tie only; sized for
                // the longest possible run, they serve every run of the call.
                if (!seen) {
                    GetRNGstate();
                    draws = static_cast<double *>(R_chk_calloc(len, sizeof(double)));
                    positions = static_cast<int *>(R_chk_calloc(len, sizeof(int)));
                    seen = true;
                }
                join_run(0, i - 1, draws, positions); // the earlier position draws first
                m = 1;
            }
            join_run(m, i, draws, positions);
            m++;
        } else if (m > 0) {
            reorder_run(x, index, i - m, m, draws, positions);
            m = 0;
        }
        prev_na = cur_na;
    }
    // A run that reaches the last element closes here.
    if (m > 0)
        reorder_run(x, index, len - m, m, draws, positions);

    if (seen) {
        PutRNGstate();
        R_chk_free(draws);
        R_chk_free(positions);
    }
}
