#include "framework/browsers/FCBrowserNoteEntries.h"

#include "framework/collections/FCIteratorHandler.h"
#include "framework/entries/FCNoteEntryCell.h"
#include "framework/regions/FCCell.h"

bool FCBrowserNoteEntries::RegionIterateCellHandler(FCCell* cell, FCIteratorHandler* handler,
                                                    FCMusicRegion* region) {
    if (cell == nullptr || handler == nullptr) return true;
    bool keep = true;
    FCNoteEntryCell entries(cell->GetMeasure(), cell->GetStaff());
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
        // rather than keep entries of no length (a rest used up, left in place). The cell is
        // deleted right after its save, so its entries are not set up again.
        const bool clean = !_deleteNullEntries || entries._DeleteNullRecords();
        if (clean) entries.Save();
    }
    return keep;
}
