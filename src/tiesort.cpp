// See tiesort.h.
//
// The host's rsort_with_index is R's Shell sort: increments h = 1, 4, 13,
// 40, ... from the first one above n / 9 down to 1, and for each h an
// insertion sort of every chain of positions c, c + h, c + 2h, ...  It is not
// stable, so the order it leaves equal keys in is its own, and that order is
// what the draws of tie-randomised ordering are applied to.
//
// Distinct keys: only one sorted order exists, and a radix sort finds it.
//
// Equal keys: the insertion sort of a chain is a stable sort of that chain,
// so a pass moves every element to c + h * r, where r is its rank in its
// chain by key and then by position.  Walking the elements in that order,
// which they are in once sorted by key with equal keys by position, gives
// every rank from one counter per chain; afterwards only the groups of equal
// keys need re-sorting by their new positions.  The last pass (h = 1) is a
// stable sort of everything, so the result is the elements in key order,
// equal keys in their order after the pass before.  That is a few linear
// passes per increment while equal keys are few; with many, re-sorting the
// groups would cost more than the host's own sort, which then does the job.

#define R_NO_REMAP
#include <R.h>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "interrupt.h"
#include "tiesort.h"

typedef std::uint64_t Key;
typedef std::uint32_t Pos;

// Below this length the host's sort is as fast as ours.
static const int FAST_MIN = 512;

// Six digits of 11 bits cover a key; 2048 counters per digit stay in cache.
static const int DIGIT_BITS = 11;
static const int DIGITS = 6;
static const int BUCKETS = 1 << DIGIT_BITS;

// Elements worth of work between two polls for Ctrl-C: a few milliseconds.
static const std::size_t POLL_WORK = std::size_t(1) << 21;

// Re-sorting the groups of equal keys may cost this many times n (counted
// as sum of g log2 g over groups of g) per pass before the host sorts instead.
static const double GROUP_BUDGET = 4.0;

static const Key SIGN = 0x8000000000000000ULL;
static const Key NAN_KEY = ~Key(0);
static const Key NEG_ZERO_KEY = ~SIGN, ZERO_KEY = SIGN;

// Order-preserving image of a double: negative numbers get all bits flipped,
// others the sign bit set, so unsigned order is numeric order.  It is
// one-to-one on numbers, which keeps their bits (-0 sits just below 0).
// Every NaN, NA included, maps to one key above +Inf: the host sort puts
// them after all numbers and holds them equal.
static inline Key key_of(double v) {
    if (v != v)
        return NAN_KEY;
    Key bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & SIGN) ? ~bits : bits | SIGN;
}

// The number whose key this is (not for NAN_KEY).
static inline double value_of(Key key) {
    Key bits = (key & SIGN) ? key & ~SIGN : ~key;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Neighbours in key order that the host sort holds equal.
static inline bool equal_keys(Key a, Key b) {
    return a == b || (a == NEG_ZERO_KEY && b == ZERO_KEY);
}

static inline int digit_of(Key key, int d) {
    return static_cast<int>((key >> (d * DIGIT_BITS)) & (BUCKETS - 1));
}

// Keys and original positions, twice, to sort between, and one histogram per
// digit; one block, so there is one thing to free.
struct Scratch {
    void *block;
    std::uint32_t *counts; // DIGITS x BUCKETS
    Key *keys[2];
    Pos *pos[2];
};

// Plain malloc, not the host's allocator: without the memory the host's sort,
// which needs none, still does the job, where an allocation error would not.
static bool take_scratch(Scratch *s, int n) {
    const std::size_t len = static_cast<std::size_t>(n);
    const std::size_t count_bytes = sizeof(std::uint32_t) * DIGITS * BUCKETS;
    s->block = std::malloc(count_bytes + 2 * len * (sizeof(Key) + sizeof(Pos)));
    if (!s->block)
        return false;
    char *p = static_cast<char *>(s->block);
    s->counts = reinterpret_cast<std::uint32_t *>(p);
    s->keys[0] = reinterpret_cast<Key *>(p + count_bytes);
    s->keys[1] = s->keys[0] + len;
    s->pos[0] = reinterpret_cast<Pos *>(s->keys[1] + len);
    s->pos[1] = s->pos[0] + len;
    return true;
}

struct Poll {
    bool on;
    std::size_t work; // elements handled since the last poll
};

// Whether Ctrl-C was asked for; polls once every POLL_WORK elements.
static bool stop_requested(Poll *poll, std::size_t done) {
    if (!poll->on)
        return false;
    poll->work += done;
    if (poll->work < POLL_WORK)
        return false;
    poll->work = 0;
    return interrupt_requested();
}

// Runs body(start, end) over [0, n) in chunks of POLL_WORK, polling after
// each; false when stopped.
template <class Body> static bool in_chunks(int n, Poll *poll, Body body) {
    const int chunk = static_cast<int>(POLL_WORK);
    for (int start = 0; start < n; start += chunk) {
        const int end = n - start > chunk ? start + chunk : n;
        body(start, end);
        if (stop_requested(poll, static_cast<std::size_t>(end - start)))
            return false;
    }
    return true;
}

// Many equal keys (a few distinct values, many NAs) are common and best left
// to the host: sorting a sample of about 4 sqrt(n) keys finds them almost
// always, before any other work.  -0 counts as 0 here.
static bool sample_has_equal(const double *x, int n, Key *buf) {
    const int k = std::min(n, 4 * static_cast<int>(std::sqrt(static_cast<double>(n))));
    for (int j = 0; j < k; j++) {
        const double v = x[static_cast<std::size_t>(j) * n / k];
        buf[j] = key_of(v == 0 ? 0.0 : v);
    }
    std::sort(buf, buf + k);
    return std::adjacent_find(buf, buf + k) != buf + k;
}

// ---- Radix sort of keys with their positions -------------------------------
//
// Most significant digit first while a range is larger than the cache holds,
// then least significant first within it, so that every element crosses main
// memory about twice whatever the number of digits.  Both kinds of pass are
// stable: equal keys stay in order of position.

// Ranges up to this many elements (12 bytes each, twice) are sorted in cache.
static const std::size_t LEAF = std::size_t(1) << 14;
static const std::size_t INSERTION_MAX = 32;

// Keys of x and their positions into buffer 0; *varying gets the bits in
// which the keys differ.
static bool load_keys(const double *x, int n, Scratch *s, Key *varying, Poll *poll) {
    Key *keys = s->keys[0];
    Pos *pos = s->pos[0];
    Key any = 0, all = ~Key(0);
    const bool done = in_chunks(n, poll, [&](int start, int end) {
        for (int i = start; i < end; i++) {
            const Key key = key_of(x[i]);
            any |= key;
            all &= key;
            keys[i] = key;
            pos[i] = static_cast<Pos>(i);
        }
    });
    *varying = any ^ all;
    return done;
}

static void move_range(Scratch *s, int from, int to, std::size_t lo, std::size_t n) {
    if (from == to)
        return;
    std::memcpy(s->keys[to] + lo, s->keys[from] + lo, n * sizeof(Key));
    std::memcpy(s->pos[to] + lo, s->pos[from] + lo, n * sizeof(Pos));
}

static void insertion_sort(Key *keys, Pos *pos, std::size_t n) {
    for (std::size_t i = 1; i < n; i++) {
        const Key k = keys[i];
        const Pos p = pos[i];
        std::size_t j = i;
        for (; j > 0 && keys[j - 1] > k; j--) {
            keys[j] = keys[j - 1];
            pos[j] = pos[j - 1];
        }
        keys[j] = k;
        pos[j] = p;
    }
}

// One stable counting pass of [lo, lo + n) from buffer `from` into the other
// buffer, on the digit of `bits` bits at `shift`, whose histogram is `counts`.
static bool scatter(Scratch *s, int from, std::size_t lo, std::size_t n, int shift, int bits,
                    const std::uint32_t *counts, Poll *poll) {
    std::uint32_t next[BUCKETS];
    std::uint32_t sum = 0;
    for (int b = 0; b < (1 << bits); b++) {
        next[b] = sum;
        sum += counts[b];
    }
    const Key mask = (Key(1) << bits) - 1;
    const Key *src = s->keys[from] + lo;
    const Pos *src_pos = s->pos[from] + lo;
    Key *dst = s->keys[1 - from] + lo;
    Pos *dst_pos = s->pos[1 - from] + lo;
    return in_chunks(static_cast<int>(n), poll, [&](int start, int end) {
        for (int i = start; i < end; i++) {
            const std::uint32_t to = next[(src[i] >> shift) & mask]++;
            dst[to] = src[i];
            dst_pos[to] = src_pos[i];
        }
    });
}

// Least significant digit first over the bits below `top` of a range that
// fits the cache, leaving it in buffer `to`.  Small ranges use small digits,
// whose counters cost less to sum.
static bool sort_leaf(Scratch *s, int in, int to, std::size_t lo, std::size_t n, int top,
                      Poll *poll) {
    const int bits = n >= 2048 ? DIGIT_BITS : 8;
    const int digits = (top + bits - 1) / bits, buckets = 1 << bits;
    const Key mask = Key(buckets - 1);
    std::uint32_t *counts = s->counts;
    std::memset(counts, 0, sizeof(std::uint32_t) * digits * buckets);
    const Key *keys = s->keys[in] + lo;
    for (std::size_t i = 0; i < n; i++)
        for (int d = 0; d < digits; d++)
            counts[d * buckets + ((keys[i] >> (d * bits)) & mask)]++;
    int from = in;
    for (int d = 0; d < digits; d++) {
        const std::uint32_t *c = counts + d * buckets;
        // A digit that every key shares would only copy them.
        if (c[(s->keys[from][lo] >> (d * bits)) & mask] == n)
            continue;
        if (!scatter(s, from, lo, n, d * bits, bits, c, poll))
            return false;
        from = 1 - from;
    }
    move_range(s, from, to, lo, n);
    return true;
}

// Sorts [lo, lo + n) of buffer `in` by the key bits below `top` (those above
// are the same throughout), leaving it in buffer `to`.  False when stopped.
static bool sort_range(Scratch *s, int in, int to, std::size_t lo, std::size_t n, int top,
                       Poll *poll) {
    if (n <= INSERTION_MAX) {
        insertion_sort(s->keys[in] + lo, s->pos[in] + lo, n);
        move_range(s, in, to, lo, n);
        return !stop_requested(poll, n);
    }
    if (n <= LEAF || top <= DIGIT_BITS)
        return sort_leaf(s, in, to, lo, n, top, poll);
    const int shift = top - DIGIT_BITS;
    std::uint32_t counts[BUCKETS] = {0};
    const Key *keys = s->keys[in] + lo;
    for (std::size_t i = 0; i < n; i++)
        counts[(keys[i] >> shift) & (BUCKETS - 1)]++;
    if (counts[(keys[0] >> shift) & (BUCKETS - 1)] == n)
        return sort_range(s, in, to, lo, n, shift, poll);
    if (!scatter(s, in, lo, n, shift, DIGIT_BITS, counts, poll))
        return false;
    for (int b = 0; b < BUCKETS; lo += counts[b], b++)
        if (counts[b] > 0 && !sort_range(s, 1 - in, to, lo, counts[b], shift, poll))
            return false;
    return true;
}

// Sorts the keys of x with their positions into buffer 0.
static bool radix_sort(const double *x, int n, Scratch *s, Poll *poll) {
    Key varying;
    if (!load_keys(x, n, s, &varying, poll))
        return false;
    int top = 0; // one above the highest bit in which keys differ
    for (; varying; varying >>= 1)
        top++;
    return sort_range(s, 0, 0, 0, static_cast<std::size_t>(n), top, poll);
}

// ---- The host's passes over equal keys -------------------------------------

// The increments of the host's Shell sort, largest first; returns how many.
static int shell_increments(int n, Pos *h) {
    Pos top = 1;
    while (top <= static_cast<Pos>(n / 9))
        top = 3 * top + 1;
    int count = 0;
    for (; top > 0; top /= 3)
        h[count++] = top;
    return count;
}

// Writes the bounds [begin, end) of every run of equal keys into `bounds`,
// two entries per run, and returns the number of runs; *cost adds up g log2 g.
static std::size_t find_groups(const Key *keys, int n, Pos *bounds, double *cost) {
    std::size_t groups = 0;
    *cost = 0;
    for (int i = 1; i < n; i++) {
        if (!equal_keys(keys[i - 1], keys[i]))
            continue;
        const int begin = i - 1;
        while (i + 1 < n && equal_keys(keys[i], keys[i + 1]))
            i++;
        const int g = i + 1 - begin;
        bounds[2 * groups] = static_cast<Pos>(begin);
        bounds[2 * groups + 1] = static_cast<Pos>(i + 1);
        groups++;
        *cost += g * std::log2(static_cast<double>(g));
    }
    return groups;
}

// Puts each group of equal keys in order of current position, moving the
// original positions with them.  `tmp` holds as many pairs as the largest group.
static void sort_groups(Pos *cur, Pos *orig, const Pos *bounds, std::size_t groups,
                        std::uint64_t *tmp) {
    for (std::size_t k = 0; k < groups; k++) {
        const Pos begin = bounds[2 * k], end = bounds[2 * k + 1];
        if (end - begin <= 8) {
            for (Pos i = begin + 1; i < end; i++) {
                const Pos c = cur[i], o = orig[i];
                Pos j = i;
                for (; j > begin && cur[j - 1] > c; j--) {
                    cur[j] = cur[j - 1];
                    orig[j] = orig[j - 1];
                }
                cur[j] = c;
                orig[j] = o;
            }
            continue;
        }
        // Positions are below 2^31 and distinct: sorting packed pairs sorts by cur.
        const Pos g = end - begin;
        for (Pos i = 0; i < g; i++)
            tmp[i] = (std::uint64_t(cur[begin + i]) << 32) | orig[begin + i];
        std::sort(tmp, tmp + g);
        for (Pos i = 0; i < g; i++) {
            cur[begin + i] = static_cast<Pos>(tmp[i] >> 32);
            orig[begin + i] = static_cast<Pos>(tmp[i]);
        }
    }
}

// One pass of increment h: cur[i], the position of the i-th element in key
// order, becomes its chain plus h times its rank in the chain.  The walk is in
// key order with equal keys by position, which is the order of the stable
// insertion sort of every chain.
static bool shell_pass(Pos *cur, int n, Pos h, Pos *rank, Poll *poll) {
    std::fill(rank, rank + h, Pos(0));
    return in_chunks(n, poll, [=](int start, int end) {
        for (int i = start; i < end; i++) {
            const Pos chain = cur[i] % h;
            cur[i] = chain + h * rank[chain]++;
        }
    });
}

// ---- The sort --------------------------------------------------------------

enum Outcome { SORTED, LEFT_TO_HOST, STOPPED };

// Labels that count up by one from the first, as the positions of a vector
// and of a run are, follow from the positions without a gather from memory.
static bool labels_count_up(const int *labels, int n) {
    const long long first = labels[0];
    for (int i = 1; i < n; i++)
        if (labels[i] != first + i)
            return false;
    return true;
}

// The labels in sorted order, from the original positions.
static void gather_labels(int *labels, int n, const Pos *orig, int *out) {
    if (labels_count_up(labels, n)) {
        const int first = labels[0];
        for (int i = 0; i < n; i++)
            out[i] = first + static_cast<int>(orig[i]);
    } else {
        for (int i = 0; i < n; i++)
            out[i] = labels[orig[i]];
    }
    std::memcpy(labels, out, sizeof(int) * static_cast<std::size_t>(n));
}

// Distinct keys, sorted in buffer 0: the numbers come back from their keys,
// the one NaN there may be from its original position.
static void store_distinct(double *x, int *labels, int n, Scratch *s) {
    const Key *keys = s->keys[0];
    const bool nan_last = keys[n - 1] == NAN_KEY;
    const double nan_value = x[s->pos[0][n - 1]];
    for (int i = 0; i < n; i++)
        x[i] = value_of(keys[i]);
    if (nan_last)
        x[n - 1] = nan_value;
    gather_labels(labels, n, s->pos[0], reinterpret_cast<int *>(s->pos[1]));
}

// Equal keys, sorted in buffer 0: replays the host's passes.  Buffer 1 holds
// the group bounds and chain counters (keys) and the current positions
// (pos); once the groups are known, the keys of buffer 0 make room for the
// group sorts and then the new x.  Positions are below 2^31, so
// h * rank + chain fits a Pos.
static Outcome replay_passes(double *x, int *labels, int n, Scratch *s, Poll *poll) {
    Pos *bounds = reinterpret_cast<Pos *>(s->keys[1]);
    double cost = 0;
    const std::size_t groups = find_groups(s->keys[0], n, bounds, &cost);
    if (cost > GROUP_BUDGET * n)
        return LEFT_TO_HOST;
    Pos *rank = bounds + 2 * groups; // at most n / 3 + 1 chains, after <= n bounds
    Pos *orig = s->pos[0], *cur = s->pos[1];
    std::uint64_t *tmp = s->keys[0];
    std::memcpy(cur, orig, sizeof(Pos) * static_cast<std::size_t>(n));
    // Radix order puts -0 before 0; the host holds them equal, ordered by position.
    sort_groups(cur, orig, bounds, groups, tmp);

    Pos h[40];
    const int increments = shell_increments(n, h);
    for (int k = 0; k + 1 < increments; k++) { // the last, h = 1, is key order itself
        if (!shell_pass(cur, n, h[k], rank, poll))
            return STOPPED;
        sort_groups(cur, orig, bounds, groups, tmp);
    }

    double *new_x = reinterpret_cast<double *>(s->keys[0]);
    for (int i = 0; i < n; i++)
        new_x[i] = x[orig[i]];
    std::memcpy(x, new_x, sizeof(double) * static_cast<std::size_t>(n));
    gather_labels(labels, n, orig, reinterpret_cast<int *>(cur));
    return SORTED;
}

static Outcome sort_in_scratch(double *x, int *labels, int n, Scratch *s, Poll *poll) {
    if (sample_has_equal(x, n, s->keys[1]))
        return LEFT_TO_HOST;
    if (!radix_sort(x, n, s, poll))
        return STOPPED;
    const Key *keys = s->keys[0];
    for (int i = 1; i < n; i++)
        if (equal_keys(keys[i - 1], keys[i]))
            return replay_passes(x, labels, n, s, poll);
    store_distinct(x, labels, n, s);
    return SORTED;
}

bool sort_as_host(double *x, int *labels, int n, bool interruptible) {
    Scratch s;
    if (n < FAST_MIN || !take_scratch(&s, n)) {
        rsort_with_index(x, labels, n);
        return true;
    }
    Poll poll = {interruptible, 0};
    const Outcome outcome = sort_in_scratch(x, labels, n, &s, &poll);
    std::free(s.block);
    if (outcome == LEFT_TO_HOST)
        rsort_with_index(x, labels, n);
    return outcome != STOPPED;
}
