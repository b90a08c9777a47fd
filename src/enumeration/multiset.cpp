// The kernels that list combinations and permutations of a multiset for the
// .Call faces (listing_face.cpp), from any column on and for any number of
// columns; see multiset.h.
//
// Items are indices into the Multiset, whose frequencies are all positive,
// so the item below another is always there to take.  The kernels keep the
// values they write beside the indices, so a column's unchanging rows are
// copied as they are.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "kernel_rows.h"
#include "multiset.h"

using std::size_t;

void least_submultiset(const Multiset &m, int *least) {
    for (int item = 0, row = 0; row < m.k; item++)
        for (int c = 0; c < m.freq[item] && row < m.k; c++)
            least[row++] = item;
}

namespace {

// ---------------------------------------------------------------------------
// Combinations, a count-down as those with and without replacement: row 0
// runs down to the first item while the rows above stay; then the lowest
// row above its least value goes down by one item and the rows beneath it
// are refilled as high as the copies left allow.  A row at item v sits on
// rows of items v and up, so all copies of the items below v are free: row
// i can go down to v - 1 exactly when the items up to v - 1 have i + 1
// copies, that is when v - 1 is at least the last column's row i.

template <int K>
int *submultiset_rows(const Multiset &m, const int *least, int *tuple, int *written, int *out,
                      size_t ncols) {
    const int k = K ? K : m.k;
    const int *value = m.value;
    for (;;) {
        const size_t whole = static_cast<size_t>(tuple[0]) + 1;
        const size_t run = std::min(whole, ncols);
        const StayingRows<K, 1> rest(written + 1, k);
        for (int top = tuple[0], end = top - static_cast<int>(run); top > end; top--) {
            *out++ = value[top];
            out = rest.put(out);
        }
        ncols -= run;
        if (run < whole) { // the next column is further down the run
            tuple[0] -= static_cast<int>(run);
            written[0] = value[tuple[0]];
            return out;
        }
        tuple[0] = 0;
        written[0] = value[0];
        int i = 1;
        while (i < k && tuple[i] <= least[i])
            i++;
        if (i == k)
            return out; // that was the last column
        int item = --tuple[i];
        written[i] = value[item];
        // Rows above i hold items past the new one: all its copies but
        // row i's are free.
        int copies = m.freq[item] - 1;
        for (int j = i - 1; j >= 0; j--) {
            while (copies == 0)
                copies = m.freq[--item];
            tuple[j] = item;
            written[j] = value[item];
            copies--;
        }
        if (ncols == 0)
            return out;
    }
}

// ---------------------------------------------------------------------------
// Permutations in lexicographic order.  The last row takes each free item
// in turn while the rows above stay; then, from the row above it up, the
// first row that can take a later free item does, and the rows below it
// take the free items in ascending order.

// The next free item after `after`, or n.
int next_free(const int *left, int n, int after) {
    int item = after + 1;
    while (item < n && left[item] == 0)
        item++;
    return item;
}

// Rows from..k-1 take the free items in ascending order.
void fill_ascending(const Multiset &m, int from, int *tuple, int *left, int *written) {
    int item = 0;
    for (int j = from; j < m.k; j++) {
        while (left[item] == 0)
            item++;
        tuple[j] = item;
        written[j] = m.value[item];
        left[item]--;
    }
}

// Steps to the next column from the one whose last row is free again;
// false after the last column.
bool next_arrangement(const Multiset &m, int *tuple, int *left, int *written) {
    for (int i = m.k - 2; i >= 0; i--) {
        left[tuple[i]]++;
        const int item = next_free(left, m.n, tuple[i]);
        if (item < m.n) {
            tuple[i] = item;
            written[i] = m.value[item];
            left[item]--;
            fill_ascending(m, i + 1, tuple, left, written);
            return true;
        }
    }
    return false;
}

template <int K>
int *arrangement_rows(const Multiset &m, int *tuple, int *left, int *written, int *out,
                      size_t ncols) {
    const int k = K ? K : m.k, last = k - 1;
    const int *value = m.value;
    for (;;) {
        left[tuple[last]]++;
        const StayingRows<K, 1> head(written, k);
        int item = tuple[last];
        for (; item < m.n; item = next_free(left, m.n, item)) {
            if (ncols == 0) { // the next column ends with this item
                tuple[last] = item;
                written[last] = value[item];
                left[item]--;
                return out;
            }
            out = head.put(out);
            *out++ = value[item];
            ncols--;
        }
        if (!next_arrangement(m, tuple, left, written))
            return out;
    }
}

// Permutations of the whole multiset, where every item is used up: the
// classic step to the next permutation, on the values themselves, which
// are ordered as the items.  No copy is left free.
template <int K>
int *whole_arrangement_rows(const Multiset &m, int *tuple, int *written, int *out, size_t ncols) {
    const int k = K ? K : m.k;
    int copy[K ? K : 1];
    int *a = K ? copy : written;
    if (K)
        std::copy(written, written + k, copy);
    bool more = true;
    for (; ncols > 0 && more; ncols--) {
        out = std::copy(a, a + k, out);
        int i = k - 2;
        while (i >= 0 && a[i] >= a[i + 1])
            i--;
        more = i >= 0;
        if (more) {
            int j = k - 1;
            while (a[j] <= a[i])
                j--;
            std::swap(a[i], a[j]);
            std::reverse(a + i + 1, a + k);
        }
    }
    if (K)
        std::copy(copy, copy + k, written);
    for (int j = 0; j < k; j++) // back to items, which the values are in order
        tuple[j] = static_cast<int>(std::lower_bound(m.value, m.value + m.n, written[j]) -
                                    m.value);
    return out;
}

bool whole_multiset(const Multiset &m) {
    std::int64_t sum = 0;
    for (int i = 0; i < m.n; i++)
        sum += m.freq[i];
    return sum == m.k;
}

} // namespace

int *submultiset_columns(const Multiset &m, const int *least, int *tuple, int *written, int *out,
                         size_t ncols) {
    if (ncols == 0)
        return out;
    return with_rows(m.k, [&](auto rows) {
        return submultiset_rows<decltype(rows)::value>(m, least, tuple, written, out, ncols);
    });
}

int *arrangement_columns(const Multiset &m, int *tuple, int *left, int *written, int *out,
                         size_t ncols) {
    if (ncols == 0)
        return out;
    if (whole_multiset(m))
        return with_rows(m.k, [&](auto rows) {
            return whole_arrangement_rows<decltype(rows)::value>(m, tuple, written, out, ncols);
        });
    return with_rows(m.k, [&](auto rows) {
        return arrangement_rows<decltype(rows)::value>(m, tuple, left, written, out, ncols);
    });
}
