// The .Call faces of partitions and compositions: listings (whole, a
// slice, or at given positions, as columns or rows, on threads), counts as
// doubles or exact decimal digits, and the positions of given columns.
// Partitions with a set of parts are a constrained search instead, which
// the R functions call through the constrained faces.

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "compositions.h"
#include "counts.h"
#include "crew.h"
#include "enumeration.h"
#include "face_args.h"
#include "listing_fill.h"
#include "partition_counts.h"
#include "partitions.h"

using std::size_t;
using std::uint64_t;

namespace {

// Elements per chunk of a listing: each chunk starts from its first
// column's position, so no column before it is walked.
constexpr size_t kChunkElements = size_t(1) << 16;
// Cells of a listing's table (the R functions refuse more first).
constexpr size_t kMaxTableCells = size_t(1) << 24;
// 2^53, up to which a double holds every whole number exactly; positions arrive from R as doubles.
constexpr double kMaxPosition = 9007199254740992.0;


// A family as its face names it: kind 0 partitions (zeros, distinct; no
// parts), kind 1 compositions from `parts` (ascending values 0 .. n).
struct CountedFamily {
    bool compositions;
    PartitionShape shape;
    // part points into the R vector itself and is not copied. It stays null for partitions given
    // no set of parts, and both listing and counting branch on that.
    int parts;
    const int *part;
};

// Reads and checks the arguments shared by the three faces. Compositions must bring a parts
// vector, since a null one fails the type test, while partitions may leave it null.
CountedFamily family_of(SEXP kind, SEXP n_arg, SEXP k_arg, SEXP zeros, SEXP distinct,
                        SEXP parts) {
    CountedFamily f{};
    f.compositions = int_arg(kind, "kind", 0) == 1;
    f.shape = PartitionShape{int_arg(n_arg, "n", 0), int_arg(k_arg, "k", 0),
                             flag_arg(zeros, "zeros"), flag_arg(distinct, "distinct")};
    if (f.compositions || !Rf_isNull(parts)) {
        if (TYPEOF(parts) != INTSXP || XLENGTH(parts) > INT_MAX)
            Rf_error("`parts` must be an integer vector");
        f.parts = static_cast<int>(XLENGTH(parts));
        f.part = INTEGER(parts);
        // Strict ascent also rules out duplicates, and NA_INTEGER is negative, so it fails the
        // first test. listed_of relies on the range when it uses the parts as subscripts.
        for (int p = 0; p < f.parts; p++)
            if (f.part[p] < 0 || f.part[p] > f.shape.n || (p > 0 && f.part[p] <= f.part[p - 1]))
                Rf_error("`parts` must be ascending whole numbers from 0 to n");
    }
    return f;
}

// A family ready to list or rank: its table and count.
struct Listed {
    CountedFamily f;
    // Only one of the two tables is filled in; f.compositions tells which.
    PartitionTable pt;
    CompositionTable ct;
    uint64_t count;
};

// Builds the table that ranking and unranking both read. Its memory comes from R_alloc, which R
// reclaims when the .Call ends, even through Rf_error, so nothing here is freed and a Listed must
// not outlive the call.
Listed listed_of(const CountedFamily &f) {
    if (!f.compositions && f.part)
        Rf_error("partitions with a set of parts are listed by the constrained search");
    Listed l{f, PartitionTable{nullptr, f.shape.n}, CompositionTable{}, 0};
    const size_t cells = f.compositions ? composition_table_cells(f.shape.n, f.shape.k)
                                        : partition_table_cells(f.shape);
    // Tested before the allocation, so an oversized request ends in an error and not in a huge
    // table.
    if (cells > kMaxTableCells)
        Rf_error("the table that numbers these columns would hold more than %.0f values",
                 static_cast<double>(kMaxTableCells));
    uint64_t *ways = reinterpret_cast<uint64_t *>(R_alloc(cells, sizeof(uint64_t)));
    if (f.compositions) {
        int *index = reinterpret_cast<int *>(
            R_alloc(static_cast<size_t>(f.shape.n) + 1, sizeof(int)));
        // Maps a value to its place among the parts, -1 where it is not one: parts 0, 2, 3 with n
        // = 4 give 0, -1, 1, 2, -1.
        std::fill(index, index + f.shape.n + 1, -1);
        for (int p = 0; p < f.parts; p++)
            index[f.part[p]] = p;
        // As the parts strictly ascend, they are consecutive exactly when last minus first is
        // their number less one: 2, 3, 4 pass (2 = 2), 0, 2, 3 do not (3 against 2).
        const bool run = f.parts > 0 && f.part[f.parts - 1] - f.part[0] == f.parts - 1;
        l.ct = CompositionTable{f.shape.n, f.shape.k, f.parts, f.part, index, ways, run};
        fill_composition_table(l.ct, ways);
        l.count = composition_count(l.ct);
    } else {
        fill_partition_table(f.shape, ways);
        l.pt.at_most = ways;
        l.count = partition_count(f.shape, l.pt);
    }
    if (l.count > kCountCap)
        Rf_error("a listing of more than %.0f columns is not numbered",
                 static_cast<double>(kCountCap));
    return l;
}

void unrank_column(const Listed &l, uint64_t rank, int *a) {
    if (l.f.compositions)
        composition_unrank(l.ct, rank, a);
    else
        partition_unrank(l.f.shape, l.pt, rank, a);
}

// Steps a to its successor in place, so a must still hold the previous column. fill_chunk unranks
// when this returns false.
bool next_column(const Listed &l, int *a) {
    return l.f.compositions ? composition_next(l.ct, a) : partition_next(l.f.shape, a);
}

// One Fill is shared by all threads. They only read it, and write through out and scratch at
// places set by their chunk and thread numbers, so no lock is needed.
struct Fill {
    const Listed *l;
    uint64_t first;       // position of the result's column 0, without index
    const double *index;  // 1-based positions, or null
    int *out;
    bool rows;
    // chunk is the number of columns in a chunk, the last one possibly having fewer.
    size_t ncols, chunk;
    size_t tile;          // ints of a thread's tile: a chunk's, for rows
    int *scratch;         // k + tile per thread
};

// A chunk's columns go straight into a result of columns; into rows
// through the thread's tile, stored a row at a time when the chunk is done
// (one write stream, not k).
void store_rows(const Fill &w, const int *tile, size_t begin, size_t m) {
    const size_t k = static_cast<size_t>(w.l->f.shape.k);
    for (size_t r = 0; r < k; r++) {
        // R stores matrices by column, so entry r of all listed columns is contiguous. With ncols
        // = 10, begin = 4, r = 1, the entry for j = 2 lands at 10 + 4 + 2 = 16.
        int *row = w.out + r * w.ncols + begin;
        for (size_t j = 0; j < m; j++)
            row[j] = tile[j * k + r];
    }
}

// Fills one chunk independently of the others, so chunks may run in any order. The positions were
// checked beforehand, because an R error must not be raised from a worker thread.
void fill_chunk(void *context, size_t chunk, int thread) {
    const Fill &w = *static_cast<Fill *>(context);
    const size_t k = static_cast<size_t>(w.l->f.shape.k);
    // The current column lives in the thread's own scratch, followed by its tile, and is copied
    // out after each step, so the successor always starts from an intact column.
    int *a = w.scratch + static_cast<size_t>(thread) * (k + w.tile);
    int *tile = a + k;
    const size_t begin = chunk * w.chunk, end = std::min(w.ncols, begin + w.chunk);
    int *column = w.rows ? tile : w.out + begin * k;
    for (size_t c = begin; c < end; c++, column += k) {
        // A run of consecutive positions goes on by successors.
        const uint64_t rank = w.index ? static_cast<uint64_t>(w.index[c]) - 1 : w.first + c;
        // The first column of a chunk never follows, as a may hold the end of an unrelated chunk.
        // Positions 5, 6, 7, 20 unrank 5, step to 6 and 7, then unrank 20.
        const bool follows = c > begin && (!w.index || w.index[c] == w.index[c - 1] + 1);
        // The order of the tests matters: next_column changes a, so it may run only when the
        // position follows.
        if (!follows || !next_column(*w.l, a))
            unrank_column(*w.l, rank, a);
        for (size_t r = 0; r < k; r++) // a loop: a call to memmove costs more
            column[r] = a[r];
    }
    if (w.rows)
        store_rows(w, tile, begin, end - begin);
}

double position_of(double p, double most) {
    // Written as a negated conjunction so that NaN, which fails every comparison, is refused too.
    if (!(p >= 1 && p <= most && p == std::floor(p)))
        Rf_error("position %.0f is not in the listing", p);
    return p;
}

} // namespace

// Checks the whole request on the calling thread, allocates the result, then splits its columns
// into chunks for the crew. Without index the columns are from .. to; with it they are the given
// positions, in the given order and with repeats allowed.
SEXP R_qv_family_list(SEXP kind, SEXP n, SEXP k, SEXP zeros, SEXP distinct, SEXP parts,
                      SEXP from_arg, SEXP to_arg, SEXP index, SEXP threads_arg, SEXP rows_arg) {
    const Listed l = listed_of(family_of(kind, n, k, zeros, distinct, parts));
    const int rows = l.f.shape.k, threads = int_arg(threads_arg, "threads", 1);
    const double most = std::min(kMaxPosition, static_cast<double>(l.count));
    uint64_t first = 0;
    size_t ncols;
    const double *positions = nullptr;
    if (Rf_isNull(index)) {
        const double from = Rf_asReal(from_arg), to = Rf_asReal(to_arg);
        // to = from - 1 is accepted and means an empty slice: from = 1, to = 0 gives no columns.
        // The negation also refuses NA and NaN.
        if (!(from >= 1 && to <= most && to >= from - 1 && from == std::floor(from) &&
              to == std::floor(to)))
            Rf_error("columns %.0f to %.0f are not in the listing", from, to);
        // Positions are 1-based in R and ranks are 0-based.
        first = static_cast<uint64_t>(from) - 1;
        ncols = static_cast<size_t>(to - from + 1);
    } else {
        if (TYPEOF(index) != REALSXP)
            Rf_error("`index` must be a double vector");
        positions = REAL(index);
        ncols = static_cast<size_t>(XLENGTH(index));
        for (size_t c = 0; c < ncols; c++)
            position_of(positions[c], most);
    }
    // R's matrix dimensions are ints. The product is taken in doubles so that it cannot wrap
    // before it is compared.
    if (ncols > INT_MAX || static_cast<double>(ncols) * rows > static_cast<double>(R_XLEN_T_MAX))
        Rf_error("the result would be too large for an R matrix");
    const bool by_rows = flag_arg(rows_arg, "rows");
    // Protected because the later R_alloc may trigger a garbage collection.
    SEXP out = PROTECT(by_rows ? Rf_allocMatrix(INTSXP, static_cast<int>(ncols), rows)
                               : Rf_allocMatrix(INTSXP, rows, static_cast<int>(ncols)));
    // An empty result skips the fill, which also keeps the division by rows below away from zero.
    if (rows > 0 && ncols > 0) {
        advise_huge_pages(INTEGER(out), ncols * static_cast<size_t>(rows));
        // At least one column, however tall. With 5 rows a chunk is 65536 / 5 = 13107 columns, and
        // 30000 columns make 3 chunks.
        const size_t per_chunk = std::max<size_t>(1, kChunkElements / static_cast<size_t>(rows));
        const size_t chunks = (ncols + per_chunk - 1) / per_chunk;
        // No more threads than chunks. The scratch is sized by this number, so the crew must be
        // given the same one.
        const int used = static_cast<int>(std::min<size_t>(static_cast<size_t>(threads), chunks));
        const size_t tile = by_rows ? per_chunk * static_cast<size_t>(rows) : 0;
        int *scratch = reinterpret_cast<int *>(
            R_alloc(static_cast<size_t>(used) * (static_cast<size_t>(rows) + tile), sizeof(int)));
        Fill w{&l, first, positions, INTEGER(out), by_rows, ncols, per_chunk, tile, scratch};
        run_crew(chunks, used, fill_chunk, &w);
    }
    UNPROTECT(1);
    return out;
}

// Returns a double or, with exact, a string of digits. NULL means the scratch would pass
// kMaxCountWords. Unlike a listing, this also accepts partitions with a set of parts.
SEXP R_qv_family_count(SEXP kind, SEXP n, SEXP k, SEXP zeros, SEXP distinct, SEXP parts,
                       SEXP exact) {
    const CountedFamily f = family_of(kind, n, k, zeros, distinct, parts);
    const FamilyToCount c{f.compositions, f.shape.n, f.shape.k, f.shape.zeros, f.shape.distinct,
                          f.parts, f.part};
    if (count_words(c, 1) > kMaxCountWords)
        return R_NilValue;
    int bits = 0;
    // Runs even when the exact digits are wanted, since bits decides how wide the integers must
    // be.
    const long double estimate =
        family_count_estimate(c, R_alloc(count_words(c, 1) + 1, sizeof(long double)), &bits);
    if (!flag_arg(exact, "exact"))
        return Rf_ScalarReal(static_cast<double>(estimate));
    // Past the range of a long double there is no usable size for the integers, so the answer is a
    // missing string.
    if (std::isinf(estimate))
        return Rf_ScalarString(NA_STRING);
    // Leaves at least one bit more than a whole spare word, against rounding in the estimate: 63
    // bits take 2 words and 64 take 3.
    const size_t words = static_cast<size_t>(bits) / 64 + 2;
    // Checked again because each value now takes several words, so a family that passed the first
    // test can fail here.
    if (count_words(c, words) > kMaxCountWords)
        return R_NilValue;
    unsigned long long *scratch = reinterpret_cast<unsigned long long *>(
        R_alloc(count_words(c, words) + 1, sizeof(unsigned long long)));
    unsigned long long *value = reinterpret_cast<unsigned long long *>(
        R_alloc(words, sizeof(unsigned long long)));
    family_count_exact(c, words, scratch, value);
    // Room for the digits and the terminator that words_decimal writes; it consumes value, which
    // is not needed afterwards.
    char *digits = R_alloc(20 * words + 2, 1);
    words_decimal(value, words, digits);
    return Rf_mkString(digits);
}

// The inverse of the listing: each column of x gives its 1-based position, or NaN if it is not in
// the family. A bad column does not stop the others.
SEXP R_qv_family_rank(SEXP kind, SEXP n, SEXP k, SEXP zeros, SEXP distinct, SEXP parts, SEXP x,
                      SEXP ncol_arg, SEXP rows_arg) {
    const Listed l = listed_of(family_of(kind, n, k, zeros, distinct, parts));
    const int rows = l.f.shape.k;
    const double ncols = Rf_asReal(ncol_arg);
    // The lengths are compared as doubles, so a large ncols cannot overflow, and a NaN ncols is
    // refused by the negated test.
    if (TYPEOF(x) != INTSXP || !(ncols >= 0) || static_cast<double>(XLENGTH(x)) != ncols * rows)
        Rf_error("`x` must be an integer vector of %.0f columns of %d rows", ncols, rows);
    const bool by_rows = flag_arg(rows_arg, "rows");
    const size_t cols = static_cast<size_t>(ncols);
    SEXP ranks = PROTECT(Rf_allocVector(REALSXP, static_cast<R_xlen_t>(cols)));
    // One extra int keeps the request non-empty when k is 0.
    int *a = reinterpret_cast<int *>(R_alloc(static_cast<size_t>(rows) + 1, sizeof(int)));
    const int *v = INTEGER(x);
    for (size_t c = 0; c < cols; c++) {
        bool valid = true;
        for (int r = 0; r < rows; r++) {
            // Gathers column c from either layout. Entry r = 2 of column 1 is at 2 * 4 + 1 = 9 by
            // rows with 4 columns, and at 1 * 3 + 2 = 5 by columns with 3 rows.
            a[r] = v[by_rows ? static_cast<size_t>(r) * cols + c : c * rows + r];
            // Keeps entries within 0 .. n, the range that the composition index covers, before any
            // ranking function sees them.
            valid = valid && a[r] != NA_INTEGER && a[r] >= 0 && a[r] <= l.f.shape.n;
        }
        uint64_t rank = 0;
        // The short circuit matters: a column that failed the range test is never passed on to be
        // ranked.
        valid = valid && (l.f.compositions ? composition_rank(l.ct, a, &rank)
                                           : partition_rank(l.f.shape, l.pt, a, &rank));
        REAL(ranks)[c] = valid ? static_cast<double>(rank) + 1 : R_NaReal;
    }
    UNPROTECT(1);
    return ranks;
}
