// Hopcroft and Karp's maximum-cardinality bipartite matching, O(E sqrt(V)),
// on compressed rows or on the allowed cells of a dense matrix read where
// it lies; and the .Call face that tells R how many rows of an infeasible
// dense problem can be assigned.
//
// Each phase finds, by a breadth-first search from every free row, the
// length of the shortest augmenting paths, then augments along a maximal
// set of disjoint paths of that length by depth-first searches that walk
// each row's neighbours once (a cursor per row).  The searches use stacks,
// not recursion, so a long path cannot exhaust the C stack.

#include "bipartite_matching.h"

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <climits>

#include "../host/interrupt.h"
#include "../host/values.h"
#include "assignment.h"

namespace {

// Looking at about this many pairs takes a few milliseconds.
const long long PAIRS_PER_POLL = 1LL << 20;
const int UNSEEN = INT_MAX;

// Row i's columns in compressed rows; a cursor is a position in `column`.
struct compressed_rows {
    const int *start, *column;
    int first(int i) const { return start[i]; }
    // The next column at or after cursor (which moves past it), or -1.
    int next(int i, int &cursor) const {
        return cursor < start[i + 1] ? column[cursor++] : -1;
    }
};

// Row i's allowed columns in a column-major matrix; a cursor is a column.
struct dense_rows {
    const double *costs;
    int nr, nc;
    double forbidden;
    int first(int) const { return 0; }
    int next(int i, int &cursor) const {
        while (cursor < nc) {
            const int j = cursor++;
            if (costs[i + std::size_t(j) * nr] != forbidden)
                return j;
        }
        return -1;
    }
};

struct matching {
    int n, m;
    int *col4row, *row4col;
    int *level;   // by row: its breadth-first layer, UNSEEN beyond the shortest paths
    int *queue;   // rows in breadth-first order, then the depth-first stack
    int *cursor;  // by row: where its depth-first search goes on
    long long pairs;
    bool (*stop)(void *);
    void *stop_data;

    bool poll(long long looked_at) {
        pairs += looked_at;
        if (pairs < PAIRS_PER_POLL)
            return false;
        pairs = 0;
        return stop(stop_data);
    }
};

// Layers the rows by alternating distance from the free ones; returns the
// layer whose rows reach a free column (UNSEEN when none does), or -1 when
// stopped.
template <class Rows> int layer(matching &s, const Rows &rows) {
    int head = 0, tail = 0;
    for (int i = 0; i < s.n; i++) {
        s.level[i] = s.col4row[i] < 0 ? 0 : UNSEEN;
        if (s.col4row[i] < 0)
            s.queue[tail++] = i;
    }
    int shortest = UNSEEN;
    while (head < tail) {
        const int i = s.queue[head++];
        if (s.level[i] >= shortest)
            break;
        const int first = rows.first(i);
        int cursor = first;
        for (int j; (j = rows.next(i, cursor)) >= 0;) {
            const int owner = s.row4col[j];
            if (owner < 0) {
                shortest = s.level[i];
            } else if (s.level[owner] == UNSEEN) {
                s.level[owner] = s.level[i] + 1;
                s.queue[tail++] = owner;
            }
        }
        if (s.poll(cursor - first))
            return -1;
    }
    return shortest;
}

// Augments along a path of layers from the free row `root` ending at a
// free column seen from a row of layer `shortest`, if there is one.
template <class Rows> bool augment_from(matching &s, const Rows &rows, int root, int shortest) {
    int *stack = s.queue;
    int depth = 0;
    stack[depth++] = root;
    while (depth > 0) {
        const int i = stack[depth - 1];
        const int before = s.cursor[i];
        const int j = rows.next(i, s.cursor[i]);
        s.pairs += s.cursor[i] - before;
        if (j < 0) {
            s.level[i] = UNSEEN; // a dead end for the rest of the phase
            depth--;
            continue;
        }
        const int owner = s.row4col[j];
        if (owner < 0 && s.level[i] == shortest) {
            // Flip the path: each row on the stack takes the column its
            // cursor last gave, the top one j.
            for (int d = depth - 1, column = j; d >= 0; d--) {
                const int row = stack[d];
                const int previous = s.col4row[row];
                s.col4row[row] = column;
                s.row4col[column] = row;
                column = previous;
            }
            return true;
        }
        if (owner >= 0 && s.level[i] < shortest && s.level[owner] == s.level[i] + 1)
            stack[depth++] = owner;
    }
    return false;
}

// Each row in turn takes its first free column: most rows of a sparse
// problem are matched before the first phase.  Returns the pairs made, or
// -1 when stopped.
template <class Rows> int greedy_matching(matching &s, const Rows &rows) {
    for (int i = 0; i < s.n; i++)
        s.col4row[i] = -1;
    for (int j = 0; j < s.m; j++)
        s.row4col[j] = -1;
    int size = 0;
    for (int i = 0; i < s.n; i++) {
        const int first = rows.first(i);
        int cursor = first;
        for (int j; (j = rows.next(i, cursor)) >= 0;) {
            if (s.row4col[j] < 0) {
                s.row4col[j] = i;
                s.col4row[i] = j;
                size++;
                break;
            }
        }
        if (s.poll(cursor - first))
            return -1;
    }
    return size;
}

template <class Rows>
int max_matching(matching &s, const Rows &rows) {
    int size = greedy_matching(s, rows);
    if (size < 0)
        return -1;
    for (;;) {
        const int shortest = layer(s, rows);
        if (shortest < 0)
            return -1;
        if (shortest == UNSEEN)
            return size;
        for (int i = 0; i < s.n; i++)
            s.cursor[i] = rows.first(i);
        for (int i = 0; i < s.n; i++) {
            if (s.col4row[i] < 0 && augment_from(s, rows, i, shortest))
                size++;
            if (s.poll(1))
                return -1;
        }
    }
}

matching with_work(int n, int m, int *work, bool (*stop)(void *), void *stop_data) {
    matching s;
    s.n = n;
    s.m = m;
    s.col4row = work;
    s.level = work + n;
    s.queue = work + 2 * std::size_t(n);
    s.cursor = work + 3 * std::size_t(n);
    s.row4col = work + 4 * std::size_t(n);
    s.pairs = 0;
    s.stop = stop;
    s.stop_data = stop_data;
    return s;
}

} // namespace

std::size_t matching_work_ints(int n, int m) { return 4 * std::size_t(n) + std::size_t(m); }

int max_matching_sparse(int n, int m, const int *start, const int *column, int *work,
                        bool (*stop)(void *), void *stop_data) {
    matching s = with_work(n, m, work, stop, stop_data);
    return max_matching(s, compressed_rows{start, column});
}

int max_matching_dense(int nr, int nc, const double *costs, double forbidden, int *work,
                       bool (*stop)(void *), void *stop_data) {
    matching s = with_work(nr, nc, work, stop, stop_data);
    return max_matching(s, dense_rows{costs, nr, nc, forbidden});
}

namespace {

void free_work(void *work) { R_chk_free(work); }

// The stop callback on R's thread: polls R, which may jump out after the
// scratch is freed; never stops the count itself.
bool poll_r(void *work) {
    poll_interrupt(free_work, work);
    return false;
}

} // namespace

// How many rows of the nr x nc double matrix `cost` can be given a column
// of their own avoiding every forbidden pair (+Inf, or -Inf when `maximum`
// is true): the error path of solve_assignment() on an infeasible matrix.
// Integer and logical matrices forbid nothing.
extern "C" SEXP R_qv_assignable(SEXP cost, SEXP nrow, SEXP ncol, SEXP maximum) {
    const int nr = Rf_asInteger(nrow), nc = Rf_asInteger(ncol);
    const int maximise = Rf_asLogical(maximum);
    if (nr == NA_INTEGER || nc == NA_INTEGER || nr < 0 || nc < 0 ||
        XLENGTH(cost) != R_xlen_t(nr) * nc || maximise == NA_LOGICAL)
        Rf_error("the dimensions do not match the number of costs");
    if (TYPEOF(cost) != REALSXP)
        return Rf_ScalarInteger(nr < nc ? nr : nc);
    const double *values = static_cast<const double *>(values_of(cost));
    int *work = static_cast<int *>(R_chk_calloc(matching_work_ints(nr, nc), sizeof(int)));
    const double forbidden = maximise ? R_NegInf : R_PosInf;
    const int size = max_matching_dense(nr, nc, values, forbidden, work, poll_r, work);
    R_chk_free(work);
    return Rf_ScalarInteger(size);
}
