// Polling for Ctrl-C must never jump; raising it must.
#include "host.h"
#include "interrupt.h"

using Interrupt = HostTest;

TEST_F(Interrupt, PollingReportsTheRequestWithoutJumping) {
    host_interrupt_at(2);
    EXPECT_FALSE(interrupt_requested());
    EXPECT_FALSE(interrupt_requested());
    EXPECT_TRUE(interrupt_requested());
    EXPECT_EQ(host().interrupts_raised, 0);
}

static void count_release(void *data) { ++*static_cast<int *>(data); }

TEST_F(Interrupt, RaisingReleasesWhatTheCallerNamedAndJumps) {
    int released = 0;
    EXPECT_THROW(raise_interrupt(count_release, &released), HostInterrupt);
    EXPECT_EQ(host().interrupts_raised, 1);
    EXPECT_EQ(released, 1);
    EXPECT_THROW(raise_interrupt(), HostInterrupt);
}

TEST_F(Interrupt, AResumedInterruptReleasesNothing) {
    int released = 0;
    host().resume_interrupts = true;
    raise_interrupt(count_release, &released);
    EXPECT_EQ(host().interrupts_raised, 1);
    EXPECT_EQ(released, 0);
}
