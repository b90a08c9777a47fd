// Building a constrained search over given items (constraint_build.cpp)
// and the scratch of one thread's walk through it.
#ifndef QUORVEL_CONSTRAINT_BUILD_H
#define QUORVEL_CONSTRAINT_BUILD_H

#include <cstddef>

#include "constraint.h"

// n items in candidate order: their values, how often each may appear in a
// column (capped at k here), and what a row holding it writes.
struct SearchItems {
    int n;
    const double *value;
    const int *copies;
    const int *label;
};

// A search and what a row holding each of its candidates writes.
struct SearchBuild {
    Search search;
    const int *label;
};

// Candidate positions of a combination search: the copies, capped at k.
std::size_t combination_positions(const int *copies, int n, int k);

SearchBuild build_search(const SearchItems &items, int k, bool ordered, ConstraintFun fun,
                         Accept accept);

// A thread's state at the empty prefix.
SearchState search_state(const Search &s);

#endif
