// The .Call face of solve_transport() on a list of problems, solved on R's
// thread and worker threads, each thread with its own work (solver.h).
//
// R's thread reads every problem and allocates every result at its
// largest size before any worker starts; the workers then only read the
// problems and write their results.  Problems are handed out one at a
// time from a shared counter (a transportation problem is rarely small);
// a failed one lowers the batch's first failure, and nobody starts a
// problem after it.  R's thread solves its share too and polls for Ctrl-C
// and time limits inside its problems and while it waits; should R jump
// out of a poll, the release stops and joins the workers and frees every
// thread's work first.  The threads and the works live in R_alloc'd
// memory, so nothing on the stack has a destructor.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <new>
#include <thread>

#include "../host/interrupt.h"
#include "solver.h"
#include "transport.h"
#include "transport_read.h"

namespace {

const std::chrono::microseconds WAIT_STEP(100);
const int POLL_WAITS = 50;

struct batch_run {
    const transport_problem *problems;
    transport_plan *plans;
    int count;
    alignas(64) std::atomic<int> next;
    alignas(64) std::atomic<bool> stop;
    std::atomic<long long> first_failure; // problem << 8 | status, or count << 8
    std::atomic<int> running;
    std::thread *workers;
    transport_work *works; // one per thread, R's thread's first
    int started, threads;
};

long long failure_code(int k, transport_status status) { return (long long)k << 8 | status; }

void stop_and_free(void *data) {
    batch_run &run = *static_cast<batch_run *>(data);
    run.stop.store(true);
    for (int t = 0; t < run.started; t++) {
        run.workers[t].join();
        run.workers[t].~thread();
    }
    run.started = 0;
    for (int t = 0; t < run.threads; t++)
        transport_release(run.works[t]);
}

bool poll_on_r_thread(void *data) {
    poll_interrupt(stop_and_free, data);
    return false;
}

bool stop_on_worker(void *data) {
    return static_cast<batch_run *>(data)->stop.load(std::memory_order_relaxed);
}

void solve_share(batch_run &run, int thread) {
    const bool on_r_thread = thread == 0;
    const stop_check stop = {on_r_thread ? poll_on_r_thread : stop_on_worker, &run};
    while (!run.stop.load(std::memory_order_relaxed)) {
        const int k = run.next.fetch_add(1, std::memory_order_relaxed);
        if (k >= run.count || failure_code(k, TRANSPORT_SOLVED) > run.first_failure.load())
            return;
        const transport_status status =
            solve_transport_problem(run.problems[k], run.works[thread], run.plans[k], stop);
        if (status == TRANSPORT_STOPPED)
            return;
        if (status != TRANSPORT_SOLVED) {
            const long long code = failure_code(k, status);
            long long first = run.first_failure.load();
            while (code < first && !run.first_failure.compare_exchange_weak(first, code)) {
            }
        }
        if (on_r_thread)
            poll_on_r_thread(&run);
    }
}

void worker(batch_run *run, int thread) {
    solve_share(*run, thread);
    run->running.fetch_sub(1);
}

void run_batch(batch_run &run) {
    for (int t = 1; t < run.threads; t++) {
        run.running++;
        try {
            new (&run.workers[run.started]) std::thread(worker, &run, t);
        } catch (...) {
            run.running--; // fewer threads than asked: the others share the work
            break;
        }
        run.started++;
    }
    solve_share(run, 0);
    for (int looks = 1; run.running.load() > 0; looks++) {
        std::this_thread::sleep_for(WAIT_STEP);
        if (looks % POLL_WAITS == 0)
            poll_on_r_thread(&run);
    }
    stop_and_free(&run);
}

// The result of problem k: its vectors, allocated at their largest, in
// `held` (a list of lists), and the plan pointing into them.
SEXP hold_result(const transport_problem &p, bool duals, transport_plan &plan) {
    const R_xlen_t size = static_cast<R_xlen_t>(transport_plan_size(p.costs.rows, p.costs.cols));
    SEXP res = PROTECT(Rf_allocVector(VECSXP, TRANSPORT_RESULT_PARTS));
    SET_VECTOR_ELT(res, 0, Rf_allocVector(INTSXP, size));
    SET_VECTOR_ELT(res, 1, Rf_allocVector(INTSXP, size));
    SET_VECTOR_ELT(res, 2, Rf_allocVector(REALSXP, size));
    SET_VECTOR_ELT(res, 3, Rf_allocVector(REALSXP, size));
    if (duals) {
        SET_VECTOR_ELT(res, 5, Rf_allocVector(REALSXP, p.costs.rows));
        SET_VECTOR_ELT(res, 6, Rf_allocVector(REALSXP, p.costs.cols));
    }
    plan = {INTEGER(VECTOR_ELT(res, 0)), INTEGER(VECTOR_ELT(res, 1)), REAL(VECTOR_ELT(res, 2)),
            REAL(VECTOR_ELT(res, 3)),    0,
            duals ? REAL(VECTOR_ELT(res, 5)) : nullptr,
            duals ? REAL(VECTOR_ELT(res, 6)) : nullptr,
            0, 0, 0, 0};
    UNPROTECT(1);
    return res;
}

void finish_result(SEXP res, const transport_plan &plan) {
    for (int k = 0; k < plan.count; k++) {
        INTEGER(VECTOR_ELT(res, 0))[k]++;
        INTEGER(VECTOR_ELT(res, 1))[k]++;
    }
    for (int part = 0; part < 4; part++)
        SET_VECTOR_ELT(res, part, first_values(VECTOR_ELT(res, part), plan.count));
    SET_VECTOR_ELT(res, 4, Rf_ScalarReal(plan.total));
    SET_VECTOR_ELT(res, 7, Rf_ScalarReal(double(plan.pivots)));
    SET_VECTOR_ELT(res, 8, Rf_ScalarInteger(plan.rounds));
}

} // namespace

// `problems` is a list of list(costs, supply, demand) as solve_transport()
// reads one problem.  The answer: a list of results, or c(-code, k,
// unmoved) for the first problem k (1-based) that failed.
extern "C" SEXP R_qv_solve_transport_batch(SEXP problems, SEXP maximum, SEXP partial,
                                           SEXP duals, SEXP threads) {
    if (TYPEOF(problems) != VECSXP || XLENGTH(problems) > INT_MAX / 2)
        Rf_error("the problems must be a list");
    const int count = int(XLENGTH(problems));
    const bool want_duals = Rf_asLogical(duals) == TRUE;
    batch_run run;
    run.count = count;
    run.problems = reinterpret_cast<transport_problem *>(
        R_alloc(count + 1, sizeof(transport_problem)));
    run.plans = reinterpret_cast<transport_plan *>(R_alloc(count + 1, sizeof(transport_plan)));
    transport_problem *read = const_cast<transport_problem *>(run.problems);
    for (int k = 0; k < count; k++) {
        SEXP one = VECTOR_ELT(problems, k);
        const int why = TYPEOF(one) == VECSXP && XLENGTH(one) == 3
                            ? read_transport_problem(VECTOR_ELT(one, 0), VECTOR_ELT(one, 1),
                                                     VECTOR_ELT(one, 2), maximum, partial, read[k])
                            : READ_BAD_SLOTS;
        if (why != 0) {
            SEXP res = PROTECT(Rf_allocVector(REALSXP, 3));
            REAL(res)[0] = why;
            REAL(res)[1] = k + 1;
            REAL(res)[2] = 0;
            UNPROTECT(1);
            return res;
        }
    }
    SEXP results = PROTECT(Rf_allocVector(VECSXP, count));
    for (int k = 0; k < count; k++)
        SET_VECTOR_ELT(results, k, hold_result(run.problems[k], want_duals, run.plans[k]));

    run.threads = std::max(1, std::min(Rf_asInteger(threads), std::max(1, count)));
    run.next = 0;
    run.stop = false;
    run.first_failure = failure_code(count, TRANSPORT_SOLVED);
    run.running = 0;
    run.started = 0;
    run.workers = reinterpret_cast<std::thread *>(R_alloc(run.threads, sizeof(std::thread)));
    run.works = reinterpret_cast<transport_work *>(R_alloc(run.threads, sizeof(transport_work)));
    for (int t = 0; t < run.threads; t++)
        run.works[t] = transport_work();
    run_batch(run);

    const long long failure = run.first_failure.load();
    if ((failure >> 8) < count) {
        const int k = int(failure >> 8);
        SEXP res = PROTECT(Rf_allocVector(REALSXP, 3));
        REAL(res)[0] = -double(failure & 0xff);
        REAL(res)[1] = k + 1;
        REAL(res)[2] = run.plans[k].unmoved;
        UNPROTECT(2);
        return res;
    }
    for (int k = 0; k < count; k++)
        finish_result(VECTOR_ELT(results, k), run.plans[k]);
    UNPROTECT(1);
    return results;
}
