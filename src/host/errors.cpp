// See errors.h.
#include "errors.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

void raise_error(const char *subclass, const char *format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // compiled_error() (R/errors.R) finds the user's call and raises.
    SEXP ns = PROTECT(R_FindNamespace(PROTECT(Rf_mkString("quorvel"))));
    SEXP call = PROTECT(Rf_lang3(Rf_install("compiled_error"), PROTECT(Rf_mkString(message)),
                                 PROTECT(Rf_mkString(subclass))));
    Rf_eval(call, ns);
    Rf_error("%s", message); // not reached: compiled_error() never returns
}

void raise_out_of_memory(const char *what, double bytes) {
    raise_error("quorvel_out_of_memory", "not enough memory for %s: %.0f MB could not be allocated.",
                what, bytes / 1048576.0);
}

bool fits_in_memory(double bytes) {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0)
        return bytes <= double(pages) * double(page);
#endif
    return true;
}

void *try_malloc(std::size_t bytes) { return std::malloc(bytes ? bytes : 1); }

void *malloc_or_raise(std::size_t bytes, const char *what) {
    void *block = try_malloc(bytes);
    if (block == nullptr)
        raise_out_of_memory(what, double(bytes));
    return block;
}

namespace {

// Requests below this size are left to R: when they fail, R itself is out
// of room for anything, a message included.
const std::size_t SMALL_REQUEST = std::size_t(1) << 20;

// Whether `bytes` can be had from the system now, after a collection if
// need be, as R itself tries before it gives up on a large vector.
bool memory_to_be_had(std::size_t bytes) {
    for (int attempt = 0; attempt < 2; attempt++) {
        void *probe = std::malloc(bytes);
        if (probe != nullptr) {
            std::free(probe);
            return true;
        }
        if (attempt == 0)
            R_gc();
    }
    return false;
}

// Whether `bytes` may be asked of R without its unclassed error.
bool may_ask(double bytes) {
    return bytes < double(SMALL_REQUEST) ||
           (bytes <= double(SIZE_MAX) && memory_to_be_had(std::size_t(bytes)));
}

} // namespace

void *try_r_calloc(std::size_t count, std::size_t size) {
    return may_ask(double(count) * double(size)) ? R_chk_calloc(count, size) : nullptr;
}

void *r_calloc_or_raise(std::size_t count, std::size_t size, const char *what) {
    void *block = try_r_calloc(count, size);
    if (block == nullptr)
        raise_out_of_memory(what, double(count) * double(size));
    return block;
}

void need_memory(double bytes, const char *what) {
    if (!may_ask(bytes))
        raise_out_of_memory(what, bytes);
}
