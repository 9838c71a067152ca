#include "framework/score/FCDocument.h"

#include <cstring>
#include <set>

#include "framework/collections/FCIteratorHandler.h"
#include "hostapi/FXWrappers.h"

namespace {

short CurrentDocument() {
    return static_cast<short>(FX_GetCurrentEnigmaDocument(kHostVersionWord));
}

// Makes the document current; true when it is current afterwards (a host that answers 0 for
// a document that was current already still counts).
bool MakeCurrent(short document) {
    FX_SetCurrentEnigmaDocument(document, kHostVersionWord);
    return CurrentDocument() == document;
}

}  // namespace

const char* FCDocument::GetPath() {
    std::memset(_path, 0, sizeof(_path));
    FX_GetDocumentPath(_documentID, _path, kHostVersionWord);
    _path[kPathSize - 1] = '\0';
    return _path;
}

void FCDocuments::LoadAll() {
    ClearAll();
    // A host that names a document twice would otherwise be asked forever.
    std::set<short> listed;
    short document = static_cast<short>(FX_GetNextEnigmaDocument(0, kHostVersionWord));
    while (document != 0 && listed.insert(document).second) {
        Add(new FCDocument(document));
        document = static_cast<short>(FX_GetNextEnigmaDocument(document, kHostVersionWord));
    }
}

int FCDocuments::ForEachWithScope(FCIteratorHandler* handler, const char* editText) {
    if (handler == nullptr) return 0;
    const char* text = editText != nullptr ? editText : kDefaultEditText;
    int visits = 0;
    for (int i = 0; i < GetCount(); ++i) {
        FCDocument* document = GetItemAt(i);
        if (document == nullptr) continue;
        const short saved = CurrentDocument();
        // One document's work must never land in another: skip what cannot be made current.
        if (!MakeCurrent(document->GetID())) {
            if (CurrentDocument() != saved) FX_SetCurrentEnigmaDocument(saved, kHostVersionWord);
            continue;
        }
        document->_SetSavedDocumentID(saved);
        const bool opened = FX_StartFinaleEdit(text, kHostVersionWord) != 0;
        // The binding layer counts an edit before the host answers: a refused one is not open,
        // and ending it would close an edit some caller opened.
        if (!opened && FinaleEditDepth > 0) --FinaleEditDepth;
        const bool goOn = handler->Iterate(document);
        if (opened) FX_EndFinaleEdit(kHostVersionWord);
        FX_SetCurrentEnigmaDocument(document->_GetSavedDocumentID(), kHostVersionWord);
        document->_SetSavedDocumentID(0);
        if (!goOn) break;
        ++visits;
    }
    return visits;
}
