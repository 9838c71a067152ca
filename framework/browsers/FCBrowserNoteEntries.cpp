#include "framework/browsers/FCBrowserNoteEntries.h"

#include "framework/collections/FCIteratorHandler.h"
#include "framework/entries/FCNoteEntryCell.h"
#include "framework/regions/FCCell.h"

bool FCBrowserNoteEntries::RegionIterateCellHandler(FCCell* cell, FCIteratorHandler* handler,
                                                    FCMusicRegion* region) {
    if (cell == nullptr || handler == nullptr) return true;
    if (_cellInUse) {
        // A walk of this browser started by one of its handlers: the outer visit still holds
        // the browser's cell.
        FCNoteEntryCell entries(cell->GetMeasure(), cell->GetStaff());
        return _VisitCell(entries, handler, region);
    }
    // Whatever way the visit ends, the cell gives its frames back to the host and deletes its
    // entry objects before the next cell, as a cell deleted after its visit would.
    struct Lease {
        FCBrowserNoteEntries& browser;
        ~Lease() {
            browser._cell._Unload();
            browser._cellInUse = false;
        }
    };
    _cellInUse = true;
    const Lease lease{*this};
    _cell._MoveTo(cell->GetMeasure(), cell->GetStaff());
    return _VisitCell(_cell, handler, region);
}

bool FCBrowserNoteEntries::_VisitCell(FCNoteEntryCell& entries, FCIteratorHandler* handler,
                                      FCMusicRegion* region) {
    bool keep = true;
    entries.SetLayerSetting(_layerSetting);
    entries._SetSlotHint(_CellSlotInScore());
    if (_CellIndexInWalk() == 0) _layerView = FCNoteEntryCell::_AskLayerView(_layerSetting == 0);
    if (_CellIndexInWalk() >= 0) entries._SetLayerView(&_layerView);
    entries.Load();  // a cell that does not load is walked as empty
    for (int i = 0; i < entries.GetCount(); ++i) {
        FCNoteEntry* entry = entries.GetRegionItemAt(i, region);
        if (entry == nullptr) continue;
        keep = handler->Iterate(entry);
        entry->_PackEXENTRYNotes();
        if (!keep) break;
    }
    if (handler->GetSaveAfterIterate()) {
        // A cell whose null entries the host would not remove is not saved: it stays as it was
        // rather than keep entries of no length (a rest used up, left in place). The entries
        // are dropped right after the save, so they are not set up again.
        const bool clean = !_deleteNullEntries || entries._DeleteNullRecords();
        if (clean) entries.Save();
    }
    return keep;
}
