// The recording stand-in for the few R API calls the library makes.
//
// The library sources are compiled against R's headers and linked against
// host.cpp and host_sexp.cpp instead of libR, so every allocation, draw,
// RNG-state call and console write can be scripted and checked.  This header
// needs no test framework, so the fuzz targets link the same stand-in; the
// GoogleTest fixture is in host.h.
#ifndef QUORVEL_UNIT_HOST_RECORD_H
#define QUORVEL_UNIT_HOST_RECORD_H

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

struct HostRecord {
    std::map<void *, std::size_t> live;      // block -> bytes, not yet freed
    std::vector<std::size_t> calloc_elements; // element count per R_chk_calloc
    std::vector<std::size_t> calloc_sizes;    // element size per R_chk_calloc
    std::vector<int> freed;      // which R_chk_calloc (0, 1, ...) each free gave back
    int callocs = 0;
    int frees = 0;
    int bad_frees = 0;          // frees of a block not live (double free, foreign)
    std::deque<double> script;  // values unif_rand hands out, in order
    int draws = 0;
    int draws_outside_state = 0; // unif_rand with the RNG state not loaded
    int get_state = 0;
    int put_state = 0;
    bool state_loaded = false;
    int sorts = 0;               // rsort_with_index calls
    std::string console;         // everything Rprintf wrote
    int interrupt_checks = 0;    // R_CheckUserInterrupt calls
    int interrupt_at = -1;       // the check (0, 1, ...) that meets Ctrl-C; -1: none
    int interrupts_raised = 0;   // interrupts signalled by a check
    bool resume_interrupts = false; // the check returns, as after a "resume" restart
    std::function<void()> on_interrupt; // a calling handler, run at the interrupt
    int time_limit_at = -1;      // the check that reaches a time limit; -1: none
    int time_limits_raised = 0;  // R errors raised by a check
    int protect_depth = 0;       // PROTECT minus UNPROTECT
    bool jumped = false;         // an R error or interrupt unwound the stack
    std::string error_class;     // the subclass of the last classed error raised
    int vectors = 0;             // Rf_allocVector calls, Rf_allocMatrix included
    std::vector<std::string> events; // "calloc", "free", "get", "put", "unif", "sort",
                                     // "error", "interrupt", "alloc"
};

HostRecord &host();
void host_reset();
void host_script(std::vector<double> draws);

// R's NA: a NaN with payload 1954, told apart from other NaNs by R_IsNA.
double host_na();

// Rf_error throws this, so a test can see that a call was refused.
struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// R's interrupt jump, thrown by R_CheckUserInterrupt at the scripted check
// unless a handler resumes (resume_interrupts).  Like an R error, it runs
// the clean-up of every R_UnwindProtect it passes.
struct HostInterrupt {};

// Makes check number `check` (0-based, counted from the last reset) meet a
// user interrupt.
void host_interrupt_at(int check);

// Makes check number `check` reach a time limit: an R error (HostError).
void host_time_limit_at(int check);

// Every call into the stand-in notes its thread: only the thread that last
// reset the host is R's.  Calls from any other thread are counted (the
// count is safe to take from any thread, the rest of the record is not).
void host_note_call();
int host_calls_off_r_thread();

// Vectors made by the SEXP stand-in live until the next reset, as R's
// garbage collector would keep them while a test looks at them.
void host_sexp_reset();

// The stand-in met a call it cannot serve (a draw beyond the script, a
// vector type it does not make).  The GoogleTest build fails the running
// test (host_fixture.cpp); a fuzz target stops with a finding.
void host_failure(const std::string &what);

#endif
