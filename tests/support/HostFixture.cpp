// Fresh reference-host document per test, installed as "FINALE.EXE" once per process.
#include "tests/support/HostFixture.h"

namespace testsupport {

// Installing happens only once per process; Reset still runs before every test so each test starts
// on a fresh document.
void HostFixture::SetUp() {
    refhost::ReferenceHost& host = refhost::Host();
    if (!host.IsInstalled()) host.Install("FINALE.EXE");
    host.Reset();
}

void HostFixture::TearDown() {
    // The check runs only while the flag is left true.
    if (expectNoFramesOutstanding_) {
        EXPECT_EQ(refhost::Host().FramesOutstanding(), 0) << "entry frames left loaded";
    }
}

void HostFixture::MakeScore(int staves, int measures, int32_t measureDuration) {
    refhost::Document& document = doc();
    document.AddStaves(staves);
    document.SetMeasureCount(measures);
    // Measures are numbered from 1 to measures inclusive.
    for (int m = 1; m <= measures; ++m) document.SetMeasureDuration(m, measureDuration);
}

}  // namespace testsupport
