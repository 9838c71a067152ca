// The articulation cache and articulation copying of FCNoteEntry (FCNoteEntry.h).
#include <memory>

#include "framework/entries/FCArticulations.h"
#include "framework/entries/FCNoteEntry.h"

namespace {
// The highest inci a copy may be saved under; AddArticulations stops before passing it.
constexpr int kLastInci = 0x7FFF;  // incis are signed 16-bit
}  // namespace

void FCNoteEntry::_DeleteArticulationCache() {
    delete _articulations;
    _articulations = nullptr;
}

// An empty load leaves any earlier cache in place rather than replacing it.
void FCNoteEntry::CacheArticulations() {
    FCArticulations* loaded = new FCArticulations();
    loaded->SetNoteEntry(this);
    loaded->LoadAll();
    if (loaded->GetCount() == 0) {
        delete loaded;
        return;
    }
    delete _articulations;
    _articulations = loaded;
}

int FCNoteEntry::AddArticulations(FCNoteEntry* source, bool skip_existing) {
    if (source == nullptr || _entry == nullptr || GetEntryNumber() == 0) return 0;
    const uint32_t number = GetEntryNumber();

    FCArticulations own;
    own.SetNoteEntry(this);
    own.LoadAll();
    const int n = own.GetCount();

    // Without a cache on the source, a temporary list is loaded, and the unique_ptr frees it on
    // return.
    std::unique_ptr<FCArticulations> loaded;
    const FCArticulations* from = source->_articulations;
    if (from == nullptr) {
        loaded.reset(new FCArticulations());
        loaded->SetNoteEntry(source);
        loaded->LoadAll();
        from = loaded.get();
    }

    // The copies are clones: the source's objects keep addressing the source.
    int saved = 0;
    const int count = from->GetCount();
    // Copies take incis from n upward: with 3 articulations of its own, the entry gets its copies
    // at incis 3, 4, 5 and so on.
    for (int i = 0; i < count && n + saved <= kLastInci; ++i) {
        FCArticulation* original = from->GetItemAt(i);
        if (original == nullptr) continue;
        if (skip_existing && own.ContainsID(original->GetID())) continue;
        std::unique_ptr<__FCBaseData> made(original->CreateClone());
        auto* copy = static_cast<FCArticulation*>(made.get());
        if (copy == nullptr) continue;
        copy->SetNoteEntry(this);
        // A failed save leaves saved unchanged, so the next copy tries the same inci.
        if (copy->SaveAs(static_cast<long>(number), static_cast<short>(n + saved))) ++saved;
    }
    // The flag is only set, never cleared, here.
    if (saved > 0) _SetEntryFlag(kEntryArticulationFlag, true);
    return saved;
}
