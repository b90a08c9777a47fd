// The solve of one transportation problem (solver.h): the costs checked in
// one pass, the masses balanced by a dummy row or column for a partial
// plan, the arcs laid out (every stored pair of a sparse matrix; a
// shortlist of a dense one, grown round by round), the network simplex
// (simplex.h) run to the optimum, and the plan read off its tree.
//
// Exactness.  Every flow is a sum of masses with signs, so integer masses
// whose total is below 2^53 give an integral plan, computed exactly.
// With integer costs whose magnitude W obeys 8 (rows + cols + 1) (W + 1)
// <= 2^53, every potential and reduced cost is an exact integer too and
// the plan is optimal exactly; other costs are compared with a tolerance
// of (rows + cols + 1) W 2^-44, far above what rounding leaves after the
// potentials are recomputed from the tree.
#include "solver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "candidates.h"
#include "greedy_start.h"
#include "plan.h"

namespace {

const double INF = std::numeric_limits<double>::infinity();
const double EXACT_LIMIT = 9007199254740992.0; // 2^53

struct cost_scan {
    bool valid, integers;
    double lowest, highest;
};

void take(cost_scan &s, double c) {
    if (c == INF)
        return; // forbidden
    if (!(c > -INF)) {
        s.valid = false; // NaN, or infinitely good
        return;
    }
    s.lowest = std::min(s.lowest, c);
    s.highest = std::max(s.highest, c);
    s.integers = s.integers && c == std::nearbyint(c);
}

cost_scan scan_costs(const transport_costs &c) {
    cost_scan s = {true, true, INF, -INF};
    if (c.dense) {
        const std::size_t cells = std::size_t(c.rows) * c.cols;
        for (std::size_t k = 0; k < cells && s.valid; k++)
            take(s, c.sign * c.dense[k]);
    } else if (!c.values) {
        take(s, c.sign);
    } else {
        const int stored = c.col_start[c.cols];
        for (int k = 0; k < stored && s.valid; k++)
            take(s, c.sign * c.values[k]);
    }
    return s;
}

bool integral(const double *x, int n, long double *total) {
    bool whole = true;
    long double sum = 0;
    for (int k = 0; k < n; k++) {
        whole = whole && x[k] == std::nearbyint(x[k]);
        sum += x[k];
    }
    *total = sum;
    return whole;
}

template <class T> bool grow(T *&p, std::size_t &have, std::size_t need) {
    if (need <= have)
        return true;
    void *q = std::realloc(p, need * sizeof(T));
    if (!q)
        return false;
    p = static_cast<T *>(q);
    have = need;
    return true;
}

bool room_for_arcs(transport_work &w, std::size_t need) {
    if (need <= std::size_t(w.arc_capacity))
        return true;
    if (need > std::size_t(std::numeric_limits<int>::max()))
        return false;
    const std::size_t want =
        std::min<std::size_t>(std::numeric_limits<int>::max(),
                              std::max(need, std::size_t(w.arc_capacity) * 3 / 2));
    std::size_t have = w.arc_capacity, flags = w.arc_capacity;
    if (!grow(w.arcs, have, want) || !grow(w.in_tree, flags, want))
        return false;
    std::memset(w.in_tree + w.arc_capacity, 0, want - w.arc_capacity);
    w.arc_capacity = static_cast<int>(want);
    return true;
}

// The problem as the kernel sees it: the masses with a dummy row or
// column that gives or takes what the smaller total leaves over.
struct layout {
    int rows, cols;                 // the kernel's, dummies included
    bool dummy_row, dummy_col;
    long double supplied, demanded;
    bool whole;                     // every mass an integer
    int col_list, row_list;         // a dense matrix's shortlists' lengths
    int first_arcs, batch;          // arcs to begin with; the greedy's largest batch
    double *supply, *demand;        // in the work's doubles
    double mass_tolerance;          // artificial flow up to this is rounding
};

// Arcs each row and column with mass left offers the greedy plan at once.
const int LEFTOVER_LIST = 4;

layout plan_layout(const transport_problem &p) {
    const transport_costs &c = p.costs;
    layout l;
    l.whole = integral(p.supply, c.rows, &l.supplied) & integral(p.demand, c.cols, &l.demanded);
    l.dummy_row = p.partial && l.demanded > l.supplied;
    l.dummy_col = p.partial && l.supplied > l.demanded;
    l.rows = c.rows + l.dummy_row;
    l.cols = c.cols + l.dummy_col;
    l.col_list = c.dense ? shortlist_size(c.cols, c.rows) : 0;
    l.row_list = c.dense ? shortlist_size(c.rows, c.cols) : 0;
    const double real = c.dense ? double(l.col_list) * c.cols + double(l.row_list) * c.rows
                                : double(c.col_start[c.cols]);
    const double dummies = double(l.dummy_col) * c.rows + double(l.dummy_row) * c.cols;
    const double leftovers = c.dense ? double(LEFTOVER_LIST) * (double(c.rows) + c.cols) : 0;
    const double batch = std::max({real, dummies, leftovers});
    const bool fits = real + dummies + leftovers < std::numeric_limits<int>::max();
    l.first_arcs = fits ? static_cast<int>(real + dummies) : -1;
    l.batch = fits ? static_cast<int>(batch) : -1;
    // Real totals that R found equal may still differ by rounding.
    const long double larger = std::max(l.supplied, l.demanded);
    const long double unbalanced = p.partial ? 0 : std::fabs(l.supplied - l.demanded);
    l.mass_tolerance = l.whole && larger < EXACT_LIMIT
                           ? 0.0
                           : static_cast<double>(unbalanced + larger * 0x1p-40);
    return l;
}

// The work's doubles: the tree's, the masses, the greedy plan's.
std::size_t masses_at(const layout &l) { return simplex_node_doubles(l.rows, l.cols); }
std::size_t greedy_doubles_at(const layout &l) {
    return masses_at(l) + std::size_t(l.rows) + l.cols + 1;
}

// Takes the memory of the tree, the masses and the start's scratch, and
// copies the masses, with the dummy's.
bool take_memory(const transport_problem &p, transport_work &w, layout &l) {
    if (l.first_arcs < 0 ||
        !grow(w.doubles, w.double_count, greedy_doubles_at(l) + greedy_doubles(l.rows, l.cols)) ||
        !grow(w.ints, w.int_count,
              simplex_node_ints(l.rows, l.cols) + greedy_ints(l.rows, l.cols, l.batch)) ||
        !grow(w.bytes, w.byte_count, simplex_node_bytes(l.rows, l.cols)) ||
        !room_for_arcs(w, l.first_arcs))
        return false;
    const int n = p.costs.rows, m = p.costs.cols;
    l.supply = w.doubles + masses_at(l);
    l.demand = l.supply + l.rows;
    std::memcpy(l.supply, p.supply, n * sizeof(double));
    std::memcpy(l.demand, p.demand, m * sizeof(double));
    if (l.dummy_row)
        l.supply[n] = static_cast<double>(l.demanded - l.supplied);
    if (l.dummy_col)
        l.demand[m] = static_cast<double>(l.supplied - l.demanded);
    return true;
}

// Every stored pair of a sparse matrix but those stored as forbidden; a
// pattern's pairs cost 1.
int sparse_arcs(const transport_costs &c, transport_arc *out) {
    int count = 0;
    for (int j = 0; j < c.cols; j++)
        for (int k = c.col_start[j]; k < c.col_start[j + 1]; k++) {
            const double cost = c.sign * (c.values ? c.values[k] : 1.0);
            if (cost < INF)
                out[count++] = {c.row_index[k], j, cost};
        }
    return count;
}

// The dummy's pairs, at cost 0.
int dummy_arcs(const transport_costs &c, const layout &l, transport_arc *out) {
    int count = 0;
    if (l.dummy_col)
        for (int i = 0; i < c.rows; i++)
            out[count++] = {i, c.cols, 0.0};
    if (l.dummy_row)
        for (int j = 0; j < c.cols; j++)
            out[count++] = {c.rows, j, 0.0};
    return count;
}

// The first arcs, every stored pair or a dense matrix's shortlists, and
// the first tree.  For a dense matrix, the greedy plan on the shortlists,
// to which the rows and columns left with mass add arcs among themselves
// until the plan places it all, the dummy's pairs last for what is left
// over; for a sparse one, every node on its artificial arc.
transport_status start_tree(const transport_problem &p, const layout &l, transport_work &w,
                            simplex_tree &t, simplex_arcs &a) {
    const transport_costs &c = p.costs;
    if (w.arc_capacity > 0)
        std::memset(w.in_tree, 0, w.arc_capacity);
    a.arc = w.arcs;
    a.in_tree = w.in_tree;
    if (c.dense) {
        double *bar = w.doubles + greedy_doubles_at(l); // free until the plan begins
        a.count = dense_shortlist(c, l.col_list, a.arc);
        a.count += dense_row_shortlist(c, l.row_list, a.arc + a.count, bar, t.scratch);
    } else {
        a.count = sparse_arcs(c, a.arc);
    }
    greedy_plan g;
    greedy_begin(g, l.rows, l.cols, l.supply, l.demand, w.ints + simplex_node_ints(l.rows, l.cols),
                 w.doubles + greedy_doubles_at(l));
    // Measured: on a dense matrix the greedy plan, completed, halves the
    // pivots; a sparse one's often strands mass, whose artificial arcs
    // then cost more pivots than a start on artificial arcs alone.
    if (c.dense)
        greedy_take(g, a, 0, false);
    while (c.dense) {
        const std::size_t room = std::size_t(LEFTOVER_LIST) * (std::size_t(c.rows) + c.cols);
        if (!room_for_arcs(w, a.count + room))
            return TRANSPORT_NO_MEMORY;
        a.arc = w.arcs;
        a.in_tree = w.in_tree;
        const int first = a.count;
        a.count += dense_leftover_arcs(c, g.left, l.rows, LEFTOVER_LIST, a.arc + first, t.scratch,
                                       t.scratch + c.rows);
        if (a.count == first || greedy_take(g, a, first, false) == 0)
            break;
    }
    if (!room_for_arcs(w, a.count + std::size_t(c.rows) + c.cols))
        return TRANSPORT_NO_MEMORY;
    a.arc = w.arcs;
    a.in_tree = w.in_tree;
    const int first = a.count;
    a.count += dummy_arcs(c, l, a.arc + first);
    if (c.dense)
        greedy_take(g, a, first, true);
    greedy_tree(t, a, g);
    return TRANSPORT_SOLVED;
}

// Runs the simplex to the optimum over all the pairs: over the arcs so far,
// then over the dense matrix's violations of it, until none is left.
transport_status optimise(const transport_problem &p, simplex_tree &t, simplex_arcs &a,
                          transport_work &w, stop_check stop, transport_plan &plan) {
    const transport_costs &c = p.costs;
    long long pivots = 0;
    plan.pivots = 0;
    plan.rounds = 0;
    for (bool refreshed = false;;) {
        if (simplex_run(t, a, stop, &pivots) == SIMPLEX_STOPPED)
            return TRANSPORT_STOPPED;
        plan.pivots += pivots;
        if (!refreshed || pivots > 0) {
            simplex_refresh_potentials(t, a);
            refreshed = true;
            continue;
        }
        if (!c.dense)
            return TRANSPORT_SOLVED;
        if (!room_for_arcs(w, std::size_t(a.count) + std::size_t(c.cols) * ROUND_CANDIDATES))
            return TRANSPORT_NO_MEMORY;
        a.arc = w.arcs;
        a.in_tree = w.in_tree;
        const int added = dense_violations(c, t.potential, t.potential + t.rows, t.tolerance,
                                           ROUND_CANDIDATES, a.arc + a.count);
        if (added == 0)
            return TRANSPORT_SOLVED;
        a.count += added;
        plan.rounds++;
        refreshed = false;
        if (stop.stop && stop.stop(stop.data))
            return TRANSPORT_STOPPED;
    }
}

// Without rows or without columns nothing moves: the plan is empty, and
// unless partial, it is feasible only when there is nothing to move.
transport_status no_pairs(const transport_problem &p, transport_plan &plan) {
    const transport_costs &c = p.costs;
    long double supplied, demanded;
    integral(p.supply, c.rows, &supplied);
    integral(p.demand, c.cols, &demanded);
    plan.count = 0;
    plan.total = 0;
    plan.pivots = 0;
    plan.rounds = 0;
    plan.unmoved = static_cast<double>(std::max(supplied, demanded));
    for (int i = 0; plan.u && i < c.rows; i++)
        plan.u[i] = 0;
    for (int j = 0; plan.v && j < c.cols; j++)
        plan.v[j] = 0;
    return p.partial || plan.unmoved == 0 ? TRANSPORT_SOLVED : TRANSPORT_INFEASIBLE;
}

} // namespace

void transport_release(transport_work &w) {
    std::free(w.ints);
    std::free(w.doubles);
    std::free(w.bytes);
    std::free(w.arcs);
    std::free(w.in_tree);
    w = transport_work();
}

transport_status solve_transport_problem(const transport_problem &p, transport_work &w,
                                         transport_plan &plan, stop_check stop) {
    const transport_costs &c = p.costs;
    if (c.rows == 0 || c.cols == 0)
        return no_pairs(p, plan);
    const cost_scan s = scan_costs(c);
    if (!s.valid)
        return TRANSPORT_INVALID_COST;
    layout l = plan_layout(p);
    const double nodes = double(l.rows) + l.cols + 1;
    const double magnitude = s.lowest > s.highest ? 0 : std::max(-s.lowest, s.highest);
    if (8 * nodes * (magnitude + 1) > std::numeric_limits<double>::max() / 4)
        return TRANSPORT_TOO_WIDE;
    if (!take_memory(p, w, l))
        return TRANSPORT_NO_MEMORY;
    const bool exact_costs = s.integers && 8 * nodes * (magnitude + 1) <= EXACT_LIMIT;

    simplex_tree t;
    simplex_layout(t, l.rows, l.cols, w.ints, w.doubles, w.bytes);
    t.big = nodes * magnitude + 1;
    t.tolerance = exact_costs ? 0 : nodes * magnitude * 0x1p-44;
    simplex_arcs a;
    transport_status status = start_tree(p, l, w, t, a);
    if (status == TRANSPORT_SOLVED)
        status = optimise(p, t, a, w, stop, plan);
    if (status != TRANSPORT_SOLVED)
        return status;

    simplex_refresh_flows(t, l.supply, l.demand);
    plan.unmoved = 0;
    bool stuck = false;
    for (int u = 0; u < l.rows + l.cols; u++) {
        if (t.pred[u] >= 0)
            continue;
        stuck = stuck || t.flow[u] > l.mass_tolerance;
        if (u < l.rows)
            plan.unmoved += t.flow[u];
    }
    if (stuck)
        return TRANSPORT_INFEASIBLE;
    read_plan(t, a, c, plan);
    if (plan.u)
        read_duals(t, c, l.dummy_col ? l.rows + c.cols : l.dummy_row ? c.rows : -1, plan);
    return TRANSPORT_SOLVED;
}
