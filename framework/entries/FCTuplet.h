// A tuplet record: one tuplet that starts at an entry, addressed by the entry's number and the
// tuplet's number among that entry's tuplets (the inci). The 30-byte record is the host's
// tuplet definition (the same bytes a frame carries for each of its tuplets) and is kept in the
// object, zeroed when the object is made; the four display settings are read and written in it
// and reach the host when the object is saved. The connected entry is not owned. Host thread
// only.
#pragma once

#include <cstdint>

#include "framework/core/__FCEntryDetail.h"
#include "hostapi/EnigmaLayouts.h"

class FCTuplet : public __FCEntryDetail {
public:
    static constexpr uint32_t kTag = 0x45035450;

    // Where the tuplet is placed: the values the host's option word B holds in bits 4-6.
    enum PLACEMENTMODE {
        PLACEMENTMODE_0 = 0,
        PLACEMENTMODE_1 = 1,
        PLACEMENTMODE_2 = 2,
        PLACEMENTMODE_3 = 3,
        PLACEMENTMODE_4 = 4,
    };
    // How the number is written: option word B bits 0-3.
    enum NUMBERSTYLE {
        NUMBERSTYLE_0 = 0,
        NUMBERSTYLE_1 = 1,
        NUMBERSTYLE_2 = 2,
        NUMBERSTYLE_3 = 3,
        NUMBERSTYLE_4 = 4,
    };
    // The shape drawn over the notes: none, the shape of bit 0x2000 or that of bit 0x1000.
    enum SHAPESTYLE {
        SHAPESTYLE_NONE = 0,
        SHAPESTYLE_1 = 1,
        SHAPESTYLE_2 = 2,
    };
    // Which of the two appearance bits are set: none, the first, or both.
    enum APPEARANCEMODE {
        APPEARANCEMODE_NONE = 0,
        APPEARANCEMODE_FIRST = 1,
        APPEARANCEMODE_BOTH = 2,
    };

    // Option word B: the first appearance bit; option word A: the second.
    static constexpr uint16_t kFirstAppearanceBit = 0x8000;
    static constexpr uint16_t kSecondAppearanceBit = 0x0010;
    static constexpr uint16_t kPlacementMask = 0x0070;
    static constexpr uint16_t kNumberStyleMask = 0x000F;
    static constexpr uint16_t kShapeMask = 0x3000;
    static constexpr uint16_t kShape1Bit = 0x2000;
    static constexpr uint16_t kShape2Bit = 0x1000;

    FCTuplet();

    const char* ClassName() override { return "FCTuplet"; }
    uint32_t Tag() override { return kTag; }
    int DataSizeLoad() override { return static_cast<int>(sizeof(EDTTuplet2005)); }
    void* Allocate() override { return &_record; }
    __FCBaseData* CreateObject() override { return new FCTuplet(); }
    // Copies the record the other object holds (nothing when it holds none).
    void CloneMemoryFrom(__FCBaseData* other) override;
    ~FCTuplet() override = default;
    // The tuplet flag of the entry (0x00080000).
    void _SetEntryFlag(FCNoteEntry* entry, bool state) override;

    PLACEMENTMODE GetPlacementMode() const;
    void SetPlacementMode(PLACEMENTMODE mode);
    NUMBERSTYLE GetNumberStyle() const;
    void SetNumberStyle(NUMBERSTYLE style);
    SHAPESTYLE GetShapeStyle() const;
    void SetShapeStyle(SHAPESTYLE style);
    APPEARANCEMODE GetAppearanceMode() const;
    void SetAppearanceMode(APPEARANCEMODE mode);

    // The record in the object (loaded or not), for classes that copy tuplet settings field
    // by field. Valid while the object lives.
    EDTTuplet2005* _GetTupletRecord() { return &_record; }
    const EDTTuplet2005* _GetTupletRecord() const { return &_record; }

private:
    EDTTuplet2005 _record;
};
