/*
 * Keeps, for each serial, an undo and a redo stack of whole-document snapshots, each labelled with
 * a text. Committed pushes the document as it was before an edit and empties redo. Undo and Redo
 * each pop the top step, push the current document under the same text onto the opposite stack,
 * then restore the popped snapshot. A serial with no stacks counts as empty.
 */
#include "refhost/UndoHistory.h"

#include <utility>

namespace refhost {

void UndoHistory::Committed(uint64_t serial, const std::string& text, const Document& before) {
    Stacks& stacks = stacks_[serial];
    stacks.undo.push_back(Step{text, before});
    // A new commit drops every redoable step, because those steps no longer follow from the
    // current state.
    stacks.redo.clear();
}

bool UndoHistory::Undo(uint64_t serial, Document& document) {
    auto it = stacks_.find(serial);
    if (it == stacks_.end() || it->second.undo.empty()) return false;
    Stacks& stacks = it->second;
    Step step = std::move(stacks.undo.back());
    stacks.undo.pop_back();
    // The current document is saved before the restore, so Redo can bring it back.
    stacks.redo.push_back(Step{step.text, document});
    document.RestoreFrom(step.content);
    return true;
}

bool UndoHistory::Redo(uint64_t serial, Document& document) {
    auto it = stacks_.find(serial);
    if (it == stacks_.end() || it->second.redo.empty()) return false;
    Stacks& stacks = it->second;
    Step step = std::move(stacks.redo.back());
    stacks.redo.pop_back();
    stacks.undo.push_back(Step{step.text, document});
    document.RestoreFrom(step.content);
    return true;
}

int UndoHistory::UndoCount(uint64_t serial) const {
    auto it = stacks_.find(serial);
    return it == stacks_.end() ? 0 : static_cast<int>(it->second.undo.size());
}

int UndoHistory::RedoCount(uint64_t serial) const {
    auto it = stacks_.find(serial);
    return it == stacks_.end() ? 0 : static_cast<int>(it->second.redo.size());
}

std::vector<std::string> UndoHistory::UndoTexts(uint64_t serial) const {
    std::vector<std::string> texts;
    auto it = stacks_.find(serial);
    if (it == stacks_.end()) return texts;
    // The texts come oldest first, since steps are pushed at the back.
    for (const Step& step : it->second.undo) texts.push_back(step.text);
    return texts;
}

void UndoHistory::Forget(uint64_t serial) {
    stacks_.erase(serial);
}

void UndoHistory::Clear() {
    stacks_.clear();
}

}  // namespace refhost
