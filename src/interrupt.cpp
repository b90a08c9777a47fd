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

void raise_interrupt(void) { Rf_onintr(); }
