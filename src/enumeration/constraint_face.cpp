// The .Call faces of constrained listings: the columns that pass, whole or
// a slice, in lexicographic order or the library's (the lexicographic
// listing of the items reversed, mirrored back), as columns or rows, with
// their values on request; and their count.

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "constraint.h"
#include "constraint_build.h"
#include "constraint_fill.h"
#include "enumeration.h"
#include "face_args.h"
#include "listing_fill.h"
#include "../host/interrupt.h"

using std::size_t;
using std::uint64_t;

namespace {

// Cells of the bound tables, past which a search is refused (the R
// functions refuse it first, with a classed error).
constexpr double kMaxBoundCells = 16777216.0; // 2^24
constexpr double kLeastThreadElements = 65536.0;

// The items as R gives them: finite values, the copies each may appear
// (0 drops it), in the listing's order or reversed (the library's).
SearchItems items_of(SEXP values, SEXP copies, int k, bool reverse) {
    if (TYPEOF(values) != REALSXP || TYPEOF(copies) != INTSXP ||
        XLENGTH(values) != XLENGTH(copies) || XLENGTH(values) > INT_MAX)
        Rf_error("`values` and `copies` must be a double and an integer vector of one length");
    const int all = static_cast<int>(XLENGTH(values));
    const double *v = REAL(values);
    const int *c = INTEGER(copies);
    int n = 0;
    double cells = 0;
    for (int i = 0; i < all; i++) {
        if (!std::isfinite(v[i]) || c[i] == NA_INTEGER || c[i] < 0)
            Rf_error("item values must be finite and copies whole numbers from 0");
        n += c[i] > 0;
        cells += std::min(c[i], k);
    }
    if ((cells + 1) * (k + 1.0) > kMaxBoundCells)
        Rf_error("a constrained search over so many items is not supported");
    double *value = reinterpret_cast<double *>(R_alloc(static_cast<size_t>(n) + 1, sizeof(double)));
    int *count = reinterpret_cast<int *>(R_alloc(static_cast<size_t>(n) + 1, sizeof(int)));
    int *label = reinterpret_cast<int *>(R_alloc(static_cast<size_t>(n) + 1, sizeof(int)));
    int m = 0;
    for (int t = 0; t < all; t++) {
        const int i = reverse ? all - 1 - t : t;
        if (c[i] == 0)
            continue;
        value[m] = v[i];
        count[m] = c[i];
        label[m] = i + 1;
        m++;
    }
    return SearchItems{n, value, count, label};
}

// The range from R: the function's code, two limits and whether each end
// is open.
SearchBuild search_of(SEXP values, SEXP copies, SEXP k_arg, SEXP ordered_arg, SEXP fun_arg,
                      SEXP limits, SEXP open, bool reverse) {
    const int k = int_arg(k_arg, "k", 1);
    const int fun = int_arg(fun_arg, "fun", 0);
    if (fun > static_cast<int>(ConstraintFun::max))
        Rf_error("`fun` must be a code from 0 to 4");
    if (TYPEOF(limits) != REALSXP || XLENGTH(limits) != 2 || TYPEOF(open) != LGLSXP ||
        XLENGTH(open) != 2)
        Rf_error("`limits` must be two doubles and `open` two flags");
    const Accept accept{REAL(limits)[0], REAL(limits)[1], LOGICAL(open)[0] == TRUE,
                        LOGICAL(open)[1] == TRUE};
    const SearchItems items = items_of(values, copies, k, reverse);
    return build_search(items, k, flag_arg(ordered_arg, "ordered"), static_cast<ConstraintFun>(fun),
                        accept);
}

int threads_of(SEXP threads) { return int_arg(threads, "threads", 1); }

} // namespace

SEXP R_qv_constrained(SEXP values, SEXP copies, SEXP k, SEXP ordered, SEXP fun, SEXP limits,
                      SEXP open, SEXP from_arg, SEXP to_arg, SEXP threads_arg,
                      SEXP lexicographic, SEXP rows_arg, SEXP want_values) {
    const bool mirror = !flag_arg(lexicographic, "lexicographic");
    const SearchBuild b = search_of(values, copies, k, ordered, fun, limits, open, mirror);
    const Search &s = b.search;
    const int threads = threads_of(threads_arg);
    const bool rows = flag_arg(rows_arg, "rows");
    const double from = Rf_asReal(from_arg), to = Rf_asReal(to_arg);
    if (!(from >= 1 && from <= 9007199254740992.0 && from == std::floor(from)) ||
        (!std::isnan(to) && !(to >= from - 1 && to <= 9007199254740992.0 && to == std::floor(to))))
        Rf_error("`from` and `to` must be positions, `to` NA for the last");
    const uint64_t first = static_cast<uint64_t>(from) - 1;
    // A slice that ends where the user said needs no count on one thread;
    // otherwise the plan counts every prefix's columns.
    SearchPlan plan{0, 0, nullptr, nullptr};
    uint64_t total = 0;
    const bool planned = std::isnan(to) || threads > 1;
    if (planned) {
        plan = plan_search(s, threads);
        total = plan.offset[plan.prefixes];
    }
    const double last = std::isnan(to) ? static_cast<double>(total) : to;
    const double ncols = last - from + 1;
    // Past the end, or too large for a matrix: the count tells R which.
    const bool outside = planned && (last > static_cast<double>(total) ||
                                     from > std::max(static_cast<double>(total), 1.0));
    if (outside || ncols > INT_MAX ||
        ncols * s.k > static_cast<double>(R_XLEN_T_MAX))
        return Rf_ScalarReal(planned ? static_cast<double>(total) : R_NaReal);
    const size_t cols = static_cast<size_t>(std::max(ncols, 0.0));
    SEXP out = PROTECT(rows ? Rf_allocMatrix(INTSXP, static_cast<int>(cols), s.k)
                            : Rf_allocMatrix(INTSXP, s.k, static_cast<int>(cols)));
    SEXP vals = R_NilValue;
    if (flag_arg(want_values, "values"))
        vals = PROTECT(Rf_allocVector(REALSXP, static_cast<R_xlen_t>(cols)));
    advise_huge_pages(INTEGER(out), cols * static_cast<size_t>(s.k));
    const SearchOutput o{b.label, mirror, INTEGER(out), rows, cols,
                         Rf_isNull(vals) ? nullptr : REAL(vals)};
    if (planned) {
        // A small result is written by fewer threads: each costs about as
        // much to start as writing kLeastThreadElements.
        const double shares = std::floor(static_cast<double>(cols) * s.k / kLeastThreadElements);
        fill_planned(s, plan, first, o, static_cast<int>(std::clamp(shares, 1.0, 1.0 * threads)));
    } else if (fill_unplanned(s, first, o) < cols) {
        UNPROTECT(Rf_isNull(vals) ? 1 : 2);
        return Rf_ScalarReal(R_NaReal); // the listing ends before `to`
    }
    if (!Rf_isNull(vals)) {
        Rf_setAttrib(out, Rf_install("values"), vals);
        UNPROTECT(1);
    }
    UNPROTECT(1);
    return out;
}

SEXP R_qv_constrained_count(SEXP values, SEXP copies, SEXP k, SEXP ordered, SEXP fun,
                            SEXP limits, SEXP open, SEXP threads, SEXP exact) {
    const SearchBuild b = search_of(values, copies, k, ordered, fun, limits, open, false);
    const SearchPlan plan = plan_search(b.search, threads_of(threads));
    const uint64_t total = plan.offset[plan.prefixes];
    if (!flag_arg(exact, "exact"))
        return Rf_ScalarReal(static_cast<double>(total));
    char digits[24];
    std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(total));
    return Rf_mkString(digits);
}

SEXP R_qv_constrained_rank(SEXP values, SEXP copies, SEXP k_arg, SEXP ordered, SEXP fun,
                           SEXP limits, SEXP open, SEXP x, SEXP ncol_arg, SEXP rows_arg) {
    const SearchBuild b = search_of(values, copies, k_arg, ordered, fun, limits, open, false);
    const Search &s = b.search;
    const int k = s.k, all = static_cast<int>(XLENGTH(values));
    const double ncols = Rf_asReal(ncol_arg);
    if (TYPEOF(x) != INTSXP || !(ncols >= 0) || static_cast<double>(XLENGTH(x)) != ncols * k)
        Rf_error("`x` must be an integer vector of %.0f columns of %d rows", ncols, k);
    const bool rows = flag_arg(rows_arg, "rows");
    // Each item's candidate: its first copy, or (sequences) itself.
    int *candidate = reinterpret_cast<int *>(R_alloc(static_cast<size_t>(all) + 1, sizeof(int)));
    std::fill(candidate, candidate + all + 1, -1);
    for (int c = 0; c < s.n; c++)
        if (s.ordered || s.first[c] == c)
            candidate[b.label[c]] = c;
    const size_t cols = static_cast<size_t>(ncols);
    SEXP ranks = PROTECT(Rf_allocVector(REALSXP, static_cast<R_xlen_t>(cols)));
    SearchState st = search_state(s);
    int *column = reinterpret_cast<int *>(R_alloc(static_cast<size_t>(k), sizeof(int)));
    const int *v = INTEGER(x);
    for (size_t c = 0; c < cols; c++) {
        bool valid = true;
        for (int r = 0; r < k && valid; r++) {
            const int item = v[rows ? static_cast<size_t>(r) * cols + c : c * k + r];
            valid = item >= 1 && item <= all && candidate[item] >= 0;
            column[r] = valid ? candidate[item] : 0;
        }
        uint64_t rank = 0;
        search_reset(s, st);
        valid = valid && search_rank(s, st, column, &rank);
        REAL(ranks)[c] = valid ? static_cast<double>(rank) + 1 : R_NaReal;
        poll_interrupt();
    }
    UNPROTECT(1);
    return ranks;
}
