// The music region's queries over measure and staff records. They belong to FCMusicRegion
// (framework/regions) but need the score's record classes, so they are built here, above both.
#include "framework/collections/FCIteratorHandler.h"
#include "framework/regions/FCMusicRegion.h"
#include "framework/score/FCMeasure.h"
#include "framework/score/FCStaff.h"
#include "hostapi/FXWrappers.h"

bool FCMusicRegion::IsLastEndMeasure() const {
    FCMeasure measure;
    const int end = GetEndMeasure();
    if (!measure.Load(static_cast<unsigned short>(end))) return false;
    return !measure.Load(static_cast<unsigned short>(end + 1));
}

bool FCMusicRegion::IsFullDocumentWidth() const {
    if (IsPartial() || GetStartMeasure() != 1) return false;
    return IsLastEndMeasure();
}

int32_t FCMusicRegion::ForEachStaff(FCIteratorHandler* handler) {
    if (handler == nullptr) return 0;
    int32_t count = 0;
    for (int slot = GetStartSlot(); slot <= GetEndSlot(); ++slot) {
        FCStaff staff;
        // A slot without a staff hands over a staff that did not load.
        const int number = FX_SlotToInst(slot, GetStartOrderList(), kHostVersionWord);
        (void)staff.Load(static_cast<unsigned short>(number));
        ++count;
        if (!handler->Iterate(&staff)) break;
    }
    return count;
}
