// The document's tuplet preferences: a preference record ('p','f','T','P', item 1) laid out as
// a 30-byte tuplet definition and kept inside the object (zeroed until loaded). It stores the
// four tuplet settings exactly as FCTuplet does, copies the settings onto a tuplet or takes
// them from one (the tuplet is not saved), and changes nothing in the document until saved.
// Host thread only.
#pragma once

#include <cstdint>

#include "framework/core/__FCPrefsBase.h"
#include "framework/entries/FCTuplet.h"
#include "hostapi/EnigmaLayouts.h"

class FCTupletPrefs : public __FCPrefsBase {
public:
    static constexpr uint32_t kTag = 0x70665450;  // 'p','f','T','P'

    // Option word A.
    static constexpr uint16_t kAlwaysFlat = 0x0001;
    static constexpr uint16_t kBracketFullDuration = 0x0002;
    static constexpr uint16_t kCenterUsingDuration = 0x0004;
    static constexpr uint16_t kAvoidStaff = 0x0008;

    FCTupletPrefs();
    ~FCTupletPrefs() override = default;

    const char* ClassName() override { return "FCTupletPrefs"; }
    uint32_t Tag() override { return kTag; }
    int DataSizeLoad() override { return static_cast<int>(sizeof(EDTTuplet2005)); }
    void* Allocate() override { return &_record; }
    __FCBaseData* CreateObject() override { return new FCTupletPrefs(); }
    // Copies a held record only.
    void CloneMemoryFrom(__FCBaseData* other) override;

    FCTuplet::PLACEMENTMODE GetPlacementMode() const;
    void SetPlacementMode(FCTuplet::PLACEMENTMODE mode);
    FCTuplet::NUMBERSTYLE GetNumberStyle() const;
    void SetNumberStyle(FCTuplet::NUMBERSTYLE style);
    FCTuplet::SHAPESTYLE GetShapeStyle() const;
    void SetShapeStyle(FCTuplet::SHAPESTYLE style);
    FCTuplet::APPEARANCEMODE GetAppearanceMode() const;
    void SetAppearanceMode(FCTuplet::APPEARANCEMODE mode);

    void SetAvoidStaff(bool state) { _SetA(kAvoidStaff, state); }
    void SetAlwaysFlat(bool state) { _SetA(kAlwaysFlat, state); }
    void SetBracketFullDuration(bool state) { _SetA(kBracketFullDuration, state); }
    void SetCenterUsingDuration(bool state) { _SetA(kCenterUsingDuration, state); }

    // Writes the preferences into the tuplet (the words at 10 and 12 only when
    // `copyOffsets`); the tuplet is not saved. Nothing happens for a null tuplet.
    void ChangeTuplet(FCTuplet* tuplet, bool copyOffsets);
    // The same transfer, in the same order, from the tuplet into the preferences.
    void CopyFromTuplet(FCTuplet* tuplet, bool copyOffsets);

    // The record in the object, loaded or not. Valid while the object lives.
    EDTTuplet2005* _GetTupletRecord() { return &_record; }

private:
    void _SetA(uint16_t mask, bool state);

    EDTTuplet2005 _record;
};
