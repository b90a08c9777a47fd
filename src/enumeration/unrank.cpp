// Positions in the enumeration's listings, both ways, and random ones; see
// unrank.h.

#define R_NO_REMAP
#include <R.h>
#include <R_ext/Random.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "counts.h"
#include "../host/interrupt.h"
#include "unrank.h"

using std::size_t;
using std::uint64_t;

namespace {

// Tables past this many elements (2 MB) cost more to build than they save.
constexpr size_t kTableElements = size_t(1) << 18;

uint64_t binomial(const Binomials &b, uint64_t m, uint64_t j, uint64_t cap) {
    return b.table ? b.table[(j - 1) * b.items + m] : choose_capped(m, j, cap);
}

// A value of R's (a double) as a 0-based item below n, or -1.
int64_t item_of(double value, int base, uint64_t n) {
    const double v = value - base;
    if (!(v >= 0 && v < static_cast<double>(n) && v == std::floor(v)))
        return -1;
    return static_cast<int64_t>(v);
}

} // namespace

// ---------------------------------------------------------------------------
// Combinations.  The column's rank in increasing colexicographic order is
// count - 1 - rank = sum over rows i of C(row i, i + 1), so each row, from
// the last up, is the largest value whose binomial still fits.

size_t binomial_table_size(uint64_t items, int k) {
    const uint64_t elements = items * static_cast<uint64_t>(k);
    return elements <= kTableElements ? static_cast<size_t>(elements) : 0;
}

void fill_binomial_table(uint64_t items, int k, uint64_t *table) {
    for (uint64_t m = 0; m < items; m++)
        table[m] = m; // C(m, 1)
    for (int j = 2; j <= k; j++) {
        uint64_t *row = table + static_cast<uint64_t>(j - 1) * items;
        const uint64_t *shorter = row - items; // C(., j - 1)
        row[0] = 0;
        for (uint64_t m = 1; m < items; m++) // C(m, j) = C(m-1, j) + C(m-1, j-1)
            row[m] = std::min(row[m - 1] + shorter[m - 1], kCountCap + 1);
    }
}

ColexCursor colex_cursor(uint64_t items, int k, uint64_t count, uint64_t rank) {
    return ColexCursor{count - 1 - rank, items, k};
}

void colex_rows(ColexCursor &c, int rows, const Binomials &binomials, int spread, int base,
                int *block) {
    const int lowest = c.row - rows;
    for (int i = c.row - 1; i >= lowest; i--) {
        const uint64_t j = static_cast<uint64_t>(i) + 1;
        // The largest m in i .. above-1 with C(m, j) <= rest; C(i, j) = 0
        // always fits.  Halving a range that keeps the answer in it.
        uint64_t m = static_cast<uint64_t>(i);
        if (c.rest > 0) {
            for (uint64_t len = c.above - m; len > 1;) {
                const uint64_t half = len / 2;
                if (binomial(binomials, m + half, j, c.rest) <= c.rest)
                    m += half;
                len -= half;
            }
            c.rest -= binomial(binomials, m, j, c.rest);
        }
        block[i - lowest] = static_cast<int>(m - static_cast<uint64_t>(spread * i)) + base;
        c.above = m;
    }
    c.row -= rows;
}

void unrank_colex(uint64_t items, int k, uint64_t count, uint64_t rank,
                  const Binomials &binomials, int spread, int base, int *tuple) {
    ColexCursor cursor = colex_cursor(items, k, count, rank);
    colex_rows(cursor, k, binomials, spread, base, tuple);
}

bool rank_colex(uint64_t n, int k, uint64_t count, const Binomials &binomials, int spread,
                int base, const double *column, uint64_t *rank) {
    uint64_t increasing = 0;
    int64_t before = -1;
    for (int i = 0; i < k; i++) {
        const int64_t v = item_of(column[i], base, n);
        if (v < 0 || v < before + 1 - spread)
            return false;
        before = v;
        const uint64_t m = static_cast<uint64_t>(v) + static_cast<uint64_t>(spread * i);
        increasing += binomial(binomials, m, static_cast<uint64_t>(i) + 1, kCountCap);
    }
    *rank = count - 1 - increasing;
    return true;
}

// ---------------------------------------------------------------------------
// Sequences with repeats.

SequenceCursor sequence_cursor(uint64_t count, uint64_t rank) {
    return SequenceCursor{count - 1 - rank, 0};
}

void sequence_rows(SequenceCursor &c, int rows, uint64_t n, int base, int *block) {
    int i = 0;
    for (; i < rows && c.value > 0; i++) {
        block[i] = static_cast<int>(c.value % n) + base;
        c.value /= n;
    }
    std::fill(block + i, block + rows, base); // the leading zero digits
    c.row += rows;
}

void unrank_sequence(uint64_t n, int k, uint64_t count, uint64_t rank, int base, int *tuple) {
    SequenceCursor cursor = sequence_cursor(count, rank);
    sequence_rows(cursor, k, n, base, tuple);
}

bool rank_sequence(uint64_t n, int k, uint64_t count, int base, const double *column,
                   uint64_t *rank) {
    uint64_t value = 0;
    for (int i = k - 1; i >= 0; i--) {
        const int64_t v = item_of(column[i], base, n);
        if (v < 0)
            return false;
        value = value * n + static_cast<uint64_t>(v);
    }
    *rank = count - 1 - value;
    return true;
}

// ---------------------------------------------------------------------------
// Sequences of distinct items: rank is the sum of digit[d] times the
// columns each choice at depth d heads.

namespace {

uint64_t first_block(uint64_t n, int k) {
    uint64_t block = 1;
    for (int d = 1; d < k; d++)
        block *= n - static_cast<uint64_t>(d);
    return block;
}

} // namespace

void distinct_digits(uint64_t n, int k, uint64_t rank, int *digit) {
    uint64_t block = first_block(n, k);
    for (int d = 0; d < k; d++) {
        digit[d] = static_cast<int>(rank / block);
        rank %= block;
        if (d + 1 < k)
            block /= n - static_cast<uint64_t>(d) - 1;
    }
}

bool next_prefix(int n, int k, int *digit) {
    // A mixed-radix increment of the rows above the last, digit d below n - d.
    digit[k - 1] = 0;
    int d = k - 2;
    while (d >= 0 && ++digit[d] >= n - d)
        digit[d--] = 0;
    return d >= 0;
}

// The exchange order.

namespace {

// The pool at some depth d as the places where it differs from 0 .. n-1.
// Places below d are never looked at again, so what was recorded there
// goes stale unseen; places from d on hold one record each at most.
struct MovedItems {
    int at[kMaxDistinctRows];
    int item[kMaxDistinctRows];
    int used;
};

int pool_item(const MovedItems &m, int place) {
    for (int t = 0; t < m.used; t++)
        if (m.at[t] == place)
            return m.item[t];
    return place;
}

void put_item(MovedItems &m, int place, int item) {
    for (int t = 0; t < m.used; t++)
        if (m.at[t] == place) {
            m.item[t] = item;
            return;
        }
    m.at[m.used] = place;
    m.item[m.used++] = item;
}

// Row d takes pool[i] and the exchange moves pool[d] to place i; place d
// is below every later depth.
int choose_item(MovedItems &m, int d, int i) {
    const int item = pool_item(m, i);
    if (i != d)
        put_item(m, i, pool_item(m, d));
    return item;
}

// The place of `item` in the pool at depth d, or -1 when rows above took it.
int place_of(const MovedItems &m, int d, int item) {
    bool displaced = false; // its own place holds another item
    for (int t = 0; t < m.used; t++) {
        if (m.at[t] < d)
            continue;
        if (m.item[t] == item)
            return m.at[t];
        displaced = displaced || m.at[t] == item;
    }
    return item >= d && !displaced ? item : -1;
}

} // namespace

void exchange_column(int k, const int *digit, int base, int *column) {
    MovedItems moved;
    moved.used = 0;
    for (int d = 0; d < k; d++)
        column[d] = choose_item(moved, d, d + digit[d]) + base;
}

int *exchange_runs(int n, int k, int *digit, int base, int *out, size_t ncols) {
    const int last = k - 1;
    while (ncols > 0) {
        MovedItems moved;
        moved.used = 0;
        int prefix[kMaxDistinctRows];
        for (int d = 0; d < last; d++)
            prefix[d] = choose_item(moved, d, d + digit[d]) + base;
        // The last row takes pool[last .. n-1] in turn: consecutive items
        // but at the places moved from, which are few.
        int places[kMaxDistinctRows], items[kMaxDistinctRows], few = 0;
        for (int t = 0; t < moved.used; t++)
            if (moved.at[t] >= last) {
                int s = few++;
                for (; s > 0 && places[s - 1] > moved.at[t]; s--) {
                    places[s] = places[s - 1];
                    items[s] = items[s - 1];
                }
                places[s] = moved.at[t];
                items[s] = moved.item[t];
            }
        int place = last + digit[last], next = 0;
        while (next < few && places[next] < place)
            next++;
        for (; place < n && ncols > 0; place++, ncols--) {
            int item = place;
            if (next < few && places[next] == place)
                item = items[next++];
            out = std::copy(prefix, prefix + last, out);
            *out++ = item + base;
        }
        if (place < n) {
            digit[last] = place - last;
            return out;
        }
        if (!next_prefix(n, k, digit))
            return out; // that was the last column
    }
    return out;
}

bool rank_exchange(uint64_t n, int k, int base, const double *column, uint64_t *rank) {
    if (static_cast<uint64_t>(k) > n)
        return false; // no sequence is that long (and its block sizes reach 0)
    MovedItems moved;
    moved.used = 0;
    uint64_t block = first_block(n, k), sum = 0;
    for (int d = 0; d < k; d++) {
        const int64_t v = item_of(column[d], base, n);
        const int place = v < 0 ? -1 : place_of(moved, d, static_cast<int>(v));
        if (place < 0)
            return false;
        sum += static_cast<uint64_t>(place - d) * block;
        choose_item(moved, d, place);
        if (d + 1 < k)
            block /= n - static_cast<uint64_t>(d) - 1;
    }
    *rank = sum;
    return true;
}

// Lexicographic order.  The items taken so far are kept ascending: the
// digit-th free item is the digit-th number once each taken one at or
// below it is stepped over.

namespace {

// The digit-th item free of the ascending taken[0 .. used-1], put among
// them.
int take_free(int *taken, int used, int digit) {
    int item = digit, t = 0;
    while (t < used && taken[t] <= item) {
        item++;
        t++;
    }
    for (int s = used; s > t; s--)
        taken[s] = taken[s - 1];
    taken[t] = item;
    return item;
}

} // namespace

void lexicographic_column(int k, const int *digit, int base, int *column, int *taken) {
    for (int d = 0; d < k; d++)
        column[d] = take_free(taken, d, digit[d]) + base;
}

bool rank_lexicographic(uint64_t n, int k, int base, const double *column, uint64_t *rank) {
    if (static_cast<uint64_t>(k) > n)
        return false;
    int taken[kMaxDistinctRows];
    uint64_t block = first_block(n, k), sum = 0;
    for (int d = 0; d < k; d++) {
        const int64_t v = item_of(column[d], base, n);
        if (v < 0)
            return false;
        int below = 0; // taken items less than v
        while (below < d && taken[below] < v)
            below++;
        if (below < d && taken[below] == v)
            return false; // a repeat
        sum += static_cast<uint64_t>(v - below) * block;
        take_free(taken, d, static_cast<int>(v) - below);
        if (d + 1 < k)
            block /= n - static_cast<uint64_t>(d) - 1;
    }
    *rank = sum;
    return true;
}

// ---------------------------------------------------------------------------
// Random positions, draw for draw those of sample.int(): R_unif_index per
// position; without repeats a partial Fisher-Yates shuffle of 0 .. count-1
// for small listings or samples of more than half of one, and otherwise
// draws again on a position already drawn, which a hash set of the drawn
// ones tells.

namespace {

// sample.int() shuffles listings up to this size, and draws again above.
constexpr double kShuffleMost = 1e7;
// Draws between two polls for Ctrl-C.
constexpr size_t kDrawsPerPoll = size_t(1) << 20;

enum class Draw { repeats, shuffle, fresh };

Draw draw_kind(double count, size_t size, bool replace) {
    if (replace || static_cast<double>(size) > count || size < 2)
        return Draw::repeats;
    if (count > kShuffleMost && static_cast<double>(size) <= count / 2)
        return Draw::fresh;
    return Draw::shuffle;
}

// Slots of the hash set for `size` positions: a power of two, at least
// twice as many.
size_t hash_slots(size_t size) {
    size_t slots = 16;
    while (slots < 2 * size)
        slots *= 2;
    return slots;
}

// True when `position` (1-based) was in `slots` already; puts it in if not.
bool seen_before(uint64_t *slots, size_t mask, uint64_t position) {
    size_t s = static_cast<size_t>((position * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    for (; slots[s] != 0; s = (s + 1) & mask)
        if (slots[s] == position)
            return true;
    slots[s] = position;
    return false;
}

void poll_now_and_then(size_t i, void (*release)(void *), void *release_data) {
    if ((i + 1) % kDrawsPerPoll == 0)
        poll_interrupt(release, release_data);
}

} // namespace

size_t sample_scratch_bytes(double count, size_t size, bool replace) {
    switch (draw_kind(count, size, replace)) {
    case Draw::repeats: return 0;
    case Draw::shuffle: return static_cast<size_t>(count) * sizeof(uint32_t);
    case Draw::fresh: return hash_slots(size) * sizeof(uint64_t);
    }
    return 0;
}

void sample_positions(double count, size_t size, bool replace, void *scratch, double *out,
                      void (*release)(void *), void *release_data) {
    switch (draw_kind(count, size, replace)) {
    case Draw::repeats:
        for (size_t i = 0; i < size; i++) {
            out[i] = R_unif_index(count) + 1;
            poll_now_and_then(i, release, release_data);
        }
        return;
    case Draw::shuffle: {
        // count < 2 * size <= 2^32 here, or at most kShuffleMost.
        uint32_t *left = static_cast<uint32_t *>(scratch);
        size_t n = static_cast<size_t>(count);
        for (size_t i = 0; i < n; i++)
            left[i] = static_cast<uint32_t>(i);
        for (size_t i = 0; i < size; i++) {
            const size_t j = static_cast<size_t>(R_unif_index(static_cast<double>(n)));
            out[i] = static_cast<double>(left[j]) + 1;
            left[j] = left[--n];
            poll_now_and_then(i, release, release_data);
        }
        return;
    }
    case Draw::fresh: {
        const size_t slots = hash_slots(size);
        uint64_t *drawn = static_cast<uint64_t *>(scratch);
        std::fill(drawn, drawn + slots, uint64_t(0));
        for (size_t i = 0; i < size; i++) {
            do
                out[i] = R_unif_index(count) + 1;
            while (seen_before(drawn, slots - 1, static_cast<uint64_t>(out[i])));
            poll_now_and_then(i, release, release_data);
        }
        return;
    }
    }
}
