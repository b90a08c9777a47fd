// Tie-randomised ordering: sort x ascending together with its labels, then
// put every run of tied neighbours into random order.
//
// Two neighbours of the sorted vector tie when both are NA, or when the later
// exceeds the earlier by at most the tolerance, 0.00001 times the first
// (smallest) value.  The draws are what R code reproduces from a seed, so
// their number and order are fixed: one unif_rand per run member, in
// ascending position order, and a run is reordered before the next run takes
// its first draw.  (Under a tolerance of its own, tie_order() takes the
// faster way of order_absolute.h, which need not replay the host's sort.)
//
// Both sorts, of the values and of a run's draws, leave their elements as the
// host's rsort_with_index does (see sort.h), which is what fixes the order
// the draws are applied to.
//
// Two faces share the scan.  The .C entry point R_qv_tieorder takes its run
// buffers from the host, sized for the whole vector, at the first tie.  The
// .Call face behind tie_order() sizes them by the longest run, takes all its
// scratch with malloc and, when memory is short, frees what it holds and
// says so for R to raise a classed error, rather than jump out of the
// host's allocator or fall back on the host's sort, which polls for nothing.
// Both poll for Ctrl-C and time limits throughout (host/interrupt.h).

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "../host/interrupt.h"
#include "order_absolute.h"
#include "ordering.h"
#include "sort.h"

// The default tolerance is this fraction of the smallest value, so it scales
// with the data; a negative smallest value makes it negative and no two
// numbers tie.
static const double TIE_FRACTION = 0.00001;

// Elements between two polls for Ctrl-C: a few milliseconds.
static const int POLL_CHUNK = 1 << 21;

// Two numbers tie when the later exceeds the earlier by at most the
// tolerance, TIE_FRACTION times the smallest value.
static double relative_tolerance(double smallest) { return smallest * TIE_FRACTION; }

// Whether the pair (i - 1, i) of the sorted vector ties.  Missing values have
// no difference, so two NAs tie by rule.  Everything else goes through
// ordered comparisons, which are false whenever either side is NaN: that
// keeps a lone NA and any NaN that is not NA out of every run, and a NaN
// tolerance ties numbers with nothing.
static inline bool is_tie(const double *x, int i, bool prev_na, bool cur_na,
                          double tolerance) {
    if (prev_na && cur_na)
        return true;
    return x[i] - x[i - 1] <= tolerance;
}

// Only a NaN can be NA; asking the host about numbers would change nothing.
static inline bool is_na(double v) { return v != v && R_IsNA(v); }

// What reordering the runs holds: the draw and position buffers, room for
// how many members, whether the random stream is loaded, and whose way the
// scratch is taken: the host's (the .C entry point, whose caller gets x
// back, so the values move with their labels), or malloc's (the .Call face,
// which returns the labels alone: the scan never reads a closed run again,
// so its values can stay where the sort put them).
struct Runs {
    double *draws;
    int *positions;
    int room;
    bool rng_loaded;
    bool host_scratch;
};

// At the first tie: a call without ties must leave the stream and the heap
// alone.  False when malloc has no room, with the buffers taken left for
// free_runs().
static bool take_runs(Runs *r) {
    GetRNGstate();
    r->rng_loaded = true;
    const std::size_t room = static_cast<std::size_t>(r->room);
    if (r->host_scratch) {
        r->draws = static_cast<double *>(R_chk_calloc(room, sizeof(double)));
        r->positions = static_cast<int *>(R_chk_calloc(room, sizeof(int)));
        return true;
    }
    r->draws = static_cast<double *>(std::malloc(room * sizeof(double)));
    r->positions = static_cast<int *>(std::malloc(room * sizeof(int)));
    return r->draws != nullptr && r->positions != nullptr;
}

static void free_runs(void *data) {
    Runs *r = static_cast<Runs *>(data);
    if (r->host_scratch) {
        if (r->draws)
            R_chk_free(r->draws);
        if (r->positions)
            R_chk_free(r->positions);
    } else {
        std::free(r->draws);
        std::free(r->positions);
    }
    r->draws = nullptr;
    r->positions = nullptr;
}

// What R takes back should it jump out of a poll while the runs are
// reordered: the stream, with the draws taken so far, and the buffers.
static void release_runs(void *data) {
    Runs *r = static_cast<Runs *>(data);
    if (r->rng_loaded)
        PutRNGstate();
    free_runs(r);
}

// Runs body(start, stop) over [begin, end) in chunks of POLL_CHUNK
// elements, polling after each, until a body returns false; returns whether
// none did.
template <class Body> static bool in_chunks(int begin, int end, Runs *r, Body body) {
    for (int start = begin; start < end; start += POLL_CHUNK) {
        const int stop = end - start > POLL_CHUNK ? start + POLL_CHUNK : end;
        if (!body(start, stop))
            return false;
        poll_interrupt(release_runs, r);
    }
    return true;
}

// Member m of the open run is position `pos`; its draw is taken as it joins,
// which is what keeps the draws in position order.
static void join_run(int m, int pos, Runs *r) {
    r->draws[m] = unif_rand();
    r->positions[m] = pos;
}

// Reorder the m members of the run starting at s by ascending draw.  The
// draw and position buffers then stage the members' values and labels, so
// x and index are written only once every member has been read from them.
// False when the sort of the draws has no memory (malloc's way only).
static bool reorder_run(double *x, int *index, int s, int m, Runs *r) {
    double *draws = r->draws;
    int *positions = r->positions;
    if (!sort_as_host(draws, positions, m, r->host_scratch, release_runs, r))
        return false;
    if (!r->host_scratch) {
        // The labels alone, staged in the position buffer.
        in_chunks(0, m, r, [=](int start, int stop) {
            for (int k = start; k < stop; k++)
                positions[k] = index[positions[k]];
            return true;
        });
        return in_chunks(0, m, r, [=](int start, int stop) {
            std::memcpy(index + s + start, positions + start, sizeof(int) * (stop - start));
            return true;
        });
    }
    in_chunks(0, m, r, [=](int start, int stop) {
        for (int k = start; k < stop; k++) {
            const int from = positions[k];
            draws[k] = x[from];
            positions[k] = index[from];
        }
        return true;
    });
    return in_chunks(0, m, r, [=](int start, int stop) {
        for (int k = start; k < stop; k++) {
            x[s + k] = draws[k];
            index[s + k] = positions[k];
        }
        return true;
    });
}

// Puts every run of tied neighbours of the sorted x (len >= 2) into random
// order.  False when memory ran short (malloc's way only), with no run
// reordered if it was the buffers.
static bool shuffle_runs(double *x, int *index, int len, double tolerance, Runs *r) {
    bool prev_na = is_na(x[0]);
    int m = 0; // members of the open run, 0 when none is open
    const bool scanned = in_chunks(1, len, r, [&](int start, int stop) {
        for (int i = start; i < stop; i++) {
            // Each element is tested for NA once; its status carries to the next pair.
            const bool cur_na = is_na(x[i]);
            if (is_tie(x, i, prev_na, cur_na, tolerance)) {
                if (m == 0) {
                    if (!r->rng_loaded && !take_runs(r))
                        return false;
                    join_run(0, i - 1, r); // the earlier position draws first
                    m = 1;
                }
                join_run(m, i, r);
                m++;
            } else if (m > 0) {
                if (!reorder_run(x, index, i - m, m, r))
                    return false;
                m = 0;
            }
            prev_na = cur_na;
        }
        return true;
    });
    // A run that reaches the last element closes here.
    return scanned && (m == 0 || reorder_run(x, index, len - m, m, r));
}

extern "C" void R_qv_tieorder(double *x, int *index, int *n) {
    const int len = *n;
    sort_as_host(x, index, len, true); // the call holds nothing else yet
    if (len < 2)
        return;

    // The host's buffers hold the longest possible run and serve every run.
    Runs runs = {nullptr, nullptr, len, false, true};
    shuffle_runs(x, index, len, relative_tolerance(x[0]), &runs);
    if (runs.rng_loaded) {
        PutRNGstate();
        free_runs(&runs);
    }
}

// ---- The .Call face behind tie_order() ---------------------------------------

// The most members of any run of the sorted x (1 when nothing ties).  Polls
// between chunks: nothing but R's vectors is held yet.
static int longest_run(const double *x, int len, double tolerance) {
    int longest = 1, run = 1;
    bool prev_na = is_na(x[0]);
    for (int start = 1; start < len; start += POLL_CHUNK) {
        const int stop = len - start > POLL_CHUNK ? start + POLL_CHUNK : len;
        for (int i = start; i < stop; i++) {
            const bool cur_na = is_na(x[i]);
            run = is_tie(x, i, prev_na, cur_na, tolerance) ? run + 1 : 1;
            if (run > longest)
                longest = run;
            prev_na = cur_na;
        }
        poll_interrupt();
    }
    return longest;
}

// What tie_order() returns instead of the order when memory is short.
static const int OUT_OF_MEMORY = -1;

// Copies the values as doubles, without asking R to materialise an ALTREP
// vector (integer and logical NA become NA), negated for a decreasing order
// (missing values stay as they are, so they still sort last), and numbers
// the labels 1 .. n.  Polls between chunks: nothing but R's vectors is held
// yet.
static void read_values(SEXP x, double *values, int *labels, int len, bool negate) {
    const int type = TYPEOF(x);
    int chunk[512];
    for (int start = 0; start < len; start += 512) {
        const int count = len - start < 512 ? len - start : 512;
        if (type == REALSXP) {
            REAL_GET_REGION(x, start, count, values + start);
        } else {
            if (type == INTSXP)
                INTEGER_GET_REGION(x, start, count, chunk);
            else
                LOGICAL_GET_REGION(x, start, count, chunk);
            for (int k = 0; k < count; k++)
                values[start + k] = chunk[k] == NA_INTEGER ? NA_REAL : chunk[k];
        }
        for (int k = start; k < start + count; k++) {
            if (negate && values[k] == values[k])
                values[k] = -values[k];
            labels[k] = k + 1;
        }
        if ((start + count) % POLL_CHUNK == 0)
            poll_interrupt();
    }
}

// The smallest value of the sorted x: the first or, when x holds the
// values negated (a decreasing order), the last number negated; NaN when
// there is no number.  Negation is exact, so both orders tie alike.
static double smallest_value(const double *x, int len, bool negated) {
    if (!negated)
        return x[0];
    int last = len - 1;
    while (last > 0 && x[last] != x[last])
        last--;
    return -x[last];
}

// Sorts the values with their labels and shuffles the runs under the
// default rule, as the .C entry point does; false when memory is short,
// with the stream as it was (nothing is stored back).
static bool order_default_rule(double *x, int *labels, int len, bool negated) {
    if (!sort_as_host(x, labels, len, false)) // nothing else is held yet
        return false;
    if (len < 2)
        return true;
    const double tolerance = relative_tolerance(smallest_value(x, len, negated));
    Runs runs = {nullptr, nullptr, longest_run(x, len, tolerance), false, false};
    const bool done = shuffle_runs(x, labels, len, tolerance, &runs);
    free_runs(&runs);
    if (done && runs.rng_loaded)
        PutRNGstate();
    return done;
}

// The 1-based order of x (double, integer or logical, at most INT_MAX
// elements), ascending or with `decreasing` TRUE descending, ties in random
// order and missing values last; `tolerance` is NULL for the default rule
// or a number >= 0.  A single negative code when memory is short.
extern "C" SEXP R_qv_tie_order(SEXP x, SEXP tolerance, SEXP decreasing) {
    const int type = TYPEOF(x);
    if (type != REALSXP && type != INTSXP && type != LGLSXP)
        Rf_error("the values must be double, integer or logical");
    if (XLENGTH(x) > INT_MAX)
        Rf_error("the values are too many: at most INT_MAX");
    const int len = static_cast<int>(XLENGTH(x));
    SEXP order = PROTECT(Rf_allocVector(INTSXP, len));
    int *labels = INTEGER(order);
    const bool negate = Rf_asLogical(decreasing) == TRUE;
    bool done;
    if (!Rf_isNull(tolerance) && !negate && !ALTREP(x)) {
        // Under an absolute tolerance nothing needs the host's order of equal
        // values: the sort reads x where it lies and writes the labels.
        const double tol = Rf_asReal(tolerance);
        if (type == REALSXP)
            done = order_absolute(REAL(x), labels, len, tol);
        else
            done = order_absolute(type == INTSXP ? INTEGER(x) : LOGICAL(x), labels, len, tol);
    } else {
        SEXP values = PROTECT(Rf_allocVector(REALSXP, len));
        read_values(x, REAL(values), labels, len, negate);
        done = Rf_isNull(tolerance)
                   ? order_default_rule(REAL(values), labels, len, negate)
                   : order_absolute(REAL(values), labels, len, Rf_asReal(tolerance));
        UNPROTECT(1);
    }
    UNPROTECT(1);
    return done ? order : Rf_ScalarInteger(OUT_OF_MEMORY);
}
