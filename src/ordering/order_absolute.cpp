// Tie-randomised ordering under an absolute tolerance (order_absolute.h).
//
// Nothing here has to leave equal values where the host's sort would, so the
// fastest exact way serves: a stable radix sort of the values' keys with
// their positions, then, for every run of tied neighbours, one uniform draw
// per member (in that order: by value, then by position) and the members
// put in order of their draws, as order(x, runif(n)) orders them.  A run of
// a few members is sorted by insertion, a longer one by the same radix sort
// on its draws.

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>
#include <cstddef>
#include <cstdlib>

#include "order_absolute.h"
#include "sort_internal.h"

using namespace tiesort_internal;

namespace {

// Runs up to this many members are sorted by insertion.
const int SHORT_RUN = 32;

// What the call holds besides the sorted keys and positions: the draws of
// the open run, the radix sort's room for a long run, and the random stream.
struct Held {
    double *draws;
    Scratch run;
    bool rng_loaded;
};

void release_held(void *data) {
    Held *h = static_cast<Held *>(data);
    if (h->rng_loaded)
        PutRNGstate();
    std::free(h->draws);
    std::free(h->run.block);
    h->draws = nullptr;
    h->run.block = nullptr;
    h->rng_loaded = false;
}

// Whether the input value at p, whose key is NAN_KEY, is NA: a double may
// be another NaN, an int at that key is NA.
inline bool is_na_at(const double *x, Pos p) { return R_IsNA(x[p]); }
inline bool is_na_at(const int *, Pos) { return true; }

// Whether sorted neighbours i - 1 and i tie: two NAs always, two numbers
// when they are equal or the later exceeds the earlier by at most the
// tolerance (a NaN that is not NA ties with nothing).
template <class T>
inline bool tied(const Key *keys, const Pos *pos, const T *x, int i, double tolerance) {
    if (keys[i] == NAN_KEY || keys[i - 1] == NAN_KEY)
        return keys[i] == keys[i - 1] && is_na_at(x, pos[i]) && is_na_at(x, pos[i - 1]);
    const double a = value_of(keys[i - 1]), b = value_of(keys[i]);
    return b - a <= tolerance || a == b;
}

// The end of the run that starts at i (i + 1 when nothing ties with i).
template <class T>
inline int run_end(const Key *keys, const Pos *pos, const T *x, int i, int n, double tolerance) {
    int end = i + 1;
    while (end < n && tied(keys, pos, x, end, tolerance))
        end++;
    return end;
}

// Members 0 .. m - 1 of a short run, in order of their draws (stable).
void sort_short_run(double *draws, Pos *members, int m) {
    for (int i = 1; i < m; i++) {
        const double d = draws[i];
        const Pos p = members[i];
        int j = i;
        for (; j > 0 && draws[j - 1] > d; j--) {
            draws[j] = draws[j - 1];
            members[j] = members[j - 1];
        }
        draws[j] = d;
        members[j] = p;
    }
}

// Puts the run [s, s + m) of the sorted positions in order of one draw per
// member.  False when a long run's sort has no memory.
bool shuffle_run(Pos *pos, int s, int m, Held *h, Poll *poll) {
    for (int k = 0; k < m; k++)
        h->draws[k] = unif_rand();
    poll_now_and_then(poll, static_cast<std::size_t>(m));
    if (m <= SHORT_RUN) {
        sort_short_run(h->draws, pos + s, m);
        return true;
    }
    if (radix_sort(h->draws, m, &h->run, poll) == LEFT_TO_HOST)
        return false;
    // The run's positions in order of the draws, staged in the run's keys.
    Pos *staged = reinterpret_cast<Pos *>(h->run.keys);
    for (int k = 0; k < m; k++)
        staged[k] = pos[s + h->run.pos[k]];
    for (int k = 0; k < m; k++)
        pos[s + k] = staged[k];
    poll_now_and_then(poll, static_cast<std::size_t>(m));
    return true;
}

// The most members of any run, or 1.
template <class T>
int longest_run(const Key *keys, const Pos *pos, const T *x, int n, double tolerance,
                Poll *poll) {
    int longest = 1;
    for (int i = 0; i < n;) {
        const int end = run_end(keys, pos, x, i, n, tolerance);
        if (end - i > longest)
            longest = end - i;
        poll_now_and_then(poll, static_cast<std::size_t>(end - i));
        i = end;
    }
    return longest;
}

// Room for the draws of the longest run and, if it is long, for its sort.
bool take_held(Held *h, int longest) {
    const std::size_t len = static_cast<std::size_t>(longest);
    h->draws = static_cast<double *>(std::malloc(len * sizeof(double)));
    if (!h->draws)
        return false;
    if (longest <= SHORT_RUN)
        return true;
    h->run.block = std::malloc(len * (sizeof(Key) + sizeof(Pos)));
    if (!h->run.block)
        return false;
    h->run.keys = static_cast<Key *>(h->run.block);
    h->run.pos = reinterpret_cast<Pos *>(h->run.keys + len);
    return true;
}

// Shuffles every run of the sorted positions; false when memory is short.
template <class T>
bool shuffle_runs(const Key *keys, Pos *pos, const T *x, int n, double tolerance, Held *h,
                  Poll *poll) {
    for (int i = 0; i < n;) {
        const int end = run_end(keys, pos, x, i, n, tolerance);
        if (end - i > 1) {
            if (!h->rng_loaded) {
                GetRNGstate();
                h->rng_loaded = true;
            }
            if (!shuffle_run(pos, i, end - i, h, poll))
                return false;
        } else {
            poll_now_and_then(poll, 1);
        }
        i = end;
    }
    return true;
}

template <class T> bool order_of(const T *x, int *order, int n, double tolerance) {
    if (n < 1)
        return true;
    // The positions are sorted where the order goes, and become it.
    static_assert(sizeof(Pos) == sizeof(int), "positions are written as the order");
    Scratch s;
    s.block = std::malloc(static_cast<std::size_t>(n) * sizeof(Key));
    if (!s.block)
        return false;
    s.keys = static_cast<Key *>(s.block);
    s.pos = reinterpret_cast<Pos *>(order);
    Held held = {nullptr, {nullptr, nullptr, nullptr}, false};
    Poll poll = {0, s.block, nullptr, release_held, &held};
    bool done = radix_sort(x, n, &s, &poll) == SORTED;
    if (done) {
        // Without a run (distinct values) the sort is all there is to do.
        const int longest = longest_run(s.keys, s.pos, x, n, tolerance, &poll);
        done = longest == 1 || (take_held(&held, longest) &&
                                shuffle_runs(s.keys, s.pos, x, n, tolerance, &held, &poll));
    }
    if (done)
        for (int i = 0; i < n; i++)
            order[i] += 1;
    // Short of memory, the draws taken are not stored back: the stream is as
    // it was, as with the default rule.
    if (done && held.rng_loaded)
        PutRNGstate();
    held.rng_loaded = false;
    release_held(&held);
    std::free(s.block);
    return done;
}

} // namespace

bool order_absolute(const double *x, int *order, int n, double tolerance) {
    return order_of(x, order, n, tolerance);
}

bool order_absolute(const int *x, int *order, int n, double tolerance) {
    return order_of(x, order, n, tolerance);
}
