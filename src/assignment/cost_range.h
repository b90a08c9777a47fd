// The range of the costs a face reads, taken in pairs by two independent
// chains so that each comparison does not wait on the one before.
#ifndef QUORVEL_FAST_RANGE_H
#define QUORVEL_FAST_RANGE_H

#include <algorithm>
#include <limits>

#include "dense.h"

// `spoilt` turns NaN once a cost is not finite (x - x is NaN only then);
// the costs must then be read again, with care for what is not.
struct fast_range {
    double lowest0 = std::numeric_limits<double>::infinity(), lowest1 = lowest0;
    double highest0 = -lowest0, highest1 = -lowest0;
    double spoilt0 = 0, spoilt1 = 0;
    void take(double c) {
        spoilt0 += c - c;
        lowest0 = std::min(lowest0, c);
        highest0 = std::max(highest0, c);
    }
    void take_pair(double c, double d) {
        take(c);
        spoilt1 += d - d;
        lowest1 = std::min(lowest1, d);
        highest1 = std::max(highest1, d);
    }
    bool finite() const { return spoilt0 + spoilt1 == 0; }
    cost_range result() const {
        return {true, std::min(lowest0, lowest1), std::max(highest0, highest1)};
    }
};

#endif
