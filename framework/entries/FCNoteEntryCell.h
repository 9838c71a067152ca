// An entry cell: all entries of one measure of one staff, one entry frame per layer.
// Owns its frames (a fixed table of kMaxLayersPerCell places, place i for layer index i) and
// its entry objects; an entry object points into one of the frames and is valid until the
// cell loads again, rebuilds its entries (DeleteAllNullEntries), drops them
// (_DeleteNullRecords, _Unload) or is destroyed. Dropped entry objects that hold nothing of
// their own are kept, out of the cell's elements, and made anew for the next setup instead of
// being allocated again: a pointer kept past its validity may then name another record.
// Host thread only.
#pragma once

#include <cstdint>

#include "framework/entries/__FCNoteEntryCollection.h"
#include "framework/regions/FCMusicRegion.h"
#include "hostapi/EnigmaLayouts.h"

class FCNoteEntryCell : public __FCNoteEntryCollection {
public:
    FCNoteEntryCell(int32_t measure, int32_t staff);
    FCNoteEntryCell(const FCNoteEntryCell&) = delete;
    FCNoteEntryCell& operator=(const FCNoteEntryCell&) = delete;
    // Deletes the entry objects, then frees every loaded frame.
    ~FCNoteEntryCell() override;

    const char* ClassName() override { return "FCNoteEntryCell"; }

    int32_t GetMeasure() const { return _measure; }
    int32_t GetStaff() const { return _staff; }
    // 0: the layers the host shows; -1: every layer; 1 to 4: layer index setting-1; else none.
    int32_t GetLayerSetting() const { return _layerSetting; }
    void SetLayerSetting(int32_t setting) { _layerSetting = setting; }
    // The frame of layer index `layer`, or null; owned by the cell.
    EXTGF2005a* GetFrame(int layer) const;

    // What the host answers about layers, the same for every cell of a walk: how many layer
    // indexes the frame table serves, and which of them the host shows (bit i: index i).
    struct _LayerView {
        int limit = 0;
        uint32_t shown = 0;
        bool shownKnown = false;  // whether `shown` was asked for
    };
    // Asks the host; the shown layers only when `shown` is true.
    static _LayerView _AskLayerView(bool shown);
    // For a maker that asked the host about layers once for many cells: the next Load takes
    // the layer count and, for the shown-layers setting, the shown layers from `view` instead
    // of asking; null: it asks. The view stays the caller's and must outlive that Load.
    void _SetLayerView(const _LayerView* view) { _layerView = view; }
    // For a maker that knows where the staff stands: `slot` is its slot in the score's list
    // (0), which the next Load then uses instead of asking the host; 0 or less: none known.
    void _SetSlotHint(int slot) { _slotHint = slot; }
    // For an owner that keeps one cell for many cells in turn: drops the entry objects (see
    // _DropEntries) and frees the frames, as destruction would. The cell is then empty and holds no
    // frames, as when made; measure, staff and layer setting stay.
    void _Unload() {
        _DropEntries();
        _FreeFrames();
        _loadedSlot = 0;
    }
    // The same owner, before the next cell: the cell is then as made for `measure` and
    // `staff` (unloaded first if it still held anything, hints given for a Load dropped); the
    // layer setting stays.
    void _MoveTo(int32_t measure, int32_t staff) {
        if (GetCount() != 0 || _placesUsed != 0) _Unload();
        _measure = measure;
        _staff = staff;
        _loadedSlot = 0;
        _slotHint = 0;
        _layerView = nullptr;
    }
    // Loads the frames of the wanted layers and sets up the entries. False, with no frames and
    // no entries left, when the host did not deliver a wanted frame or the memory for the
    // entry objects could not be had.
    bool Load();
    // Saves every loaded frame (layer 0 upward), all of them even after a failure; true when
    // every save succeeded. Frames and entries stay as they are.
    bool Save();
    // Appends one entry object per record of every loaded frame. False, with no entry objects
    // left at all, when their memory could not be had; the frames are untouched either way.
    bool _SetupEntries();
    // Removes the entries of duration 0 from their frames and from the cell, then sets the
    // entries up again (earlier entry objects are no longer valid; without memory for new
    // ones the cell holds none, and the frames are complete all the same). False when the
    // host kept a null record it was asked to delete: the frames then still hold entries of
    // no length.
    bool DeleteAllNullEntries();
    // The first half of DeleteAllNullEntries, for an owner that saves and drops the cell next:
    // the null records go from the frames and, when there were any, every entry object goes
    // too and none is set up again. Same answer as DeleteAllNullEntries.
    bool _DeleteNullRecords();
    // The entry at `index` when its position lies inside the region's bounds in the boundary
    // measures (no other test), else null.
    // Inline: the note-entry browser asks it for every entry it walks.
    FCNoteEntry* GetRegionItemAt(int index, FCMusicRegion* region) const {
        FCNoteEntry* entry = GetItemAt(index);
        if (entry == nullptr || region == nullptr) return nullptr;
        const int32_t position = entry->GetMeasurePos();
        if (_measure == region->GetStartMeasure() && position < region->GetStartMeasurePos()) {
            return nullptr;
        }
        if (_measure == region->GetEndMeasure() && position > region->GetEndMeasurePos()) {
            return nullptr;
        }
        return entry;
    }
    // The entry whose position is nearest `position` (first on a tie); null when none is
    // nearer than 20000 duration units.
    FCNoteEntry* FindClosestPos(long position) const;

private:
    // Layer indexes the frame table can serve: the host's count, at most the table's size.
    static int _LayerLimit();
    bool _IsLayerWanted(int layer) const;
    void _FreeFrames();
    // Empties the cell of entry objects: parked whole for the next setup when every one is
    // bare and nothing is parked yet (see _spares), else deleted.
    void _DropEntries();
    // Deletes the null records from the frames in one pass, in cell order, each at its index
    // at that moment. At the first one found, before anything moves, every entry object is
    // dropped (they hold record addresses) and `found` is set; a cell without null records
    // keeps its objects. Answers false when the host kept a record it was asked to delete.
    bool _DeleteNullRecordsOnce(bool& found);

    EXTGF2005a* _frames[kMaxLayersPerCell];  // owned
    int32_t _measure;
    int32_t _staff;
    int32_t _layerSetting = 0;
    // Places at and above this one are null: the walks over the table stop here.
    int _placesUsed = 0;
    // The slot, in the score's list (0), that the last Load found for the staff; 0 before.
    int _loadedSlot = 0;
    // The slot given by _SetSlotHint for the next Load; 0: none.
    int _slotHint = 0;
    // The layer view given by _SetLayerView for the next Load; not owned; null: none.
    const _LayerView* _layerView = nullptr;
    // Entry objects of an earlier setup, parked here whole (array and all) by _DropEntries
    // and taken back by the next _SetupEntries that finds the cell without elements; owned,
    // each a bare FCNoteEntry, never handed out while parked.
    __FCCollection _spares;
};
