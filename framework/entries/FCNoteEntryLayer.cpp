#include "framework/entries/FCNoteEntryLayer.h"

#include <cstring>
#include <new>

#include "framework/collections/FCIteratorHandler.h"
#include "framework/entries/FCTuplet.h"
#include "framework/regions/FCMusicRegion.h"
#include "hostapi/EnigmaData.h"
#include "hostapi/FXWrappers.h"

namespace {
constexpr int32_t kOrdinaryLoad = 1;
constexpr int32_t kReload = 0;        // the reload after a save and both loads of a redirected load
constexpr int kLastMeasure = 0x7FFF;  // measure numbers are signed 16-bit
constexpr int kLastInci = 0x7FFF;

bool HasNewRecord(const EXTGF2005a* frame) {
    if (frame->entries == nullptr) return false;
    for (int i = 0; i < frame->entryCount; ++i)
        if (frame->entries[i].entryNumber == 0) return true;
    return false;
}
}  // namespace

FCNoteEntryLayer::FCNoteEntryLayer(short layer, short staff, short start_measure, short end_measure)
    : _layer(layer), _staff(staff), _startMeasure(start_measure), _endMeasure(end_measure) {
    if (end_measure == -1) {
        const int count = _DocumentMeasureCount();
        _endMeasure = static_cast<short>(count > kLastMeasure ? kLastMeasure : count);
    }
}

FCNoteEntryLayer::~FCNoteEntryLayer() {
    _Unload();
}

EXTGF2005a* FCNoteEntryLayer::GetFrame(int index) const {
    if (_frames == nullptr || index < 0 || index >= _frameCount) return nullptr;
    return _frames[index];
}

void FCNoteEntryLayer::_Unload() {
    _DeleteEntries();
    if (_frames != nullptr) {
        for (int i = 0; i < _frameCount; ++i)
            if (_frames[i] != nullptr) FX_FreeTGF(_frames[i], kHostVersionWord);
        delete[] _frames;
    }
    _frames = nullptr;
    _frameCount = 0;
}

bool FCNoteEntryLayer::_MakeFrameTable(int n) {
    _frames = new (std::nothrow) EXTGF2005a*[static_cast<size_t>(n)];
    if (_frames == nullptr) return false;
    for (int i = 0; i < n; ++i) _frames[i] = nullptr;
    _frameCount = n;
    return true;
}

bool FCNoteEntryLayer::Load() {
    _Unload();
    // Counted in int: a range ending at measure 32767 must end its loop.
    const int n = static_cast<int>(_endMeasure) - _startMeasure + 1;
    if (n <= 0 || !_MakeFrameTable(n)) return false;
    for (int idx = 0; idx < n; ++idx) {
        if (_visibleOnly && FX_GetShowLayer(_layer, kHostVersionWord) == 0) continue;
        const int slot = FX_InstToSlot(_staff, 0, kHostVersionWord);
        _frames[idx] =
            FX_LoadTGF(0, slot, _startMeasure + idx, _layer, kOrdinaryLoad, kHostVersionWord);
        if (_frames[idx] == nullptr) {
            _Unload();
            return false;
        }
    }
    if (!_SetupEntries()) {
        _Unload();
        return false;
    }
    return true;
}

bool FCNoteEntryLayer::_SetupEntries() {
    FCNoteEntry* previous = nullptr;
    for (int idx = 0; idx < _frameCount; ++idx) {
        EXTGF2005a* frame = _frames[idx];
        if (frame == nullptr || frame->entries == nullptr || frame->entryCount <= 0) continue;
        const int16_t staff =
            static_cast<int16_t>(FX_SlotToInst(frame->slot, frame->orderList, kHostVersionWord));
        // The chain runs on across measures: the first entry of a measure follows the last
        // entry of the previous loaded one.
        if (!_AppendFrameEntries(frame, staff, &previous)) return false;
    }
    return true;
}

bool FCNoteEntryLayer::Save() {
    bool saved = true;
    for (int idx = 0; idx < _frameCount; ++idx) {
        EXTGF2005a* frame = _frames[idx];
        if (frame == nullptr) continue;
        const bool held_new = HasNewRecord(frame);
        if (FX_SaveTGF(frame, kHostVersionWord) == 0) {
            // A reload would replace the unsaved records with the document's own and leave
            // entries pointing past the records it holds: the frame stays as it is.
            saved = false;
            continue;
        }
        if (held_new) _frames[idx] = _SilentTGFUpdate(frame);
    }
    // Every frame was cleaned on its way, saved or not: a rest may have gained a note record.
    // (The entries of a reloaded frame make their note objects anew anyway.)
    _FollowCleanedRecords(nullptr);
    return saved;
}

EXTGF2005a* FCNoteEntryLayer::_SilentTGFUpdate(EXTGF2005a* frame) {
    if (frame == nullptr) return nullptr;
    EXTGF2005a* fresh = FX_LoadTGF(frame->orderList, frame->slot, frame->measure, frame->layer,
                                   kReload, kHostVersionWord);
    if (fresh == nullptr) return frame;
    const int held = fresh->entries != nullptr && fresh->entryCount > 0 ? fresh->entryCount : 0;
    for (int i = 0; i < GetCount(); ++i) {
        FCNoteEntry* entry = GetItemAt(i);
        if (entry == nullptr || entry->_GetFrame() != frame) continue;
        const int index = entry->_CalcTGFIndex();
        if (index >= 0 && index < held) {
            entry->_Repoint(&fresh->entries[index], fresh);
            continue;
        }
        // The new frame has no record for it: it leaves the layer and its chain.
        FCNoteEntry* previous = entry->GetPrevious();
        FCNoteEntry* next = entry->GetNext();
        if (previous != nullptr) previous->_SetNext(next);
        if (next != nullptr) next->_SetPrevious(previous);
        DeleteItemAt(i);
        delete entry;
        --i;
    }
    // The layer's own place of the frame takes the new one, so the table never names a freed
    // frame, whoever called.
    for (int idx = 0; idx < _frameCount; ++idx)
        if (_frames[idx] == frame) _frames[idx] = fresh;
    FX_FreeTGF(frame, kHostVersionWord);
    return fresh;
}

bool FCNoteEntryLayer::_LoadRedir(short layer, short staff, short start_measure) {
    _Unload();
    const int n = static_cast<int>(_endMeasure) - _startMeasure + 1;
    if (n <= 0) return false;
    // The copy must fit in the measure numbers from its start on.
    if (static_cast<int>(start_measure) + n - 1 > kLastMeasure) return false;
    if (!_MakeFrameTable(n)) return false;
    for (int idx = 0; idx < n; ++idx) {
        if (_visibleOnly && FX_GetShowLayer(_layer, kHostVersionWord) == 0) continue;
        EXTGF2005a* target = FX_LoadTGF(0, FX_InstToSlot(staff, 0, kHostVersionWord),
                                        start_measure + idx, layer, kReload, kHostVersionWord);
        _frames[idx] = target;
        if (target == nullptr) {
            _Unload();
            return false;
        }
        EXTGF2005a* source = FX_LoadTGF(0, FX_InstToSlot(_staff, 0, kHostVersionWord),
                                        _startMeasure + idx, _layer, kReload, kHostVersionWord);
        // Without its source the measure is left as the target holds it.
        if (source == nullptr) continue;
        const bool copied = _CopyEntries(source, target);
        FX_FreeTGF(source, kHostVersionWord);
        if (!copied) {
            _Unload();
            return false;
        }
    }
    // Without memory for the entry objects the copies in the frames would stand behind no
    // entry: the load gives up as a missing frame does, the settings unchanged.
    if (!_SetupEntries()) {
        _Unload();
        return false;
    }
    _staff = staff;
    _endMeasure = static_cast<short>(start_measure + (_endMeasure - _startMeasure));
    _startMeasure = start_measure;
    _layer = layer;
    return true;
}

FCNoteEntryLayer* FCNoteEntryLayer::CreateCloneEntries(short layer, short staff,
                                                       short start_measure) {
    FCNoteEntryLayer* clone = new FCNoteEntryLayer(_layer, _staff, _startMeasure, _endMeasure);
    clone->SetVisibleOnly(_visibleOnly);
    (void)clone->_LoadRedir(layer, staff, start_measure);
    return clone;
}

bool FCNoteEntryLayer::CloneTuplets(FCNoteEntryLayer* source) {
    if (source == nullptr || source->GetCount() != GetCount()) return false;
    bool all = true;
    for (int i = 0; i < GetCount(); ++i) {
        FCNoteEntry* from = source->GetItemAt(i);
        FCNoteEntry* to = GetItemAt(i);
        if (from == nullptr || to == nullptr || !from->IsTuplet()) continue;
        const uint32_t number = to->GetEntryNumber();
        if (number == 0) {
            // Records under entry number 0 would belong to no entry.
            all = false;
            continue;
        }
        int offered = 0;
        int stored = 0;
        EDTTuplet2005 def;
        for (int k = 0; k <= kLastInci && from->_GetTupletDef(static_cast<short>(k), &def); ++k) {
            EnigmaAddress address{};
            std::memcpy(&address, &number, sizeof number);
            address.inci = static_cast<uint16_t>(k);
            ++offered;
            if (FX_SaveEData(FCTuplet::kTag, &address, &def, sizeof def, kHostVersionWord) != 0) {
                ++stored;
            } else {
                all = false;
            }
        }
        // When the host refused every tuplet, the entry's own tuplet records (if any) are still
        // there: its flag stays as it was.
        if (stored > 0 || offered == 0) to->_SetEntryFlag(kEntryTupletFlag, stored > 0);
    }
    return all;
}

int FCNoteEntryLayer::CalcFrameDuration(int measure) {
    if (measure < _startMeasure || measure > _endMeasure) return 0;
    EXTGF2005a* frame = GetFrame(measure - _startMeasure);
    if (frame == nullptr) return 0;
    return FX_GetTGFDuration(frame, kHostVersionWord);
}

int FCNoteEntryLayer::CalcRegionCount(FCMusicRegion* region) {
    if (region == nullptr) return 0;
    int count = 0;
    for (int i = 0; i < GetCount(); ++i)
        if (region->IsEntryPosWithin(GetItemAt(i))) ++count;
    return count;
}

FCNoteEntry* FCNoteEntryLayer::GetRegionItemAt(int index, FCMusicRegion* region) {
    if (region == nullptr || index < 0) return nullptr;
    int found = 0;
    for (int i = 0; i < GetCount(); ++i) {
        FCNoteEntry* entry = GetItemAt(i);
        if (!region->IsEntryPosWithin(entry)) continue;
        if (found == index) return entry;
        ++found;
    }
    return nullptr;
}

int FCNoteEntryLayer::ForEachInRegion(FCIteratorHandler* handler, FCMusicRegion* region) {
    if (handler == nullptr || region == nullptr) return 0;
    int count = 0;
    for (int i = 0; i < GetCount(); ++i) {
        FCNoteEntry* entry = GetItemAt(i);
        if (!region->IsEntryPosWithin(entry)) continue;
        if (!handler->Iterate(entry)) break;
        ++count;
    }
    return count;
}

FCNoteEntries* FCNoteEntryLayer::CreateRegionEntries(FCMusicRegion* region) {
    FCNoteEntries* list = new (std::nothrow) FCNoteEntries();
    if (list == nullptr || region == nullptr) return list;
    FCNoteEntry* previous = nullptr;
    for (int i = 0; i < GetCount(); ++i) {
        FCNoteEntry* entry = GetItemAt(i);
        if (!region->IsEntryPosWithin(entry)) continue;
        FCNoteEntry* clone = entry->CreateShallowClone();
        // A clone not made, or not kept by a list that could not grow (Add then deletes it):
        // no list with an entry missing is handed out.
        const int before = list->GetCount();
        if (clone != nullptr) list->Add(clone);
        if (list->GetCount() != before + 1) {
            delete list;
            return nullptr;
        }
        clone->_SetPrevious(previous);
        if (previous != nullptr) previous->_SetNext(clone);
        previous = clone;
    }
    return list;
}

FCNoteEntry* FCNoteEntryLayer::InsertEntriesAfter(FCNoteEntry* entry, int count) {
    const int p = GetIndexOf(entry);
    if (p < 0 || count <= 0 || count > kLastInci) return nullptr;
    EXTGF2005a* frame = entry->_GetFrame();
    const int index = entry->_CalcTGFIndex();
    if (frame == nullptr || index < 0) return nullptr;
    FCNoteEntry* oldNext = entry->GetNext();
    const int t = index + 1;
    const int before = frame->entryCount;
    FX_InsertEXENTRY(frame, t, count, kHostVersionWord);
    // Without room for every new record nothing may be set up past the frame's records.
    if (frame->entryCount != before + count || frame->entries == nullptr) {
        _FollowCleanedRecords(frame);
        return nullptr;
    }

    // Every object is made, with room for it, before any is linked: without memory the new
    // objects and records go again and the layer stays as it was.
    int made = 0;
    bool complete = _RequireElement(count);
    for (int i = 0; complete && i < count; ++i) {
        FCNoteEntry* object =
            new FCNoteEntry(&frame->entries[t + i], frame, nullptr, entry->GetStaff());
        complete = object != nullptr && object->_HasAllNotes();
        if (!complete) {
            delete object;
            break;
        }
        InsertItemAt(object, p + 1 + i);
        ++made;
    }
    if (!complete) {
        for (int k = made - 1; k >= 0; --k) {
            __FCBase* object = GetItemAt(p + 1 + k);
            DeleteItemAt(p + 1 + k);
            delete object;
        }
        FX_DeleteEXENTRY(frame, t, count, kHostVersionWord);
        _FollowCleanedRecords(frame);
        return nullptr;
    }
    FCNoteEntry* previous = entry;
    FCNoteEntry* first = nullptr;
    for (int i = 0; i < count; ++i) {
        FCNoteEntry* object = GetItemAt(p + 1 + i);
        object->_SetPrevious(previous);
        previous->_SetNext(object);
        if (first == nullptr) first = object;
        previous = object;
    }
    previous->_SetNext(oldNext);
    if (oldNext != nullptr) oldNext->_SetPrevious(previous);
    // The records after the new ones moved on by `count`.
    int moved = t + count;
    for (FCNoteEntry* e = oldNext; e != nullptr && e->_GetFrame() == frame; e = e->GetNext())
        e->_Repoint(&frame->entries[moved++], frame);
    // The insertion cleaned the frame first: the entries before the new ones stayed in place,
    // but a rest among them may have gained a note record.
    _FollowCleanedRecords(frame);
    return first;
}
