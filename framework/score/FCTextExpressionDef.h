// A text expression definition: the host's variable-size record (at least 36 bytes), addressed
// by its definition number, that names the text block of the definition's text, the
// rehearsal mark style, the settings taken over from its category and, from offset 34, a
// NUL-terminated description. The record lives in a heap block the object owns from the
// constructor or a load until the next load, SetDescription, ClearData or its destruction.
// Every accessor reads and writes only the bytes the record holds: a definition that did not
// load reads as zeros and ignores setters. Strings made by Create... belong to the caller.
// Host thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/core/__FCOther.h"

class FCCategoryDef;
class FCString;

// The fixed part of the definition record; the description follows at offset 34. Bytes not
// named are carried unchanged.
#pragma pack(push, 1)
struct EDTTextExpressionDef {
    uint16_t textBlock;      // +0  text block number of the definition's text
    int16_t rehearsalStyle;  // +2  rehearsal mark style
    uint8_t reserved4[8];    // +4
    int16_t category12;      // +12 taken over from the category
    int16_t category14;      // +14 taken over from the category
    int16_t category16;      // +16 taken over from the category
    uint8_t reserved18[6];   // +18
    int16_t category24;      // +24 taken over from the category
    uint16_t categoryWord;   // +26 bits 0-13: category ID; bits 14-15 kept
    uint8_t reserved28[2];   // +28
    int16_t category30;      // +30 taken over from the category
    int16_t category32;      // +32 taken over from the category
};
#pragma pack(pop)
static_assert(sizeof(EDTTextExpressionDef) == 34, "text expression definition fixed part");
static_assert(offsetof(EDTTextExpressionDef, rehearsalStyle) == 2, "rehearsal mark style");
static_assert(offsetof(EDTTextExpressionDef, category12) == 12, "category value at 12");
static_assert(offsetof(EDTTextExpressionDef, category24) == 24, "category value at 24");
static_assert(offsetof(EDTTextExpressionDef, categoryWord) == 26, "category word");
static_assert(offsetof(EDTTextExpressionDef, category30) == 30, "category value at 30");
static_assert(offsetof(EDTTextExpressionDef, category32) == 32, "category value at 32");

class FCTextExpressionDef : public __FCNoInciOther {
public:
    static constexpr uint32_t kTag = 0x534F4454;            // 'S','O','D','T'
    static constexpr uint32_t kLayoutVersion = 0x0F000000;  // the record layout passed
    static constexpr uint32_t kRawTextTag = 0x74787870;     // 't','x','x','p'
    static constexpr uint16_t kRawTextTagEnd = 0x7870;      // its last two characters
    static constexpr int32_t kDescriptionOffset = 34;
    static constexpr int32_t kMinRecordSize = 36;
    static constexpr uint16_t kCategoryIDMask = 0x3FFF;

    enum REHEARSALMARK_STYLES {
        REHEARSALMARK_NONE = 0,
        REHEARSALMARK_LETTERS = 1,                    // A ... Z, AA ... ZZ, AAA ...
        REHEARSALMARK_LETTERS_NUMBERS = 2,            // A ... Z, A1 ... Z1, A2 ...
        REHEARSALMARK_LOWERCASE_LETTERS = 3,          // a ... z, aa ...
        REHEARSALMARK_LOWERCASE_LETTERS_NUMBERS = 4,  // a ... z, a1 ...
        REHEARSALMARK_NUMBERS = 5,                    // 1, 2, 3 ...
        REHEARSALMARK_MEASURENUMBER = 6,              // the displayed measure number
    };

    // A new definition: a zero-filled 36-byte record (no text, no category, an empty
    // description).
    FCTextExpressionDef();
    ~FCTextExpressionDef() override;

    const char* ClassName() override { return "FCTextExpressionDef"; }
    uint32_t Tag() override { return kTag; }
    uint32_t EnigmaVersion() override { return kLayoutVersion; }
    // The size of the stored record as the host reports it; 0 when there is none. During a
    // load it never exceeds the block Allocate made.
    int DataSizeLoad() override { return _DynamicDataSizeLoad(); }
    // Releases any held block and allocates a zero-filled one of DataSizeLoad() bytes.
    void* Allocate() override { return _AllocateDynamicRecord(); }
    void Deallocate() override { _ReleaseDynamicRecord(); }
    bool IsDynamicSize() override { return true; }
    __FCBaseData* CreateObject() override { return new FCTextExpressionDef(); }

    uint16_t GetTextBlockNumber() const { return _ReadWord(0); }
    void SetTextBlockNumber(uint16_t number) { _WriteWord(0, number); }
    // 0 (none) for a definition that did not load.
    int GetRehearsalMarkStyle() const { return static_cast<int16_t>(_ReadWord(2)); }
    // Values outside the styles are ignored.
    void SetRehearsalMarkStyle(REHEARSALMARK_STYLES style);
    int GetCategoryID() const { return _ReadWord(26) & kCategoryIDMask; }

    // The definition's text (its text block's raw text, tag 't','x','x','p') as a new string;
    // empty when the definition, its text block or its raw text does not load.
    FCString* CreateTextString();
    // Creates the string as a new raw text and a new text block naming it, and makes the
    // definition refer to that block; the definition itself is not saved. False for a null
    // string, a definition without a record (nothing created) or a refused creation (a raw
    // text created before a refused text block stays).
    bool SaveNewTextBlock(FCString* text);

    // Replaces the description (the record becomes 36 bytes plus its length; the fixed part
    // is kept). Nothing happens for a null string or when no block can be had.
    void SetDescription(FCString* text);
    // The description up to its NUL, never past the record; empty when the record holds none.
    // Nothing happens for a null string.
    void GetDescription(FCString* text) const;

    // Takes over the category's ID and settings. False for a null category, an ID of 0 or
    // less, or a definition without a whole fixed part. Nothing is saved.
    bool AssignToCategory(FCCategoryDef* category);
    // The definition keeps no per-category switches for fonts and positions: no effect.
    void SetCategoryFontUse(bool) {}
    void SetCategoryPosUse(bool) {}

    // Writes the rehearsal mark text for mark number n (from 1) in the definition's style.
    // False, with the string unchanged, for a null string, n below 1, a style outside 1 to 6,
    // or a text longer than a string holds.
    bool MakeRehearsalMark(int n, FCString* text);

    // Allocates a zero-filled record of `size` bytes (none for 0 or less) in place of the
    // held one and makes it the record.
    void _AllocateMemory(long size);

private:
    // Style 6: the displayed number of measure n under the document's measure number regions.
    static bool _MakeMeasureNumberMark(int n, FCString* text);
    uint16_t _ReadWord(int32_t offset) const;
    bool _WriteWord(int32_t offset, uint16_t value);
    bool _HasFixedPart() const { return GetDataSize() >= kDescriptionOffset; }
};
