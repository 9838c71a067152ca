// An owning collection of cells, filled from a region measure by measure and slot by slot, and
// walked by measure or by staff. Cells live until the next ApplyRegion or the collection's
// destruction. Host thread only.
#pragma once

#include <cstdint>

#include "framework/collections/__FCCollection.h"
#include "framework/regions/FCCell.h"

class FCIteratorHandler;
class FCMusicRegion;

class FCCells : public __FCCollection {
public:
    const char* ClassName() override { return "FCCells"; }

    FCCell* GetItemAt(int index) const {
        return static_cast<FCCell*>(__FCCollection::GetItemAt(index));
    }

    // Replaces the cells with one per measure and slot of the region (every slot between the
    // first and the last, in score order; a slot without a staff still gives a cell).
    void ApplyRegion(FCMusicRegion* region);
    // Hands the cells of measure `measure` (staff `staff`) to the handler in order; stops when
    // it answers false. Answers how many it accepted.
    int32_t ForEachAtMeasure(int32_t measure, FCIteratorHandler* handler);
    int32_t ForEachAtStaff(int32_t staff, FCIteratorHandler* handler);

private:
    int32_t _ForEachWhere(bool byMeasure, int32_t value, FCIteratorHandler* handler);
};
