// Linked parts of the current document (part 0 is the score): FCPart names one part of one
// document, FCParts lists the parts of the current document and runs a handler with each part
// made current in turn, restoring the part that was current after each visit. No host
// records: every value comes from host functions. The collection owns its parts; the name
// GetName answers is owned by the part and valid until the next GetName or its destruction.
// Host thread only.
#pragma once

#include <cstdint>

#include "framework/collections/__FCCollection.h"
#include "framework/text/FCString.h"

class FCIteratorHandler;

class FCPart : public __FCBase {
public:
    // Framework versions above this one have a working part name call.
    static constexpr uint32_t kLastVersionWithoutPartNames = 0x10FFFFFF;

    FCPart(short partID, short documentID) : _partID(partID), _documentID(documentID) {}

    const char* ClassName() override { return "FCPart"; }
    // The same part of the same document; false for null and for objects of other classes.
    bool IsIdentical(__FCBase* other) override;

    short GetID() const { return _partID; }
    short GetDocumentID() const { return _documentID; }
    // The part that was current before a scoped visit; -1 outside one.
    short _GetSavedPartID() const { return _savedPartID; }
    void _SetSavedPartID(short part) { _savedPartID = part; }

    // The host's name of the part (empty when the host gives none), or "Not available (due to
    // a bug)" on hosts whose part name call is unusable; no host call then.
    FCString* GetName();

private:
    FCString _name;
    short _partID;
    short _documentID;
    short _savedPartID = -1;
};

class FCParts : public __FCCollection {
public:
    const char* ClassName() override { return "FCParts"; }

    // Lists the parts of the current document from part 0 in the host's order, until the host
    // answers -1 or names a part already listed.
    void LoadAll();
    // The listed part that is current in the current document; null when none is. Owned by
    // the collection.
    FCPart* GetCurrent();
    // Visits the parts in order, each of the current document made current for its visit and
    // the previous part restored after it; a part of the current document that the host does
    // not make current is skipped (no visit). Parts of another document are visited without a
    // switch. Stops after a visit that answers false. Answers the number of visits that
    // answered true (0 for a null handler).
    int ForEachWithScope(FCIteratorHandler* handler);

    FCPart* GetItemAt(int index) const {
        return static_cast<FCPart*>(__FCCollection::GetItemAt(index));
    }
};
