/*
 * Fills the collection with new cells from a region and walks them by measure or by staff through
 * one shared filter. ApplyRegion empties the collection first, so the cells of an earlier region
 * are gone before the new ones are added.
 */
#include "framework/regions/FCCells.h"

#include <new>

#include "framework/collections/FCIteratorHandler.h"
#include "framework/regions/FCMusicRegion.h"
#include "hostapi/FXWrappers.h"

void FCCells::ApplyRegion(FCMusicRegion* region) {
    ClearAll();
    if (region == nullptr) return;
    for (int m = region->GetStartMeasure(); m <= region->GetEndMeasure(); ++m) {
        for (int16_t slot = region->GetStartSlot(); slot <= region->GetEndSlot(); ++slot) {
            // Every slot is mapped through the region's start order list, the end slot included.
            const int staff = FX_SlotToInst(slot, region->GetStartOrderList(), kHostVersionWord);
            // Without memory the list ends here: it holds the cells made so far.
            FCCell* cell = new (std::nothrow) FCCell(m, staff);
            if (cell == nullptr) return;
            Add(cell);
            if (slot == INT16_MAX) break;  // the 16-bit counter would wrap
        }
    }
}

// Example: for cells with measures 3, 3 and 4 and value 3, two handler calls are made. The answer
// is 2 if both accept, and 0 if the first answers false, since a refused cell is not counted.
int32_t FCCells::_ForEachWhere(bool byMeasure, int32_t value, FCIteratorHandler* handler) {
    if (handler == nullptr) return 0;
    int32_t count = 0;
    for (int i = 0; i < GetCount(); ++i) {
        FCCell* cell = GetItemAt(i);
        if (cell == nullptr) continue;
        if ((byMeasure ? cell->GetMeasure() : cell->GetStaff()) != value) continue;
        if (!handler->Iterate(cell)) break;
        ++count;
    }
    return count;
}

int32_t FCCells::ForEachAtMeasure(int32_t measure, FCIteratorHandler* handler) {
    return _ForEachWhere(true, measure, handler);
}

int32_t FCCells::ForEachAtStaff(int32_t staff, FCIteratorHandler* handler) {
    return _ForEachWhere(false, staff, handler);
}
