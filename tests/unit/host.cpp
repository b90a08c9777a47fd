// Definitions of the R API entry points the library uses, recording each call.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>

#include "host_record.h"

static HostRecord record;
static std::map<void *, int> calloc_number; // live block -> its R_chk_calloc
static std::thread::id r_thread = std::this_thread::get_id();
static std::atomic<int> off_r_thread{0};

void host_note_call() {
    if (std::this_thread::get_id() != r_thread)
        off_r_thread++;
}
int host_calls_off_r_thread() { return off_r_thread.load(); }

HostRecord &host() { return record; }
void host_reset() {
    for (auto &block : record.live)
        std::free(block.first);
    record = HostRecord();
    calloc_number.clear();
    r_thread = std::this_thread::get_id();
    off_r_thread = 0;
    host_sexp_reset();
}
void host_interrupt_at(int check) { record.interrupt_at = check; }
void host_time_limit_at(int check) { record.time_limit_at = check; }
void host_script(std::vector<double> draws) {
    record.script.assign(draws.begin(), draws.end());
}

double host_na() {
    std::uint64_t bits = 0x7FF00000000007A2ULL; // exponent all ones, low word 1954
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

extern "C" {

double R_NaN = std::numeric_limits<double>::quiet_NaN();
double R_PosInf = std::numeric_limits<double>::infinity();
double R_NegInf = -std::numeric_limits<double>::infinity();
double R_NaReal = host_na();
int R_NaInt = std::numeric_limits<int>::min();

void *R_chk_calloc(size_t elements, size_t size) {
    host_note_call();
    // R hands out a valid block even for zero elements.
    void *block = std::calloc(elements ? elements : 1, size ? size : 1);
    record.live[block] = elements * size;
    calloc_number[block] = record.callocs;
    record.calloc_elements.push_back(elements);
    record.calloc_sizes.push_back(size);
    record.callocs++;
    record.events.push_back("calloc");
    return block;
}

void R_chk_free(void *block) {
    host_note_call();
    record.frees++;
    record.events.push_back("free");
    auto it = record.live.find(block);
    if (it == record.live.end()) {
        record.bad_frees++;
        return;
    }
    record.live.erase(it);
    record.freed.push_back(calloc_number[block]);
    calloc_number.erase(block);
    std::free(block);
}

void Rprintf(const char *format, ...) {
    host_note_call();
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    record.console += buffer;
}

void NORET Rf_error(const char *format, ...) {
    host_note_call();
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    record.events.push_back("error");
    record.jumped = true;
    throw HostError(buffer);
}

// R's check: a pending Ctrl-C goes to the handlers, which may resume (the
// check returns) or let R jump; a time limit is an R error.
void R_CheckUserInterrupt(void) {
    host_note_call();
    const int check = record.interrupt_checks++;
    if (check == record.interrupt_at) {
        record.interrupts_raised++;
        record.events.push_back("interrupt");
        if (record.on_interrupt)
            record.on_interrupt();
        if (!record.resume_interrupts) {
            record.jumped = true;
            throw HostInterrupt();
        }
    }
    if (check == record.time_limit_at) {
        record.time_limits_raised++;
        Rf_error("reached elapsed time limit");
    }
}

// A jump (an interrupt or an error) that unwinds through R_UnwindProtect
// runs its clean-up first, then goes on.  Exceptions need no continuation
// token, so the stand-in makes none (R's is a cell, not a vector).
SEXP R_MakeUnwindCont(void) { return R_NilValue; }
SEXP R_UnwindProtect(SEXP (*fun)(void *data), void *data,
                     void (*cleanfun)(void *data, Rboolean jump), void *cleandata,
                     SEXP) {
    SEXP result;
    try {
        result = fun(data);
    } catch (...) {
        cleanfun(cleandata, TRUE);
        throw;
    }
    cleanfun(cleandata, FALSE);
    return result;
}

void GetRNGstate(void) {
    record.get_state++;
    record.state_loaded = true;
    record.events.push_back("get");
}

void PutRNGstate(void) {
    record.put_state++;
    record.state_loaded = false;
    record.events.push_back("put");
}

double unif_rand(void) {
    host_note_call();
    record.draws++;
    record.events.push_back("unif");
    if (!record.state_loaded)
        record.draws_outside_state++;
    if (record.script.empty()) {
        host_failure("unif_rand called more often than scripted");
        return 0.5;
    }
    double u = record.script.front();
    record.script.pop_front();
    return u;
}

// R's index draw as its "Rounding" sample kind takes it: one scripted
// uniform per index.
double R_unif_index(double dn) { return std::floor(dn * unif_rand()); }

int R_IsNA(double x) {
    if (x == x)
        return 0;
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits & 0xFFFFFFFFULL) == 1954;
}

int R_finite(double x) { return std::isfinite(x); }

// R's own scheme: a Shell sort with missing values (NA and NaN alike) last,
// so that the order it leaves equal values in matches the real host.
static int compare_na_last(double x, double y) {
    bool x_nan = std::isnan(x), y_nan = std::isnan(y);
    if (x_nan && y_nan)
        return 0;
    if (x_nan)
        return 1;
    if (y_nan)
        return -1;
    return x < y ? -1 : (x > y ? 1 : 0);
}

void rsort_with_index(double *x, int *index, int n) {
    record.sorts++;
    record.events.push_back("sort");
    int h = 1;
    while (h <= n / 9)
        h = 3 * h + 1;
    for (; h > 0; h /= 3)
        for (int i = h; i < n; i++) {
            double v = x[i];
            int iv = index[i];
            int j = i;
            while (j >= h && compare_na_last(x[j - h], v) > 0) {
                x[j] = x[j - h];
                index[j] = index[j - h];
                j -= h;
            }
            x[j] = v;
            index[j] = iv;
        }
}

} // extern "C"
