// The sort of tie-randomised ordering: the host's rsort_with_index, result
// for result, in a few passes over the data where it can be.
#ifndef QUORVEL_TIESORT_H
#define QUORVEL_TIESORT_H

enum TieSort {
    TIESORT_SORTED,    // x and labels sorted
    TIESORT_STOPPED,   // Ctrl-C was asked for: x and labels untouched
    TIESORT_NO_MEMORY, // no room for the scratch: x and labels untouched
};

// Sorts x ascending with NA and NaN last, moving labels the same way, and
// leaves x and labels exactly as rsort_with_index(x, labels, n) would, equal
// keys included.  Polls for Ctrl-C; at a request it frees its scratch and
// stops.  Without memory for its scratch it leaves the job to the host's own
// sort, which cannot be stopped, when `host_without_memory`, and otherwise
// says so.
TieSort sort_as_host(double *x, int *labels, int n, bool host_without_memory);

#endif
