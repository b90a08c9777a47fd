// R_qv_matchindex on the tables greedy_match() passes: non-negative whole
// counts up to .Machine$integer.max, any shape including no rows or no
// columns, with whole rows and columns of zeros and many ties; the index
// vectors start as 0 .. n-1.
//
// Both index vectors must come back as permutations of what they held, and
// no call may take more draws than it has cells to rate.
#include <algorithm>
#include <climits>

#include "fuzz.h"

extern "C" void R_qv_matchindex(int *tab, int *nr, int *nc, int *row_index,
                                int *col_index);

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
    script_draws(in, most_draws);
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
