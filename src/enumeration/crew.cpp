// The crew of crew.h: items claimed one at a time from a shared counter.

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <atomic>
#include <cstddef>
#include <new>
#include <thread>

#include "crew.h"
#include "../host/interrupt.h"

namespace {

struct Shared {
    std::size_t items;
    void (*work)(void *, std::size_t, int);
    void *context;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
};

// The threads live in R_alloc'd room, not in a std::vector, whose
// destructor R's jump would skip; threads[0, started) run until joined.
struct Crew {
    Shared *shared;
    std::thread *threads;
    int started;
};

void join_crew(Crew &crew) {
    for (int t = 0; t < crew.started; t++) {
        crew.threads[t].join();
        crew.threads[t].~thread();
    }
    crew.started = 0;
}

void stop_crew(void *data) {
    Crew &crew = *static_cast<Crew *>(data);
    crew.shared->stop.store(true);
    join_crew(crew);
}

// Runs `item` and every item it can claim after it, until none is left or
// the crew is stopped.  Only R's thread, which has the crew, polls.
void claim(Shared &shared, int thread, Crew *crew, std::size_t item) {
    while (item < shared.items && !shared.stop.load(std::memory_order_relaxed)) {
        shared.work(shared.context, item, thread);
        if (crew)
            poll_interrupt(stop_crew, crew);
        item = shared.next.fetch_add(1, std::memory_order_relaxed);
    }
}

void worker(Shared *shared, int thread) {
    claim(*shared, thread, nullptr, shared->next.fetch_add(1));
}

} // namespace

void run_crew(std::size_t items, int threads, void (*work)(void *, std::size_t, int),
              void *context) {
    Shared shared;
    shared.items = items;
    shared.work = work;
    shared.context = context;
    if (threads < 1)
        threads = 1;
    if (static_cast<std::size_t>(threads) > items)
        threads = items > 0 ? static_cast<int>(items) : 1;
    // R's thread claims the first item before any worker exists, so it
    // always polls at least once.
    const std::size_t first = shared.next.fetch_add(1);
    void *room = R_alloc(static_cast<std::size_t>(threads), sizeof(std::thread));
    Crew crew = {&shared, static_cast<std::thread *>(room), 0};
    for (int t = 1; t < threads; t++) {
        try {
            new (&crew.threads[crew.started]) std::thread(worker, &shared, t);
        } catch (...) {
            break; // fewer threads than asked: the others take their items
        }
        crew.started++;
    }
    claim(shared, 0, &crew, first);
    join_crew(crew);
}
