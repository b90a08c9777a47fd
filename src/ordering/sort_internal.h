// What the two files of the tie-order sort share: keys and positions, the
// order-preserving keys of doubles, the scratch, the polls for Ctrl-C and the
// radix sort's entry.  sort.cpp holds the replay of the host's Shell sort
// and the driver; radix_sort.cpp the radix sort of keys with positions.
#ifndef QUORVEL_TIESORT_INTERNAL_H
#define QUORVEL_TIESORT_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tiesort_internal {

typedef std::uint64_t Key;
typedef std::uint32_t Pos;

// Elements worth of work between two polls for Ctrl-C: a few milliseconds.
static const std::size_t POLL_WORK = std::size_t(1) << 21;
static const int POLL_CHUNK = static_cast<int>(POLL_WORK);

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

// The keys of x with their original positions, sorted in place of their
// input order; one block, so there is one thing to free.
struct Scratch {
    void *block;
    Key *keys;
    Pos *pos;
};

// The elements handled since the last poll, and what is held should R jump
// out of a poll: the scratch, the one block a phase of the sort may take
// besides (null when none), and what the caller holds, given back by
// release(data) (null when nothing).
struct Poll {
    std::size_t work;
    void *scratch;
    void *extra;
    void (*release)(void *);
    void *data;
};

// Polls once every POLL_WORK elements.
void poll_now_and_then(Poll *poll, std::size_t done);

// Runs body(start, end) over [0, n) in chunks of POLL_WORK, polling after
// each.
template <class Body> static void in_chunks(int n, Poll *poll, Body body) {
    for (int start = 0; start < n; start += POLL_CHUNK) {
        const int end = n - start > POLL_CHUNK ? start + POLL_CHUNK : n;
        body(start, end);
        poll_now_and_then(poll, static_cast<std::size_t>(end - start));
    }
}

enum Outcome { SORTED, LEFT_TO_HOST };

// Sorts the keys of x with their positions into the scratch, stably (equal
// keys by position); leaves the job to the host without memory for its
// spare buffer.  The keys of ints (R's integers and logicals) are those of
// the same numbers as doubles, with NA (INT_MIN) at NAN_KEY.
Outcome radix_sort(const double *x, int n, Scratch *s, Poll *poll);
Outcome radix_sort(const int *x, int n, Scratch *s, Poll *poll);

} // namespace tiesort_internal

#endif
