// An entry object: the framework's view of one entry record (note, chord or rest) inside a
// loaded entry frame, and the owning collection of its note objects (element i stands for note
// slot i). It neither owns nor copies the record or the frame: the entry cell or layer that
// made it owns both, and the object is valid while that frame is loaded and the record has not
// moved. Neighbour pointers are not owned. The entry owns its articulation cache (made by
// CacheArticulations), whose objects are copies of the host's records. Host thread only.
//
// The note objects are made when first asked for (any count, item, search or walk of the
// notes), not with the entry: a walk that reads only entry fields, as most do, makes none.
// Once made they stay until the entry rebuilds its notes. Should their memory not be had, the
// entry holds no note objects for that request (a count of 0, no items) and tries again on the
// next one; its record is untouched either way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/collections/__FCBlockPool.h"
#include "framework/collections/__FCCollection.h"
#include "framework/entries/FCNote.h"
#include "hostapi/EnigmaLayouts.h"

class FCArticulations;
class FCNotePitches;

class FCNoteEntry : public __FCCollection {
public:
    // `record` lies in `frame`; measure and staff are taken from the frame now. The maker
    // links `previous`'s next entry to this object.
    FCNoteEntry(EXENTRY* record, EXTGF2005a* frame, FCNoteEntry* previous);
    // The same, for a maker that has already asked the host for the frame's staff number
    // (every entry of a frame has the same one). Inline: cells make one per record.
    FCNoteEntry(EXENTRY* record, EXTGF2005a* frame, FCNoteEntry* previous, int16_t staff)
        : _entry(record),
          _frame(frame),
          _measure(frame != nullptr ? frame->measure : int16_t{0}),
          _staff(staff),
          _previous(previous) {}

    const char* ClassName() override { return "FCNoteEntry"; }
    // Deletes the articulation cache, then the note objects. Inline: entries are deleted by
    // the thousand in a walk, and most have neither.
    ~FCNoteEntry() override {
        if (_articulations != nullptr) _DeleteArticulationCache();
    }

    // Entry objects are made and deleted for every record of every cell walked; their memory
    // is reused through a free list. A derived class of another size gets plain heap memory.
    // Null when there is no memory (nothing is thrown: a new-expression then answers null).
    // Making an entry asks for no other memory: its note objects come when first asked for.
    static void* operator new(std::size_t size) noexcept {
        return size == sizeof(FCNoteEntry) ? __FCBlockPool<sizeof(FCNoteEntry)>::TryTake()
                                           : ::operator new(size, std::nothrow);
    }
    static void operator delete(void* block, std::size_t size) {
        if (size == sizeof(FCNoteEntry)) {
            __FCBlockPool<sizeof(FCNoteEntry)>::Give(block);
        } else {
            ::operator delete(block);
        }
    }

    // Record fields, read and written in place.
    uint32_t GetEntryNumber() const { return _entry != nullptr ? _entry->entryNumber : 0; }
    int16_t GetDuration() const { return _entry->duration; }
    void SetDuration(int16_t value) { _entry->duration = value; }
    int32_t GetMeasurePos() const { return _entry->measurePos; }
    void SetMeasurePos(int32_t value) { _entry->measurePos = value; }
    bool IsNote() const { return (_entry->flags & kEntryNoteFlag) != 0; }
    bool IsRest() const { return !IsNote(); }
    // The notes in use, 0 to 12: a record count outside that range is read as the nearest
    // bound (a record has 12 note slots).
    int16_t GetNoteCount() const { return static_cast<int16_t>(_UsableNoteCount()); }
    uint32_t GetEntryFlags() const { return _entry->flags; }
    bool IsTuplet() const { return (_entry->flags & kEntryTupletFlag) != 0; }
    bool GetStemUp() const { return (_entry->flags & kEntryStemUpFlag) != 0; }
    bool IsGroupStart() const { return (_entry->flags & kEntryGroupStartFlag) != 0; }
    int16_t GetClefIndex() const { return _entry->clefIndex; }
    void _SetEntryFlag(uint32_t mask, bool state) {
        _entry->flags = state ? (_entry->flags | mask) : (_entry->flags & ~mask);
    }

    // Not record fields.
    int16_t GetMeasure() const { return _measure; }
    int16_t GetStaff() const { return _staff; }
    // The layer index of the frame, counted from 0.
    int GetLayerIndex() const { return _frame != nullptr ? _frame->layer : 0; }
    FCNoteEntry* GetPrevious() const { return _previous; }
    FCNoteEntry* GetNext() const { return _next; }
    void _SetPrevious(FCNoteEntry* entry) { _previous = entry; }
    void _SetNext(FCNoteEntry* entry) { _next = entry; }
    EXENTRY* _GetEntryRecord() const { return _entry; }
    EXTGF2005a* _GetFrame() const { return _frame; }

    // ---- The note objects ------------------------------------------------------------------
    // Every operation on the collection of notes makes the note objects first (see above);
    // these hide the collection's own ones, which know nothing of notes not made yet.
    // The number of note objects: the notes in use once made, 0 when their memory ran out.
    int GetCount() const {
        _MakeNotesIfNeeded();
        return __FCCollection::GetCount();
    }
    // The note object of slot `index`, or null.
    FCNote* GetItemAt(int index) const {
        _MakeNotesIfNeeded();
        return static_cast<FCNote*>(__FCCollection::GetItemAt(index));
    }
    int GetCapacity() const {
        _MakeNotesIfNeeded();
        return __FCCollection::GetCapacity();
    }
    void Add(__FCBase* object) {
        _MakeNotesIfNeeded();
        __FCCollection::Add(object);
    }
    void InsertItemAt(__FCBase* object, int index) {
        _MakeNotesIfNeeded();
        __FCCollection::InsertItemAt(object, index);
    }
    bool DeleteItemAt(int index) {
        _MakeNotesIfNeeded();
        return __FCCollection::DeleteItemAt(index);
    }
    bool ElementExists(__FCBase* object) const {
        _MakeNotesIfNeeded();
        return __FCCollection::ElementExists(object);
    }
    int GetIndexOf(__FCBase* object) const {
        _MakeNotesIfNeeded();
        return __FCCollection::GetIndexOf(object);
    }
    __FCBase* FindUserData(void* data) const {
        _MakeNotesIfNeeded();
        return __FCCollection::FindUserData(data);
    }
    int ToEndFrom(int start, FCIteratorHandler* handler) {
        _MakeNotesIfNeeded();
        return __FCCollection::ToEndFrom(start, handler);
    }
    void Sort(FCIteratorHandler* handler) {
        _MakeNotesIfNeeded();
        __FCCollection::Sort(handler);
    }
    // Deletes the note objects; the entry then holds none until it rebuilds its notes (the
    // record is untouched).
    void ClearAll() {
        __FCCollection::ClearAll();
        _notesMade = true;
    }
    int ForEach(FCIteratorHandler* handler) override;
    int ForEachIndex(FCIteratorHandler* handler) override;
    __FCBase* FindFirst(FCIteratorHandler* handler) override;

    // Remakes the note objects now; false, with none left, when the memory for them could not
    // be had (the record is untouched either way; the next request tries again).
    bool _UpdateNoteCollection();
    // Whether the entry holds one note object per note record in use (making them now if they
    // were not); false only when the memory for them ran out.
    bool _HasAllNotes() const { return GetCount() == _UsableNoteCount(); }
    // Whether the object holds nothing of its own beyond its fields: no note objects, no note
    // array and no articulation cache. Such an object can be made anew by _Remake.
    bool _IsBare() const { return _articulations == nullptr && __FCCollection::GetCapacity() == 0; }
    // For an owner that keeps the entry objects it drops for its next setup: makes a bare
    // object (see _IsBare) exactly what the constructor with the same arguments makes, its
    // user data cleared. Inline: owners remake one per record of every cell walked.
    void _Remake(EXENTRY* record, EXTGF2005a* frame, FCNoteEntry* previous, int16_t staff) {
        SetUserData(nullptr);
        _entry = record;
        _frame = frame;
        _measure = frame != nullptr ? frame->measure : int16_t{0};
        _staff = staff;
        _previous = previous;
        _next = nullptr;
        _notesMade = false;
    }
    // Points the object at `record` in `frame` (the measure is taken from the frame; the staff
    // stays) and drops its note objects, which are made again from the new record when asked
    // for: for owners whose records moved or were reloaded.
    void _Repoint(EXENTRY* record, EXTGF2005a* frame);
    // For owners that handed the entry's frame to the host: cleaning a frame on its way back
    // (a save, an insertion or a deletion of records) may give a rest a note record. Note
    // objects that no longer match the record's notes in use go, and come again from the
    // record when asked for; note objects that still match stay, so that the caller's
    // pointers to them stay valid.
    void _FollowCleanedRecord() {
        if (!_notesMade || __FCCollection::GetCount() == _UsableNoteCount()) return;
        __FCCollection::ClearAll();
        _notesMade = false;
    }
    // Inline: the note-entry browser packs every entry it walks, and most have nothing
    // marked, which leaves the record and the note objects as they are. Notes not made yet
    // cannot have been marked: they are not made for this.
    void _PackEXENTRYNotes() {
        if (!_notesMade) return;
        const int count = __FCCollection::GetCount();
        for (int j = 0; j < count; ++j) {
            const FCNote* note = static_cast<FCNote*>(__FCCollection::GetItemAt(j));
            if (note != nullptr && note->IsMarkedForDeletion()) {
                _PackMarkedNotes();
                return;
            }
        }
    }
    int CalcHighestDisplacement() const;
    int16_t CalcDisplacementRange() const;
    FCNote* FindHighestNote(FCNote* below) const;
    FCNote* FindLowestNote() const;
    int16_t _FindUniqueNoteID() const;
    // A new blank note, owned by this entry; null on a rest, at 12 notes or without memory
    // (the record is then unchanged).
    FCNote* AddNewNote();
    void TieAll(bool state);
    void SetAccidentals(bool state);
    void CopyNotes(FCNoteEntry* source);
    void CopyNote(FCNote* note);
    void MakeRest();
    void MakeMovableRest();
    bool DeleteNote(FCNote* note);
    bool CalcFlippable() const;
    bool CalcStemUp() const;
    bool IsTied() const;
    bool _GetTupletDef(short number, EDTTuplet2005* out) const;
    int _CalcTGFIndex() const;
    int AddPitches(FCNoteEntry* source);
    bool AddPitch(FCNote* note);
    FCNote* FindPitch(FCNote* note) const;
    // Owned by the caller; shares this entry's record. Null without memory.
    FCNoteEntry* CreateShallowClone() const;
    // Owned by the caller; one copied pitch per note, empty for a rest. Null without memory.
    FCNotePitches* CreateNotePitches() const;

    // Loads the entry's articulations as its cache: when it has any they replace the earlier
    // cache, else the earlier cache (if any) stays.
    void CacheArticulations();
    // The cache of CacheArticulations, owned by the entry; null before one was loaded.
    FCArticulations* GetArticulationCache() const { return _articulations; }
    // Copies the source's articulation records onto this entry (the source's cache when it has
    // one, else its records in the document), after this entry's own ones, without gaps: the
    // k-th copy the host accepts goes to inci n + k, n being the number this entry had. With
    // `skip_existing`, articulations whose definition this entry already uses are left out.
    // Answers how many the host accepted, and sets the articulation flag when any. The source
    // and its cache are left as they were; 0 when this entry has no record or number.
    int AddArticulations(FCNoteEntry* source, bool skip_existing);

private:
    // Notes in use per the record, limited to the slots a record has: a count beyond the
    // record's 12 slots is outside the format, and reading past slot 11 would reach the
    // measure position and beyond.
    int _UsableNoteCount() const {
        if (_entry == nullptr || _entry->noteCount < 0) return 0;
        return _entry->noteCount > kMaxNotesPerEntry ? kMaxNotesPerEntry : _entry->noteCount;
    }
    FCNote* _MakeNewNoteAt(int slot);
    // Deletes the articulation cache and forgets it.
    void _DeleteArticulationCache();
    // Makes the note objects when they have not been made. Const: the note objects are the
    // entry's view of its record, made on the first look at them.
    void _MakeNotesIfNeeded() const {
        if (!_notesMade) const_cast<FCNoteEntry*>(this)->_UpdateNoteCollection();
    }
    // _PackEXENTRYNotes once a marked note was found.
    void _PackMarkedNotes();

    EXENTRY* _entry;     // inside _frame; not owned
    EXTGF2005a* _frame;  // not owned
    int16_t _measure;
    int16_t _staff;
    FCNoteEntry* _previous = nullptr;
    FCNoteEntry* _next = nullptr;
    FCArticulations* _articulations = nullptr;  // owned; null until cached
    // Whether the collection holds the note objects of the record (or was emptied on purpose);
    // false until they are first asked for, after _Repoint, and after their memory ran out.
    bool _notesMade = false;
};
