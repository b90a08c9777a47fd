// Assignment with demands and capacities by successive shortest paths
// (capacity.h).  The network: row i sends demand[i] units, one along each
// of distinct arcs to columns, and column j takes at most capacity[j].
// The potentials are those of the dense and sparse solvers: reduced costs
// cost - u[i] - v[j] are >= 0 on unused arcs and <= 0 on used ones (whose
// reverse, from the column back to its row, then costs >= 0), v <= 0, and
// v = 0 on every column with room left, so that a path may end at any such
// column.  Each search is a Dijkstra over rows and columns from one row
// with demand left, stopped at the first column with room, after which
// the potentials of the nodes it settled move by the difference to the
// path's length, as in the dense solver, and the path is flipped.
//
// The start: each row takes its cheapest columns in order while they have
// room, and u[i] is the cost of the first it does not take, which keeps
// every condition with v = 0; the searches place the rest.  A row whose
// search finds no column with room can never find one later (no path the
// other rows flip opens a way from it), so it keeps what it has and the
// result meets as many demands as any.

#include "capacity.h"

#include <algorithm>
#include <limits>

#include "index_heap.h"

namespace {

const double INF = std::numeric_limits<double>::infinity();
const long long ARCS_PER_POLL = 1LL << 20;

// The solver's state over the caller's scratch.  Nodes are the rows
// 0 .. n-1, then the columns n .. n+m-1.
struct state {
    capacity_problem p;
    int *used;
    double *u, *v, *dist;
    int *load, *got;
    // The used arcs into column j, with their rows: slots
    // [slots[j], slots[j] + load[j]) of in_arc and in_row; where arc k sits.
    int *slots, *in_arc, *in_row, *where;
    index_heap queue; // of nodes, by dist
    int *pred_arc, *pred_node;
    int *settled, nsettled;
    int *touched, ntouched;
    int *order; // scratch for a row's arcs in order of cost
    long long arcs, next_poll;
    bool (*stop)(void *);
    void *stop_data;
};

void relax(state &s, int x, double length, int arc, int from) {
    if (s.queue.slot[x] == HEAP_SCANNED || !(length < s.dist[x]))
        return;
    s.dist[x] = length;
    s.pred_arc[x] = arc;
    s.pred_node[x] = from;
    if (heap_update(s.queue, x))
        s.touched[s.ntouched++] = x;
}

void take(state &s, int k, int i, int j) {
    const int at = s.slots[j] + s.load[j]++;
    s.in_arc[at] = k;
    s.in_row[at] = i;
    s.where[k] = at;
    s.used[k] = 1;
}

void give_up(state &s, int k, int j) {
    const int at = s.where[k], last = s.slots[j] + --s.load[j];
    s.in_arc[at] = s.in_arc[last];
    s.in_row[at] = s.in_row[last];
    s.where[s.in_arc[at]] = at;
    s.where[k] = -1;
    s.used[k] = 0;
}

bool room(const state &s, int j) { return s.load[j] < s.p.capacity[j]; }

// Each row's cheapest columns in order while they have room (see above).
void start(state &s) {
    const capacity_problem &p = s.p;
    for (int i = 0; i < p.n; i++) {
        const int first = p.start[i], degree = p.start[i + 1] - first;
        const int want = std::min(p.demand[i], degree);
        s.u[i] = 0.0;
        if (degree == 0)
            continue;
        for (int d = 0; d < degree; d++)
            s.order[d] = first + d;
        const double *cost = p.cost;
        const int sorted = std::min(want + 1, degree);
        std::partial_sort(s.order, s.order + sorted, s.order + degree,
                          [cost](int a, int b) { return cost[a] < cost[b]; });
        int t = 0;
        while (t < want && room(s, p.column[s.order[t]])) {
            take(s, s.order[t], i, p.column[s.order[t]]);
            t++;
        }
        s.got[i] = t;
        s.u[i] = cost[s.order[t < degree ? t : degree - 1]];
        s.arcs += degree;
    }
}

// Dijkstra from row `root` to the nearest column with room; returns that
// column and its length in *length, -1 when none can be reached, -2 when
// told to stop.  Columns with room have v = 0 and end the search, so for
// them only the shortest length matters: one running best, kept out of the
// heap, and nothing at or beyond it is queued.
int shortest_path(state &s, int root, double *length) {
    const capacity_problem &p = s.p;
    const int n = p.n;
    s.queue.size = s.ntouched = s.nsettled = 0;
    int end = -1;
    double best = INF;
    relax(s, root, 0.0, -1, -1);
    while (s.queue.size > 0 && s.dist[s.queue.heap[0]] < best) {
        const int x = heap_pop(s.queue);
        s.settled[s.nsettled++] = x;
        const double d = s.dist[x];
        if (x >= n) {
            const int j = x - n;
            const double h = d + s.v[j];
            for (int q = s.slots[j]; q < s.slots[j] + s.load[j]; q++) {
                const int i = s.in_row[q], k = s.in_arc[q];
                const double reached = h - (p.cost[k] - s.u[i]);
                if (reached < best)
                    relax(s, i, reached, k, x);
            }
            s.arcs += s.load[j];
        } else {
            const double h = d - s.u[x];
            for (int k = p.start[x]; k < p.start[x + 1]; k++) {
                if (s.used[k])
                    continue;
                const int j = p.column[k];
                const double reached = h + (p.cost[k] - s.v[j]);
                if (!(reached < best))
                    continue;
                if (room(s, j)) {
                    best = reached;
                    end = j;
                    s.pred_arc[n + j] = k;
                    s.pred_node[n + j] = x;
                } else {
                    relax(s, n + j, reached, k, x);
                }
            }
            s.arcs += p.start[x + 1] - p.start[x];
        }
        if (s.arcs >= s.next_poll) {
            s.next_poll = s.arcs + ARCS_PER_POLL;
            if (s.stop && s.stop(s.stop_data))
                return -2;
        }
    }
    *length = best;
    return end;
}

// Moves the settled nodes' potentials by their distance short of the
// path's length (the end, a column with room, keeps v = 0), and flips the
// path ending at column `end`.
void augment(state &s, int root, int end, double length) {
    const int n = s.p.n;
    for (int q = 0; q < s.nsettled; q++) {
        const int x = s.settled[q];
        if (x >= n)
            s.v[x - n] -= length - s.dist[x];
        else
            s.u[x] += length - s.dist[x];
    }
    for (int j = end;;) {
        const int k = s.pred_arc[n + j], i = s.pred_node[n + j];
        take(s, k, i, j);
        if (i == root)
            break;
        const int back = s.pred_arc[i], previous = s.pred_node[i] - n;
        give_up(s, back, previous);
        j = previous;
    }
    s.got[root]++;
}

void forget(state &s) {
    for (int t = 0; t < s.ntouched; t++) {
        s.dist[s.touched[t]] = INF;
        s.queue.slot[s.touched[t]] = HEAP_UNREACHED;
    }
}

int max_degree(const capacity_problem &p) {
    int most = 0;
    for (int i = 0; i < p.n; i++)
        most = std::max(most, p.start[i + 1] - p.start[i]);
    return most;
}

// The slots for used arcs: no column holds more than its capacity.
std::size_t slot_bound(const capacity_problem &p) {
    std::size_t room = 0;
    for (int j = 0; j < p.m; j++)
        room += std::size_t(p.capacity[j]);
    return std::min(room, std::size_t(p.start[p.n]));
}

} // namespace

std::size_t capacity_work_doubles(int n, int m) {
    return std::size_t(n) + m + (std::size_t(n) + m);
}

std::size_t capacity_work_ints(const capacity_problem &p) {
    const std::size_t nodes = std::size_t(p.n) + p.m, arcs = std::size_t(p.start[p.n]);
    return std::size_t(p.n) + 2 * std::size_t(p.m) + 1 + arcs + 2 * slot_bound(p) + 6 * nodes +
           max_degree(p);
}

long long capacity_solve(const capacity_problem &p, int *used, double *work_doubles,
                         int *work_ints, bool (*stop)(void *), void *stop_data) {
    const int n = p.n, m = p.m, arcs = p.start[n];
    const std::size_t nodes = std::size_t(n) + m;
    state s;
    s.p = p;
    s.used = used;
    s.u = work_doubles;
    s.v = s.u + n;
    s.dist = s.v + m;
    s.got = work_ints;
    s.load = s.got + n;
    s.slots = s.load + m;
    s.where = s.slots + m + 1;
    const std::size_t slots = slot_bound(p);
    s.in_arc = s.where + arcs;
    s.in_row = s.in_arc + slots;
    s.queue = {s.dist, s.in_row + slots, s.in_row + slots + nodes, 0};
    s.pred_arc = s.queue.slot + nodes;
    s.pred_node = s.pred_arc + nodes;
    s.settled = s.pred_node + nodes;
    s.touched = s.settled + nodes;
    s.order = s.touched + nodes;
    s.arcs = 0;
    s.next_poll = ARCS_PER_POLL;
    s.stop = stop;
    s.stop_data = stop_data;
    // Each column's slots for its used arcs: no more than its capacity or
    // the arcs that enter it.
    for (int j = 0; j <= m; j++)
        s.slots[j] = 0;
    for (int k = 0; k < arcs; k++)
        s.slots[p.column[k] + 1]++;
    for (int j = 0; j < m; j++)
        s.slots[j + 1] = s.slots[j] + std::min(s.slots[j + 1], p.capacity[j]);
    for (int j = 0; j < m; j++) {
        s.v[j] = 0.0;
        s.load[j] = 0;
    }
    for (std::size_t x = 0; x < nodes; x++) {
        s.dist[x] = INF;
        s.queue.slot[x] = HEAP_UNREACHED;
    }
    for (int k = 0; k < arcs; k++) {
        used[k] = 0;
        s.where[k] = -1;
    }
    for (int i = 0; i < n; i++)
        s.got[i] = 0;
    start(s);
    if (stop && stop(stop_data))
        return -1;
    long long pairs = 0;
    for (int i = 0; i < n; i++) {
        while (s.got[i] < p.demand[i]) {
            double length;
            const int end = shortest_path(s, i, &length);
            if (end == -2)
                return -1;
            if (end >= 0)
                augment(s, i, end, length);
            forget(s);
            if (end < 0)
                break; // no column with room can be reached from row i, now or later
        }
        pairs += s.got[i];
    }
    return pairs;
}
