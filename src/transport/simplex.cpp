// See simplex.h.  The tree update follows LEMON's network simplex (Kovacs,
// "Minimum-cost flow algorithms: an experimental evaluation", 2015): the
// stem from the entering arc's end up to the leaving arc turns over, its
// nodes' subtrees are cut out of the thread and spliced back in their new
// order, and subtree sizes and last nodes change along the stem and the
// two paths to the join only.
#include "simplex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Pivots between two looks at the stop callback: a pivot costs microseconds.
const long long POLL_PIVOTS = 1024;
const int SMALLEST_BLOCK = 10;

int root_of(const simplex_tree &t) { return t.rows + t.cols; }

int block_size(int arcs) {
    return std::max(SMALLEST_BLOCK, static_cast<int>(std::ceil(std::sqrt(double(arcs)))));
}

// The arc with the most negative reduced cost in the first block from
// next_arc that has one below -tolerance, or -1 when no arc has.
int entering_arc(simplex_tree &t, const simplex_arcs &a) {
    const int count = a.count, block = block_size(count), rows = t.rows;
    const double *pi = t.potential;
    double best = -t.tolerance;
    int chosen = -1, e = t.next_arc < count ? t.next_arc : 0;
    for (int seen = 0; seen < count;) {
        const int end = std::min(count, e + block - seen % block);
        for (; e < end; e++, seen++) {
            const transport_arc &arc = a.arc[e];
            const double reduced = arc.cost + pi[arc.row] - pi[rows + arc.col];
            if (reduced < best && !a.in_tree[e]) {
                best = reduced;
                chosen = e;
            }
        }
        if (e == count)
            e = 0;
        if (chosen >= 0 && seen % block == 0)
            break;
    }
    t.next_arc = e;
    return chosen;
}

// Where a pivot's cycle meets and what it changes.
struct pivot_step {
    int entering, join, u_in, v_in, u_out;
    double delta;
};

int join_of(const simplex_tree &t, int u, int v) {
    while (u != v) {
        if (t.succ_num[u] < t.succ_num[v])
            u = t.parent[u];
        else
            v = t.parent[v];
    }
    return u;
}

// Mass goes round the cycle s -> c -> join -> s.  Of the arcs that block
// it, the last one met from the join on leaves, so that the tree stays
// strongly feasible: on the row's side the one nearest the row, on the
// column's side (met later) the one nearest the join.  The flows change.
void push_round_cycle(simplex_tree &t, int s, int c, pivot_step &p) {
    const int *parent = t.parent;
    const signed char *up = t.up;
    double *flow = t.flow;
    double delta = std::numeric_limits<double>::infinity();
    bool row_side = true;
    int u;
    for (u = s; u != p.join; u = parent[u]) {
        if (up[u] && flow[u] < delta) {
            delta = flow[u];
            p.u_out = u;
        }
    }
    for (u = c; u != p.join; u = parent[u]) {
        if (!up[u] && flow[u] <= delta) {
            delta = flow[u];
            p.u_out = u;
            row_side = false;
        }
    }
    for (u = s; u != p.join; u = parent[u])
        flow[u] += up[u] ? -delta : delta;
    for (u = c; u != p.join; u = parent[u])
        flow[u] += up[u] ? delta : -delta;
    p.delta = delta;
    p.u_in = row_side ? s : c;
    p.v_in = row_side ? c : s;
}

// The stem from u_in up to u_out turns over and hangs from v_in.
void turn_stem(simplex_tree &t, const pivot_step &p, bool entering_up) {
    int *parent = t.parent, *thread = t.thread, *rev = t.rev_thread, *last_succ = t.last_succ;
    const int u_in = p.u_in, v_in = p.v_in, u_out = p.u_out;
    const int old_rev_thread = rev[u_out];
    const int old_succ_num = t.succ_num[u_out];
    const int old_last_succ = last_succ[u_out];
    const int v_out = parent[u_out];

    if (u_in == u_out) {
        parent[u_in] = v_in;
        t.pred[u_in] = p.entering;
        t.up[u_in] = entering_up;
        t.flow[u_in] = p.delta;
        if (thread[v_in] != u_out) {
            int after = thread[old_last_succ];
            thread[old_rev_thread] = after;
            rev[after] = old_rev_thread;
            after = thread[v_in];
            thread[v_in] = u_out;
            rev[u_out] = v_in;
            thread[old_last_succ] = after;
            rev[after] = old_last_succ;
        }
    } else {
        // When old_rev_thread is v_in, join and v_out coincide.
        const int thread_continue = old_rev_thread == v_in ? thread[old_last_succ] : thread[v_in];
        int stem = u_in, par_stem = v_in, last = last_succ[u_in], after = thread[last];
        int *dirty = t.scratch, dirty_count = 0;
        thread[v_in] = u_in;
        dirty[dirty_count++] = v_in;
        while (stem != u_out) {
            const int next_stem = parent[stem];
            thread[last] = next_stem;
            dirty[dirty_count++] = last;
            const int before = rev[stem];
            thread[before] = after;
            rev[after] = before;
            parent[stem] = par_stem;
            par_stem = stem;
            stem = next_stem;
            last = last_succ[stem] == last_succ[par_stem] ? rev[par_stem] : last_succ[stem];
            after = thread[last];
        }
        parent[u_out] = par_stem;
        thread[last] = thread_continue;
        rev[thread_continue] = last;
        last_succ[u_out] = last;
        if (old_rev_thread != v_in) {
            thread[old_rev_thread] = after;
            rev[after] = old_rev_thread;
        }
        for (int k = 0; k < dirty_count; k++)
            rev[thread[dirty[k]]] = dirty[k];

        // Each stem node takes its old child's arc, turned over.
        int sizes = 0;
        const int last_of_out = last_succ[u_out];
        for (int u = u_out, q = parent[u]; u != u_in; u = q, q = parent[u]) {
            t.pred[u] = t.pred[q];
            t.up[u] = !t.up[q];
            t.flow[u] = t.flow[q];
            sizes += t.succ_num[u] - t.succ_num[q];
            t.succ_num[u] = sizes;
            last_succ[q] = last_of_out;
        }
        t.pred[u_in] = p.entering;
        t.up[u_in] = entering_up;
        t.flow[u_in] = p.delta;
        t.succ_num[u_in] = old_succ_num;
    }

    // Last nodes and subtree sizes change on the paths to the join.
    const int up_limit_out = last_succ[p.join] == v_in ? p.join : -1;
    const int last_succ_out = last_succ[u_out];
    for (int u = v_in; u != -1 && last_succ[u] == v_in; u = parent[u])
        last_succ[u] = last_succ_out;
    if (p.join != old_rev_thread && v_in != old_rev_thread) {
        for (int u = v_out; u != up_limit_out && last_succ[u] == old_last_succ; u = parent[u])
            last_succ[u] = old_rev_thread;
    } else if (last_succ_out != old_last_succ) {
        for (int u = v_out; u != up_limit_out && last_succ[u] == old_last_succ; u = parent[u])
            last_succ[u] = last_succ_out;
    }
    for (int u = v_in; u != p.join; u = parent[u])
        t.succ_num[u] += old_succ_num;
    for (int u = v_out; u != p.join; u = parent[u])
        t.succ_num[u] -= old_succ_num;
}

void pivot(simplex_tree &t, simplex_arcs &a, int e) {
    const transport_arc &arc = a.arc[e];
    const int s = arc.row, c = t.rows + arc.col;
    pivot_step p = {};
    p.entering = e;
    p.join = join_of(t, s, c);
    push_round_cycle(t, s, c, p);
    const double reduced = arc.cost + t.potential[s] - t.potential[c];
    const bool row_side = p.u_in == s;
    a.in_tree[e] = 1;
    if (t.pred[p.u_out] >= 0)
        a.in_tree[t.pred[p.u_out]] = 0;
    turn_stem(t, p, row_side);
    // The moved subtree's potentials shift so that the entering arc's
    // reduced cost becomes zero; only differences matter, so when the
    // subtree holds most of the tree, the rest shifts the other way.
    const double sigma = row_side ? -reduced : reduced;
    const int after = t.thread[t.last_succ[p.u_in]];
    if (2 * t.succ_num[p.u_in] <= t.rows + t.cols + 1) {
        for (int u = p.u_in; u != after; u = t.thread[u])
            t.potential[u] += sigma;
    } else {
        for (int u = after; u != p.u_in; u = t.thread[u])
            t.potential[u] -= sigma;
    }
}

double tree_arc_cost(const simplex_tree &t, const simplex_arcs &a, int u) {
    return t.pred[u] < 0 ? t.big : a.arc[t.pred[u]].cost;
}

} // namespace

std::size_t simplex_node_ints(int rows, int cols) { return 10 * (std::size_t(rows) + cols + 1) + 1; }
std::size_t simplex_node_doubles(int rows, int cols) { return 2 * (std::size_t(rows) + cols + 1); }
std::size_t simplex_node_bytes(int rows, int cols) { return std::size_t(rows) + cols + 1; }

void simplex_layout(simplex_tree &t, int rows, int cols, int *ints, double *doubles,
                    signed char *bytes) {
    const std::size_t nodes = std::size_t(rows) + cols + 1;
    t.rows = rows;
    t.cols = cols;
    t.parent = ints;
    t.pred = ints + nodes;
    t.thread = ints + 2 * nodes;
    t.rev_thread = ints + 3 * nodes;
    t.succ_num = ints + 4 * nodes;
    t.last_succ = ints + 5 * nodes;
    t.scratch = ints + 6 * nodes;
    t.flow = doubles;
    t.potential = doubles + nodes;
    t.up = bytes;
    t.next_arc = 0;
}

void simplex_adopt(simplex_tree &t, const simplex_arcs &arcs) {
    const int root = root_of(t), nodes = root + 1;
    int *offset = t.scratch, *child = offset + nodes + 1, *stack = child + nodes,
        *order = stack + nodes;
    // Children by parent, then the preorder from the root.
    for (int u = 0; u <= nodes; u++)
        offset[u] = 0;
    for (int u = 0; u < root; u++)
        offset[t.parent[u] + 1]++;
    for (int u = 0; u < nodes; u++)
        offset[u + 1] += offset[u];
    for (int u = 0; u < root; u++)
        child[offset[t.parent[u]]++] = u;
    for (int u = nodes; u > 0; u--)
        offset[u] = offset[u - 1];
    offset[0] = 0;
    int top = 0, count = 0;
    stack[top++] = root;
    while (top > 0) {
        const int u = stack[--top];
        order[count++] = u;
        for (int k = offset[u + 1] - 1; k >= offset[u]; k--)
            stack[top++] = child[k];
    }
    for (int k = 0; k < count; k++) {
        const int u = order[k], next = order[(k + 1) % count];
        t.thread[u] = next;
        t.rev_thread[next] = u;
        t.succ_num[u] = 1;
        t.last_succ[u] = u;
    }
    // Backwards, a parent meets its last child in preorder first.
    for (int k = count - 1; k > 0; k--) {
        const int u = order[k], p = t.parent[u];
        t.succ_num[p] += t.succ_num[u];
        if (t.last_succ[p] == p)
            t.last_succ[p] = t.last_succ[u];
    }
    t.potential[root] = 0;
    t.next_arc = 0;
    simplex_refresh_potentials(t, arcs);
}

simplex_status simplex_run(simplex_tree &t, simplex_arcs &arcs, stop_check stop,
                           long long *pivots) {
    *pivots = 0;
    for (;;) {
        const int e = entering_arc(t, arcs);
        if (e < 0)
            return SIMPLEX_OPTIMAL;
        pivot(t, arcs, e);
        if (++*pivots % POLL_PIVOTS == 0 && stop.stop && stop.stop(stop.data))
            return SIMPLEX_STOPPED;
    }
}

void simplex_refresh_potentials(simplex_tree &t, const simplex_arcs &arcs) {
    const int root = root_of(t);
    for (int u = t.thread[root]; u != root; u = t.thread[u]) {
        const double p = t.potential[t.parent[u]], c = tree_arc_cost(t, arcs, u);
        t.potential[u] = t.up[u] ? p - c : p + c;
    }
}

void simplex_refresh_flows(simplex_tree &t, const double *supply, const double *demand) {
    const int root = root_of(t);
    for (int u = 0; u < root; u++)
        t.flow[u] = u < t.rows ? supply[u] : -demand[u - t.rows];
    t.flow[root] = 0;
    // Backwards along the thread, children come before their parents, so
    // each node's flow holds its subtree's net mass when it is reached.
    for (int u = t.rev_thread[root]; u != root; u = t.rev_thread[u]) {
        const double net = t.flow[u];
        t.flow[t.parent[u]] += net;
        t.flow[u] = std::max(0.0, t.up[u] ? net : -net);
    }
}
