// A measure number region: the host's record ('S','O','M','N') that says how the measures of a
// range are numbered for display (digits or letters, the first number, a prefix and a suffix),
// addressed by the region number as its item number. The record has two layouts chosen by the
// framework version: 88 bytes (layout version 0x0A000000) below 0x0F000000, 196 bytes from
// 0x0F000000. The object keeps both buffers (zeroed at construction) and every accessor reads
// and writes the one the current framework version selects. FCMeasureNumberRegions is the
// record collection of all regions and owns its elements. Host thread only.
#pragma once

#include <cstdint>

#include "framework/collections/__FCCollectionData.h"
#include "framework/core/__FCOther.h"

class FCString;

class FCMeasureNumberRegion : public __FCNoInciOther {
public:
    static constexpr uint32_t kTag = 0x534F4D4E;  // 'S','O','M','N'
    static constexpr int kNewRecordSize = 196;
    static constexpr int kOldRecordSize = 88;
    static constexpr uint32_t kNewLayoutVersion = 0x0F000000;  // framework versions from here
    static constexpr uint32_t kOldEnigmaVersion = 0x0A000000;
    static constexpr int kPrefixSize = 24;      // prefix field in either layout, NUL included
    static constexpr int kNewSuffixSize = 24;   // suffix field, new layout (166 to 189)
    static constexpr int kOldSuffixSize = 36;   // suffix field, old layout (46 to 81)
    static constexpr uint8_t kDoubleUpBit = 0x20;
    static constexpr uint8_t kCountFromOneBit = 0x80;

    FCMeasureNumberRegion();

    const char* ClassName() override { return "FCMeasureNumberRegion"; }
    uint32_t Tag() override { return kTag; }
    uint32_t EnigmaVersion() override;
    int DataSizeLoad() override;
    void* Allocate() override { return _SelectedBuffer(); }
    __FCBaseData* CreateObject() override { return new FCMeasureNumberRegion(); }
    // Copies a held record only, into the buffer of the current layout.
    void CloneMemoryFrom(__FCBaseData* other) override;
    ~FCMeasureNumberRegion() override = default;

    // Loads into the buffer of the current layout, even when an earlier load used the other.
    bool Load(unsigned short item) override;
    bool LoadNext() override;
    // Refuses (false, no host call) a record loaded in the other layout than the current one.
    bool Save() override;

    short GetStartMeasure() const { return static_cast<short>(_Word(_StartOffset())); }
    void SetStartMeasure(short measure) {
        _SetWord(_StartOffset(), static_cast<uint16_t>(measure));
    }
    // The last measure of the region. The record holds it plus 1 as a signed 16-bit number;
    // the last measure 32767 is stored as -32768 (its plus 1 wrapped), which no other end
    // measure gives, and read back as 32767. Measures outside -32768..32767 are ignored.
    int GetEndMeasure() const;
    void SetEndMeasure(int measure);
    // The number shown for the first measure (stored minus 1); values whose stored form does
    // not fit 16 bits are ignored.
    int GetStartNumber() const;
    void SetStartNumber(int number);
    short GetStartChar() const { return static_cast<short>(_Word(_StartCharOffset())); }
    void SetStartChar(short character) {
        _SetWord(_StartCharOffset(), static_cast<uint16_t>(character));
    }
    short GetBase() const { return static_cast<short>(_Word(_BaseOffset())); }
    void SetBase(short base) { _SetWord(_BaseOffset(), static_cast<uint16_t>(base)); }
    bool GetDoubleUp() const { return (_Options() & kDoubleUpBit) != 0; }
    void SetDoubleUp(bool state) { _SetOption(kDoubleUpBit, state); }
    bool GetCountFromOne() const { return (_Options() & kCountFromOneBit) != 0; }
    void SetCountFromOne(bool state) { _SetOption(kCountFromOneBit, state); }
    // The stored texts, read up to their NUL and never past their field: 24 bytes for the
    // prefix, 24 bytes for the suffix in the new layout and 36 in the old one.
    void GetPrefix(FCString* text) const;
    void GetSuffix(FCString* text) const;
    // At most the field's size less one characters are kept (the field ends with a NUL).
    void SetPrefix(const char* text);
    void SetSuffix(const char* text);

    // Start measure <= measure <= GetEndMeasure().
    bool ContainsMeasure(int measure) const;
    // The displayed number (digits only) of a measure of the region; false, text unchanged,
    // for a measure outside it. With double up, a number whose quotient by the base plus one
    // is 0 or less writes nothing. Otherwise a negative number is written as '-' and the
    // digits of its magnitude; a base below 2 (below 1 with double up) cannot number and
    // gives plain decimal digits.
    bool GetDisplayedNumber(int measure, FCString* text) const;
    // Prefix, displayed number and suffix; null for a measure outside the region. The caller
    // owns the string.
    FCString* CreateDisplayedString(int measure) const;

private:
    bool _IsNewLayout() const;
    uint8_t* _SelectedBuffer();
    const uint8_t* _SelectedBuffer() const;
    int _StartOffset() const { return _IsNewLayout() ? 132 : 6; }
    int _EndOffset() const { return _IsNewLayout() ? 134 : 8; }
    int _StartCharOffset() const { return _IsNewLayout() ? 136 : 12; }
    int _BaseOffset() const { return _IsNewLayout() ? 138 : 14; }
    int _StartNumberOffset() const { return _IsNewLayout() ? 140 : 16; }
    int _PrefixOffset() const { return _IsNewLayout() ? 142 : 22; }
    int _SuffixOffset() const { return _IsNewLayout() ? 166 : 46; }
    int _OptionsOffset() const { return _IsNewLayout() ? 190 : 82; }
    uint16_t _Word(int offset) const;
    void _SetWord(int offset, uint16_t value);
    uint8_t _Options() const { return _SelectedBuffer()[_OptionsOffset()]; }
    void _SetOption(uint8_t bit, bool state);
    int _SuffixSize() const { return _IsNewLayout() ? kNewSuffixSize : kOldSuffixSize; }
    void _GetAffix(int offset, int size, FCString* text) const;
    void _SetAffix(int offset, int size, const char* text);
    // Points the record at the current layout's buffer when it points at the other one.
    void _SelectBuffer();

    uint8_t _newRecord[kNewRecordSize];
    uint8_t _oldRecord[kOldRecordSize];
};

class FCMeasureNumberRegions : public __FCCollectionData {
public:
    const char* ClassName() override { return "FCMeasureNumberRegions"; }
    __FCBaseData* CreateElement() override { return new FCMeasureNumberRegion(); }

    FCMeasureNumberRegion* GetItemAt(int index) const {
        return static_cast<FCMeasureNumberRegion*>(__FCCollectionData::GetItemAt(index));
    }
    // The displayed number of a measure (without prefix and suffix) from the first region
    // that contains it, answering that region's index; otherwise the measure as a decimal
    // number and -1. The whole 32-bit measure is compared: no region holds measure 65537.
    int CalcMeasureNumber(int measure, FCString* text) const;
};
