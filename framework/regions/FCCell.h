// A cell: one measure of one staff (the host's staff number, not a slot), the unit in which
// the host stores entries and in which region browsers hand work to handlers. A plain value;
// cells made by a browser live for one call of its cell handler. Host thread only.
#pragma once

#include <cstdint>

#include "framework/core/__FCBase.h"

class FCCell : public __FCBase {
public:
    FCCell(int32_t measure, int32_t staff) : _measure(measure), _staff(staff) {}

    const char* ClassName() override { return "FCCell"; }

    int32_t GetMeasure() const { return _measure; }
    int32_t GetStaff() const { return _staff; }

    // The longest frame duration (duration units) among the layers chosen by `layerSetting`:
    // -1 every layer, 0 the layers the host shows, n one layer (index n-1), else none. Each
    // frame is freed as soon as its duration is known; frames that do not load are skipped.
    int32_t CalcEntryDuration(int32_t layerSetting) const;

private:
    int32_t _measure;
    int32_t _staff;
};
