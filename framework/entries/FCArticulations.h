// The articulations of one entry, inci 0 upward: an owning collection of FCArticulation clones
// of the host's records. The connected entry is not owned; it and its frame must stay loaded
// while the collection loads. An entry may keep one as its articulation cache. Host thread
// only.
#pragma once

#include "framework/collections/__FCCollectionEntryDetail.h"
#include "framework/entries/FCArticulation.h"

class FCArticulations : public __FCCollectionEntryDetail {
public:
    const char* ClassName() override { return "FCArticulations"; }
    __FCBaseData* CreateElement() override { return new FCArticulation(); }

    FCArticulation* GetItemAt(int index) const {
        return static_cast<FCArticulation*>(__FCCollectionEntryDetail::GetItemAt(index));
    }
    // Whether one of the articulations uses that articulation definition; false when empty.
    bool ContainsID(short id) const;
};
