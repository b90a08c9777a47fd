// The k best assignments by Murty's partitioning, every subproblem solved
// by one shortest augmenting path from its parent's optimal potentials.
//
// A solved subproblem (a node) holds the rows before its free row r to the
// columns they have and bans some columns from row r.  Its assignments other
// than its own best split into children t = r .. n-1 (Murty 1968): child t
// keeps the node's pairs on the rows before t and bans the node's column of
// row t from row t, besides what the node banned there when t == r.  The
// children share no assignment, so none is ever listed twice.  Since rows
// are held in order, a node's held rows are always a prefix and all its bans
// lie on its free row, inherited along the chain of ancestors with the same
// free row.
//
// The node's potentials stay optimal for child t once row t has let go of
// its column: dropping held rows, their columns and banned pairs leaves every
// reduced cost a - u - v non-negative and the other pairs tight.  So the
// child's best assignment is the node's with one shortest path (in reduced
// costs) from row t back to the column it let go, and it costs the node's
// total plus that path's length.  Expanding a node probes each child for
// that length alone and queues it; only a child taken from the queue is
// searched again and its path applied to a copy of its parent's matching and
// potentials, which then serve its own children.
//
// With fewer rows than columns the search runs on the square problem that
// m - n dummy rows, costing 0 anywhere and kept at potential 0, would make:
// a free column is one that a dummy holds, with v = 0.  A path that reaches
// a free column may go on through the dummy to any column j at -v[j], the
// column it leaves then being free.  All dummies rise alike, so the
// potentials are shifted back after each search, which keeps v = 0 on free
// columns and v <= 0 everywhere.  Costs are compared exactly.
//
// The kernel never calls R; its .Call face is kbest_face.cpp.

#include "kbest.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

const double INF = std::numeric_limits<double>::infinity();

// A probed child waiting in the queue: its total, the node it comes from and
// its free row.  Equal totals are taken in the order the children were made.
struct candidate {
    double cost;
    int parent, row;
};
static_assert(sizeof(candidate) == 2 * sizeof(double), "a candidate takes two doubles");

// The queue's heap order: a is taken after b.
bool taken_after(const candidate &a, const candidate &b) {
    if (a.cost != b.cost)
        return a.cost > b.cost;
    if (a.parent != b.parent)
        return a.parent > b.parent;
    return a.row > b.row;
}

bool taken_before(const candidate &a, const candidate &b) { return taken_after(b, a); }

// The queue holds at most twice the k still wanted (see tighten()).
std::size_t queue_capacity(int k) { return 2 * std::size_t(k); }

// A node's doubles: u (n), v (m) and its total; its ints: free row, parent
// and the column its free row lost (-1 at the root).
std::size_t node_doubles(int n, int m) { return std::size_t(n) + std::size_t(m) + 1; }
const int NODE_INTS = 3;

struct tree {
    int n, m, k;
    int *solutions;     // the columns of node s at solutions + s * n
    double *potentials; // u, v and the total of node s
    int *meta;          // free row, parent and lost column of node s
    candidate *queue;
    std::size_t queued;
    // At least as many candidates as are still wanted cost no more than
    // this, so a child that costs more can never be taken.
    double bound;

    int *columns(int s) const { return solutions + std::size_t(s) * n; }
    double *u(int s) const { return potentials + std::size_t(s) * node_doubles(n, m); }
    double *v(int s) const { return u(s) + n; }
    double &total(int s) const { return v(s)[m]; }
    int &free_row(int s) const { return meta[NODE_INTS * std::size_t(s)]; }
    int &parent(int s) const { return meta[NODE_INTS * std::size_t(s) + 1]; }
    int &lost_column(int s) const { return meta[NODE_INTS * std::size_t(s) + 2]; }
};

// Reached from the dummy rows rather than from a real row.
const int FROM_DUMMY = -1;

// The search's scratch: by column, the matching of the node searched, and
// by position its active columns other than the target, [0, left) the
// unscanned ones, [left, count) the scanned ones.
struct search {
    const double *a;
    int n, m;
    int *row4col;  // by column: its row, -1 when free
    int *inactive; // by column: 1 when a held row has it
    int *banned;   // by column: 1 when banned from the free row
    int *predcol;  // by column, once scanned: the row its path enters from
    int *cols;
    double *dist;  // by position: shortest path length found to that column
    double *vpos;  // by position: v of that column
    int *pred;     // by position: the row the best path enters from
    long long cells;
    bool (*stop)(void *);
    void *stop_data;
};

inline void swap_positions(search &s, int p, int q) {
    std::swap(s.cols[p], s.cols[q]);
    std::swap(s.dist[p], s.dist[q]);
    std::swap(s.vpos[p], s.vpos[q]);
    std::swap(s.pred[p], s.pred[q]);
}

enum path_status { FOUND, NO_PATH, TOO_COSTLY, STOPPED };

struct path {
    path_status status;
    double length;      // of the shortest path to the target
    int left, count;    // the scanned columns are at positions [left, count)
    int target_pred;    // the row the path enters the target from
    int dummy_entry;    // the free column whose dummy was scanned, or -1
    double dummy_at;    // the path length at which it was
};

// Shortens the path to position p to length r, entered from `from`, if
// that is shorter, and keeps the nearest position in *nearest and *best.
inline void offer(search &s, int p, double r, int from, double *nearest, int *best) {
    if (r < s.dist[p]) {
        s.dist[p] = r;
        s.pred[p] = from;
    }
    if (s.dist[p] < *nearest) {
        *nearest = s.dist[p];
        *best = p;
    }
}

// Relaxes the unscanned columns from row `from` (costs `row`, potential
// u_row), reached at `reached`, and returns the position of the one now
// nearest (-1 when none is reachable), its length in *lowest.
int relax_row(search &s, const double *row, double reached, double u_row, int from, int left,
              double *lowest) {
    const double h = reached - u_row;
    int best = -1;
    double nearest = INF;
    for (int p = 0; p < left; p++) {
        offer(s, p, h + (row[s.cols[p]] - s.vpos[p]), from, &nearest, &best);
    }
    s.cells += left;
    *lowest = nearest;
    return best;
}

// The same from the dummies, entered at `reached`: each column j at
// reached - v[j].  The free columns are settled at once, at `reached`: their
// own dummies lead nowhere new.
int relax_dummies(search &s, double reached, int *left, double *lowest) {
    int best = -1;
    double nearest = INF;
    for (int p = 0; p < *left;) {
        if (s.row4col[s.cols[p]] < 0) {
            s.dist[p] = reached;
            swap_positions(s, p, --*left);
            continue;
        }
        offer(s, p, reached - s.vpos[p], FROM_DUMMY, &nearest, &best);
        p++;
    }
    s.cells += *left;
    *lowest = nearest;
    return best;
}

// Dijkstra from the free row `root` to `target`, the column it let go, over
// the reduced costs of potentials u and v.  Among equal lengths the target
// wins, ending the search soonest.  The path is no shorter than any column
// still to be taken, so the search gives up (TOO_COSTLY) once base plus that
// length exceeds `bound`.
path shortest_path(search &s, const double *u, const double *v, int root, int target,
                   double base, double bound) {
    const int m = s.m;
    path end{NO_PATH, 0.0, 0, 0, -1, -1, 0.0};
    // The root row lays the active columns out in ascending order, so a
    // child probed and later solved is searched identically.
    const double *row = s.a + std::size_t(root) * m;
    const double h = -u[root];
    double lowest = INF;
    int best = -1, count = 0;
    for (int j = 0; j < m; j++) {
        if (s.inactive[j] || j == target)
            continue;
        const double r = s.banned[j] ? INF : h + (row[j] - v[j]);
        s.cols[count] = j;
        s.dist[count] = r;
        s.vpos[count] = v[j];
        s.pred[count] = root;
        if (r < lowest) {
            lowest = r;
            best = count;
        }
        count++;
    }
    s.cells += m;
    end.count = count;
    int left = count;
    double target_dist = INF;
    while (lowest < target_dist) {
        if (base + lowest > bound) {
            end.status = TOO_COSTLY;
            return end;
        }
        const int j = s.cols[best];
        const double reached = lowest;
        s.predcol[j] = s.pred[best];
        swap_positions(s, best, --left);
        if (s.cells >= KBEST_CELLS_PER_POLL) {
            s.cells = 0;
            if (s.stop(s.stop_data)) {
                end.status = STOPPED;
                return end;
            }
        }
        const int i = s.row4col[j];
        double to_target;
        if (i >= 0) {
            const double *next = s.a + std::size_t(i) * m;
            best = relax_row(s, next, reached, u[i], i, left, &lowest);
            to_target = (reached - u[i]) + (next[target] - v[target]);
        } else {
            // The first free column reached: the dummies open every column.
            end.dummy_entry = j;
            end.dummy_at = reached;
            best = relax_dummies(s, reached, &left, &lowest);
            to_target = reached - v[target];
        }
        if (to_target < target_dist) {
            target_dist = to_target;
            end.target_pred = i >= 0 ? i : FROM_DUMMY;
        }
    }
    end.left = left;
    if (target_dist < INF) {
        end.status = base + target_dist > bound ? TOO_COSTLY : FOUND;
        end.length = target_dist;
    }
    return end;
}

// Moves the potentials u and v so that the scanned edges stay feasible and
// the path becomes tight, shifts them back to dummies at 0, and flips the
// path into col4row (the matching s.row4col describes).
void augment(search &s, const path &end, int root, int target, double *u, double *v,
             int *col4row) {
    const double length = end.length;
    u[root] += length;
    for (int p = end.left; p < end.count; p++) {
        const int j = s.cols[p];
        const double rise = length - s.dist[p];
        v[j] -= rise;
        if (s.row4col[j] >= 0)
            u[s.row4col[j]] += rise;
    }
    if (end.dummy_entry >= 0) {
        const double shift = length - end.dummy_at;
        for (int i = root; i < s.n; i++)
            u[i] -= shift;
        for (int j = 0; j < s.m; j++)
            if (!s.inactive[j])
                v[j] += shift;
    }
    for (int j = target, i = end.target_pred;; i = s.predcol[j]) {
        if (i == FROM_DUMMY) {
            // The dummy takes this column: it is free from now on.
            s.row4col[j] = -1;
            v[j] = 0.0;
            j = end.dummy_entry;
            continue;
        }
        s.row4col[j] = i;
        std::swap(col4row[i], j);
        if (i == root)
            break;
    }
}

// Marks (value 1) or clears (0) the bans that node `node` leaves on row t:
// those of its chain of ancestors whose free row is t.
void mark_bans(const tree &tr, search &s, int node, int t, int value) {
    for (int q = node; q >= 0 && tr.free_row(q) == t; q = tr.parent(q))
        if (tr.lost_column(q) >= 0)
            s.banned[tr.lost_column(q)] = value;
}

// Lays out node `node`'s matching for its child with free row t.
void prepare(const tree &tr, search &s, int node, int t) {
    const int *col = tr.columns(node);
    std::fill(s.row4col, s.row4col + s.m, -1);
    std::fill(s.inactive, s.inactive + s.m, 0);
    std::fill(s.banned, s.banned + s.m, 0);
    for (int i = 0; i < s.n; i++)
        s.row4col[col[i]] = i < t ? -1 : i;
    for (int i = 0; i < t; i++)
        s.inactive[col[i]] = 1;
    s.row4col[col[t]] = -1;
    mark_bans(tr, s, node, t, 1);
}

// Keeps only the `wanted` best candidates once the queue holds twice as
// many (or first holds that many) and bounds the cost of what can still be
// taken by the last of them.  Called before each candidate is queued, it
// keeps the queue below twice the wanted, and the bound tight from the
// first children on.
void tighten(tree &tr, std::size_t wanted) {
    if (tr.queued < wanted || (tr.bound < INF && tr.queued < 2 * wanted))
        return;
    std::nth_element(tr.queue, tr.queue + (wanted - 1), tr.queue + tr.queued, taken_before);
    tr.bound = tr.queue[wanted - 1].cost;
    tr.queued = wanted;
    std::make_heap(tr.queue, tr.queue + tr.queued, taken_after);
}

// Probes every child of node `node` and queues the feasible ones.
bool expand(tree &tr, search &s, int node, int found) {
    const int r = tr.free_row(node);
    const int *col = tr.columns(node);
    prepare(tr, s, node, r);
    for (int t = r; t < tr.n; t++) {
        if (t > r) {
            // Row t - 1 keeps its column from now on.
            s.inactive[col[t - 1]] = 1;
            s.row4col[col[t]] = -1;
            if (t == r + 1)
                mark_bans(tr, s, node, r, 0);
        }
        tighten(tr, std::size_t(tr.k - found));
        const path end =
            shortest_path(s, tr.u(node), tr.v(node), t, col[t], tr.total(node), tr.bound);
        if (end.status == STOPPED)
            return false;
        if (end.status == FOUND) {
            tr.queue[tr.queued++] = candidate{tr.total(node) + end.length, node, t};
            std::push_heap(tr.queue, tr.queue + tr.queued, taken_after);
        }
    }
    return true;
}

// Solves candidate c into node `node`: its parent's matching and potentials
// with the path its probe found.  The search repeats the probe's arithmetic
// on the same layout, so it finds that path again; false when stopped.
bool solve_child(tree &tr, search &s, candidate c, int node) {
    const int *from = tr.columns(c.parent);
    std::copy(from, from + tr.n, tr.columns(node));
    std::copy(tr.u(c.parent), tr.u(c.parent) + node_doubles(tr.n, tr.m), tr.u(node));
    prepare(tr, s, c.parent, c.row);
    const int target = from[c.row];
    const path end = shortest_path(s, tr.u(node), tr.v(node), c.row, target, c.cost, INF);
    if (end.status == STOPPED)
        return false;
    augment(s, end, c.row, target, tr.u(node), tr.v(node), tr.columns(node));
    tr.total(node) = c.cost;
    tr.free_row(node) = c.row;
    tr.parent(node) = c.parent;
    tr.lost_column(node) = target;
    return true;
}

} // namespace

std::size_t kbest_work_doubles(int n, int m, int k) {
    return std::size_t(k) * node_doubles(n, m) + 2 * queue_capacity(k) + 2 * std::size_t(m);
}

std::size_t kbest_work_ints([[maybe_unused]] int n, int m, int k) {
    return NODE_INTS * std::size_t(k) + 6 * std::size_t(m);
}

kbest_status kbest_solve(const double *a, int n, int m, int k, kbest_root root,
                         int *solutions, int *found, double *work_doubles,
                         int *work_ints, bool (*stop)(void *), void *stop_data) {
    tree tr;
    tr.n = n;
    tr.m = m;
    tr.k = k;
    tr.solutions = solutions;
    tr.potentials = work_doubles;
    tr.queue = reinterpret_cast<candidate *>(work_doubles + std::size_t(k) * node_doubles(n, m));
    tr.queued = 0;
    tr.bound = INF;
    tr.meta = work_ints;

    search s;
    s.a = a;
    s.n = n;
    s.m = m;
    s.dist = reinterpret_cast<double *>(tr.queue + queue_capacity(k));
    s.vpos = s.dist + m;
    s.row4col = work_ints + NODE_INTS * std::size_t(k);
    s.inactive = s.row4col + m;
    s.banned = s.inactive + m;
    s.predcol = s.banned + m;
    s.cols = s.predcol + m;
    s.pred = s.cols + m;
    s.cells = 0;
    s.stop = stop;
    s.stop_data = stop_data;

    std::copy(root.col4row, root.col4row + n, tr.columns(0));
    std::copy(root.u, root.u + n, tr.u(0));
    std::copy(root.v, root.v + m, tr.v(0));
    long double total = 0;
    for (int i = 0; i < n; i++)
        total += a[std::size_t(i) * m + root.col4row[i]];
    tr.total(0) = double(total);
    tr.free_row(0) = 0;
    tr.parent(0) = -1;
    tr.lost_column(0) = -1;

    int solved = 1;
    while (solved < k) {
        if (!expand(tr, s, solved - 1, solved))
            return KBEST_INTERRUPTED;
        if (tr.queued == 0)
            break;
        std::pop_heap(tr.queue, tr.queue + tr.queued, taken_after);
        const candidate next = tr.queue[--tr.queued];
        if (!solve_child(tr, s, next, solved))
            return KBEST_INTERRUPTED;
        solved++;
    }
    *found = solved;
    return KBEST_DONE;
}
