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

TEST_F(Interrupt, RaisingHandsItToR) {
    EXPECT_THROW(raise_interrupt(), HostInterrupt);
    EXPECT_EQ(host().interrupts_raised, 1);
}
