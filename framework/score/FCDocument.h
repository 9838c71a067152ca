// Open documents of the host: FCDocument names one by the host's document number and reads its
// path; FCDocuments lists them and runs a handler with each made current, inside one undoable
// host edit per document, restoring the previously current document after each visit. No
// host records. The collection owns its documents; the path GetPath answers is owned by the
// document and valid until the next GetPath or its destruction. Host thread only.
#pragma once

#include "framework/collections/__FCCollection.h"

class FCIteratorHandler;

class FCDocument : public __FCBase {
public:
    static constexpr int kPathSize = 260;

    explicit FCDocument(short documentID) : _documentID(documentID) {}

    const char* ClassName() override { return "FCDocument"; }

    short GetID() const { return _documentID; }
    // The document that was current before a scoped visit; 0 outside one.
    short _GetSavedDocumentID() const { return _savedDocumentID; }
    void _SetSavedDocumentID(short document) { _savedDocumentID = document; }

    // The document's file path as the host gives it (empty when it gives none); always
    // 0-terminated within its 260 bytes.
    const char* GetPath();

private:
    short _documentID;
    short _savedDocumentID = 0;
    char _path[kPathSize] = {};
};

class FCDocuments : public __FCCollection {
public:
    // The undo text of the edits when none is given.
    static constexpr const char* kDefaultEditText = "Plug-in Edit";

    const char* ClassName() override { return "FCDocuments"; }

    // Lists the open documents in the host's order, until the host answers 0 or names a
    // document already listed.
    void LoadAll();
    // Visits the documents in order. Each is made current and its visit runs inside a host
    // edit named `editText` (kDefaultEditText when null); the edit is ended only when the host
    // opened it, and the previous document is made current again afterwards. A document the
    // host cannot make current is skipped (no edit, no visit). Stops after a visit that
    // answers false; answers the number of visits that answered true (0 for a null handler).
    int ForEachWithScope(FCIteratorHandler* handler, const char* editText);

    FCDocument* GetItemAt(int index) const {
        return static_cast<FCDocument*>(__FCCollection::GetItemAt(index));
    }
};
