// Ctrl-C and R's time limits in long compiled loops.
//
// A loop that runs for more than a moment calls poll_interrupt() every few
// milliseconds.  The poll is R_CheckUserInterrupt(), so the caller's R code
// sees what it would see around a base-R loop: a pending Ctrl-C is an
// interrupt condition for its handlers (tryCatch(interrupt =), calling
// handlers, a "resume" restart), and a limit from setTimeLimit() is an
// ordinary R error.  Either may make R jump out of the call; `release` is
// how the call then gives back what R does not own.
//
//   - Nothing pending, or a handler resumed: poll_interrupt() returns and
//     nothing is released.  The loop simply goes on with its work.
//   - R jumps: release(data) runs first, once, on the R thread, and then the
//     jump goes on.  It gives back everything the call holds: blocks from
//     R_chk_calloc or malloc, the random stream (PutRNGstate, when the call
//     has loaded it), worker threads (stop them and join them).  It must not
//     raise an R error itself.  Memory from R_alloc and R vectors need no
//     release: R reclaims them.  A call that holds nothing else passes no
//     release.
//
// Only the R thread may poll.  A kernel that runs worker threads polls on
// the R thread between pieces of its own share of the work, with a release
// that sets the flag the workers watch between their pieces, joins every
// worker and then frees what they used; the workers never call R.
//
// A jump skips destructors: no C++ object with a destructor (std::vector,
// std::thread, ...) may live on the stack across a poll.  Keep such objects
// in raw memory that the release destroys, or use plain arrays.
//
//     struct Work { double *scratch; };
//     static void release_work(void *data) {
//         R_chk_free(static_cast<Work *>(data)->scratch);
//     }
//
//     Work w = {static_cast<double *>(R_chk_calloc(n, sizeof(double)))};
//     for (std::size_t done = 0; done < n; done += piece) {
//         ... a few milliseconds of work ...
//         poll_interrupt(release_work, &w);
//     }
//     R_chk_free(w.scratch);
#ifndef QUORVEL_INTERRUPT_H
#define QUORVEL_INTERRUPT_H

void poll_interrupt(void (*release)(void *data) = nullptr, void *data = nullptr);

// The poll of a call that holds R's random stream loaded (between its
// GetRNGstate and its PutRNGstate): the draws so far are stored before it
// and the stream is loaded again after it, so that a handler that draws
// takes its numbers after the call's and the call goes on after the
// handler's, none drawn twice.  Without a handler the draws are the same
// as without the poll.  Should R jump, the stream is already stored.
void poll_interrupt_drawing(void (*release)(void *data) = nullptr, void *data = nullptr);

#endif
