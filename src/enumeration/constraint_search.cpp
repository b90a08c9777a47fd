// The pruned depth-first search of constraint.h: candidates of each row in
// lexicographic order, a candidate skipped when no completion of its prefix
// can pass.  With sorted values the bounds grow with the candidate, so the
// first candidate that is not too small is found by binary search and the
// first that is too large ends the row; the last row's passing candidates
// are then one run, counted without visiting them.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "constraint.h"

using std::uint64_t;

bool accepted(const Accept &a, double x) {
    const bool above = a.lo_open ? x > a.lo : x >= a.lo;
    const bool below = a.hi_open ? x < a.hi : x <= a.hi;
    return above && below;
}

namespace {

bool above_low(const Accept &a, double x) { return a.lo_open ? x > a.lo : x >= a.lo; }
bool below_high(const Accept &a, double x) { return a.hi_open ? x < a.hi : x <= a.hi; }

double slack(const Search &s, double x) { return s.slack_rel * std::fabs(x) + s.slack_abs; }

// The rows after row j.
int rest(const Search &s, int j) { return s.k - 1 - j; }

// The fold of the m least (or greatest) copies left, for the rows after
// row j of a sequence: a bound for any completion, the candidate's own copy
// counted in.
double copies_fold(const Search &s, const SearchState &st, int m, bool greatest) {
    long double acc = fold_start(s.fun);
    for (int t = 0; t < s.n && m > 0; t++) {
        const int i = s.by_value[greatest ? s.n - 1 - t : t];
        for (int c = 0; c < st.left[i] && m > 0; c++, m--)
            acc = fold_step(s.fun, acc, s.value[i]);
    }
    return m > 0 ? (greatest ? -HUGE_VAL : HUGE_VAL) : static_cast<double>(acc);
}

// Prepares row j: a sequence's bounds for the rows after it.
void enter(const Search &s, SearchState &st, int j) {
    if (!s.ordered || !s.prunes)
        return;
    const int m = rest(s, j);
    st.node_lo[j] = copies_fold(s, st, m, false);
    st.node_hi[j] = copies_fold(s, st, m, true);
}

// The least and greatest fold of the m rows after candidate c in row j.
void completion(const Search &s, const SearchState &st, int j, int c, double *lo, double *hi) {
    if (s.ordered) {
        *lo = st.node_lo[j];
        *hi = st.node_hi[j];
        return;
    }
    const std::size_t at = static_cast<std::size_t>(c + 1) * (s.k + 1) + rest(s, j);
    *lo = s.low[at];
    *hi = s.high[at];
}

// The completion's greatest and least fold after a candidate of row j, as
// the first candidates see it (sorted values: the same for all but the
// last few).
double completion_at(const Search &s, const SearchState &st, int j, int c, bool greatest) {
    if (rest(s, j) == 0)
        return 0;
    double lo, hi;
    completion(s, st, j, c, &lo, &hi);
    return greatest ? hi : lo;
}

// Whether every column of the prefix with candidate c in row j is below
// the range, and whether every one is above it (the last row: exactly).
bool too_small(const Search &s, const SearchState &st, int j, int c) {
    if (s.whole_sum)
        return st.acc[j] + s.value[c] + completion_at(s, st, j, c, true) < s.whole_lo;
    const long double x = fold_step(s.fun, st.acc[j], s.value[c]);
    if (rest(s, j) == 0)
        return !above_low(s.accept, fold_value(s.fun, x, s.k));
    if (!s.prunes)
        return false;
    double lo, hi;
    completion(s, st, j, c, &lo, &hi);
    if (hi == -HUGE_VAL)
        return true; // no completion at all
    const double best = fold_value(s.fun, fold_step(s.fun, x, hi), s.k);
    return !above_low(s.accept, best + slack(s, best));
}

bool too_large(const Search &s, const SearchState &st, int j, int c) {
    if (s.whole_sum)
        return st.acc[j] + s.value[c] + completion_at(s, st, j, c, false) > s.whole_hi;
    const long double x = fold_step(s.fun, st.acc[j], s.value[c]);
    if (rest(s, j) == 0)
        return !below_high(s.accept, fold_value(s.fun, x, s.k));
    if (!s.prunes)
        return false;
    double lo, hi;
    completion(s, st, j, c, &lo, &hi);
    if (lo == HUGE_VAL)
        return true;
    const double least = fold_value(s.fun, fold_step(s.fun, x, lo), s.k);
    return !below_high(s.accept, least - slack(s, least));
}

bool feasible(const Search &s, const SearchState &st, int j, int c) {
    return !too_small(s, st, j, c) && !too_large(s, st, j, c);
}

// Candidates of row j: [begin, end) and the one after c.
int begin_of(const Search &s, const SearchState &st, int j) {
    if (s.ordered || j == 0)
        return 0;
    return st.pos[j - 1] + 1;
}

int end_of(const Search &s, int j) { return s.ordered ? s.n : s.n - rest(s, j); }

int step(const Search &s, const SearchState &st, int c) {
    c = s.ordered ? c + 1 : s.next[c];
    if (s.ordered)
        while (c < s.n && st.left[c] == 0)
            c++;
    return c;
}

// The canonical candidate at or before a (sorted values): the earliest copy
// of a's item in the row, or the first available item from a on.
int settle(const Search &s, const SearchState &st, int begin, int a) {
    if (!s.ordered)
        return a < s.n && s.first[a] < a ? (s.first[a] > begin ? s.first[a] : begin) : a;
    while (a < s.n && st.left[a] == 0)
        a++;
    return a;
}

// The first of from .. end-1 where a predicate that turns from false to
// true holds (end if none), looked for at `guess` and its neighbour first:
// a good guess costs two tests, a bad one a binary search.
template <class Pred> int first_true(Pred holds, int from, int end, int guess) {
    guess = std::clamp(guess, from, end);
    if (guess < end && !holds(guess)) {
        from = guess + 1;
    } else {
        if (guess == from || !holds(guess - 1))
            return guess;
        end = guess - 1;
    }
    while (from < end) {
        const int mid = from + (end - from) / 2;
        if (holds(mid))
            end = mid;
        else
            from = mid + 1;
    }
    return from;
}

// Where a sum (or mean) of row j's prefix, one candidate of value v and
// `extra` reaches the limit `limit`: the v to look for first.  Products,
// minima and maxima are looked for by binary search alone.
int guess_at(const Search &s, const SearchState &st, int j, int from, int end, double limit,
             double extra) {
    if (s.fun != ConstraintFun::sum && s.fun != ConstraintFun::mean)
        return from;
    const double scale = s.fun == ConstraintFun::mean ? s.k : 1;
    const double v = static_cast<double>(limit * scale - st.acc[j] - extra);
    return static_cast<int>(std::lower_bound(s.value + from, s.value + end, v) - s.value);
}

// The first candidate from `from` on in row j that is not too small, and
// the first that is too large (sorted values).
int first_not_small(const Search &s, const SearchState &st, int j, int from, int end) {
    if (s.whole_sum) {
        const long double least = s.whole_lo - st.acc[j] - completion_at(s, st, j, from, true);
        return static_cast<int>(
            std::lower_bound(s.value + from, s.value + end, least,
                             [](double v, long double x) { return v < x; }) - s.value);
    }
    const int guess = guess_at(s, st, j, from, end, s.accept.lo,
                               completion_at(s, st, j, from, true));
    return first_true([&](int c) { return !too_small(s, st, j, c); }, from, end, guess);
}

int first_too_large(const Search &s, const SearchState &st, int j, int from, int end) {
    if (s.whole_sum && rest(s, j) == 0) {
        const long double most = s.whole_hi - st.acc[j];
        return static_cast<int>(
            std::upper_bound(s.value + from, s.value + end, most,
                             [](long double x, double v) { return x < v; }) - s.value);
    }
    const int guess = guess_at(s, st, j, from, end, s.accept.hi,
                               completion_at(s, st, j, from, false));
    return first_true([&](int c) { return too_large(s, st, j, c); }, from, end, guess);
}

int next_candidate(const Search &s, const SearchState &st, int j, int c) {
    const int end = end_of(s, j);
    for (c = step(s, st, c); c < end; c = step(s, st, c)) {
        if (s.sorted)
            return too_large(s, st, j, c) ? -1 : c;
        if (feasible(s, st, j, c))
            return c;
    }
    return -1;
}

int first_candidate(const Search &s, const SearchState &st, int j) {
    const int begin = begin_of(s, st, j), end = end_of(s, j);
    if (begin >= end)
        return -1;
    if (s.sorted) {
        const int c = settle(s, st, begin, first_not_small(s, st, j, begin, end));
        return c < end && !too_large(s, st, j, c) ? c : -1;
    }
    const int c = settle(s, st, begin, begin);
    if (c >= end)
        return -1;
    return feasible(s, st, j, c) ? c : next_candidate(s, st, j, c);
}

// Runs the search from candidate c of row j (negative: none left there)
// until a prefix of `rows` rows is held, never going back above row `top`.
bool advance(const Search &s, SearchState &st, int top, int rows, int j, int c) {
    for (;;) {
        if (c < 0) {
            if (j == top)
                return false;
            j--;
            search_give_back(s, st, j);
            c = next_candidate(s, st, j, st.pos[j]);
            continue;
        }
        search_take(s, st, j, c);
        if (j == rows - 1)
            return true;
        j++;
        enter(s, st, j);
        c = first_candidate(s, st, j);
    }
}

// The passing candidates of the last row after the k-1 rows held.
// The first of from .. end-1 where a predicate that turns from false to
// true holds (end if none), by steps that double away from `guess`: the
// last row's run moves little from one prefix to the next.
template <class Pred> int gallop(Pred holds, int from, int end, int guess) {
    guess = std::clamp(guess, from, end);
    int lo, hi; // the answer lies in (lo, hi]; `end` counts as holding
    if (guess == end || holds(guess)) {
        int step = 1;
        hi = guess;
        while (hi - step >= from && holds(hi - step)) {
            hi -= step;
            step *= 2;
        }
        lo = std::max(from - 1, hi - step);
    } else {
        int step = 1;
        lo = guess;
        while (lo + step < end && !holds(lo + step)) {
            lo += step;
            step *= 2;
        }
        hi = std::min(end, lo + step);
    }
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (holds(mid))
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

// Sorted values: the passing candidates of the last row after the k-1
// rows held, [a, b), found near where the last prefix's were.
bool last_run(const Search &s, SearchState &st, int *a, int *b) {
    const int j = s.k - 1;
    const int begin = begin_of(s, st, j), end = end_of(s, j);
    if (begin >= end)
        return false;
    if (s.whole_sum) { // by value: a few comparisons of long doubles
        const long double acc = st.acc[j];
        *a = gallop([&](int c) { return acc + s.value[c] >= s.whole_lo; }, begin, end,
                    st.hint[0]);
        *b = gallop([&](int c) { return acc + s.value[c] > s.whole_hi; }, *a, end, st.hint[1]);
        st.hint[0] = *a;
        st.hint[1] = *b;
        return *a < *b;
    }
    *a = gallop([&](int c) { return !too_small(s, st, j, c); }, begin, end, st.hint[0]);
    *b = gallop([&](int c) { return too_large(s, st, j, c); }, *a, end, st.hint[1]);
    st.hint[0] = *a;
    st.hint[1] = *b;
    return *a < *b;
}

// The passing candidates of the last row after the k-1 rows held.
uint64_t count_last(const Search &s, SearchState &st) {
    const int j = s.k - 1;
    enter(s, st, j);
    if (!s.sorted) {
        uint64_t count = 0;
        for (int c = first_candidate(s, st, j); c >= 0; c = next_candidate(s, st, j, c))
            count++;
        return count;
    }
    int a, b;
    if (!last_run(s, st, &a, &b))
        return 0;
    if (!s.ordered) // one candidate per item met
        return static_cast<uint64_t>(s.item[b - 1] - s.item[a]) + 1;
    uint64_t count = static_cast<uint64_t>(b - a);
    // Items used up in the rows held are not candidates; each counted once.
    for (int r = 0; r < j; r++) {
        const int i = st.pos[r];
        if (i >= a && i < b && st.left[i] == 0) {
            count--;
            st.left[i] = -1;
        }
    }
    for (int r = 0; r < j; r++)
        if (st.left[st.pos[r]] == -1)
            st.left[st.pos[r]] = 0;
    return count;
}

// Whole sums of combinations: the passing columns after the k-2 rows
// held, pair by pair.  As the next-to-last row's candidate grows, the sum
// it leaves only falls, so the first value that reaches the range and the
// first past it only move down: two pointers, O(n) for all the pairs.
uint64_t count_last_two(const Search &s, SearchState &st) {
    const int j = s.k - 2;
    const int begin = begin_of(s, st, j), end = end_of(s, j);
    if (begin >= end)
        return 0;
    uint64_t count = 0;
    int c = settle(s, st, begin, first_not_small(s, st, j, begin, end));
    int low = -1, high = -1; // over all positions: the first that reaches, the first past
    for (; c < end && !too_large(s, st, j, c); c = s.next[c]) {
        search_take(s, st, j, c);
        const long double acc = st.acc[j + 1];
        if (low < 0) {
            low = first_not_small(s, st, j + 1, 0, s.n);
            high = first_too_large(s, st, j + 1, low, s.n);
        }
        while (low > 0 && acc + s.value[low - 1] >= s.whole_lo)
            low--;
        while (high > 0 && acc + s.value[high - 1] > s.whole_hi)
            high--;
        const int a = std::max(low, c + 1);
        if (a < high) // one candidate per item met
            count += static_cast<uint64_t>(s.item[high - 1] - s.item[a]) + 1;
        search_give_back(s, st, j);
    }
    return count;
}

} // namespace

bool search_last_run(const Search &s, SearchState &st, int *first, int *end) {
    enter(s, st, s.k - 1);
    int a, b;
    if (!last_run(s, st, &a, &b))
        return false;
    *first = settle(s, st, begin_of(s, st, s.k - 1), a);
    *end = b;
    return *first < b;
}

int search_step(const Search &s, const SearchState &st, int c) { return step(s, st, c); }

namespace {

// The run of the held column's last row, from the next leaf on.
bool run_successor(const Search &s, SearchState &st, int top) {
    const int j = s.k - 1;
    int first;
    if (st.fresh) {
        const int c = st.pos[j];
        search_give_back(s, st, j);
        search_last_run(s, st, &first, &st.run_end);
        search_take(s, st, j, c);
        st.fresh = false;
    }
    search_give_back(s, st, j);
    int c = step(s, st, st.pos[j]);
    while (c >= st.run_end) {
        if (!search_next(s, st, top, j))
            return false;
        if (!search_last_run(s, st, &c, &st.run_end))
            c = st.run_end = 0;
    }
    search_take(s, st, j, c);
    return true;
}

// Whole sums of combinations: the next leaf of the last row, or the next
// candidate of the row before with a leaf, as count_last_two() walks them.
// The pointers low and high are those of the row before's candidate.
void reach(const Search &s, SearchState &st, int j) {
    const long double acc = st.acc[j + 1];
    while (st.low > 0 && acc + s.value[st.low - 1] >= s.whole_lo)
        st.low--;
    while (st.high > 0 && acc + s.value[st.high - 1] > s.whole_hi)
        st.high--;
}

void aim(const Search &s, SearchState &st, int j) {
    st.low = first_not_small(s, st, j + 1, 0, s.n);
    st.high = first_too_large(s, st, j + 1, st.low, s.n);
}

bool pair_successor(const Search &s, SearchState &st, int top) {
    const int j = s.k - 2, last = s.k - 1;
    if (st.fresh) {
        aim(s, st, j);
        st.fresh = false;
    }
    search_give_back(s, st, last);
    const int d = s.next[st.pos[last]];
    if (d < st.high) {
        search_take(s, st, last, d);
        return true;
    }
    const int end = end_of(s, j);
    int c = s.next[st.pos[j]];
    search_give_back(s, st, j);
    for (;;) {
        for (; c < end && !too_large(s, st, j, c); c = s.next[c]) {
            search_take(s, st, j, c);
            reach(s, st, j);
            const int a = settle(s, st, c + 1, std::max(st.low, c + 1));
            if (a < st.high) {
                search_take(s, st, last, a);
                return true;
            }
            search_give_back(s, st, j);
        }
        if (!search_next(s, st, top, j))
            return false;
        enter(s, st, j);
        c = first_candidate(s, st, j);
        if (c < 0) {
            c = end;
            continue;
        }
        search_take(s, st, j, c);
        aim(s, st, j);
        search_give_back(s, st, j);
    }
}

} // namespace

bool search_successor(const Search &s, SearchState &st, int top) {
    if (!s.sorted)
        return search_next(s, st, top, s.k);
    if (s.whole_sum && !s.ordered && s.k >= 2 && top <= s.k - 2)
        return pair_successor(s, st, top);
    return run_successor(s, st, top);
}

void search_reset(const Search &s, SearchState &st) {
    st.acc[0] = fold_start(s.fun);
    st.hint[0] = st.hint[1] = 0;
    st.fresh = true;
    if (s.ordered)
        for (int i = 0; i < s.n; i++)
            st.left[i] = s.copies[i];
}

void search_take(const Search &s, SearchState &st, int j, int c) {
    st.pos[j] = c;
    st.acc[j + 1] = fold_step(s.fun, st.acc[j], s.value[c]);
    if (s.ordered)
        st.left[c]--;
}

void search_give_back(const Search &s, SearchState &st, int j) {
    if (s.ordered)
        st.left[st.pos[j]]++;
}

bool search_first(const Search &s, SearchState &st, int top, int rows) {
    st.fresh = true;
    if (top >= rows)
        return top == rows && (rows < s.k || accepted(s.accept, fold_value(s.fun, st.acc[s.k], s.k)));
    enter(s, st, top);
    return advance(s, st, top, rows, top, first_candidate(s, st, top));
}

bool search_next(const Search &s, SearchState &st, int top, int rows) {
    if (top >= rows)
        return false;
    const int j = rows - 1;
    search_give_back(s, st, j);
    return advance(s, st, top, rows, j, next_candidate(s, st, j, st.pos[j]));
}

uint64_t search_count(const Search &s, SearchState &st, int depth) {
    if (depth == s.k)
        return accepted(s.accept, fold_value(s.fun, st.acc[s.k], s.k)) ? 1 : 0;
    if (depth == s.k - 1)
        return count_last(s, st);
    uint64_t count = 0;
    if (s.whole_sum && !s.ordered) {
        if (depth == s.k - 2)
            return count_last_two(s, st);
        for (bool more = search_first(s, st, depth, s.k - 2); more;
             more = search_next(s, st, depth, s.k - 2))
            count += count_last_two(s, st);
        return count;
    }
    for (bool more = search_first(s, st, depth, s.k - 1); more;
         more = search_next(s, st, depth, s.k - 1))
        count += count_last(s, st);
    return count;
}

bool search_unrank(const Search &s, SearchState &st, int depth, uint64_t rank) {
    st.fresh = true;
    for (int j = depth; j < s.k; j++) {
        enter(s, st, j);
        int c = first_candidate(s, st, j);
        for (;;) {
            if (c < 0)
                return false;
            search_take(s, st, j, c);
            const uint64_t below = search_count(s, st, j + 1);
            if (rank < below)
                break;
            rank -= below;
            search_give_back(s, st, j);
            c = next_candidate(s, st, j, c);
        }
    }
    return rank == 0;
}

bool search_rank(const Search &s, SearchState &st, const int *column, uint64_t *rank) {
    uint64_t r = 0;
    for (int j = 0; j < s.k; j++) {
        enter(s, st, j);
        // A combination's row names its item by the first copy; the row's
        // candidate is the first copy from the row's first position on.
        int target = column[j];
        const int begin = begin_of(s, st, j);
        if (!s.ordered && target < begin && begin < s.n && s.item[begin] == s.item[target])
            target = begin;
        int c = first_candidate(s, st, j);
        while (c >= 0 && c < target) {
            search_take(s, st, j, c);
            r += search_count(s, st, j + 1);
            search_give_back(s, st, j);
            c = next_candidate(s, st, j, c);
        }
        if (c != target)
            return false;
        search_take(s, st, j, c);
    }
    *rank = r;
    return accepted(s.accept, fold_value(s.fun, st.acc[s.k], s.k));
}
