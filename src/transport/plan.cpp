// See plan.h.
#include "plan.h"

#include <algorithm>
#include <limits>
#include <utility>

// Turns a finished simplex tree into the caller's plan and duals. The flows are bucketed by row
// with a counting sort, put in column order within each row, then priced; the duals come from
// potential differences. Flows and potentials must be final before either runs, and the tree's
// scratch is overwritten.
void read_plan(const simplex_tree &t, const simplex_arcs &a, const transport_costs &c,
               transport_plan &plan) {
    int *start = t.scratch; // rows + 1 counts, then places
    for (int i = 0; i <= c.rows; i++)
        start[i] = 0;
    // Artificial arcs have pred -1; a dummy row or column has index c.rows or c.cols, so the
    // bounds drop it.
    auto moves = [&](int u) {
        const int e = t.pred[u];
        return e >= 0 && t.flow[u] > 0 && a.arc[e].row < c.rows && a.arc[e].col < c.cols;
    };
    const int root = t.rows + t.cols;
    for (int u = 0; u < root; u++)
        if (moves(u))
            start[a.arc[t.pred[u]].row + 1]++;
    // Row counts 2, 0, 3 become starts 0, 2, 2 and the total 5.
    for (int i = 0; i < c.rows; i++)
        start[i + 1] += start[i];
    plan.count = start[c.rows];
    for (int u = 0; u < root; u++) {
        if (!moves(u))
            continue;
        const transport_arc &arc = a.arc[t.pred[u]];
        const int k = start[arc.row]++;
        plan.from[k] = arc.row;
        plan.to[k] = arc.col;
        plan.mass[k] = t.flow[u];
        plan.unit_cost[k] = c.sign * arc.cost;
    }
    // A row has a few flows, nearly always: sort them by column in place.
    for (int k = 1; k < plan.count; k++)
        for (int q = k; q > 0 && plan.from[q] == plan.from[q - 1] && plan.to[q] < plan.to[q - 1];
             q--) {
            std::swap(plan.to[q], plan.to[q - 1]);
            std::swap(plan.mass[q], plan.mass[q - 1]);
            std::swap(plan.unit_cost[q], plan.unit_cost[q - 1]);
        }
    long double total = 0;
    for (int k = 0; k < plan.count; k++)
        total += static_cast<long double>(plan.mass[k]) * plan.unit_cost[k];
    plan.total = static_cast<double>(total);
}

void read_duals(const simplex_tree &t, const transport_costs &c, int dummy,
                transport_plan &plan) {
    double shift = 0;
    if (dummy >= 0) {
        shift = t.potential[dummy];
    } else if (c.cols > 0) {
        shift = -std::numeric_limits<double>::infinity();
        for (int j = 0; j < c.cols; j++)
            shift = std::max(shift, t.potential[t.rows + j]);
    }
    // The shift cancels in u + v: with shift 7, row potential 4 and column potential 6, minimising
    // gives 3 + -1 = 6 - 4.
    for (int i = 0; i < c.rows; i++)
        plan.u[i] = c.sign * (shift - t.potential[i]);
    for (int j = 0; j < c.cols; j++)
        plan.v[j] = c.sign * (t.potential[t.rows + j] - shift);
}
