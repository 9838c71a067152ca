// The base of entry details that belong to one note of an entry rather than to the whole
// entry: the host keeps them under the entry's number at incis of its choosing, and tells them
// apart per note by the note ID inside each record. A concrete class says where its record
// holds the note ID and which entry flag announces its kind; its record must not be larger
// than the 208-byte scan buffer (a larger load size is cut to it). The note and its entry's
// frame must stay loaded during each call. Host thread only.
#pragma once

#include <cstdint>

#include "framework/core/__FCEntryDetail.h"

class FCNote;

class __FCEntryDetailNoteID : public __FCEntryDetail {
public:
    // Room of the buffer each record of the scan is loaded into.
    static constexpr int32_t kScanBufferSize = 208;

    // Stores the note ID in the object's record.
    virtual void _SetNoteID(short id) = 0;
    // Whether a record loaded from the host belongs to the note with that ID.
    virtual bool _MatchesNoteID(void* record, short id) = 0;
    // Sets or clears the entry flag of the record kind through the note.
    virtual void _SetNoteFlag(FCNote* note, bool state) = 0;

    // The inci of the note's record of this kind, or -1 (also for a null note, an entry
    // without a number, or no match among incis 0 to 32767).
    int _ScanForNoteID(FCNote* note);
    // Stores the object's record as the note's record of this kind, creating it when the note
    // has none; on success the object is addressed at it and the note's flag is set. False,
    // with the address unchanged, when the host refuses, the object holds no record, or the
    // note's entry has no number.
    bool SaveAt(FCNote* note);
    // Deletes the note's record of this kind; the note's flag is cleared when no record of the
    // kind is left at inci 0. On success the object takes the entry's number and inci -1.
    // False, nothing changed, when the note has no record, its entry no number, or the host
    // refuses.
    bool EraseAt(FCNote* note);
};
