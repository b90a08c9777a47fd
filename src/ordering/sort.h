// The sort of tie-randomised ordering: the host's rsort_with_index, result
// for result, in a few passes over the data where it can be.
#ifndef QUORVEL_TIESORT_H
#define QUORVEL_TIESORT_H

// Sorts x ascending with NA and NaN last, moving labels the same way, and
// leaves x and labels exactly as rsort_with_index(x, labels, n) would, equal
// keys included.  Polls for Ctrl-C and time limits (host/interrupt.h): should R
// jump out of a poll, the sort frees its scratch and gives back what the
// caller holds by release(data) when release is given, and x and labels,
// which may be half-sorted by then, are the caller's to give up; should a
// handler resume, it goes on.  Without memory for its scratch it leaves the
// job to the host's own sort, which polls for nothing, when
// `host_without_memory`, and otherwise returns false with x and labels
// untouched.  True when sorted.  `stream_loaded`: the caller holds R's
// random stream loaded, to be stored at each poll (host/interrupt.h).
bool sort_as_host(double *x, int *labels, int n, bool host_without_memory,
                  void (*release)(void *) = nullptr, void *data = nullptr,
                  bool stream_loaded = false);

#endif
