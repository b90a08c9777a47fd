// Tie-randomised ordering under an absolute tolerance, the fast way: the
// order need not replay the host's sort, only the default rule must.
#ifndef QUORVEL_ORDER_ABSOLUTE_H
#define QUORVEL_ORDER_ABSOLUTE_H

// Writes to `order` the 1-based order of the n values x (doubles, or R's
// integers or logicals, NA_INTEGER their NA), ascending with NA
// and NaN last, in which every run of tied neighbours stands in random
// order.  Two NAs tie; two numbers tie when they are equal or the later
// exceeds the earlier by at most `tolerance` (>= 0).  Draws one unif_rand()
// per member of a run, runs in ascending order, members by value and then
// position, and orders each run by its draws (equal draws by position).
// Polls for Ctrl-C and time limits, and frees what it holds should R jump
// (the stream keeps the draws taken).  False, with `order` holding nothing
// of use and the stream as it was, when memory is short.
bool order_absolute(const double *x, int *order, int n, double tolerance);
bool order_absolute(const int *x, int *order, int n, double tolerance);

#endif
