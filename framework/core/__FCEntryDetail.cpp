/*
 * Entry-detail records are addressed by the entry number in bytes 0-3 and the inci in bytes 4-5.
 * Load and SaveAs set both before the host call, and LoadNext steps the inci. SaveNew lets the
 * host choose the inci, then flags the connected entry.
 */
#include "framework/core/__FCEntryDetail.h"

#include <cstring>

// The methods that read the connected entry or a note (SetNoteEntry, LoadFirst,
// _SetEntryFlagBits, _HasAnyMod) are defined with the entries, in
// framework/entries/__FCEntryDetailEntry.cpp.

namespace {
constexpr uint16_t kHostChooses = 0xFFFF;
}  // namespace

uint32_t __FCEntryDetail::GetEntryNumber() const {
    uint32_t number;
    // The memcpy reads the four address bytes as one 32-bit value in host byte order, without an
    // aliasing cast.
    std::memcpy(&number, &_address, sizeof number);
    return number;
}

void __FCEntryDetail::_SetAddressEntryNumber(uint32_t number) {
    std::memcpy(&_address, &number, sizeof number);
}

bool __FCEntryDetail::Load(long entry, short inci) {
    _SetAddressEntryNumber(static_cast<uint32_t>(entry));
    _address.inci = static_cast<uint16_t>(inci);
    return LoadDataBlock();
}

bool __FCEntryDetail::LoadNext() {
    const uint16_t inci = _address.inci;
    // On failure the inci is put back, so the address stays on the last inci found.
    _address.inci = static_cast<uint16_t>(inci + 1);
    if (LoadDataBlock()) return true;
    _address.inci = inci;
    return false;
}

bool __FCEntryDetail::SaveAs(long entry, short inci) {
    _SetAddressEntryNumber(static_cast<uint32_t>(entry));
    _address.inci = static_cast<uint16_t>(inci);
    return Save();
}

bool __FCEntryDetail::SaveNew() {
    if (_entry == nullptr) return false;
    EnigmaAddress created = _address;  // the entry number in bytes 0-3 is kept
    // The host is given this inci and writes the chosen one back into the copy. The copy replaces
    // the address, and the entry is flagged, only after the host call succeeds.
    created.inci = kHostChooses;
    if (FX_CreateEData(Tag(), &created, GetDataPointer(), DataSizeSave(), kHostVersionWord) == 0)
        return false;
    _address = created;
    _SetEntryFlag(_entry, true);
    return true;
}

void __FCEntryDetail::_SetEntryFlag(FCNoteEntry* entry, bool state) {
    _SetEntryFlagBits(entry, kEntryNoteDetailFlag, state);
}
