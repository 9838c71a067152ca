// The base of browsers: walkers of host data that load one object at a time, hand it to an
// iterator handler and move on, without keeping the objects in a collection. Every object a
// browser hands out belongs to the browser and lives only for that handler call.
// Host thread only.
#pragma once

#include "framework/collections/__FCIteratorBase.h"

class __FCBrowserBase : public __FCIteratorBase {
public:
    const char* ClassName() override { return "__FCBrowserBase"; }
};
