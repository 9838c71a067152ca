// The abstract base of everything that can be walked with an iterator handler: collections
// and browsers. It holds nothing; the handler passed to a walk stays owned by the caller.
// Host thread only.
#pragma once

#include "framework/core/__FCBase.h"

class FCIteratorHandler;

class __FCIteratorBase : public __FCBase {
public:
    const char* ClassName() override { return "__FCIteratorBase"; }
    // Visits the objects in order; answers the number of visits the handler accepted.
    virtual int ForEach(FCIteratorHandler* handler) = 0;
    // The first object the handler's Match accepts, or null. Owned by the walked object.
    virtual __FCBase* FindFirst(FCIteratorHandler* handler) = 0;
};
