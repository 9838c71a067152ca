// The reference host's undo history: one undo stack and one redo stack per open document.
// Ending an edit that is the outermost open edit on its document keeps the document as it
// was when that edit started (with the edit's undo text) on the document's undo stack;
// Undo brings that content back and keeps the undone content for Redo; a new step empties the
// redo stack. Restoring keeps the document's entry-number counter (numbers handed out are
// never handed out again). The reference host owns the history (ReferenceHost::Undo and the
// other calls act on it); it is emptied by Reset and forgets a document when it is closed.
// Host thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "refhost/Document.h"

namespace refhost {

class UndoHistory {
public:
    // A committed edit of the document with this serial: `before` is its content when the
    // edit started.
    void Committed(uint64_t serial, const std::string& text, const Document& before);
    // Undoes the latest step of the document into `document`; false when there is none.
    bool Undo(uint64_t serial, Document& document);
    // Redoes the latest undone step; false when there is none.
    bool Redo(uint64_t serial, Document& document);
    int UndoCount(uint64_t serial) const;
    int RedoCount(uint64_t serial) const;
    // Undo texts from the oldest step to the latest.
    std::vector<std::string> UndoTexts(uint64_t serial) const;
    void Forget(uint64_t serial);
    void Clear();

private:
    struct Step {
        std::string text;
        Document content;  // what Undo (or Redo) restores
    };
    struct Stacks {
        std::vector<Step> undo;
        std::vector<Step> redo;
    };
    std::map<uint64_t, Stacks> stacks_;
};

}  // namespace refhost
