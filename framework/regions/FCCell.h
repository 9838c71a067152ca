// A cell: one measure of one staff (the host's staff number, not a slot), the unit in which
// the host stores entries and in which region browsers hand work to handlers. Cells made by a
// browser live for one call of its cell handler. The cell owns the key signature object that
// GetKeySignature hands out; it is valid until the cell is destroyed. A copy of a cell names
// the same measure and staff and makes its own key signature object. Host thread only.
#pragma once

#include <cstdint>

#include "framework/core/__FCBase.h"

class FCKeySignature;

class FCCell : public __FCBase {
public:
    FCCell(int32_t measure, int32_t staff) : _measure(measure), _staff(staff) {}
    FCCell(const FCCell& other) : __FCBase(other), _measure(other._measure), _staff(other._staff) {}
    FCCell& operator=(const FCCell& other);
    ~FCCell() override;

    const char* ClassName() override { return "FCCell"; }

    int32_t GetMeasure() const { return _measure; }
    int32_t GetStaff() const { return _staff; }

    // The longest frame duration (duration units) among the layers chosen by `layerSetting`:
    // -1 every layer, 0 the layers the host shows, n one layer (index n-1), else none. Each
    // frame is freed as soon as its duration is known; frames that do not load are skipped.
    int32_t CalcEntryDuration(int32_t layerSetting) const;

    // The key signature of the cell's measure, loaded anew on every call into the cell's own
    // object (made on the first call with key value 0). When the measure cannot be loaded the
    // object holds key value 0. Defined with the score classes (it reads the measure record).
    FCKeySignature* GetKeySignature();

private:
    int32_t _measure;
    int32_t _staff;
    // The owned FCKeySignature, kept through its root class: cells sit below the score
    // classes and delete it through the virtual destructor.
    __FCBase* _keySignature = nullptr;
};
