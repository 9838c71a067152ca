// The document's general preferences: the host's preference record ('p','f','g','p', item 1,
// 66 bytes, layout version 0x0D000000), kept inside the object (zeroed until loaded). The pitch
// names read its octave offset value. Host thread only.
#pragma once

#include <cstdint>

#include "framework/core/__FCPrefsBase.h"

class FCGeneralPrefs : public __FCPrefsBase {
public:
    static constexpr uint32_t kTag = 0x70666770;  // 'p','f','g','p'
    static constexpr int kRecordSize = 66;
    static constexpr uint32_t kEnigmaVersion = 0x0D000000;
    static constexpr int kOctaveOffsetOffset = 40;

    FCGeneralPrefs();
    ~FCGeneralPrefs() override = default;

    const char* ClassName() override { return "FCGeneralPrefs"; }
    uint32_t Tag() override { return kTag; }
    uint32_t EnigmaVersion() override { return kEnigmaVersion; }
    int DataSizeLoad() override { return kRecordSize; }
    void* Allocate() override { return _record; }
    __FCBaseData* CreateObject() override { return new FCGeneralPrefs(); }
    // Copies a held record only.
    void CloneMemoryFrom(__FCBaseData* other) override;

    // The octave offset value (16-bit signed; its whole octaves are the value divided by 12).
    int16_t GetOctaveOffsetValue() const;
    void SetOctaveOffsetValue(int16_t value);

private:
    uint8_t _record[kRecordSize];
};
