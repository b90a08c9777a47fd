// Positions in the listings of a multiset, both ways; see multiset.h.
//
// A column is read as the choice made at each step, and its position is
// the sum, over the steps, of the columns that an earlier choice leads to:
// for combinations the copies of each item from the last down (the most
// first, as the count-down lists them), from the table of ways; for
// permutations the item of each row from row 0 (the smallest first),
// counting the sequences of the items left.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "multiset.h"

using std::size_t;
using std::uint64_t;

namespace {

uint64_t ways(const SubmultisetTable &t, int j, int m) {
    return t.ways[t.start[j] + static_cast<size_t>(m - t.low[j])];
}

int highest(const SubmultisetTable &t, int j) {
    return t.low[j] + static_cast<int>(t.start[j + 1] - t.start[j]) - 1;
}

// The copies of item j that can go with `rows` rows left for items 0 .. j:
// the rows left below must be ones the table keeps.
int most_copies(const Multiset &m, const SubmultisetTable &t, int j, int rows) {
    return std::min(m.freq[j], rows - t.low[j]);
}

int fewest_copies(const SubmultisetTable &t, int j, int rows) {
    return std::max(0, rows - highest(t, j));
}

// The item that a value of R's stands for, or -1.
int item_of(const Multiset &m, double v) {
    if (m.n == 0 || !(v >= m.value[0] && v <= m.value[m.n - 1] && v == std::floor(v)))
        return -1;
    const int *at = std::lower_bound(m.value, m.value + m.n, static_cast<int>(v));
    return *at == static_cast<int>(v) ? static_cast<int>(at - m.value) : -1;
}

} // namespace

void unrank_submultiset(const Multiset &m, const SubmultisetTable &table, uint64_t rank,
                        int *tuple, int *written) {
    int rows = m.k; // rows 0 .. rows-1 are left for items 0 .. j
    for (int j = m.n - 1; j >= 0 && rows > 0; j--) {
        int copies = most_copies(m, table, j, rows);
        for (const int fewest = fewest_copies(table, j, rows); copies > fewest; copies--) {
            const uint64_t after = ways(table, j, rows - copies);
            if (rank < after)
                break;
            rank -= after;
        }
        for (int r = rows - copies; r < rows; r++) {
            tuple[r] = j;
            if (written)
                written[r] = m.value[j];
        }
        rows -= copies;
    }
}

bool rank_submultiset(const Multiset &m, const SubmultisetTable &table, const double *column,
                      int *tuple, uint64_t *rank) {
    for (int i = 0; i < m.k; i++) {
        tuple[i] = item_of(m, column[i]);
        if (tuple[i] < 0 || (i > 0 && tuple[i] < tuple[i - 1]))
            return false;
    }
    uint64_t before = 0;
    int rows = m.k;
    for (int j = m.n - 1; j >= 0 && rows > 0; j--) {
        int copies = 0;
        while (copies < rows && tuple[rows - 1 - copies] == j)
            copies++;
        if (copies > m.freq[j])
            return false;
        for (int more = most_copies(m, table, j, rows); more > copies; more--)
            before += ways(table, j, rows - more);
        rows -= copies;
    }
    *rank = before;
    return true;
}

void unrank_arrangement(const Multiset &m, uint64_t rank, int *tuple, int *left, int *written,
                        uint64_t *scratch) {
    std::copy(m.freq, m.freq + m.n, left);
    for (int d = 0; d < m.k; d++) {
        int item = 0;
        for (;; item++) {
            if (left[item] == 0)
                continue;
            left[item]--;
            const uint64_t after = arrangement_count(left, m.n, m.k - d - 1, scratch);
            if (rank < after)
                break;
            rank -= after;
            left[item]++;
        }
        tuple[d] = item;
        written[d] = m.value[item];
    }
}

bool rank_arrangement(const Multiset &m, const double *column, int *left, uint64_t *scratch,
                      uint64_t *rank) {
    std::copy(m.freq, m.freq + m.n, left);
    uint64_t before = 0;
    for (int d = 0; d < m.k; d++) {
        const int item = item_of(m, column[d]);
        if (item < 0 || left[item] == 0)
            return false;
        for (int earlier = 0; earlier < item; earlier++) {
            if (left[earlier] == 0)
                continue;
            left[earlier]--;
            before += arrangement_count(left, m.n, m.k - d - 1, scratch);
            left[earlier]++;
        }
        left[item]--;
    }
    *rank = before;
    return true;
}
