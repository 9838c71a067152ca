// Helpers of the tests of region walks and browsers: a host selection from its two corners,
// and a handler that keeps what each visited object shows and can stop the walk.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/collections/FCIteratorHandler.h"
#include "hostapi/EnigmaLayouts.h"

namespace testsupport {

// The selection from (startSlot, startMeasure, startPos) to (endSlot, endMeasure, endPos),
// slots counted in the given staff order lists.
inline EREGION Region(int startSlot, int startMeasure, int32_t startPos, int endSlot,
                      int endMeasure, int32_t endPos, uint16_t startList = 0,
                      uint16_t endList = 0) {
    EREGION region{};
    region.start = {startList, static_cast<int16_t>(startSlot), static_cast<int16_t>(startMeasure),
                    startPos};
    region.end = {endList, static_cast<int16_t>(endSlot), static_cast<int16_t>(endMeasure), endPos};
    return region;
}

// Keeps Record(object) for every object handed to Iterate, in order, and stops the walk after
// the stopAt-th object (never when stopAt is 0). The objects live only for their call.
template <class Visit>
class VisitRecorder : public FCIteratorHandler {
public:
    bool Iterate(__FCBase* object) override {
        visits.push_back(Record(object));
        return static_cast<int>(visits.size()) != stopAt;
    }
    virtual Visit Record(__FCBase* object) = 0;

    std::vector<Visit> visits;
    int stopAt = 0;
};

}  // namespace testsupport
