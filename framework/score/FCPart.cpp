/*
 * Reads the linked parts of the current document from the host. FCParts::LoadAll walks the host's
 * chain of part IDs from part 0 and wraps each ID as an FCPart. GetCurrent finds the listed part
 * that the host calls current. ForEachWithScope makes each part current around one handler call.
 * Each part's saved ID links the switch before a visit to the restore after it, and it is -1
 * between visits.
 */
#include "framework/score/FCPart.h"

#include <cstdint>
#include <set>

#include "framework/collections/FCIteratorHandler.h"
#include "framework/core/FrameworkVersion.h"
#include "hostapi/FXWrappers.h"

namespace {

// Ends the host's chain of part IDs, and marks a part that holds no saved part ID.
constexpr short kNoPart = -1;

short CurrentDocument() {
    return static_cast<short>(FX_GetCurrentEnigmaDocument(kHostVersionWord));
}

short CurrentPart() {
    return static_cast<short>(FX_GetCurrentPartID(kHostVersionWord));
}

}  // namespace

bool FCPart::IsIdentical(__FCBase* other) {
    auto* part = dynamic_cast<FCPart*>(other);
    return part != nullptr && part->_partID == _partID && part->_documentID == _documentID;
}

FCString* FCPart::GetName() {
    if (RunningFinaleVersion <= kLastVersionWithoutPartNames) {
        _name.SetCString("Not available (due to a bug)");
        return &_name;
    }
    const int32_t address = FX_GetPartName(_partID, kHostVersionWord);
    const char* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(address));
    _name.SetCString(text != nullptr ? text : "");
    return &_name;
}

void FCParts::LoadAll() {
    ClearAll();
    const short document = CurrentDocument();
    // A host that names a part twice would otherwise be asked forever.
    std::set<short> listed;
    short part = 0;
    // insert(...).second is false for a repeat, so a host answering 0, 3, 5, 3 lists parts 0, 3
    // and 5.
    while (part != kNoPart && listed.insert(part).second) {
        Add(new FCPart(part, document));
        part = static_cast<short>(FX_GetNextPartID(part, kHostVersionWord));
    }
}

FCPart* FCParts::GetCurrent() {
    const short current = static_cast<short>(FX_GetCurrentPartID(kHostVersionWord));
    const short document = CurrentDocument();
    for (int i = 0; i < GetCount(); ++i) {
        FCPart* part = GetItemAt(i);
        // The document must match as well, because a part number alone does not tell documents
        // apart.
        if (part != nullptr && part->GetID() == current && part->GetDocumentID() == document)
            return part;
    }
    return nullptr;
}

int FCParts::ForEachWithScope(FCIteratorHandler* handler) {
    if (handler == nullptr) return 0;
    int visits = 0;
    for (int i = 0; i < GetCount(); ++i) {
        FCPart* part = GetItemAt(i);
        if (part == nullptr) continue;
        // The switch happens only for a part of the current document that has no saved ID yet; any
        // other part is visited under whatever part is current.
        if (part->GetDocumentID() == CurrentDocument() && part->_GetSavedPartID() == kNoPart) {
            const short saved = CurrentPart();
            part->_SetSavedPartID(saved);
            FX_SetCurrentPartID(part->GetID(), kHostVersionWord);
            // One part's work must never land in another: a part the host did not make
            // current is skipped (no visit), and whatever the host switched to is undone.
            if (CurrentPart() != part->GetID()) {
                if (CurrentPart() != saved) FX_SetCurrentPartID(saved, kHostVersionWord);
                part->_SetSavedPartID(kNoPart);
                continue;
            }
        }
        const bool goOn = handler->Iterate(part);
        // Restores only what this visit saved, then resets the saved ID to -1 so that a later
        // visit can switch again.
        if (part->_GetSavedPartID() != kNoPart && part->GetDocumentID() == CurrentDocument()) {
            FX_SetCurrentPartID(part->_GetSavedPartID(), kHostVersionWord);
            part->_SetSavedPartID(kNoPart);
        }
        if (!goOn) break;
        // Counts only visits that answered true, because a false answer breaks out before this
        // line.
        ++visits;
    }
    return visits;
}
