/*
 * Loads the region record from the host, tests measures, positions, staves and overlap against it,
 * sums durations, remaps slots, and moves music through a host token. Slot-to-staff conversions go
 * through the host with the region's order list, and the clipboard calls get a packed block built
 * from the two cell positions. Copy or cut needs no token to be held, paste needs one, and release
 * clears it only when the host confirms.
 */
#include "framework/regions/FCMusicRegion.h"

#include <cstring>

#include "framework/regions/FCCell.h"
#include "hostapi/FXWrappers.h"

namespace {

// The mode values handed to FX_CopyCutMusic for a copy and for a cut.
constexpr int32_t kCopyMode = 1;
constexpr int32_t kCutMode = 2;
constexpr int kMaxSlot = 0x7FFF;  // slots are signed 16-bit

#pragma pack(push, 1)
// What FX_CopyCutMusic and FX_InsertMergeMusic take: the two cell positions and two values
// the region always sets to 1.
struct RegionBlock {
    ECELLPOS start;
    ECELLPOS end;
    int32_t value20;
    int32_t value24;
};
#pragma pack(pop)
// The assertion stops the build if the packed block is not the 28 bytes that the host calls
// receive.
static_assert(sizeof(RegionBlock) == 28, "region block");

RegionBlock MakeBlock(const EREGION& region) {
    RegionBlock block;
    block.start = region.start;
    block.end = region.end;
    block.value20 = 1;
    block.value24 = 1;
    return block;
}

int SlotToStaff(int slot, uint16_t orderList) {
    return FX_SlotToInst(slot, orderList, kHostVersionWord);
}

// The host's current selection and whole-document region, zeroed first so that a host that
// fills nothing leaves empty regions, never whatever the stack held. The host's answer.
int32_t GetCurrentRegions(EREGION* selection, EREGION* document) {
    uint32_t unused = 0;
    std::memset(selection, 0, sizeof(*selection));
    std::memset(document, 0, sizeof(*document));
    return static_cast<int32_t>(FX_GetCurERegions(&unused, selection, document, kHostVersionWord));
}

}  // namespace

FCMusicRegion::FCMusicRegion(const EREGION* selection) {
    std::memset(&_region, 0, sizeof(_region));
    if (selection != nullptr) SetEnigmaRegion(selection);
}

// A null selection keeps the current record but still notes the current document.
void FCMusicRegion::SetEnigmaRegion(const EREGION* selection) {
    if (selection != nullptr) std::memcpy(&_region, selection, sizeof(_region));
    _document = static_cast<int16_t>(FX_GetCurrentEnigmaDocument(kHostVersionWord));
}

// Answers true whatever the host returns; if the host fills nothing, the region ends up empty.
bool FCMusicRegion::SetFullDocument() {
    EREGION selection;
    EREGION document;
    GetCurrentRegions(&selection, &document);
    std::memcpy(&_region, &document, sizeof(_region));
    _document = static_cast<int16_t>(FX_GetCurrentEnigmaDocument(kHostVersionWord));
    return true;
}

bool FCMusicRegion::SetCurrentSelection() {
    EREGION selection;
    EREGION document;
    const int32_t answer = GetCurrentRegions(&selection, &document);
    std::memcpy(&_region, &selection, sizeof(_region));
    _document = static_cast<int16_t>(FX_GetCurrentEnigmaDocument(kHostVersionWord));
    // The host's answer is passed on only here; the zeroed or filled selection is stored either
    // way.
    return answer != 0;
}

bool FCMusicRegion::IsMeasureIncluded(int16_t measure) const {
    return _region.start.measure <= measure && measure <= _region.end.measure;
}

bool FCMusicRegion::IsStaffIncluded(int16_t staff) const {
    const int slot = FX_InstToSlot(staff, _region.start.orderList, kHostVersionWord);
    return slot > 0 && _region.start.slot <= slot && slot <= _region.end.slot;
}

bool FCMusicRegion::_IsPosWithinBounds(int32_t measure, int32_t position) const {
    // Positions matter only in the boundary measures. In a region from measure 5 at position 100
    // to measure 8, position 50 in measure 5 fails, while any position in measures 6 and 7 passes.
    if (measure == _region.start.measure && position < _region.start.position) return false;
    if (measure == _region.end.measure && position > _region.end.position) return false;
    return true;
}

bool FCMusicRegion::IsMeasurePosWithin(int32_t measure, int32_t position) const {
    if (measure < _region.start.measure || measure > _region.end.measure) return false;
    return _IsPosWithinBounds(measure, position);
}

bool FCMusicRegion::IsCellPosWithin(FCCell* cell, int32_t position) const {
    if (cell == nullptr) return false;
    const int32_t measure = cell->GetMeasure();
    if (measure < _region.start.measure || measure > _region.end.measure) return false;
    if (!IsStaffIncluded(static_cast<int16_t>(cell->GetStaff()))) return false;
    return _IsPosWithinBounds(measure, position);
}

bool FCMusicRegion::IsOverlapping(FCMusicRegion* other) const {
    if (other == nullptr) return false;
    const EREGION& a = _region;
    const EREGION& b = other->_region;
    if (a.end.measure < b.start.measure || a.start.measure > b.end.measure) return false;
    if (a.end.measure == b.start.measure && a.end.position < b.start.position) return false;
    if (a.start.measure == b.end.measure && a.start.position > b.end.position) return false;
    // Each slot of this region is mapped through its own start order list and compared with every
    // staff of the other region, so regions in different order lists match on a shared staff.
    for (int i = a.start.slot; i <= a.end.slot; ++i) {
        const int staff = SlotToStaff(i, a.start.orderList);
        for (int j = b.start.slot; j <= b.end.slot; ++j) {
            if (staff == SlotToStaff(j, b.start.orderList)) return true;
        }
    }
    return false;
}

bool FCMusicRegion::IsPartial() const {
    return _region.start.position != 0 || _region.end.position != kRegionToMeasureEnd;
}

bool FCMusicRegion::IsCurrentDocument() const {
    return _document == static_cast<int16_t>(FX_GetCurrentEnigmaDocument(kHostVersionWord));
}

void FCMusicRegion::SetInDocument() {
    if (!IsCurrentDocument()) return;
    FX_SetCurERegion(&_region, kHostVersionWord);
}

int32_t FCMusicRegion::CalcDuration() const {
    if (IsEmpty()) return 0;
    const int staff = SlotToStaff(_region.start.slot, _region.start.orderList);
    int32_t total = 0;
    for (int m = _region.start.measure; m <= _region.end.measure; ++m) {
        const int32_t duration = FX_GetMeasureDuration(staff, m, kHostVersionWord);
        int32_t last = duration - 1;
        if (m == _region.end.measure && _region.end.position != kRegionToMeasureEnd) {
            last = _region.end.position;
        }
        const int32_t first = m == _region.start.measure ? _region.start.position : 0;
        // Each measure adds its inclusive position span. A full measure of duration 1024 adds 1024
        // (positions 0 to 1023), a last measure ending at position 511 adds 512, and a first
        // measure starting at 256 adds its duration minus 256.
        total += last - first + 1;
    }
    return total;
}

void FCMusicRegion::ConvertToGlobalInstrumentList() {
    // Both staves are read before the order lists are reset, since the slots only have meaning in
    // their old lists; afterwards the slots count in order list 0.
    const int startStaff = SlotToStaff(_region.start.slot, _region.start.orderList);
    const int endStaff = SlotToStaff(_region.end.slot, _region.end.orderList);
    _region.start.orderList = 0;
    _region.end.orderList = 0;
    _region.start.slot = static_cast<int16_t>(FX_InstToSlot(startStaff, 0, kHostVersionWord));
    _region.end.slot = static_cast<int16_t>(FX_InstToSlot(endStaff, 0, kHostVersionWord));
}

bool FCMusicRegion::SetFullMeasureStack() {
    if (IsEmpty()) return false;
    const uint16_t orderList = _region.start.orderList;
    // Fails without changing the region when slot 1 holds no staff; otherwise the end slot becomes
    // the last consecutive slot that holds one.
    if (SlotToStaff(1, orderList) <= 0) return false;
    int last = 1;
    // Bounded by the largest slot a region can hold, whatever the host answers.
    while (last < kMaxSlot && SlotToStaff(last + 1, orderList) > 0) ++last;
    _region.start.slot = 1;
    _region.end.slot = static_cast<int16_t>(last);
    return true;
}

int FCMusicRegion::CalcStartStaff() const {
    return SlotToStaff(_region.start.slot, _region.start.orderList);
}

int FCMusicRegion::CalcEndStaff() const {
    return SlotToStaff(_region.end.slot, _region.end.orderList);
}

bool FCMusicRegion::_CopyOrCut(int32_t mode) {
    // A held token blocks a new copy or cut, so a token is never overwritten before ReleaseMusic;
    // a failed host call leaves the token at 0.
    if (_musicToken != 0 || IsEmpty()) return false;
    RegionBlock block = MakeBlock(_region);
    _musicToken = static_cast<uint32_t>(FX_CopyCutMusic(&block, mode, kHostVersionWord));
    return _musicToken != 0;
}

bool FCMusicRegion::CopyMusic() {
    return _CopyOrCut(kCopyMode);
}

bool FCMusicRegion::CutMusic() {
    return _CopyOrCut(kCutMode);
}

bool FCMusicRegion::PasteMusic() {
    if (_musicToken == 0 || IsEmpty()) return false;
    RegionBlock block = MakeBlock(_region);
    // The token is kept after a paste, so the same music can be pasted again until ReleaseMusic.
    return FX_InsertMergeMusic(_musicToken, &block, 1, kHostVersionWord) != 0;
}

bool FCMusicRegion::ReleaseMusic() {
    if (_musicToken == 0) return false;
    const bool released = FX_DisposeFinClipFileToken(_musicToken, kHostVersionWord) != 0;
    // When the host refuses, the token stays held and the region stays blocked for copy and cut.
    if (released) _musicToken = 0;
    return released;
}
