// Staff lists: numbered lists of staff numbers that the host keeps in four kinds, one record
// tag per kind. FCStaffListElement is one member (item number = list number, inci = place in
// the list), a single 16-bit staff number kept inside the object; FCStaffListElements loads
// the members of one list and owns them. Host thread only.
#pragma once

#include <cstdint>

#include "framework/collections/__FCCollectionInciOther.h"
#include "framework/core/__FCOther.h"

class FCStaffListElement : public __FCInciOther {
public:
    // Which kind of staff list is read; each kind is its own record tag (TagOfMode).
    enum STAFFLIST_MODES {
        STAFFLIST_NONE = 0,  // staff lists are not consulted
        STAFFLIST_OTDC = 1,
        STAFFLIST_OTDC_LOWER = 2,
        STAFFLIST_OTIO = 3,
        STAFFLIST_OTIO_LOWER = 4,
    };
    static constexpr uint32_t kDefaultTag = 0x6F744443;  // 'o','t','D','C'

    FCStaffListElement() = default;
    ~FCStaffListElement() override = default;

    // The record tag of a mode's lists; 0 (no tag: the element's default) for mode 0 and for
    // values outside the modes.
    static uint32_t TagOfMode(int mode);

    const char* ClassName() override { return "FCStaffListElement"; }
    // The custom tag when one is set, else 'o','t','D','C'.
    uint32_t Tag() override { return GetCustomTag() != 0 ? GetCustomTag() : kDefaultTag; }
    int DataSizeLoad() override { return sizeof(_staff); }
    void* Allocate() override { return &_staff; }
    __FCBaseData* CreateObject() override { return new FCStaffListElement(); }
    // Copies the other member's staff number when the other object holds one.
    void CloneMemoryFrom(__FCBaseData* other) override;

    short GetStaff() const { return _staff; }
    void SetStaff(short staff) { _staff = staff; }

private:
    int16_t _staff = 0;
};

class FCStaffListElements : public __FCCollectionInciOther {
public:
    const char* ClassName() override { return "FCStaffListElements"; }
    __FCBaseData* CreateElement() override { return new FCStaffListElement(); }
    // Chooses the kind of list by its mode: the collection's custom tag becomes the mode's tag
    // (0 for mode 0 and unknown modes: the elements' default tag).
    void SetMode(int mode) { SetCustomTag(FCStaffListElement::TagOfMode(mode)); }

    FCStaffListElement* GetItemAt(int index) const {
        return static_cast<FCStaffListElement*>(__FCCollectionInciOther::GetItemAt(index));
    }
};
