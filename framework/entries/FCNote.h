// A note object: the framework's view of one 10-byte note record. For a note of an entry the
// record lies inside the entry record of a loaded frame and the owning FCNoteEntry holds the
// object; it is valid while that frame is loaded and the entry has not rebuilt its notes
// (packing, DeleteNote, CopyNotes, CopyNote, MakeRest). FCNotePitch carries its own record.
// Host thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/collections/__FCBlockPool.h"
#include "framework/core/__FCBase.h"
#include "hostapi/EnigmaLayouts.h"

class FCKeySignature;
class FCNoteEntry;
class FCString;

class FCNote : public __FCBase {
public:
    // `record` is not owned; `entry` owns this object (null for a detached pitch).
    FCNote(int noteIndex, EXNOTE* record, FCNoteEntry* entry)
        : _noteIndex(noteIndex), _note(record), _entry(entry) {}

    const char* ClassName() override { return "FCNote"; }

    // Note objects come and go with every entry set up; their memory is reused through a
    // free list. A derived class of another size gets plain heap memory. Null when there is no
    // memory (nothing is thrown: a new-expression then answers null).
    static void* operator new(std::size_t size) noexcept {
        return size == sizeof(FCNote) ? __FCBlockPool<sizeof(FCNote)>::TryTake()
                                      : ::operator new(size, std::nothrow);
    }
    static void operator delete(void* block, std::size_t size) {
        if (size == sizeof(FCNote)) {
            __FCBlockPool<sizeof(FCNote)>::Give(block);
        } else {
            ::operator delete(block);
        }
    }

    int16_t GetDisplacement() const { return _note->displacement; }
    void SetDisplacement(int16_t value) { _note->displacement = value; }
    int16_t GetRaiseLower() const { return _note->raiseLower; }
    void SetRaiseLower(int16_t value) { _note->raiseLower = value; }
    int16_t GetNoteID() const { return _note->noteID; }
    void SetNoteID(int16_t value) { _note->noteID = value; }
    bool GetTie() const { return (_note->flags & kNoteTieFlag) != 0; }
    void SetTie(bool state) { _SetNoteFlag(kNoteTieFlag, state); }
    bool GetAccidental() const { return (_note->flags & kNoteAccidentalFlag) != 0; }
    void SetAccidental(bool state) { _SetNoteFlag(kNoteAccidentalFlag, state); }
    uint32_t GetNoteFlags() const { return _note->flags; }
    FCNoteEntry* GetEntry() const { return _entry; }
    // Position of its record among the entry's note records when the object was made.
    int GetNoteIndex() const { return _noteIndex; }
    // The record this object reads and writes; owned by the frame (or by an FCNotePitch).
    EXNOTE* GetNoteRecord() const { return _note; }

    bool IsMarkedForDeletion() const { return _markedForDeletion; }
    void _MarkForDeletion() { _markedForDeletion = true; }

    // Entry number of the owning entry's record; 0 without an entry or a record.
    uint32_t _GetEntryNumber() const;
    // Set or clear a flag of the owning entry's record; nothing without an entry.
    void _SetNoteDetailEntryFlag(bool state);
    void _SetArticulationEntryFlag(bool state);
    void _SetSpecialAltsEntryFlag(bool state);

    // Same displacement and raise-lower.
    bool IsIdenticalPitch(FCNote* other) const;
    // Lower displacement, or equal displacement and lower raise-lower (signed comparisons).
    bool IsLowerPitchThan(FCNote* other) const;

    // ---- Pitch spelling -------------------------------------------------------------------
    // Defined with the score classes (FCNotePitchSpelling.cpp): they read the key of the
    // entry's measure, the clef definition, the current staff spec and the general
    // preferences from the host on every call; nothing is cached and nothing is saved.
    // The letter 'A'..'G' of the note in the key of its measure; 0 for a note of a rest, a
    // note without an entry, or a non-standard key.
    char CalcPitchChar();
    // The chromatic alteration of the written note: raise-lower plus the key's alteration of
    // its letter; 0 when CalcPitchChar gives 0.
    int CalcPitchRaiseLower();
    // Staff position in steps from the top line: displacement, clef offset, staff
    // transposition and the tonic's C-based step (none for a non-standard key).
    int CalcActualDisplacement();
    // The octave number in the key given (middle C is 4 with octave offset 0): with r the
    // key's scale root index, floor((displacement + r - 2) / 7) + 4 + the octave offset's
    // whole octaves, plus 1 when r is 1 or less (a tonic A or B lies above the C of its
    // octave). A non-standard key has no tonic (its root index -1 names no letter): taking
    // -1 for r would place the tonic a step below A, and displacement 3 would be octave 5.
    // Deliberately, for a non-standard or missing key the displacement is counted from C
    // instead (displacement 3 is octave 4), as CalcActualDisplacement adds no tonic step for
    // such a key.
    int GetOctave(FCKeySignature* key);
    // The note's name in the key given, e.g. "F#4", "Bb3", "Cx5"; empty for a non-standard or
    // missing key.
    void GetString(FCString* text, FCKeySignature* key, bool useDoubleSharpSign);
    // Sets displacement and raise-lower from a name ("F#4", "Ebb-1", "C"); false, the note
    // unchanged, for a malformed name, an octave outside -5..15, a non-standard key or an
    // alteration the record cannot hold.
    bool SetString(FCString* text, FCKeySignature* key);

    void _SetNoteFlag(uint32_t mask, bool state) {
        _note->flags = state ? (_note->flags | mask) : (_note->flags & ~mask);
    }

protected:
    // For FCNotePitch, whose record lives in the object itself.
    void _SetNoteRecord(EXNOTE* record) { _note = record; }

private:
    void _SetEntryFlag(uint32_t mask, bool state);

    bool _markedForDeletion = false;
    int _noteIndex;
    EXNOTE* _note;        // not owned
    FCNoteEntry* _entry;  // the owner; null for FCNotePitch
};
