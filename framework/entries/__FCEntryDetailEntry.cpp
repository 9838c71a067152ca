// The part of __FCEntryDetail that reads its connected entry or a note. The entry detail base
// sits in the core, below the entries; these methods are defined here, with FCNoteEntry.
#include <cstring>

#include "framework/core/__FCEntryDetail.h"
#include "framework/entries/FCNote.h"
#include "framework/entries/FCNoteEntry.h"

namespace {
// Every entry detail record fits in this; a larger request is cut to it.
constexpr int32_t kModScratchSize = 208;

uint32_t EntryNumberOf(const FCNoteEntry* entry) {
    return entry != nullptr ? entry->GetEntryNumber() : 0;
}
}  // namespace

void __FCEntryDetail::SetNoteEntry(FCNoteEntry* entry) {
    _entry = entry;
    _SetAddressEntryNumber(EntryNumberOf(entry));
}

bool __FCEntryDetail::LoadFirst() {
    if (_entry == nullptr) return false;
    return Load(static_cast<long>(EntryNumberOf(_entry)), 0);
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
