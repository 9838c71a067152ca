// Record collections over detail records: __FCCollectionDetail is their base (it adds
// nothing); __FCCollectionNoInciDetail holds two-number records (__FCNoInciDetail elements)
// of one first number from a start second number up to the first missing one. The elements
// are owned by the collection. Host thread only.
#pragma once

#include "framework/collections/__FCCollectionData.h"

class __FCCollectionDetail : public __FCCollectionData {
public:
    const char* ClassName() override { return "__FCCollectionDetail"; }
};

class __FCCollectionNoInciDetail : public __FCCollectionDetail {
public:
    const char* ClassName() override { return "__FCCollectionNoInciDetail"; }
    // The records (first, start), (first, start + 1), ... up to the first missing one.
    virtual void LoadAllForItem(unsigned short first, unsigned short start);
};
