#include "framework/entries/FCNoteEntryCell.h"

#include <cstdint>

#include "hostapi/FXWrappers.h"

namespace {
constexpr int64_t kClosestPosReach = 20000;  // duration units; farther entries are not "close"
constexpr int32_t kOrdinaryLoad = 1;
}  // namespace

FCNoteEntryCell::FCNoteEntryCell(int32_t measure, int32_t staff)
    : _measure(measure), _staff(staff) {
    for (EXTGF2005a*& frame : _frames) frame = nullptr;
}

FCNoteEntryCell::~FCNoteEntryCell() {
    _DeleteEntries();
    _FreeFrames();
}

int FCNoteEntryCell::_LayerLimit() {
    // A host may answer more layers than the table has places; the cell serves the first
    // kMaxLayersPerCell and never writes past its table.
    const int layers = FX_GetMaxLayers(kHostVersionWord);
    if (layers < 0) return 0;
    return layers > kMaxLayersPerCell ? kMaxLayersPerCell : layers;
}

EXTGF2005a* FCNoteEntryCell::GetFrame(int layer) const {
    if (layer < 0 || layer >= kMaxLayersPerCell) return nullptr;
    return _frames[layer];
}

void FCNoteEntryCell::_FreeFrames() {
    for (int layer = 0; layer < _placesUsed; ++layer) {
        if (_frames[layer] != nullptr) FX_FreeTGF(_frames[layer], kHostVersionWord);
        _frames[layer] = nullptr;
    }
    _placesUsed = 0;
}

FCNoteEntryCell::_LayerView FCNoteEntryCell::_AskLayerView(bool shown) {
    static_assert(kMaxLayersPerCell <= 32, "a layer view holds one bit per place");
    _LayerView view;
    view.limit = _LayerLimit();
    view.shownKnown = shown;
    for (int layer = 0; shown && layer < view.limit; ++layer) {
        if (FX_GetShowLayer(layer, kHostVersionWord) != 0) view.shown |= uint32_t{1} << layer;
    }
    return view;
}

bool FCNoteEntryCell::_IsLayerWanted(int layer) const {
    if (_layerSetting == 0) return FX_GetShowLayer(layer, kHostVersionWord) != 0;
    if (_layerSetting == -1) return true;
    if (_layerSetting >= 1 && _layerSetting <= 4) return layer == _layerSetting - 1;
    return false;
}

bool FCNoteEntryCell::Load() {
    _DropEntries();
    _FreeFrames();
    const int slot = _slotHint > 0 ? _slotHint : FX_InstToSlot(_staff, 0, kHostVersionWord);
    _slotHint = 0;
    _loadedSlot = slot;
    const _LayerView* view = _layerView;
    _layerView = nullptr;
    const int layers = view != nullptr ? view->limit : _LayerLimit();
    const bool shownFromView = view != nullptr && view->shownKnown && _layerSetting == 0;
    for (int layer = 0; layer < layers; ++layer) {
        const bool wanted =
            shownFromView ? ((view->shown >> layer) & 1u) != 0 : _IsLayerWanted(layer);
        if (!wanted) continue;
        _frames[layer] = FX_LoadTGF(0, slot, _measure, layer, kOrdinaryLoad, kHostVersionWord);
        if (_frames[layer] == nullptr) {
            _DeleteEntries();
            _FreeFrames();
            return false;
        }
        _placesUsed = layer + 1;
    }
    if (!_SetupEntries()) {
        _FreeFrames();
        return false;
    }
    return true;
}

bool FCNoteEntryCell::Save() {
    bool saved = true;
    for (int layer = 0; layer < _placesUsed; ++layer) {
        EXTGF2005a* frame = _frames[layer];
        if (frame == nullptr) continue;
        if (FX_SaveTGF(frame, kHostVersionWord) == 0) saved = false;
    }
    // Every frame was cleaned on its way, saved or not: a rest may have gained a note record.
    _FollowCleanedRecords(nullptr);
    return saved;
}

bool FCNoteEntryCell::_SetupEntries() {
    // The frames of a cell name the same slot in the same list, so the host is asked for the
    // staff number once, not once per frame; not at all when the frame is of the slot Load
    // found for the cell's staff in the score's list: the staff in that slot is the cell's.
    bool staffKnown = false;
    int16_t staffSlot = 0;
    uint16_t staffOrderList = 0;
    int16_t staff = 0;
    if (_loadedSlot > 0 && _loadedSlot <= INT16_MAX) {
        staffSlot = static_cast<int16_t>(_loadedSlot);
        staff = static_cast<int16_t>(_staff);
        staffKnown = true;
    }
    // The entry objects parked by the last drop serve again, made anew, when the cell holds
    // none: slots 0 to reuseEnd-1 then hold them, and `reuse` counts those made anew.
    int reuse = 0;
    int reuseEnd = 0;
    if (GetCount() == 0 && _spares.GetCount() != 0) {
        _SwapElements(_spares);
        reuseEnd = GetCount();
    }
    for (int layer = 0; layer < _placesUsed; ++layer) {
        EXTGF2005a* frame = _frames[layer];
        if (frame == nullptr || frame->entries == nullptr) continue;
        if (frame->entryCount <= 0) continue;
        if (!staffKnown || frame->slot != staffSlot || frame->orderList != staffOrderList) {
            staffSlot = frame->slot;
            staffOrderList = frame->orderList;
            staff =
                static_cast<int16_t>(FX_SlotToInst(staffSlot, staffOrderList, kHostVersionWord));
            staffKnown = true;
        }
        // Each layer's entries are a chain of their own.
        FCNoteEntry* previous = nullptr;
        if (!_AppendFrameEntries(frame, staff, &previous, &reuse, reuseEnd)) return false;
    }
    // Objects left over (the cell has fewer records than last time) go.
    if (reuse < reuseEnd) _DeleteEntriesFrom(reuse);
    return true;
}

void FCNoteEntryCell::_DropEntries() {
#ifndef FX_BLOCK_POOL_OFF
    // Under the address sanitizer nothing is parked, as no memory block is pooled: an entry
    // object used after its cell dropped it is then caught, not read as another record.
    if (GetCount() != 0 && _spares.GetCount() == 0 && _AllEntriesBare()) {
        _SwapElements(_spares);
        return;
    }
#endif
    _DeleteEntries();
}

bool FCNoteEntryCell::DeleteAllNullEntries() {
    bool found = false;
    const bool allDeleted = _DeleteNullRecordsOnce(found);
    if (found) _SetupEntries();
    return allDeleted;
}

bool FCNoteEntryCell::_DeleteNullRecords() {
    bool found = false;
    return _DeleteNullRecordsOnce(found);
}

bool FCNoteEntryCell::_DeleteNullRecordsOnce(bool& found) {
    // Entry objects hold record addresses, and a deletion moves the records after it (or the
    // whole array), so the null records are found in the frames themselves, in cell order,
    // each deleted at its index at that moment.
    found = false;
    bool allDeleted = true;
    for (int layer = 0; layer < _placesUsed; ++layer) {
        EXTGF2005a* frame = _frames[layer];
        if (frame == nullptr) continue;
        int index = 0;
        while (frame->entries != nullptr) {
            // Records of some length are passed over with the frame read once: nothing is
            // called meanwhile that could change it.
            const EXENTRY* const records = frame->entries;
            const int count = frame->entryCount;
            while (index < count && records[index].duration != 0) ++index;
            if (index >= count) break;
            if (!found) {
                // Before the first record moves: no entry object may point at a moved one.
                // (Then the frame is read again: a derived entry's destructor is caller code.)
                _DropEntries();
                found = true;
                continue;
            }
            const int before = frame->entryCount;
            FX_DeleteEXENTRY(frame, index, 1, kHostVersionWord);
            if (frame->entryCount >= before) {
                allDeleted = false;
                ++index;  // the host kept it: go on past it
            }
        }
    }
    return allDeleted;
}

FCNoteEntry* FCNoteEntryCell::FindClosestPos(long position) const {
    FCNoteEntry* closest = nullptr;
    int64_t best = kClosestPosReach;
    for (int i = 0; i < GetCount(); ++i) {
        FCNoteEntry* entry = GetItemAt(i);
        if (entry == nullptr) continue;
        // In 64 bits: the difference of two 32-bit positions does not fit 32 bits (a position
        // near the bottom of the range would wrap to a small distance).
        int64_t distance = int64_t{entry->GetMeasurePos()} - int64_t{position};
        if (distance < 0) distance = -distance;
        if (distance < best) {
            best = distance;
            closest = entry;
        }
    }
    return closest;
}
