// Ctrl-C for long compiled loops, without jumping past owned memory.
//
// R answers a user interrupt by a long jump out of whatever C code asked,
// which would skip every free and leave outputs half-written.  So a loop
// polls with interrupt_requested(), which never jumps; when it says yes the
// caller hands R the interrupt with raise_interrupt(), naming what must be
// released should R jump.  Only the R thread may call either.
#ifndef QUORVEL_INTERRUPT_H
#define QUORVEL_INTERRUPT_H

// True when the user has asked to interrupt.  The request is consumed: the
// caller must pass it on with raise_interrupt().
bool interrupt_requested(void);

// Raises the interrupt in R.  When R unwinds, release(data) runs first (if
// given), so that what the caller holds goes too and its outputs are never
// seen.  When a handler resumes instead, this returns with nothing released
// and the caller simply carries on with its work.
void raise_interrupt(void (*release)(void *) = nullptr, void *data = nullptr);

#endif
