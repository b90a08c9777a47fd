// What the sparse solver's two files share: the solver's state over the
// caller's scratch, the binary heap of its searches, a row's two cheapest
// arcs, and the calls between them.  sparse_paths.cpp holds the searches
// from free rows, the row reduction and the driver; sparse_auction.cpp
// the auction's start and the settling of the free columns it leaves dear.
#ifndef QUORVEL_LSAP_SPARSE_INTERNAL_H
#define QUORVEL_LSAP_SPARSE_INTERNAL_H

#include <algorithm>
#include <limits>

#include "sparse.h"

namespace lsap_sparse_internal {

const double INF = std::numeric_limits<double>::infinity();

// Relaxing about this many arcs takes a few milliseconds: poll that often.
const long long ARCS_PER_POLL = 1LL << 20;

// arc4row of a row that has no arc yet.
const int FREE_ROW = -2;
// slot of a column: its place in the heap, or one of these.
const int UNREACHED = -1, SCANNED = -2;
// A search from a free column with v < 0 left by auction prices reads
// about all of its component: prices are for components that leave at most
// this many columns free, and are dropped should they leave more.
const int SETTLE_MOST = 16;

struct solver {
    sparse_costs c;
    double *u, *v;     // row and column potentials
    double *dist;      // by column: path length found this search, INF if none
    double *rowdist;   // by scan order: the length at which that row was reached
    int *arc4row, *row4col;
    int *predarc, *predrow; // by column: the arc, and its row, the best path enters by
    int *heap;         // the reached, unscanned columns, a min-heap on dist
    int heap_size;
    int *slot;         // by column: its position in the heap, or UNREACHED, SCANNED
    int *touched;      // the columns this search reached, to reset afterwards
    int ntouched;
    int *rows;         // the rows this search scanned, in order
    int nrows;
    // The arcs entering column j, by arc and row: [enter_start[j], enter_start[j + 1]).
    int *enter_start, *enter_arc, *enter_row;
    bool entering_indexed;
    int *columns;      // the columns of the component being solved
    long long arcs;       // arcs read so far
    long long next_poll;  // when to poll next, in arcs read
    long long search_end; // a search that has read this many gives up
    bool (*stop)(void *);
    void *stop_data;
};

// Counts `arcs` more arcs read and, every ARCS_PER_POLL, asks whether to
// stop.
inline bool should_stop(solver &s, long long arcs) {
    s.arcs += arcs;
    if (s.arcs < s.next_poll)
        return false;
    s.next_poll = s.arcs + ARCS_PER_POLL;
    return s.stop(s.stop_data);
}

inline void place(solver &s, int column, int position) {
    s.heap[position] = column;
    s.slot[column] = position;
}

inline void sift_up(solver &s, int position) {
    const int column = s.heap[position];
    const double d = s.dist[column];
    while (position > 0) {
        const int parent = (position - 1) / 2;
        if (!(d < s.dist[s.heap[parent]]))
            break;
        place(s, s.heap[parent], position);
        position = parent;
    }
    place(s, column, position);
}

inline int pop_min(solver &s) {
    const int top = s.heap[0];
    s.slot[top] = SCANNED;
    const int last = s.heap[--s.heap_size];
    if (s.heap_size == 0)
        return top;
    const double d = s.dist[last];
    int position = 0;
    for (;;) {
        int child = 2 * position + 1;
        if (child >= s.heap_size)
            break;
        if (child + 1 < s.heap_size && s.dist[s.heap[child + 1]] < s.dist[s.heap[child]])
            child++;
        if (!(s.dist[s.heap[child]] < d))
            break;
        place(s, s.heap[child], position);
        position = child;
    }
    place(s, last, position);
    return top;
}

enum search_result { FOUND, NO_PATH, STOPPED, OVER_BUDGET };

// Clears the labels of the columns the search reached.
inline void forget_search(solver &s) {
    for (int t = 0; t < s.ntouched; t++) {
        s.dist[s.touched[t]] = INF;
        s.slot[s.touched[t]] = UNREACHED;
    }
}

// A row's two cheapest options by c - v: their arcs (or STAYS_UNMATCHED)
// and values, -1 and INF where there are fewer.
struct two_best {
    double u1, u2;
    int k1, k2;
};

inline void offer(two_best &b, double r, int k) {
    if (r < b.u2) {
        if (r < b.u1) {
            b.u2 = b.u1;
            b.k2 = b.k1;
            b.u1 = r;
            b.k1 = k;
        } else {
            b.u2 = r;
            b.k2 = k;
        }
    }
}

// The same choices as offer() over the row's arcs, made without branches:
// which arc beats the two best so far is a coin toss the processor cannot
// predict, and this loop is most of an auction's time.  The arcs are
// picked by masks, as g++ turns plain selections back into branches.
inline two_best cheapest_two(const solver &s, int i) {
    double u1 = INF, u2 = INF;
    int k1 = -1, k2 = -1;
    const int *column = s.c.column;
    const double *cost = s.c.cost, *v = s.v;
    for (int k = s.c.start[i]; k < s.c.start[i + 1]; k++) {
        const double r = cost[k] - v[column[k]];
        const int first = -int(r < u1), second = -int(r < u2) & ~first;
        k2 = (k1 & first) | (k & second) | (k2 & ~(first | second));
        k1 = (k & first) | (k1 & ~first);
        u2 = std::min(u2, std::max(u1, r));
        u1 = std::min(u1, r);
    }
    return {u1, u2, k1, k2};
}

// Frees the rows of a component and the columns they hold.
inline void let_go(solver &s, const int *rows, int count) {
    for (int q = 0; q < count; q++) {
        const int i = rows[q];
        if (s.arc4row[i] >= 0)
            s.row4col[s.c.column[s.arc4row[i]]] = -1;
        s.arc4row[i] = FREE_ROW;
    }
}

inline sparse_status status_of(search_result result) {
    return result == FOUND ? SPARSE_SOLVED : result == NO_PATH ? SPARSE_INFEASIBLE : SPARSE_STOPPED;
}

// The columns of a component, each once, into `columns`; returns how many.
// Between searches every slot is UNREACHED: it marks them meanwhile.
int component_columns(solver &s, const int *rows, int count, int *columns);

// Jonker and Volgenant's reduction over the component's rows, then a search
// from each row still free (sparse_paths.cpp).
search_result reduce_and_search(solver &s, const int *rows, int count, long long arcs,
                                double spread, int *queue, int *left);

// The auction's start and the settling of the free columns it leaves dear
// (sparse_auction.cpp).
bool auction_prices(solver &s, const int *rows, int count, long long arcs, double spread,
                    int *stack);
sparse_status settle_free_columns(solver &s, const int *rows, int count, int *queue, int *left,
                                  double spread, long long arcs);

// Whether a problem starts every component from auction prices.
bool auction_first(int n, int m, bool may_stay_unmatched);

// Solves the component of `rows` (count of them); queue and left have
// count ints of scratch each (sparse_paths.cpp).  A component touches only
// its own rows and columns, so components may be solved at once on
// solvers that share those arrays and have scratch of their own.
sparse_status solve_component(solver &s, const int *rows, int count, bool priced_first, int *queue,
                              int *left);

// Lays the solver over the caller's scratch (lsap_sparse_work_*), every row
// free and every column unreached, and groups the rows by component:
// component c is (*order)[(*first)[c], (*first)[c + 1]).  Returns the count.
int prepare_solver(solver &s, const sparse_costs &costs, int *arc4row, double *work_doubles,
                   int *work_ints, bool (*stop)(void *), void *stop_data, int **order, int **first);

// Lists the arcs entering each column (sparse_auction.cpp), `cursor` m
// ints of scratch.
void index_entering_arcs(solver &s, int *cursor);

} // namespace lsap_sparse_internal

#endif
