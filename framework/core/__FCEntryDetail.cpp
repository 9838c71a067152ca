#include "framework/core/__FCEntryDetail.h"

#include <cstring>

#include "framework/entries/FCNote.h"
#include "framework/entries/FCNoteEntry.h"

namespace {
constexpr uint16_t kHostChooses = 0xFFFF;
// Every entry detail record fits in this; a larger request is cut to it.
constexpr int32_t kModScratchSize = 208;

uint32_t EntryNumberOf(const FCNoteEntry* entry) {
    return entry != nullptr ? entry->GetEntryNumber() : 0;
}
}  // namespace

uint32_t __FCEntryDetail::GetEntryNumber() const {
    uint32_t number;
    std::memcpy(&number, &_address, sizeof number);
    return number;
}

void __FCEntryDetail::_SetAddressEntryNumber(uint32_t number) {
    std::memcpy(&_address, &number, sizeof number);
}

void __FCEntryDetail::SetNoteEntry(FCNoteEntry* entry) {
    _entry = entry;
    _SetAddressEntryNumber(EntryNumberOf(entry));
}

bool __FCEntryDetail::Load(long entry, short inci) {
    _SetAddressEntryNumber(static_cast<uint32_t>(entry));
    _address.inci = static_cast<uint16_t>(inci);
    return LoadDataBlock();
}

bool __FCEntryDetail::LoadFirst() {
    if (_entry == nullptr) return false;
    return Load(static_cast<long>(EntryNumberOf(_entry)), 0);
}

bool __FCEntryDetail::LoadNext() {
    const uint16_t inci = _address.inci;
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

void __FCEntryDetail::_SetEntryFlagBits(FCNoteEntry* entry, uint32_t mask, bool state) {
    EXENTRY* record = entry != nullptr ? entry->_GetEntryRecord() : nullptr;
    if (record == nullptr) return;
    unsigned long flags = record->flags;
    Set32BitFlag(&flags, mask, state);
    record->flags = static_cast<uint32_t>(flags);
}

bool __FCEntryDetail::_HasAnyMod(FCNote* note) {
    if (note == nullptr) return false;
    EnigmaAddress address{};
    const uint32_t number = note->_GetEntryNumber();
    std::memcpy(&address, &number, sizeof number);
    uint8_t scratch[kModScratchSize];
    int32_t size = DataSizeLoad();
    if (size > kModScratchSize) size = kModScratchSize;
    if (size < 0) size = 0;
    return FX_LoadEData(Tag(), &address, scratch, &size, kHostVersionWord) != 0;
}
