#include "framework/entries/__FCNoteEntryCollection.h"

#include <cstring>

#include "hostapi/FXWrappers.h"

void __FCNoteEntryCollection::_CopyEntries(EXTGF2005a* source, EXTGF2005a* target) {
    if (source == nullptr || target == nullptr || source == target) return;
    FX_DeleteEXENTRY(target, 0, target->entryCount, kHostVersionWord);
    const int count = source->entryCount > 0 ? source->entryCount : 0;
    FX_InsertEXENTRY(target, 0, count, kHostVersionWord);
    // The host may have answered fewer records than asked; copy only what both hold.
    const int copies = count < target->entryCount ? count : target->entryCount;
    for (int i = 0; i < copies; ++i) {
        EXENTRY& to = target->entries[i];
        const uint32_t entryNumber = to.entryNumber;
        std::memcpy(&to, &source->entries[i], sizeof(EXENTRY));
        to.entryNumber = entryNumber;
        to.flags &= ~kEntryDetailFlagsMask;
        to.flags2 = static_cast<uint16_t>(to.flags2 & ~kEntryFlags2CopyClearedBit);
    }
}
