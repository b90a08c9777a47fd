// R_qv_tieorder on the vectors tie_order() passes: any doubles (NA, NaN of
// either sign, infinities, signed zeros, subnormals, near-equal values) with
// the labels 1 .. n.  Short vectors take every value from the input; long
// ones, which reach the library's own sorts, are made from a few values.
// Some inputs go to the .Call face behind tie_order() instead, with the
// default rule or an absolute tolerance.
//
// The result must be the host sort's (under an absolute tolerance, a stable
// sort's), except that every run of tied neighbours holds its own members in
// some order, each value still with its label; and exactly one draw per run
// member.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include <R.h>
#include <Rinternals.h>

#include "fuzz.h"
#include "ordering/ordering.h"

namespace {

const int MAX_SHORT = 200;
// The library sorts on its own from 512 elements on.
const int MIN_LONG = 512, MAX_LONG = 4000;

// A value and its label, compared by the value's bits, so that -0 and 0,
// and NA and NaN, stay apart.
using Member = std::pair<std::uint64_t, int>;

Member member(double x, int label) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return {bits, label};
}

// [start, end) of each run of tied neighbours of the sorted vector: two NAs,
// or a later value at most the tolerance above the earlier one (by default
// 0.00001 times the first, `absolute` < 0), or equal to it under an
// absolute tolerance.
std::vector<std::pair<int, int>> runs(const std::vector<double> &sorted, double absolute) {
    std::vector<std::pair<int, int>> found;
    const int n = static_cast<int>(sorted.size());
    if (n < 2)
        return found;
    const double tolerance = absolute < 0 ? sorted[0] * 0.00001 : absolute;
    int start = 0;
    for (int i = 1; i <= n; i++) {
        const bool tied = i < n && ((R_IsNA(sorted[i - 1]) && R_IsNA(sorted[i])) ||
                                    sorted[i] - sorted[i - 1] <= tolerance ||
                                    (absolute >= 0 && sorted[i] == sorted[i - 1]));
        if (tied)
            continue;
        if (i - start >= 2)
            found.emplace_back(start, i);
        start = i;
    }
    return found;
}

// A long vector: up to 16 fuzzed values, each element one of them with a
// fuzzed chance (so that keys are distinct, sparse or dense equal) and else
// spread over a fuzzed range from the first (near-ties when it is narrow) or
// any bit pattern at all.
std::vector<double> long_vector(FuzzedDataProvider &in) {
    std::vector<double> values(in.ConsumeIntegralInRange(MIN_LONG, MAX_LONG));
    std::vector<double> palette(in.ConsumeIntegralInRange(1, 16));
    for (double &v : palette)
        v = fuzz_double(in, true);
    const double width = fuzz_double(in, false);
    const unsigned shared = in.ConsumeIntegral<std::uint8_t>(); // in 256
    const bool any_bits = in.ConsumeBool();
    std::uint64_t state = in.ConsumeIntegral<std::uint64_t>();
    for (double &v : values) {
        const std::uint64_t r = next_random(state);
        if ((r & 255) < shared)
            v = palette[(r >> 8) % palette.size()];
        else if (any_bits)
            std::memcpy(&v, &r, sizeof v);
        else
            v = palette[0] + width * (static_cast<double>(r >> 11) * 0x1p-53);
    }
    return values;
}

// Sorts values by value, -0 before 0, NA and NaN last, and equal ones in
// the order they came, moving the labels with them.
void stable_sort_by_value(std::vector<double> &values, std::vector<int> &labels) {
    auto key = [](double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        const std::uint64_t sign = std::uint64_t(1) << 63;
        return v != v ? ~std::uint64_t(0) : (bits & sign) ? ~bits : bits | sign;
    };
    std::vector<std::pair<std::uint64_t, int>> keyed(values.size());
    for (std::size_t i = 0; i < values.size(); i++)
        keyed[i] = {key(values[i]), static_cast<int>(i)};
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<double> v(values.size());
    std::vector<int> l(values.size());
    for (std::size_t i = 0; i < keyed.size(); i++) {
        v[i] = values[keyed[i].second];
        l[i] = labels[keyed[i].second];
    }
    values.swap(v);
    labels.swap(l);
}

// Runs the face on `values` and leaves its order in `index`, and the values
// in that order in `x`, as the entry point leaves both.
Outcome run_face(const std::vector<double> &values, double tolerance, double *x, int *index) {
    const int n = static_cast<int>(values.size());
    std::vector<int> order;
    const Outcome outcome = run_call([&] {
        SEXP v = Rf_allocVector(REALSXP, n);
        std::copy(values.begin(), values.end(), REAL(v));
        SEXP result = R_qv_tie_order(v, tolerance < 0 ? R_NilValue : Rf_ScalarReal(tolerance),
                                     Rf_ScalarLogical(0));
        require(XLENGTH(result) == n, "the order is not of the vector's length");
        order.assign(INTEGER(result), INTEGER(result) + n);
    });
    if (outcome == Outcome::returned)
        for (int i = 0; i < n; i++) {
            require(order[i] >= 1 && order[i] <= n, "the order names a position out of range");
            index[i] = order[i];
            x[i] = values[order[i] - 1];
        }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<double> values;
    if (in.ConsumeBool()) {
        values = long_vector(in);
    } else {
        values.resize(in.ConsumeIntegralInRange(0, MAX_SHORT));
        for (double &v : values)
            v = fuzz_double(in, true);
    }
    int n = static_cast<int>(values.size());

    begin_call(in);
    script_draws(in, n);
    // The face: its tolerance < 0 for the default rule, else absolute.
    const bool face = in.ConsumeBool();
    const double tolerance = in.ConsumeBool() ? -1 : std::fabs(fuzz_double(in, false));

    // What the call must equal outside runs, on a copy: the host sort, or
    // under an absolute tolerance a stable sort by value.
    std::vector<double> sorted = values;
    std::vector<int> sorted_labels(n);
    for (int i = 0; i < n; i++)
        sorted_labels[i] = i + 1;
    if (face && tolerance >= 0)
        stable_sort_by_value(sorted, sorted_labels);
    else
        rsort_with_index(sorted.data(), sorted_labels.data(), n);
    auto x = exact_vector<double>(n);
    auto index = exact_vector<int>(n);
    for (int i = 0; i < n; i++) {
        x[i] = values[i];
        index[i] = i + 1;
    }
    Outcome outcome;
    if (face) {
        outcome = run_face(values, tolerance, x.get(), index.get());
    } else {
        outcome = run_call([&] { R_qv_tieorder(x.get(), index.get(), &n); });
    }
    require(outcome != Outcome::refused, "a valid vector was refused");
    if (outcome == Outcome::interrupted)
        return 0;

    int members = 0;
    int outside = 0; // next position not yet checked
    auto same_as_sort = [&](int from, int to) {
        for (int i = from; i < to; i++)
            require(member(x[i], index[i]) == member(sorted[i], sorted_labels[i]),
                    "outside the runs the result differs from the host sort");
    };
    for (auto run : runs(sorted, face ? tolerance : -1)) {
        same_as_sort(outside, run.first);
        std::vector<Member> expected, got;
        for (int i = run.first; i < run.second; i++) {
            expected.push_back(member(sorted[i], sorted_labels[i]));
            got.push_back(member(x[i], index[i]));
        }
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        require(expected == got, "a run does not hold its own members with their labels");
        members += run.second - run.first;
        outside = run.second;
    }
    same_as_sort(outside, n);
    require(host().draws == members, "not one draw per run member");
    return 0;
}
