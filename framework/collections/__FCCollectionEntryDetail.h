// A record collection over the detail records of one entry (__FCEntryDetail elements, incis
// 0, 1, ...). The connected entry is not owned; it and its frame must stay loaded while the
// collection loads. The elements are owned by the collection. Host thread only.
#pragma once

#include "framework/collections/__FCCollectionData.h"

class FCNoteEntry;

class __FCCollectionEntryDetail : public __FCCollectionData {
public:
    const char* ClassName() override { return "__FCCollectionEntryDetail"; }
    // Every detail record of the connected entry. Without an entry, a record or an entry
    // number the collection is left as it was.
    void LoadAll() override;

    void SetNoteEntry(FCNoteEntry* entry) { _entry = entry; }
    FCNoteEntry* GetNoteEntry() const { return _entry; }

    // Deletes the element's record from the document and removes the element (which is not
    // deleted: whoever holds a pointer to it owns it); later elements' incis move down by one.
    // Answers whether elements remain; false, with nothing changed, for an index outside.
    bool DestroyItemAt(int index);

private:
    FCNoteEntry* _entry = nullptr;
};
