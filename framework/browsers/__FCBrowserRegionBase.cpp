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
    // The staves are those of the region's slots, taken in slot order in the start order list
    // (the list the region's inclusion tests use). Stepping through staff numbers instead
    // would reach staves outside the selection, and miss selected ones, whenever the score
    // order is not the order of the staff numbers.
    for (int measure = region->GetStartMeasure(); measure <= region->GetEndMeasure(); ++measure) {
        for (int slot = region->GetStartSlot(); slot <= region->GetEndSlot(); ++slot) {
            const int staff = FX_SlotToInst(slot, region->GetStartOrderList(), kHostVersionWord);
            if (staff <= 0) continue;  // no staff in that slot: no cell to visit
            FCCell* cell = new FCCell(measure, staff);
            const bool keep = RegionIterateCellHandler(cell, handler, region);
            delete cell;
            if (!keep) return count;
            ++count;
        }
    }
    return count;
}
