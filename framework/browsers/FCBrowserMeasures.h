// The measure browser: walks the document's measure records with one working FCMeasure,
// reloaded measure by measure. The measure handed to a handler lives only for that call; one
// answered by FindFirst or LoadAnElement belongs to the caller. Host thread only.
#pragma once

#include "framework/browsers/__FCBrowserNoInciOther.h"

class FCBrowserMeasures : public __FCBrowserNoInciOther {
public:
    const char* ClassName() override { return "FCBrowserMeasures"; }
    // A new, unloaded FCMeasure; the caller owns it.
    __FCBaseData* CreateAnObject() override;
};
