// The base of record browsers over records numbered by item alone (measures, staves, ...):
// adds a walk from a given item number, a single load by item number and a count of the
// records. CreateAnObject must make a __FCNoInciOther; objects of any other kind load nothing.
// Host thread only.
#pragma once

#include "framework/browsers/__FCBrowserBaseData.h"

class __FCNoInciOther;

class __FCBrowserNoInciOther : public __FCBrowserBaseData {
public:
    const char* ClassName() override { return "__FCBrowserNoInciOther"; }

    // The record with this item number, loaded, which the caller owns; null when it does not
    // load.
    __FCNoInciOther* LoadAnElement(unsigned short item);
    // Visits the record with this item number and every later one, without pre- or
    // post-processing; answers the number of visits the handler accepted (0 when the item
    // does not load or without a handler).
    int ToEndFrom(unsigned short item, FCIteratorHandler* handler);
    // The number of records from item 1 on; 0 when item 1 does not exist.
    int GetCount();
};
