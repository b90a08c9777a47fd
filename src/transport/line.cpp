// The .Call face of wasserstein_distance() on the line: between two samples
// on the real line, with weights or without, the p-Wasserstein distance is
// the L^p distance of their quantile functions,
//     W_p^p = integral over t in (0, 1) of |F^-1(t) - G^-1(t)|^p dt,
// which both samples sorted give exactly by one merge of their cumulative
// weights.  The copies and the sort's scratch are R_alloc'd, so that R
// takes them back should it jump out of a poll.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cmath>
#include <cstring>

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

weighted_value *weighted_copy(SEXP values, SEXP weights) {
    const std::size_t n = XLENGTH(values);
    weighted_value *w = reinterpret_cast<weighted_value *>(R_alloc(n + 1, sizeof(weighted_value)));
    for (std::size_t k = 0; k < n; k++)
        w[k] = {REAL(values)[k], REAL(weights)[k]};
    return w;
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
    long double sum;
    if (Rf_isNull(x_weights) && Rf_isNull(y_weights)) {
        double *xs = reinterpret_cast<double *>(R_alloc(n + 1, sizeof(double)));
        double *ys = reinterpret_cast<double *>(R_alloc(m + 1, sizeof(double)));
        double *spare = reinterpret_cast<double *>(R_alloc(std::max(n, m) + 1, sizeof(double)));
        std::memcpy(xs, REAL(x), n * sizeof(double));
        std::memcpy(ys, REAL(y), m * sizeof(double));
        radix_sort_values(xs, spare, n);
        poll_interrupt();
        radix_sort_values(ys, spare, m);
        poll_interrupt();
        sum = unweighted(xs, n, ys, m, p);
    } else {
        weighted_value *xs = weighted_copy(x, x_weights), *ys = weighted_copy(y, y_weights);
        weighted_value *spare = reinterpret_cast<weighted_value *>(
            R_alloc(std::max(n, m) + 1, sizeof(weighted_value)));
        radix_sort_weighted(xs, spare, n);
        poll_interrupt();
        radix_sort_weighted(ys, spare, m);
        poll_interrupt();
        sum = weighted(xs, n, ys, m, p);
    }
    return Rf_ScalarReal(static_cast<double>(p == 1 ? sum : std::pow(sum, 1.0L / p)));
}
