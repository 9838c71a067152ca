// A text block: the 26-byte record, addressed by its item number (the text block number),
// whose first word names the raw text (FCRawText) holding the characters. The record is
// embedded in the object; a new block is ready to be saved as a new record without a load.
// Strings made by CreateRawTextString belong to the caller. Host thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/core/__FCOther.h"

class FCString;

// The text block record; bytes not named are carried unchanged.
#pragma pack(push, 1)
struct EDTTextBlock {
    int16_t rawTextNumber;   // +0  the text number of the block's raw text
    uint8_t reserved2[6];    // +2
    uint16_t word8;          // +8  100 in a new block
    uint8_t reserved10[4];   // +10
    uint16_t flags;          // +14 0x1A08 set in a new block
    uint8_t reserved16[8];   // +16
    uint16_t rawTextTagEnd;  // +24 last two characters of the raw text's tag; 0: plain text
};
#pragma pack(pop)
static_assert(sizeof(EDTTextBlock) == 26, "text block record size");
static_assert(offsetof(EDTTextBlock, word8) == 8, "text block word at 8");
static_assert(offsetof(EDTTextBlock, flags) == 14, "text block flags");
static_assert(offsetof(EDTTextBlock, rawTextTagEnd) == 24, "text block raw text tag end");

class FCTextBlock : public __FCNoInciOther {
public:
    static constexpr uint32_t kTag = 0x534F5458;  // 'S','O','T','X'
    static constexpr uint16_t kNewWord8 = 100;
    static constexpr uint16_t kNewFlags = 0x1A08;

    // A new block: all bytes 0 but the two defaults, data size 26.
    FCTextBlock();
    ~FCTextBlock() override = default;

    const char* ClassName() override { return "FCTextBlock"; }
    uint32_t Tag() override { return kTag; }
    int DataSizeLoad() override { return sizeof(EDTTextBlock); }
    void* Allocate() override { return &_record; }
    __FCBaseData* CreateObject() override { return new FCTextBlock(); }
    // Copies the other block's record when it holds one; otherwise nothing changes.
    void CloneMemoryFrom(__FCBaseData* other) override;

    short GetRawTextNumber() const { return _record.rawTextNumber; }
    void SetRawTextNumber(short number) { _record.rawTextNumber = number; }
    uint16_t GetRawTextTagEnd() const { return _record.rawTextTagEnd; }
    void SetRawTextTagEnd(uint16_t tagEnd) { _record.rawTextTagEnd = tagEnd; }

    // The text of the block's raw text ('t','x','b','l') as a new string the caller owns;
    // empty when the block holds no record (a failed load) or its raw text cannot be loaded.
    FCString* CreateRawTextString();

private:
    EDTTextBlock _record{};
};
