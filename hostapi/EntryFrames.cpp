// Entry frames: the frame wrappers, the frame counter and CleanTGF, which tidies the note
// records of a frame every time it goes back to the host. Frames are host memory; this file
// only reads and writes the records inside the entry array the frame points to.
#include <cstring>

#include "hostapi/FXWrappers.h"

int32_t LoadedTGFCounter = 0;
bool CanAddNoteRecordToRests = true;

namespace {

// The note slots of an entry that cleaning may touch: its note count, held to the 12 slots
// the record has (a count outside 0..12 is outside the format; only existing slots are used).
int UsableNoteCount(const EXENTRY& entry) {
    if (entry.noteCount < 0) {
        return 0;
    }
    return entry.noteCount > kMaxNotesPerEntry ? kMaxNotesPerEntry : entry.noteCount;
}

// Step 1: the largest note ID in use, 0 if none is larger.
int16_t LargestNoteId(const EXENTRY& entry, int count) {
    int16_t largest = 0;
    for (int i = 0; i < count; ++i) {
        if (entry.notes[i].noteID > largest) {
            largest = entry.notes[i].noteID;
        }
    }
    return largest;
}

bool AnotherNoteHasId(const EXENTRY& entry, int count, int self, int16_t id) {
    for (int j = 0; j < count; ++j) {
        if (j != self && entry.notes[j].noteID == id) {
            return true;
        }
    }
    return false;
}

// Step 2: every note gets a non-zero ID unique in its entry; of two notes sharing an ID the
// one visited first is renumbered. IDs and the running largest ID are signed 16-bit.
void RenumberNotes(EXENTRY& entry, int count) {
    int16_t largest = LargestNoteId(entry, count);
    for (int i = 0; i < count; ++i) {
        EXNOTE& note = entry.notes[i];
        if (note.noteID == 0 || AnotherNoteHasId(entry, count, i, note.noteID)) {
            largest = static_cast<int16_t>(static_cast<uint16_t>(largest) + 1u);
            note.noteID = largest;
        }
    }
}

// Step 3: bits 16-20 of the note flags mirror the low five bits of the note ID.
void MirrorNoteIds(EXENTRY& entry, int count) {
    for (int i = 0; i < count; ++i) {
        EXNOTE& note = entry.notes[i];
        const uint32_t mirror =
            (static_cast<uint32_t>(static_cast<uint16_t>(note.noteID)) << 16) & kNoteIdMirrorMask;
        note.flags = (note.flags & ~kNoteIdMirrorMask) | mirror;
    }
}

// Step 4: slots past the note count hold zero bytes. The slots lie one after another in the
// record: they are cleared together.
void ZeroUnusedNoteSlots(EXENTRY& entry, int count) {
    if (count >= kMaxNotesPerEntry) {
        return;
    }
    std::memset(&entry.notes[count], 0,
                sizeof(EXNOTE) * static_cast<size_t>(kMaxNotesPerEntry - count));
}

// Step 5: a rest gets one created note record and the default-rest flag.
void GiveRestANoteRecord(EXENTRY& entry) {
    entry.flags |= kEntryDefaultRestFlag;
    entry.noteCount = 1;
    entry.notes[0].flags = kNoteCreatedFlag;
}

void CleanEntry(EXENTRY& entry) {
    const int count = UsableNoteCount(entry);
    RenumberNotes(entry, count);
    MirrorNoteIds(entry, count);
    ZeroUnusedNoteSlots(entry, count);
    if (entry.noteCount == 0 && CanAddNoteRecordToRests) {
        GiveRestANoteRecord(entry);
    }
}

}  // namespace

void CleanTGF(EXTGF2005a* frame, bool /*flag*/) {
    if (frame == nullptr || frame->entries == nullptr) {
        return;
    }
    for (int i = 0; i < frame->entryCount; ++i) {
        CleanEntry(frame->entries[i]);
    }
}

extern "C" {

EXTGF2005a* FXCALL FX_LoadTGF(uint32_t orderList, int32_t slot, int32_t measure, int32_t layer,
                              int32_t loadMode, uint32_t version) {
    // Counted before the call: a load that fails is counted too.
    ++LoadedTGFCounter;
    static const FARPROC fpProc = FindHostFunction("FX_LoadTGF");
    if (fpProc == nullptr) {
        return nullptr;
    }
    using HostFunction =
        uint32_t(FXCALL*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
    const uint32_t frame =
        fxslot::As<HostFunction>(fpProc)(fxslot::U(orderList), fxslot::S(slot), fxslot::S(measure),
                                         fxslot::S(layer), fxslot::S(loadMode), fxslot::V(version));
    return reinterpret_cast<EXTGF2005a*>(static_cast<uintptr_t>(frame));
}

int32_t FXCALL FX_SaveTGF(EXTGF2005a* frame, uint32_t version) {
    CleanTGF(frame, true);
    static const FARPROC fpProc = FindHostFunction("FX_SaveTGF");
    if (fpProc == nullptr) {
        return 0;
    }
    using HostFunction = uint32_t(FXCALL*)(uint32_t, uint32_t);
    return fxslot::ResultS(fxslot::As<HostFunction>(fpProc)(fxslot::W(frame), fxslot::V(version)));
}

int32_t FXCALL FX_FreeTGF(EXTGF2005a* frame, uint32_t version) {
    --LoadedTGFCounter;
    static const FARPROC fpProc = FindHostFunction("FX_FreeTGF");
    if (fpProc == nullptr) {
        return 0;
    }
    using HostFunction = uint32_t(FXCALL*)(uint32_t, uint32_t);
    return fxslot::ResultW(fxslot::As<HostFunction>(fpProc)(fxslot::W(frame), fxslot::V(version)));
}

int32_t FXCALL FX_InsertEXENTRY(EXTGF2005a* frame, int32_t index, int32_t count, uint32_t version) {
    CleanTGF(frame, true);
    static const FARPROC fpProc = FindHostFunction("FX_InsertEXENTRY");
    if (fpProc == nullptr) {
        return 0;
    }
    using HostFunction = uint32_t(FXCALL*)(uint32_t, uint32_t, uint32_t, uint32_t);
    return fxslot::ResultS(fxslot::As<HostFunction>(fpProc)(fxslot::W(frame), fxslot::S(index),
                                                            fxslot::S(count), fxslot::V(version)));
}

int32_t FXCALL FX_DeleteEXENTRY(EXTGF2005a* frame, int32_t index, int32_t count, uint32_t version) {
    CleanTGF(frame, true);
    static const FARPROC fpProc = FindHostFunction("FX_DeleteEXENTRY");
    if (fpProc == nullptr) {
        return 0;
    }
    using HostFunction = uint32_t(FXCALL*)(uint32_t, uint32_t, uint32_t, uint32_t);
    return fxslot::ResultS(fxslot::As<HostFunction>(fpProc)(fxslot::W(frame), fxslot::S(index),
                                                            fxslot::S(count), fxslot::V(version)));
}

int32_t FXCALL FX_ReduceEntries(FXWord frame, uint32_t version) {
    CleanTGF(reinterpret_cast<EXTGF2005a*>(static_cast<uintptr_t>(frame.value)), true);
    static const FARPROC fpProc = FindHostFunction("FX_ReduceEntries");
    if (fpProc == nullptr) {
        return 0;
    }
    using HostFunction = uint32_t(FXCALL*)(uint32_t, uint32_t);
    return fxslot::ResultW(fxslot::As<HostFunction>(fpProc)(fxslot::W(frame), fxslot::V(version)));
}

}  // extern "C"
