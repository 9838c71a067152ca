// Helpers for the module's tests: selections in the host's record layout.
#pragma once

#include <cstdint>

#include "hostapi/EnigmaLayouts.h"

namespace moduletest {

// Whole measures startMeasure..endMeasure of slots startSlot..endSlot of the global order,
// unless positions are given.
inline EREGION Selection(int startSlot, int startMeasure, int endSlot, int endMeasure,
                         int32_t startPos = 0, int32_t endPos = kRegionToMeasureEnd) {
    EREGION region{};
    region.start = {0, static_cast<int16_t>(startSlot), static_cast<int16_t>(startMeasure),
                    startPos};
    region.end = {0, static_cast<int16_t>(endSlot), static_cast<int16_t>(endMeasure), endPos};
    return region;
}

}  // namespace moduletest
