// The note-entry browser: for every cell of a region it loads an entry cell, hands each entry
// that lies inside the region to the handler and, when the handler asks for it (save after
// iterate), deletes null entries (optionally) and saves the cell. An entry handed to Iterate
// lives only for that cell's visit: the cell drops its entry objects and frees its frames
// before the next cell. The browser keeps one entry cell object for all the cells it visits;
// what that cell keeps between visits (its element array, the entry objects it parks for its
// next setup, see FCNoteEntryCell) is memory only, held until the browser is destroyed. A
// walk started from inside one of its handlers uses a cell of its own. Host thread only.
#pragma once

#include <cstdint>

#include "framework/browsers/__FCBrowserRegionBase.h"
#include "framework/entries/FCNoteEntryCell.h"

class FCBrowserNoteEntries : public __FCBrowserRegionBase {
public:
    // Nothing of the region is deleted and the shown layers are loaded until told otherwise.
    FCBrowserNoteEntries() = default;

    // Region browsers find nothing.
    __FCBase* FindFirst(FCIteratorHandler*) override { return nullptr; }
    bool RegionIterateCellHandler(FCCell* cell, FCIteratorHandler* handler,
                                  FCMusicRegion* region) override;

    // Whether each saved cell first loses its entries of duration 0.
    void SetDeleteNullEntries(bool state) { _deleteNullEntries = state; }
    bool GetDeleteNullEntries() const { return _deleteNullEntries; }
    // Which layers each entry cell loads: 0 the shown ones, -1 all, 1 to 4 one layer.
    void SetLayerSetting(int32_t setting) { _layerSetting = setting; }
    int32_t GetLayerSetting() const { return _layerSetting; }

private:
    // Loads `entries` for the cell it names, hands its entries to the handler, and deletes
    // the null entries and saves as asked. Answers whether the walk goes on.
    bool _VisitCell(FCNoteEntryCell& entries, FCIteratorHandler* handler, FCMusicRegion* region);

    // The entry cell the visits use in turn; between visits it holds no frames and no
    // entries (only what it parks for its next setup). `_cellInUse` is set during a visit.
    FCNoteEntryCell _cell{0, 0};
    bool _cellInUse = false;
    // The host's layer count and shown layers, asked at the first cell of each walk (they
    // cannot change while the module runs a walk) and given to every cell of it.
    FCNoteEntryCell::_LayerView _layerView;
    bool _deleteNullEntries = false;
    int32_t _layerSetting = 0;
};
