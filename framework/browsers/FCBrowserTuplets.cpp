#include "framework/browsers/FCBrowserTuplets.h"

#include "framework/collections/FCIteratorHandler.h"
#include "framework/entries/FCNoteEntryCell.h"
#include "framework/entries/FCTuplet.h"
#include "framework/regions/FCCell.h"

namespace {
// Tuplets of one entry are numbered by a 16-bit inci.
constexpr int kMaxEntryTuplets = 0x10000;
}  // namespace

bool FCBrowserTuplets::RegionIterateCellHandler(FCCell* cell, FCIteratorHandler* handler,
                                                FCMusicRegion* region) {
    if (cell == nullptr || handler == nullptr) return true;
    bool keep = true;
    FCTuplet tuplet;
    FCNoteEntryCell entries(cell->GetMeasure(), cell->GetStaff());
    entries.SetLayerSetting(0);  // the shown layers, whatever the browser is asked elsewhere
    entries.Load();              // a cell that does not load has no tuplets to visit
    for (int i = 0; keep && i < entries.GetCount(); ++i) {
        FCNoteEntry* entry = entries.GetRegionItemAt(i, region);
        if (entry == nullptr || !entry->IsTuplet()) continue;
        tuplet.SetNoteEntry(entry);
        if (!tuplet.Load(static_cast<long>(entry->GetEntryNumber()), 0)) continue;
        int tuplets = 1;
        do {
            keep = handler->Iterate(&tuplet);
        } while (keep && tuplets++ < kMaxEntryTuplets && tuplet.LoadNext());
    }
    // The entry cell frees its frames without saving them.
    return keep;
}
