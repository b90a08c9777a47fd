// The sparse solver's components on threads.  A component touches only its
// own rows and columns, so solvers that share the arrays indexed by row or
// column, each with the scratch of its searches, solve components at once,
// and each component comes out as it would alone: the result is the same
// whatever the number of threads.  Components go out in chunks from a
// shared counter; a failure lowers the first failing component, and no one
// starts a component after it.
//
// The caller's thread solves its share too, and is the only one that polls
// through the caller's callback, which may jump out (R's thread); workers
// read a flag.  The caller's thread, done with its share, polls while the
// workers finish.  Whoever ends the solve joins the workers first:
// lsap_sparse_threads_stop() does it for a release that runs as R jumps.
// Nothing here has a destructor: the threads live in the caller's memory.

#include "sparse.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <thread>

#include "sparse_internal.h"

using namespace lsap_sparse_internal;

namespace {

// Most components per chunk: small chunks balance the threads' loads.
const int CHUNK_MOST = 16;
// The caller's thread, done with its share, looks this often whether the
// workers are, and polls every POLL_WAITS looks.
const std::chrono::microseconds WAIT_STEP(50);
const int POLL_WAITS = 100;

// A worker's scratch: a search's rows and the component's queues (2n ints),
// its heap, touched columns and a component's columns (m each), and the
// rows' search lengths (n doubles).
std::size_t worker_ints(int n, int m) { return 2 * std::size_t(n) + 3 * std::size_t(m); }
std::size_t worker_doubles(int n) { return std::size_t(n); }

} // namespace

struct sparse_threads {
    const solver *base;    // the solver the workers copy
    const int *order, *first;
    int components;
    bool priced_first;
    int chunk;
    alignas(64) std::atomic<int> next;       // first component of the next chunk
    alignas(64) std::atomic<bool> stop;      // set as the caller stops the solve
    std::atomic<long long> first_failure;    // component << 8 | status, or count << 8
    std::atomic<int> running;                // workers not yet done
    std::thread *workers;
    int started;
};

namespace {

long long failure_code(int c, sparse_status status) { return (long long)c << 8 | status; }

bool worker_stop(void *data) {
    return static_cast<sparse_threads *>(data)->stop.load(std::memory_order_relaxed);
}

void record_failure(sparse_threads &run, int c, sparse_status status) {
    const long long code = failure_code(c, status);
    long long first = run.first_failure.load();
    while (code < first && !run.first_failure.compare_exchange_weak(first, code)) {
    }
}

// Solves chunk after chunk until none is left, the run is stopped or the
// next component comes after a failure.
void solve_chunks(sparse_threads &run, solver &s) {
    const int n = s.c.n;
    while (!run.stop.load(std::memory_order_relaxed)) {
        const int begin = run.next.fetch_add(run.chunk, std::memory_order_relaxed);
        const int end = std::min(run.components, begin + run.chunk);
        for (int c = begin; c < end; c++) {
            if (failure_code(c, SPARSE_SOLVED) > run.first_failure.load(std::memory_order_relaxed))
                return;
            const sparse_status status = solve_component(
                s, run.order + run.first[c], run.first[c + 1] - run.first[c], run.priced_first,
                s.rows, s.rows + n);
            if (status != SPARSE_SOLVED)
                record_failure(run, c, status);
            if (status == SPARSE_STOPPED)
                return;
        }
        if (end >= run.components)
            return;
    }
}

// A worker's solver: the shared arrays of the caller's, its own scratch.
void work(sparse_threads *run, int *ints, double *doubles) {
    const int n = run->base->c.n, m = run->base->c.m;
    solver s = *run->base;
    s.rows = ints;
    s.heap = ints + 2 * std::size_t(n);
    s.touched = s.heap + m;
    s.columns = s.touched + m;
    s.rowdist = doubles;
    s.stop = worker_stop;
    s.stop_data = run;
    solve_chunks(*run, s);
    run->running.fetch_sub(1);
}

void wait_for_workers(sparse_threads &run, solver &s) {
    for (int looks = 1; run.running.load() > 0; looks++) {
        std::this_thread::sleep_for(WAIT_STEP);
        if (looks % POLL_WAITS == 0 && s.stop(s.stop_data))
            run.stop.store(true);
    }
}

} // namespace

std::size_t lsap_sparse_threads_bytes(int n, int m, int threads) {
    const std::size_t workers = threads > 1 ? std::size_t(threads - 1) : 0;
    return sizeof(sparse_threads) + 64 + workers * sizeof(std::thread) +
           workers * (worker_ints(n, m) * sizeof(int) + worker_doubles(n) * sizeof(double)) + 16;
}

void lsap_sparse_threads_stop(void *memory) {
    if (memory == nullptr)
        return;
    char *base = static_cast<char *>(memory);
    sparse_threads *run =
        reinterpret_cast<sparse_threads *>(base + (64 - reinterpret_cast<std::size_t>(base) % 64) % 64);
    if (run->started == 0) // none started, or memory the solve never reached (zeroed)
        return;
    run->stop.store(true);
    for (int t = 0; t < run->started; t++) {
        run->workers[t].join();
        run->workers[t].~thread();
    }
    run->started = 0;
}

sparse_status lsap_sparse_solve_threads(const sparse_costs &costs, int *arc4row,
                                        double *work_doubles, int *work_ints, int threads,
                                        void *memory, bool (*stop)(void *), void *stop_data) {
    if (threads <= 1 || memory == nullptr)
        return lsap_sparse_solve(costs, arc4row, work_doubles, work_ints, stop, stop_data);
    const int n = costs.n, m = costs.m;
    solver s;
    int *order, *first;
    const int components =
        prepare_solver(s, costs, arc4row, work_doubles, work_ints, stop, stop_data, &order, &first);
    const bool priced_first = auction_first(n, m, costs.may_stay_unmatched);
    // Settling free columns reads the arcs entering them: indexed once,
    // before anyone could need it.
    if (!priced_first)
        index_entering_arcs(s, s.heap);

    // What the workers copy, left as it is while they start.
    const solver shared = s;
    char *base = static_cast<char *>(memory);
    base += (64 - reinterpret_cast<std::size_t>(base) % 64) % 64;
    sparse_threads *run = new (base) sparse_threads;
    run->base = &shared;
    run->order = order;
    run->first = first;
    run->components = components;
    run->priced_first = priced_first;
    run->chunk = std::max(1, std::min(CHUNK_MOST, components / (16 * threads)));
    run->next = 0;
    run->stop = false;
    run->first_failure = failure_code(components, SPARSE_SOLVED);
    run->running = 0;
    run->workers = reinterpret_cast<std::thread *>(base + sizeof(sparse_threads));
    run->started = 0;
    double *doubles = reinterpret_cast<double *>(run->workers + (threads - 1));
    int *ints = reinterpret_cast<int *>(doubles + std::size_t(threads - 1) * worker_doubles(n));
    for (int t = 1; t < threads; t++) {
        run->running++;
        try {
            new (&run->workers[run->started])
                std::thread(work, run, ints + std::size_t(t - 1) * worker_ints(n, m),
                            doubles + std::size_t(t - 1) * worker_doubles(n));
        } catch (...) {
            // Fewer threads than asked: the others share the components.
            run->running--;
            break;
        }
        run->started++;
    }
    solve_chunks(*run, s);
    wait_for_workers(*run, s);
    lsap_sparse_threads_stop(memory);
    const long long failure = run->first_failure.load();
    if ((failure >> 8) >= components)
        return SPARSE_SOLVED;
    return sparse_status(failure & 0xff);
}
