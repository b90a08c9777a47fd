// A team of threads for one dense solve: the caller's thread and workers
// that wait for the kernel's tasks, each task one pass split into as many
// parts as the team has threads.  The workers never call R; they wait
// spinning, then yielding, between tasks, and the kernel's thread stays
// the only one that polls.  The team lives in memory the caller owns, with
// no destructor to run: lsap_team_stop() joins the workers, and must be
// called (it may be twice) before that memory goes, by whoever ends the
// solve, the release of an R jump included.
#ifndef QUORVEL_DENSE_TEAM_H
#define QUORVEL_DENSE_TEAM_H

#include <cstddef>

struct lsap_team;

// At most this many threads, the caller's included.
const int LSAP_MOST_THREADS = 64;

// Memory for a team of `threads` threads.
std::size_t lsap_team_bytes(int threads);

// Starts threads - 1 workers in `memory`; fewer if the system refuses some.
lsap_team *lsap_team_start(void *memory, int threads);

// The threads running, the caller's included (1 for a null team).
int lsap_team_size(const lsap_team *team);

// Runs task(data, part, parts) for every part in [0, parts) at once, part 0
// on the caller's thread, and returns when all are done.  A null team runs
// the one part itself.
void lsap_team_run(lsap_team *team, void (*task)(void *data, int part, int parts), void *data);

// Room for what part `part` of a task found, LSAP_SLOT_DOUBLES doubles
// beside the word that it is done, read by the caller once the task
// returns.
const int LSAP_SLOT_DOUBLES = 6;
double *lsap_team_slot(lsap_team *team, int part);

// Stops and joins the workers; a null or stopped team is left alone.
void lsap_team_stop(lsap_team *team);

#endif
