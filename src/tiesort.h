// The sort of tie-randomised ordering: the host's rsort_with_index, result
// for result, in a few passes over the data where it can be.
#ifndef QUORVEL_TIESORT_H
#define QUORVEL_TIESORT_H

// Sorts x ascending with NA and NaN last, moving labels the same way, and
// leaves x and labels exactly as rsort_with_index(x, labels, n) would, equal
// keys included.  When `interruptible`, polls for Ctrl-C and time limits
// (interrupt.h): should R jump out of a poll, the sort frees its scratch
// and leaves x and labels as they came; should a handler resume, it goes on.
void sort_as_host(double *x, int *labels, int n, bool interruptible);

#endif
