// Writing a constrained search's columns into a result, on threads
// (constraint_fill.cpp): the search is cut into the prefixes of its first
// rows, each prefix's columns are counted, and then each prefix writes its
// own at the place the counts give it, so the result is the same whatever
// the number of threads.  Memory: the result, the prefixes and their
// counts (at most kMaxPrefixes), and O(k) per thread.
#ifndef QUORVEL_CONSTRAINT_FILL_H
#define QUORVEL_CONSTRAINT_FILL_H

#include <cstddef>
#include <cstdint>

#include "constraint.h"

constexpr std::size_t kMaxPrefixes = std::size_t(1) << 16;

struct SearchPlan {
    int depth;             // rows of each prefix
    std::size_t prefixes;
    const int *prefix;     // depth candidates per prefix
    const std::uint64_t *offset; // prefixes + 1: the columns before each prefix's
};

// Where columns go: row r of a column writes label[pos[r]] (with
// `reverse`, rows in reverse order), into the columns of `out` (with
// `rows`, its rows) of ncols, and its value into `values` unless null.
struct SearchOutput {
    const int *label;
    bool reverse;
    int *out;
    bool rows;
    std::size_t ncols;
    double *values;
};

// The prefixes and their counts, on up to `threads` threads.
SearchPlan plan_search(const Search &s, int threads);

// Columns first .. first+ncols-1 (0-based) of the search; the plan's total
// must cover them.
void fill_planned(const Search &s, const SearchPlan &plan, std::uint64_t first,
                  const SearchOutput &o, int threads);

// The same on R's thread without a plan, from the first column unranked;
// returns the columns written, fewer when the listing ends before.
std::size_t fill_unplanned(const Search &s, std::uint64_t first, const SearchOutput &o);

#endif
