// Batches of assignment problems: threads over problems, each solved by the
// solver a single call uses (dense_paths.cpp, munkres.cpp), and the .Call face
// behind the batches of solve_assignment() and munkres().
//
// R's thread reads every problem's data pointer and allocates the results
// and each thread's scratch before any worker starts; the workers then only
// read costs and write results.  Problems are handed out in chunks from a
// shared counter.  A failed problem lowers the batch's first failure, and
// nobody starts a problem after it, whose result would be thrown away.
//
// R's thread solves its share too, and polls for Ctrl-C and time limits
// between its problems, inside long ones and while it waits for the
// workers.  Should R jump out of a poll, the release stops the workers and
// joins them first.  Nothing on the stack has a destructor: the threads
// live in memory R_alloc'd by the caller of run_batch.

#include "batch.h"

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <new>
#include <thread>

#include "../host/interrupt.h"
#include "assignment.h"

namespace {

// Cells solved on R's thread between two polls; a problem counts at least
// this many, for its fixed cost.
const std::size_t POLL_CELLS = std::size_t(1) << 20;
const std::size_t PROBLEM_CELLS = 64;
// Most problems per chunk: small chunks balance the threads' loads, and a
// few dozen keep the threads from writing next to each other's results.
const int CHUNK_MOST = 32;
// R's thread, done with its share, looks this often whether the workers
// are, and polls every POLL_WAITS looks.
const std::chrono::microseconds WAIT_STEP(50);
const int POLL_WAITS = 100;

int chunk_size(const batch &b, int threads) {
    return std::max(1, std::min(CHUNK_MOST, b.count / (16 * threads)));
}

// The first failure as one number, so that the lowest problem wins by a
// single compare-and-swap: problem << 8 | its status.
long long failure_code(int k, problem_status status) { return (long long)k << 8 | status; }

struct shared_run {
    const batch *job;
    int chunk;
    // Every claim writes `next`: its own cache line keeps the claims from
    // evicting what every problem reads.
    alignas(64) std::atomic<int> next;    // first problem of the next chunk
    alignas(64) std::atomic<bool> stop;   // set as R jumps out of a poll
    std::atomic<long long> first_failure; // failure_code(), or count << 8
    std::atomic<int> running;             // workers not yet done
    std::thread *workers;                 // those started, in the caller's memory
    int started;
};

bool stop_on_worker(void *data) {
    return static_cast<shared_run *>(data)->stop.load(std::memory_order_relaxed);
}

// The release of a poll on R's thread: the workers stop at their next look
// at the flag, and are joined and destroyed.
void stop_workers(void *data) {
    shared_run &run = *static_cast<shared_run *>(data);
    run.stop.store(true);
    for (int t = 0; t < run.started; t++) {
        run.workers[t].join();
        run.workers[t].~thread();
    }
    run.started = 0;
}

// R's thread never asks to stop: R jumps out of the poll, or a handler
// resumes and the batch goes on.
bool poll_on_r_thread(void *data) {
    poll_interrupt(stop_workers, data);
    return false;
}

// The pair costs and the total of a solved problem, from the user's costs;
// a row left unassigned pays `unmatched` unless that is +Inf.
void price(const cost_matrix &x, const int *column, double unmatched, double *pair_cost,
           double *total, bool sum_totals) {
    long double sum = 0.0;
    for (int i = 0; i < x.nr; i++) {
        if (column[i] == NA_INTEGER && unmatched == R_PosInf) {
            pair_cost[i] = NA_REAL;
            continue;
        }
        pair_cost[i] = column[i] == NA_INTEGER ? unmatched : cost_at(x, i, column[i] - 1);
        sum += pair_cost[i];
    }
    if (sum_totals && sum > DBL_MAX)
        *total = R_PosInf;
    else if (sum_totals && sum < -DBL_MAX)
        *total = R_NegInf;
    else
        *total = static_cast<double>(sum);
}

problem_status solve_one(const batch &b, int k, void *scratch, stop_check stop) {
    const cost_matrix &x = b.problems[k];
    const problem_status status =
        b.solver == BATCH_LSAP
            ? solve_dense_problem(x, b.maximise, b.unmatched, scratch, b.columns[k], stop)
            : solve_munkres_problem(x, b.maximise, scratch, b.columns[k], stop);
    if (status == PROBLEM_SOLVED)
        price(x, b.columns[k], b.unmatched, b.pair_costs[k], &b.totals[k], b.sum_totals);
    return status;
}

void record_failure(shared_run &run, int k, problem_status status) {
    const long long code = failure_code(k, status);
    long long first = run.first_failure.load();
    while (code < first && !run.first_failure.compare_exchange_weak(first, code)) {
    }
}

// Solves chunk after chunk until none is left, the run is stopped, or the
// next problem comes after a failure.  Only R's thread polls R.
void solve_chunks(shared_run &run, void *scratch, bool on_r_thread) {
    const batch &b = *run.job;
    const stop_check stop = {on_r_thread ? poll_on_r_thread : stop_on_worker, &run};
    std::size_t cells = 0;
    while (!run.stop.load(std::memory_order_relaxed)) {
        const int begin = run.next.fetch_add(run.chunk, std::memory_order_relaxed);
        const int end = std::min(b.count, begin + run.chunk);
        for (int k = begin; k < end; k++) {
            if (failure_code(k, PROBLEM_SOLVED) > run.first_failure.load(std::memory_order_relaxed))
                return;
            const problem_status status = solve_one(b, k, scratch, stop);
            if (status == PROBLEM_STOPPED)
                return;
            if (status != PROBLEM_SOLVED)
                record_failure(run, k, status);
            cells += std::size_t(b.problems[k].nr) * b.problems[k].nc + PROBLEM_CELLS;
            if (on_r_thread && cells >= POLL_CELLS) {
                cells = 0;
                poll_on_r_thread(&run);
            }
        }
        if (end >= b.count)
            return;
    }
}

void worker(shared_run *run, void *scratch) {
    solve_chunks(*run, scratch, false);
    run->running.fetch_sub(1);
}

// Once R's thread has no problem left, it still polls now and then until
// the last worker is done.
void wait_for_workers(shared_run &run) {
    for (int looks = 1; run.running.load() > 0; looks++) {
        std::this_thread::sleep_for(WAIT_STEP);
        if (looks % POLL_WAITS == 0)
            poll_on_r_thread(&run);
    }
}

} // namespace

std::size_t batch_scratch_bytes(const batch &b) {
    std::size_t bytes = 0;
    for (int k = 0; k < b.count; k++) {
        const cost_matrix &x = b.problems[k];
        bytes = std::max(bytes, b.solver == BATCH_LSAP ? dense_problem_bytes(x, b.maximise)
                                                       : munkres_problem_bytes(x, b.maximise));
    }
    return bytes;
}

int batch_threads(const batch &b, int threads) {
    const int chunk = chunk_size(b, threads);
    return std::max(1, std::min(threads, (b.count + chunk - 1) / chunk));
}

batch_outcome run_batch(const batch &b, int threads, void *const *scratch, void *thread_memory) {
    shared_run run;
    run.job = &b;
    run.chunk = chunk_size(b, threads);
    run.next = 0;
    run.stop = false;
    run.first_failure = failure_code(b.count, PROBLEM_SOLVED);
    run.running = 0;
    run.workers = static_cast<std::thread *>(thread_memory);
    run.started = 0;
    for (int t = 1; t < threads; t++) {
        run.running++;
        try {
            new (&run.workers[run.started]) std::thread(worker, &run, scratch[t]);
        } catch (...) {
            // The system gave fewer threads than asked: the others share
            // the problems of the missing ones.
            run.running--;
            break;
        }
        run.started++;
    }
    solve_chunks(run, scratch[0], true);
    wait_for_workers(run);
    for (int t = 0; t < run.started; t++) {
        run.workers[t].join();
        run.workers[t].~thread();
    }
    const long long failure = run.first_failure.load();
    if ((failure >> 8) >= b.count)
        return {-1, PROBLEM_SOLVED};
    return {int(failure >> 8), problem_status(failure & 0xff)};
}

// The .Call face.  It reads the problems, allocates the results, the
// scratch, the threads' memory and the results' pointers on R's thread
// (R_alloc: R takes them back whatever happens), runs the batch and, with
// every worker joined, sets the results' attributes.

namespace {

// Row names (part 0) or column names (part 1) of a matrix or an array.
SEXP names_of(SEXP x, int part) {
    SEXP dimnames = Rf_getAttrib(x, R_DimNamesSymbol);
    return Rf_isNull(dimnames) ? R_NilValue : VECTOR_ELT(dimnames, part);
}

// Problems beyond this many would overflow the chunk counter.
const R_xlen_t MOST_PROBLEMS = INT_MAX / 2;

// Whether R must read a member of a list before the batch can: an object,
// or anything but a plain matrix of numbers.
bool unread(SEXP member, int *nr, int *nc) {
    return !plain_cost_matrix(member, nr, nc);
}

// Reading the dimensions of a member takes three dependent loads from
// objects scattered over R's heap: the member, its attribute list and the
// dim vector.  Fetching them in stages for the members ahead lets each load
// find its line in cache, which cuts the fixed cost of a small problem.
const int AHEAD = 4;

void fetch_ahead(SEXP problems, int k, int count) {
    if (k + 3 * AHEAD < count)
        __builtin_prefetch(VECTOR_ELT(problems, k + 3 * AHEAD));
    if (k + 2 * AHEAD < count)
        __builtin_prefetch(ATTRIB(VECTOR_ELT(problems, k + 2 * AHEAD)));
    if (k + AHEAD < count) {
        SEXP attributes = ATTRIB(VECTOR_ELT(problems, k + AHEAD));
        if (attributes != R_NilValue)
            __builtin_prefetch(CAR(attributes));
    }
}

// The problems of a list of plain matrices, or of a 3-d array (its third
// index running over them); the count in *count.  Null, with the member in
// *first_unread, when a member of the list is one that R must read first.
cost_matrix *read_problems(SEXP problems, int *count, int *first_unread) {
    if (TYPEOF(problems) == VECSXP) {
        if (XLENGTH(problems) > MOST_PROBLEMS)
            Rf_error("a batch holds at most %d problems", int(MOST_PROBLEMS));
        *count = int(XLENGTH(problems));
        cost_matrix *x = reinterpret_cast<cost_matrix *>(R_alloc(*count + 1, sizeof(cost_matrix)));
        for (int k = 0; k < *count; k++) {
            fetch_ahead(problems, k, *count);
            SEXP member = VECTOR_ELT(problems, k);
            int nr, nc;
            if (unread(member, &nr, &nc)) {
                *first_unread = k;
                return nullptr;
            }
            x[k] = cost_matrix_of(member, nr, nc);
        }
        return x;
    }
    SEXP dim = Rf_getAttrib(problems, R_DimSymbol);
    const int type = TYPEOF(problems);
    if ((type != REALSXP && type != INTSXP && type != LGLSXP) || TYPEOF(dim) != INTSXP ||
        XLENGTH(dim) != 3)
        Rf_error("the problems must be a list of matrices or a 3-d array of numbers");
    const int nr = INTEGER(dim)[0], nc = INTEGER(dim)[1], layers = INTEGER(dim)[2];
    if (nr < 0 || nc < 0 || layers < 0 || layers > MOST_PROBLEMS ||
        double(nr) * nc * layers != double(XLENGTH(problems)))
        Rf_error("the array's dimensions do not match its number of costs");
    *count = layers;
    cost_matrix *x = reinterpret_cast<cost_matrix *>(R_alloc(*count + 1, sizeof(cost_matrix)));
    const cost_matrix whole = cost_matrix_of(problems, nr, nc);
    const std::size_t bytes = std::size_t(nr) * nc * (type == REALSXP ? sizeof(double) : sizeof(int));
    for (int k = 0; k < layers; k++)
        x[k] = {static_cast<const char *>(whole.values) + k * bytes, type, nr, nc};
    return x;
}

// Whether every problem has the shape of the first, so that the results
// form one matrix with a column per problem; an array's always do.
bool equal_shapes(SEXP problems, const cost_matrix *x, int count) {
    if (TYPEOF(problems) != VECSXP)
        return true;
    if (count == 0)
        return false;
    for (int k = 1; k < count; k++)
        if (x[k].nr != x[0].nr || x[k].nc != x[0].nc)
            return false;
    return true;
}

// The row names (part 0) or column names (part 1) that every problem
// shares, or NULL.
SEXP shared_names(SEXP problems, int count, int part) {
    if (TYPEOF(problems) != VECSXP)
        return names_of(problems, part);
    SEXP names = names_of(VECTOR_ELT(problems, 0), part);
    for (int k = 1; k < count && !Rf_isNull(names); k++)
        if (!R_compute_identical(names, names_of(VECTOR_ELT(problems, k), part), 16))
            return R_NilValue;
    return names;
}

// What makes an assignment of the columns in `a` (see R/result.R).
struct assignment_attributes {
    SEXP cost, pair_cost, col_names; // the symbols
    SEXP assignment_class;
};

void set_attributes(SEXP a, const assignment_attributes &names, SEXP total, SEXP pair_cost,
                    SEXP col_names) {
    Rf_setAttrib(a, names.cost, total);
    Rf_setAttrib(a, names.pair_cost, pair_cost);
    if (!Rf_isNull(col_names))
        Rf_setAttrib(a, names.col_names, col_names);
    Rf_classgets(a, names.assignment_class);
}

} // namespace

// The 1-based positions of the members of the list `problems` that R must
// read before a batch takes them (see unread()).
extern "C" SEXP R_qv_batch_unread(SEXP problems) {
    if (TYPEOF(problems) != VECSXP)
        Rf_error("the problems must be a list");
    const R_xlen_t count = XLENGTH(problems);
    R_xlen_t found = 0;
    int nr, nc;
    for (R_xlen_t k = 0; k < count; k++)
        found += unread(VECTOR_ELT(problems, k), &nr, &nc);
    SEXP result = PROTECT(Rf_allocVector(INTSXP, found));
    for (R_xlen_t k = 0, at = 0; at < found; k++)
        if (unread(VECTOR_ELT(problems, k), &nr, &nc))
            INTEGER(result)[at++] = int(k + 1);
    UNPROTECT(1);
    return result;
}

namespace {

SEXP unsolved(int problem, int status) {
    SEXP reply = PROTECT(Rf_allocVector(INTSXP, 2));
    INTEGER(reply)[0] = problem + 1;
    INTEGER(reply)[1] = status;
    UNPROTECT(1);
    return reply;
}

// The results before their attributes: the columns and the pair costs
// (one matrix each, or a list of vectors), the totals, and where each
// problem's go.  Allocating them protects three vectors.
struct batch_results {
    SEXP columns, pair_costs, totals;
    int **column_of;
    double **pair_costs_of;
};

batch_results allocate_results(SEXP problems, const cost_matrix *x, int count, bool one_matrix) {
    batch_results r;
    r.column_of = reinterpret_cast<int **>(R_alloc(count + 1, sizeof(int *)));
    r.pair_costs_of = reinterpret_cast<double **>(R_alloc(count + 1, sizeof(double *)));
    r.totals = PROTECT(Rf_allocVector(REALSXP, count));
    if (one_matrix) {
        const int nr = count ? x[0].nr : Rf_asInteger(Rf_getAttrib(problems, R_DimSymbol));
        r.columns = PROTECT(Rf_allocMatrix(INTSXP, nr, count));
        r.pair_costs = PROTECT(Rf_allocMatrix(REALSXP, nr, count));
        for (int k = 0; k < count; k++) {
            r.column_of[k] = INTEGER(r.columns) + std::size_t(k) * nr;
            r.pair_costs_of[k] = REAL(r.pair_costs) + std::size_t(k) * nr;
        }
        return r;
    }
    r.columns = PROTECT(Rf_allocVector(VECSXP, count));
    r.pair_costs = PROTECT(Rf_allocVector(VECSXP, count));
    for (int k = 0; k < count; k++) {
        SET_VECTOR_ELT(r.columns, k, Rf_allocVector(INTSXP, x[k].nr));
        SET_VECTOR_ELT(r.pair_costs, k, Rf_allocVector(REALSXP, x[k].nr));
        r.column_of[k] = INTEGER(VECTOR_ELT(r.columns, k));
        r.pair_costs_of[k] = REAL(VECTOR_ELT(r.pair_costs, k));
    }
    return r;
}

// The solved results made assignments, as new_assignment() makes them: one
// matrix with the names all problems share, or one per problem with its own.
SEXP finish_results(const batch_results &r, SEXP problems, int count, bool one_matrix) {
    const assignment_attributes names = {Rf_install("cost"), Rf_install("pair_cost"),
                                         Rf_install("col_names"),
                                         PROTECT(Rf_mkString("quorvel_assignment"))};
    if (one_matrix) {
        // dimnames list(row names or NULL, NULL), as `dimnames<-` leaves it.
        SEXP dimnames = PROTECT(Rf_allocVector(VECSXP, 2));
        SET_VECTOR_ELT(dimnames, 0, shared_names(problems, count, 0));
        Rf_setAttrib(r.columns, R_DimNamesSymbol, dimnames);
        set_attributes(r.columns, names, r.totals, r.pair_costs, shared_names(problems, count, 1));
        UNPROTECT(2);
        return r.columns;
    }
    for (int k = 0; k < count; k++) {
        SEXP a = VECTOR_ELT(r.columns, k), member = VECTOR_ELT(problems, k);
        SEXP row_names = names_of(member, 0);
        if (!Rf_isNull(row_names))
            Rf_setAttrib(a, R_NamesSymbol, row_names);
        set_attributes(a, names, PROTECT(Rf_ScalarReal(REAL(r.totals)[k])),
                       VECTOR_ELT(r.pair_costs, k), names_of(member, 1));
        UNPROTECT(1);
    }
    Rf_setAttrib(r.columns, R_NamesSymbol, Rf_getAttrib(problems, R_NamesSymbol));
    UNPROTECT(1);
    return r.columns;
}

} // namespace

// Solves every problem of `problems` (a list of matrices, or a 3-d array)
// by shortest augmenting paths, where a row may stay unassigned at the
// price `unmatched` unless that is NULL, or, with `munkres` TRUE, by the
// Munkres step machine, on up to `threads` threads.  Returns the assignments: one
// quorvel_assignment matrix with a column per problem when all have the
// same shape, else a list of them.  Instead, c(k, 0) when member k (1-based)
// of the list must first be read by R, and c(k, its problem_status) when
// problem k is the first that cannot be solved, for R to say why.
extern "C" SEXP R_qv_solve_batch(SEXP problems, SEXP maximum, SEXP unmatched, SEXP threads_arg,
                                 SEXP munkres) {
    const int maximise = Rf_asLogical(maximum), use_munkres = Rf_asLogical(munkres);
    const int threads = Rf_asInteger(threads_arg);
    const double price = Rf_isNull(unmatched) ? R_PosInf : Rf_asReal(unmatched);
    if (maximise == NA_LOGICAL || use_munkres == NA_LOGICAL)
        Rf_error("`maximum` and `munkres` must be TRUE or FALSE");
    if (threads == NA_INTEGER || threads < 1)
        Rf_error("`threads` must be a positive whole number");
    if (!(std::isfinite(price) || (price == R_PosInf && Rf_isNull(unmatched))) ||
        (use_munkres && !Rf_isNull(unmatched)))
        Rf_error("`unmatched` must be NULL or a finite number, and NULL for munkres()");
    int count = 0, first_unread = 0;
    const cost_matrix *x = read_problems(problems, &count, &first_unread);
    if (x == nullptr)
        return unsolved(first_unread, 0);
    const bool one_matrix = equal_shapes(problems, x, count);

    const batch_results r = allocate_results(problems, x, count, one_matrix);
    const batch b = {x, count, use_munkres ? BATCH_MUNKRES : BATCH_LSAP, maximise != 0, price,
                     r.column_of, r.pair_costs_of, REAL(r.totals), !one_matrix};
    const int used = batch_threads(b, threads);
    const std::size_t bytes = batch_scratch_bytes(b);
    void **scratch = reinterpret_cast<void **>(R_alloc(used, sizeof(void *)));
    for (int t = 0; t < used; t++)
        scratch[t] = R_alloc(bytes + sizeof(double), 1);
    void *thread_memory = R_alloc(used, sizeof(std::thread));

    const batch_outcome outcome = run_batch(b, used, scratch, thread_memory);
    SEXP result = outcome.failed >= 0 ? unsolved(outcome.failed, outcome.status)
                                      : finish_results(r, problems, count, one_matrix);
    UNPROTECT(3);
    return result;
}
