// A MIDI expression: the host's 10-byte per-cell record, addressed by the cell's staff and
// measure and an inci. Its first 32 bits are the measure position (duration units) at which it
// acts. The record is kept in the object; the connected cell is not owned and must outlive
// the object's loads. Host thread only.
#pragma once

#include <cstdint>

#include "framework/core/__FCCellDetail.h"

class FCMidiExpression : public __FCCellDetail {
public:
    static constexpr uint32_t kTag = 0x64744D45;  // 'd','t','M','E'
    static constexpr int kRecordSize = 10;

    explicit FCMidiExpression(FCCell* cell = nullptr) : __FCCellDetail(cell) {}
    ~FCMidiExpression() override = default;

    const char* ClassName() override { return "FCMidiExpression"; }
    uint32_t Tag() override { return kTag; }
    int DataSizeLoad() override { return kRecordSize; }
    void* Allocate() override { return _record; }
    // A new MIDI expression without a cell and with a zeroed record.
    __FCBaseData* CreateObject() override { return new FCMidiExpression(); }
    void CloneMemoryFrom(__FCBaseData* other) override;

    // Measure position in duration units (record offset 0); 0 without a record.
    int32_t GetMeasurePos() const;

private:
    uint8_t _record[kRecordSize] = {};
};
