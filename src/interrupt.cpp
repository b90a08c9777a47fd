// See interrupt.h.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include "interrupt.h"

// R's own interrupt: the condition goes to the caller's handlers and then
// control returns to the top level.  Exported by libR, declared only in
// front-end headers.
extern "C" void Rf_onintr(void);

static void check_interrupt(void *) { R_CheckUserInterrupt(); }

// R_ToplevelExec runs the check in a context of its own, so the jump that
// an interrupt makes ends there and comes back to us as FALSE.
bool interrupt_requested(void) {
    return !R_ToplevelExec(check_interrupt, nullptr);
}

namespace {

// Polls R for interrupts, with the caller's cleanup, if given, tied to R_UnwindProtect so that it
// runs before a jump goes on.
struct Release {
    void (*release)(void *);
    void *data;
};

SEXP interrupt_now(void *) {
    Rf_onintr();
    return R_NilValue;
}

void release_on_unwind(void *data, Rboolean jump) {
    const Release *r = static_cast<const Release *>(data);
    if (jump && r->release != nullptr)
        r->release(r->data);
}

} // namespace

void raise_interrupt(void (*release)(void *), void *data) {
    Release r = {release, data};
    SEXP cont = PROTECT(R_MakeUnwindCont());
    R_UnwindProtect(interrupt_now, nullptr, release_on_unwind, &r, cont);
    UNPROTECT(1);
}
