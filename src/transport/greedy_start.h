// The network simplex's first tree from a greedy plan: arcs taken cheapest
// first, each moving all that its row still has or its column still needs,
// whichever is less.
//
// Each arc so taken empties one of its ends, so the arcs taken form a
// forest in which every tree keeps at most one node with mass left.  That
// node hangs from the root by an artificial arc carrying what is left (or
// nothing), and the rest of its tree hangs from it.  Every real arc of the
// forest moves mass, so the tree is strongly feasible, and where the plan
// places all the mass, no potential carries the artificial arcs' cost.
// The plan is taken in batches of arcs, so that a caller can offer more
// arcs between the nodes left with mass.
#ifndef QUORVEL_TRANSPORT_GREEDY_START_H
#define QUORVEL_TRANSPORT_GREEDY_START_H

#include <cstddef>

#include "simplex.h"

struct greedy_plan {
    int rows;     // nodes below this are rows, then columns
    double *left; // what each node still has to give or take
    int *taken;   // the arcs taken, at most one per node
    double *moved;
    int count;
    int *order;   // room for the largest batch
};

// Scratch for a plan over rows and cols taking batches of at most `batch`
// arcs.
std::size_t greedy_ints(int rows, int cols, int batch);
std::size_t greedy_doubles(int rows, int cols);

void greedy_begin(greedy_plan &g, int rows, int cols, const double *supply,
                  const double *demand, int *ints, double *doubles);

// Takes what it can of the arcs [first, a.count), cheapest first, or in
// their order when `in_order`; returns how many it took.
int greedy_take(greedy_plan &g, const simplex_arcs &a, int first, bool in_order);

// Lays the plan out as the tree t (laid out by simplex_layout()), marks its
// arcs in_tree and adopts it (simplex_adopt()).
void greedy_tree(simplex_tree &t, simplex_arcs &a, const greedy_plan &g);

#endif
