// Content equality of reference-host documents and of the record store, so that a test can
// say "the document is as it was" (after an undo, a cancelled edit or a refused command) and
// be told the first difference when it is not.
#include <cstring>
#include <sstream>

#include "refhost/Document.h"
#include "refhost/RecordStore.h"

namespace refhost {

namespace {

// Compares every byte of the object representation, so two values are equal only when all
// sizeof(T) bytes match, padding bytes included.
template <typename T>
bool SameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

std::string CellName(const CellAddress& cell) {
    std::ostringstream out;
    out << "staff " << cell.staff << " measure " << cell.measure << " layer " << cell.layer;
    return out.str();
}

std::string TagName(uint32_t tag) {
    std::ostringstream out;
    out << "tag 0x" << std::hex << tag;
    return out.str();
}

std::string KeyName(const RecordKey& key) {
    std::ostringstream out;
    out << "(" << key.word1 << "," << key.word2 << "," << key.inci << "," << key.word4 << ")";
    return out.str();
}

}  // namespace

// Checks run from the cheapest whole-field comparisons to the per-cell and per-extension walks,
// and the first mismatch found is the one answered.
std::string Document::DescribeDifference(const Document& other) const {
    if (orders_ != other.orders_) return "staff orders differ";
    if (measureDurations_ != other.measureDurations_) return "measures or their durations differ";
    if (staffDurations_ != other.staffDurations_) return "per-staff measure durations differ";
    if (maxLayers_ != other.maxLayers_ || layerShown_ != other.layerShown_)
        return "layer settings differ";

    // Cells, by staff, measure and layer: a cell without entries is the same as no cell.
    std::string difference;
    int filled = 0;
    // ForEach keeps being called after a difference is found, so `filled` still counts every cell
    // this document holds; only the comparing stops.
    cells_.ForEach([&](int staff, int measure, int layer, const std::vector<EXENTRY>& entries) {
        ++filled;
        if (!difference.empty()) return;
        const CellAddress cell{staff, measure, layer};
        const std::vector<EXENTRY>* found = other.cells_.Find(staff, measure, layer);
        // Entries are compared by position, so the same records in another order count as a
        // difference.
        if (found == nullptr || found->size() != entries.size()) {
            difference = "entries of " + CellName(cell) + " differ in number";
            return;
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!SameBytes(entries[i], (*found)[i])) {
                std::ostringstream out;
                out << "entry " << i << " of " << CellName(cell) << " differs";
                difference = out.str();
                return;
            }
        }
    });
    if (!difference.empty()) return difference;
    int otherFilled = 0;
    other.cells_.ForEach([&](int, int, int, const std::vector<EXENTRY>&) { ++otherFilled; });
    // Every cell counted here was found in the other document with as many entries, so unequal
    // counts can only mean the other holds extra cells: for example, 3 cells here all matched, but
    // 4 there.
    if (filled != otherFilled) return "the other document has entries in more cells";

    // Tuplets by entry number; the stored entry index carries no meaning.
    int tupletEntries = 0;
    // Entries whose tuplet list is empty are skipped on both sides, so an empty list equals no
    // list.
    for (const auto& item : tuplets_) {
        if (item.second.empty()) continue;
        ++tupletEntries;
        std::ostringstream name;
        name << "tuplets of entry " << item.first;
        auto found = other.tuplets_.find(item.first);
        if (found == other.tuplets_.end() || found->second.size() != item.second.size())
            return name.str() + " differ in number";
        for (size_t i = 0; i < item.second.size(); ++i) {
            const EXTGFTUPLET& a = item.second[i].record;
            const EXTGFTUPLET& b = found->second[i].record;
            // Compares the tuplet number and every byte of the record after its first two, so
            // those two bytes may differ between documents that compare equal.
            if (item.second[i].number != found->second[i].number ||
                std::memcmp(reinterpret_cast<const uint8_t*>(&a) + 2,
                            reinterpret_cast<const uint8_t*>(&b) + 2, sizeof(a) - 2) != 0)
                return name.str() + " differ";
        }
    }
    int otherTupletEntries = 0;
    for (const auto& item : other.tuplets_)
        if (!item.second.empty()) ++otherTupletEntries;
    // As with cells, every entry counted here matched one in the other document, so a mismatch
    // means the other has more.
    if (tupletEntries != otherTupletEntries)
        return "the other document has tuplets on more entries";

    // The stored region bytes count only while a selection exists, so whatever selection_ holds
    // after it is cleared does not matter.
    if (hasSelection_ != other.hasSelection_ ||
        (hasSelection_ && !SameBytes(selection_, other.selection_)))
        return "selections differ";
    if (parts_ != other.parts_ || currentPart_ != other.currentPart_) return "parts differ";
    if (path_ != other.path_) return "paths differ";

    for (const auto& item : extensions_) {
        auto found = other.extensions_.find(item.first);
        const DocumentExtension* theirs =
            found == other.extensions_.end() ? nullptr : found->second.get();
        // A key whose pointer is null is skipped here; if the other document has a live extension
        // under that key, the second loop does not compare it either.
        if (!item.second) continue;
        std::string difference = item.second->DifferenceFrom(theirs);
        if (!difference.empty()) return item.first + ": " + difference;
    }
    // Extensions found only in the other document are compared against null, which stands for an
    // empty extension; only the ones that differ from empty count.
    for (const auto& item : other.extensions_) {
        if (!item.second || extensions_.count(item.first) != 0) continue;
        std::string difference = item.second->DifferenceFrom(nullptr);
        if (!difference.empty()) return item.first + ": " + difference;
    }
    return "";
}

std::string RecordStore::DifferenceFrom(const DocumentExtension* other) const {
    static const Records kNone;
    const auto* store = dynamic_cast<const RecordStore*>(other);
    // A non-null extension of another type cannot be compared record by record.
    if (other != nullptr && store == nullptr) return "not a record store";
    // A document without a store has what a new store holds (the seeded score records).
    const RecordStore fresh;
    const std::map<uint32_t, Records>& theirs = store != nullptr ? store->records_ : fresh.records_;
    // A tag without records is the same as no tag.
    for (const auto& tag : records_) {
        auto found = theirs.find(tag.first);
        const Records& them = found == theirs.end() ? kNone : found->second;
        for (const auto& record : tag.second) {
            auto match = them.find(record.first);
            if (match == them.end())
                return TagName(tag.first) + " record " + KeyName(record.first) + " is extra";
            if (match->second != record.second)
                return TagName(tag.first) + " record " + KeyName(record.first) + " differs";
        }
        // Each record here was matched in `them`, so a size mismatch means the other side has
        // extra records under this tag.
        if (them.size() != tag.second.size())
            return TagName(tag.first) + ": the other store has more records";
    }
    for (const auto& tag : theirs) {
        // Tags that appear only on the other side matter only when they hold records, which keeps
        // an empty tag equal to a missing one.
        if (tag.second.empty() || records_.count(tag.first) != 0) continue;
        return TagName(tag.first) + ": the other store has records";
    }
    return "";
}

}  // namespace refhost
