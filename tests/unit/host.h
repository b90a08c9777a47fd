// The GoogleTest face of the recording host stand-in (host_record.h).
//
// Derive test fixtures from HostTest: it resets the record before each test
// and fails the test on a leak, a double free or a draw taken outside
// GetRNGstate/PutRNGstate.
#ifndef QUORVEL_UNIT_HOST_H
#define QUORVEL_UNIT_HOST_H

#include <gtest/gtest.h>

#include "host_record.h"

class HostTest : public ::testing::Test {
  protected:
    void SetUp() override { host_reset(); }
    void TearDown() override;
};

#endif
