/*
 * Keeps the tuplet preference record inside the object and reads and writes settings packed into
 * its two option words. Placement sits in word B from bit 4 up, number style in word B's low bits,
 * shape as one of two word B bits, and appearance is split over one bit of word B and one of word
 * A. ChangeTuplet and CopyFromTuplet run the same Transfer in opposite directions. Enumerated
 * settings pass through both objects' accessors, while flags and value words are copied record to
 * record in one fixed order.
 */
#include "framework/score/FCTupletPrefs.h"

#include <cstring>

namespace {

// Option word B bits that are copied as they are.
constexpr uint16_t kBit0080 = 0x0080;
constexpr uint16_t kBit0100 = 0x0100;
constexpr uint16_t kBit0200 = 0x0200;
constexpr uint16_t kBit0400 = 0x0400;
constexpr uint16_t kBit0800 = 0x0800;
constexpr uint16_t kBit4000 = 0x4000;
// Placement is stored shifted left by this amount; for example, mode 3 becomes 3 << 4 = 0x30
// inside FCTuplet::kPlacementMask.
constexpr int kPlacementShift = 4;

// Only the bits in `mask` change; for example, word 0x0081 with mask 0x0080 and false gives
// 0x0001.
uint16_t WithBits(uint16_t word, uint16_t mask, bool state) {
    return static_cast<uint16_t>(state ? (word | mask) : (word & ~mask));
}

// One step of a transfer between two tuplet definitions, in the order the host copies them.
// `to` and `from` are the destination and source records; enumerated settings go through the
// caller's own accessors.
void CopyBit(EDTTuplet2005* to, const EDTTuplet2005* from, bool wordA, uint16_t mask,
             __FCBase* owner) {
    // The destination word is changed on a local copy through the owner's Set16BitFlag and stored
    // back, so only `mask` changes in `to`.
    unsigned short word = wordA ? to->optionsA : to->optionsB;
    const uint16_t source = wordA ? from->optionsA : from->optionsB;
    owner->Set16BitFlag(&word, mask, (source & mask) != 0);
    if (wordA)
        to->optionsA = word;
    else
        to->optionsB = word;
}

}  // namespace

// Zeroing makes every getter read defined values before any load: each enumerated setting reads as
// 0 and every flag is clear.
FCTupletPrefs::FCTupletPrefs() {
    std::memset(&_record, 0, sizeof _record);
}

void FCTupletPrefs::CloneMemoryFrom(__FCBaseData* other) {
    // The whole fixed-size record is cloned.
    _CloneFixedRecord(other, &_record, static_cast<int32_t>(sizeof _record));
}

void FCTupletPrefs::_SetA(uint16_t mask, bool state) {
    // Word A is edited through a local copy because Set16BitFlag takes a pointer to unsigned
    // short.
    unsigned short word = _record.optionsA;
    Set16BitFlag(&word, mask, state);
    _record.optionsA = word;
}

FCTuplet::PLACEMENTMODE FCTupletPrefs::GetPlacementMode() const {
    const int field = (_record.optionsB & FCTuplet::kPlacementMask) >> kPlacementShift;
    // A field above 4 reads as mode 0; for example, stored bits 0x60 give 6, so the result is 0.
    return static_cast<FCTuplet::PLACEMENTMODE>(field <= 4 ? field : 0);
}

void FCTupletPrefs::SetPlacementMode(FCTuplet::PLACEMENTMODE mode) {
    // Modes outside 1..4 are stored as 0, so they read back as 0.
    const int value = mode >= 1 && mode <= 4 ? static_cast<int>(mode) : 0;
    _record.optionsB = static_cast<uint16_t>((_record.optionsB & ~FCTuplet::kPlacementMask) |
                                             (value << kPlacementShift));
}

FCTuplet::NUMBERSTYLE FCTupletPrefs::GetNumberStyle() const {
    const int field = _record.optionsB & FCTuplet::kNumberStyleMask;
    // Only 1..4 pass through; 0 and anything else in the masked bits read as 0.
    return static_cast<FCTuplet::NUMBERSTYLE>(field >= 1 && field <= 4 ? field : 0);
}

void FCTupletPrefs::SetNumberStyle(FCTuplet::NUMBERSTYLE style) {
    const int value = style >= 1 && style <= 4 ? static_cast<int>(style) : 0;
    _record.optionsB =
        static_cast<uint16_t>((_record.optionsB & ~FCTuplet::kNumberStyleMask) | value);
}

FCTuplet::SHAPESTYLE FCTupletPrefs::GetShapeStyle() const {
    // Both shape bits are tested together, so a word with both set, or neither, reads as
    // SHAPESTYLE_NONE.
    switch (_record.optionsB & FCTuplet::kShapeMask) {
        case FCTuplet::kShape1Bit:
            return FCTuplet::SHAPESTYLE_1;
        case FCTuplet::kShape2Bit:
            return FCTuplet::SHAPESTYLE_2;
        default:
            return FCTuplet::SHAPESTYLE_NONE;
    }
}

void FCTupletPrefs::SetShapeStyle(FCTuplet::SHAPESTYLE style) {
    uint16_t bits = 0;
    if (style == FCTuplet::SHAPESTYLE_1) bits = FCTuplet::kShape1Bit;
    // Any style other than the two named ones clears both shape bits.
    if (style == FCTuplet::SHAPESTYLE_2) bits = FCTuplet::kShape2Bit;
    _record.optionsB = static_cast<uint16_t>((_record.optionsB & ~FCTuplet::kShapeMask) | bits);
}

FCTuplet::APPEARANCEMODE FCTupletPrefs::GetAppearanceMode() const {
    // Word B's bit gates word A's bit: while it is clear, word A's bit is ignored and NONE is
    // returned.
    if ((_record.optionsB & FCTuplet::kFirstAppearanceBit) == 0)
        return FCTuplet::APPEARANCEMODE_NONE;
    return (_record.optionsA & FCTuplet::kSecondAppearanceBit) != 0
               ? FCTuplet::APPEARANCEMODE_BOTH
               : FCTuplet::APPEARANCEMODE_FIRST;
}

void FCTupletPrefs::SetAppearanceMode(FCTuplet::APPEARANCEMODE mode) {
    // NONE clears both bits, FIRST sets only word B's bit, and BOTH sets both.
    const bool first =
        mode == FCTuplet::APPEARANCEMODE_FIRST || mode == FCTuplet::APPEARANCEMODE_BOTH;
    const bool second = mode == FCTuplet::APPEARANCEMODE_BOTH;
    _record.optionsB = WithBits(_record.optionsB, FCTuplet::kFirstAppearanceBit, first);
    _record.optionsA = WithBits(_record.optionsA, FCTuplet::kSecondAppearanceBit, second);
}

// The whole transfer between a tuplet and the preferences, either way: `target` and `source`
// are FCTuplet or FCTupletPrefs, `to` and `from` their records. Enumerated settings go through
// the objects' own accessors, single bits and words are copied in the records.
template <typename Target, typename Source>
void Transfer(Target* target, EDTTuplet2005* to, Source* source, const EDTTuplet2005* from,
              bool copyOffsets, __FCBase* owner) {
    // Each setter validates its value, so an out-of-range field in the source arrives as 0 in the
    // target.
    target->SetPlacementMode(source->GetPlacementMode());
    CopyBit(to, from, false, kBit4000, owner);
    CopyBit(to, from, true, FCTupletPrefs::kAvoidStaff, owner);
    CopyBit(to, from, false, kBit0080, owner);
    CopyBit(to, from, false, kBit0800, owner);
    target->SetNumberStyle(source->GetNumberStyle());
    target->SetShapeStyle(source->GetShapeStyle());
    CopyBit(to, from, false, kBit0200, owner);
    target->SetAppearanceMode(source->GetAppearanceMode());
    CopyBit(to, from, true, FCTupletPrefs::kAlwaysFlat, owner);
    CopyBit(to, from, true, FCTupletPrefs::kBracketFullDuration, owner);
    // The first two values10 words move only with copyOffsets, whereas words 2 and 3 below are
    // always copied.
    if (copyOffsets) {
        to->values10[0] = from->values10[0];
        to->values10[1] = from->values10[1];
    }
    CopyBit(to, from, true, FCTupletPrefs::kCenterUsingDuration, owner);
    CopyBit(to, from, false, kBit0100, owner);
    to->values10[2] = from->values10[2];
    to->values10[3] = from->values10[3];
    CopyBit(to, from, false, kBit0400, owner);
    for (int i = 0; i < 5; ++i) to->values20[i] = from->values20[i];
}

void FCTupletPrefs::ChangeTuplet(FCTuplet* tuplet, bool copyOffsets) {
    if (tuplet == nullptr) return;
    // The tuplet's record is the destination and _record the source; this object's Set16BitFlag
    // does every single-bit write.
    Transfer(tuplet, tuplet->_GetTupletRecord(), this, &_record, copyOffsets, this);
}

void FCTupletPrefs::CopyFromTuplet(FCTuplet* tuplet, bool copyOffsets) {
    if (tuplet == nullptr) return;
    // The roles are swapped here: the tuplet's getters supply the enumerated settings that this
    // object's setters store.
    Transfer(this, &_record, tuplet, tuplet->_GetTupletRecord(), copyOffsets, this);
}
