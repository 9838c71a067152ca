#include "framework/entries/__FCEntryDetailNoteID.h"

#include <cstring>

#include "framework/entries/FCNote.h"

namespace {
constexpr uint16_t kHostChooses = 0xFFFF;
// Incis are signed 16-bit: a scan ends after the last positive one, even when the host
// answers every load.
constexpr int kLastInci = 0x7FFF;

EnigmaAddress EntryAddress(uint32_t entryNumber, int inci) {
    EnigmaAddress address{};
    std::memcpy(&address, &entryNumber, sizeof entryNumber);
    address.inci = static_cast<uint16_t>(inci);
    return address;
}
}  // namespace

int __FCEntryDetailNoteID::_ScanForNoteID(FCNote* note) {
    if (note == nullptr) return -1;
    const uint32_t entryNumber = note->_GetEntryNumber();
    if (entryNumber == 0) return -1;
    const short id = note->GetNoteID();
    int32_t room = DataSizeLoad();
    if (room > kScanBufferSize) room = kScanBufferSize;
    if (room < 0) room = 0;
    alignas(8) uint8_t buffer[kScanBufferSize];
    for (int inci = 0; inci <= kLastInci; ++inci) {
        EnigmaAddress address = EntryAddress(entryNumber, inci);
        int32_t size = room;
        std::memset(buffer, 0, sizeof buffer);
        if (FX_LoadEData(Tag(), &address, buffer, &size, EnigmaVersion()) == 0) return -1;
        if (_MatchesNoteID(buffer, id)) return inci;
    }
    return -1;
}

bool __FCEntryDetailNoteID::SaveAt(FCNote* note) {
    if (note == nullptr) return false;
    const uint32_t entryNumber = note->_GetEntryNumber();
    // Entry number 0 names no record: the host has not numbered the entry yet.
    if (entryNumber == 0) return false;
    const int inci = _ScanForNoteID(note);
    _SetNoteID(note->GetNoteID());
    // A blank object has nothing to write (as for every save of a record object).
    if (GetDataPointer() == nullptr || DataSizeSave() <= 0) return false;
    EnigmaAddress address = EntryAddress(entryNumber, inci < 0 ? kHostChooses : inci);
    const bool saved =
        inci < 0
            ? FX_CreateEData(Tag(), &address, GetDataPointer(), DataSizeSave(), kHostVersionWord) !=
                  0
            : FX_SaveEData(Tag(), &address, GetDataPointer(), DataSizeSave(), EnigmaVersion()) != 0;
    if (!saved) return false;
    _address = address;  // a create leaves the chosen inci in it
    _SetNoteFlag(note, true);
    return true;
}

bool __FCEntryDetailNoteID::EraseAt(FCNote* note) {
    if (note == nullptr) return false;
    const uint32_t entryNumber = note->_GetEntryNumber();
    if (entryNumber == 0) return false;
    const int inci = _ScanForNoteID(note);
    // Without a record there is nothing to delete; the host is not asked about inci -1.
    if (inci < 0) return false;
    EnigmaAddress address = EntryAddress(entryNumber, inci);
    if (FX_DeleteEData(Tag(), &address, EnigmaVersion()) == 0) return false;
    if (!_HasAnyMod(note)) _SetNoteFlag(note, false);
    _address = EntryAddress(entryNumber, -1);
    return true;
}
