// A record collection over item-and-inci records (__FCInciOther elements): all incis of one
// item, loaded, deleted from the document or written back as that item's records. The
// elements are owned by the collection. Host thread only.
#pragma once

#include "framework/collections/__FCCollectionData.h"
#include "framework/core/__FCOther.h"

class __FCCollectionInciOther : public __FCCollectionData {
public:
    const char* ClassName() override { return "__FCCollectionInciOther"; }
    // Deletes incis n-1 down to 0 of the item; true when all were deleted (also when none).
    virtual bool DeleteDataForItem(unsigned short item);
    // Every inci of the item from 0 up to the first missing one (replaces the content).
    virtual void LoadAllForItem(unsigned short item);
    // The item's records become the elements, as incis 0, 1, ... in collection order.
    virtual bool SaveAllForItem(unsigned short item);

protected:
    // The working element as an item-and-inci record; null (and nothing leaked) otherwise.
    __FCInciOther* _CreateInciElement();
};
