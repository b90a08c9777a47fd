// See greedy_start.h.  On costs between points, the greedy plan is close
// to the optimum and leaves the simplex a fraction of the pivots that a
// start on artificial arcs would.
#include "greedy_start.h"

#include <algorithm>

// Builds a starting tree for the simplex from a greedy shipment plan. The two size functions give
// the scratch that greedy_begin divides among the plan's arrays, so it must come before any
// greedy_take. Each greedy_take then draws on the same remaining masses and appends to the same
// list, which lets batches follow one another. At the end greedy_tree turns the list into parent,
// arc, direction and flow for each node.
std::size_t greedy_ints(int rows, int cols, int batch) {
    return std::size_t(rows) + cols + 1 + std::size_t(batch);
}

std::size_t greedy_doubles(int rows, int cols) { return 2 * (std::size_t(rows) + cols + 1); }

void greedy_begin(greedy_plan &g, int rows, int cols, const double *supply,
                  const double *demand, int *ints, double *doubles) {
    const int nodes = rows + cols + 1;
    g.rows = rows;
    g.left = doubles;
    g.moved = doubles + nodes;
    g.taken = ints;
    g.order = ints + nodes;
    g.count = 0;
    for (int u = 0; u < rows + cols; u++)
        g.left[u] = u < rows ? supply[u] : demand[u - rows];
    g.left[rows + cols] = 0;
}

int greedy_take(greedy_plan &g, const simplex_arcs &a, int first, bool in_order) {
    const int batch = a.count - first;
    int *order = g.order;
    for (int k = 0; k < batch; k++)
        order[k] = first + k;
    // Ties go to the lower arc index, so the order is fully determined although std::sort is not
    // stable.
    if (!in_order)
        std::sort(order, order + batch, [&](int e, int f) {
            return a.arc[e].cost < a.arc[f].cost || (a.arc[e].cost == a.arc[f].cost && e < f);
        });
    const int before = g.count;
    double *left = g.left;
    for (int k = 0; k < batch; k++) {
        const transport_arc &arc = a.arc[order[k]];
        const int i = arc.row, j = g.rows + arc.col;
        if (left[i] > 0 && left[j] > 0) {
            // The smaller side drops to exactly zero and is passed over from then on: with 5 and 3
            // left, 3 moves and 2 and 0 remain.
            const double m = std::min(left[i], left[j]);
            left[i] -= m;
            left[j] -= m;
            g.taken[g.count] = order[k];
            g.moved[g.count++] = m;
        }
    }
    return g.count - before;
}

void greedy_tree(simplex_tree &t, simplex_arcs &a, const greedy_plan &g) {
    const int rows = t.rows, root = t.rows + t.cols, nodes = root + 1, count = g.count;
    int *offset = t.scratch, *adjacent = offset + nodes + 1, *queue = adjacent + 2 * nodes;
    const int *taken = g.taken;
    const double *left = g.left, *moved = g.moved;

    // The forest's arcs by node.
    for (int u = 0; u <= nodes; u++)
        offset[u] = 0;
    for (int k = 0; k < count; k++) {
        offset[a.arc[taken[k]].row + 1]++;
        offset[rows + a.arc[taken[k]].col + 1]++;
    }
    for (int u = 0; u < nodes; u++)
        offset[u + 1] += offset[u];
    // Filling advances each offset to the end of its node's range, which is where the next one
    // starts, so the shift below restores them. Degrees 2, 1, 0 give offsets 0, 2, 3, 3, then 2,
    // 3, 3, 3 after filling, then 0, 2, 3, 3 again. Entries are positions in taken, so they index
    // moved as well.
    for (int k = 0; k < count; k++) {
        adjacent[offset[a.arc[taken[k]].row]++] = k;
        adjacent[offset[rows + a.arc[taken[k]].col]++] = k;
    }
    for (int u = nodes; u > 0; u--)
        offset[u] = offset[u - 1];
    offset[0] = 0;

    for (int u = 0; u < root; u++)
        t.parent[u] = -2; // not reached yet
    t.parent[root] = -1;
    t.pred[root] = -1;
    t.up[root] = 0;
    t.flow[root] = 0;
    for (int start = 0; start < root; start++) {
        if (t.parent[start] != -2)
            continue;
        // Find the tree's node with mass left, if any, marking the tree.
        int top = start, size = 0;
        queue[size++] = start;
        // -3 means found but not yet hung; the second walk relies on it to tell the nodes it still
        // has to place.
        t.parent[start] = -3;
        for (int q = 0; q < size; q++) {
            const int u = queue[q];
            if (left[u] > 0)
                top = u;
            for (int k = offset[u]; k < offset[u + 1]; k++) {
                const transport_arc &arc = a.arc[taken[adjacent[k]]];
                const int w = arc.row == u ? rows + arc.col : arc.row;
                if (t.parent[w] == -2) {
                    t.parent[w] = -3;
                    queue[size++] = w;
                }
            }
        }
        // Hang it from the root by that node.
        t.parent[top] = root;
        t.pred[top] = -1;
        // A row sends its surplus up to the root, while a column still short is supplied from it.
        // With nothing left the arc points up even for a column, as a strongly feasible tree needs
        // of an arc without flow.
        t.up[top] = top < rows || left[top] == 0;
        t.flow[top] = left[top];
        size = 0;
        queue[size++] = top;
        for (int q = 0; q < size; q++) {
            const int u = queue[q];
            for (int k = offset[u]; k < offset[u + 1]; k++) {
                const int e = taken[adjacent[k]];
                const transport_arc &arc = a.arc[e];
                const int w = arc.row == u ? rows + arc.col : arc.row;
                // Also skips the node u itself hangs from.
                if (t.parent[w] != -3)
                    continue;
                t.parent[w] = u;
                t.pred[w] = e;
                t.up[w] = w < rows;
                t.flow[w] = moved[adjacent[k]];
                a.in_tree[e] = 1;
                queue[size++] = w;
            }
        }
    }
    simplex_adopt(t, a);
}
