// An articulation definition: one kind of articulation mark, its main and flipped symbols
// (character, font, size, style bits) and how it is placed. Its item number is the definition
// number that articulations on entries refer to. The 48-byte record is kept in the object,
// zeroed when the object is made, so every accessor reads defined bytes whether or not a load
// succeeded. Font names travel in 256-byte arrays; the host converts names and numbers.
// Host thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/core/__FCOther.h"

class FCFontInfo;

#pragma pack(push, 1)
struct EDTArticulationDef {
    uint8_t mainChar;        // +0  main symbol character
    uint8_t mainEffects;     // +1  main symbol font style bits
    uint8_t mainFont;        // +2  main symbol font number
    uint8_t mainSize;        // +3  main symbol size, points
    uint8_t reserved4[6];    // +4
    uint16_t placement;      // +10 bits 0-2 automatic side code, 0x0008 automatic on, others
    uint8_t flippedChar;     // +12
    uint8_t flippedEffects;  // +13
    uint8_t flippedFont;     // +14
    uint8_t flippedSize;     // +15
    int16_t word16;          // +16
    int16_t word18;          // +18
    int16_t word20;          // +20
    uint16_t symbolFlags;    // +22 0x0002 main symbol is a shape, 0x0004 flipped symbol is
    uint8_t reserved24[4];   // +24
    int16_t word28;          // +28
    int16_t word30;          // +30
    uint8_t reserved32[4];   // +32
    int16_t word36;          // +36
    int16_t word38;          // +38
    int16_t word40;          // +40
    int16_t word42;          // +42
    int16_t word44;          // +44
    int16_t word46;          // +46
};
#pragma pack(pop)
static_assert(sizeof(EDTArticulationDef) == 48, "articulation definition record");
static_assert(offsetof(EDTArticulationDef, mainSize) == 3, "main symbol size");
static_assert(offsetof(EDTArticulationDef, placement) == 10, "placement word");
static_assert(offsetof(EDTArticulationDef, flippedChar) == 12, "flipped symbol character");
static_assert(offsetof(EDTArticulationDef, flippedSize) == 15, "flipped symbol size");
static_assert(offsetof(EDTArticulationDef, word16) == 16, "word at 16");
static_assert(offsetof(EDTArticulationDef, symbolFlags) == 22, "symbol flags");
static_assert(offsetof(EDTArticulationDef, word28) == 28, "word at 28");
static_assert(offsetof(EDTArticulationDef, word36) == 36, "word at 36");
static_assert(offsetof(EDTArticulationDef, word46) == 46, "word at 46");

class FCArticulationDef : public __FCNoInciOther {
public:
    static constexpr uint32_t kTag = 0x4F044958;  // 'O', 4, 'I', 'X'
    static constexpr int kFontNameSize = 256;

    // Placement word bits.
    static constexpr uint16_t kAutoSideMask = 0x0007;
    static constexpr uint16_t kAutoPlacementBit = 0x0008;
    // Symbol flag bits: the symbol is a shape, not a font character.
    static constexpr uint16_t kMainIsShapeBit = 0x0002;
    static constexpr uint16_t kFlippedIsShapeBit = 0x0004;

    FCArticulationDef();

    const char* ClassName() override { return "FCArticulationDef"; }
    uint32_t Tag() override { return kTag; }
    int DataSizeLoad() override { return static_cast<int>(sizeof(EDTArticulationDef)); }
    void* Allocate() override { return &_record; }
    __FCBaseData* CreateObject() override { return new FCArticulationDef(); }
    // Copies the record the other object holds (nothing when it holds none).
    void CloneMemoryFrom(__FCBaseData* other) override;
    ~FCArticulationDef() override = default;

    // The main symbol's font name: the host's name for the main font number byte, whether a
    // load or a setter wrote it (a definition without a record holds font number 0 until a
    // setter writes another); empty when the main symbol is a shape or when the host knows no
    // name for the number. Always terminated. CreateMainSymbolFontInfo and IsIdenticalTo
    // take the name from here.
    void GetMainSymbolFont(char (*name)[256]);
    // Whether GetMainSymbolFont gives exactly this name (case matters); false for null.
    bool IsMainSymbolFont(char const (*name)[256]);
    // The host's number for the name into the main font number; the size stays.
    void SetMainSymbolFont(char const (*name)[256]);
    // The low 8 bits into the main size.
    void SetMainSymbolSize(short size);
    // Name, style bits (low 8) and size of a font description; the character stays.
    void SetMainSymbolFontInfo(FCFontInfo* font);
    void SetFlippedSymbolFont(char const (*name)[256]);
    void SetFlippedSymbolSize(short size);
    void SetFlippedSymbolFontInfo(FCFontInfo* font);
    // A new font description, owned by the caller: the main symbol's font name (possibly
    // empty), style bits and size.
    FCFontInfo* CreateMainSymbolFontInfo();
    // 0 when automatic placement is off, else by the side code: 0 gives 2, 1 gives 3, 2 gives
    // 5, 3 gives 4, 4 gives 1, 5 to 7 give 0.
    int GetAutoPosSide() const;
    // Whether the other definition is alike in everything the comparison looks at; true for
    // the object itself, false for null.
    bool IsIdenticalTo(FCArticulationDef* other);

    int GetMainSymbolChar() const { return _record.mainChar; }
    int GetMainSymbolFontID() const { return _record.mainFont; }
    int GetMainSymbolSize() const { return _record.mainSize; }
    int GetMainSymbolEffects() const { return _record.mainEffects; }
    int GetFlippedSymbolChar() const { return _record.flippedChar; }
    int GetFlippedSymbolFontID() const { return _record.flippedFont; }
    int GetFlippedSymbolSize() const { return _record.flippedSize; }
    int GetFlippedSymbolEffects() const { return _record.flippedEffects; }

    EDTArticulationDef* _GetArticulationDefRecord() { return &_record; }

private:
    // The host's number for a (non-null) font name.
    static int _FontNumber(char const (*name)[256]);

    EDTArticulationDef _record;
};
