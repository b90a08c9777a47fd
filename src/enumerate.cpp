// Combinatorial enumeration: combinations and sequences of k items drawn
// from n, one per column of a k-row integer matrix.
//
// Two faces share the kernels.  The .C entry points write a whole listing of
// the 0-based items into the caller's `out`, exactly k * count integers and
// nothing else; calls with no valid meaning (k < 1, a negative n, n < 1 where
// an item is needed, k > n for subsets) return before allocating or writing.
// The .Call entry points allocate the R matrix themselves and write the
// 1-based items straight into it: the whole listing, a contiguous slice of it
// or the columns at given positions, on one thread or several.
//
// Each listing has one order, the one the .C entry points write: decreasing
// colexicographic for combinations, a count-down in base n for sequences with
// replacement, recursive exchange for sequences of distinct items.  A slice
// starts by unranking its first column, so no column before it is walked.

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "enumerate.h"
#include "interrupt.h"

using std::size_t;
using std::uint32_t;
using std::uint64_t;

namespace {

// ---------------------------------------------------------------------------
// Count-downs: combinations without and with replacement, and sequences with
// replacement.  The current tuple starts at the largest column; each step
// lowers the lowest row that can still go down and refills the rows beneath
// it as high as they may go.  The three differ only in these rules.  Values
// carry the item offset (0 for .C, 1 for R), so the kernels write final items.

// k-subsets: rows strictly increasing, row i within i .. n-k+i.
struct Subsets {
    int n, k, base;
    int first(int j) const { return n - k + j + base; }
    int least(int i) const { return i + base; }
    // Consecutive values ending just below the lowered row i.
    int refill(int top, int i, int j) const { return top - (i - j); }
};

// k-multisets: rows non-decreasing, every row within 0 .. n-1.
struct Multisets {
    int n, k, base;
    int first(int) const { return n - 1 + base; }
    int least(int) const { return base; }
    int refill(int top, int, int) const { return top; }
};

// Base-n numbers whose least significant digit is row 0, from all n-1 down
// to all 0.
struct Sequences {
    int n, k, base;
    int first(int) const { return n - 1 + base; }
    int least(int) const { return base; }
    // A borrow wraps the lower digits to the top.
    int refill(int, int, int) const { return n - 1 + base; }
};

// Kernels come in two builds: K = 0 reads k at run time; K = k fixes the
// number of rows at compile time, so that a column's unchanging rows stay in
// registers and are stored with a few wide moves.  Builds exist for k up to
// kFixedRows = 12, which covers every listing of distinct items that fits in
// memory (13! columns do not).

// Calls kernel(std::integral_constant<int, K>()) with K = k for k up to
// kFixedRows, K = 0 otherwise.
constexpr int kFixedRows = 12;

template <int K = kFixedRows, class Kernel>
auto with_rows(int k, Kernel kernel) {
    if constexpr (K == 0) {
        return kernel(std::integral_constant<int, 0>());
    } else {
        if (k == K)
            return kernel(std::integral_constant<int, K>());
        return with_rows<K - 1>(k, kernel);
    }
}

// The first k - drop rows of a column, which stay put while the rows below
// change.  With K fixed they are copied into the object, which the stores
// into `out` cannot alias, so they stay in registers.
template <int K, int drop>
class StayingRows {
  public:
    StayingRows(const int *rows, int k) : rows_(rows), count_(K ? K - drop : k - drop) {
        if constexpr (K != 0)
            std::copy(rows, rows + (K - drop), copy_);
    }
    int *put(int *out) const {
        const int *rows = K ? copy_ : rows_;
        for (int j = 0; j < count_; j++)
            out[j] = rows[j];
        return out + count_;
    }

  private:
    int copy_[K > drop ? K - drop : 1];
    const int *rows_;
    int count_;
};

// The innermost loop of every count-down: `run` columns whose row 0 counts
// down from tuple[0] while rows 1 .. k-1 keep tuple[1 .. k-1].
template <int K>
int *write_run(int *out, const int *tuple, int k, size_t run) {
    const StayingRows<K, 1> rest(tuple + 1, k);
    int top = tuple[0];
    for (size_t c = 0; c < run; c++) {
        *out++ = top--;
        out = rest.put(out);
    }
    return out;
}

// Writes up to `ncols` columns, the first being `tuple`, stepping down after
// each; stops early after the smallest.  Returns the end of what it wrote.
template <int K, class Rule>
int *count_down_rows(const Rule &rule, int *tuple, int *out, size_t ncols) {
    const int k = K ? K : rule.k;
    for (;;) {
        const size_t run =
            std::min(static_cast<size_t>(tuple[0] - rule.least(0)) + 1, ncols);
        out = write_run<K>(out, tuple, k, run);
        ncols -= run;
        if (ncols == 0)
            return out;
        // Row 0 is at its least value: lower the lowest row above it that
        // can still go down.
        int i = 1;
        while (i < k && tuple[i] <= rule.least(i))
            i++;
        if (i == k)
            return out; // that was the smallest
        const int top = --tuple[i];
        for (int j = i - 1; j >= 0; j--)
            tuple[j] = rule.refill(top, i, j);
    }
}

template <class Rule>
int *count_down(const Rule &rule, int *tuple, int *out, size_t ncols) {
    return with_rows(rule.k, [&](auto rows) {
        return count_down_rows<decltype(rows)::value>(rule, tuple, out, ncols);
    });
}

template <class Rule>
void count_down_all(const Rule &rule, int *out) {
    // Every row is set before it is read: the zero fill is not relied on.
    int *tuple = static_cast<int *>(R_chk_calloc(static_cast<size_t>(rule.k), sizeof(int)));
    for (int j = 0; j < rule.k; j++)
        tuple[j] = rule.first(j);
    count_down(rule, tuple, out, SIZE_MAX);
    R_chk_free(tuple);
}

// ---------------------------------------------------------------------------
// Sequences of distinct items: recursive exchange.  Row `depth` takes each of
// pool[depth .. n-1] in turn; moving the chosen item to pool[depth] keeps the
// items still free in pool[depth+1 .. n-1] for the rows below, and the
// exchange back restores the entry order before the next choice.  That order
// of exchanges, not lexicographic order, is the column order callers see.
// The pool holds the items themselves, so it carries the item offset.

struct Exchange {
    int *pool;   // reordered and restored by the recursion
    int *prefix; // the rows placed above the bottom levels
    int n, k;
    int *out;    // where the next column goes
    size_t left; // columns still to write
};

// `start`, when given, holds the first column's choice at each depth
// (0 for pool[depth]) and applies to the first path down only.
int first_choice(const int *start, int depth) { return depth + (start ? start[depth] : 0); }

// The levels at the bottom of the recursion, where nearly all of its calls
// would be, run as plain loops: the last row alone, which takes each of
// pool[k-1 .. n-1] with no exchange of its own, or the last three rows.

template <int K>
void exchange_last(Exchange &x, const int *start) {
    const int k = K ? K : x.k, n = x.n, d = k - 1;
    const StayingRows<K, 1> head(x.prefix, k);
    const int *pool = x.pool;
    int *out = x.out;
    size_t left = x.left;
    for (int i = first_choice(start, d); i < n && left; i++, left--) {
        out = head.put(out);
        *out++ = pool[i];
    }
    x.out = out;
    x.left = left;
}

template <int K>
void exchange_last_three(Exchange &x, const int *start) {
    const int k = K ? K : x.k, n = x.n, d = k - 3;
    const StayingRows<K, 3> head(x.prefix, k);
    int *pool = x.pool, *out = x.out;
    size_t left = x.left;
    int j = first_choice(start, d + 1), l = first_choice(start, d + 2);
    for (int i = first_choice(start, d); i < n && left; i++) {
        const int a = pool[i];
        std::swap(pool[d], pool[i]);
        for (; j < n && left; j++) {
            const int b = pool[j];
            std::swap(pool[d + 1], pool[j]);
            for (; l < n && left; l++, left--) {
                out = head.put(out);
                out[0] = a;
                out[1] = b;
                out[2] = pool[l];
                out += 3;
            }
            std::swap(pool[d + 1], pool[j]);
            l = d + 2;
        }
        std::swap(pool[d], pool[i]);
        j = d + 1;
    }
    x.out = out;
    x.left = left;
}

template <int K>
void exchange_rows(Exchange &x, int depth, const int *start) {
    if (x.k - depth == 1) {
        exchange_last<K>(x, start);
        return;
    }
    if constexpr (K == 0 || K >= 3) {
        if (x.k - depth == 3) {
            exchange_last_three<K>(x, start);
            return;
        }
    }
    for (int i = first_choice(start, depth); i < x.n && x.left; i++) {
        x.prefix[depth] = x.pool[i];
        std::swap(x.pool[depth], x.pool[i]);
        exchange_rows<K>(x, depth + 1, start);
        std::swap(x.pool[depth], x.pool[i]);
        start = nullptr;
    }
}

void exchange(Exchange &x, int depth, const int *start) {
    with_rows(x.k, [&](auto rows) { exchange_rows<decltype(rows)::value>(x, depth, start); });
}

// The worker leaves the last sequence it wrote in `prefix`; the loops above
// do not keep it up, and `out` is never read back.  The last sequence takes
// the last choice, pool[n-1], at every depth: replay those exchanges on the
// restored pool, then undo them.
void leave_last_sequence(int *pool, int *prefix, int n, int k, int depth) {
    for (int d = depth; d < k; d++) {
        prefix[d] = pool[n - 1];
        std::swap(pool[d], pool[n - 1]);
    }
    for (int d = k - 1; d >= depth; d--)
        std::swap(pool[d], pool[n - 1]);
}

} // namespace

// ---------------------------------------------------------------------------
// The .C entry points.

void R_qv_combination_noreplace(int *out, int *n, int *k) {
    const int nn = *n, kk = *k;
    if (kk < 1 || kk > nn)
        return; // no subset of that size (a negative n included)
    count_down_all(Subsets{nn, kk, 0}, out);
}

void R_qv_combination_replace(int *out, int *n, int *k) {
    const int nn = *n, kk = *k;
    if (kk < 1 || nn < 1)
        return; // a k-row matrix of nothing, or no item to repeat
    count_down_all(Multisets{nn, kk, 0}, out);
}

void R_qv_permutation_replace(int *out, int *n, int *k) {
    const int nn = *n, kk = *k;
    if (kk < 1 || nn < 1)
        return;
    count_down_all(Sequences{nn, kk, 0}, out);
}

void R_qv_permutation_noreplace_sub(int *out, int *pool, int *prefix, int *pos,
                                    int n, int k, int depth) {
    // depth >= n: no item left to place.  depth < 0 or depth >= k: no row
    // of `prefix` to fill.  k > n: no sequence can be completed, so do not
    // walk the n! partial ones that would lead nowhere.
    if (depth < 0 || depth >= n || depth >= k || k > n)
        return;
    Exchange x{pool, prefix, n, k, out + *pos, SIZE_MAX};
    exchange(x, depth, nullptr);
    *pos = static_cast<int>(x.out - out);
    leave_last_sequence(pool, prefix, n, k, depth);
}

void R_qv_permutation_noreplace(int *out, int *n, int *k) {
    const int nn = *n, kk = *k;
    if (kk < 1 || nn < 0)
        return;
    // k > n is a valid call with no sequence: the worker writes nothing.
    int *prefix = static_cast<int *>(R_chk_calloc(static_cast<size_t>(kk), sizeof(int)));
    int *pool = static_cast<int *>(R_chk_calloc(static_cast<size_t>(nn), sizeof(int)));
    for (int i = 0; i < nn; i++)
        pool[i] = i;
    int pos = 0;
    R_qv_permutation_noreplace_sub(out, pool, prefix, &pos, nn, kk, 0);
    R_chk_free(pool);
    R_chk_free(prefix);
}

namespace {

// ---------------------------------------------------------------------------
// Counting and unranking in 64 bits, for listings of items that are ints
// (n below 2^31, so n + k stays below 2^33).  Columns are numbered from 0 in
// the listing's own order.  Larger listings are not numbered: kCountCap + 1
// stands for any count above kCountCap.

constexpr uint64_t kCountCap = (uint64_t(1) << 62) - 1;

// n choose j, exact when it is at most `cap`, otherwise cap + 1.
uint64_t choose_capped(uint64_t n, uint64_t j, uint64_t cap) {
    if (j > n)
        return 0;
    j = std::min(j, n - j);
    uint64_t c = 1; // C(n - j + t, t) after step t, at least 2^t
    for (uint64_t t = 1; t <= j; t++) {
        // c * f / t is exact; split as below it never forms c * f, and with
        // t < 63 (c passes the cap by then) r * f stays far from 2^64.
        const uint64_t f = n - j + t, q = c / t, r = c % t;
        if (q > cap / f)
            return cap + 1;
        c = q * f + r * f / t;
        if (c > cap)
            return cap + 1;
    }
    return c;
}

// factor(0) * factor(1) * ... * factor(terms - 1), capped like choose_capped;
// every factor is at least 1, and all but the last at least 2.
template <class Factor>
uint64_t product_capped(uint64_t terms, Factor factor) {
    uint64_t c = 1;
    for (uint64_t i = 0; i < terms; i++) {
        const uint64_t f = factor(i);
        if (c > kCountCap / f)
            return kCountCap + 1;
        c *= f;
    }
    return c;
}

enum class Family { subsets, multisets, sequences, distinct };

uint64_t listing_count(Family family, uint64_t n, uint64_t k) {
    switch (family) {
    case Family::subsets:
        return choose_capped(n, k, kCountCap);
    case Family::multisets: // the k-subsets of n + k - 1 items
        return k == 0 ? 1 : n == 0 ? 0 : choose_capped(n + k - 1, k, kCountCap);
    case Family::sequences:
        return k == 0 || n == 1 ? 1 : n == 0 ? 0 : product_capped(k, [n](uint64_t) { return n; });
    case Family::distinct:
        return k > n ? 0 : product_capped(k, [n](uint64_t i) { return n - i; });
    }
    return 0;
}

// Column `rank` of the k-subsets of 0 .. n-1 in decreasing colexicographic
// order, of which there are `count`.  Its rank in increasing order is
// count - 1 - rank = sum over rows i of C(row i, i + 1), so each row, from
// the last up, is the largest value whose binomial still fits.  Multisets
// of n items are the k-subsets of n + k - 1 items in the same order, with
// `spread` = 1 taking i off row i.
void unrank_colex(uint64_t n, int k, uint64_t count, uint64_t rank, int spread, int base,
                  int *tuple) {
    uint64_t rest = count - 1 - rank, above = n;
    for (int i = k - 1; i >= 0; i--) {
        const uint64_t j = static_cast<uint64_t>(i) + 1;
        uint64_t lo = static_cast<uint64_t>(i), hi = above - 1; // C(i, i + 1) = 0
        while (lo < hi) {
            const uint64_t mid = lo + (hi - lo + 1) / 2;
            if (choose_capped(mid, j, rest) <= rest)
                lo = mid;
            else
                hi = mid - 1;
        }
        rest -= choose_capped(lo, j, rest);
        tuple[i] = static_cast<int>(lo - static_cast<uint64_t>(spread * i)) + base;
        above = lo;
    }
}

// Column `rank` holds the base-n digits of count - 1 - rank, row 0 least
// significant.
void unrank_sequence(uint64_t n, int k, uint64_t count, uint64_t rank, int base, int *tuple) {
    uint64_t value = count - 1 - rank;
    for (int i = 0; i < k; i++) {
        tuple[i] = static_cast<int>(value % n) + base;
        value /= n;
    }
}

// The exchange makes row d's choice a digit in a mixed radix: each choice at
// depth d heads (n-d-1)! / (n-k)! columns whatever the pool holds, so rank is
// the sum of digit[d] times that block size.
void unrank_exchange(uint64_t n, int k, uint64_t rank, int *digit) {
    uint64_t block = 1;
    for (int d = 1; d < k; d++)
        block *= n - static_cast<uint64_t>(d);
    for (int d = 0; d < k; d++) {
        digit[d] = static_cast<int>(rank / block);
        rank %= block;
        if (d + 1 < k)
            block /= n - static_cast<uint64_t>(d) - 1;
    }
}

// ---------------------------------------------------------------------------
// Counts as doubles for count_combinations() and count_permutations():
// exact integer arithmetic, rounded once at the end to the nearest double.
// Every loop below multiplies a growing value by factors of the form
// x + s or x - s (x a whole double, s small), so it stops as soon as the
// value passes 2^1025, beyond the largest double; no product then needs
// more than kWideDigits 32-bit digits.

constexpr int kWideDigits = 66;
constexpr int kWideStop = 1026; // bits: the value is then past every double

struct Wide {
    uint32_t d[kWideDigits]; // little endian
    int used;                // digits in use; d[used ..] are zero
};

int wide_bits(const Wide &a) {
    if (a.used == 0)
        return 0;
    int bits = 32 * (a.used - 1);
    for (uint32_t top = a.d[a.used - 1]; top; top >>= 1)
        bits++;
    return bits;
}

void wide_trim(Wide &a) {
    while (a.used > 0 && a.d[a.used - 1] == 0)
        a.used--;
}

// A whole double below 2^1024, exactly.
Wide wide_of(double x) {
    Wide a{};
    int exponent;
    const double fraction = std::frexp(x, &exponent); // x = fraction * 2^exponent
    uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
    int shift = exponent - 53;
    if (shift < 0) { // x < 2^53: the mantissa holds it with spare low zeros
        mantissa >>= -shift;
        shift = 0;
    }
    const int digit = shift / 32, bit = shift % 32;
    const uint64_t low = mantissa << bit, high = bit ? mantissa >> (64 - bit) : 0;
    a.d[digit] = static_cast<uint32_t>(low);
    a.d[digit + 1] = static_cast<uint32_t>(low >> 32);
    a.d[digit + 2] = static_cast<uint32_t>(high);
    a.used = digit + 3;
    wide_trim(a);
    return a;
}

Wide wide_plus(Wide a, uint32_t s) {
    uint64_t carry = s;
    for (int i = 0; carry; i++) {
        carry += a.d[i];
        a.d[i] = static_cast<uint32_t>(carry);
        carry >>= 32;
        a.used = std::max(a.used, i + 1);
    }
    return a;
}

// a - s for a >= s.
Wide wide_minus(Wide a, uint32_t s) {
    uint64_t borrow = s;
    for (int i = 0; borrow; i++) {
        const uint64_t digit = a.d[i];
        a.d[i] = static_cast<uint32_t>(digit - borrow);
        borrow = digit < borrow ? 1 : 0;
    }
    wide_trim(a);
    return a;
}

// a * b; the caller keeps both below 2^kWideStop.
Wide wide_times(const Wide &a, const Wide &b) {
    Wide p{};
    for (int i = 0; i < a.used; i++) {
        uint64_t carry = 0;
        for (int j = 0; j < b.used; j++) {
            carry += static_cast<uint64_t>(a.d[i]) * b.d[j] + p.d[i + j];
            p.d[i + j] = static_cast<uint32_t>(carry);
            carry >>= 32;
        }
        p.d[i + b.used] = static_cast<uint32_t>(carry);
    }
    p.used = a.used + b.used;
    wide_trim(p);
    return p;
}

// a / s for an s that divides a.
Wide wide_over(Wide a, uint32_t s) {
    uint64_t rest = 0;
    for (int i = a.used - 1; i >= 0; i--) {
        rest = (rest << 32) | a.d[i];
        a.d[i] = static_cast<uint32_t>(rest / s);
        rest %= s;
    }
    wide_trim(a);
    return a;
}

// The nearest double, ties to even: the top 64 bits with every lower bit
// folded into the last of them round exactly as the whole number does.
double wide_double(const Wide &a) {
    const int bits = wide_bits(a);
    if (bits >= kWideStop)
        return R_PosInf;
    uint64_t top = 0;
    bool sticky = false;
    for (int i = bits - 1, taken = 0; i >= 0; i--, taken++) {
        const bool bit = (a.d[i / 32] >> (i % 32)) & 1u;
        if (taken < 64)
            top = (top << 1) | bit;
        else
            sticky = sticky || bit;
    }
    if (sticky)
        top |= 1;
    return std::ldexp(static_cast<double>(top), std::max(bits - 64, 0));
}

// value * factor(1) / 1 * factor(2) / 2 ... up to `terms`, each quotient a
// binomial C(m + t, t) that never decreases.
template <class Factor>
double binomial_double(double terms, Factor factor) {
    Wide value = wide_of(1);
    for (uint32_t t = 1; t <= terms && wide_bits(value) < kWideStop; t++)
        value = wide_over(wide_times(value, factor(t)), t);
    return wide_double(value);
}

// factor(0) * factor(1) * ... up to `terms`, every factor at least 1.
template <class Factor>
double product_double(double terms, Factor factor) {
    Wide value = wide_of(1);
    for (uint32_t i = 0; i < terms && wide_bits(value) < kWideStop; i++)
        value = wide_times(value, factor(i));
    return wide_double(value);
}

// C(n, k) from its shorter side j: the product of (n - j + t) / t.  When k
// is the longer side, n - k is exact (k >= n / 2) and n - j + t = k + t.
// Past about a thousand on both sides it is far beyond every double.
double choose_double(double n, double k) {
    if (k > n)
        return 0;
    if (k <= n - k) {
        if (k > kWideStop)
            return R_PosInf;
        const Wide whole = wide_of(n);
        const uint32_t j = static_cast<uint32_t>(k);
        return binomial_double(k, [&](uint32_t t) { return wide_minus(whole, j - t); });
    }
    if (n - k > kWideStop)
        return R_PosInf;
    const Wide longer = wide_of(k);
    return binomial_double(n - k, [&](uint32_t t) { return wide_plus(longer, t); });
}

// C(n + k - 1, k), the k-multisets of n items: the shorter side is k or n - 1.
double multichoose_double(double n, double k) {
    if (k == 0)
        return 1;
    if (n == 0)
        return 0;
    if (k <= n - 1) {
        if (k > kWideStop)
            return R_PosInf;
        const Wide whole = wide_of(n); // n - 1 + t
        return binomial_double(k, [&](uint32_t t) { return wide_plus(whole, t - 1); });
    }
    if (n - 1 > kWideStop)
        return R_PosInf;
    const Wide longer = wide_of(k);
    return binomial_double(n - 1, [&](uint32_t t) { return wide_plus(longer, t); });
}

// n^k, with 0^0 = 1.
double power_double(double n, double k) {
    if (k == 0 || n == 1)
        return 1;
    if (n == 0)
        return 0;
    const Wide base = wide_of(n);
    return product_double(k, [&](uint32_t) { return base; });
}

// n (n - 1) ... (n - k + 1), none when k > n.
double falling_double(double n, double k) {
    if (k > n)
        return 0;
    const Wide whole = wide_of(n);
    return product_double(k, [&](uint32_t i) { return wide_minus(whole, i); });
}

} // namespace

namespace {

// ---------------------------------------------------------------------------
// The .Call faces.  Arguments come from the R functions, which give classed
// errors; the checks here only keep a direct call from reaching memory it
// should not, and come before anything is allocated.

// Positions are doubles: whole numbers are exact, neighbours included, up
// to 2^53.
constexpr double kMaxPosition = 9007199254740992.0;

// Elements per chunk: the R thread polls for Ctrl-C between its chunks, and
// a slice or a thread starts each chunk by unranking its first column.
constexpr size_t kChunkElements = size_t(1) << 20;
// Positions given one by one are each unranked, so their chunks are shorter.
constexpr size_t kIndexChunkColumns = size_t(1) << 14;
// Results from this size on get the huge-page advice.
constexpr size_t kHugeAdviceBytes = size_t(1) << 22;

double whole_arg(SEXP x, const char *what, double most) {
    const double v = XLENGTH(x) == 1 ? Rf_asReal(x) : R_NaReal;
    if (!(v >= 0 && v <= most && v == std::floor(v)))
        Rf_error("`%s` must be a whole number from 0 to %.0f", what, most);
    return v;
}

bool flag_arg(SEXP x, const char *what) {
    const int v = XLENGTH(x) == 1 ? Rf_asLogical(x) : NA_LOGICAL;
    if (v == NA_LOGICAL)
        Rf_error("`%s` must be TRUE or FALSE", what);
    return v != 0;
}

struct Scratch {
    int *tuple;  // the current column; the exchange's prefix
    int *pool;   // the exchange's items, 1 .. n
    int *digits; // the exchange's choices at each depth
};

struct Job {
    Family family;
    int n, k;
    uint64_t count;       // columns of the whole listing
    uint64_t first;       // rank of the result's column 0, without `index`
    const double *index;  // 1-based positions of the result's columns, or null
    int *out;
    size_t ncols;         // columns of the result
    size_t chunk;         // columns per chunk
    size_t chunks;
    std::atomic<size_t> next; // the next chunk to claim
    std::atomic<bool> stop;   // set when R jumps out of a poll
};

// Writes the m columns from `rank` on, starting from their first tuple.
void fill_from(const Job &job, const Scratch &s, uint64_t rank, int *out, size_t m) {
    const int n = job.n, k = job.k;
    switch (job.family) {
    case Family::subsets:
        unrank_colex(n, k, job.count, rank, 0, 1, s.tuple);
        count_down(Subsets{n, k, 1}, s.tuple, out, m);
        return;
    case Family::multisets:
        unrank_colex(static_cast<uint64_t>(n) + k - 1, k, job.count, rank, 1, 1, s.tuple);
        count_down(Multisets{n, k, 1}, s.tuple, out, m);
        return;
    case Family::sequences:
        unrank_sequence(n, k, job.count, rank, 1, s.tuple);
        count_down(Sequences{n, k, 1}, s.tuple, out, m);
        return;
    case Family::distinct: {
        if (k == 1) { // one row: the items in ascending order, no pool needed
            for (size_t c = 0; c < m; c++)
                out[c] = static_cast<int>(rank + c) + 1;
            return;
        }
        unrank_exchange(n, k, rank, s.digits);
        Exchange x{s.pool, s.tuple, n, k, out, m};
        exchange(x, 0, s.digits);
        return;
    }
    }
}

void fill_chunk(const Job &job, const Scratch &s, size_t chunk) {
    const size_t begin = chunk * job.chunk, end = std::min(job.ncols, begin + job.chunk);
    const size_t k = static_cast<size_t>(job.k);
    if (!job.index) {
        fill_from(job, s, job.first + begin, job.out + begin * k, end - begin);
        return;
    }
    // Runs of consecutive positions are written as slices.
    for (size_t c = begin; c < end;) {
        size_t e = c + 1;
        while (e < end && job.index[e] == job.index[e - 1] + 1)
            e++;
        fill_from(job, s, static_cast<uint64_t>(job.index[c]) - 1, job.out + c * k, e - c);
        c = e;
    }
}

// The workers of a job.  The threads live in R_alloc'd room rather than in
// a std::vector, whose destructor R's jump would skip; threads[0, started)
// are running until joined.
struct Crew {
    Job *job;
    std::thread *threads;
    int started;
};

void join_crew(Crew &crew) {
    for (int t = 0; t < crew.started; t++) {
        crew.threads[t].join();
        crew.threads[t].~thread();
    }
    crew.started = 0;
}

// Should R jump out of a poll: every worker stops after its chunk and is
// joined before the jump goes on (their scratch and the result are R's).
void stop_crew(void *data) {
    Crew &crew = *static_cast<Crew *>(data);
    crew.job->stop.store(true);
    join_crew(crew);
}

// Writes `chunk` and every chunk it can claim after it, until none is left
// or the job is stopped.  Only the R thread, which has the crew, polls.
void work(Job &job, Scratch s, Crew *crew, size_t chunk) {
    while (chunk < job.chunks && !job.stop.load(std::memory_order_relaxed)) {
        fill_chunk(job, s, chunk);
        if (crew)
            poll_interrupt(stop_crew, crew);
        chunk = job.next.fetch_add(1, std::memory_order_relaxed);
    }
}

void worker(Job &job, Scratch s) { work(job, s, nullptr, job.next.fetch_add(1)); }

// Runs the job on the R thread and up to `threads` - 1 workers, which never
// call R.  Every worker has been joined when it returns, and when R jumps
// out of it.
void run(Job &job, const Scratch *scratch, int threads) {
    // The R thread claims the first chunk before any worker exists, so it
    // always polls at least once.
    const size_t first = job.next.fetch_add(1);
    void *room = R_alloc(static_cast<size_t>(threads), sizeof(std::thread));
    Crew crew = {&job, static_cast<std::thread *>(room), 0};
    for (int t = 1; t < threads; t++) {
        try {
            new (&crew.threads[crew.started]) std::thread(worker, std::ref(job), scratch[t]);
        } catch (...) {
            // The system gave fewer threads than asked: the chunks of the
            // missing ones go to the others.
            break;
        }
        crew.started++;
    }
    work(job, scratch[0], &crew, first);
    join_crew(crew);
}

// A fresh large vector is backed by pages the kernel zeroes on first touch;
// asking for huge pages makes that 512 times fewer faults (2 MB, not 4 KB,
// per fault).  Advice only: where it is refused or unknown nothing changes.
void advise_huge_pages(int *data, size_t elements) {
#if defined(MADV_HUGEPAGE)
    const size_t bytes = elements * sizeof(int);
    if (bytes < kHugeAdviceBytes)
        return;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)elements;
#endif
}

int *r_alloc_ints(size_t count) {
    return reinterpret_cast<int *>(R_alloc(count, sizeof(int)));
}

// Fills `out` by the job's chunks.  Scratch comes from R_alloc, so R
// reclaims it whatever happens.
void fill_listing(Family family, int n, int k, uint64_t count, uint64_t first,
                  const double *index, int *out, size_t ncols, double threads) {
    const size_t per_chunk = std::max<size_t>(1, kChunkElements / static_cast<size_t>(k));
    const size_t chunk = index ? std::min(per_chunk, kIndexChunkColumns) : per_chunk;
    const size_t chunks = (ncols + chunk - 1) / chunk;
    const int used = static_cast<int>(std::min<double>(threads, static_cast<double>(chunks)));
    const bool exchanges = family == Family::distinct && k > 1;
    Scratch *scratch = reinterpret_cast<Scratch *>(
        R_alloc(static_cast<size_t>(used), sizeof(Scratch)));
    for (int t = 0; t < used; t++) {
        scratch[t].tuple = r_alloc_ints(static_cast<size_t>(k));
        scratch[t].pool = scratch[t].digits = nullptr;
        if (exchanges) {
            scratch[t].pool = r_alloc_ints(static_cast<size_t>(n));
            scratch[t].digits = r_alloc_ints(static_cast<size_t>(k));
            for (int i = 0; i < n; i++)
                scratch[t].pool[i] = i + 1;
        }
    }
    Job job{family, n, k, count, first, index, out, ncols, chunk, chunks, {0}, {false}};
    run(job, scratch, used);
}

bool is_position(double p, double most) { return p >= 1 && p <= most && p == std::floor(p); }

SEXP list_columns(Family family, SEXP n_arg, SEXP k_arg, SEXP from_arg, SEXP to_arg,
                  SEXP index, SEXP threads_arg) {
    const int n = static_cast<int>(whole_arg(n_arg, "n", INT_MAX));
    const int k = static_cast<int>(whole_arg(k_arg, "k", INT_MAX));
    const double threads = whole_arg(threads_arg, "threads", R_PosInf);
    if (threads < 1)
        Rf_error("`threads` must be at least 1");
    const uint64_t count =
        listing_count(family, static_cast<uint64_t>(n), static_cast<uint64_t>(k));
    if (count > kCountCap)
        Rf_error("a listing of more than %.0f columns is not numbered",
                 static_cast<double>(kCountCap));
    const double most = std::min(kMaxPosition, static_cast<double>(count));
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

    SEXP result = PROTECT(Rf_allocMatrix(INTSXP, k, static_cast<int>(ncols)));
    const size_t elements = static_cast<size_t>(k) * ncols;
    if (elements > 0) {
        advise_huge_pages(INTEGER(result), elements);
        fill_listing(family, n, k, count, first, positions, INTEGER(result), ncols, threads);
    }
    UNPROTECT(1);
    return result;
}

Family family_of(SEXP ordered, SEXP replace) {
    const bool sequences = flag_arg(ordered, "ordered"), repeats = flag_arg(replace, "replace");
    if (sequences)
        return repeats ? Family::sequences : Family::distinct;
    return repeats ? Family::multisets : Family::subsets;
}

} // namespace

SEXP R_qv_enumerate(SEXP ordered, SEXP n, SEXP k, SEXP replace, SEXP from, SEXP to,
                    SEXP index, SEXP threads) {
    return list_columns(family_of(ordered, replace), n, k, from, to, index, threads);
}

SEXP R_qv_count(SEXP ordered, SEXP n_arg, SEXP k_arg, SEXP replace) {
    const double n = whole_arg(n_arg, "n", DBL_MAX), k = whole_arg(k_arg, "k", DBL_MAX);
    switch (family_of(ordered, replace)) {
    case Family::subsets: return Rf_ScalarReal(choose_double(n, k));
    case Family::multisets: return Rf_ScalarReal(multichoose_double(n, k));
    case Family::sequences: return Rf_ScalarReal(power_double(n, k));
    case Family::distinct: return Rf_ScalarReal(falling_double(n, k));
    }
    return R_NilValue;
}
