// The threaded fill of constraint_fill.h.

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "constraint.h"
#include "constraint_build.h"
#include "constraint_fill.h"
#include "crew.h"
#include "../host/interrupt.h"

using std::size_t;
using std::uint64_t;

namespace {

// Prefixes per thread that keep the threads busy to the end (and give R's
// thread a poll between each of its own).
constexpr size_t kPrefixesPerThread = 64;
// An unplanned fill polls after this many columns.
constexpr size_t kPollColumns = size_t(1) << 14;

// The prefixes of `depth` rows, at most `cap` + 1 counted.
size_t count_prefixes(const Search &s, SearchState &st, int depth, size_t cap) {
    // Stopping one past the cap is enough to tell the caller this depth has too many prefixes,
    // without listing them all.
    size_t count = 0;
    search_reset(s, st);
    for (bool more = search_first(s, st, 0, depth); more && count <= cap;
         more = search_next(s, st, 0, depth))
        count++;
    return count;
}

struct Scratch {
    const Search *s;
    SearchState *states; // one per thread
};

struct PlanWork {
    Scratch scratch;
    int depth;
    const int *prefix;
    uint64_t *count;
};

// Puts st at prefix `p` of the plan's.
void hold_prefix(const Search &s, SearchState &st, const int *prefix, int depth) {
    // The state still holds the thread's previous prefix, so the reset must come first: it
    // restores the starting fold and, for sequences, the copies left, which the takes then use up
    // row by row.
    search_reset(s, st);
    for (int j = 0; j < depth; j++)
        search_take(s, st, j, prefix[j]);
}

// Threads share the search and the prefixes read-only; each item writes its own count slot through
// its thread's own state, so no locking is needed.
void count_one(void *context, size_t item, int thread) {
    PlanWork &w = *static_cast<PlanWork *>(context);
    SearchState &st = w.scratch.states[thread];
    hold_prefix(*w.scratch.s, st, w.prefix + item * static_cast<size_t>(w.depth), w.depth);
    w.count[item] = search_count(*w.scratch.s, st, w.depth);
}

SearchState *thread_states(const Search &s, int threads) {
    SearchState *states =
        reinterpret_cast<SearchState *>(R_alloc(static_cast<size_t>(threads), sizeof(SearchState)));
    // R_alloc returns uninitialised memory, and R's allocator belongs to R's thread, so the states
    // are built here before the crew starts.
    for (int t = 0; t < threads; t++)
        states[t] = search_state(s);
    return states;
}

// Writes the column held in st as column c of the output.
void write_column(const Search &s, const SearchState &st, const SearchOutput &o, size_t c) {
    const int k = s.k;
    for (int r = 0; r < k; r++) {
        const int v = o.label[st.pos[o.reverse ? k - 1 - r : r]];
        // R matrices are stored by column: with `rows`, consecutive rows of one result lie ncols
        // apart, otherwise its k cells are adjacent.
        o.out[o.rows ? static_cast<size_t>(r) * o.ncols + c : c * static_cast<size_t>(k) + r] = v;
    }
    if (o.values)
        o.values[c] = fold_value(s.fun, st.acc[k], k);
}

struct FillWork {
    Scratch scratch;
    const SearchPlan *plan;
    uint64_t first;
    const SearchOutput *o;
};

void fill_one(void *context, size_t item, int thread) {
    FillWork &w = *static_cast<FillWork *>(context);
    const Search &s = *w.scratch.s;
    const SearchPlan &plan = *w.plan;
    // Clips the prefix's columns to the window asked for. With offsets 10 and 25, first 20 and
    // ncols 30, it writes columns 20 to 24 at output places 0 to 4, after skipping 10.
    const uint64_t begin = std::max(plan.offset[item], w.first);
    const uint64_t end = std::min(plan.offset[item + 1], w.first + w.o->ncols);
    if (begin >= end)
        return;
    SearchState &st = w.scratch.states[thread];
    hold_prefix(s, st, plan.prefix + item * static_cast<size_t>(plan.depth), plan.depth);
    const uint64_t skip = begin - plan.offset[item];
    // Unranking counts whole subtrees to jump over the skipped columns; at most one prefix, the
    // one straddling `first`, needs it.
    const bool held = skip > 0 ? search_unrank(s, st, plan.depth, skip)
                               : search_first(s, st, plan.depth, s.k);
    if (!held)
        return;
    for (uint64_t c = begin; c < end; c++) {
        write_column(s, st, *w.o, static_cast<size_t>(c - w.first));
        // No successor is sought after the last wanted column, since finding it could cost a long
        // search.
        if (c + 1 < end && !search_successor(s, st, plan.depth))
            return;
    }
}

} // namespace

SearchPlan plan_search(const Search &s, int threads) {
    SearchState probe = search_state(s);
    const size_t wanted = kPrefixesPerThread * static_cast<size_t>(std::max(threads, 1));
    int depth = 0;
    size_t prefixes = 1;
    // Deepens until there are enough prefixes, leaving at least one row to search. With 4 threads
    // 256 are wanted: 30 at depth 1 and 400 at depth 2 stop at 2, but 70000 at depth 2 would
    // exceed the cap and keep depth 1.
    for (int d = 1; d < s.k; d++) {
        const size_t found = count_prefixes(s, probe, d, kMaxPrefixes);
        if (found > kMaxPrefixes)
            break;
        depth = d;
        prefixes = found;
        if (found >= wanted)
            break;
        poll_interrupt();
    }
    int *prefix = reinterpret_cast<int *>(
        R_alloc(prefixes * static_cast<size_t>(depth) + 1, sizeof(int)));
    search_reset(s, probe);
    size_t p = 0;
    for (bool more = search_first(s, probe, 0, depth); more && p < prefixes;
         more = search_next(s, probe, 0, depth), p++)
        std::copy(probe.pos, probe.pos + depth, prefix + p * static_cast<size_t>(depth));
    // At depth 0 the single empty prefix stands for the whole search.
    prefixes = depth == 0 ? 1 : p;
    uint64_t *offset = reinterpret_cast<uint64_t *>(R_alloc(prefixes + 1, sizeof(uint64_t)));
    // Counts go in one place late, so the running sum below turns them into starts in place:
    // counts 3, 0, 5 become offsets 0, 3, 3, 8.
    PlanWork work{Scratch{&s, thread_states(s, threads)}, depth, prefix, offset + 1};
    run_crew(prefixes, threads, count_one, &work);
    offset[0] = 0;
    for (size_t i = 1; i <= prefixes; i++)
        offset[i] += offset[i - 1];
    // Both arrays are R_alloc memory, so the plan must not outlive the .Call that made it.
    return SearchPlan{depth, prefixes, prefix, offset};
}

void fill_planned(const Search &s, const SearchPlan &plan, uint64_t first, const SearchOutput &o,
                  int threads) {
    FillWork work{Scratch{&s, thread_states(s, threads)}, &plan, first, &o};
    // The offsets give prefixes disjoint column ranges, so threads never write the same cell, in
    // whatever order items run.
    run_crew(plan.prefixes, threads, fill_one, &work);
}

size_t fill_unplanned(const Search &s, uint64_t first, const SearchOutput &o) {
    SearchState st = search_state(s);
    if (o.ncols == 0)
        return 0;
    const bool held = first > 0 ? search_unrank(s, st, 0, first) : search_first(s, st, 0, s.k);
    if (!held)
        return 0;
    for (size_t c = 0; c < o.ncols; c++) {
        write_column(s, st, o, c);
        // Column c is already written when the listing ends, hence c + 1.
        if (c + 1 < o.ncols && !search_successor(s, st, 0))
            return c + 1;
        if ((c + 1) % kPollColumns == 0)
            poll_interrupt();
    }
    return o.ncols;
}
