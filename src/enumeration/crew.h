// Work items shared out to R's thread and a crew of worker threads that
// never call R: the chunks of the listings (listing_fill.cpp, the
// partitions' and compositions' face) and the prefixes of constrained
// searches (constraint_fill.cpp).
#ifndef QUORVEL_CREW_H
#define QUORVEL_CREW_H

#include <cstddef>

// Runs work(context, item, thread) for every item 0 .. items-1 on up to
// `threads` threads (thread 0 is R's, which polls for Ctrl-C between its
// items).  Every worker has been joined when it returns, and when R jumps
// out of a poll.  `thread` tells which scratch a call may use.
void run_crew(std::size_t items, int threads, void (*work)(void *, std::size_t, int),
              void *context);

#endif
