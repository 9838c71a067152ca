// The base of region browsers: walks a music region cell by cell, measures outside and staves
// inside, and lets the concrete browser visit the things of one kind in each cell. The region
// and the handler stay owned by the caller; each cell lives for one call of the cell handler.
// Host thread only.
#pragma once

#include <cstdint>

#include "framework/browsers/__FCBrowserBase.h"

class FCCell;
class FCIteratorHandler;
class FCMusicRegion;

class __FCBrowserRegionBase : public __FCBrowserBase {
public:
    // Walks the whole document.
    int ForEach(FCIteratorHandler* handler) override;
    // Visits one cell; false stops the region walk (the cell is then not counted).
    virtual bool RegionIterateCellHandler(FCCell* cell, FCIteratorHandler* handler,
                                          FCMusicRegion* region) = 0;

    // Visits every cell of the region: each measure from the start measure to the end
    // measure, and in it each staff of the region's slots, in slot order. Answers the number
    // of cells whose handler answered true.
    int32_t ForEachInRegion(FCIteratorHandler* handler, FCMusicRegion* region);

protected:
    // During a call of RegionIterateCellHandler from ForEachInRegion: the slot of the cell's
    // staff in the score's list (0), when the walk took the staff from that list; else 0
    // (unknown: a region in another list, or a cell handed over by another caller).
    int _CellSlotInScore() const { return _cellSlotInScore; }
    // During a call of RegionIterateCellHandler from ForEachInRegion: the number of cells the
    // walk handed over before this one (0 for its first); else -1. A handler can ask the host
    // once per walk what stays the same for the walk.
    int _CellIndexInWalk() const { return _cellIndexInWalk; }

private:
    int _cellSlotInScore = 0;
    int _cellIndexInWalk = -1;
};
