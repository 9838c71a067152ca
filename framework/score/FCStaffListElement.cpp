/*
 * Maps each staff list mode to the four-character record tag of that kind of list, and clones an
 * element by copying the other element's 16-bit staff number.
 */
#include "framework/score/FCStaffListElement.h"

uint32_t FCStaffListElement::TagOfMode(int mode) {
    switch (mode) {
        case STAFFLIST_OTDC:
            return 0x6F744443;  // 'o','t','D','C'
        case STAFFLIST_OTDC_LOWER:
            return 0x6F746463;  // 'o','t','d','c'
        case STAFFLIST_OTIO:
            return 0x6F74494F;  // 'o','t','I','O'
        case STAFFLIST_OTIO_LOWER:
            return 0x6F74696F;  // 'o','t','i','o'
        default:
            return 0;
    }
}

void FCStaffListElement::CloneMemoryFrom(__FCBaseData* other) {
    _CloneFixedRecord(other, &_staff, sizeof(_staff));
}
