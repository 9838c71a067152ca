// A process whose host is registered only as "FINDEMO.EXE": the wrappers find it after the
// search for "FINALE.EXE" fails, and search no more.
#include <gtest/gtest.h>

#include "tests/hostapi/ProbeHost.h"

namespace {

[[maybe_unused]] const HMODULE kDemoHost = probe::RegisterProbeHost("FINDEMO.EXE", {});

TEST(FindemoHostTest, EveryWrapperReachesTheDemoHostAfterOneSearchForEachName) {
    probe::ResetProbes();
    EXPECT_EQ(platform::ModuleLookupCount(), 0);
    EXPECT_EQ(GetFinaleHandle(), kDemoHost);
    EXPECT_EQ(platform::ModuleLookupCount(), 2);  // "FINALE.EXE", then "FINDEMO.EXE"

    EXTGF2005a emptyFrame{};
    for (const probe::WrapperCase& c : probe::WrapperCases()) {
        std::vector<uint32_t> slots = probe::NeutralSlots(c);
        slots[0] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&emptyFrame));
        FinaleEditDepth = 1;
        probe::CallRaw(c, slots);
        EXPECT_EQ(probe::Probes()[c.id].calls, 1) << c.name;
        EXPECT_EQ(platform::ProcLookupCount(c.name), 1) << c.name;
    }
    FinaleEditDepth = 0;
    LoadedTGFCounter = 0;
    EXPECT_EQ(FX_GetMaxLayers(kHostVersionWord), -1);  // the probe's 0x1234FFFF, 16 bits
    EXPECT_EQ(platform::ModuleLookupCount(), 2);
}

}  // namespace
