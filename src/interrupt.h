// Ctrl-C for long compiled loops, without jumping past owned memory.
//
// R answers a user interrupt by a long jump out of whatever C code asked,
// which would skip every free and leave outputs half-written.  So a loop
// polls with interrupt_requested(), which never jumps; when it says yes the
// caller frees what it holds, leaves each output untouched or whole, and
// only then calls raise_interrupt() to let R take over.  Only the R thread
// may call either.
#ifndef QUORVEL_INTERRUPT_H
#define QUORVEL_INTERRUPT_H

// True when the user has asked to interrupt.  The request is consumed: the
// caller must pass it on with raise_interrupt().
bool interrupt_requested(void);

// Raises the interrupt in R.  It does not return, unless R is holding
// interrupts back, in which case R raises it later and the caller returns.
void raise_interrupt(void);

#endif
