// The GoogleTest side of the host stand-in: the fixture's closing checks and
// the stand-in's failures reported as test failures.
#include "host.h"

void host_failure(const std::string &what) { ADD_FAILURE() << what; }

void HostTest::TearDown() {
    EXPECT_TRUE(host().live.empty()) << host().live.size() << " block(s) not freed";
    EXPECT_EQ(host().bad_frees, 0) << "free of a block that was not live";
    EXPECT_EQ(host().draws_outside_state, 0) << "unif_rand without GetRNGstate";
    EXPECT_FALSE(host().state_loaded) << "GetRNGstate without PutRNGstate";
    EXPECT_TRUE(host().script.empty()) << host().script.size() << " scripted draw(s) unused";
    EXPECT_EQ(host_calls_off_r_thread(), 0) << "R's API called from a thread other than R's";
    // R resets the PROTECT stack when it unwinds, so only a call that
    // returned must balance it.
    if (!host().jumped) {
        EXPECT_EQ(host().protect_depth, 0) << "PROTECT and UNPROTECT do not balance";
    }
    host_sexp_reset(); // as R would, once the call has returned
}
