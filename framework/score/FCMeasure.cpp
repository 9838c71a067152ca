/*
 * Reads and writes the fields of one 26-byte measure record kept inside the object, mostly as
 * 16-bit words at fixed offsets. Every accessor goes through _Word and _SetWord, which only act
 * when the data pointer is the object's own buffer and the size is nonzero; otherwise reads give 0
 * and writes do nothing, so setters take effect only after a load or a clone. Each display state
 * is split over two flag words, while barline and positioning values are packed into bit fields of
 * those words. FCMeasures::LoadRegion loads each measure of a region into one working measure and
 * adds a clone of each one that loads.
 */
#include "framework/score/FCMeasure.h"

#include <cstring>

#include "framework/core/FrameworkVersion.h"
#include "framework/regions/FCMusicRegion.h"
#include "framework/score/FCKeySignature.h"

namespace {

// Barline styles occupy bits 4 to 7 of their flag word.
constexpr int kBarlineShift = 4;
constexpr int kLastBarlineStyle = 6;
// Positioning codes in bits 0-2 of the aux word, by mode.
constexpr unsigned short kPositioningCodes[3] = {4, 0, 6};
// Full staff names are a feature of framework versions 0x10000000 and later.
constexpr uint32_t kLastVersionWithoutFullNames = 0x0FFFFFFF;

}  // namespace

FCMeasure::FCMeasure() {
    // Zeroed so the buffer holds no indeterminate bytes before a load or clone fills it.
    std::memset(_record, 0, sizeof _record);
}

FCMeasure::~FCMeasure() {
    // Frees the key signature that GetKeySignature handed out, so pointers callers kept to it are
    // invalid after destruction.
    delete _keySignature;
    delete _spare;
}

void FCMeasure::CloneMemoryFrom(__FCBaseData* other) {
    _CloneFixedRecord(other, _record, kRecordSize);
}

uint16_t FCMeasure::_Word(int offset) const {
    if (!_HasRecord()) return 0;
    uint16_t word;
    // memcpy reads the word in host byte order and does not need the offset to be aligned.
    std::memcpy(&word, _record + offset, sizeof word);
    return word;
}

void FCMeasure::_SetWord(int offset, uint16_t value) {
    if (!_HasRecord()) return;
    std::memcpy(_record + offset, &value, sizeof value);
}

void FCMeasure::_SetFlag(int offset, unsigned short mask, bool state) {
    if (!_HasRecord()) return;
    // Read-modify-write of the whole word, so bits outside the mask keep their values.
    unsigned short word = _Word(offset);
    Set16BitFlag(&word, mask, state);
    _SetWord(offset, word);
}

void FCMeasure::_SetDisplay(unsigned short auxMask, unsigned short meMask, int state) {
    // Each state writes both bits, so a state set earlier never lingers: SHOW clears the aux bit
    // and HIDE clears the other word's bit.
    switch (state) {
        case DISPLAY_NORMAL:
            _SetAuxFlag(auxMask, false);
            _SetMeFlag(meMask, false);
            break;
        case DISPLAY_SHOW:
            _SetAuxFlag(auxMask, false);
            _SetMeFlag(meMask, true);
            break;
        case DISPLAY_HIDE:
            _SetAuxFlag(auxMask, true);
            _SetMeFlag(meMask, false);
            break;
        default:
            break;
    }
}

int FCMeasure::_GetDisplay(unsigned short auxMask, unsigned short meMask) const {
    // The aux bit is tested first, so a record with both bits set reads as hidden.
    if ((_Word(kAuxFlagsOffset) & auxMask) != 0) return DISPLAY_HIDE;
    if ((_Word(kMeFlagsOffset) & meMask) != 0) return DISPLAY_SHOW;
    return DISPLAY_NORMAL;
}

void FCMeasure::SetKeySignatureDisplay(int state) {
    _SetDisplay(kAuxKeyDisplay2, kMeKeyDisplay1, state);
}

void FCMeasure::SetTimeSignatureDisplay(int state) {
    _SetDisplay(kAuxTimeDisplay2, kMeTimeDisplay1, state);
}

int FCMeasure::GetKeySignatureDisplay() const {
    return _GetDisplay(kAuxKeyDisplay2, kMeKeyDisplay1);
}

int FCMeasure::GetTimeSignatureDisplay() const {
    return _GetDisplay(kAuxTimeDisplay2, kMeTimeDisplay1);
}

bool FCMeasure::_GetBarlineMask(int style, unsigned short* out) const {
    const bool valid = style >= 0 && style <= kLastBarlineStyle;
    // Style 7 writes 0 and returns false; a null out only checks the style.
    if (out != nullptr) *out = valid ? static_cast<unsigned short>(style) : 0;
    return valid;
}

void FCMeasure::SetBarline(int style) {
    unsigned short value;
    if (!_GetBarlineMask(style, &value) || !_HasRecord()) return;
    // Clears bits 4 to 7 before adding the style: style 3 in a word 0xFFFF gives 0xFF0F | 0x0030 =
    // 0xFF3F.
    const uint16_t word = _Word(kMeFlagsOffset) & static_cast<uint16_t>(~kMeBarlineMask);
    _SetWord(kMeFlagsOffset, static_cast<uint16_t>(word | (value << kBarlineShift)));
}

void FCMeasure::SetLeftBarline(int style) {
    unsigned short value;
    if (!_GetBarlineMask(style, &value) || !_HasRecord()) return;
    const uint16_t word = _Word(kNewFlagsOffset) & static_cast<uint16_t>(~kMeBarlineMask);
    _SetWord(kNewFlagsOffset, static_cast<uint16_t>(word | (value << kBarlineShift)));
}

int FCMeasure::GetBarline() const {
    const int style = (_Word(kMeFlagsOffset) & kMeBarlineMask) >> kBarlineShift;
    // Four bits can hold 0 to 15; a stored 9 reads as 0 (none).
    return style <= kLastBarlineStyle ? style : 0;
}

int FCMeasure::GetLeftBarline() const {
    const int style = (_Word(kNewFlagsOffset) & kMeBarlineMask) >> kBarlineShift;
    return style <= kLastBarlineStyle ? style : 0;
}

void FCMeasure::SetPositioningNotesMode(int mode) {
    // The range check also keeps kPositioningCodes from being indexed out of bounds; for example,
    // mode 2 writes code 6 into bits 0 to 2.
    if (mode < POSITIONING_TIMESIG || mode > POSITIONING_BEATCHART || !_HasRecord()) return;
    const uint16_t word = _Word(kAuxFlagsOffset) & static_cast<uint16_t>(~kAuxPositioningMask);
    _SetWord(kAuxFlagsOffset, static_cast<uint16_t>(word | kPositioningCodes[mode]));
}

int FCMeasure::GetPositioningNotesMode() const {
    // Only codes 4 and 0 have their own mode; any other three-bit code, including 6, reads as beat
    // chart.
    switch (_Word(kAuxFlagsOffset) & kAuxPositioningMask) {
        case 4:
            return POSITIONING_TIMESIG;
        case 0:
            return POSITIONING_MANUAL;
        default:
            return POSITIONING_BEATCHART;
    }
}

void FCMeasure::SetShowFullNames(bool state) {
    // On older framework versions the record stays untouched and the getter always reports false.
    if (RunningFinaleVersion <= kLastVersionWithoutFullNames) return;
    _SetAuxFlag(kAuxShowFullNames, state);
}

bool FCMeasure::GetShowFullNames() const {
    if (RunningFinaleVersion <= kLastVersionWithoutFullNames) return false;
    return (_Word(kAuxFlagsOffset) & kAuxShowFullNames) != 0;
}

FCKeySignature* FCMeasure::GetKeySignature() {
    if (GetDataSize() <= 0) return nullptr;
    // Made once and reused by later calls.
    if (_keySignature == nullptr) _keySignature = new FCKeySignature(0);
    // Refreshed on every call, so the result follows SetKeyValue or a new load.
    _keySignature->SetKeyValue(GetKeyValue());
    return _keySignature;
}

void FCMeasures::LoadRegion(FCMusicRegion* region) {
    ClearAll();
    if (region == nullptr) return;
    // A single working element is loaded again for each measure number; the clones go into the
    // collection, and the element itself is deleted at the end.
    __FCBaseData* element = _CreateWorkingElement();
    if (element == nullptr) return;
    auto* measure = static_cast<FCMeasure*>(element);
    // 32-bit counter: an end measure of 32767 must not wrap the loop.
    const int first = region->GetStartMeasure();
    const int last = region->GetEndMeasure();
    for (int number = first; number <= last; ++number) {
        // Negative measure numbers are skipped rather than cast to unsigned.
        if (number < 0) continue;
        // A measure that fails to load adds nothing and leaves no gap marker.
        if (measure->Load(static_cast<unsigned short>(number))) _AddCloneOf(measure);
    }
    delete element;
}
