// Compositions in lexicographic order (compositions.h).  The successor
// raises the last part that can take a larger allowed value with the rest
// still reachable, and gives each part after it the least value that
// leaves a reachable rest; the table says what is reachable.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "compositions.h"
#include "counts.h"

using std::uint64_t;

namespace {

uint64_t ways(const CompositionTable &t, int m, long long r) {
    if (r < 0 || r > t.n)
        return 0;
    return t.ways[static_cast<std::size_t>(m) * (static_cast<std::size_t>(t.n) + 1) +
                  static_cast<std::size_t>(r)];
}

// The first allowed value from position p of part[] on that leaves a sum
// of r - value reachable by m parts; -1 for none.  Values below
// r - m * largest leave too much, so the search starts past them.
int least_part(const CompositionTable &t, int p, int m, long long r) {
    if (t.contiguous) {
        // Parts low .. high: the least value that leaves r - value within
        // m * low .. m * high, past position p.
        const long long low = t.part[0], high = t.part[t.parts - 1];
        const long long least = std::max<long long>(low + p, r - m * high);
        return least <= std::min<long long>(high, r - m * low) ? static_cast<int>(least - low)
                                                               : -1;
    }
    const long long floor = r - static_cast<long long>(m) * t.part[t.parts - 1];
    if (floor > 0 && floor <= t.n) {
        const int *from = std::lower_bound(t.part + p, t.part + t.parts, static_cast<int>(floor));
        p = static_cast<int>(from - t.part);
    }
    for (; p < t.parts && t.part[p] <= r; p++)
        if (ways(t, m, r - t.part[p]) > 0)
            return p;
    return -1;
}

// Rows j .. k-1 := the least parts summing to r.
bool fill_least(const CompositionTable &t, int *a, int j, long long r) {
    for (; j < t.k; j++) {
        const int p = least_part(t, 0, t.k - 1 - j, r);
        if (p < 0)
            return false;
        a[j] = t.part[p];
        r -= a[j];
    }
    return r == 0;
}

uint64_t plus_capped(uint64_t a, uint64_t b) {
    const uint64_t sum = a + b;
    return sum > kCountCap ? kCountCap + 1 : sum;
}

// The successor when the parts are a run low .. high: raise the last part
// that is below high and whose rest can give up one, then give the rest
// its least parts, the largest last.  The same columns as the search by
// table below, in a few additions.
bool next_in_run(const CompositionTable &t, int *a) {
    const int k = t.k;
    const long long low = t.part[0], high = t.part[t.parts - 1];
    long long tail = a[k - 1];
    for (int i = k - 2; i >= 0; i--) {
        tail += a[i];
        const long long m = k - 1 - i;
        if (a[i] < high && tail - a[i] - 1 >= m * low) {
            a[i]++;
            long long r = tail - a[i];
            for (int j = i + 1; j < k; j++) {
                const long long x = std::max(low, r - static_cast<long long>(k - 1 - j) * high);
                a[j] = static_cast<int>(x);
                r -= x;
            }
            return true;
        }
    }
    return false;
}

} // namespace

std::size_t composition_table_cells(int n, int k) {
    return (static_cast<std::size_t>(k) + 1) * (static_cast<std::size_t>(n) + 1);
}

void fill_composition_table(const CompositionTable &t, uint64_t *cells) {
    const std::size_t width = static_cast<std::size_t>(t.n) + 1;
    for (std::size_t r = 0; r < width; r++)
        cells[r] = r == 0;
    for (int m = 1; m <= t.k; m++) {
        uint64_t *row = cells + static_cast<std::size_t>(m) * width;
        const uint64_t *above = row - width;
        for (std::size_t r = 0; r < width; r++) {
            uint64_t sum = 0;
            for (int p = 0; p < t.parts && static_cast<std::size_t>(t.part[p]) <= r; p++)
                sum = plus_capped(sum, above[r - static_cast<std::size_t>(t.part[p])]);
            row[r] = sum;
        }
    }
}

uint64_t composition_count(const CompositionTable &t) { return ways(t, t.k, t.n); }

bool composition_first(const CompositionTable &t, int *a) {
    return t.k > 0 && composition_count(t) > 0 && fill_least(t, a, 0, t.n);
}

bool composition_next(const CompositionTable &t, int *a) {
    if (t.contiguous)
        return next_in_run(t, a);
    const int k = t.k;
    long long tail = a[k - 1];
    for (int i = k - 2; i >= 0; i--) {
        tail += a[i];
        const int m = k - 1 - i;
        const int p = least_part(t, t.index[a[i]] + 1, m, tail);
        if (p >= 0) {
            a[i] = t.part[p];
            return fill_least(t, a, i + 1, tail - a[i]);
        }
    }
    return false;
}

void composition_unrank(const CompositionTable &t, uint64_t rank, int *a) {
    long long r = t.n;
    for (int j = 0; j < t.k; j++) {
        const int m = t.k - 1 - j;
        int p = 0;
        for (; p < t.parts - 1; p++) {
            const uint64_t c = ways(t, m, r - t.part[p]);
            if (rank < c)
                break;
            rank -= c;
        }
        a[j] = t.part[p];
        r -= a[j];
    }
}

bool composition_rank(const CompositionTable &t, const int *a, uint64_t *rank) {
    long long r = t.n;
    uint64_t below = 0;
    for (int j = 0; j < t.k; j++) {
        const int m = t.k - 1 - j;
        if (a[j] < 0 || a[j] > r || t.index[a[j]] < 0)
            return false;
        for (int p = 0; p < t.index[a[j]]; p++)
            below += ways(t, m, r - t.part[p]);
        r -= a[j];
    }
    *rank = below;
    return r == 0;
}
