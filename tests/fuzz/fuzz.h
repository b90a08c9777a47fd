// Shared ground of the fuzz targets: one libFuzzer target per .C entry point,
// linked against the recording host stand-in of the unit tests and built
// with AddressSanitizer and UndefinedBehaviorSanitizer.
//
// A target decodes its bytes into arguments that the R layer could pass,
// makes the call and checks what must hold afterwards.  A broken invariant
// stops the run through fuzz_fail(), and libFuzzer keeps the input.
#ifndef QUORVEL_FUZZ_H
#define QUORVEL_FUZZ_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "host_record.h"

// Reports the broken invariant on stderr and aborts.
[[noreturn]] void fuzz_fail(const std::string &what);

inline void require(bool ok, const char *what) {
    if (!ok)
        fuzz_fail(what);
}

// A caller's vector of exactly n elements on the heap, so that the
// sanitizer sees any access past either end (n = 0 included).
template <class T> std::unique_ptr<T[]> exact_vector(std::size_t n) {
    return std::make_unique<T[]>(n);
}

// How a call ended.  `interrupted`: R jumped out of one of its polls, on
// Ctrl-C or at a time limit.
enum class Outcome { returned, refused, interrupted };

// Starts a call on a fresh host record: reads from the input whether, and at
// which of its polls, the user presses Ctrl-C or a time limit is reached.
// Scripts draws after this.
void begin_call(FuzzedDataProvider &in);

// Checks what every call leaves behind: each block freed exactly once; draws
// only inside GetRNGstate/PutRNGstate, and that bracket taken once and only
// by a call that drew; an R error raised before anything was allocated or
// drawn; a jump out of a poll with every block freed and the stream stored
// back by the time R has unwound.
void check_host_after(Outcome outcome);

// Runs the entry point, then check_host_after().
template <class Call> Outcome run_call(Call call) {
    Outcome outcome = Outcome::returned;
    try {
        call();
    } catch (const HostError &) {
        outcome = host().time_limits_raised ? Outcome::interrupted : Outcome::refused;
    } catch (const HostInterrupt &) {
        outcome = Outcome::interrupted;
    }
    check_host_after(outcome);
    host_sexp_reset(); // R takes back R_alloc memory once the call is over
    return outcome;
}

// splitmix64: a small, well-mixed generator, for scripted draws and for
// long inputs made from few bytes.
std::uint64_t next_random(std::uint64_t &state);

// Draws for unif_rand: `count` values in (0, 1) from a generator seeded by
// the input.  Some inputs get a coarse grid, so that equal draws occur.
void script_draws(FuzzedDataProvider &in, std::size_t count);

// A double that a numeric argument may hold.  Mostly small whole numbers
// (ties, exact arithmetic), then edge values (signed zeros, subnormals,
// 1e+-300, a quarter of the largest double), near-equal values, and any bit
// finite bit pattern.  With `missing` also NA, NaN, infinities and any bit
// pattern at all.
double fuzz_double(FuzzedDataProvider &in, bool missing);

#endif
