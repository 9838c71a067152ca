// The reference host's document: staves, orders, measures, layers and stored entry cells.
#include "refhost/Document.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

namespace refhost {

namespace {

// Highest staff number and measure count. Key keeps 16 bits of each and FromKey reads them back as
// signed, so values up to 32767 come back unchanged.
constexpr int kMaxStaffNumber = 32767;
constexpr int kMaxMeasureCount = 32767;

// The entry number by value: the packed record's field is not aligned for a reference.
uint32_t Number(const EXENTRY& entry) {
    return entry.entryNumber;
}

// Whether `records` carry, one for one and in order, the entry numbers of `stored`, none of
// them 0 (a record without a number is given one).
bool SameNumbers(const std::vector<EXENTRY>& stored, const EXENTRY* records, size_t count) {
    // A different count means entries were added or removed, which needs the full replacement
    // path.
    if (stored.size() != count) return false;
    for (size_t i = 0; i < count; ++i)
        if (records[i].entryNumber == 0 || stored[i].entryNumber != records[i].entryNumber)
            return false;
    return true;
}

}  // namespace

// Every layer starts shown. Order list 0, the list of all staves, exists from the start because
// StaffCount reads it with at(). AddPart numbers from parts_.back(), so the part list must not
// start empty.
Document::Document() : layerShown_(kDefaultMaxLayers, true) {
    orders_[0] = {};
    parts_.push_back({0, "Score"});
}

Document::Document(const Document& other) {
    // Copying and assignment share CopyFrom, which clones each extension instead of sharing it.
    CopyFrom(other);
}

Document& Document::operator=(const Document& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

Document::~Document() = default;

void Document::RestoreFrom(const Document& snapshot) {
    // The entry counter never goes back, so numbers handed out after the snapshot stay unused.
    // Example: with the counter at 120 now and 80 in the snapshot, 120 is kept.
    uint32_t counter = nextEntryNumber_;
    CopyFrom(snapshot);
    nextEntryNumber_ = std::max(counter, nextEntryNumber_);
}

void Document::CopyFrom(const Document& other) {
    orders_ = other.orders_;
    staffPresent_ = other.staffPresent_;
    measureDurations_ = other.measureDurations_;
    staffDurations_ = other.staffDurations_;
    maxLayers_ = other.maxLayers_;
    layerShown_ = other.layerShown_;
    cells_ = other.cells_;
    numberIndex_ = other.numberIndex_;
    tuplets_ = other.tuplets_;
    nextEntryNumber_ = other.nextEntryNumber_;
    hasSelection_ = other.hasSelection_;
    selection_ = other.selection_;
    parts_ = other.parts_;
    currentPart_ = other.currentPart_;
    path_ = other.path_;
    // Cleared first, so extensions this document has but the source lacks do not survive. Null
    // extension slots are not copied.
    extensions_.clear();
    for (const auto& item : other.extensions_)
        if (item.second) extensions_[item.first] = item.second->Clone();
}

// ---- Staves and staff orders ---------------------------------------------------------------

bool Document::AddStaff(int staff) {
    // Each new staff joins the end of order list 0, is marked present and is announced to every
    // extension. An existing or out-of-range number returns false and changes nothing.
    if (staff < 1 || staff > kMaxStaffNumber || HasStaff(staff)) return false;
    orders_[0].push_back(staff);
    MarkStaff(staff);
    for (auto& item : extensions_)
        if (item.second) item.second->OnStaffAdded(staff);
    return true;
}

void Document::AddStaves(int count) {
    // Fills in staves 1 to count and skips those already present; a count below 1 adds nothing.
    for (int staff = 1; staff <= count && staff <= kMaxStaffNumber; ++staff)
        if (!HasStaff(staff)) AddStaff(staff);
}

void Document::MarkStaff(int staff) {
    // Indexed by the staff number itself, so index 0 stays unused; the list grows with zeros.
    size_t index = static_cast<size_t>(staff);
    if (index >= staffPresent_.size()) staffPresent_.resize(index + 1, 0);
    staffPresent_[index] = 1;
}

int Document::StaffCount() const {
    return static_cast<int>(orders_.at(0).size());
}

bool Document::SetStaffOrder(int orderList, const std::vector<int>& staves) {
    if (orderList < 0 || orderList > 0xFFFF) return false;
    // Every staff must exist and appear once. The set drops repeats, so a set smaller than the
    // list means a staff was repeated.
    std::set<int> distinct(staves.begin(), staves.end());
    if (distinct.size() != staves.size()) return false;
    for (int staff : staves)
        if (!HasStaff(staff)) return false;
    // List 0 accepts only a reordering of all staves, so the staff count cannot change through it.
    if (orderList == 0) {
        if (static_cast<int>(staves.size()) != StaffCount()) return false;
        // A permutation of the same staves: the presence of every staff stays as it is.
        orders_[0] = staves;
        return true;
    }
    // An empty list removes any list other than 0.
    if (staves.empty())
        orders_.erase(orderList);
    else
        orders_[orderList] = staves;
    return true;
}

std::vector<int> Document::StaffOrder(int orderList) const {
    auto it = orders_.find(orderList);
    return it == orders_.end() ? std::vector<int>() : it->second;
}

int Document::SlotToStaff(int slot, int orderList) const {
    auto it = orders_.find(orderList);
    // Slots are 1-based positions in the list. Returns 0 for an unknown list or a slot outside it.
    if (it == orders_.end() || slot < 1 || slot > static_cast<int>(it->second.size())) return 0;
    return it->second[static_cast<size_t>(slot - 1)];
}

int Document::StaffToSlot(int staff, int orderList) const {
    auto it = orders_.find(orderList);
    if (it == orders_.end()) return 0;
    const std::vector<int>& order = it->second;
    auto found = std::find(order.begin(), order.end(), staff);
    // Returns 0 when the staff is not in the list.
    return found == order.end() ? 0 : static_cast<int>(found - order.begin()) + 1;
}

// ---- Measures -------------------------------------------------------------------------------

void Document::SetMeasureCount(int count) {
    // Clamped to 0 to kMaxMeasureCount: 40000 becomes 32767, and -5 becomes 0.
    count = std::max(0, std::min(count, kMaxMeasureCount));
    int old = MeasureCount();
    if (count < old) {
        // Addresses are gathered first and cleared after the walk, since the visitor of ForEach
        // must not change the table.
        std::vector<CellAddress> dropped;
        cells_.ForEach([&](int staff, int measure, int layer, const std::vector<EXENTRY>&) {
            if (measure > count) dropped.push_back({staff, measure, layer});
        });
        for (const CellAddress& cell : dropped) ClearCell(cell);
        // Staff-specific durations of dropped measures go too; the key's second member is the
        // measure.
        for (auto it = staffDurations_.begin(); it != staffDurations_.end();)
            it = it->first.second > count ? staffDurations_.erase(it) : std::next(it);
    }
    // New measures get kDefaultMeasureDuration; existing measures keep their durations.
    measureDurations_.resize(static_cast<size_t>(count), kDefaultMeasureDuration);
    for (auto& item : extensions_)
        if (item.second) item.second->OnMeasureCountChanged(count);
}

void Document::SetMeasureDuration(int measure, int32_t duration) {
    // Out-of-range measures and non-positive durations are ignored.
    if (measure < 1 || measure > MeasureCount() || duration <= 0) return;
    measureDurations_[static_cast<size_t>(measure - 1)] = duration;
}

void Document::SetStaffMeasureDuration(int staff, int measure, int32_t duration) {
    if (!HasStaff(staff) || measure < 1 || measure > MeasureCount()) return;
    // A non-positive duration removes the staff's own value, so the measure falls back to the
    // shared one.
    if (duration <= 0)
        staffDurations_.erase({staff, measure});
    else
        staffDurations_[{staff, measure}] = duration;
}

// A staff's own duration wins over the shared one. Returns 0 for an unknown staff or measure.
int32_t Document::MeasureDuration(int staff, int measure) const {
    if (!HasStaff(staff) || measure < 1 || measure > MeasureCount()) return 0;
    auto it = staffDurations_.find({staff, measure});
    if (it != staffDurations_.end()) return it->second;
    return measureDurations_[static_cast<size_t>(measure - 1)];
}

// ---- Layers ---------------------------------------------------------------------------------

void Document::SetMaxLayers(int count) {
    // Accepts 1 to kMaxLayerCount. Shrinking drops the shown flags of the removed layers, so
    // layers that come back later are shown again.
    if (count < 1 || count > kMaxLayerCount) return;
    maxLayers_ = count;
    layerShown_.resize(static_cast<size_t>(count), true);
}

int Document::MaxLayers() const {
    return maxLayers_;
}

void Document::SetLayerShown(int layer, bool shown) {
    if (layer < 0 || layer >= maxLayers_) return;
    layerShown_[static_cast<size_t>(layer)] = shown;
}

bool Document::IsLayerShown(int layer) const {
    return layer >= 0 && layer < maxLayers_ && layerShown_[static_cast<size_t>(layer)];
}

// ---- Cells and entries ----------------------------------------------------------------------

uint64_t Document::Key(const CellAddress& cell) {
    // Packs staff, measure and layer into 16 bits each: staff 3, measure 5, layer 1 gives
    // 0x000300050001.
    return (static_cast<uint64_t>(static_cast<uint16_t>(cell.staff)) << 32) |
           (static_cast<uint64_t>(static_cast<uint16_t>(cell.measure)) << 16) |
           static_cast<uint64_t>(static_cast<uint16_t>(cell.layer));
}

CellAddress Document::FromKey(uint64_t key) {
    CellAddress cell;
    cell.staff = static_cast<int16_t>(key >> 32);
    cell.measure = static_cast<int16_t>(key >> 16);
    cell.layer = static_cast<int16_t>(key);
    return cell;
}

// The counter stays above every number the document has ever held, so a fresh number is
// never one that is or was in use.
uint32_t Document::NewEntryNumber() {
    // 0 stands for no number, so the counter is moved past it before a number is handed out.
    if (nextEntryNumber_ == 0) nextEntryNumber_ = 1;
    return nextEntryNumber_++;
}

void Document::NoteNumbers(const std::vector<EXENTRY>& entries) {
    // Raises the counter past any explicit number: storing #40 with the counter at 12 moves it to
    // 41.
    for (const EXENTRY& entry : entries)
        if (entry.entryNumber >= nextEntryNumber_) nextEntryNumber_ = entry.entryNumber + 1;
}

void Document::RemoveEntries(const std::vector<uint32_t>& numbers) {
    if (numbers.empty()) return;
    // Drops the entries' tuplets, then tells each extension which numbers are gone.
    for (uint32_t number : numbers) tuplets_.erase(number);
    for (auto& item : extensions_)
        if (item.second) item.second->OnEntriesRemoved(numbers);
}

// Drops the index of the numbers that `old` held in this cell and `kept` no longer holds,
// and tells the document's parts that those entries are gone.
void Document::Forget(const CellAddress& cell, const std::vector<EXENTRY>& old,
                      const std::vector<EXENTRY>& kept) {
    if (old.empty()) return;
    uint64_t key = Key(cell);
    std::vector<uint32_t> keptNumbers;
    keptNumbers.reserve(kept.size());
    for (const EXENTRY& entry : kept) keptNumbers.push_back(Number(entry));
    // Sorted for the binary search below.
    std::sort(keptNumbers.begin(), keptNumbers.end());
    std::vector<uint32_t> removed;
    for (const EXENTRY& entry : old) {
        // Unnumbered entries, and entries the cell still holds, keep their index.
        if (entry.entryNumber == 0 ||
            std::binary_search(keptNumbers.begin(), keptNumbers.end(), Number(entry)))
            continue;
        const uint64_t* where = numberIndex_.Find(Number(entry));
        // The index is dropped only while it still points at this cell. If another cell has saved
        // the number since, the entry lives there and stays indexed.
        if (where != nullptr && *where == key) {
            numberIndex_.Erase(Number(entry));
            removed.push_back(Number(entry));
        }
    }
    RemoveEntries(removed);
}

bool Document::SetCellEntries(const CellAddress& cell, std::vector<EXENTRY> entries,
                              const std::vector<EXTGFTUPLET>& tuplets) {
    // Every check runs before anything changes, so a false return leaves the document as it was.
    if (!IsValidCell(cell)) return false;
    uint64_t key = Key(cell);
    // Numbered entries: each number once, and not an entry of another cell.
    std::vector<uint32_t> seen;  // allocated only when a record is numbered
    for (const EXENTRY& entry : entries) {
        if (entry.entryNumber == 0) continue;
        // Reserved at the first numbered record, so a cell of unnumbered records allocates nothing
        // here.
        if (seen.empty()) seen.reserve(entries.size());
        seen.push_back(Number(entry));
        const uint64_t* where = numberIndex_.Find(Number(entry));
        // A number held by another cell rejects the whole call; a number this cell already holds
        // is allowed.
        if (where != nullptr && *where != key) return false;
    }
    std::sort(seen.begin(), seen.end());
    // Sorting places any repeated number side by side.
    if (std::adjacent_find(seen.begin(), seen.end()) != seen.end()) return false;
    // Each tuplet must name, by index, one of the records passed to this call.
    for (const EXTGFTUPLET& tuplet : tuplets)
        if (tuplet.entryIndex < 0 || tuplet.entryIndex >= static_cast<int>(entries.size()))
            return false;

    const std::vector<EXENTRY>* stored = ReplaceCell(cell, std::move(entries));
    // Empty entries clear the cell; Forget drops the tuplets of the entries that leave.
    if (stored == nullptr) return true;  // no entries, so no tuplets either
    // The stored entries carry only the tuplets given here (none to drop when no entry has any).
    if (!tuplets_.empty())
        for (const EXENTRY& entry : *stored) tuplets_.erase(Number(entry));
    for (const EXTGFTUPLET& tuplet : tuplets) {
        // Read after ReplaceCell, so a record given without a number is keyed by the fresh number
        // it has just received.
        uint32_t number = (*stored)[static_cast<size_t>(tuplet.entryIndex)].entryNumber;
        tuplets_[number].push_back({tuplet.number, tuplet});
    }
    return true;
}

// Stores `stored` as the cell's records. Unnumbered records get fresh numbers, entries that left
// are unindexed and announced, and every stored entry is indexed here. Returns the stored list, or
// null when the cell ends empty.
const std::vector<EXENTRY>* Document::ReplaceCell(const CellAddress& cell,
                                                  std::vector<EXENTRY> stored) {
    // No records into a cell that holds none (most layers of most cells, at every save of a
    // walk over the score) changes nothing, and the table keeps no place for them.
    std::vector<EXENTRY>* place = stored.empty()
                                      ? cells_.Find(cell.staff, cell.measure, cell.layer)
                                      : cells_.Place(cell.staff, cell.measure, cell.layer);
    if (place == nullptr) return nullptr;
    const uint64_t key = Key(cell);
    // The counter is raised before fresh numbers are given: with #40 among the records and the
    // counter at 12, an unnumbered record gets 41.
    NoteNumbers(stored);
    for (EXENTRY& entry : stored)
        if (entry.entryNumber == 0) entry.entryNumber = NewEntryNumber();
    // Moved out so that Forget can compare the old list with the new one.
    std::vector<EXENTRY> old = std::move(*place);  // replaced below
    Forget(cell, old, stored);
    // A record saved here now lives here, even when a cell not yet saved still holds the
    // same number (music moved between cells by the module): the index follows the last save.
    for (const EXENTRY& entry : stored) numberIndex_.Set(Number(entry), key);
    // Forget changed no cell, so `place` still names this cell's records.
    if (stored.empty()) {
        // Swapped with an empty list to give the memory back; the empty cell then reads as absent
        // to Find.
        std::vector<EXENTRY>().swap(*place);
        return nullptr;
    }
    *place = std::move(stored);
    return place;
}

void Document::ReserveEntries(size_t entries, size_t cells) {
    // Computed in 64 bits so that counter plus count cannot wrap. The reservation is skipped when
    // it would pass 32 bits.
    const uint64_t highest = uint64_t{nextEntryNumber_} + entries;
    if (highest <= UINT32_MAX) numberIndex_.Reserve(static_cast<uint32_t>(highest));
    (void)cells;  // the cell table grows by whole measures by itself
}

uint32_t Document::AddEntry(const CellAddress& cell, const EXENTRY& entry) {
    if (!IsValidCell(cell)) return 0;
    // An explicit number that is already indexed anywhere is refused with 0.
    if (entry.entryNumber != 0 && numberIndex_.Find(Number(entry)) != nullptr) return 0;
    EXENTRY stored = entry;
    if (stored.entryNumber == 0) stored.entryNumber = NewEntryNumber();
    // Keeps the counter above an explicit number, as ReplaceCell does.
    NoteNumbers({stored});
    std::vector<EXENTRY>* place = cells_.Place(cell.staff, cell.measure, cell.layer);
    if (place == nullptr) return 0;
    // Appended after the cell's existing records; no tuplets are touched.
    place->push_back(stored);
    numberIndex_.Set(Number(stored), Key(cell));
    return stored.entryNumber;
}

std::vector<EXENTRY> Document::CellEntries(const CellAddress& cell) const {
    const std::vector<EXENTRY>* entries = Entries(cell);
    return entries ? *entries : std::vector<EXENTRY>();
}

const std::vector<EXENTRY>* Document::Entries(const CellAddress& cell) const {
    const std::vector<EXENTRY>* entries = cells_.Find(cell.staff, cell.measure, cell.layer);
    // Records at an address that IsValidCell rejects are not returned, even while the table still
    // holds them.
    if (entries == nullptr || !IsValidCell(cell)) return nullptr;
    return entries;
}

std::vector<EXTGFTUPLET> Document::CellTuplets(const CellAddress& cell) const {
    const std::vector<EXENTRY>* entries = Entries(cell);
    if (entries == nullptr) return std::vector<EXTGFTUPLET>();
    return TupletsOf(*entries);
}

std::vector<EXTGFTUPLET> Document::TupletsOf(const std::vector<EXENTRY>& entries) const {
    std::vector<EXTGFTUPLET> result;
    // Shortcut for documents that have no tuplets.
    if (tuplets_.empty()) return result;
    for (size_t i = 0; i < entries.size(); ++i) {
        auto it = tuplets_.find(Number(entries[i]));
        if (it == tuplets_.end()) continue;
        for (const Tuplet& tuplet : it->second) {
            EXTGFTUPLET record = tuplet.record;
            // The index is the entry's current position in this list, so tuplets follow the entry
            // number when records move within the cell.
            record.entryIndex = static_cast<int16_t>(i);
            record.number = static_cast<int16_t>(tuplet.number);
            result.push_back(record);
        }
    }
    return result;
}

void Document::ClearCell(const CellAddress& cell) {
    std::vector<EXENTRY>* place = cells_.Find(cell.staff, cell.measure, cell.layer);
    if (place == nullptr) return;
    // Moved out, then swapped with an empty list so the memory is given back, before Forget
    // unindexes every numbered entry.
    std::vector<EXENTRY> old = std::move(*place);
    std::vector<EXENTRY>().swap(*place);
    Forget(cell, old, {});
}

int Document::EntryCount() const {
    size_t count = 0;
    cells_.ForEach(
        [&](int, int, int, const std::vector<EXENTRY>& entries) { count += entries.size(); });
    return static_cast<int>(count);
}

bool Document::FindEntry(uint32_t entryNumber, CellAddress* cell, int* index) const {
    // The index leads to one cell, which is then searched. Returns false when the number is not
    // indexed or that cell no longer holds it.
    const uint64_t* key = numberIndex_.Find(entryNumber);
    if (key == nullptr) return false;
    const CellAddress where = FromKey(*key);
    const std::vector<EXENTRY>* found = cells_.Find(where.staff, where.measure, where.layer);
    if (found == nullptr) return false;
    const std::vector<EXENTRY>& entries = *found;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].entryNumber != entryNumber) continue;
        if (cell) *cell = where;
        if (index) *index = static_cast<int>(i);
        return true;
    }
    return false;
}

std::vector<uint32_t> Document::DuplicateEntryNumbers() const {
    std::map<uint32_t, int> counts;
    // Counts every stored number across all cells; the map yields the numbers in ascending order.
    cells_.ForEach([&](int, int, int, const std::vector<EXENTRY>& entries) {
        for (const EXENTRY& entry : entries) ++counts[Number(entry)];
    });
    std::vector<uint32_t> duplicates;
    for (const auto& item : counts)
        if (item.second > 1 || item.first == 0) duplicates.push_back(item.first);
    return duplicates;
}

bool Document::StoreCell(const CellAddress& cell, const EXENTRY* records, int count) {
    // A negative count, or null records for a positive count, is refused. A count of 0 empties the
    // cell through ReplaceCell.
    if (!IsValidCell(cell) || count < 0 || (count > 0 && records == nullptr)) return false;
    std::vector<EXENTRY>* found = cells_.Find(cell.staff, cell.measure, cell.layer);
    // The same count, with the same nonzero numbers in the same order, takes the in-place path.
    if (found != nullptr && count > 0 && SameNumbers(*found, records, static_cast<size_t>(count))) {
        // The cell's own entries saved again (edited, not added or removed): the records are
        // written over the stored ones; no entry leaves and none needs a fresh number.
        std::vector<EXENTRY>& entries = *found;
        // SameNumbers has checked that the count equals the stored size, so the copy fits exactly.
        std::memmove(entries.data(), records, sizeof(EXENTRY) * static_cast<size_t>(count));
        NoteNumbers(entries);
        // The index follows the last save (as in ReplaceCell), also for a number that another cell
        // has saved since this one.
        const uint64_t key = Key(cell);
        for (const EXENTRY& entry : entries) numberIndex_.Set(Number(entry), key);
        return true;
    }
    // Otherwise the whole cell is replaced: ReplaceCell numbers unnumbered records and announces
    // the entries that left.
    ReplaceCell(cell, std::vector<EXENTRY>(records, records + count));
    return true;
}

// ---- Tuplets --------------------------------------------------------------------------------

void Document::SetEntryTuplet(uint32_t entryNumber, int number, const EDTTuplet2005& def) {
    // Looks up or creates the entry's list; a tuplet number already present has its definition
    // replaced.
    std::vector<Tuplet>& list = tuplets_[entryNumber];
    for (Tuplet& tuplet : list) {
        if (tuplet.number == number) {
            tuplet.record.def = def;
            return;
        }
    }
    Tuplet tuplet{number, EXTGFTUPLET{}};
    tuplet.record.number = static_cast<int16_t>(number);
    tuplet.record.def = def;
    list.push_back(tuplet);
    // The list stays ordered by tuplet number, which is the order TupletsOf reports them in.
    std::sort(list.begin(), list.end(),
              [](const Tuplet& a, const Tuplet& b) { return a.number < b.number; });
}

bool Document::GetEntryTuplet(uint32_t entryNumber, int number, EDTTuplet2005* def) const {
    auto it = tuplets_.find(entryNumber);
    if (it == tuplets_.end()) return false;
    for (const Tuplet& tuplet : it->second) {
        if (tuplet.number != number) continue;
        if (def) *def = tuplet.record.def;
        return true;
    }
    return false;
}

bool Document::RemoveEntryTuplet(uint32_t entryNumber, int number) {
    auto it = tuplets_.find(entryNumber);
    if (it == tuplets_.end()) return false;
    std::vector<Tuplet>& list = it->second;
    for (auto t = list.begin(); t != list.end(); ++t) {
        if (t->number != number) continue;
        list.erase(t);
        // An entry with no tuplets left loses its key, so an empty tuplets_ means there are no
        // tuplets at all.
        if (list.empty()) tuplets_.erase(it);
        return true;
    }
    return false;
}

int Document::EntryTupletCount(uint32_t entryNumber) const {
    auto it = tuplets_.find(entryNumber);
    return it == tuplets_.end() ? 0 : static_cast<int>(it->second.size());
}

// ---- Regions --------------------------------------------------------------------------------

void Document::SetSelection(const EREGION& region) {
    selection_ = region;
    hasSelection_ = true;
}

void Document::ClearSelection() {
    selection_ = EREGION{};
    hasSelection_ = false;
}

bool Document::HasSelection() const {
    return hasSelection_;
}

EREGION Document::Selection() const {
    // Returns an empty region when nothing is selected.
    return hasSelection_ ? selection_ : EREGION{};
}

bool Document::SelectMeasures(int firstStaff, int firstMeasure, int lastStaff, int lastMeasure) {
    // Staves are located through order list 0, and an unlisted staff fails. Positions 0 to
    // kRegionToMeasureEnd cover the measures whole.
    int firstSlot = StaffToSlot(firstStaff, 0);
    int lastSlot = StaffToSlot(lastStaff, 0);
    if (firstSlot <= 0 || lastSlot <= 0) return false;
    EREGION region{};
    region.start.slot = static_cast<int16_t>(firstSlot);
    region.start.measure = static_cast<int16_t>(firstMeasure);
    region.start.position = 0;
    region.end.slot = static_cast<int16_t>(lastSlot);
    region.end.measure = static_cast<int16_t>(lastMeasure);
    region.end.position = kRegionToMeasureEnd;
    SetSelection(region);
    return true;
}

EREGION Document::WholeDocument() const {
    EREGION region{};
    // Runs from slot 1 of measure 1 to the last slot at the end of the last measure.
    region.start.slot = 1;
    region.start.measure = 1;
    region.end.slot = static_cast<int16_t>(StaffCount());
    region.end.measure = static_cast<int16_t>(MeasureCount());
    region.end.position = kRegionToMeasureEnd;
    return region;
}

// ---- Parts and identity ---------------------------------------------------------------------

int Document::AddPart(const std::string& name) {
    // The next ID is one above the last part's, so IDs grow with each part added.
    int id = parts_.back().first + 1;
    parts_.push_back({id, name});
    return id;
}

std::vector<int> Document::PartIDs() const {
    std::vector<int> ids;
    for (const auto& part : parts_) ids.push_back(part.first);
    return ids;
}

const char* Document::PartName(int partID) const {
    for (const auto& part : parts_)
        if (part.first == partID) return part.second.c_str();
    return nullptr;
}

int Document::CurrentPart() const {
    return currentPart_;
}

bool Document::SetCurrentPart(int partID) {
    // Only a part that exists can become the current part.
    if (PartName(partID) == nullptr) return false;
    currentPart_ = partID;
    return true;
}

void Document::SetPath(const std::string& path) {
    path_ = path;
}

const std::string& Document::Path() const {
    return path_;
}

// ---- Extensions -----------------------------------------------------------------------------

DocumentExtension* Document::Extension(std::string_view key) const {
    auto it = extensions_.find(key);
    return it == extensions_.end() ? nullptr : it->second.get();
}

void Document::SetExtension(const std::string& key, std::unique_ptr<DocumentExtension> extension) {
    // A null extension removes the key.
    if (extension)
        extensions_[key] = std::move(extension);
    else
        extensions_.erase(key);
}

// ---- Music transfer -------------------------------------------------------------------------

bool Document::CopyMusic(const ECELLPOS& start, const ECELLPOS& end, bool cut, MusicClip* clip) {
    if (clip == nullptr) return false;
    int firstSlot = start.slot;
    // The last slot is found by mapping end's slot to a staff through end's list, then to a slot
    // in start's list. Example: end slot 2 names staff 5, which is slot 4 in start's list, so
    // slots start.slot to 4 are copied.
    int lastSlot = StaffToSlot(SlotToStaff(end.slot, end.orderList), start.orderList);
    if (SlotToStaff(firstSlot, start.orderList) <= 0 || lastSlot < firstSlot) return false;
    if (start.measure < 1 || end.measure < start.measure || end.measure > MeasureCount())
        return false;

    MusicClip result;
    result.slotCount = lastSlot - firstSlot + 1;
    result.measureCount = end.measure - start.measure + 1;
    // Cells without records are skipped, so the clip holds only non-empty cells, with offsets
    // counted from the rectangle's corner.
    for (int s = 0; s < result.slotCount; ++s) {
        int staff = SlotToStaff(firstSlot + s, start.orderList);
        for (int m = 0; m < result.measureCount; ++m) {
            for (int layer = 0; layer < maxLayers_; ++layer) {
                CellAddress cell{staff, start.measure + m, layer};
                const std::vector<EXENTRY>* entries = Entries(cell);
                if (entries == nullptr) continue;
                MusicClip::Cell copied;
                copied.slotOffset = s;
                copied.measureOffset = m;
                copied.layer = layer;
                copied.entries.assign(entries->begin(), entries->end());
                // Tuplets come with indices into this cell's records.
                copied.tuplets = CellTuplets(cell);
                result.cells.push_back(std::move(copied));
            }
        }
    }
    // Cutting clears cells only after the whole clip is built, so every cell is read before any is
    // cleared.
    if (cut)
        for (const MusicClip::Cell& copied : result.cells)
            ClearCell({SlotToStaff(firstSlot + copied.slotOffset, start.orderList),
                       start.measure + copied.measureOffset, copied.layer});
    *clip = std::move(result);
    return true;
}

bool Document::PasteMusic(const MusicClip& clip, const ECELLPOS& at) {
    int firstSlot = at.slot;
    // Checks that the rectangle fits: both end slots exist in at's list, the measures lie within
    // the document, and every clip layer is below maxLayers_.
    if (clip.slotCount <= 0 || clip.measureCount <= 0) return false;
    if (SlotToStaff(firstSlot, at.orderList) <= 0 ||
        SlotToStaff(firstSlot + clip.slotCount - 1, at.orderList) <= 0)
        return false;
    if (at.measure < 1 || at.measure + clip.measureCount - 1 > MeasureCount()) return false;
    for (const MusicClip::Cell& copied : clip.cells)
        if (copied.layer >= maxLayers_) return false;

    // Whole cells are replaced, layer by layer: empty the rectangle first.
    for (int s = 0; s < clip.slotCount; ++s)
        for (int m = 0; m < clip.measureCount; ++m)
            for (int layer = 0; layer < maxLayers_; ++layer)
                ClearCell({SlotToStaff(firstSlot + s, at.orderList), at.measure + m, layer});

    std::vector<std::pair<uint32_t, uint32_t>> renumbered;
    for (const MusicClip::Cell& copied : clip.cells) {
        CellAddress cell{SlotToStaff(firstSlot + copied.slotOffset, at.orderList),
                         at.measure + copied.measureOffset, copied.layer};
        std::vector<EXENTRY> entries = copied.entries;
        // Numbers are cleared so the pasted entries get fresh ones and never collide with the
        // copied originals.
        for (EXENTRY& entry : entries) entry.entryNumber = 0;  // fresh numbers below
        SetCellEntries(cell, entries, copied.tuplets);
        const std::vector<EXENTRY>* stored = Entries(cell);
        // Old and new numbers are paired by position, since the stored list keeps the order of the
        // copied records.
        for (size_t i = 0; stored != nullptr && i < stored->size(); ++i)
            renumbered.push_back({Number(copied.entries[i]), Number((*stored)[i])});
    }
    // Each extension receives all old-to-new number pairs in one call.
    if (!renumbered.empty())
        for (auto& item : extensions_)
            if (item.second) item.second->OnEntriesCopied(renumbered);
    return true;
}

}  // namespace refhost
