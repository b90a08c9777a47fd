// R_qv_munkres on the cost matrices munkres() passes: rn <= cn, finite
// costs whose spread is at most a quarter of the largest double.  Now and
// then an input the entry point must refuse before allocating (more rows
// than columns, a non-finite cost, too wide a spread).
//
// A returned call must give every row its own column, leave the reduced
// matrix non-negative and zero under the assignment, report the column
// covers in the spare entries, and match the optimum of an exhaustive search
// where the matrix is small: exactly for small whole costs, whose arithmetic
// is exact, and within the rounding of the steps otherwise.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "fuzz.h"
#include "assignment/munkres.h"

namespace {

const int MAX_ROWS = 10;
const int MAX_EXTRA_COLUMNS = 6;
const int MAX_SEARCH_COLUMNS = 10; // exhaustive search over column subsets

struct Problem {
    int rn, cn;
    std::vector<double> cost; // column-major
    double at(int i, int j) const { return cost[i + static_cast<std::size_t>(j) * rn]; }
};

bool refusable(const Problem &p) {
    if (p.rn > p.cn)
        return true;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (double c : p.cost) {
        if (!std::isfinite(c))
            return true;
        lo = std::min(lo, c);
        hi = std::max(hi, c);
    }
    return !p.cost.empty() && !(hi - lo <= DBL_MAX / 4);
}

// Smallest total over all injective row -> column maps, by dynamic
// programming over the set of columns already used; in long double, whose
// range holds any such sum.
long double optimum(const Problem &p) {
    const std::size_t sets = std::size_t{1} << p.cn;
    std::vector<long double> best(sets, std::numeric_limits<long double>::infinity());
    best[0] = 0;
    for (std::size_t used = 0; used < sets; used++) {
        const int row = __builtin_popcountll(used);
        if (row >= p.rn || std::isinf(best[used]))
            continue;
        for (int j = 0; j < p.cn; j++)
            if (!(used >> j & 1)) {
                long double &next = best[used | std::size_t{1} << j];
                next = std::min(next, best[used] + p.at(row, j));
            }
    }
    long double result = std::numeric_limits<long double>::infinity();
    for (std::size_t used = 0; used < sets; used++)
        if (__builtin_popcountll(used) == p.rn)
            result = std::min(result, best[used]);
    return result;
}

// Bound on how far rounding can move the total: each of the at most
// rn (rn + 1) adjustments rounds every element once or twice, at the scale
// of the costs and the reduced costs (at most three spreads).
long double rounding_slack(const Problem &p) {
    long double scale = 0, lo = INFINITY, hi = -INFINITY;
    for (double c : p.cost) {
        scale = std::max<long double>(scale, std::fabs(c));
        lo = std::min<long double>(lo, c);
        hi = std::max<long double>(hi, c);
    }
    scale += 3 * (hi - lo);
    return 8.0L * p.rn * p.rn * (p.rn + 1) * DBL_EPSILON * scale;
}

bool small_whole_costs(const Problem &p) {
    for (double c : p.cost)
        if (c != std::floor(c) || std::fabs(c) > 0x1p20)
            return false;
    return true;
}

void check_solution(const Problem &p, const double *reduced, const int *assign_row,
                    const int *assign_col) {
    require(M == nullptr && path_row == nullptr && path_col == nullptr,
            "scratch pointers not reset after the call");
    std::vector<int> owner(p.cn, -1);
    for (int i = 0; i < p.rn; i++) {
        require(assign_row[i] == i, "assign_row[i] is not i");
        const int j = assign_col[i];
        require(j >= 0 && j < p.cn, "a row got a column outside the matrix");
        require(owner[j] < 0, "two rows got the same column");
        owner[j] = i;
    }
    for (int j = p.rn; j < p.cn; j++)
        require(assign_col[j] == (owner[j] >= 0), "the spare entries are not the column covers");
    if (p.rn == 0)
        for (int j = 0; j < p.cn; j++)
            require(assign_col[j] == 0, "no rows, yet a column cover was left set");
    for (std::size_t k = 0; k < p.cost.size(); k++)
        require(reduced[k] >= 0, "a reduced cost is negative or NaN");
    for (int i = 0; i < p.rn; i++)
        require(reduced[i + static_cast<std::size_t>(assign_col[i]) * p.rn] == 0,
                "an assigned reduced cost is not zero");

    if (p.cn > MAX_SEARCH_COLUMNS)
        return;
    long double total = 0;
    for (int i = 0; i < p.rn; i++)
        total += p.at(i, assign_col[i]);
    const long double best = optimum(p);
    if (small_whole_costs(p))
        require(total == best, "not optimal (whole costs, exact arithmetic)");
    else
        require(total - best <= rounding_slack(p), "not optimal beyond rounding");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    Problem p;
    p.rn = in.ConsumeIntegralInRange(0, MAX_ROWS);
    p.cn = p.rn + in.ConsumeIntegralInRange(0, MAX_EXTRA_COLUMNS);
    const std::uint8_t odd = in.ConsumeIntegral<std::uint8_t>();
    if (odd < 8 && p.cn > 0)
        std::swap(p.rn, p.cn); // more rows than columns: to be refused
    const bool plant_missing = odd >= 8 && odd < 16;
    p.cost.resize(static_cast<std::size_t>(p.rn) * p.cn);
    for (double &c : p.cost)
        c = fuzz_double(in, plant_missing);

    begin_call(in);
    auto cost = exact_vector<double>(p.cost.size());
    std::copy(p.cost.begin(), p.cost.end(), cost.get());
    auto assign_row = exact_vector<int>(p.rn);
    auto assign_col = exact_vector<int>(p.cn);
    int nrow = p.rn, ncol = p.cn;
    const Outcome outcome = run_call(
        [&] { R_qv_munkres(cost.get(), &nrow, &ncol, assign_row.get(), assign_col.get()); });

    require(nrow == p.rn && ncol == p.cn, "the dimensions were written");
    if (outcome == Outcome::interrupted)
        return 0;
    require((outcome == Outcome::refused) == refusable(p),
            refusable(p) ? "a matrix that cannot be solved was not refused"
                         : "a solvable matrix was refused");
    if (outcome == Outcome::returned)
        check_solution(p, cost.get(), assign_row.get(), assign_col.get());
    return 0;
}
