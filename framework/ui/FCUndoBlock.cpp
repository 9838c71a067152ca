#include "framework/ui/FCUndoBlock.h"

#include "framework/text/FCString.h"
#include "hostapi/FXWrappers.h"

bool FCUndoBlock::Execute(__FCUndoBlockHandler* handler, FCString* undoText) {
    if (handler == nullptr) return false;
    const char* text = undoText != nullptr ? undoText->GetCString() : kDefaultUndoText;
    if (FX_StartFinaleEdit(text, kHostVersionWord) == 0) {
        // The binding layer counted the edit before the host refused it: no edit is open, so
        // a later end or cancel must not close one that some caller opened.
        if (FinaleEditDepth > 0) --FinaleEditDepth;
        return false;
    }
    const bool keep = handler->ExecuteBlock();
    if (keep)
        FX_EndFinaleEdit(kHostVersionWord);
    else
        FX_CancelFinaleEdit(kHostVersionWord);
    return keep;
}
