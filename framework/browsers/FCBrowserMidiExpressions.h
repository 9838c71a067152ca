// The MIDI expression browser: for every cell of a region it walks the cell's MIDI
// expressions with one working object, reloaded record by record, and hands those whose
// position lies inside the region to the handler. The object handed to Iterate lives only for
// that cell's visit. Host thread only.
#pragma once

#include "framework/browsers/__FCBrowserRegionBase.h"

class FCBrowserMidiExpressions : public __FCBrowserRegionBase {
public:
    // Region browsers find nothing.
    __FCBase* FindFirst(FCIteratorHandler*) override { return nullptr; }
    bool RegionIterateCellHandler(FCCell* cell, FCIteratorHandler* handler,
                                  FCMusicRegion* region) override;
};
