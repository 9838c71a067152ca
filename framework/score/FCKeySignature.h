// A key signature: the host's 16-bit key value (bits 0-7 the signed accidental count, sharps
// positive and flats negative; bits 8-15 the mode, 0 major and 1 minor) decoded into the
// scale root, the accidentals of each letter (A = 0 ... G = 6) and a readable name. It is not
// loaded from a record of its own: its owner (a measure or a cell) writes the key value into
// it. Keys whose mode is not 0 or 1 are non-standard: counts and indices answer -1, names are
// empty. Host thread only.
#pragma once

#include <cstdint>

#include "framework/core/__FCBaseData.h"

class FCString;

class FCKeySignature : public __FCBaseData {
public:
    explicit FCKeySignature(uint16_t keyValue = 0) : _keyValue(keyValue) {}

    const char* ClassName() override { return "FCKeySignature"; }
    uint32_t Tag() override { return 0; }
    int DataSizeLoad() override { return sizeof(_keyValue); }
    void* Allocate() override { return &_keyValue; }
    __FCBaseData* CreateObject() override { return new FCKeySignature(); }
    void CloneMemoryFrom(__FCBaseData* other) override;
    bool LoadFirst() override { return false; }

    uint16_t GetKeyValue() const { return _keyValue; }
    void SetKeyValue(uint16_t keyValue) { _keyValue = keyValue; }

    bool IsStandard() const { return (_keyValue >> 8) <= 1; }
    bool IsMinor() const { return (_keyValue >> 8) == 1; }
    bool IsMajor() const { return (_keyValue >> 8) == 0; }

    int CalcSharps() const;
    int CalcFlats() const;
    // Letter index of the tonic.
    int CalcScaleRootIndex() const;
    // C-based step (C = 0 ... B = 6) of the major tonic with this signature; 7 for seven flats.
    int CalcRootRelationIndex() const;
    // C-based step of the actual tonic (minor keys two steps below their relative major).
    int CalcRootRelationAbsoluteIndex() const;
    bool IsSharpNote(int letter) const;
    bool IsFlatNote(int letter) const;
    // Same mode and the same root, flats and sharps (all non-standard keys are identical).
    bool IsIdentical(FCKeySignature* other);
    using __FCBase::IsIdentical;
    // "B flat major", "f sharp minor"; empty for a non-standard key.
    void MakeString(FCString* text) const;

private:
    int _AccidentalCount() const { return static_cast<int8_t>(_keyValue & 0xFF); }

    uint16_t _keyValue;
};
