// Staves: FCStaff is the host's per-staff record, addressed by the staff number (not the
// staff's place in a staff order), with the staff's transposition and full name.
// FCCurrentStaffSpec is the same record as the host computes it for one moment of the score
// (the settings in effect at a note entry); it is loaded from an entry only and never saved
// under another number. Both keep the 114-byte record inside the object, zeroed at first.
// Strings made by Create... belong to the caller. Host thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/core/__FCOther.h"

class FCNoteEntry;
class FCString;

// The staff record; bytes not named are carried unchanged.
#pragma pack(push, 1)
struct EDTStaffSpec {
    uint8_t reserved0[20];   // +0
    uint16_t transposition;  // +20 interval and alteration, two encodings (FCStaff)
    uint8_t reserved22[8];   // +22
    int16_t fullNameBlock;   // +30 item number of the text block of the full name
    uint8_t reserved32[82];  // +32
};
#pragma pack(pop)
static_assert(sizeof(EDTStaffSpec) == 114, "staff record size");
static_assert(offsetof(EDTStaffSpec, transposition) == 20, "staff transposition word");
static_assert(offsetof(EDTStaffSpec, fullNameBlock) == 30, "staff full name block");

class FCStaff : public __FCNoInciOther {
public:
    static constexpr uint32_t kTag = 0x534F4953;  // 'S','O','I','S'
    static constexpr uint32_t kVersion = 0x0F000000;

    FCStaff() = default;
    ~FCStaff() override = default;

    const char* ClassName() override { return "FCStaff"; }
    uint32_t Tag() override { return kTag; }
    uint32_t EnigmaVersion() override { return kVersion; }
    int DataSizeLoad() override { return sizeof(EDTStaffSpec); }
    void* Allocate() override { return &_record; }
    // A plain staff object with no record loaded.
    __FCBaseData* CreateObject() override { return new FCStaff(); }
    // Copies the other staff record when the other object holds one; otherwise nothing
    // changes, so that a clone of an unloaded staff never saves a blank record.
    void CloneMemoryFrom(__FCBaseData* other) override;

    // Semitone-free diatonic interval and chromatic alteration of the transposition word:
    // with bit 13 set, interval = signed bits 0-7 and alteration = signed bits 8-11; else
    // interval = signed bits 6-11 and alteration = signed bits 0-5. 0 for a zero word.
    int GetTransposeInterval() const;
    int GetTransposeAlteration() const;
    uint16_t GetTranspositionWord() const { return _record.transposition; }
    void SetTranspositionWord(uint16_t word) { _record.transposition = word; }
    short GetFullNameTextBlockNumber() const { return _record.fullNameBlock; }
    void SetFullNameTextBlockNumber(short number) { _record.fullNameBlock = number; }

    // The full name (the text of the text block the record names), with its inline text
    // tags; empty when the staff or its text cannot be loaded. The caller owns it.
    FCString* CreateFullNameString();
    // The same without the font, size and effect tags.
    FCString* CreateTrimmedFullNameString();

private:
    EDTStaffSpec _record{};
};

class FCCurrentStaffSpec : public FCStaff {
public:
    static constexpr uint32_t kTag = 0x534F5343;  // 'S','O','S','C'

    FCCurrentStaffSpec() = default;
    ~FCCurrentStaffSpec() override = default;

    const char* ClassName() override { return "FCCurrentStaffSpec"; }
    uint32_t Tag() override { return kTag; }
    // A current staff spec is not addressed by a number: these answer false, no host call.
    bool Load(unsigned short) override { return false; }
    bool SaveAs(unsigned short) override { return false; }
    bool SaveNew() override { return false; }
    unsigned short GetItemNo() override { return 0; }

    // The staff's settings at the entry: address words 1 and 2 the entry's staff and measure,
    // bytes 4-7 its measure position. False for a null entry or one without a record.
    bool Load(FCNoteEntry* entry);
};
