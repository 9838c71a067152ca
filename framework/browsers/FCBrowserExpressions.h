// The expression browser: for every cell of a region it loads the expressions of the cell's
// measure that are attached to the cell's staff, and hands those whose position lies inside
// the region to the handler, in inci order. An expression handed to Iterate lives only for
// that cell's visit. Host thread only.
#pragma once

#include "framework/browsers/__FCBrowserRegionBase.h"

class FCBrowserExpressions : public __FCBrowserRegionBase {
public:
    // Region browsers find nothing.
    __FCBase* FindFirst(FCIteratorHandler*) override { return nullptr; }
    bool RegionIterateCellHandler(FCCell* cell, FCIteratorHandler* handler,
                                  FCMusicRegion* region) override;
};
