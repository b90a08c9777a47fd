// Counts of the listings of a multiset and the table that numbers its
// combinations, see multiset.h.
//
// Both are dynamic programmes over the items, one row per item.  A row
// keeps only the cells that some column can use: with the items still to
// come able to hold at most `rest` rows, a row of sums m needs m >= k - rest,
// which bounds every row by min(k, sum - k) + 1 cells.  Each cell kept
// counts distinct pieces of distinct columns, so no cell, nor any sum of a
// row, exceeds the count itself: a value past the cap means the count is
// past it, and the programme stops there.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "counts.h"
#include "../host/interrupt.h"
#include "multiset.h"
#include "wide.h"

using std::size_t;
using std::uint64_t;

int multiset_items(const double *freq, size_t all) {
    int n = 0;
    for (size_t i = 0; i < all; i++)
        n += freq[i] > 0;
    return n;
}

void compact_multiset(const double *freq, size_t all, int k, int base, int *compact_freq,
                      int *value) {
    int n = 0;
    for (size_t i = 0; i < all; i++)
        if (freq[i] > 0) {
            compact_freq[n] = static_cast<int>(std::min(freq[i], static_cast<double>(k)));
            value[n++] = static_cast<int>(i) + base;
        }
}

namespace {

// The numbers of the programmes: 64 bits capped at kCountCap + 1, or wide
// integers, past every double from 2^kWideStop.  Callers stop at the first
// full value, so no operation sees one.
struct Capped {
    using Value = uint64_t;
    static Value zero() { return 0; }
    static Value one() { return 1; }
    static Value past() { return kCountCap + 1; }
    static bool full(Value a) { return a > kCountCap; }
    static Value add(Value a, Value b) { return std::min(a + b, kCountCap + 1); }
    static Value sub(Value a, Value b) { return a - b; }
    static Value times(Value a, Value b) {
        return b != 0 && a > kCountCap / b ? kCountCap + 1 : a * b;
    }
    // a * up / down, a whole number: split as choose_capped() does, so that
    // no product passes 2^64 (down < 2^32, up < 2^34).
    static Value scale(Value a, uint64_t up, uint64_t down) {
        const uint64_t q = a / down, r = a % down;
        if (q > kCountCap / up)
            return kCountCap + 1;
        return std::min(q * up + r * up / down, kCountCap + 1);
    }
    static Value choose(uint64_t m, uint64_t j) { return choose_capped(m, j, kCountCap); }
};

struct Exact {
    using Value = Wide;
    static Value zero() { return wide_of(0); }
    static Value one() { return wide_of(1); }
    static Value past() {
        Wide a{};
        a.d[kWideStop / 32] = 1u << (kWideStop % 32);
        a.used = kWideStop / 32 + 1;
        return a;
    }
    static bool full(const Value &a) { return wide_bits(a) >= kWideStop; }
    static Value add(const Value &a, const Value &b) { return wide_add(a, b); }
    static Value sub(const Value &a, const Value &b) { return wide_sub(a, b); }
    static Value times(const Value &a, const Value &b) { return wide_times(a, b); }
    static Value scale(const Value &a, uint64_t up, uint64_t down) {
        return wide_over(wide_times(a, wide_of(static_cast<double>(up))),
                         static_cast<std::uint32_t>(down));
    }
    // From the shorter side, stopping once past every double.
    static Value choose(uint64_t m, uint64_t j) {
        j = std::min(j, m - j);
        Value c = one();
        for (uint64_t t = 1; t <= j && !full(c); t++)
            c = scale(c, m - j + t, t);
        return c;
    }
};

// Polls about every 2^20 cells of work; a null Poll, on a worker thread,
// never does.
struct Poll {
    size_t work;
};

void poll_after(Poll *poll, size_t cells) {
    if (!poll)
        return;
    poll->work += cells;
    if (poll->work >= (size_t(1) << 20)) {
        poll->work = 0;
        poll_interrupt();
    }
}

// The sums m that row j of a combination's programme keeps, from `low` to
// `high`: items before j hold `before` rows at most, those from j on `rest`.
struct Cells {
    uint64_t low, high;
};

Cells combination_cells(uint64_t k, uint64_t before, uint64_t rest) {
    return Cells{k > rest ? k - rest : 0, std::min(k, before)};
}

// Row j + 1 from row j, whose item may appear up to f times: the ways to
// choose m rows are those of choosing m - t from the items before, t from 0
// to f, a window of row j summed from its running sums.  False when a
// value passes the cap.
template <class Num>
bool next_combination_row(const typename Num::Value *row, Cells from, uint64_t f,
                          typename Num::Value *sums, Cells to, typename Num::Value *next) {
    const size_t width = static_cast<size_t>(from.high - from.low + 1);
    for (size_t i = 0; i < width; i++) {
        sums[i] = i ? Num::add(sums[i - 1], row[i]) : row[i];
        if (Num::full(sums[i]))
            return false;
    }
    for (uint64_t m = to.low; m <= to.high; m++) {
        const uint64_t first = std::max(from.low, m > f ? m - f : 0);
        const uint64_t last = std::min(from.high, m);
        typename Num::Value ways = sums[last - from.low];
        if (first > from.low)
            ways = Num::sub(ways, sums[first - 1 - from.low]);
        next[m - to.low] = ways;
    }
    return true;
}

// The cells of the arrangements' programme: items before j have been given
// u rows of the sequence and left out `before` - u of their copies, at
// most `spare` in all.
Cells arrangement_cells(uint64_t length, uint64_t before, uint64_t spare) {
    return Cells{before > spare ? before - spare : 0, std::min(length, before)};
}

// Row j + 1 from row j for an item of f copies: sequences of u rows that
// give it t of them interleave t copies with u - t rows of the items
// before, C(u, t) ways.  False when a value passes the cap.
template <class Num>
bool next_arrangement_row(const typename Num::Value *row, Cells from, uint64_t f, Cells to,
                          typename Num::Value *next) {
    using Value = typename Num::Value;
    for (uint64_t u = to.low; u <= to.high; u++) {
        const uint64_t least = u > from.high ? u - from.high : 0;
        const uint64_t most = std::min(f, u - from.low);
        Value ways = Num::zero();
        Value interleavings = Num::choose(u, least);
        for (uint64_t t = least;; t++) {
            if (Num::full(interleavings))
                return false;
            ways = Num::add(ways, Num::times(row[u - t - from.low], interleavings));
            if (Num::full(ways))
                return false;
            if (t == most)
                break;
            interleavings = Num::scale(interleavings, u - t, t + 1);
        }
        next[u - to.low] = ways;
    }
    return true;
}

// The sequences of `length` items of a multiset of n items with freq[i]
// copies of item i (none of them 0), by rows that take turns in `row` and
// `next`, each of at most min(length, sum - length) + 1 cells.
template <class Num, class Count>
typename Num::Value arrangements(const Count *freq, int n, uint64_t length,
                                 typename Num::Value *row, typename Num::Value *next,
                                 Poll *poll) {
    uint64_t sum = 0;
    for (int i = 0; i < n; i++)
        sum += static_cast<uint64_t>(freq[i]);
    if (length > sum)
        return Num::zero();
    const uint64_t spare = sum - length;
    Cells cells{0, 0};
    row[0] = Num::one();
    uint64_t before = 0;
    for (int j = 0; j < n; j++) {
        const uint64_t f = static_cast<uint64_t>(freq[j]);
        if (f == 0)
            continue;
        before += f;
        const Cells to = arrangement_cells(length, before, spare);
        if (!next_arrangement_row<Num>(row, cells, f, to, next))
            return Num::past();
        std::swap(row, next);
        cells = to;
        poll_after(poll, static_cast<size_t>(to.high - to.low + 1));
    }
    return row[0];
}

// The k-combinations of a multiset of n items of freq[i] copies (none of
// them 0), by rows that take turns in `row` and `next`, with `sums` for
// the running sums, each of at most min(k, sum - k) + 1 cells.
template <class Num>
typename Num::Value combinations(const uint64_t *freq, int n, uint64_t k,
                                 typename Num::Value *row, typename Num::Value *next,
                                 typename Num::Value *sums, Poll *poll) {
    uint64_t rest = 0;
    for (int i = 0; i < n; i++)
        rest += freq[i];
    if (k > rest)
        return Num::zero();
    Cells cells = combination_cells(k, 0, rest);
    row[0] = Num::one();
    uint64_t before = 0;
    for (int j = 0; j < n; j++) {
        before += freq[j];
        rest -= freq[j];
        const Cells to = combination_cells(k, before, rest);
        if (!next_combination_row<Num>(row, cells, freq[j], sums, to, next))
            return Num::past();
        std::swap(row, next);
        cells = to;
        poll_after(poll, static_cast<size_t>(to.high - to.low + 1));
    }
    return row[0];
}

} // namespace

// ---------------------------------------------------------------------------
// The table of combinations, in the items' own order.

namespace {

uint64_t total(const Multiset &m) {
    uint64_t sum = 0;
    for (int i = 0; i < m.n; i++)
        sum += static_cast<uint64_t>(m.freq[i]);
    return sum;
}

} // namespace

size_t submultiset_table_cells(const Multiset &m) {
    const uint64_t k = static_cast<uint64_t>(m.k);
    uint64_t rest = total(m), before = 0;
    size_t cells = 0;
    for (int j = 0; j < m.n; j++) {
        const Cells row = combination_cells(k, before, rest);
        cells += static_cast<size_t>(row.high - row.low + 1);
        if (cells > kMaxTableCells)
            return 0;
        before += static_cast<uint64_t>(m.freq[j]);
        rest -= static_cast<uint64_t>(m.freq[j]);
    }
    return cells;
}

uint64_t fill_submultiset_table(const Multiset &m, uint64_t *ways, size_t *start, int *low,
                                uint64_t *sums) {
    const uint64_t k = static_cast<uint64_t>(m.k);
    uint64_t rest = total(m), before = 0;
    Cells cells = combination_cells(k, before, rest);
    start[0] = 0;
    ways[0] = 1;
    Poll poll{0};
    for (int j = 0; j < m.n; j++) {
        low[j] = static_cast<int>(cells.low);
        const uint64_t f = static_cast<uint64_t>(m.freq[j]);
        before += f;
        rest -= f;
        const Cells to = combination_cells(k, before, rest);
        start[j + 1] = start[j] + static_cast<size_t>(cells.high - cells.low + 1);
        uint64_t last = 0; // the count, the one cell after the last row
        uint64_t *next = j + 1 < m.n ? ways + start[j + 1] : &last;
        if (!next_combination_row<Capped>(ways + start[j], cells, f, sums, to, next))
            return kCountCap + 1;
        if (j + 1 == m.n)
            return last;
        cells = to;
        poll_after(&poll, static_cast<size_t>(to.high - to.low + 1));
    }
    return 1; // no item: the one empty column
}

size_t arrangement_scratch(int length) { return 2 * (static_cast<size_t>(length) + 1); }

uint64_t arrangement_count(const int *left, int n, int length, uint64_t *scratch) {
    const size_t cells = static_cast<size_t>(length) + 1;
    return arrangements<Capped>(left, n, static_cast<uint64_t>(length), scratch,
                                scratch + cells, nullptr);
}

// ---------------------------------------------------------------------------
// Counts of any frequencies and k.  Neither count depends on the order of
// the items; in ascending order of frequency the rows stay short while the
// small ones come first.

namespace {

struct Sorted {
    const uint64_t *freq;
    int n;
    uint64_t sum; // of the frequencies capped at k
};

uint64_t capped_sum(const double *freq, size_t all, double k) {
    uint64_t sum = 0;
    for (size_t i = 0; i < all; i++)
        sum += static_cast<uint64_t>(std::min(freq[i], k));
    return sum;
}

// Cells of the longest row, for k at most the sum.
uint64_t longest_row(double k, uint64_t sum) {
    const uint64_t kk = static_cast<uint64_t>(k);
    return std::min(kk, sum - kk) + 1;
}

// The frequencies capped at k and sorted into `scratch`; k at most their sum.
Sorted sort_frequencies(const double *freq, size_t all, double k, void *scratch) {
    uint64_t *sorted = static_cast<uint64_t *>(scratch);
    int n = 0;
    for (size_t i = 0; i < all; i++)
        if (freq[i] > 0)
            sorted[n++] = static_cast<uint64_t>(std::min(freq[i], k));
    std::sort(sorted, sorted + n);
    return Sorted{sorted, n, capped_sum(freq, all, k)};
}

template <class Num>
typename Num::Value count_by(bool ordered, const double *freq, size_t all, double k,
                             void *scratch) {
    using Value = typename Num::Value;
    if (k > static_cast<double>(capped_sum(freq, all, k)))
        return Num::zero();
    const Sorted s = sort_frequencies(freq, all, k, scratch);
    const size_t width = static_cast<size_t>(longest_row(k, s.sum));
    Value *row = reinterpret_cast<Value *>(static_cast<uint64_t *>(scratch) + all);
    Poll poll{0};
    const uint64_t kk = static_cast<uint64_t>(k);
    if (ordered)
        return arrangements<Num>(s.freq, s.n, kk, row, row + width, &poll);
    return combinations<Num>(s.freq, s.n, kk, row, row + width, row + 2 * width, &poll);
}

} // namespace

size_t multiset_count_bytes(bool ordered, const double *freq, size_t all, double k, bool wide) {
    const uint64_t sum = capped_sum(freq, all, k);
    const uint64_t width = k > static_cast<double>(sum) ? 1 : longest_row(k, sum);
    const uint64_t cell = wide ? sizeof(Wide) : sizeof(uint64_t);
    const uint64_t rows = ordered ? 2 : 3;
    if (width > (uint64_t(1) << 40))
        return SIZE_MAX;
    return static_cast<size_t>(all * sizeof(uint64_t) + rows * width * cell);
}

uint64_t multiset_count_capped(bool ordered, const double *freq, size_t all, double k,
                               void *scratch) {
    return count_by<Capped>(ordered, freq, all, k, scratch);
}

bool multiset_count_exact(bool ordered, const double *freq, size_t all, double k, void *scratch,
                          Wide *count) {
    *count = count_by<Exact>(ordered, freq, all, k, scratch);
    return !Exact::full(*count);
}
