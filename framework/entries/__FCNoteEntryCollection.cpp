#include "framework/entries/__FCNoteEntryCollection.h"

#include <cstring>

#include "hostapi/FXWrappers.h"

bool __FCNoteEntryCollection::_CopyEntries(EXTGF2005a* source, EXTGF2005a* target) {
    if (source == nullptr || target == nullptr || source == target) return false;
    const int count = source->entryCount > 0 && source->entries != nullptr ? source->entryCount : 0;
    if (target->entryCount > 0) FX_DeleteEXENTRY(target, 0, target->entryCount, kHostVersionWord);
    if (target->entryCount != 0) return false;
    if (count > 0) FX_InsertEXENTRY(target, 0, count, kHostVersionWord);
    // The frame is read again after each call: the host may have refused to make room, and
    // writing past its records would overrun the frame.
    if (target->entryCount != count || (count > 0 && target->entries == nullptr)) return false;
    for (int i = 0; i < count; ++i) {
        EXENTRY& to = target->entries[i];
        const uint32_t entryNumber = to.entryNumber;
        std::memcpy(&to, &source->entries[i], sizeof(EXENTRY));
        to.entryNumber = entryNumber;
        to.flags &= ~kEntryDetailFlagsMask;
        to.flags2 = static_cast<uint16_t>(to.flags2 & ~kEntryFlags2CopyClearedBit);
    }
    return true;
}

bool __FCNoteEntryCollection::_AppendFrameEntries(EXTGF2005a* frame, int16_t staff,
                                                  FCNoteEntry** previous) {
    if (!_RequireElement(frame->entryCount)) {
        ClearAll();
        return false;
    }
    for (int i = 0; i < frame->entryCount; ++i) {
        FCNoteEntry* entry = new FCNoteEntry(&frame->entries[i], frame, *previous, staff);
        if (entry == nullptr) {
            ClearAll();
            return false;
        }
        Add(entry);
        if (*previous != nullptr) (*previous)->_SetNext(entry);
        *previous = entry;
    }
    return true;
}
