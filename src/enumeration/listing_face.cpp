// The enumeration's .Call faces: listings, which allocate the R matrix
// themselves and have it filled with the 1-based items (the whole listing,
// a contiguous slice of it or the columns at given positions, in the
// library's order or lexicographic, as columns or as rows, on one thread
// or several; see listing_fill.h); the exact count of a listing; the
// positions of given columns; and random positions.

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "counts.h"
#include "enumeration.h"
#include "face_args.h"
#include "kernels.h"
#include "../host/interrupt.h"
#include "listing_fill.h"
#include "multiset.h"
#include "unrank.h"
#include "wide.h"

using std::size_t;
using std::uint64_t;

namespace {

// Arguments come from the R functions, which give classed
// errors; the checks here only keep a direct call from reaching memory it
// should not, and come before anything is allocated.

// Positions are doubles: whole numbers are exact, neighbours included, up
// to 2^53.
constexpr double kMaxPosition = 9007199254740992.0;

double whole_arg(SEXP x, const char *what, double most) {
    const double v = XLENGTH(x) == 1 ? Rf_asReal(x) : R_NaReal;
    if (!(v >= 0 && v <= most && v == std::floor(v)))
        Rf_error("`%s` must be a whole number from 0 to %.0f", what, most);
    return v;
}

bool is_position(double p, double most) { return p >= 1 && p <= most && p == std::floor(p); }

void refuse_unnumbered(uint64_t count) {
    if (count > kCountCap)
        Rf_error("a listing of more than %.0f columns is not numbered",
                 static_cast<double>(kCountCap));
}

// The frequencies of a face's multiset, n whole numbers up to INT_MAX.
const double *frequencies(SEXP freq, double n) {
    if (TYPEOF(freq) != REALSXP || static_cast<double>(XLENGTH(freq)) != n)
        Rf_error("`freq` must be a double vector of %.0f frequencies", n);
    const double *f = REAL(freq);
    for (R_xlen_t i = 0; i < XLENGTH(freq); i++)
        if (!(f[i] >= 0 && f[i] <= INT_MAX && f[i] == std::floor(f[i])))
            Rf_error("`freq` must hold whole numbers from 0 to %d", INT_MAX);
    return f;
}

// The columns of a multiset's listing in 64 bits, capped.
uint64_t multiset_capped_count(bool ordered, const double *f, size_t n, double k) {
    const size_t bytes = multiset_count_bytes(ordered, f, n, k, false);
    if (bytes > kMaxCountBytes)
        Rf_error("counting these columns would take more than %.0f MB",
                 static_cast<double>(kMaxCountBytes >> 20));
    return multiset_count_capped(ordered, f, n, k, R_alloc(bytes, 1));
}

// A multiset's items, and for combinations the table that numbers them.
const MultisetJob *multiset_job(Family family, const double *f, int n, int k, uint64_t count) {
    MultisetJob *job = reinterpret_cast<MultisetJob *>(R_alloc(1, sizeof(MultisetJob)));
    const int items = multiset_items(f, static_cast<size_t>(n));
    int *freq = r_alloc_ints(static_cast<size_t>(items) + 1);
    int *value = r_alloc_ints(static_cast<size_t>(items) + 1);
    compact_multiset(f, static_cast<size_t>(n), k, 1, freq, value);
    job->set = Multiset{items, k, freq, value};
    job->table = SubmultisetTable{nullptr, nullptr, nullptr};
    job->least = nullptr;
    if (family != Family::submultisets || count == 0)
        return job;
    const size_t cells = submultiset_table_cells(job->set);
    if (cells == 0)
        Rf_error("the table that numbers these combinations would hold more than %.0f values",
                 static_cast<double>(kMaxTableCells));
    uint64_t *ways = reinterpret_cast<uint64_t *>(R_alloc(cells, sizeof(uint64_t)));
    size_t *start = reinterpret_cast<size_t *>(
        R_alloc(static_cast<size_t>(items) + 1, sizeof(size_t)));
    int *low = r_alloc_ints(static_cast<size_t>(items) + 1);
    uint64_t *sums = reinterpret_cast<uint64_t *>(
        R_alloc(static_cast<size_t>(k) + 1, sizeof(uint64_t)));
    fill_submultiset_table(job->set, ways, start, low, sums);
    int *least = r_alloc_ints(static_cast<size_t>(k) + 1);
    least_submultiset(job->set, least);
    job->table = SubmultisetTable{ways, start, low};
    job->least = least;
    return job;
}

Family family_of(SEXP ordered, SEXP replace, SEXP freq) {
    const bool sequences = flag_arg(ordered, "ordered");
    if (!Rf_isNull(freq))
        return sequences ? Family::multiset_sequences : Family::submultisets;
    const bool repeats = flag_arg(replace, "replace");
    if (sequences)
        return repeats ? Family::sequences : Family::distinct;
    return repeats ? Family::multisets : Family::subsets;
}

Order order_of(SEXP lexicographic) {
    return flag_arg(lexicographic, "lexicographic") ? Order::lexicographic : Order::library;
}

// The frequencies in reverse, those of the mirrored items.
const double *reversed(const double *f, int n) {
    double *r = reinterpret_cast<double *>(R_alloc(static_cast<size_t>(n) + 1, sizeof(double)));
    for (int i = 0; i < n; i++)
        r[i] = f[n - 1 - i];
    return r;
}

// The listing that a face's arguments name, numbered in 64 bits.
Listing listing_of(SEXP ordered, SEXP n_arg, SEXP k_arg, SEXP replace, SEXP freq,
                   SEXP lexicographic, SEXP rows_arg) {
    const Family family = family_of(ordered, replace, freq);
    const Order order = order_of(lexicographic);
    const bool rows = flag_arg(rows_arg, "rows");
    const int n = static_cast<int>(whole_arg(n_arg, "n", INT_MAX));
    const int k = static_cast<int>(whole_arg(k_arg, "k", INT_MAX));
    if (Rf_isNull(freq)) {
        const uint64_t count =
            listing_count(family, static_cast<uint64_t>(n), static_cast<uint64_t>(k));
        refuse_unnumbered(count);
        return Listing{family, order, rows, n, k, count, nullptr};
    }
    const double *f = frequencies(freq, n);
    const uint64_t count = multiset_capped_count(family == Family::multiset_sequences, f,
                                                 static_cast<size_t>(n), k);
    refuse_unnumbered(count);
    if (mirrored(family, order))
        f = reversed(f, n);
    return Listing{family, order, rows, n, k, count, multiset_job(family, f, n, k, count)};
}

SEXP list_columns(const Listing &l, SEXP from_arg, SEXP to_arg, SEXP index,
                  SEXP threads_arg) {
    const int k = l.k;
    const double threads = whole_arg(threads_arg, "threads", R_PosInf);
    if (threads < 1)
        Rf_error("`threads` must be at least 1");
    const double most = std::min(kMaxPosition, static_cast<double>(l.count));
    uint64_t first = 0;
    size_t ncols = 0;
    const double *positions = nullptr;
    if (Rf_isNull(index)) {
        const double from = whole_arg(from_arg, "from", kMaxPosition);
        const double to = whole_arg(to_arg, "to", kMaxPosition);
        if (from < 1 || to > most || to < from - 1)
            Rf_error("columns %.0f to %.0f are not in the listing", from, to);
        first = static_cast<uint64_t>(from) - 1;
        ncols = static_cast<size_t>(to - from + 1);
    } else {
        if (TYPEOF(index) != REALSXP)
            Rf_error("`index` must be a double vector");
        positions = REAL(index);
        ncols = static_cast<size_t>(XLENGTH(index));
        for (size_t c = 0; c < ncols; c++)
            if (!is_position(positions[c], most))
                Rf_error("position %.0f is not in the listing", positions[c]);
    }
    if (ncols > INT_MAX ||
        (k > 0 && ncols > static_cast<size_t>(R_XLEN_T_MAX) / static_cast<size_t>(k)))
        Rf_error("the result would be too large for an R matrix");

    SEXP result = PROTECT(l.rows ? Rf_allocMatrix(INTSXP, static_cast<int>(ncols), k)
                                 : Rf_allocMatrix(INTSXP, k, static_cast<int>(ncols)));
    const size_t elements = static_cast<size_t>(k) * ncols;
    if (elements > 0) {
        advise_huge_pages(INTEGER(result), elements);
        fill_listing(l, first, positions, INTEGER(result), ncols, threads);
    }
    UNPROTECT(1);
    return result;
}

// The position of `column` in the listing, or false for a column of no
// listing of this kind.
bool rank_column(const Listing &l, const Binomials &binomials, const double *column,
                 const ListingScratch &s, uint64_t *rank) {
    const uint64_t n = static_cast<uint64_t>(l.n);
    const int k = l.k;
    switch (l.family) {
    case Family::subsets:
    case Family::multisets:
        return rank_colex(n, k, l.count, binomials, colex_spread(l.family), 1, column, rank);
    case Family::sequences:
        return rank_sequence(n, k, l.count, 1, column, rank);
    case Family::distinct:
        return l.order == Order::lexicographic ? rank_lexicographic(n, k, 1, column, rank)
                                               : rank_exchange(n, k, 1, column, rank);
    case Family::submultisets:
        return l.count > 0 &&
               rank_submultiset(l.multiset->set, l.multiset->table, column, s.tuple, rank);
    case Family::multiset_sequences:
        return rank_arrangement(l.multiset->set, column, s.left, s.counts, rank);
    }
    return false;
}

// Row i of column c of `x` (of ncols columns, or as many rows), NA as R's
// double NA.
double listed_value(SEXP x, bool rows, size_t ncols, int k, size_t c, int i) {
    const size_t at = rows ? static_cast<size_t>(i) * ncols + c : c * static_cast<size_t>(k) + i;
    if (TYPEOF(x) == REALSXP)
        return REAL(x)[at];
    const int v = INTEGER(x)[at];
    return v == NA_INTEGER ? R_NaReal : v;
}

// Positions (1-based) of the k-row columns of `x` (or rows) in the
// listing, NA for a column of no listing of this kind.
void rank_columns(const Listing &l, SEXP x, size_t ncols, double *ranks) {
    const int k = l.k;
    const bool mirror = mirrored(l.family, l.order);
    const Binomials binomials = binomials_for(l.family, l.n, k, ncols);
    double *column = reinterpret_cast<double *>(R_alloc(static_cast<size_t>(k) + 1, sizeof(double)));
    ListingScratch s{r_alloc_ints(static_cast<size_t>(k) + 1), nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr};
    if (l.family == Family::multiset_sequences) {
        s.left = r_alloc_ints(static_cast<size_t>(l.multiset->set.n) + 1);
        s.counts = reinterpret_cast<uint64_t *>(R_alloc(arrangement_scratch(k), sizeof(uint64_t)));
    }
    for (size_t c = 0; c < ncols; c++) {
        // A mirrored listing's column is the library's column mirrored.
        for (int i = 0; i < k; i++)
            column[i] = mirror ? (l.n + 1.0) - listed_value(x, l.rows, ncols, k, c, k - 1 - i)
                               : listed_value(x, l.rows, ncols, k, c, i);
        uint64_t rank = 0;
        const bool member = rank_column(l, binomials, column, s, &rank);
        ranks[c] = member ? static_cast<double>(rank) + 1 : R_NaReal;
        if ((c + 1) % kIndexChunkColumns == 0)
            poll_interrupt();
    }
}

// How far a multiset's count was taken: exactly, past the wide integers
// (2^(kWideStop - 1) or more), or not at all, as it would take more
// memory than kMaxCountBytes.
enum class Counted { exactly, too_many, too_much_memory };

// The columns of a multiset's listing: in 64 bits when they fit, else in
// wide integers, whose programme takes more memory per cell.
Counted count_multiset(bool ordered, const double *f, size_t n, double k, Wide *count) {
    size_t bytes = multiset_count_bytes(ordered, f, n, k, false);
    if (bytes <= kMaxCountBytes) {
        const uint64_t capped = multiset_count_capped(ordered, f, n, k, R_alloc(bytes, 1));
        if (capped <= kCountCap) {
            *count = wide_of_count(capped);
            return Counted::exactly;
        }
    }
    bytes = multiset_count_bytes(ordered, f, n, k, true);
    if (bytes > kMaxCountBytes)
        return Counted::too_much_memory;
    const bool exact = multiset_count_exact(ordered, f, n, k, R_alloc(bytes, 1), count);
    return exact ? Counted::exactly : Counted::too_many;
}

// The count of the listing a count face names; its frequencies, if any,
// are those of a multiset.
struct CountedListing {
    Family family;
    double n, k;
    const double *freq;
};

CountedListing counted_listing(SEXP ordered, SEXP n_arg, SEXP k_arg, SEXP replace, SEXP freq) {
    const double n = whole_arg(n_arg, "n", DBL_MAX), k = whole_arg(k_arg, "k", DBL_MAX);
    const Family family = family_of(ordered, replace, freq);
    return CountedListing{family, n, k, Rf_isNull(freq) ? nullptr : frequencies(freq, n)};
}

// The draws so far stay drawn should R jump out of a poll.
void put_stream(void *) { PutRNGstate(); }

} // namespace

SEXP R_qv_enumerate(SEXP ordered, SEXP n, SEXP k, SEXP replace, SEXP from, SEXP to,
                    SEXP index, SEXP threads, SEXP freq, SEXP lexicographic, SEXP rows) {
    return list_columns(listing_of(ordered, n, k, replace, freq, lexicographic, rows), from, to,
                        index, threads);
}

SEXP R_qv_count(SEXP ordered, SEXP n, SEXP k, SEXP replace, SEXP freq) {
    const CountedListing l = counted_listing(ordered, n, k, replace, freq);
    if (!l.freq)
        return Rf_ScalarReal(count_as_double(l.family, l.n, l.k));
    Wide count;
    switch (count_multiset(l.family == Family::multiset_sequences, l.freq,
                           static_cast<size_t>(l.n), l.k, &count)) {
    case Counted::exactly: return Rf_ScalarReal(wide_double(count));
    case Counted::too_many: return Rf_ScalarReal(R_PosInf);
    case Counted::too_much_memory: break;
    }
    return Rf_ScalarReal(R_NaN);
}

SEXP R_qv_count_exact(SEXP ordered, SEXP n, SEXP k, SEXP freq) {
    if (Rf_isNull(freq))
        Rf_error("`freq` must be given: the other exact counts come from gmp");
    const CountedListing l = counted_listing(ordered, n, k, R_NilValue, freq);
    Wide count;
    switch (count_multiset(l.family == Family::multiset_sequences, l.freq,
                           static_cast<size_t>(l.n), l.k, &count)) {
    case Counted::exactly: {
        char *digits = reinterpret_cast<char *>(R_alloc(kWideDecimals + 1, 1));
        wide_decimal(count, digits);
        return Rf_mkString(digits);
    }
    case Counted::too_many: return Rf_ScalarString(NA_STRING);
    case Counted::too_much_memory: break;
    }
    return R_NilValue;
}

SEXP R_qv_rank(SEXP ordered, SEXP n, SEXP k, SEXP replace, SEXP x, SEXP ncol_arg, SEXP freq,
               SEXP lexicographic, SEXP rows) {
    const Listing l = listing_of(ordered, n, k, replace, freq, lexicographic, rows);
    const double ncols = whole_arg(ncol_arg, "ncol", R_XLEN_T_MAX);
    if (TYPEOF(x) != INTSXP && TYPEOF(x) != REALSXP)
        Rf_error("`x` must be an integer or double vector");
    if (static_cast<double>(XLENGTH(x)) != ncols * l.k)
        Rf_error("`x` must hold %.0f columns of %d rows", ncols, l.k);
    SEXP ranks = PROTECT(Rf_allocVector(REALSXP, static_cast<R_xlen_t>(ncols)));
    rank_columns(l, x, static_cast<size_t>(ncols), REAL(ranks));
    UNPROTECT(1);
    return ranks;
}

SEXP R_qv_sample_positions(SEXP count_arg, SEXP size_arg, SEXP replace_arg) {
    const double count = whole_arg(count_arg, "count", kMaxPosition);
    const double size = whole_arg(size_arg, "size", INT_MAX);
    const bool replace = Rf_asLogical(replace_arg) == TRUE;
    if (count == 0 && size > 0)
        Rf_error("there is no column to draw");
    SEXP positions = PROTECT(Rf_allocVector(REALSXP, static_cast<R_xlen_t>(size)));
    void *scratch =
        R_alloc(sample_scratch_bytes(count, static_cast<size_t>(size), replace) + 1, 1);
    GetRNGstate();
    sample_positions(count, static_cast<size_t>(size), replace, scratch, REAL(positions),
                     put_stream, nullptr);
    PutRNGstate();
    UNPROTECT(1);
    return positions;
}
