// A reference-host score document: staves in staff orders, measures with their durations,
// layers, and per staff x measure x layer the stored entry records (EXENTRY, 146 bytes) with
// the tuplets attached to them. The reference host (ReferenceHost.h) owns its documents; a
// pointer or reference to one stays valid until the host replaces or closes that document.
// Pointers into stored cells (Entries) stay valid until that cell is next written.
// Host thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "hostapi/EnigmaLayouts.h"
#include "refhost/CellTable.h"
#include "refhost/NumberIndex.h"

namespace refhost {

// Duration of a 4/4 measure, the default of every new measure: duration units.
constexpr int32_t kDefaultMeasureDuration = 4 * kQuarterDuration;
constexpr int kDefaultMaxLayers = 4;
// Layer counts a document accepts (FX_GetMaxLayers answers the document's count).
constexpr int kMaxLayerCount = 100;

// Where an entry is stored: staff number (not slot), measure (1-based), layer (0-based).
struct CellAddress {
    int staff = 0;
    int measure = 0;
    int layer = 0;
    bool operator==(const CellAddress& other) const {
        return staff == other.staff && measure == other.measure && layer == other.layer;
    }
    bool operator!=(const CellAddress& other) const { return !(*this == other); }
};

// State that another part of the host keeps per document (the typed record store of the
// record calls lives here). The document owns it; snapshots of an edit and copies of the
// document take a Clone. The hooks let the extension follow the document's entries.
class DocumentExtension {
public:
    virtual ~DocumentExtension() = default;
    virtual std::unique_ptr<DocumentExtension> Clone() const = 0;
    // Entries that left the document (deleted by a save, cut, paste or SetCellEntries).
    virtual void OnEntriesRemoved(const std::vector<uint32_t>& /*entryNumbers*/) {}
    // Entries copied under new numbers (pasted music): pairs of (old number, new number).
    virtual void OnEntriesCopied(const std::vector<std::pair<uint32_t, uint32_t>>& /*map*/) {}
    // The measure count became `count` (measures above it are gone).
    virtual void OnMeasureCountChanged(int /*count*/) {}
    // A staff was added under a number that no staff had.
    virtual void OnStaffAdded(int /*staff*/) {}
    // How this content differs from `other` (null: the document has no such extension, which
    // equals an empty one); "" when they are the same. Extensions that do not answer are not
    // compared.
    virtual std::string DifferenceFrom(const DocumentExtension* /*other*/) const { return ""; }
};

struct MeasureNumberRegionSpec;

class Document {
public:
    Document();
    Document(const Document& other);             // deep copy, extensions cloned
    Document& operator=(const Document& other);  // deep copy, extensions cloned
    ~Document();
    // Content equality (DocumentCompare.cpp): staves and staff orders, measures and their
    // durations, layers, every cell's entry records byte for byte, tuplets, selection, parts,
    // path and the extensions' content (the typed records). The entry-number counter is not
    // content. DescribeDifference answers "" for equal documents, else the first difference.
    std::string DescribeDifference(const Document& other) const;
    bool SameContent(const Document& other) const { return DescribeDifference(other).empty(); }
    // Takes the content of a snapshot (cancelled edit) but keeps the entry-number counter at
    // its current value, so numbers handed out since the snapshot are not handed out again.
    void RestoreFrom(const Document& snapshot);

    // ---- Staves and staff orders -------------------------------------------------------
    // Adds a staff with host number `staff` (1..32767) at the end of the global order (list
    // 0). False, with nothing changed, for a number out of range or already present.
    bool AddStaff(int staff);
    // Adds staves 1..count (those not present) in that order. Convenience for tests.
    void AddStaves(int count);
    bool HasStaff(int staff) const {
        return staff >= 0 && static_cast<size_t>(staff) < staffPresent_.size() &&
               staffPresent_[static_cast<size_t>(staff)] != 0;
    }
    int StaffCount() const;
    // Replaces a staff order. List 0 must name every staff exactly once (a permutation of the
    // global order); other lists (1..65535) may name any distinct existing staves. An empty
    // order for a list above 0 removes that list. False, with nothing changed, otherwise.
    bool SetStaffOrder(int orderList, const std::vector<int>& staves);
    // The staves of a list in slot order (slot 1 first); empty for an unknown list.
    std::vector<int> StaffOrder(int orderList) const;
    // Staff number at a 1-based slot of a list; 0 when the slot holds no staff.
    int SlotToStaff(int slot, int orderList) const;
    // 1-based slot of a staff in a list; 0 when the staff is not in it.
    int StaffToSlot(int staff, int orderList) const;

    // ---- Measures ----------------------------------------------------------------------
    // Sets the number of measures. New measures take kDefaultMeasureDuration; shrinking
    // drops the cells (and entries) of the removed measures.
    void SetMeasureCount(int count);
    int MeasureCount() const { return static_cast<int>(measureDurations_.size()); }
    // The duration of a measure for every staff without an override, in duration units.
    // Ignored for a measure that does not exist or a duration of 0 or less.
    void SetMeasureDuration(int measure, int32_t duration);
    // Per-staff duration (independent time signatures); 0 or less removes the override.
    void SetStaffMeasureDuration(int staff, int measure, int32_t duration);
    // The duration of a measure on a staff: the staff's override, else the measure's own;
    // 0 when the staff or the measure does not exist.
    int32_t MeasureDuration(int staff, int measure) const;

    // ---- Layers ------------------------------------------------------------------------
    // The count FX_GetMaxLayers answers, 1..kMaxLayerCount (others ignored). Default 4.
    void SetMaxLayers(int count);
    int MaxLayers() const;
    // Whether FX_GetShowLayer reports a layer (0-based) shown. Every layer is shown at first.
    void SetLayerShown(int layer, bool shown);
    bool IsLayerShown(int layer) const;  // false outside 0..MaxLayers()-1

    // ---- Cells and entries ---------------------------------------------------------------
    // Whether (staff, measure, layer) names a place that can hold entries.
    bool IsValidCell(const CellAddress& cell) const {
        return HasStaff(cell.staff) && cell.measure >= 1 && cell.measure <= MeasureCount() &&
               cell.layer >= 0 && cell.layer < maxLayers_;
    }
    // Replaces the entries of a cell. Records with entry number 0 get fresh numbers; a
    // non-zero number must not be used by another cell or twice in `entries` (else false and
    // nothing changes). `tuplets` are attached by their entryIndex (into `entries`) under
    // their tuplet number; records whose index is out of range make the call fail. Entries that the
    // cell held and that are not kept leave the document (their tuplets go, extensions are told).
    // Taken by value: a caller that is done with its records moves them in.
    bool SetCellEntries(const CellAddress& cell, std::vector<EXENTRY> entries,
                        const std::vector<EXTGFTUPLET>& tuplets = {});
    // Makes room for this many more entries in cells not yet used, so that a document built
    // cell by cell does not grow its indexes step by step. Changes no content.
    void ReserveEntries(size_t entries, size_t cells);
    // Appends one entry to a cell; its number is fresh when 0, else must be unused.
    // Answers the entry number, 0 on failure (invalid cell, number in use).
    uint32_t AddEntry(const CellAddress& cell, const EXENTRY& entry);
    // The stored entries of a cell in time order; empty for an empty or invalid cell.
    std::vector<EXENTRY> CellEntries(const CellAddress& cell) const;
    // The stored records of a cell, or null when the cell holds none. Valid until the cell
    // is next written.
    const std::vector<EXENTRY>* Entries(const CellAddress& cell) const;
    // The tuplets of a cell as a frame carries them (entryIndex into CellEntries order).
    std::vector<EXTGFTUPLET> CellTuplets(const CellAddress& cell) const;
    // The same for records already found by Entries (`entries` is that cell's vector), so
    // that a caller holding them does not look the cell up again.
    std::vector<EXTGFTUPLET> TupletsOf(const std::vector<EXENTRY>& entries) const;
    // Removes every entry of a cell (all its entries leave the document).
    void ClearCell(const CellAddress& cell);
    // Total number of stored entries.
    int EntryCount() const;

    // Entry numbers. Fresh numbers are unique in the document, never reused.
    uint32_t NewEntryNumber();
    // The cell that holds an entry number; false when no cell holds it.
    bool FindEntry(uint32_t entryNumber, CellAddress* cell, int* index = nullptr) const;
    // Entry numbers that more than one stored record carries (a document invariant that
    // a misbehaving module could break by saving duplicated records); empty when sound.
    std::vector<uint32_t> DuplicateEntryNumbers() const;

    // Tuplets attached to an entry (the frame tuplet records; the tuplet record of the
    // record calls may be kept here too): definition by tuplet number from 0.
    void SetEntryTuplet(uint32_t entryNumber, int number, const EDTTuplet2005& def);
    bool GetEntryTuplet(uint32_t entryNumber, int number, EDTTuplet2005* def) const;
    bool RemoveEntryTuplet(uint32_t entryNumber, int number);
    int EntryTupletCount(uint32_t entryNumber) const;

    // ---- Regions -----------------------------------------------------------------------
    // The current selection; HasSelection false means none (Selection then all zero).
    void SetSelection(const EREGION& region);
    void ClearSelection();
    bool HasSelection() const;
    EREGION Selection() const;
    // Selects whole measures firstMeasure..lastMeasure of the slots of firstStaff..lastStaff
    // in the global order. False, selection unchanged, when a staff is not in the order.
    bool SelectMeasures(int firstStaff, int firstMeasure, int lastStaff, int lastMeasure);
    // The whole document: slots 1..StaffCount of list 0, measures 1..MeasureCount, start
    // position 0, end position to the end of the measure.
    EREGION WholeDocument() const;

    // ---- Parts and identity -------------------------------------------------------------
    // Linked parts: part 0 is the score and always exists. Answers the new part's ID.
    int AddPart(const std::string& name);
    std::vector<int> PartIDs() const;
    // The part's name; null for an unknown part. Valid until the parts change.
    const char* PartName(int partID) const;
    int CurrentPart() const;
    bool SetCurrentPart(int partID);
    void SetPath(const std::string& path);
    const std::string& Path() const;

    // ---- Score records (defined in ScoreRecords.cpp; the records in ScoreRecords.h) -------
    // Setters for tests and for the MusicXML import. Each answers false, changing nothing,
    // for a measure or staff that does not exist or a value the record cannot hold.
    // The key value of a measure (bits 0-7 the signed accidental count, sharps positive;
    // bits 8-15 the mode, 0 major and 1 minor).
    bool SetMeasureKey(int measure, uint16_t keyValue);
    // The time signature of a measure: `beats` beats of `beatDuration` duration units (both
    // 1..32767). The measure's duration becomes beats x beatDuration.
    bool SetMeasureTimeSignature(int measure, int beats, int beatDuration);
    // The measure record (26 bytes); empty for a measure that does not exist.
    std::vector<uint8_t> MeasureRecord(int measure) const;
    // A staff's transposition: diatonic steps (-128..127) and chromatic alteration (-8..7)
    // added to the written pitch; 0 and 0 store the word 0 (no transposition).
    bool SetStaffTransposition(int staff, int interval, int alteration);
    // The transposition word as stored (either encoding).
    bool SetStaffTranspositionWord(int staff, uint16_t word);
    // The staff's full name: a raw text ('t','x','b','l') and a text block ('S','O','T','X')
    // named by the staff record (offset 30); a staff that has a name has its text replaced.
    bool SetStaffName(int staff, const std::string& text);
    // The clef index a staff starts with (its staff record, offset 16).
    bool SetStaffClef(int staff, int clef);
    // From this measure and position (duration units) on, the staff shows clef `clef`; a
    // change at the same place replaces the earlier one. Entries loaded in frames carry it.
    bool AddClefChange(int staff, int measure, int32_t position, int clef);
    // The clef index in effect on a staff at a measure and position; -1 for a missing place.
    int ClefAt(int staff, int measure, int32_t position) const;
    // The staff record (114 bytes); empty for a staff that does not exist.
    std::vector<uint8_t> StaffRecord(int staff) const;
    // Adds a measure number region ('S','O','M','N') under the next free item number and
    // answers that number; 0 for a range outside 1..32767, a base below 1 or a start
    // number that the record cannot hold.
    int AddMeasureNumberRegion(const MeasureNumberRegionSpec& region);
    // The octave offset value of the general preferences (offset 40; whole octaves are the
    // value divided by 12).
    void SetOctaveOffsetValue(int16_t value);

    // ---- Extensions ---------------------------------------------------------------------
    // Keyed state of other host parts (e.g. "records"). The document owns it.
    DocumentExtension* Extension(std::string_view key) const;
    void SetExtension(const std::string& key, std::unique_ptr<DocumentExtension> extension);

    // Saves a frame's records into a cell: the heart of FX_SaveTGF. Entry numbers 0 get
    // fresh numbers in the document (the records passed are not changed). Tuplets stay
    // attached to the entry numbers that remain. False for an invalid cell.
    bool StoreCell(const CellAddress& cell, const EXENTRY* records, int count);

    // ---- Music transfer (FX_CopyCutMusic, FX_InsertMergeMusic) -----------------------------
    // Music copied out of a rectangle of cells: whole cells, every layer, with tuplets.
    struct MusicClip {
        struct Cell {
            int slotOffset = 0;     // from the first slot of the copied rectangle
            int measureOffset = 0;  // from the first measure
            int layer = 0;
            std::vector<EXENTRY> entries;
            std::vector<EXTGFTUPLET> tuplets;  // entryIndex into `entries`
        };
        int slotCount = 0;
        int measureCount = 0;
        std::vector<Cell> cells;
    };
    // Copies the cells of slots start.slot..end.slot (counted in start.orderList; the end
    // slot is taken through its own list) and measures start.measure..end.measure. Positions
    // are not consulted: whole cells move. `cut` also empties those cells. False, nothing
    // copied or changed, for a rectangle that is not inside the document.
    bool CopyMusic(const ECELLPOS& start, const ECELLPOS& end, bool cut, MusicClip* clip);
    // Replaces the cells of the rectangle that starts at `at` (slot counted in at.orderList)
    // with the clip's cells; pasted entries get fresh numbers (extensions are told the map).
    // False, nothing changed, when the rectangle does not fit in the document.
    bool PasteMusic(const MusicClip& clip, const ECELLPOS& at);

private:
    struct Tuplet {
        int number;
        EXTGFTUPLET record;  // entryIndex is meaningless here; the rest is carried
    };
    static uint64_t Key(const CellAddress& cell);
    static CellAddress FromKey(uint64_t key);
    void RemoveEntries(const std::vector<uint32_t>& numbers);
    void NoteNumbers(const std::vector<EXENTRY>& entries);
    void Forget(const CellAddress& cell, const std::vector<EXENTRY>& old,
                const std::vector<EXENTRY>& kept);
    // Makes `stored` the cell's entries: those without a number get fresh ones, entries the
    // cell held and no longer holds leave the document, and the number index points here
    // (it follows the last save). Answers the cell's entries now, null when it holds none.
    const std::vector<EXENTRY>* ReplaceCell(const CellAddress& cell, std::vector<EXENTRY> stored);
    void CopyFrom(const Document& other);
    void MarkStaff(int staff);

    std::map<int, std::vector<int>> orders_;  // list number -> staves in slot order
    // Which staff numbers the global order (list 0) holds, indexed by staff number (1: in
    // it), so that HasStaff answers without a search. Follows every change of list 0; the
    // vector may be shorter than the highest staff number (missing: not in it).
    std::vector<uint8_t> staffPresent_;
    std::vector<int32_t> measureDurations_;  // index measure-1
    std::map<std::pair<int, int>, int32_t> staffDurations_;
    int maxLayers_ = kDefaultMaxLayers;
    std::vector<bool> layerShown_;
    CellTable cells_;
    NumberIndex numberIndex_;  // entry number -> cell key
    std::unordered_map<uint32_t, std::vector<Tuplet>> tuplets_;
    uint32_t nextEntryNumber_ = 1;
    bool hasSelection_ = false;
    EREGION selection_{};
    std::vector<std::pair<int, std::string>> parts_;
    int currentPart_ = 0;
    std::string path_;
    // Ordered by name; found by any string-like key without making a std::string.
    std::map<std::string, std::unique_ptr<DocumentExtension>, std::less<>> extensions_;
};

}  // namespace refhost
