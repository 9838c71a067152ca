// A raw text record: the characters of a text as 8-bit bytes followed by a terminating 0 (the
// data size counts the 0), addressed by its text number in address word 1. Its size is the
// host's, so the bytes live in a heap block the object owns from Allocate or SetText until the
// next load, the next SetText or its destruction; the data pointer is valid that long.
// Strings made by CreateString belong to the caller. Host thread only.
#pragma once

#include <cstdint>

#include "framework/core/__FCBaseData.h"

class FCString;

class FCRawText : public __FCBaseData {
public:
    // 't','x','b','l': the raw texts of plain text blocks.
    static constexpr uint32_t kDefaultTag = 0x7478626C;

    FCRawText() = default;
    ~FCRawText() override;

    const char* ClassName() override { return "FCRawText"; }
    // The custom tag when one is set, else the plain block text tag.
    uint32_t Tag() override;
    uint32_t EnigmaVersion() override { return kHostVersionWord; }
    // The size of the text at the address as the host reports it; 0 when there is none.
    // Between Allocate and the load it never exceeds the block Allocate made, so that a host
    // answering more the second time cannot make the load write past the block.
    int DataSizeLoad() override { return _DynamicDataSizeLoad(); }
    // Releases any held block, then allocates DataSizeLoad() bytes; null when there is no text.
    void* Allocate() override { return _AllocateDynamicRecord(); }
    void Deallocate() override { _ReleaseDynamicRecord(); }
    bool IsDynamicSize() override { return true; }
    // A raw text cannot be cloned with CreateClone: null.
    __FCBaseData* CreateObject() override { return nullptr; }
    // Sets the text number to 0 and loads the host's first text after it.
    bool LoadFirst() override;

    bool Load(short number);
    bool SaveAs(short number);
    // Creates the text under a number the host chooses (written into address word 1). False
    // without bytes.
    bool SaveNew();
    short GetTextNumber() const { return static_cast<short>(GetRecordAddress().word1); }

    // Replaces the bytes with the string's 8-bit form and its 0; nothing is saved. A null
    // string, or a block that cannot be had, leaves the record as it was.
    void SetText(FCString* text);
    // A new string (the caller owns it) with the bytes up to their first 0, never past the
    // data size; empty when there are no bytes.
    FCString* CreateString();

private:
    void _SetAddressNumber(short number);
};
