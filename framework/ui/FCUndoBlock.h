// Undoable edit blocks: FCUndoBlock runs the work of a __FCUndoBlockHandler inside one host
// edit, so that the host can undo it as one step under the given text; the edit is committed
// when the work answers true and rolled back otherwise. Nothing is kept between calls; an
// edit opened by Execute is closed by it before it returns. Host thread only.
#pragma once

#include "framework/core/__FCBase.h"

class FCString;

class __FCUndoBlockHandler : public __FCBase {
public:
    const char* ClassName() override { return "__FCUndoBlockHandler"; }
    // The work of the block; true keeps its changes, false rolls them back.
    virtual bool ExecuteBlock() = 0;
};

class FCUndoBlock : public __FCBase {
public:
    // The undo text used when none is given.
    static constexpr const char* kDefaultUndoText = "Plug-in Edit";

    const char* ClassName() override { return "FCUndoBlock"; }
    // Opens a host edit named `undoText`, runs the handler and commits or cancels the edit.
    // Answers what the handler answered; false without calling it when the handler is null
    // (no edit is opened) or the host refuses the edit (the module's edit depth is as before).
    bool Execute(__FCUndoBlockHandler* handler, FCString* undoText);
};
