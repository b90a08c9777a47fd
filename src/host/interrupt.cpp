// See interrupt.h.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include "interrupt.h"

namespace {

struct Release {
    void (*release)(void *);
    void *data;
};

SEXP check_interrupt(void *) {
    R_CheckUserInterrupt();
    return R_NilValue;
}

// R calls this after a normal return too, with jump FALSE; releasing then would free blocks the
// caller's loop still uses.
void release_on_jump(void *data, Rboolean jump) {
    if (jump) {
        const Release *r = static_cast<const Release *>(data);
        r->release(r->data);
    }
}

} // namespace

void poll_interrupt(void (*release)(void *), void *data) {
    if (release == nullptr) {
        R_CheckUserInterrupt();
        return;
    }
    // A local is enough here: R runs the cleanup inside R_UnwindProtect, before the jump leaves
    // this frame.
    Release r = {release, data};
    SEXP cont = PROTECT(R_MakeUnwindCont());
    R_UnwindProtect(check_interrupt, nullptr, release_on_jump, &r, cont);
    UNPROTECT(1);
}

void poll_interrupt_drawing(void (*release)(void *), void *data) {
    PutRNGstate();
    poll_interrupt(release, data);
    GetRNGstate();
}
