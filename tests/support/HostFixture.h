// Test fixture over the reference host: installs it as "FINALE.EXE" once per process, gives
// every test a fresh document (Host().Reset()), and checks after each test that no entry frame
// is left loaded. The document belongs to the host; doc() is valid for the test's duration.
#pragma once

#include <gtest/gtest.h>

#include "refhost/Document.h"
#include "refhost/ReferenceHost.h"

namespace testsupport {

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    refhost::ReferenceHost& host() { return refhost::Host(); }
    refhost::Document& doc() { return refhost::Host().Current(); }

    // Adds staves 1..staves in that order (slot == staff unless the test reorders) and sets
    // the measure count; every measure lasts measureDuration units.
    void MakeScore(int staves, int measures,
                   int32_t measureDuration = refhost::kDefaultMeasureDuration);

    // Set false in a test that leaves frames loaded on purpose.
    bool expectNoFramesOutstanding_ = true;
};

}  // namespace testsupport
