// The tuplet browser: for every cell of a region it loads the entries of the shown layers and,
// for each entry inside the region that starts tuplets, hands the entry's tuplet records to
// the handler one by one with a single working object. Nothing is saved; the tuplet handed to
// Iterate, and the entry it is attached to, live only for that cell's visit. Host thread only.
#pragma once

#include "framework/browsers/__FCBrowserRegionBase.h"

class FCBrowserTuplets : public __FCBrowserRegionBase {
public:
    // Region browsers find nothing.
    __FCBase* FindFirst(FCIteratorHandler*) override { return nullptr; }
    bool RegionIterateCellHandler(FCCell* cell, FCIteratorHandler* handler,
                                  FCMusicRegion* region) override;
};
