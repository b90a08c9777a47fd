// A poll gives back what the caller named only when R jumps out of it.
#include <string>
#include <vector>

#include "host.h"
#include "host/interrupt.h"

using Interrupt = HostTest;

// Records the release among the host's events, so its order shows.
static void note_release(void *data) {
    // The count, unlike a flag, shows a second release as 2, so the tests that expect 1 also rule
    // out releasing twice.
    ++*static_cast<int *>(data);
    host().events.push_back("release");
}

TEST_F(Interrupt, NothingPendingReleasesNothing) {
    int released = 0;
    poll_interrupt(note_release, &released);
    poll_interrupt();
    EXPECT_EQ(released, 0);
    // Each poll makes one check, with or without a release named.
    EXPECT_EQ(host().interrupt_checks, 2);
}

TEST_F(Interrupt, CtrlCReachesTheHandlersThenReleasesAsRJumps) {
    int released = 0;
    // Checks count from 0, so the first poll below passes without releasing and the second one
    // throws.
    host_interrupt_at(1);
    poll_interrupt(note_release, &released);
    EXPECT_THROW(poll_interrupt(note_release, &released), HostInterrupt);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(host().events, (std::vector<std::string>{"interrupt", "release"}));
}

TEST_F(Interrupt, ATimeLimitIsAnErrorThatReleasesToo) {
    int released = 0;
    host_time_limit_at(0);
    EXPECT_THROW(poll_interrupt(note_release, &released), HostError);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(host().events, (std::vector<std::string>{"error", "release"}));
}

TEST_F(Interrupt, AResumedInterruptReleasesNothing) {
    int released = 0;
    host_interrupt_at(0);
    // With the interrupt resumed, the poll returns normally and the caller still holds what it
    // named, so a release here would be premature.
    host().resume_interrupts = true;
    poll_interrupt(note_release, &released);
    EXPECT_EQ(host().interrupts_raised, 1);
    EXPECT_EQ(released, 0);
}

TEST_F(Interrupt, WithoutAReleaseRJumpsAllTheSame) {
    host_interrupt_at(0);
    EXPECT_THROW(poll_interrupt(), HostInterrupt);
    // The count of checks runs on from the poll above, which was check 0, so the next is 1.
    host_time_limit_at(1);
    EXPECT_THROW(poll_interrupt(), HostError);
}
