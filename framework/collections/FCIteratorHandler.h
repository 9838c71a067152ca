// The callback object of every walk. A caller derives from it, overrides what it needs and
// hands it to a collection or browser; the caller owns it and walks never delete it. Objects
// handed to Iterate/IterateIndex/Match/Compare belong to the walker and are valid only during
// that call. Host thread only.
#pragma once

#include "framework/core/__FCBase.h"

class FCIteratorHandler : public __FCBase {
public:
    FCIteratorHandler() = default;

    const char* ClassName() override { return "FCIteratorHandler"; }
    // Visits one object; false stops the walk (and that object is not counted).
    virtual bool Iterate(__FCBase* object);
    // Visits one object with its slot index; false stops the walk.
    virtual bool IterateIndex(__FCBase* object, int index);
    // Whether this object is the one sought.
    virtual bool Match(__FCBase* object);
    // Greater than 0 when `a` is to stand after `b`; 0 or less otherwise.
    virtual int Compare(__FCBase* a, __FCBase* b);
    // Framing of record-browser walks: called before anything else; false ends the walk.
    virtual bool PreProcess();
    // Called once the first object was found, before it is visited; false visits nothing.
    virtual bool PreProcessIfExist();
    // Ends every walk whose PreProcess answered true.
    virtual void PostProcess();
    // Called after the visits when PreProcessIfExist was called and answered true.
    virtual void PostProcessIfExist();

    // Tells a note-entry browser to save each cell back to the host after visiting it.
    void SetSaveAfterIterate(bool state) { _saveAfterIterate = state; }
    bool GetSaveAfterIterate() const { return _saveAfterIterate; }

private:
    bool _saveAfterIterate = false;  // a plain handler only reads the document
};
