// Records attached to one entry and numbered by inci (articulations, tuplets, note details):
// the address holds the entry number (32 bits over bytes 0-3) and the inci (bytes 4-5).
// The connected entry is not owned; it and its frame must stay loaded while the object loads,
// creates or sets the entry's flag. Host thread only.
#pragma once

#include <cstdint>

#include "framework/core/__FCBaseData.h"

class FCNote;
class FCNoteEntry;

class __FCEntryDetail : public __FCBaseData {
public:
    // Answers its base's name.
    const char* ClassName() override { return "__FCBaseData"; }
    // Inci 0 of the connected entry; false without one (no host call).
    bool LoadFirst() override;
    // The next inci; when it is missing the inci stays where it was.
    bool LoadNext() override;
    // Sets or clears this kind's flag in the entry's record (the note detail flag here);
    // the entry is not saved.
    virtual void _SetEntryFlag(FCNoteEntry* entry, bool state);

    bool Load(long entry, short inci);
    bool SaveAs(long entry, short inci);
    // Creates the record as the next inci of the entry in the address and sets the entry's
    // flag; false without a connected entry (no host call).
    bool SaveNew();
    // Whether the host holds inci 0 of this kind for the note's entry; the object is untouched.
    bool _HasAnyMod(FCNote* note);

    // Connects the entry and puts its entry number (0 without a record) in the address.
    void SetNoteEntry(FCNoteEntry* entry);
    FCNoteEntry* GetNoteEntry() const { return _entry; }
    uint32_t GetEntryNumber() const;
    short GetItemInci() const { return static_cast<short>(_address.inci); }

protected:
    void _SetEntryFlagBits(FCNoteEntry* entry, uint32_t mask, bool state);
    void _SetAddressEntryNumber(uint32_t number);

private:
    FCNoteEntry* _entry = nullptr;
};
