// The common base of every owner of entry objects (entry cells, entry layers, plain entry
// lists): a collection that holds only FCNoteEntry objects and deletes them with itself.
// Entry objects point into frames that the concrete owner keeps loaded. Host thread only.
#pragma once

#include "framework/collections/__FCCollection.h"
#include "framework/entries/FCNoteEntry.h"
#include "hostapi/EnigmaLayouts.h"

class __FCNoteEntryCollection : public __FCCollection {
public:
    // ClassName stays the collection's: this base is not a class of its own to callers.
    // The entry at `index`, or null.
    FCNoteEntry* GetItemAt(int index) const {
        return static_cast<FCNoteEntry*>(__FCCollection::GetItemAt(index));
    }

    // Makes `target` hold copies of `source`'s entry records: the target's records are
    // replaced by as many new ones, each taking the source record's bytes but keeping its own
    // entry number, with the detail flags and the second-flags copy bit cleared. Both frames
    // stay owned by the caller; entry objects pointing into `target` are stale afterwards.
    // Answers whether the target holds the copies: false when the host did not empty the
    // target or make room for every copy (the target is then not to be saved), for a null
    // frame, or for a frame copied onto itself (nothing done).
    bool _CopyEntries(EXTGF2005a* source, EXTGF2005a* target);

protected:
    // Deletes every element and empties the collection, as ClearAll does (the array and the
    // capacity stay). An element that is exactly an FCNoteEntry, as every one a frame setup
    // makes, is destroyed without the virtual call: owners delete them by the thousand in a
    // walk. Any other element, the object of a class derived from FCNoteEntry included, goes
    // through its own virtual destructor.
    void _DeleteEntries();
    // Whether every element is a bare object of exactly the class FCNoteEntry
    // (FCNoteEntry::_IsBare), fit to be made anew for another record.
    bool _AllEntriesBare() const;
    // Deletes the elements from slot `index` up (the collection then holds `index`).
    void _DeleteEntriesFrom(int index);
    // Appends one entry object per record of `frame` (of staff number `staff`), each linked
    // after *previous, which then names the last one (null: the first starts a chain). Room
    // for the whole frame is made first: an Add that cannot grow deletes what it was given,
    // and a neighbour must never be linked to an entry the collection does not hold. False,
    // with every entry object deleted and the collection emptied, when memory runs out.
    // With `reuse`: the elements from slot *reuse up to slot `reuseEnd` are bare entry objects
    // of an earlier setup (see _AllEntriesBare); they are made anew for the first records, in
    // slot order, *reuse counting them, and objects are made only for the records after them.
    bool _AppendFrameEntries(EXTGF2005a* frame, int16_t staff, FCNoteEntry** previous,
                             int* reuse = nullptr, int reuseEnd = 0);
    // After frames went through a wrapper that cleans them (FX_SaveTGF, FX_InsertEXENTRY,
    // FX_DeleteEXENTRY): the note objects of every entry of `frame` (of every entry, for
    // null) follow its record again (FCNoteEntry::_FollowCleanedRecord). One pass over the
    // entries.
    void _FollowCleanedRecords(const EXTGF2005a* frame);
};
