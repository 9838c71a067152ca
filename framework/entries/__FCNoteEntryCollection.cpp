#include "framework/entries/__FCNoteEntryCollection.h"

#include <cstring>
#include <typeinfo>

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

namespace {

// Deletes an element. One that is exactly an FCNoteEntry, as every one a frame setup makes, is
// destroyed without the virtual call: owners delete them by the thousand in a walk. Any other
// goes through its own virtual destructor.
void DeleteElement(__FCBase* element) {
    if (element == nullptr) return;
    if (typeid(*element) == typeid(FCNoteEntry)) {
        // The exact class is known: its own destructor and its own deallocation, named.
        FCNoteEntry* entry = static_cast<FCNoteEntry*>(element);
        entry->FCNoteEntry::~FCNoteEntry();
        FCNoteEntry::operator delete(entry, sizeof(FCNoteEntry));
    } else {
        delete element;
    }
}

}  // namespace

void __FCNoteEntryCollection::_DeleteEntries() {
    // The count is read at every step, as ClearAll reads it: a destructor of a derived
    // element is caller code.
    for (int i = 0; i < GetCount(); ++i) DeleteElement(__FCCollection::GetItemAt(i));
    _ForgetElements();
}

bool __FCNoteEntryCollection::_AllEntriesBare() const {
    for (int i = 0; i < GetCount(); ++i) {
        const __FCBase* element = _ElementAt(i);
        if (element == nullptr || typeid(*element) != typeid(FCNoteEntry)) return false;
        if (!static_cast<const FCNoteEntry*>(element)->_IsBare()) return false;
    }
    return true;
}

void __FCNoteEntryCollection::_DeleteEntriesFrom(int index) {
    // From the last one down: each removal is then at the end and moves nothing.
    for (int last = GetCount() - 1; last >= index && last >= 0; last = GetCount() - 1) {
        __FCBase* element = __FCCollection::GetItemAt(last);
        DeleteItemAt(last);
        DeleteElement(element);
    }
}

bool __FCNoteEntryCollection::_AppendFrameEntries(EXTGF2005a* frame, int16_t staff,
                                                  FCNoteEntry** previous, int* reuse,
                                                  int reuseEnd) {
    // Nothing below touches the frame: its count and records are read once.
    const int count = frame->entryCount;
    EXENTRY* const records = frame->entries;
    int next = reuse != nullptr ? *reuse : reuseEnd;
    const int reusable = reuseEnd - next;
    if (!_RequireElement(count - reusable)) {
        _DeleteEntries();
        *previous = nullptr;
        return false;
    }
    FCNoteEntry* last = *previous;
    for (int i = 0; i < count; ++i) {
        FCNoteEntry* entry;
        if (next < reuseEnd) {
            entry = static_cast<FCNoteEntry*>(_ElementAt(next++));  // below reuseEnd: held
            entry->_Remake(&records[i], frame, last, staff);
        } else {
            entry = new FCNoteEntry(&records[i], frame, last, staff);
            if (entry == nullptr) {
                _DeleteEntries();
                *previous = nullptr;
                return false;
            }
            Add(entry);  // room was made above: the Add cannot fail
        }
        if (last != nullptr) last->_SetNext(entry);
        last = entry;
    }
    if (reuse != nullptr) *reuse = next;
    *previous = last;
    return true;
}

void __FCNoteEntryCollection::_FollowCleanedRecords(const EXTGF2005a* frame) {
    for (int i = 0; i < GetCount(); ++i) {
        FCNoteEntry* entry = GetItemAt(i);
        if (entry == nullptr || (frame != nullptr && entry->_GetFrame() != frame)) continue;
        entry->_FollowCleanedRecord();
    }
}
