// R_qv_matchindex on the tables greedy_match() passes: non-negative whole
// counts up to .Machine$integer.max, any shape including no rows or no
// columns, with whole rows and columns of zeros and many ties; the index
// vectors start as 0 .. n-1.
//
// Both index vectors must come back as permutations of what they held, and
// no call may take more draws than it has cells to rate.  Some inputs go to
// the .Call face behind greedy_match() instead, whose pairs must be
// distinct rows and columns of the table, as many as its shorter side has
// lines unless all that is left holds only zeros.
#include <algorithm>
#include <climits>

#include <Rinternals.h>

#include "fuzz.h"
#include "matching/matching.h"

namespace {

const int MAX_SIDE = 10;

int fuzz_count(FuzzedDataProvider &in) {
    const std::uint8_t pick = in.ConsumeIntegral<std::uint8_t>();
    if (pick < 160)
        return pick % 4; // small counts: ties everywhere
    if (pick < 192)
        return pick; // moderate
    if (pick < 208)
        return INT_MAX - pick % 4;
    return in.ConsumeIntegralInRange(0, INT_MAX);
}

// About one bit in four set.
unsigned sparse_mask(FuzzedDataProvider &in) {
    const unsigned a = in.ConsumeIntegral<std::uint16_t>();
    return a & in.ConsumeIntegral<std::uint16_t>();
}

// Rated cells over all passes: each pass rates its p x q active block once.
std::size_t cells_rated(int nr, int nc) {
    std::size_t cells = 0;
    for (int p = nr, q = nc; p > 1 && q > 1; p--, q--)
        cells += static_cast<std::size_t>(p) * q;
    return cells;
}

bool is_identity_permutation_of(const int *v, int n) {
    std::vector<int> sorted(v, v + n);
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < n; i++)
        if (sorted[i] != i)
            return false;
    return true;
}

// The face on the table: checks its pairs against the counts.
void check_face(const std::vector<int> &table, int nr, int nc, std::size_t most_draws) {
    std::vector<int> pairs;
    const Outcome outcome = run_call([&] {
        SEXP tab = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(table.size()));
        std::copy(table.begin(), table.end(), INTEGER(tab));
        SEXP res = R_qv_greedy_match(tab, Rf_ScalarInteger(nr), Rf_ScalarInteger(nc));
        require(Rf_getAttrib(res, R_DimSymbol) != R_NilValue, "valid counts were refused");
        pairs.assign(INTEGER(res), INTEGER(res) + XLENGTH(res));
    });
    require(outcome != Outcome::refused, "a valid table was refused");
    if (outcome == Outcome::interrupted)
        return;
    // One more lottery than the passes can hold: the last line's.
    require(host().draws <= static_cast<int>(most_draws + std::max(nr, nc)),
            "more draws than rated cells");
    const int k = static_cast<int>(pairs.size() / 2), m = std::min(nr, nc);
    require(k <= m, "more pairs than the shorter side has lines");
    std::vector<bool> row_paired(nr), col_paired(nc);
    for (int p = 0; p < k; p++) {
        const int row = pairs[p] - 1, col = pairs[k + p] - 1;
        require(row >= 0 && row < nr && col >= 0 && col < nc, "a pair outside the table");
        require(!row_paired[row] && !col_paired[col], "a row or column paired twice");
        row_paired[row] = col_paired[col] = true;
    }
    if (k < m)
        for (int j = 0; j < nc; j++)
            for (int i = 0; i < nr; i++)
                require(row_paired[i] || col_paired[j] ||
                            table[i + static_cast<std::size_t>(j) * nr] == 0,
                        "pairs stop short of a count that is left");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    int nr = in.ConsumeIntegralInRange(0, MAX_SIDE);
    int nc = in.ConsumeIntegralInRange(0, MAX_SIDE);
    // Bit masks of rows and columns to empty, so that blocks of zeros (whose
    // total is 0 and whose cells no pass can rate) turn up often.
    const unsigned zero_rows = sparse_mask(in), zero_cols = sparse_mask(in);
    const std::size_t cells = static_cast<std::size_t>(nr) * nc;
    auto tab = exact_vector<int>(cells);
    for (int j = 0; j < nc; j++)
        for (int i = 0; i < nr; i++) {
            const int count = fuzz_count(in);
            tab[i + static_cast<std::size_t>(j) * nr] =
                (zero_rows >> i & 1) || (zero_cols >> j & 1) ? 0 : count;
        }
    auto row_index = exact_vector<int>(nr);
    auto col_index = exact_vector<int>(nc);
    for (int i = 0; i < nr; i++)
        row_index[i] = i;
    for (int j = 0; j < nc; j++)
        col_index[j] = j;
    const std::vector<int> table(tab.get(), tab.get() + cells);

    begin_call(in);
    const std::size_t most_draws = cells_rated(nr, nc);
    script_draws(in, most_draws + std::max(nr, nc));
    if (in.ConsumeBool()) {
        check_face(table, nr, nc, most_draws);
        return 0;
    }
    const Outcome outcome = run_call(
        [&] { R_qv_matchindex(tab.get(), &nr, &nc, row_index.get(), col_index.get()); });

    require(outcome != Outcome::refused, "a valid table was refused");
    require(std::equal(table.begin(), table.end(), tab.get()), "the table was written");
    require(host().draws <= static_cast<int>(most_draws), "more draws than rated cells");
    // Pairs are made by exchanges only, so this holds after an interrupt too.
    require(is_identity_permutation_of(row_index.get(), nr),
            "row_index is no longer a permutation of the rows");
    require(is_identity_permutation_of(col_index.get(), nc),
            "col_index is no longer a permutation of the columns");
    return 0;
}
