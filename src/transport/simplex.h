// The network simplex method on a transportation problem: rows that supply
// mass, columns that take it, and a list of allowed arcs, each from a row to
// a column at a cost, without capacities.
//
// The basis is a spanning tree over the rows, the columns and an artificial
// root; a node may hang from the root by an artificial arc of cost `big`,
// dear enough that an optimum uses one with flow only when the arcs allow
// no plan at all.  Entering arcs are chosen by block search (the most
// negative reduced cost in the next block of about sqrt(arcs) arcs) and the
// leaving arc so that the tree stays strongly feasible, which rules out
// cycling.  The tree is kept as Grigoriadis's and LEMON's are: parents, the
// preorder as a doubly linked thread, and each node's subtree size and last
// node in preorder, so that a pivot costs the cycle's length and a walk
// along the thread over the subtree it moves.
//
// The kernel never calls R and allocates nothing: its arrays belong to the
// caller, and it polls the stop callback every few milliseconds, so that it
// runs on any thread.
#ifndef QUORVEL_TRANSPORT_SIMPLEX_H
#define QUORVEL_TRANSPORT_SIMPLEX_H

#include <cstddef>

#include "../assignment/problem.h"

struct transport_arc {
    int row, col;
    double cost;
};

// The allowed arcs; more may be appended between runs (in_tree 0 for them).
struct simplex_arcs {
    transport_arc *arc;
    unsigned char *in_tree;
    int count;
};

// Node k is row k for k < rows, column k - rows below rows + cols, and the
// root last.  A node's tree arc joins it to its parent: pred is the arc's
// index, or -1 for the artificial arc to the root; up says whether the
// arc runs from the node to its parent (a row's real arc, an artificial
// arc that takes mass to the root or carries none); flow is its flow.  An
// arc from row r to column c at cost w has reduced cost w + potential[r] -
// potential[rows + c], zero on tree arcs.
struct simplex_tree {
    int rows, cols;
    int *parent, *pred, *thread, *rev_thread, *succ_num, *last_succ;
    int *scratch; // 4 * nodes + 1 ints for the pivots and simplex_adopt()
    signed char *up;
    double *flow, *potential;
    double big;        // cost of an artificial arc
    double tolerance;  // an arc enters when its reduced cost is below -tolerance
    int next_arc;      // where the block search goes on
};

std::size_t simplex_node_ints(int rows, int cols);    // for the int arrays
std::size_t simplex_node_doubles(int rows, int cols); // for flow and potential
std::size_t simplex_node_bytes(int rows, int cols);   // for `up`

// Lays the tree's arrays out in the given memory.
void simplex_layout(simplex_tree &t, int rows, int cols, int *ints, double *doubles,
                    signed char *bytes);

// Takes a tree whose parent, pred, up and flow the caller has set for every
// node (the root's parent -1): builds the thread, the subtree sizes and the potentials.  The tree must be
// strongly feasible: an arc at zero flow points up.
void simplex_adopt(simplex_tree &t, const simplex_arcs &arcs);

enum simplex_status { SIMPLEX_OPTIMAL, SIMPLEX_STOPPED };

// Pivots until no arc of `arcs` enters; *pivots counts those made.
simplex_status simplex_run(simplex_tree &t, simplex_arcs &arcs, stop_check stop, long long *pivots);

// Recomputes every potential from the tree arcs' costs, which clears what
// rounding has left over many pivots (nothing, when the costs are exact).
void simplex_refresh_potentials(simplex_tree &t, const simplex_arcs &arcs);

// Recomputes the tree arcs' flows from the masses, each as the net mass
// of the subtree below it; what rounding makes negative becomes 0.
void simplex_refresh_flows(simplex_tree &t, const double *supply, const double *demand);

#endif
