// The .Call face of wasserstein_distance() on the line: between two samples
// on the real line, with weights or without, the p-Wasserstein distance is
// the L^p distance of their quantile functions,
//     W_p^p = integral over t in (0, 1) of |F^-1(t) - G^-1(t)|^p dt,
// which both samples sorted give exactly by one merge of their cumulative
// weights.  The copies and the sort's scratch share one block, advised to
// take huge pages where the system has them (faulting a fresh copy in by
// 4 KB pages costs a fifth of the sort), given back at the end or by the
// poll should R jump out of it.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "../host/interrupt.h"
#include "radix_sort.h"
#include "transport.h"

namespace {

long double power(double d, double p) {
    const double a = std::fabs(d);
    return p == 1 ? a : p == 2 ? (long double)a * a : std::pow((long double)a, (long double)p);
}

// Equal weights: the levels i/n and j/m, compared exactly in integers.
long double unweighted(const double *x, std::size_t n, const double *y, std::size_t m, double p) {
    long double sum = 0;
    if (n == m) {
        for (std::size_t k = 0; k < n; k++)
            sum += power(x[k] - y[k], p);
        return sum / n;
    }
    long double at = 0;
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        const unsigned long long x_end = (i + 1) * (unsigned long long)m,
                                 y_end = (j + 1) * (unsigned long long)n;
        const long double next =
            x_end <= y_end ? (long double)(i + 1) / n : (long double)(j + 1) / m;
        sum += (next - at) * power(x[i] - y[j], p);
        at = next;
        if (x_end <= y_end)
            i++;
        if (y_end <= x_end)
            j++;
    }
    return sum;
}

// Weights: the levels are the cumulative weights over the totals.
long double weighted(const weighted_value *x, std::size_t n, const weighted_value *y,
                     std::size_t m, double p) {
    long double x_total = 0, y_total = 0;
    for (std::size_t k = 0; k < n; k++)
        x_total += x[k].weight;
    for (std::size_t k = 0; k < m; k++)
        y_total += y[k].weight;
    long double sum = 0, at = 0, x_seen = 0, y_seen = 0;
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        const long double x_end = (x_seen + x[i].weight) / x_total,
                          y_end = (y_seen + y[j].weight) / y_total;
        const long double next = std::min(x_end, y_end);
        sum += (next - at) * power(x[i].value - y[j].value, p);
        at = next;
        if (x_end <= y_end)
            x_seen += x[i++].weight;
        if (y_end <= x_end)
            y_seen += y[j++].weight;
    }
    return sum;
}

bool all_finite(SEXP x) {
    const double *v = REAL(x);
    double spoilt = 0; // x - x is NaN only for NA, NaN and infinities
    for (R_xlen_t k = 0; k < XLENGTH(x); k++)
        spoilt += v[k] - v[k];
    return spoilt == 0;
}

void weighted_copy(SEXP values, SEXP weights, weighted_value *w) {
    const std::size_t n = XLENGTH(values);
    for (std::size_t k = 0; k < n; k++)
        w[k] = {REAL(values)[k], REAL(weights)[k]};
}

// One block of `bytes`, huge-page aligned when it is large; null when
// there is no room.
void *fresh_block(std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
    const std::size_t huge = std::size_t(1) << 21;
    if (bytes >= 4 * huge) {
        void *p = nullptr;
        if (posix_memalign(&p, huge, bytes) != 0)
            return nullptr;
        madvise(p, bytes / huge * huge, MADV_HUGEPAGE);
        return p;
    }
#endif
    return std::malloc(bytes ? bytes : 1);
}

void release_block(void *data) { std::free(*static_cast<void **>(data)); }

// The sorts' poll: Ctrl-C or a time limit makes R jump out, after the
// block is given back.
bool poll_r(void *block) {
    poll_interrupt(release_block, block);
    return false;
}

} // namespace

// x and y: double vectors, not empty; the weights NULL for equal ones, or
// doubles of the same lengths, finite, not negative, with a positive
// total; p >= 1.  R checks all that but the values' being finite, which
// costs it a pass and a logical vector as long: NULL says one is not.
extern "C" SEXP R_qv_wasserstein_line(SEXP x, SEXP y, SEXP x_weights, SEXP y_weights, SEXP p_) {
    if (!all_finite(x) || !all_finite(y))
        return R_NilValue;
    const double p = Rf_asReal(p_);
    const std::size_t n = XLENGTH(x), m = XLENGTH(y);
    const bool weights = !(Rf_isNull(x_weights) && Rf_isNull(y_weights));
    const std::size_t item = weights ? sizeof(weighted_value) : sizeof(double);
    void *block = fresh_block((n + m + std::max(n, m)) * item);
    if (!block)
        return Rf_ScalarInteger(-4); // no room: R says so
    const stop_check poll = {poll_r, &block};
    long double sum;
    if (!weights) {
        double *xs = static_cast<double *>(block), *ys = xs + n, *spare = ys + m;
        std::memcpy(xs, REAL(x), n * sizeof(double));
        std::memcpy(ys, REAL(y), m * sizeof(double));
        radix_sort_values(xs, spare, n, poll);
        radix_sort_values(ys, spare, m, poll);
        sum = unweighted(xs, n, ys, m, p);
    } else {
        weighted_value *xs = static_cast<weighted_value *>(block), *ys = xs + n, *spare = ys + m;
        weighted_copy(x, x_weights, xs);
        weighted_copy(y, y_weights, ys);
        radix_sort_weighted(xs, spare, n, poll);
        radix_sort_weighted(ys, spare, m, poll);
        sum = weighted(xs, n, ys, m, p);
    }
    std::free(block);
    return Rf_ScalarReal(static_cast<double>(p == 1 ? sum : std::pow(sum, 1.0L / p)));
}
