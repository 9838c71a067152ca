// Byte layouts of the host records that cross the boundary between the module and the host:
// the entry frame, the entry, note and frame tuplet records, the tuplet definition and the
// selection record. Shared by the binding layer and by the reference host, which stands on
// the other side of the boundary. Multi-byte values are little-endian; bytes a layout leaves
// out keep whatever the host wrote and are carried, never interpreted.
#pragma once

#include <cstddef>
#include <cstdint>

static_assert(sizeof(void*) == 4, "host records hold 32-bit addresses: build for i386");

// Duration units: 1024 to a quarter note.
constexpr int32_t kQuarterDuration = 1024;
constexpr int32_t kEighthDuration = 512;

// The host version word passed last to every host call except the record calls.
constexpr uint32_t kHostVersionWord = 0x0F000200;

// Entry flags (EXENTRY::flags).
constexpr uint32_t kEntryNoteFlag = 0x40000000;           // set: note or chord; clear: rest
constexpr uint32_t kEntryDefaultRestFlag = 0x01000000;    // note record added to a rest by cleaning
constexpr uint32_t kEntryNoteDetailFlag = 0x00400000;
constexpr uint32_t kEntryArticulationFlag = 0x00200000;
constexpr uint32_t kEntryTupletFlag = 0x00080000;
constexpr uint32_t kEntrySpecialAltsFlag = 0x00001000;
constexpr uint32_t kEntryGroupStartFlag = 0x00000800;
constexpr uint32_t kEntryStemUpFlag = 0x00000001;
constexpr uint32_t kEntryDetailFlagsMask = 0x007A54C0;    // cleared in copies of an entry
constexpr uint16_t kEntryFlags2CopyClearedBit = 0x0020;   // second flags word, cleared in copies

// Note flags (EXNOTE::flags).
constexpr uint32_t kNoteCreatedFlag = 0x80000000;
constexpr uint32_t kNoteTieFlag = 0x40000000;
constexpr uint32_t kNoteAccidentalFlag = 0x01000000;
constexpr uint32_t kNoteIdMirrorMask = 0x001F0000;        // low five bits of the note ID

constexpr int kMaxNotesPerEntry = 12;
constexpr int kMaxLayersPerCell = 20;                     // frames an entry cell can hold

#pragma pack(push, 1)

// One note of an entry, 10 bytes.
struct EXNOTE {
    int16_t displacement;  // +0  diatonic step from the key's tonic
    int16_t raiseLower;    // +2  chromatic alteration relative to the key signature
    int16_t noteID;        // +4  unique within the entry, from 1 upward
    uint32_t flags;        // +6
};

// One entry (note, chord or rest), 146 bytes.
struct EXENTRY {
    uint32_t entryNumber;          // +0   0: not yet numbered by the host
    int16_t duration;              // +4   duration units; 0 marks a null entry
    uint8_t reserved6[2];          // +6
    uint32_t flags;                // +8   entry flags
    uint16_t flags2;               // +12
    int16_t noteCount;             // +14  0 to 12
    EXNOTE notes[kMaxNotesPerEntry];  // +16
    int32_t measurePos;            // +136 duration units from the start of the measure
    uint8_t reserved140[4];        // +140
    int16_t clefIndex;             // +144
};

// The host's tuplet definition (tuplet record), 30 bytes.
struct EDTTuplet2005 {
    uint8_t reserved0[8];  // +0
    uint16_t optionsA;     // +8
    int16_t values10[4];   // +10
    uint16_t optionsB;     // +18
    int16_t values20[5];   // +20
};

// A tuplet attached to an entry of a frame, 40 bytes.
struct EXTGFTUPLET {
    int16_t entryIndex;   // +0  index of the entry in the frame's entry array
    uint8_t reserved2[2]; // +2
    int16_t number;       // +4  tuplet number among that entry's tuplets, from 0
    uint8_t reserved6[4]; // +6
    EDTTuplet2005 def;    // +10
};

// An entry frame: the entries of one layer of one measure of one staff. Host memory,
// valid until the host frees it.
struct EXTGF2005a {
    uint16_t orderList;      // +0  staff order of the slot; 0 the global one
    int16_t slot;            // +2
    uint8_t reserved4[2];    // +4
    int16_t measure;         // +6
    int16_t layer;           // +8  from 0
    uint8_t reserved10[4];   // +10
    EXENTRY* entries;        // +14 entry records, 146 bytes apart
    int16_t entryCount;      // +18
    EXTGFTUPLET* tuplets;    // +20 frame tuplet records, 40 bytes apart
    int16_t tupletCount;     // +24
    uint8_t reserved26[6];   // +26
};

// One cell position of a selection, 10 bytes.
struct ECELLPOS {
    uint16_t orderList;  // +0 staff order of the slot; 0 the global one
    int16_t slot;        // +2 1-based
    int16_t measure;     // +4 1-based
    int32_t position;    // +6 duration units from the start of the measure
};

// The host's selection record, 20 bytes.
struct EREGION {
    ECELLPOS start;  // +0
    ECELLPOS end;    // +10 inclusive; end position 0x7FFFFFFF: to the end of the measure
};

#pragma pack(pop)

constexpr int32_t kRegionToMeasureEnd = 0x7FFFFFFF;

static_assert(sizeof(EXNOTE) == 10, "note record");
static_assert(offsetof(EXNOTE, raiseLower) == 2, "note raise-lower");
static_assert(offsetof(EXNOTE, noteID) == 4, "note ID");
static_assert(offsetof(EXNOTE, flags) == 6, "note flags");

static_assert(sizeof(EXENTRY) == 146, "entry record");
static_assert(offsetof(EXENTRY, duration) == 4, "entry duration");
static_assert(offsetof(EXENTRY, flags) == 8, "entry flags");
static_assert(offsetof(EXENTRY, flags2) == 12, "entry second flags");
static_assert(offsetof(EXENTRY, noteCount) == 14, "entry note count");
static_assert(offsetof(EXENTRY, notes) == 16, "entry notes");
static_assert(offsetof(EXENTRY, measurePos) == 136, "entry measure position");
static_assert(offsetof(EXENTRY, clefIndex) == 144, "entry clef index");

static_assert(sizeof(EDTTuplet2005) == 30, "tuplet definition");
static_assert(offsetof(EDTTuplet2005, optionsA) == 8, "tuplet options A");
static_assert(offsetof(EDTTuplet2005, optionsB) == 18, "tuplet options B");
static_assert(offsetof(EDTTuplet2005, values20) == 20, "tuplet trailing values");

static_assert(sizeof(EXTGFTUPLET) == 40, "frame tuplet record");
static_assert(offsetof(EXTGFTUPLET, number) == 4, "frame tuplet number");
static_assert(offsetof(EXTGFTUPLET, def) == 10, "frame tuplet definition");

static_assert(offsetof(EXTGF2005a, slot) == 2, "frame slot");
static_assert(offsetof(EXTGF2005a, measure) == 6, "frame measure");
static_assert(offsetof(EXTGF2005a, layer) == 8, "frame layer");
static_assert(offsetof(EXTGF2005a, entries) == 14, "frame entry array");
static_assert(offsetof(EXTGF2005a, entryCount) == 18, "frame entry count");
static_assert(offsetof(EXTGF2005a, tuplets) == 20, "frame tuplet array");
static_assert(offsetof(EXTGF2005a, tupletCount) == 24, "frame tuplet count");

static_assert(sizeof(ECELLPOS) == 10, "cell position");
static_assert(sizeof(EREGION) == 20, "selection record");
static_assert(offsetof(EREGION, start.position) == 6, "start position");
static_assert(offsetof(EREGION, end.position) == 16, "end position");
