#include "framework/browsers/__FCBrowserRegionBase.h"

#include "framework/regions/FCCell.h"
#include "framework/regions/FCMusicRegion.h"
#include "hostapi/FXWrappers.h"

int __FCBrowserRegionBase::ForEach(FCIteratorHandler* handler) {
    FCMusicRegion region;
    region.SetFullDocument();
    return ForEachInRegion(handler, &region);
}

int32_t __FCBrowserRegionBase::ForEachInRegion(FCIteratorHandler* handler, FCMusicRegion* region) {
    if (region == nullptr) return 0;
    int32_t count = 0;
    int handed = 0;  // cells handed to the cell handler
    // The staves are those of the region's slots, taken in slot order in the start order list
    // (the list the region's inclusion tests use). Stepping through staff numbers instead
    // would reach staves outside the selection, and miss selected ones, whenever the score
    // order is not the order of the staff numbers.
    for (int measure = region->GetStartMeasure(); measure <= region->GetEndMeasure(); ++measure) {
        for (int slot = region->GetStartSlot(); slot <= region->GetEndSlot(); ++slot) {
            const int staff = FX_SlotToInst(slot, region->GetStartOrderList(), kHostVersionWord);
            if (staff <= 0) continue;  // no staff in that slot: no cell to visit
            // The cell lives for this one call only: on the stack, it costs the heap nothing
            // (and cannot fail for want of memory).
            FCCell cell(measure, staff);
            // A cell handler that loads the cell's frames can skip asking where its staff
            // stands in the score's list when the walk is in that list.
            _cellSlotInScore = region->GetStartOrderList() == 0 ? slot : 0;
            _cellIndexInWalk = handed++;
            const bool goOn = RegionIterateCellHandler(&cell, handler, region);
            _cellSlotInScore = 0;
            _cellIndexInWalk = -1;
            if (!goOn) return count;
            ++count;
        }
    }
    return count;
}
