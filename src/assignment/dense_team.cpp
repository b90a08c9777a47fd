// The dense solve's team of threads (dense_team.h).  A task is published
// by bumping a generation counter, which each worker waits on.  Each part
// is claimed once, by its worker or, once done with its own, by the
// caller: a worker that the system has not woken yet costs the caller a
// part of the work, not a wait for it.  The caller waits only for the
// parts that workers have claimed and are running.  Waits spin with the
// processor's pause, then yield, so that a loaded machine still runs
// everyone.

#include "dense_team.h"
#include "dense.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>

namespace {

// A thread's share of a split scan is worth the hand-over from this many
// columns on.
const int LSAP_COLUMNS_PER_THREAD = 2048;

// Spins before a waiting thread starts yielding its core.
const int SPINS_BEFORE_YIELD = 1 << 12;

inline void pause_briefly() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

// A part's word that it finished a task, the generation it last did, and
// what it found, on a cache line of its own: no two threads write the same
// line, and the caller reads both in one transfer.
struct alignas(64) lsap_done {
    std::atomic<unsigned long long> claimed;    // the last generation whose part was claimed
    std::atomic<unsigned long long> generation; // the last one done by its worker
    double slot[LSAP_SLOT_DOUBLES];
};

struct lsap_team {
    // The task and its generation on one line, read by the workers at once.
    alignas(64) std::atomic<unsigned long long> generation; // one more per task
    void (*task)(void *, int, int);
    void *data;
    bool quit;
    int size;           // threads, the caller's included
    alignas(64) int started; // workers started and not yet joined
    std::thread *workers;
    lsap_done done[LSAP_MOST_THREADS];
};

namespace {

void wait_while_equal(const std::atomic<unsigned long long> &value, unsigned long long seen) {
    for (int spins = 0; value.load(std::memory_order_acquire) == seen; spins++) {
        if (spins < SPINS_BEFORE_YIELD)
            pause_briefly();
        else
            std::this_thread::yield();
    }
}

void wait_until(const std::atomic<unsigned long long> &value, unsigned long long wanted) {
    for (int spins = 0; value.load(std::memory_order_acquire) != wanted; spins++) {
        if (spins < SPINS_BEFORE_YIELD)
            pause_briefly();
        else
            std::this_thread::yield();
    }
}

// Claims a part of task `generation` unless it is claimed already.  A
// worker may look late, once the caller has claimed its part of a later
// task: claims only ever rise, so it finds that one taken too.
bool claim(lsap_done &done, unsigned long long generation) {
    unsigned long long claimed = done.claimed.load(std::memory_order_acquire);
    while (claimed < generation &&
           !done.claimed.compare_exchange_weak(claimed, generation, std::memory_order_acq_rel)) {
    }
    return claimed < generation;
}

void work(lsap_team *team, int part) {
    unsigned long long seen = 0;
    for (;;) {
        wait_while_equal(team->generation, seen);
        seen = team->generation.load(std::memory_order_acquire);
        if (team->quit)
            return;
        if (!claim(team->done[part], seen))
            continue; // the caller took it
        team->task(team->data, part, team->size);
        team->done[part].generation.store(seen, std::memory_order_release);
    }
}

} // namespace

std::size_t lsap_team_bytes(int threads) {
    return sizeof(lsap_team) + 64 + std::size_t(threads) * sizeof(std::thread);
}

lsap_team *lsap_team_start(void *memory, int threads) {
    char *base = static_cast<char *>(memory);
    const std::size_t offset = (64 - reinterpret_cast<std::size_t>(base) % 64) % 64;
    lsap_team *team = new (base + offset) lsap_team;
    team->generation.store(0);
    for (int t = 0; t < LSAP_MOST_THREADS; t++) {
        team->done[t].claimed.store(0);
        team->done[t].generation.store(0);
    }
    team->task = nullptr;
    team->data = nullptr;
    team->quit = false;
    team->started = 0;
    team->workers = reinterpret_cast<std::thread *>(base + offset + sizeof(lsap_team));
    const int wanted = threads < 1 ? 1 : threads > LSAP_MOST_THREADS ? LSAP_MOST_THREADS : threads;
    // Parts are numbered as the workers start, so a refused thread leaves
    // the team smaller but whole.
    for (int t = 1; t < wanted; t++) {
        try {
            new (&team->workers[team->started]) std::thread(work, team, t);
        } catch (...) {
            break;
        }
        team->started++;
    }
    team->size = team->started + 1;
    return team;
}

int lsap_team_size(const lsap_team *team) { return team == nullptr ? 1 : team->size; }

double *lsap_team_slot(lsap_team *team, int part) { return team->done[part].slot; }

void lsap_team_run(lsap_team *team, void (*task)(void *, int, int), void *data) {
    if (team == nullptr || team->size == 1) {
        task(data, 0, 1);
        return;
    }
    team->task = task;
    team->data = data;
    const unsigned long long generation = team->generation.load(std::memory_order_relaxed) + 1;
    team->generation.store(generation, std::memory_order_release);
    task(data, 0, team->size);
    for (int part = 1; part < team->size; part++) {
        if (claim(team->done[part], generation))
            task(data, part, team->size);
        else
            wait_until(team->done[part].generation, generation);
    }
}

void lsap_team_stop(lsap_team *team) {
    if (team == nullptr || team->started == 0)
        return;
    team->quit = true;
    team->generation.fetch_add(1, std::memory_order_release);
    for (int t = 0; t < team->started; t++) {
        team->workers[t].join();
        team->workers[t].~thread();
    }
    team->started = 0;
    team->size = 1;
}

int lsap_threads_worth(int m, int threads) {
    const int most = m / LSAP_COLUMNS_PER_THREAD;
    return std::max(1, std::min(std::min(threads, LSAP_MOST_THREADS), most));
}
