/*
 * Keeps a zeroed tuplet record in the object and packs its four display settings into bit fields
 * of option words A and B. Each getter maps a bit pattern outside its enum's range to the zero
 * value, and each setter clears its field before writing, so the word's other bits stay as they
 * were.
 */
#include "framework/entries/FCTuplet.h"

#include <cstring>

FCTuplet::FCTuplet() {
    std::memset(&_record, 0, sizeof _record);
}

void FCTuplet::CloneMemoryFrom(__FCBaseData* other) {
    _CloneFixedRecord(other, &_record, static_cast<int32_t>(sizeof _record));
}

void FCTuplet::_SetEntryFlag(FCNoteEntry* entry, bool state) {
    _SetEntryFlagBits(entry, kEntryTupletFlag, state);
}

FCTuplet::PLACEMENTMODE FCTuplet::GetPlacementMode() const {
    // For example, optionsB 0x0035 masks to 0x0030 and shifts to 3, giving PLACEMENTMODE_3; the
    // patterns 5 to 7 read as PLACEMENTMODE_0.
    const int value = (_record.optionsB & kPlacementMask) >> 4;
    return value <= PLACEMENTMODE_4 ? static_cast<PLACEMENTMODE>(value) : PLACEMENTMODE_0;
}

void FCTuplet::SetPlacementMode(PLACEMENTMODE mode) {
    // Compared unsigned: a negative value is out of range too, and writes the pattern of 0.
    const unsigned raw = static_cast<unsigned>(mode);
    const unsigned value = raw <= PLACEMENTMODE_4 ? raw : 0u;
    _record.optionsB = static_cast<uint16_t>((_record.optionsB & ~kPlacementMask) |
                                             ((value << 4) & kPlacementMask));
}

FCTuplet::NUMBERSTYLE FCTuplet::GetNumberStyle() const {
    // The four bits can hold 0 to 15, so the patterns 5 to 15 all read as NUMBERSTYLE_0.
    const int value = _record.optionsB & kNumberStyleMask;
    return value <= NUMBERSTYLE_4 ? static_cast<NUMBERSTYLE>(value) : NUMBERSTYLE_0;
}

void FCTuplet::SetNumberStyle(NUMBERSTYLE style) {
    const unsigned raw = static_cast<unsigned>(style);
    const unsigned value = raw <= NUMBERSTYLE_4 ? raw : 0u;
    _record.optionsB =
        static_cast<uint16_t>((_record.optionsB & ~kNumberStyleMask) | (value & kNumberStyleMask));
}

FCTuplet::SHAPESTYLE FCTuplet::GetShapeStyle() const {
    switch (_record.optionsB & kShapeMask) {
        case kShape1Bit:
            return SHAPESTYLE_1;
        case kShape2Bit:
            return SHAPESTYLE_2;
        default:
            return SHAPESTYLE_NONE;  // none, or both bits
    }
}

void FCTuplet::SetShapeStyle(SHAPESTYLE style) {
    // Any other style, including SHAPESTYLE_NONE and values outside the enum, clears both shape
    // bits.
    uint16_t bits = 0;
    if (style == SHAPESTYLE_1) bits = kShape1Bit;
    if (style == SHAPESTYLE_2) bits = kShape2Bit;
    _record.optionsB = static_cast<uint16_t>((_record.optionsB & ~kShapeMask) | bits);
}

FCTuplet::APPEARANCEMODE FCTuplet::GetAppearanceMode() const {
    if ((_record.optionsB & kFirstAppearanceBit) == 0) return APPEARANCEMODE_NONE;
    // The word A bit counts only when the word B bit is set: with 0x8000 clear, the answer is NONE
    // whatever word A holds.
    return (_record.optionsA & kSecondAppearanceBit) != 0 ? APPEARANCEMODE_BOTH
                                                          : APPEARANCEMODE_FIRST;
}

void FCTuplet::SetAppearanceMode(APPEARANCEMODE mode) {
    // A mode outside the enum clears both bits, as APPEARANCEMODE_NONE does.
    const bool first = mode == APPEARANCEMODE_FIRST || mode == APPEARANCEMODE_BOTH;
    const bool second = mode == APPEARANCEMODE_BOTH;
    // Set16BitFlag takes a pointer to unsigned short, so each word is changed through a local
    // copy.
    unsigned short wordB = _record.optionsB;
    Set16BitFlag(&wordB, kFirstAppearanceBit, first);
    _record.optionsB = wordB;
    unsigned short wordA = _record.optionsA;
    Set16BitFlag(&wordA, kSecondAppearanceBit, second);
    _record.optionsA = wordA;
}
