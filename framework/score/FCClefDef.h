// One clef definition of the document's clef table: the host's global record ('g','b','c','f',
// 18 bytes) whose number is the clef index, kept inside the object (zeroed until loaded).
// Loaded with __FCGlobals::Load(clef index). The staff position calculation reads its clef
// offset: the staff position of middle C in steps. Host thread only.
#pragma once

#include <cstdint>

#include "framework/core/__FCPrefsBase.h"

class FCClefDef : public __FCGlobals {
public:
    static constexpr uint32_t kTag = 0x67626366;  // 'g','b','c','f'
    static constexpr int kRecordSize = 18;

    FCClefDef();
    ~FCClefDef() override = default;

    const char* ClassName() override { return "FCClefDef"; }
    uint32_t Tag() override { return kTag; }
    int DataSizeLoad() override { return kRecordSize; }
    void* Allocate() override { return _record; }
    __FCBaseData* CreateObject() override { return new FCClefDef(); }
    // Copies a held record only.
    void CloneMemoryFrom(__FCBaseData* other) override;

    // The clef offset at offset 0 (16-bit signed); 0 while nothing is loaded.
    int16_t GetClefOffset() const;
    void SetClefOffset(int16_t offset);

private:
    uint8_t _record[kRecordSize];
};
