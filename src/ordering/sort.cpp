// The sort of tie-randomised ordering (sort.h): the scratch and its polls
// for Ctrl-C, the replay of the host's passes over equal keys, the host's
// Shell sort replayed on keys, and the driver.
//
// The host's rsort_with_index is R's Shell sort: increments h = 1, 4, 13,
// 40, ... from the first one above n / 9 down to 1, and for each h an
// insertion sort of every chain of positions c, c + h, c + 2h, ...  It is not
// stable, so the order it leaves equal keys in is its own, and that order is
// what the draws of tie-randomised ordering are applied to.
//
// Distinct keys: only one sorted order exists, and a radix sort
// (radix_sort.cpp) finds it.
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
// groups would cost more than the host's own sort, which then does the job,
// replayed step for step on the keys so that Ctrl-C can stop it.

#define R_NO_REMAP
#include <R.h>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../host/interrupt.h"
#include "sort.h"
#include "sort_internal.h"

namespace tiesort_internal {

// Below this length the host's sort is as fast as ours.
static const int FAST_MIN = 512;

// Re-sorting the groups of equal keys may cost this many times n (counted
// as sum of g log2 g over groups of g) per pass before the host sorts instead.
static const double GROUP_BUDGET = 4.0;

// Neighbours in key order that the host sort holds equal.
static inline bool equal_keys(Key a, Key b) {
    return a == b || (a == NEG_ZERO_KEY && b == ZERO_KEY);
}

// Plain malloc, not the host's allocator: without the memory the caller
// decides, where an allocation error would jump past it.
static bool take_scratch(Scratch *s, int n) {
    const std::size_t len = static_cast<std::size_t>(n);
    s->block = std::malloc(len * (sizeof(Key) + sizeof(Pos)));
    if (!s->block)
        return false;
    s->keys = static_cast<Key *>(s->block);
    s->pos = reinterpret_cast<Pos *>(s->keys + len);
    return true;
}

static void free_blocks(void *data) {
    const Poll *poll = static_cast<const Poll *>(data);
    std::free(poll->extra);
    std::free(poll->scratch);
    if (poll->release)
        poll->release(poll->data);
}

// Polls once every POLL_WORK elements.
void poll_now_and_then(Poll *poll, std::size_t done) {
    poll->work += done;
    if (poll->work < POLL_WORK)
        return;
    poll->work = 0;
    if (poll->stream_loaded)
        poll_interrupt_drawing(free_blocks, poll);
    else
        poll_interrupt(free_blocks, poll);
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

// Counts the runs of equal keys, with *cost the sum of g log2 g over runs of
// g and *largest the longest; writes their bounds [begin, end), two entries
// per run, into `bounds` unless it is null.
static std::size_t find_groups(const Key *keys, int n, Pos *bounds, double *cost,
                               std::size_t *largest, Poll *poll) {
    std::size_t groups = 0;
    *cost = 0;
    *largest = 0;
    for (int i = 1, next_poll = POLL_CHUNK; i < n; i++) {
        if (i >= next_poll) {
            poll_now_and_then(poll, POLL_WORK);
            next_poll = i + POLL_CHUNK;
        }
        if (!equal_keys(keys[i - 1], keys[i]))
            continue;
        const int begin = i - 1;
        while (i + 1 < n && equal_keys(keys[i], keys[i + 1]))
            i++;
        const std::size_t g = static_cast<std::size_t>(i + 1 - begin);
        if (bounds) {
            bounds[2 * groups] = static_cast<Pos>(begin);
            bounds[2 * groups + 1] = static_cast<Pos>(i + 1);
        }
        groups++;
        *cost += g * std::log2(static_cast<double>(g));
        *largest = std::max(*largest, g);
    }
    return groups;
}

// Puts each group of equal keys in order of current position, moving the
// original positions with them.  `tmp` holds as many pairs as the largest group.
static void sort_groups(Pos *cur, Pos *orig, const Pos *bounds, std::size_t groups,
                        std::uint64_t *tmp, Poll *poll) {
    for (std::size_t k = 0; k < groups; k++) {
        const Pos begin = bounds[2 * k], end = bounds[2 * k + 1];
        poll_now_and_then(poll, end - begin);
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

// Remainders by a fixed divisor below 2^31 for dividends below 2^31, by a
// multiplication: with l = ceil(log2 d) and m = ceil(2^(31 + l) / d), the
// quotient is (a m) >> (31 + l) exactly (Granlund and Montgomery, 1994).  A
// hardware division would take most of a pass's time.
struct Divisor {
    std::uint64_t m;
    int shift;
    Pos d;
};

static Divisor divisor_of(Pos d) {
    int l = 0;
    while ((std::uint64_t(1) << l) < d)
        l++;
    const std::uint64_t power = std::uint64_t(1) << (31 + l);
    return Divisor{(power + d - 1) / d, 31 + l, d};
}

static inline Pos remainder_of(Pos a, const Divisor &by) {
    return a - static_cast<Pos>((a * by.m) >> by.shift) * by.d;
}

// One pass of increment h: cur[i], the position of the i-th element in key
// order, becomes its chain plus h times its rank in the chain.  The walk is in
// key order with equal keys by position, which is the order of the stable
// insertion sort of every chain.
static void shell_pass(Pos *cur, int n, Pos h, Pos *rank, Poll *poll) {
    std::fill(rank, rank + h, Pos(0));
    const Divisor by = divisor_of(h);
    in_chunks(n, poll, [=](int start, int end) {
        for (int i = start; i < end; i++) {
            const Pos chain = remainder_of(cur[i], by);
            cur[i] = chain + h * rank[chain]++;
        }
    });
}

// ---- The sort --------------------------------------------------------------

// Labels that count up by one from the first, as the positions of a vector
// and of a run do, follow from the positions without a gather from memory.
static bool labels_count_up(const int *labels, int n) {
    const long long first = labels[0];
    for (int i = 1; i < n; i++)
        if (labels[i] != first + i)
            return false;
    return true;
}

// The labels in the order of the original positions `orig`, through `tmp`
// (n ints) unless they count up.
static void gather_labels(int *labels, int n, const Pos *orig, int *tmp, Poll *poll) {
    const int first = labels[0];
    if (labels_count_up(labels, n)) {
        in_chunks(n, poll, [=](int start, int end) {
            for (int i = start; i < end; i++)
                labels[i] = first + static_cast<int>(orig[i]);
        });
        return;
    }
    in_chunks(n, poll, [=](int start, int end) {
        for (int i = start; i < end; i++)
            tmp[i] = labels[orig[i]];
    });
    std::memcpy(labels, tmp, sizeof(int) * static_cast<std::size_t>(n));
}

// Keys that stand for values of other bits than their own: both zeros share
// a run of keys, and every NaN shares NAN_KEY.
static inline bool stands_for_others(Key key) {
    return key == NAN_KEY || key == NEG_ZERO_KEY || key == ZERO_KEY;
}

// The sorted values into x: every number comes back from its key, save the
// zeros and NaNs, which come from their original positions (orig), staged in
// `staged` (room for all of them) before x is written.
static void store_values(double *x, int n, const Key *keys, const Pos *orig, double *staged,
                         Poll *poll) {
    std::size_t count = 0;
    in_chunks(n, poll, [&](int start, int end) {
        for (int i = start; i < end; i++)
            if (stands_for_others(keys[i]))
                staged[count++] = x[orig[i]];
    });
    count = 0;
    in_chunks(n, poll, [&](int start, int end) {
        for (int i = start; i < end; i++)
            x[i] = stands_for_others(keys[i]) ? staged[count++] : value_of(keys[i]);
    });
}

// Distinct keys, sorted: at most one NaN and one zero, staged in a double.
static Outcome store_distinct(double *x, int *labels, int n, const Scratch *s, Poll *poll) {
    int *tmp = nullptr;
    if (!labels_count_up(labels, n) &&
        !(tmp = static_cast<int *>(std::malloc(sizeof(int) * static_cast<std::size_t>(n)))))
        return LEFT_TO_HOST;
    poll->extra = tmp;
    double staged[2]; // distinct keys: one zero and one NaN at most
    store_values(x, n, s->keys, s->pos, staged, poll);
    gather_labels(labels, n, s->pos, tmp, poll);
    std::free(tmp);
    poll->extra = nullptr;
    return SORTED;
}

// Equal keys, sorted: replays the host's passes over the positions.
// Positions are below 2^31, so h * rank + chain fits a Pos.
static Outcome replay_passes(double *x, int *labels, int n, const Scratch *s, Poll *poll) {
    double cost;
    std::size_t largest;
    const std::size_t groups = find_groups(s->keys, n, nullptr, &cost, &largest, poll);
    if (cost > GROUP_BUDGET * n)
        return LEFT_TO_HOST;
    Pos h[40];
    const int increments = shell_increments(n, h);
    // Room to sort the largest group and then to stage the zeros and NaNs
    // (a run each, or one of them alone), current positions, one counter per
    // chain of the largest increment and the groups' bounds.
    const std::size_t len = static_cast<std::size_t>(n), room = 2 * largest + 1;
    void *block = std::malloc(sizeof(std::uint64_t) * room +
                              sizeof(Pos) * (len + h[0] + 2 * groups));
    if (!block)
        return LEFT_TO_HOST;
    poll->extra = block;
    std::uint64_t *tmp = static_cast<std::uint64_t *>(block);
    Pos *cur = reinterpret_cast<Pos *>(tmp + room);
    Pos *rank = cur + len, *bounds = rank + h[0], *orig = s->pos;
    find_groups(s->keys, n, bounds, &cost, &largest, poll);
    // Where an element goes depends only on the elements with keys up to its
    // own, so the passes stop at the end of the last group.
    const int reach = static_cast<int>(bounds[2 * groups - 1]);
    in_chunks(reach, poll, [=](int start, int end) {
        std::memcpy(cur + start, orig + start, sizeof(Pos) * (end - start));
    });
    // Radix order puts -0 before 0; the host holds them equal, ordered by position.
    sort_groups(cur, orig, bounds, groups, tmp, poll);
    for (int k = 0; k + 1 < increments; k++) { // the last, h = 1, is key order itself
        shell_pass(cur, reach, h[k], rank, poll);
        sort_groups(cur, orig, bounds, groups, tmp, poll);
    }
    gather_labels(labels, n, orig, reinterpret_cast<int *>(cur), poll);
    store_values(x, n, s->keys, orig, reinterpret_cast<double *>(tmp), poll);
    std::free(block);
    poll->extra = nullptr;
    return SORTED;
}

// The host's Shell sort itself, step for step, on keys and positions in the
// scratch rather than on x and labels, so that it can poll as it goes, which
// the host's own cannot.  Keys compare as the host compares values once -0
// has the key of 0, and the sorted values and labels come back from the
// positions, staged in the keys' room.
static void shell_sort(double *x, int *labels, int n, const Scratch *s, Poll *poll) {
    Key *keys = s->keys;
    Pos *pos = s->pos;
    in_chunks(n, poll, [=](int start, int end) {
        for (int i = start; i < end; i++) {
            keys[i] = key_of(x[i] == 0 ? 0.0 : x[i]);
            pos[i] = static_cast<Pos>(i);
        }
    });
    Pos h[40];
    const int increments = shell_increments(n, h);
    for (int k = 0; k < increments; k++) {
        const int step = static_cast<int>(h[k]);
        in_chunks(n - step, poll, [=](int start, int end) {
            for (int i = start + step; i < end + step; i++) {
                const Key v = keys[i];
                const Pos p = pos[i];
                int j = i;
                for (; j >= step && keys[j - step] > v; j -= step) {
                    keys[j] = keys[j - step];
                    pos[j] = pos[j - step];
                }
                keys[j] = v;
                pos[j] = p;
            }
        });
    }
    // Each key is read before its room takes the value it stands for.
    in_chunks(n, poll, [=](int start, int end) {
        for (int i = start; i < end; i++) {
            const double v = stands_for_others(keys[i]) ? x[pos[i]] : value_of(keys[i]);
            std::memcpy(&keys[i], &v, sizeof v);
        }
    });
    std::memcpy(x, keys, sizeof(double) * static_cast<std::size_t>(n));
    gather_labels(labels, n, pos, reinterpret_cast<int *>(keys), poll);
}

static Outcome sort_in_scratch(double *x, int *labels, int n, Scratch *s, Poll *poll) {
    if (sample_has_equal(x, n, s->keys))
        return LEFT_TO_HOST;
    if (radix_sort(x, n, s, poll) == LEFT_TO_HOST)
        return LEFT_TO_HOST;
    for (int i = 1; i < n; i++)
        if (equal_keys(s->keys[i - 1], s->keys[i]))
            return replay_passes(x, labels, n, s, poll);
    return store_distinct(x, labels, n, s, poll);
}

} // namespace tiesort_internal

using namespace tiesort_internal;

bool sort_as_host(double *x, int *labels, int n, bool host_without_memory,
                  void (*release)(void *), void *data, bool stream_loaded) {
    Scratch s;
    if (n < FAST_MIN) {
        rsort_with_index(x, labels, n);
        return true;
    }
    if (!take_scratch(&s, n)) {
        if (!host_without_memory)
            return false;
        rsort_with_index(x, labels, n);
        return true;
    }
    Poll poll = {0, s.block, nullptr, release, data, stream_loaded};
    if (sort_in_scratch(x, labels, n, &s, &poll) == LEFT_TO_HOST)
        shell_sort(x, labels, n, &s, &poll);
    std::free(s.block);
    return true;
}
