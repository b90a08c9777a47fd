// Listings under a constraint: the columns of k items whose sum, product,
// mean, minimum or maximum lies in a range, in lexicographic order of the
// candidates, found by a depth-first search that skips every partial column
// whose best completion already fails.  Integer partitions with a set of
// parts use the same search (a sum equal to n).
//
// A column is held as the candidates of its rows (`pos`) with the fold of
// each prefix (`acc`): O(k) state, plus the copies left of each item for
// sequences.  The interface other code builds on (constraint_search.cpp):
//
//   search_first(s, st, top, rows)  the first prefix of `rows` rows that
//                                   extends the `top` rows held in st;
//   search_next(s, st, top, rows)   the successor of the prefix in st
//                                   (false after the last, st back at `top`);
//   search_count(s, st, depth)      the passing columns that extend the
//                                   `depth` rows held in st;
//   search_unrank(s, st, depth, r)  the r-th of them (0-based) into st;
//   search_rank(s, st, column, r)   the position of a column given as
//                                   candidates, false when it does not pass;
//   search_successor(s, st, top)    search_next(s, st, top, k), faster;
//   search_last_run(s, st, ...)     with sorted values, the last row's
//                                   passing candidates as one run.
//
// Rows 0 .. top-1 of st are the prefix: take() them in order after
// search_reset().  Nothing here calls R or allocates; the tables come from
// the caller (constraint_build.cpp).
#ifndef QUORVEL_CONSTRAINT_H
#define QUORVEL_CONSTRAINT_H

#include <cstddef>
#include <cstdint>

enum class ConstraintFun : int { sum = 0, prod = 1, mean = 2, min = 3, max = 4 };

// The values that pass: lo < x (or <=) and x < hi (or <=).
struct Accept {
    double lo, hi;
    bool lo_open, hi_open;
};

struct Search {
    ConstraintFun fun;
    Accept accept;
    int k;        // rows of a column
    bool ordered; // sequences: any item with copies left at each row
    // Bounds of completions hold and grow with the candidate: a candidate
    // past one that is too large is too large, and a binary search finds
    // the first that is not too small.
    bool prunes, sorted;
    // Completion bounds are widened by slack_rel * |bound| + slack_abs, so
    // that rounding never drops a column; the test of a whole column is exact.
    double slack_rel, slack_abs;
    // Sums of whole numbers below 2^53, values sorted: a column passes
    // exactly when its sum lies in whole_lo .. whole_hi, so a row's passing
    // candidates are found by their values alone.
    bool whole_sum;
    long double whole_lo, whole_hi;
    int n;               // candidates: positions of copies, or items (sequences)
    const double *value; // of each candidate
    // Combinations: the copies of each item are consecutive positions; a row
    // takes the position after the last row's, or the first copy of a later
    // item.  first[c] and next[c] are the first copy of c's item and of the
    // next item, item[c] its item.
    const int *item, *first, *next;
    // Combinations: low[p * (k + 1) + m], high[..] are the fold of the m
    // least and the m greatest values at positions p .. n-1, (n + 1) rows.
    const double *low, *high;
    // Sequences: the copies of each item (capped at k) and the items by
    // ascending value.
    const int *copies, *by_value;
};

struct SearchState {
    int *pos;          // k: the candidate of each row
    long double *acc;  // k + 1: acc[j], the fold of rows 0 .. j-1
    int *left;         // sequences: copies left of each item (n)
    double *node_lo;   // sequences, k: the fold of the least and greatest
    double *node_hi;   // copies left for the rows after row j
    int hint[2];       // where the last row's run began and ended last
    // search_successor's place in the runs: `fresh` until it has taken
    // over a column from the other functions; then the end of the last
    // row's run and (whole sums) the first position that reaches the range
    // and the first past it, for the row before.
    bool fresh;
    int run_end, low, high;
};

// The fold's start (0 for a sum, 1 for a product, ...), one step, and the
// value of a whole column of k rows from it (a mean divides by k).  Long
// double, as R's sum(), prod() and colSums() accumulate: a column's value
// is the one they give it.
inline long double fold_start(ConstraintFun fun) {
    switch (fun) {
    case ConstraintFun::prod: return 1.0L;
    case ConstraintFun::min: return __builtin_huge_vall();
    case ConstraintFun::max: return -__builtin_huge_vall();
    default: return 0.0L;
    }
}

inline long double fold_step(ConstraintFun fun, long double acc, double v) {
    switch (fun) {
    case ConstraintFun::prod: return acc * v;
    case ConstraintFun::min: return v < acc ? v : acc;
    case ConstraintFun::max: return v > acc ? v : acc;
    default: return acc + v;
    }
}

inline double fold_value(ConstraintFun fun, long double acc, int k) {
    if (fun == ConstraintFun::mean)
        return static_cast<double>(acc / k);
    return static_cast<double>(acc);
}

bool accepted(const Accept &a, double x);

// Puts st at the empty prefix (copies all left).
void search_reset(const Search &s, SearchState &st);
// Row j := candidate c (after rows 0 .. j-1), and back.
void search_take(const Search &s, SearchState &st, int j, int c);
void search_give_back(const Search &s, SearchState &st, int j);

bool search_first(const Search &s, SearchState &st, int top, int rows);
bool search_next(const Search &s, SearchState &st, int top, int rows);
std::uint64_t search_count(const Search &s, SearchState &st, int depth);
bool search_unrank(const Search &s, SearchState &st, int depth, std::uint64_t rank);
bool search_rank(const Search &s, SearchState &st, const int *column, std::uint64_t *rank);

// Sorted values: the last row's passing candidates after the k-1 rows held
// are those from *first on before *end, each after the last by
// search_step() (the first copy of the next item, or the next item with
// copies left); false when there is none.
bool search_last_run(const Search &s, SearchState &st, int *first, int *end);
int search_step(const Search &s, const SearchState &st, int c);

// The successor of the whole column held in st (from search_first,
// search_unrank or itself), rows 0 .. top-1 kept: search_next's column,
// found without testing each candidate where the values are sorted (the
// last row's passing run; with whole sums of combinations, the last two
// rows' by two pointers).
bool search_successor(const Search &s, SearchState &st, int top);

#endif
