// Builds a constrained search (constraint.h) over given item values: the
// copies of each item as candidate positions with the bound tables of
// combinations, or the items by value for sequences; whether the bounds
// prune, whether they grow with the candidate, and how much rounding they
// must allow.  Everything lives in R_alloc'd memory.

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

#include "constraint.h"
#include "constraint_build.h"

using std::size_t;

namespace {

int *ints(size_t count) { return reinterpret_cast<int *>(R_alloc(count + 1, sizeof(int))); }
double *doubles(size_t count) {
    return reinterpret_cast<double *>(R_alloc(count + 1, sizeof(double)));
}

// Rounding the bounds must allow: none where every fold of k values is a
// whole number that a double holds exactly, else a relative 2^-40 (and for
// sums that much of the largest sum), far above the error of a long double
// fold of a few thousand values and far below any gap a user means.
void set_slack(Search &s, const double *value, int n) {
    s.slack_rel = 0;
    s.slack_abs = 0;
    if (s.fun == ConstraintFun::min || s.fun == ConstraintFun::max)
        return;
    bool whole = true;
    double *magnitude = doubles(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
        whole = whole && value[i] == std::floor(value[i]);
        magnitude[i] = std::fabs(value[i]);
    }
    std::sort(magnitude, magnitude + n, [](double a, double b) { return a > b; });
    const bool product = s.fun == ConstraintFun::prod;
    long double scale = product ? 1.0L : 0.0L;
    for (int t = 0; t < s.k && t < n; t++)
        scale = product ? scale * magnitude[t] : scale + magnitude[t];
    const long double exact = product ? 9.2e18L : 9.0e15L; // 2^63, 2^53
    if (whole && scale < exact)
        return;
    s.slack_rel = std::ldexp(1.0, -40);
    s.slack_abs = product ? 0 : std::ldexp(static_cast<double>(scale), -40);
}

bool prunes(ConstraintFun fun, const double *value, int n) {
    if (fun != ConstraintFun::prod)
        return true;
    for (int i = 0; i < n; i++)
        if (value[i] < 0)
            return false;
    return true;
}

bool ascending(const double *value, int n) {
    for (int i = 1; i < n; i++)
        if (value[i] < value[i - 1])
            return false;
    return true;
}

// Inserts v among the `held` least (or greatest) values in `kept`, in
// order, keeping at most k.
void keep_extreme(double *kept, int held, int k, double v, bool greatest) {
    auto before = [greatest](double a, double b) { return greatest ? a > b : a < b; };
    int at = held;
    if (held == k) {
        if (!before(v, kept[k - 1]))
            return;
        at = k - 1;
    }
    for (; at > 0 && before(v, kept[at - 1]); at--)
        kept[at] = kept[at - 1];
    kept[at] = v;
}

// low/high rows p = n .. 0: the fold of the m least and greatest values
// from position p on, kept sorted in two arrays of at most k values.
void fill_bounds(Search &s) {
    const int n = s.n, k = s.k;
    const size_t width = static_cast<size_t>(k) + 1;
    double *low = doubles((static_cast<size_t>(n) + 1) * width);
    double *high = doubles((static_cast<size_t>(n) + 1) * width);
    double *least = doubles(static_cast<size_t>(k));
    double *greatest = doubles(static_cast<size_t>(k));
    int held = 0;
    for (int p = n; p >= 0; p--) {
        if (p < n) {
            keep_extreme(least, held, k, s.value[p], false);
            keep_extreme(greatest, held, k, s.value[p], true);
            held = std::min(held + 1, k);
        }
        double *lo = low + static_cast<size_t>(p) * width;
        double *hi = high + static_cast<size_t>(p) * width;
        lo[0] = hi[0] = static_cast<double>(fold_start(s.fun));
        long double a = fold_start(s.fun), b = a;
        for (int m = 1; m <= k; m++) {
            if (m > held) {
                lo[m] = HUGE_VAL;
                hi[m] = -HUGE_VAL;
                continue;
            }
            a = fold_step(s.fun, a, least[m - 1]);
            b = fold_step(s.fun, b, greatest[m - 1]);
            lo[m] = static_cast<double>(a);
            hi[m] = static_cast<double>(b);
        }
    }
    s.low = low;
    s.high = high;
}

} // namespace

size_t combination_positions(const int *copies, int n, int k) {
    size_t total = 0;
    for (int i = 0; i < n; i++)
        total += static_cast<size_t>(std::min(copies[i], k));
    return total;
}

SearchBuild build_search(const SearchItems &items, int k, bool ordered, ConstraintFun fun,
                         Accept accept) {
    const int n = items.n;
    Search s{};
    s.fun = fun;
    s.accept = accept;
    s.k = k;
    s.ordered = ordered;
    int *label;
    if (ordered) {
        int *copies = ints(static_cast<size_t>(n));
        int *by_value = ints(static_cast<size_t>(n));
        label = ints(static_cast<size_t>(n));
        for (int i = 0; i < n; i++) {
            copies[i] = std::min(items.copies[i], k);
            by_value[i] = i;
            label[i] = items.label[i];
        }
        std::stable_sort(by_value, by_value + n,
                         [&](int a, int b) { return items.value[a] < items.value[b]; });
        s.n = n;
        s.value = items.value;
        s.copies = copies;
        s.by_value = by_value;
    } else {
        const size_t positions = combination_positions(items.copies, n, k);
        double *value = doubles(positions);
        int *item = ints(positions), *first = ints(positions), *next = ints(positions);
        label = ints(positions);
        size_t p = 0;
        for (int i = 0; i < n; i++) {
            const size_t start = p, copies = static_cast<size_t>(std::min(items.copies[i], k));
            for (size_t c = 0; c < copies; c++, p++) {
                value[p] = items.value[i];
                item[p] = i;
                first[p] = static_cast<int>(start);
                label[p] = items.label[i];
            }
            for (size_t c = start; c < p; c++)
                next[c] = static_cast<int>(p);
        }
        s.n = static_cast<int>(positions);
        s.value = value;
        s.item = item;
        s.first = first;
        s.next = next;
    }
    s.prunes = prunes(fun, s.value, s.n);
    s.sorted = s.prunes && ascending(s.value, s.n);
    set_slack(s, s.value, s.n);
    s.whole_sum = fun == ConstraintFun::sum && s.sorted && s.slack_rel == 0;
    // A whole sum passes when it reaches the least whole number in range.
    s.whole_lo = accept.lo_open ? std::floor(accept.lo) + 1 : std::ceil(accept.lo);
    s.whole_hi = accept.hi_open ? std::ceil(accept.hi) - 1 : std::floor(accept.hi);
    if (!ordered && s.prunes)
        fill_bounds(s);
    return SearchBuild{s, label};
}

SearchState search_state(const Search &s) {
    const size_t k = static_cast<size_t>(s.k);
    SearchState st{};
    st.pos = ints(k);
    st.acc = reinterpret_cast<long double *>(R_alloc(k + 1, sizeof(long double)));
    if (s.ordered) {
        st.left = ints(static_cast<size_t>(s.n));
        st.node_lo = doubles(k);
        st.node_hi = doubles(k);
    }
    search_reset(s, st);
    return st;
}
