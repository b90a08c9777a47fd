// Classed R errors raised from compiled code.
//
// Most refusals are the R functions' to make: their checks run first, and a
// face answers a code that they turn into a classed error.  What only the
// compiled code can see (memory that could not be had, a call that finds the
// solver busy with another) it raises itself, through these: an R error of
// class c(subclass, "quorvel_error", "error", "condition") whose call is the
// user's call of the package's function (NULL for a direct .C or .Call).
//
// Like any R error they jump: give back everything held first, and keep no
// object with a destructor alive on the stack.
#ifndef QUORVEL_ERRORS_H
#define QUORVEL_ERRORS_H

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <cstddef>

[[noreturn]] void raise_error(const char *subclass, const char *format, ...);

// quorvel_out_of_memory, naming `what` and the size asked for.
[[noreturn]] void raise_out_of_memory(const char *what, double bytes);

// Whether `bytes` fit in this machine's memory: a larger request can only
// fail or thrash, whatever the system promises first.
bool fits_in_memory(double bytes);

// std::malloc(bytes), or nullptr; never zero bytes.
void *try_malloc(std::size_t bytes);

// std::malloc(bytes), or quorvel_out_of_memory for `what`: only where
// nothing else is held.
void *malloc_or_raise(std::size_t bytes, const char *what);

// R_chk_calloc(count, size), or nullptr where R would raise its own
// unclassed error for want of memory.
void *try_r_calloc(std::size_t count, std::size_t size);

// R_chk_calloc(count, size), or quorvel_out_of_memory for `what`: only
// where nothing else outside R is held.
void *r_calloc_or_raise(std::size_t count, std::size_t size, const char *what);

// quorvel_out_of_memory for `what` unless `bytes` can be had now: call it
// before R_alloc or an R vector of that size, where R would raise its own
// unclassed error.  Only where nothing outside R is held.
void need_memory(double bytes, const char *what);

#endif
