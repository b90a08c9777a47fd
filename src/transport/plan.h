// The plan read off the network simplex's optimal tree: the flows of its
// real arcs, by row and column, and the duals in the user's sense.
#ifndef QUORVEL_TRANSPORT_PLAN_H
#define QUORVEL_TRANSPORT_PLAN_H

#include "simplex.h"
#include "solver.h"

// The tree's real arcs that move mass, by row and then column, into plan
// (from, to, mass, unit_cost, count, total), without the dummy's.
void read_plan(const simplex_tree &t, const simplex_arcs &a, const transport_costs &c,
               transport_plan &plan);

// u[i] + v[j] <= cost (>= to maximise), equal where mass moves, shifted so
// that the dummy's dual is 0 (`dummy` its node, or -1), or else the
// largest column's (the smallest, to maximise).
void read_duals(const simplex_tree &t, const transport_costs &c, int dummy,
                transport_plan &plan);

#endif
