// Reading a dense R matrix's costs into the dense kernel's row-major
// layout (dense.h), as the solver sees them, with their range: the faces
// that hand a matrix to the kernel all read it this way.
#ifndef QUORVEL_DENSE_COSTS_H
#define QUORVEL_DENSE_COSTS_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "cost_range.h"
#include "dense.h"
#include "problem.h"

// A cost as the solver sees it: negated for a maximisation, so that the
// forbidding infinity is always +Inf.  NA comes back as NaN.
inline double as_cost(double x, double sign) { return sign * x; }
inline double as_cost(int x, double sign) { return x == NA_INTEGER ? R_NaN : sign * double(x); }

// Reading asks its stop callback after about this many costs: a few
// milliseconds.
const R_xlen_t COSTS_PER_POLL = R_xlen_t(1) << 22;

// Reading asks `stop` as the kernel does, so that R's thread polls through
// a long read; it reads on whatever the answer, and a worker told to stop
// stops at the kernel's first look.
template <class T>
cost_range careful_range(const T *x, R_xlen_t count, double sign, stop_check stop) {
    const double inf = std::numeric_limits<double>::infinity();
    double lowest = inf, highest = -inf;
    for (R_xlen_t k = 0; k < count; k++) {
        if (k % COSTS_PER_POLL == COSTS_PER_POLL - 1)
            stop.stop(stop.data);
        const double c = as_cost(x[k], sign);
        if (std::isnan(c) || c == -inf)
            return {false, lowest, highest};
        if (c != inf) {
            lowest = std::min(lowest, c);
            highest = std::max(highest, c);
        }
    }
    return {true, lowest, highest};
}

// Copies the nr x nc column-major costs as the solver sees them into `a`,
// in the solver's layout: its rows are the matrix's columns when
// nr >= nc, and otherwise the matrix's rows, transposed tile by tile; and
// reads their range on the way.  Asks `stop` as it goes.
template <class T>
cost_range read_costs(const T *x, int nr, int nc, double sign, double *a, stop_check stop) {
    fast_range range;
    const R_xlen_t count = R_xlen_t(nr) * nc;
    if (nr >= nc) {
        for (R_xlen_t start = 0; start < count; start += COSTS_PER_POLL) {
            if (start > 0)
                stop.stop(stop.data);
            const R_xlen_t end = std::min(count, start + COSTS_PER_POLL);
            R_xlen_t k = start;
            for (; k + 1 < end; k += 2) {
                const double c = as_cost(x[k], sign), d = as_cost(x[k + 1], sign);
                range.take_pair(c, d);
                a[k] = c;
                a[k + 1] = d;
            }
            if (k < end) {
                a[k] = as_cost(x[k], sign);
                range.take(a[k]);
            }
        }
    } else {
        // Tiles of TILE x TILE: each reads TILE lines of columns and writes
        // TILE lines of the solver's rows, whole cache lines both ways.
        const int TILE = 8;
        R_xlen_t since_poll = 0;
        for (int i0 = 0; i0 < nr; i0 += TILE) {
            if ((since_poll += R_xlen_t(TILE) * nc) >= COSTS_PER_POLL) {
                since_poll = 0;
                stop.stop(stop.data);
            }
            const int i1 = std::min(nr, i0 + TILE);
            for (int j0 = 0; j0 < nc; j0 += TILE) {
                const int j1 = std::min(nc, j0 + TILE);
                for (int i = i0; i < i1; i++) {
                    const T *from = x + std::size_t(j0) * nr + i;
                    double *to = a + std::size_t(i) * nc;
                    for (int j = j0; j < j1; j++, from += nr) {
                        const double c = as_cost(*from, sign);
                        range.take(c);
                        to[j] = c;
                    }
                }
            }
        }
    }
    return range.finite() ? range.result() : careful_range(x, count, sign, stop);
}

#endif
