/*
 * Entry operations that keep the entry record and its note objects in step. Changes to the
 * record's notes (copy, pack, rest) end by remaking the note objects from the record through
 * _UpdateNoteCollection. Additions instead write a blank slot and add its object, without a
 * remake. Searches, comparisons and stem decisions read the notes through GetCount and GetItemAt,
 * which make the note objects first, and tuplet and index lookups search the entry's frame.
 * Objects come from non-throwing new, so each one made here is checked for null.
 */
#include "framework/entries/FCNoteEntry.h"

#include <cstring>
#include <new>

#include "framework/entries/FCNotePitch.h"
#include "hostapi/FXWrappers.h"

namespace {

// The note ID and displacement that MakeMovableRest gives a movable rest's note.
constexpr int16_t kMovableRestNoteID = 31;
constexpr int16_t kMovableRestDisplacement = 1500;
constexpr int kLongestShortDuration = 1023;  // below a quarter note, duration units
// Starting bests for the highest and lowest searches; a note must beat them to be found.
constexpr int kNoHighestYet = -10000;
constexpr int kNoLowestYet = 10000;

}  // namespace

// Asks the host for the frame's staff number from its slot and order list; 0 without a frame.
FCNoteEntry::FCNoteEntry(EXENTRY* record, EXTGF2005a* frame, FCNoteEntry* previous)
    : FCNoteEntry(record, frame, previous,
                  frame != nullptr ? static_cast<int16_t>(FX_SlotToInst(
                                         frame->slot, frame->orderList, kHostVersionWord))
                                   : int16_t{0}) {}

bool FCNoteEntry::_UpdateNoteCollection() {
    // The collection's own operations throughout: the hiding ones would make the notes.
    if (__FCCollection::GetCount() != 0) __FCCollection::ClearAll();
    // Cleared before the build, so that a build failing midway leaves the next request to try
    // again.
    _notesMade = false;
    // Example: a record count of 15 gives 12 objects, and -1 gives none.
    const int count = _UsableNoteCount();
    // Room first, so that no Add below has to grow (and could drop a note object).
    if (!_RequireElement(count)) return false;
    for (int i = 0; i < count; ++i) {
        FCNote* note = new FCNote(i, &_entry->notes[i], this);
        if (note == nullptr) {
            __FCCollection::ClearAll();
            return false;
        }
        __FCCollection::Add(note);
    }
    _notesMade = true;
    return true;
}

void FCNoteEntry::_Repoint(EXENTRY* record, EXTGF2005a* frame) {
    _entry = record;
    _frame = frame;
    if (frame != nullptr) _measure = frame->measure;
    // The note objects point into the old record: they go, and come again from the new one
    // when asked for.
    if (__FCCollection::GetCount() != 0) __FCCollection::ClearAll();
    _notesMade = false;
}

int FCNoteEntry::ForEach(FCIteratorHandler* handler) {
    // Makes the note objects first, so that the walk sees every note in use.
    _MakeNotesIfNeeded();
    return __FCCollection::ForEach(handler);
}

int FCNoteEntry::ForEachIndex(FCIteratorHandler* handler) {
    _MakeNotesIfNeeded();
    return __FCCollection::ForEachIndex(handler);
}

__FCBase* FCNoteEntry::FindFirst(FCIteratorHandler* handler) {
    _MakeNotesIfNeeded();
    return __FCCollection::FindFirst(handler);
}

void FCNoteEntry::_PackMarkedNotes() {
    // Copies the kept note records in order into a scratch array, so that the survivors close up
    // without gaps. Example: three notes with the middle one marked leave notes 0 and 2 in slots 0
    // and 1, with a count of 2.
    EXNOTE kept[kMaxNotesPerEntry];
    std::memset(kept, 0, sizeof(kept));
    const int count = GetCount();
    int k = 0;
    for (int j = 0; j < count; ++j) {
        FCNote* note = GetItemAt(j);
        if (note == nullptr || note->IsMarkedForDeletion() || j >= kMaxNotesPerEntry) continue;
        std::memcpy(&kept[k], &_entry->notes[j], sizeof(EXNOTE));
        ++k;
    }
    // Nothing was marked after all: the record and the note objects stay as they are.
    if (k == count) return;
    // Every note was marked: the entry is left a rest with no notes.
    if (k == 0) {
        _SetEntryFlag(kEntryNoteFlag, false);
        _entry->noteCount = 0;
    } else {
        std::memcpy(_entry->notes, kept, sizeof(EXNOTE) * k);
        _entry->noteCount = static_cast<int16_t>(k);
    }
    // The note objects are remade from the packed record, so pointers to the old ones are no
    // longer valid.
    _UpdateNoteCollection();
}

int FCNoteEntry::CalcHighestDisplacement() const {
    // The first note seeds the result, so that all-negative displacements work. Example: -3 and -5
    // give -3; no notes give 0.
    int highest = 0;
    for (int i = 0; i < GetCount(); ++i) {
        const int displacement = GetItemAt(i)->GetDisplacement();
        if (i == 0 || displacement > highest) highest = displacement;
    }
    return highest;
}

// Example: displacements 2, -4 and 5 give 9; no notes give 0.
int16_t FCNoteEntry::CalcDisplacementRange() const {
    if (GetCount() == 0) return 0;
    int highest = GetItemAt(0)->GetDisplacement();
    int lowest = highest;
    for (int i = 1; i < GetCount(); ++i) {
        const int displacement = GetItemAt(i)->GetDisplacement();
        if (displacement > highest) highest = displacement;
        if (displacement < lowest) lowest = displacement;
    }
    return static_cast<int16_t>(highest - lowest);
}

// With `below`, only notes strictly lower in pitch than it take part; among equal displacements
// the higher raise-lower wins. Example: notes at 4, 2 (raise-lower 0) and 2 (raise-lower 1), below
// the note at 4, give the 2 with raise-lower 1.
FCNote* FCNoteEntry::FindHighestNote(FCNote* below) const {
    FCNote* result = nullptr;
    int best = kNoHighestYet;
    for (int i = 0; i < GetCount(); ++i) {
        FCNote* note = GetItemAt(i);
        if (below != nullptr && !note->IsLowerPitchThan(below)) continue;
        if (note->GetDisplacement() > best) {
            result = note;
            best = note->GetDisplacement();
        } else if (result != nullptr && note->GetDisplacement() == best &&
                   note->GetRaiseLower() > result->GetRaiseLower()) {
            result = note;
        }
    }
    return result;
}

// The mirror of FindHighestNote, without a limit: the lowest displacement, then the lowest
// raise-lower.
FCNote* FCNoteEntry::FindLowestNote() const {
    FCNote* result = nullptr;
    int best = kNoLowestYet;
    for (int i = 0; i < GetCount(); ++i) {
        FCNote* note = GetItemAt(i);
        if (note->GetDisplacement() < best) {
            result = note;
            best = note->GetDisplacement();
        } else if (result != nullptr && note->GetDisplacement() == best &&
                   note->GetRaiseLower() < result->GetRaiseLower()) {
            result = note;
        }
    }
    return result;
}

// Finds the smallest positive ID that no note uses: each hit raises the candidate and restarts the
// scan. Example: IDs 2 and 1 take the candidate from 1 to 2 to 3, and 3 is returned.
int16_t FCNoteEntry::_FindUniqueNoteID() const {
    int16_t candidate = 1;
    for (int i = 0; i < GetCount(); ++i) {
        if (GetItemAt(i)->GetNoteID() == candidate) {
            ++candidate;
            i = -1;  // scan again from the first note
        }
    }
    return candidate;
}

FCNote* FCNoteEntry::_MakeNewNoteAt(int slot) {
    // The object first: without memory the record keeps every byte.
    FCNote* note = new FCNote(slot, &_entry->notes[slot], this);
    if (note == nullptr) return nullptr;
    std::memset(&_entry->notes[slot], 0, sizeof(EXNOTE));
    // The blank record is marked as newly made.
    note->_SetNoteFlag(kNoteCreatedFlag, true);
    return note;
}

FCNote* FCNoteEntry::AddNewNote() {
    // Without the objects of the notes it has, the slot of the new one is not known: it would
    // overwrite a note of the record.
    _MakeNotesIfNeeded();
    if (!_notesMade) return nullptr;
    // A rest takes no note, and a record has 12 note slots at most.
    if (GetCount() >= kMaxNotesPerEntry || !IsNote()) return nullptr;
    // Room in the collection before the note is made: an Add that could not grow would delete
    // the note this operation returns.
    if (!_RequireElement(1)) return nullptr;
    // The new note goes into the first slot after the existing note objects.
    const int slot = GetCount();
    // The ID is chosen among the notes already there, before the new one joins them.
    const int16_t id = _FindUniqueNoteID();
    FCNote* note = _MakeNewNoteAt(slot);
    if (note == nullptr) return nullptr;
    note->SetNoteID(id);
    Add(note);
    // The record now holds exactly the notes of the collection, whatever count it held.
    _entry->noteCount = static_cast<int16_t>(slot + 1);
    return note;
}

void FCNoteEntry::TieAll(bool state) {
    // A rest's note records are left as they are.
    if (!IsNote()) return;
    for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetTie(state);
}

void FCNoteEntry::SetAccidentals(bool state) {
    if (!IsNote()) return;
    for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetAccidental(state);
}

void FCNoteEntry::CopyNotes(FCNoteEntry* source) {
    if (source == nullptr || source->_entry == nullptr) return;
    // Limited to the source's slots in use, at most 12. Copying an entry onto itself only remakes
    // the note objects.
    const int count = source->_UsableNoteCount();
    if (source->_entry != _entry) {
        std::memmove(_entry->notes, source->_entry->notes, sizeof(EXNOTE) * count);
    }
    _entry->noteCount = static_cast<int16_t>(count);
    _UpdateNoteCollection();
}

void FCNoteEntry::CopyNote(FCNote* note) {
    if (note == nullptr) return;
    EXNOTE copy;
    std::memcpy(&copy, note->GetNoteRecord(), sizeof(EXNOTE));  // the note may be one of ours
    std::memcpy(&_entry->notes[0], &copy, sizeof(EXNOTE));
    _entry->noteCount = 1;
    // The copied note becomes the entry's only note, with ID 1.
    _entry->notes[0].noteID = 1;
    _UpdateNoteCollection();
}

void FCNoteEntry::MakeRest() {
    // Remaking from a count of 0 leaves no note objects. The note, note-detail, special-alteration
    // and articulation flags are then cleared.
    _entry->noteCount = 0;
    _UpdateNoteCollection();
    _SetEntryFlag(kEntryNoteFlag, false);
    _SetEntryFlag(kEntryNoteDetailFlag, false);
    _SetEntryFlag(kEntrySpecialAltsFlag, false);
    _SetEntryFlag(kEntryArticulationFlag, false);
}

void FCNoteEntry::MakeMovableRest() {
    // Without the objects of the notes it has, a rest's note would be made over its record's.
    _MakeNotesIfNeeded();
    if (!_notesMade) return;
    // An entry with no note record gets a blank one in slot 0; one that already has notes reuses
    // its first.
    if (GetCount() == 0) {
        // Without memory for the note object the entry stays exactly as it was.
        if (!_RequireElement(1)) return;
        FCNote* note = _MakeNewNoteAt(0);
        if (note == nullptr) return;
        Add(note);
        _entry->noteCount = 1;
    }
    FCNote* first = GetItemAt(0);
    if (first == nullptr) return;
    // Only the first note gets the movable-rest ID and displacement, and the default-rest flag is
    // cleared.
    first->SetNoteID(kMovableRestNoteID);
    _SetEntryFlag(kEntryDefaultRestFlag, false);
    first->SetDisplacement(kMovableRestDisplacement);
}

bool FCNoteEntry::DeleteNote(FCNote* note) {
    // Only a note object this entry holds can be deleted.
    if (note == nullptr || !ElementExists(note)) return false;
    note->_MarkForDeletion();
    bool anyKept = false;
    for (int i = 0; i < GetCount(); ++i) {
        FCNote* other = GetItemAt(i);
        if (other != nullptr && !other->IsMarkedForDeletion()) anyKept = true;
    }
    // If other notes remain, the record is packed; removing the last note makes the entry a rest.
    if (anyKept) {
        _PackEXENTRYNotes();
    } else {
        MakeRest();
    }
    return true;
}

// Rules in order: a rest is not flippable, and a group start or an entry without a previous one
// is. An entry followed by another in the same measure is not, nor is one with the previous
// entry's duration. Otherwise it is flippable when the previous lasts longer than 1023. Example:
// previous 2048, this 1024, next entry in the following measure: flippable; with a previous of 512
// it is not.
bool FCNoteEntry::CalcFlippable() const {
    if (IsRest()) return false;
    if (IsGroupStart()) return true;
    if (_previous == nullptr) return true;
    if (_next != nullptr && _next->GetMeasure() == GetMeasure()) return false;
    if (GetDuration() == _previous->GetDuration()) return false;
    return _previous->GetDuration() > kLongestShortDuration;
}

bool FCNoteEntry::CalcStemUp() const {
    // A non-flippable entry follows the stem of the nearest earlier group start. With no such
    // entry, or when flippable, its own stem flag answers.
    if (!CalcFlippable()) {
        for (const FCNoteEntry* e = _previous; e != nullptr; e = e->_previous) {
            if (e->IsGroupStart()) return e->GetStemUp();
        }
    }
    return GetStemUp();
}

bool FCNoteEntry::IsTied() const {
    // True when any note is tied; a rest never is.
    if (!IsNote()) return false;
    for (int i = 0; i < GetCount(); ++i) {
        if (GetItemAt(i)->GetTie()) return true;
    }
    return false;
}

bool FCNoteEntry::_GetTupletDef(short number, EDTTuplet2005* out) const {
    // A tuplet belongs to this entry when its entry index names a frame entry with this entry
    // number and its number matches. `out` may be null, to test only.
    if (_frame == nullptr || _frame->tuplets == nullptr || _frame->entries == nullptr) return false;
    const uint32_t entryNumber = GetEntryNumber();
    for (int t = 0; t < _frame->tupletCount; ++t) {
        const EXTGFTUPLET& tuplet = _frame->tuplets[t];
        // An index outside the frame names no entry (the host's array ends at entryCount).
        if (tuplet.entryIndex < 0 || tuplet.entryIndex >= _frame->entryCount) continue;
        if (_frame->entries[tuplet.entryIndex].entryNumber != entryNumber) continue;
        if (tuplet.number != number) continue;
        if (out != nullptr) std::memcpy(out, &tuplet.def, sizeof(EDTTuplet2005));
        return true;
    }
    return false;
}

int FCNoteEntry::_CalcTGFIndex() const {
    // Finds the entry's position by address among the frame's entries; -1 when the record is not
    // in the frame.
    if (_frame == nullptr || _entry == nullptr) return -1;
    for (int i = 0; i < _frame->entryCount; ++i) {
        if (&_frame->entries[i] == _entry) return i;
    }
    return -1;
}

int FCNoteEntry::AddPitches(FCNoteEntry* source) {
    if (source == nullptr || !IsNote() || !source->IsNote()) return 0;
    int added = 0;
    const int count = source->GetCount();  // fixed now: the source may be this very entry
    // Stops at the first note that cannot be added. Example: 10 notes here and 4 in the source add
    // 2 notes and answer 2.
    for (int i = 0; i < count; ++i) {
        FCNote* from = source->GetItemAt(i);
        const int16_t displacement = from->GetDisplacement();
        const int16_t raiseLower = from->GetRaiseLower();
        FCNote* note = AddNewNote();
        if (note == nullptr) break;
        note->SetDisplacement(displacement);
        note->SetRaiseLower(raiseLower);
        ++added;
    }
    return added;
}

bool FCNoteEntry::AddPitch(FCNote* note) {
    if (note == nullptr || !IsNote()) return false;
    const int16_t displacement = note->GetDisplacement();
    const int16_t raiseLower = note->GetRaiseLower();
    FCNote* added = AddNewNote();
    if (added == nullptr) return false;
    added->SetDisplacement(displacement);
    added->SetRaiseLower(raiseLower);
    return true;
}

FCNote* FCNoteEntry::FindPitch(FCNote* note) const {
    // Answers the first note with the same displacement and raise-lower; null on a rest.
    if (note == nullptr || !IsNote()) return nullptr;
    for (int i = 0; i < GetCount(); ++i) {
        if (GetItemAt(i)->IsIdenticalPitch(note)) return GetItemAt(i);
    }
    return nullptr;
}

FCNoteEntry* FCNoteEntry::CreateShallowClone() const {
    // The clone shares the record and frame and has no neighbours. Its note objects are made now,
    // so that a clone short of memory is not handed out.
    FCNoteEntry* clone = new FCNoteEntry(_entry, _frame, nullptr);
    if (clone != nullptr && !clone->_HasAllNotes()) {
        delete clone;
        return nullptr;
    }
    return clone;
}

FCNotePitches* FCNoteEntry::CreateNotePitches() const {
    FCNotePitches* pitches = new (std::nothrow) FCNotePitches();
    if (pitches == nullptr || !IsNote()) return pitches;
    for (int i = 0; i < GetCount(); ++i) {
        // Each pitch carries its own copy of its note's record.
        FCNotePitch* pitch = new FCNotePitch(GetItemAt(i)->GetNoteRecord());
        if (pitch != nullptr) pitches->Add(pitch);
        // A pitch not made, or not kept by a collection that could not grow: no partial list.
        if (pitches->GetCount() != i + 1) {
            delete pitches;
            return nullptr;
        }
    }
    return pitches;
}
