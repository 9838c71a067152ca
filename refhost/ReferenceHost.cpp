// The reference host: documents, entry frames, regions, edits and the host functions that the
// module finds by name. Every host function lives in the anonymous namespace below (never
// named FX_...: those symbols are the binding layer's) and acts on the current document.
#include "refhost/ReferenceHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/Registry.h"
#include "refhost/ScoreRecords.h"
#include "refhost/UndoHistory.h"

namespace refhost {

namespace {

// Both LoadTGF and SetFrameSlack clamp to this limit, so a frame's capacity and entry count always
// fit the 16-bit field; a cell with more stored records gets no frame at all.
constexpr int kMaxFrameRecords = 32767;  // the frame's entry count is signed 16-bit

// What the host keeps about a frame it handed out. The frame block is one allocation: the
// EXTGF2005a header, `capacity` entry records, then the tuplet records.
struct FrameInfo {
    // The serial of the document the frame was loaded from, not its number. SaveTGF writes into
    // that document even after the current document has changed, and answers 0 once it has been
    // closed.
    uint64_t documentSerial = 0;
    // The cell that SaveTGF hands to StoreCell; the frame's own orderList/slot/measure/layer
    // fields are not read back.
    CellAddress cell;
    // Set to the stored count plus the frame slack, capped at 32767. InsertEXENTRY refuses to grow
    // the count past it, and CheckedCount rejects any larger count the module writes.
    int capacity = 0;  // records the frame may hold
    // Set to capacity rounded up to 64. For example, capacity 70 gives room 128, so the tuplet
    // array starts after record 128, not record 70.
    int room = 0;      // records the block has room for; the tuplet records follow them
    // The block's full allocation size, returned to the pool on release so the block joins the
    // list of blocks of exactly that size.
    size_t bytes = 0;
};

// Freed frame blocks kept for the next loads of the same size, so that walking a large
// document does not return memory to the system and ask for it again at every frame. A freed
// block waits behind a few others before it is handed out again, so that a frame freed twice
// in a row is still refused as unknown. Under AddressSanitizer every block is really freed,
// so a use after FX_FreeTGF is caught.
class FramePool {
public:
    FramePool() = default;
    FramePool(const FramePool&) = delete;  // remembers a list of its own map
    FramePool& operator=(const FramePool&) = delete;

    // Reuses a spare block only when more than kQuarantine blocks of this size are waiting, and
    // then takes the oldest one. For example, after five 4096-byte blocks are given back, the next
    // Take(4096) returns the first of them; with only four waiting it calls malloc. A reused block
    // keeps its old contents.
    void* Take(size_t bytes) {
#if !defined(__SANITIZE_ADDRESS__)
        std::deque<void*>* spare = Find(bytes);
        if (spare != nullptr && spare->size() > kQuarantine) {
            void* block = spare->front();
            spare->pop_front();
            return block;
        }
#endif
        // A null result makes LoadTGF answer 0.
        return std::malloc(bytes);
    }
    // Appends the block to the list for its size. Once that list holds more than kKeepPerSize
    // blocks, the oldest one is really freed, so at most 32 blocks of each size stay held.
    void Give(void* block, size_t bytes) {
#if !defined(__SANITIZE_ADDRESS__)
        std::deque<void*>* found = Find(bytes);
        // First block of a new size: operator[] creates its list, and the list is remembered as
        // the last one found.
        if (found == nullptr) {
            found = &spare_[bytes];
            lastBytes_ = bytes;
            last_ = found;
        }
        std::deque<void*>& spare = *found;
        spare.push_back(block);
        // Still within the per-size limit, so nothing is freed.
        if (spare.size() <= kKeepPerSize) return;
        block = spare.front();
        spare.pop_front();
#else
        (void)bytes;
#endif
        // Frees either the oldest block evicted from the list or, under AddressSanitizer, the
        // block that was given back.
        std::free(block);
    }

private:
    // The spare blocks of a size; null when none of that size was ever given back. The list
    // of the size asked last is remembered (map nodes never move; lists are never dropped).
    std::deque<void*>* Find(size_t bytes) {
        // Fast path for consecutive loads and frees of the same size.
        if (last_ != nullptr && lastBytes_ == bytes) return last_;
        auto it = spare_.find(bytes);
        if (it == spare_.end()) return nullptr;
        // The pointer stays valid because unordered_map keeps element addresses across rehashing
        // and lists are never erased.
        lastBytes_ = bytes;
        last_ = &it->second;
        return last_;
    }

    // A block comes back into use only after four more blocks of its size have queued behind it.
    // Until then a second FX_FreeTGF of the same address finds no frame and answers 0, instead of
    // freeing a frame handed out since.
    static constexpr size_t kQuarantine = 4;
    static constexpr size_t kKeepPerSize = 32;
    std::unordered_map<size_t, std::deque<void*>> spare_;
    size_t lastBytes_ = 0;
    std::deque<void*>* last_ = nullptr;
};

// Frame room grows in steps, so that blocks of one size serve many cells.
int RoundUp(int value, int step) {
    // Assumes a non-negative value. For example, RoundUp(70, 64) = (70 + 63) / 64 * 64 = 128, and
    // RoundUp(0, 16) = 0, so a cell without tuplets adds no tuplet room.
    return (value + step - 1) / step * step;
}

// Per-function statistics. The count is cleared by ResetCounts; refused is set by Refuse and
// cleared only by Reset.
struct CallStats {
    long count = 0;
    bool refused = false;
};

// The 28-byte block of FX_CopyCutMusic and FX_InsertMergeMusic.
#pragma pack(push, 1)
struct RegionBlock {
    ECELLPOS start;
    ECELLPOS end;
    uint32_t value1;
    uint32_t value2;
};
#pragma pack(pop)
// With packing, the two ECELLPOS fields take 20 of the 28 bytes the caller's block holds; the
// assertion stops the build if either type's size changes.
static_assert(sizeof(RegionBlock) == 28, "region block");

// Number is what the module sees and restarts at 1 after Reset. Serial is never reused, because
// nextSerial is not reset, so frames, edits and undo history keyed by serial can never match a
// later document.
struct DocumentSlot {
    int number = 0;
    uint64_t serial = 0;
    std::unique_ptr<Document> document;
};

// An open edit: the document it was opened on and that document's content at the start.
struct Snapshot {
    uint64_t serial = 0;
    Document copy;
    std::string text;
};

// A clip is kept by its token until FX_DisposeFinClipFileToken or Reset, so it can be pasted any
// number of times.
struct Clip {
    Document::MusicClip music;
};

// Reset restores this table. Fonts added by FontNameToNum take the next number after the highest
// one present.
const std::vector<std::pair<int, std::string>> kDefaultFonts = {{0, "Maestro"},
                                                                {1, "Times New Roman"},
                                                                {2, "Arial"},
                                                                {3, "Courier New"},
                                                                {4, "Engraver Font Set"}};

}  // namespace

// All mutable host state, owned by the ReferenceHost through state_, so the host functions and the
// public methods share one instance via S().
struct ReferenceHost::State {
    // Installation.
    std::vector<HMODULE> modules;
    // Name-to-address pairs in registration order. The constructor adds this file's functions
    // first, and AddExport replaces or appends later ones. The list survives Reset and Uninstall,
    // so Install can export all of them again.
    std::vector<std::pair<std::string, void*>> exports;
    // Names removed from the installed modules by HideFunction. AddExport stores a new address for
    // them without exporting it. Install clears the set and exports every name again.
    std::set<std::string> hidden;
    // Set once per host lifetime; neither Reset nor Uninstall clears it, so the record functions
    // are registered only once.
    bool recordFunctionsInstalled = false;

    // Documents.
    std::vector<DocumentSlot> documents;
    // May name a document that is no longer open (0 at start); CurrentOpen then creates a new
    // document and makes it current.
    int currentNumber = 0;
    int nextNumber = 1;
    uint64_t nextSerial = 1;

    // Frames.
    using FrameMap = std::unordered_map<const EXTGF2005a*, FrameInfo>;
    // Keyed by the block address handed to the module. A frame pointer passed to a frame call is
    // accepted only if it is found here.
    FrameMap frames;
    // Map nodes of frames freed, kept for the next loads so that a walk over a document does
    // not allocate and free a node per frame. A caller that holds a cell's layers at once
    // frees several in a row; more than kSpareFrameNodes are given back to the heap.
    static constexpr size_t kSpareFrameNodes = 16;
    // Nodes removed by Release and reused by Keep, holding at most kSpareFrameNodes.
    std::vector<FrameMap::node_type> spareFrameNodes;
    FramePool pool;
    long framesLoaded = 0;
    long framesSaved = 0;
    // Frames still outstanding at each Reset, summed over resets; Reset never clears this counter.
    long framesLeaked = 0;
    long badFrameCalls = 0;
    // Extra records beyond the stored count that a loaded frame may take through FX_InsertEXENTRY;
    // SetFrameSlack clamps it to 0..32767.
    int frameSlack = kDefaultFrameSlack;
    bool insertUnnumbered = false;  // FX_InsertEXENTRY leaves entry number 0 until a save

    // Instrumentation and faults.
    std::unordered_map<std::string, CallStats> calls;  // nodes never move
    long totalCalls = 0;
    bool logEnabled = false;
    std::vector<CallRecord> log;
    // The nth frame load from now answers 0 and the countdown then stops at 0. For example, with 2
    // the next load works and the one after fails. Load counts down before the refusal and cell
    // checks, but save counts down only for frames it recognises.
    int failLoadCountdown = 0;
    int failSaveCountdown = 0;

    // Edits, UI, fonts, music tokens.
    std::vector<Snapshot> edits;
    // The text of every edit ever opened, kept after the edit ends; only Reset clears it.
    std::vector<std::string> editTexts;
    std::vector<int> editDocuments;  // the document of every edit opened
    // Undo steps for each document serial, fed by EndFinaleEdit and dropped by CloseDocument.
    UndoHistory history;
    long editsEnded = 0;
    long editsCancelled = 0;
    std::vector<std::string> alerts;
    std::vector<std::pair<int, std::string>> fonts = kDefaultFonts;
    WindowInfo window;
    std::vector<EREGION> redraws;
    std::vector<std::pair<int, int>> scrolls;
    std::vector<int32_t> menuItems;
    std::map<uint32_t, Clip> clips;
    // Starts at 1 so a valid token is never 0, which is the failure answer. Reset clears the clips
    // but not this counter, so tokens are not reused.
    uint32_t nextToken = 1;
    HostUi ui;
    bool uiInstalled = false;

    // operator[] creates a zeroed entry the first time a name is seen. Because unordered_map nodes
    // never move, HOST_CALL can cache the pointer in a function-local static.
    CallStats& Stats(const char* name) { return calls[name]; }

    DocumentSlot* FindOpen(int number) {
        for (DocumentSlot& open : documents)
            if (open.number == number) return &open;
        return nullptr;
    }
    // Null once the document is closed or the host was reset, which makes frames and edits of that
    // document fail.
    Document* BySerial(uint64_t serial) {
        for (DocumentSlot& open : documents)
            if (open.serial == serial) return open.document.get();
        return nullptr;
    }
    // Does not change the current document. The returned slot reference is invalidated by the next
    // push_back, but the Document behind unique_ptr keeps its address.
    DocumentSlot& NewDocument() {
        DocumentSlot open;
        open.number = nextNumber++;
        open.serial = nextSerial++;
        open.document = std::make_unique<Document>();
        documents.push_back(std::move(open));
        return documents.back();
    }
    // Never fails: when the current number is not open, a fresh document is created and made
    // current.
    DocumentSlot& CurrentOpen() {
        DocumentSlot* open = FindOpen(currentNumber);
        if (open == nullptr) {
            open = &NewDocument();
            currentNumber = open->number;
        }
        return *open;
    }
    // A miss counts as a bad frame call; IsFrameOutstanding looks the frame up without counting.
    FrameInfo* Frame(const EXTGF2005a* frame) {
        auto it = FindFrame(frame);
        return it == frames.end() ? nullptr : &it->second;
    }
    // The frame that a frame call names: its entry, or end() (counted as a bad call).
    FrameMap::iterator FindFrame(const EXTGF2005a* frame) {
        auto it = frames.find(frame);
        if (it == frames.end()) ++badFrameCalls;
        return it;
    }
    // A spare node gets its key and value overwritten and is reinserted, which saves one map
    // allocation per frame.
    void Keep(EXTGF2005a* frame, const FrameInfo& info) {
        if (spareFrameNodes.empty()) {
            frames.emplace(frame, info);
            return;
        }
        FrameMap::node_type& node = spareFrameNodes.back();
        node.key() = frame;
        node.mapped() = info;
        frames.insert(std::move(node));
        spareFrameNodes.pop_back();
    }
    // The address and size are read before extract, because the iterator is invalid afterwards and
    // the node may be moved into the spare list or destroyed. The map entry goes first, so the
    // block is never both registered and pooled.
    void Release(FrameMap::iterator it) {
        auto* frame = const_cast<EXTGF2005a*>(it->first);
        size_t bytes = it->second.bytes;
        FrameMap::node_type node = frames.extract(it);
        if (spareFrameNodes.size() < kSpareFrameNodes) spareFrameNodes.push_back(std::move(node));
        pool.Give(frame, bytes);
    }
};

ReferenceHost& Host() {
    // Allocated once and deliberately never deleted, so host functions called while statics are
    // being destroyed still find their state.
    static ReferenceHost* host = new ReferenceHost();  // never destroyed: usable during exit
    return *host;
}

Document& CurrentDocument() {
    return Host().Current();
}

namespace {

// Every host function reaches the state through the singleton; HOST_CALL calls this once per call.
ReferenceHost::State& S() {
    return Host().state();
}

// Counts the call, logs it, and answers false when the call is refused. The statistics node
// of each function is found once and kept (its address never changes); the host state is
// found once per call (`callState_`, for the function's own use too).
#define HOST_CALL(name, ...)                                                              \
    static CallStats* stats_ = nullptr;                                                   \
    ReferenceHost::State& callState_ = S();                                               \
    if (stats_ == nullptr) stats_ = &callState_.Stats(name);                              \
    ++stats_->count;                                                                      \
    ++callState_.totalCalls;                                                              \
    if (callState_.logEnabled) callState_.log.push_back(CallRecord{name, {__VA_ARGS__}}); \
    const bool refused_ = stats_->refused

// 16-bit arguments: the host reads the low half of the slot.
int16_t S16(uint32_t slot) {
    // For example, slot 0x0001FFFF gives -1, because only the low 16 bits count.
    return static_cast<int16_t>(slot & 0xFFFF);
}
uint16_t U16(uint32_t slot) {
    return static_cast<uint16_t>(slot & 0xFFFF);
}
// A 16-bit result in the low half of the 32-bit answer (sign-extended, as a host would).
int32_t R16(int value) {
    // The value is cut to 16 bits and sign-extended. For example, 40000 becomes -25536 and -1
    // stays -1.
    return static_cast<int16_t>(value);
}
uint32_t W(const void* pointer) {
    // Answers a pointer through a 32-bit slot; P<T> turns a slot back into a pointer, and slot 0
    // gives null, which callers test before writing.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}
template <typename T>
T* P(uint32_t slot) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(slot));
}

Document& Doc() {
    // Creates a document when none is current, so every host function always has one to act on.
    return *S().CurrentOpen().document;
}

// Writes at most size - 1 characters and always terminates, so size must be at least 1. For
// example, "abc" into 3 bytes gives "ab" and a terminator.
void CopyText(const std::string& text, char* buffer, size_t size) {
    size_t length = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// ---- Layers, staves, measures ---------------------------------------------------------------

int32_t FXCALL GetMaxLayers(uint32_t version) {
    // Like every function below, a refused call returns its failure answer before touching any
    // document.
    HOST_CALL("FX_GetMaxLayers", version);
    if (refused_) return 0;
    return R16(Doc().MaxLayers());
}

int32_t FXCALL GetShowLayer(uint32_t layer, uint32_t version) {
    HOST_CALL("FX_GetShowLayer", layer, version);
    if (refused_) return 0;
    // Answers 1 or 0; the layer is read from the low half of its slot.
    return Doc().IsLayerShown(S16(layer)) ? 1 : 0;
}

int32_t FXCALL SlotToInst(uint32_t slot, uint32_t orderList, uint32_t version) {
    HOST_CALL("FX_SlotToInst", slot, orderList, version);
    if (refused_) return 0;
    // The order list is read as unsigned 16 bits and the slot as signed.
    return R16(Doc().SlotToStaff(S16(slot), U16(orderList)));
}

int32_t FXCALL InstToSlot(uint32_t staff, uint32_t orderList, uint32_t version) {
    HOST_CALL("FX_InstToSlot", staff, orderList, version);
    if (refused_) return 0;
    return R16(Doc().StaffToSlot(S16(staff), U16(orderList)));
}

uint32_t FXCALL GetMeasureDuration(uint32_t staff, uint32_t measure, uint32_t version) {
    HOST_CALL("FX_GetMeasureDuration", staff, measure, version);
    if (refused_) return 0;
    return static_cast<uint32_t>(Doc().MeasureDuration(S16(staff), S16(measure)));
}

// ---- Frames ---------------------------------------------------------------------------------

EXENTRY* Records(EXTGF2005a* frame) {
    // The entry records start directly after the header in the same allocation.
    return reinterpret_cast<EXENTRY*>(frame + 1);
}
EXTGFTUPLET* TupletRecords(EXTGF2005a* frame, int capacity) {
    // Callers pass the frame's room, not its capacity, so the tuplet array sits after every record
    // the block can hold and the same expression finds it on each call.
    return reinterpret_cast<EXTGFTUPLET*>(Records(frame) + capacity);
}

// The frame's entry count as the host can trust it: 0..capacity, else -1.
int CheckedCount(const EXTGF2005a* frame, const FrameInfo& info) {
    // The module can write entryCount freely, so a negative count or one above capacity gives -1,
    // and callers then refuse to copy. For example, with capacity 40, a count of 41 gives -1 and
    // 40 is accepted.
    int count = frame->entryCount;
    return count < 0 || count > info.capacity ? -1 : count;
}

uint32_t FXCALL LoadTGF(uint32_t orderList, uint32_t slot, uint32_t measure, uint32_t layer,
                        uint32_t loadMode, uint32_t version) {
    HOST_CALL("FX_LoadTGF", orderList, slot, measure, layer, loadMode, version);
    ReferenceHost::State& state = callState_;
    // The countdown is checked before refusal and before cell validation, so an invalid cell still
    // uses up a countdown step.
    if (state.failLoadCountdown > 0 && --state.failLoadCountdown == 0) return 0;
    if (refused_) return 0;
    DocumentSlot& open = state.CurrentOpen();
    Document& doc = *open.document;
    CellAddress cell{doc.SlotToStaff(S16(slot), U16(orderList)), S16(measure), S16(layer)};
    // A slot that maps to no staff gives staff 0 or below and no frame.
    if (cell.staff <= 0 || !doc.IsValidCell(cell)) return 0;

    // Null for a cell with no stored entries, which loads as an empty frame.
    const std::vector<EXENTRY>* stored = doc.Entries(cell);
    int count = stored ? static_cast<int>(stored->size()) : 0;
    // A count above 32767 could not be stored in the 16-bit entryCount.
    if (count > kMaxFrameRecords) return 0;
    std::vector<EXTGFTUPLET> tuplets = stored ? doc.TupletsOf(*stored) : std::vector<EXTGFTUPLET>();
    // `capacity` is the frame's limit; the block is rounded up so that blocks are reused.
    int capacity = std::min(kMaxFrameRecords, count + state.frameSlack);
    int room = RoundUp(capacity, 64);
    // Tuplet room is rounded up to 16. For example, 3 tuplets reserve 16 slots, so cells that
    // differ only slightly in tuplet count still share pool blocks.
    size_t bytes =
        sizeof(EXTGF2005a) + sizeof(EXENTRY) * static_cast<size_t>(room) +
        sizeof(EXTGFTUPLET) * static_cast<size_t>(RoundUp(static_cast<int>(tuplets.size()), 16));
    // A reused block keeps old bytes beyond the copied records; InsertEXENTRY zeroes the records
    // it opens.
    auto* frame = static_cast<EXTGF2005a*>(state.pool.Take(bytes));
    if (frame == nullptr) return 0;

    // Only the header is cleared. Every header field the host reads is set below.
    std::memset(frame, 0, sizeof(EXTGF2005a));
    frame->orderList = U16(orderList);
    frame->slot = S16(slot);
    frame->measure = S16(measure);
    frame->layer = S16(layer);
    // SaveTGF ignores this pointer and reads Records(frame), so a module that redirects it changes
    // nothing that gets stored.
    frame->entries = Records(frame);
    frame->entryCount = static_cast<int16_t>(count);
    frame->tuplets = TupletRecords(frame, room);
    frame->tupletCount = static_cast<int16_t>(tuplets.size());
    // The count is known to fit in int16 here, because larger cells were refused above.
    if (count > 0) std::memcpy(frame->entries, stored->data(), sizeof(EXENTRY) * count);
    // Entries carry the clef in effect at their position, whatever clef changes came since.
    StampClefIndexes(doc, cell.staff, cell.measure, frame->entries, count);
    if (!tuplets.empty())
        std::memcpy(frame->tuplets, tuplets.data(), sizeof(EXTGFTUPLET) * tuplets.size());

    FrameInfo info;
    info.documentSerial = open.serial;
    info.cell = cell;
    info.capacity = capacity;
    info.room = room;
    info.bytes = bytes;
    // Only registered blocks are accepted by the save, free and edit calls.
    state.Keep(frame, info);
    ++state.framesLoaded;
    return W(frame);
}

int32_t FXCALL SaveTGF(uint32_t frameSlot, uint32_t version) {
    HOST_CALL("FX_SaveTGF", frameSlot, version);
    ReferenceHost::State& state = callState_;
    auto* frame = P<EXTGF2005a>(frameSlot);
    // The frame is looked up before the countdown and the refusal check, so an unknown frame
    // counts as a bad call and never uses up a save-failure step.
    FrameInfo* info = state.Frame(frame);
    if (info == nullptr) return 0;
    if (state.failSaveCountdown > 0 && --state.failSaveCountdown == 0) return 0;
    if (refused_) return 0;
    Document* doc = state.BySerial(info->documentSerial);
    int count = CheckedCount(frame, *info);
    // Also fails when the document the frame came from has been closed since it was loaded.
    if (doc == nullptr || count < 0) return 0;
    // The host's own record array: the module may not redirect it.
    if (!doc->StoreCell(info->cell, Records(frame), count)) return 0;
    // Saving does not release the frame; it stays outstanding until FX_FreeTGF, and only
    // successful saves are counted.
    ++state.framesSaved;
    return 1;
}

uint32_t FXCALL FreeTGF(uint32_t frameSlot, uint32_t version) {
    HOST_CALL("FX_FreeTGF", frameSlot, version);
    ReferenceHost::State& state = callState_;
    auto it = state.FindFrame(P<EXTGF2005a>(frameSlot));
    // An address that was already freed or never loaded answers 0. A refused free leaves the frame
    // outstanding.
    if (it == state.frames.end() || refused_) return 0;
    state.Release(it);
    return 1;
}

// The index may be 0..count, and count new records must fit within capacity. For example, with
// capacity 64, 60 records, index 2 and count 4, records 2..59 move to 6..63, 2..5 are zeroed and
// numbered, tuplets at index 2 or later shift by 4, and the count becomes 64; a count of 5 is
// refused.
int32_t FXCALL InsertEXENTRY(uint32_t frameSlot, uint32_t indexSlot, uint32_t countSlot,
                             uint32_t version) {
    HOST_CALL("FX_InsertEXENTRY", frameSlot, indexSlot, countSlot, version);
    auto* frame = P<EXTGF2005a>(frameSlot);
    FrameInfo* info = S().Frame(frame);
    if (info == nullptr || refused_) return 0;
    Document* doc = S().BySerial(info->documentSerial);
    int entryCount = CheckedCount(frame, *info);
    int index = S16(indexSlot);
    int count = S16(countSlot);
    // Records before the insertion point never move, so the frame cannot outgrow its room.
    if (doc == nullptr || entryCount < 0 || index < 0 || index > entryCount || count < 1 ||
        count > info->capacity - entryCount)
        return 0;
    EXENTRY* records = Records(frame);
    // Uses memmove because the source and destination ranges overlap.
    std::memmove(records + index + count, records + index,
                 sizeof(EXENTRY) * static_cast<size_t>(entryCount - index));
    std::memset(records + index, 0, sizeof(EXENTRY) * static_cast<size_t>(count));
    // Numbered now, or (with the switch on) by StoreCell when the frame is saved.
    if (!S().insertUnnumbered)
        for (int i = 0; i < count; ++i) records[index + i].entryNumber = doc->NewEntryNumber();
    // Tuplets that start at the insertion index shift as well, so each tuplet stays on the record
    // it started on.
    for (int t = 0; t < frame->tupletCount; ++t)
        if (TupletRecords(frame, info->room)[t].entryIndex >= index)
            TupletRecords(frame, info->room)[t].entryIndex += static_cast<int16_t>(count);
    // The entries pointer is set back to the host's own array, whatever the module wrote there.
    frame->entries = records;
    frame->entryCount = static_cast<int16_t>(entryCount + count);
    return 1;
}

int32_t FXCALL DeleteEXENTRY(uint32_t frameSlot, uint32_t indexSlot, uint32_t countSlot,
                             uint32_t version) {
    HOST_CALL("FX_DeleteEXENTRY", frameSlot, indexSlot, countSlot, version);
    auto* frame = P<EXTGF2005a>(frameSlot);
    FrameInfo* info = S().Frame(frame);
    if (info == nullptr || refused_) return 0;
    int entryCount = CheckedCount(frame, *info);
    int index = S16(indexSlot);
    int count = S16(countSlot);
    // An index past the count makes the allowed count negative, so such a call is rejected without
    // a separate test.
    if (entryCount < 0 || index < 0 || count < 1 || count > entryCount - index) return 0;
    EXENTRY* records = Records(frame);
    // For example, with 10 records, index 3 and count 2, records 5..9 move to 3..7 and 8..9 are
    // zeroed. A tuplet at 3 or 4 is dropped, one at 7 moves to 5, and the count becomes 8.
    std::memmove(records + index, records + index + count,
                 sizeof(EXENTRY) * static_cast<size_t>(entryCount - index - count));
    // Zeroing the vacated tail means no stale records are left beyond the new count.
    std::memset(records + entryCount - count, 0, sizeof(EXENTRY) * static_cast<size_t>(count));
    // Tuplets of the deleted records go; later ones follow their records down.
    EXTGFTUPLET* tuplets = TupletRecords(frame, info->room);
    int kept = 0;
    // Compacts the tuplet array in place and keeps the remaining tuplets in their order.
    for (int t = 0; t < frame->tupletCount; ++t) {
        EXTGFTUPLET tuplet = tuplets[t];
        if (tuplet.entryIndex >= index && tuplet.entryIndex < index + count) continue;
        if (tuplet.entryIndex >= index + count) tuplet.entryIndex -= static_cast<int16_t>(count);
        tuplets[kept++] = tuplet;
    }
    frame->tupletCount = static_cast<int16_t>(kept);
    frame->entries = records;
    frame->entryCount = static_cast<int16_t>(entryCount - count);
    return 1;
}

// The end of the frame's music: the latest measure position + duration of its records.
uint32_t FXCALL GetTGFDuration(uint32_t frameSlot, uint32_t version) {
    // An empty frame, or one whose count fails CheckedCount, answers 0. For example, records at
    // position 0 with duration 1024 and at position 512 with duration 256 give max(1024, 768) =
    // 1024.
    HOST_CALL("FX_GetTGFDuration", frameSlot, version);
    auto* frame = P<EXTGF2005a>(frameSlot);
    FrameInfo* info = S().Frame(frame);
    if (info == nullptr || refused_) return 0;
    int count = CheckedCount(frame, *info);
    int32_t end = 0;
    const EXENTRY* records = Records(frame);
    for (int i = 0; i < count; ++i)
        end = std::max(end, records[i].measurePos + static_cast<int32_t>(records[i].duration));
    return static_cast<uint32_t>(end);
}

uint32_t FXCALL ReduceEntries(uint32_t frameSlot, uint32_t version) {
    HOST_CALL("FX_ReduceEntries", frameSlot, version);
    // Only checks that the frame is known; the frame's records are left as they are.
    if (S().Frame(P<EXTGF2005a>(frameSlot)) == nullptr || refused_) return 0;
    return 1;
}

// ---- Regions and documents ------------------------------------------------------------------

int32_t FXCALL GetCurERegions(uint32_t unusedSlot, uint32_t selectionSlot, uint32_t wholeSlot,
                              uint32_t version) {
    // Each output pointer is optional and skipped when null. The whole-document region is filled
    // whether or not there is a selection, and the answer says whether there is one.
    HOST_CALL("FX_GetCurERegions", unusedSlot, selectionSlot, wholeSlot, version);
    if (refused_) return 0;
    Document& doc = Doc();
    if (auto* unused = P<uint32_t>(unusedSlot)) *unused = 0;
    if (auto* selection = P<EREGION>(selectionSlot)) *selection = doc.Selection();
    if (auto* whole = P<EREGION>(wholeSlot)) *whole = doc.WholeDocument();
    return doc.HasSelection() ? 1 : 0;
}

// The region is copied into the current document only; a null region answers 0.
uint32_t FXCALL SetCurERegion(uint32_t regionSlot, uint32_t version) {
    HOST_CALL("FX_SetCurERegion", regionSlot, version);
    auto* region = P<EREGION>(regionSlot);
    if (region == nullptr || refused_) return 0;
    Doc().SetSelection(*region);
    return 1;
}

int32_t FXCALL GetCurrentEnigmaDocument(uint32_t version) {
    HOST_CALL("FX_GetCurrentEnigmaDocument", version);
    if (refused_) return 0;
    return R16(S().CurrentOpen().number);
}

int32_t FXCALL SetCurrentEnigmaDocument(uint32_t number, uint32_t version) {
    HOST_CALL("FX_SetCurrentEnigmaDocument", number, version);
    if (refused_) return 0;
    // Only the number of an open document is accepted; anything else answers 0 and the current
    // document stays as it was.
    return Host().SetCurrentDocument(S16(number)) ? 1 : 0;
}

// The first open document numbered above `number` (0: the first one); 0 after the last.
int32_t FXCALL GetNextEnigmaDocument(uint32_t number, uint32_t version) {
    HOST_CALL("FX_GetNextEnigmaDocument", number, version);
    if (refused_) return 0;
    // DocumentNumbers is sorted ascending. For example, with documents 1, 3 and 4 open, number 1
    // answers 3 and number 4 answers 0.
    for (int candidate : Host().DocumentNumbers())
        if (candidate > S16(number)) return R16(candidate);
    return 0;
}

// Works for any open document, not only the current one; an unknown number or a null buffer
// answers 0.
int32_t FXCALL GetDocumentPath(uint32_t number, uint32_t bufferSlot, uint32_t version) {
    HOST_CALL("FX_GetDocumentPath", number, bufferSlot, version);
    Document* doc = Host().FindDocument(S16(number));
    auto* buffer = P<char>(bufferSlot);
    if (doc == nullptr || buffer == nullptr || refused_) return 0;
    CopyText(doc->Path(), buffer, 260);  // the path buffer of a document is 260 bytes
    return 1;
}

int32_t FXCALL GetCurrentPartID(uint32_t version) {
    HOST_CALL("FX_GetCurrentPartID", version);
    // A refused call answers -1 rather than 0.
    if (refused_) return R16(-1);
    return R16(Doc().CurrentPart());
}

uint32_t FXCALL SetCurrentPartID(uint32_t part, uint32_t version) {
    HOST_CALL("FX_SetCurrentPartID", part, version);
    if (refused_) return 0;
    return Doc().SetCurrentPart(S16(part)) ? 1 : 0;
}

int32_t FXCALL GetNextPartID(uint32_t part, uint32_t version) {
    HOST_CALL("FX_GetNextPartID", part, version);
    if (refused_) return R16(-1);
    // Answers the first id in PartIDs order that is greater than `part`, or -1 when there is none.
    for (int id : Doc().PartIDs())
        if (id > S16(part)) return R16(id);
    return R16(-1);
}

uint32_t FXCALL GetPartName(uint32_t part, uint32_t version) {
    HOST_CALL("FX_GetPartName", part, version);
    // A static empty string, so both refused and unknown parts return a pointer that stays valid
    // instead of null.
    static const char kNoName[] = "";
    if (refused_) return W(kNoName);
    const char* name = Doc().PartName(S16(part));
    return W(name ? name : kNoName);
}

uint32_t FXCALL CountParts(uint32_t version) {
    HOST_CALL("FX_CountParts", version);
    if (refused_) return 0;
    return static_cast<uint32_t>(Doc().PartIDs().size());
}

// ---- Music transfer -------------------------------------------------------------------------

uint32_t FXCALL CopyCutMusic(uint32_t blockSlot, uint32_t modeSlot, uint32_t version) {
    HOST_CALL("FX_CopyCutMusic", blockSlot, modeSlot, version);
    auto* block = P<RegionBlock>(blockSlot);
    int mode = S16(modeSlot);
    // Only modes 1 and 2 are accepted; mode 2 passes true as CopyMusic's third argument.
    if (block == nullptr || (mode != 1 && mode != 2) || refused_) return 0;
    Clip clip;
    if (!Doc().CopyMusic(block->start, block->end, mode == 2, &clip.music)) return 0;
    // The clip is stored only after a successful copy, so a failed copy uses up no token.
    uint32_t token = S().nextToken++;
    S().clips[token] = std::move(clip);
    return token;
}

uint32_t FXCALL InsertMergeMusic(uint32_t token, uint32_t blockSlot, uint32_t mode,
                                 uint32_t version) {
    HOST_CALL("FX_InsertMergeMusic", token, blockSlot, mode, version);
    auto it = S().clips.find(token);
    auto* block = P<RegionBlock>(blockSlot);
    // The token is not consumed, so a clip can be pasted again until it is disposed.
    if (it == S().clips.end() || block == nullptr || refused_) return 0;
    return Doc().PasteMusic(it->second.music, block->start) ? 1 : 0;
}

uint32_t FXCALL DisposeFinClipFileToken(uint32_t token, uint32_t version) {
    HOST_CALL("FX_DisposeFinClipFileToken", token, version);
    if (refused_) return 0;
    // A second dispose of the same token answers 0.
    return S().clips.erase(token) != 0 ? 1 : 0;
}

// ---- Edits ----------------------------------------------------------------------------------

uint32_t FXCALL StartFinaleEdit(uint32_t textSlot, uint32_t version) {
    HOST_CALL("FX_StartFinaleEdit", textSlot, version);
    if (refused_) return 0;
    const char* text = P<const char>(textSlot);
    DocumentSlot& open = S().CurrentOpen();
    // Copies the entire current document so the edit can be cancelled or committed as an undo
    // step; a null text is stored as empty.
    S().edits.push_back(Snapshot{open.serial, *open.document, text ? text : ""});
    S().editTexts.push_back(text ? text : "");
    S().editDocuments.push_back(open.number);
    return 1;
}

int32_t FXCALL EndFinaleEdit(uint32_t version) {
    HOST_CALL("FX_EndFinaleEdit", version);
    if (refused_ || S().edits.empty()) return 0;
    Snapshot ended = std::move(S().edits.back());
    S().edits.pop_back();
    ++S().editsEnded;
    // The outermost open edit on its document becomes one undo step of that document.
    bool outermost = true;
    // For example, after edits opened on A, then B, then A, ending the inner A finds the outer A
    // still open, so no undo step is made; ending that outer A makes one.
    for (const Snapshot& open : S().edits) outermost = outermost && open.serial != ended.serial;
    // An edit whose document was closed while it was open is popped and counted but leaves no undo
    // step.
    if (outermost && S().BySerial(ended.serial) != nullptr)
        S().history.Committed(ended.serial, ended.text, ended.copy);
    return 1;
}

void FXCALL CancelFinaleEdit(uint32_t version) {
    HOST_CALL("FX_CancelFinaleEdit", version);
    if (refused_ || S().edits.empty()) return;
    Snapshot& snapshot = S().edits.back();
    // Only the innermost snapshot is restored, so cancelling a nested edit returns the document to
    // the state at that nested start. The reference is used before pop_back invalidates it.
    if (Document* doc = S().BySerial(snapshot.serial)) doc->RestoreFrom(snapshot.copy);
    S().edits.pop_back();
    ++S().editsCancelled;
}

// ---- Alerts, fonts, window ------------------------------------------------------------------

int32_t FXCALL AlertMessage(uint32_t a, uint32_t b, uint32_t c, uint32_t textSlot,
                            uint32_t version) {
    HOST_CALL("FX_AlertMessage", a, b, c, textSlot, version);
    if (refused_) return 0;
    const char* text = P<const char>(textSlot);
    // Only the text is kept, in call order.
    S().alerts.push_back(text ? text : "");
    return 1;
}

int32_t FXCALL FontNumToName(uint32_t number, uint32_t bufferSlot, uint32_t version) {
    HOST_CALL("FX_FontNumToName", number, bufferSlot, version);
    auto* buffer = P<char>(bufferSlot);
    if (buffer == nullptr || refused_) return 0;
    // A linear search; a number not in the table answers 0 and leaves the buffer untouched.
    for (const auto& font : S().fonts) {
        if (font.first != S16(number)) continue;
        CopyText(font.second, buffer, 256);  // font names travel in 256-byte arrays
        return 1;
    }
    return 0;
}

// Known names answer their number; a new name joins the table (as a host adds a font to the
// document's font list).
int32_t FXCALL FontNameToNum(uint32_t nameSlot, uint32_t version) {
    HOST_CALL("FX_FontNameToNum", nameSlot, version);
    const char* name = P<const char>(nameSlot);
    if (name == nullptr || name[0] == '\0' || refused_) return 0;
    // The name is read up to 255 characters; an empty or null name answers 0 without adding
    // anything.
    return R16(Host().AddFont(std::string(name, strnlen(name, 255))));
}

int32_t FXCALL GetCurrentWindowInfo(uint32_t recordSlot, uint32_t version) {
    HOST_CALL("FX_GetCurrentWindowInfo", recordSlot, version);
    auto* record = P<uint8_t>(recordSlot);
    const WindowInfo& window = S().window;
    // Answers 0 until a test makes the window available through Window().
    if (record == nullptr || !window.available || refused_) return 0;
    uint16_t pageView = window.pageView ? 1 : 0;
    // Writes only these four fields, at offsets 260, 268, 270 and 272 of the caller's record, and
    // leaves every other byte untouched.
    std::memcpy(record + 260, &window.handle, 4);
    std::memcpy(record + 268, &pageView, 2);
    std::memcpy(record + 270, &window.zoom, 2);
    std::memcpy(record + 272, &window.page, 2);
    return 1;
}

uint32_t FXCALL RedrawMusic(uint32_t regionSlot, uint32_t version) {
    HOST_CALL("FX_RedrawMusic", regionSlot, version);
    if (refused_) return 0;
    auto* region = P<EREGION>(regionSlot);
    // A null region is recorded as a redraw of the whole current document.
    S().redraws.push_back(region ? *region : Doc().WholeDocument());
    return 1;
}

uint32_t FXCALL ScrollTo(uint32_t measure, uint32_t staff, uint32_t version) {
    HOST_CALL("FX_ScrollTo", measure, staff, version);
    if (refused_) return 0;
    // Stored as (measure, staff) from the low halves of the slots.
    S().scrolls.push_back({S16(measure), S16(staff)});
    return 1;
}

int32_t FXCALL ExecuteMenuItem(uint32_t item, uint32_t version) {
    HOST_CALL("FX_ExecuteMenuItem", item, version);
    if (refused_) return 0;
    S().menuItems.push_back(static_cast<int32_t>(item));
    return 1;
}

#undef HOST_CALL

// One exported host function: its address and its number of 32-bit argument slots.
struct Export {
    const char* name;
    void* address;
    int slots;
};

template <typename R, typename... A>
Export Entry(const char* name, R(FXCALL* function)(A...)) {
    // Counts the parameters from the function type. For example, LoadTGF has six parameters, so
    // its entry has 6 slots.
    return Export{name, reinterpret_cast<void*>(function), static_cast<int>(sizeof...(A))};
}

// Every host function of this file, by its export name.
const std::vector<Export>& OwnExports() {
    // Built once. The constructor copies it in this order into the export list, and
    // HostFunctionSlots searches only this table, so functions added later through AddExport
    // answer -1 there.
    static const std::vector<Export> table = {
        Entry("FX_GetMaxLayers", &GetMaxLayers),
        Entry("FX_GetShowLayer", &GetShowLayer),
        Entry("FX_SlotToInst", &SlotToInst),
        Entry("FX_InstToSlot", &InstToSlot),
        Entry("FX_GetMeasureDuration", &GetMeasureDuration),
        Entry("FX_LoadTGF", &LoadTGF),
        Entry("FX_SaveTGF", &SaveTGF),
        Entry("FX_FreeTGF", &FreeTGF),
        Entry("FX_InsertEXENTRY", &InsertEXENTRY),
        Entry("FX_DeleteEXENTRY", &DeleteEXENTRY),
        Entry("FX_GetTGFDuration", &GetTGFDuration),
        Entry("FX_ReduceEntries", &ReduceEntries),
        Entry("FX_GetCurERegions", &GetCurERegions),
        Entry("FX_SetCurERegion", &SetCurERegion),
        Entry("FX_GetCurrentEnigmaDocument", &GetCurrentEnigmaDocument),
        Entry("FX_SetCurrentEnigmaDocument", &SetCurrentEnigmaDocument),
        Entry("FX_GetNextEnigmaDocument", &GetNextEnigmaDocument),
        Entry("FX_GetDocumentPath", &GetDocumentPath),
        Entry("FX_GetCurrentPartID", &GetCurrentPartID),
        Entry("FX_SetCurrentPartID", &SetCurrentPartID),
        Entry("FX_GetNextPartID", &GetNextPartID),
        Entry("FX_GetPartName", &GetPartName),
        Entry("FX_CountParts", &CountParts),
        Entry("FX_CopyCutMusic", &CopyCutMusic),
        Entry("FX_InsertMergeMusic", &InsertMergeMusic),
        Entry("FX_DisposeFinClipFileToken", &DisposeFinClipFileToken),
        Entry("FX_StartFinaleEdit", &StartFinaleEdit),
        Entry("FX_EndFinaleEdit", &EndFinaleEdit),
        Entry("FX_CancelFinaleEdit", &CancelFinaleEdit),
        Entry("FX_AlertMessage", &AlertMessage),
        Entry("FX_FontNumToName", &FontNumToName),
        Entry("FX_FontNameToNum", &FontNameToNum),
        Entry("FX_GetCurrentWindowInfo", &GetCurrentWindowInfo),
        Entry("FX_RedrawMusic", &RedrawMusic),
        Entry("FX_ScrollTo", &ScrollTo),
        Entry("FX_ExecuteMenuItem", &ExecuteMenuItem),
    };
    return table;
}

}  // namespace

// ---- ReferenceHost --------------------------------------------------------------------------

ReferenceHost::ReferenceHost() : state_(new State()) {
    for (const Export& item : OwnExports()) state_->exports.push_back({item.name, item.address});
}

// On Windows the executable itself is the module. Elsewhere a module is registered under the given
// name or a default one, and every registered export is set in it.
HMODULE ReferenceHost::Install(const char* moduleName) {
    State& state = *state_;
#if defined(_WIN32)
    // The executable's export table carries the host functions; nothing to register.
    (void)moduleName;
    HMODULE module = GetModuleHandleA(nullptr);
#else
    HMODULE module = platform::RegisterModule(moduleName ? moduleName : "FINALE.EXE");
#endif
    // A new module is appended. A module that is already known is swapped to the back, so Module()
    // answers the one installed most recently.
    if (std::find(state.modules.begin(), state.modules.end(), module) == state.modules.end())
        state.modules.push_back(module);
    else
        std::swap(*std::find(state.modules.begin(), state.modules.end(), module),
                  state.modules.back());
    // A reinstall exports every name again, so functions hidden before are visible afterwards.
    state.hidden.clear();
#if !defined(_WIN32)
    for (const auto& item : state.exports)
        platform::SetExport(module, item.first.c_str(), item.second);
    // The UI sink is connected only once per host lifetime.
    if (!state.uiInstalled) {
        state.uiInstalled = true;
        platform::SetUiSink(&state.ui);
    }
#endif
    if (!state.recordFunctionsInstalled) {
        state.recordFunctionsInstalled = true;
        InstallRecordFunctions(*this);
    }
    return module;
}

bool ReferenceHost::IsInstalled() const {
    // True until Uninstall; Reset does not change it.
    return !state_->modules.empty();
}

HMODULE ReferenceHost::Module() const {
    return state_->modules.empty() ? nullptr : state_->modules.back();
}

// Unregisters every installed module but keeps the export list, so a later Install restores all
// the functions.
void ReferenceHost::Uninstall() {
#if !defined(_WIN32)
    for (HMODULE module : state_->modules) platform::UnregisterModule(module);
#endif
    state_->modules.clear();
}

void ReferenceHost::AddExport(const char* name, void* address) {
    if (name == nullptr) return;
    State& state = *state_;
    auto it = std::find_if(state.exports.begin(), state.exports.end(),
                           [&](const auto& item) { return item.first == name; });
    // Registering an existing name replaces its address, so the list never holds two entries with
    // the same name.
    if (it == state.exports.end())
        state.exports.push_back({name, address});
    else
        it->second = address;
    // A hidden name keeps its new address but is not exported until HideFunction unhides it or
    // Install runs.
    if (state.hidden.count(name) != 0) return;
#if !defined(_WIN32)
    for (HMODULE module : state.modules) platform::SetExport(module, name, address);
#endif
}

void* ReferenceHost::ExportAddress(const char* name) const {
    if (name == nullptr) return nullptr;
    // Answers the registered address even for a hidden name.
    for (const auto& item : state_->exports)
        if (item.first == name) return item.second;
    return nullptr;
}

std::vector<std::string> ReferenceHost::ExportNames() const {
    std::vector<std::string> names;
    for (const auto& item : state_->exports) names.push_back(item.first);
    return names;
}

Document& ReferenceHost::Reset() {
    State& state = *state_;
    // Outstanding frames are released before the documents go and are counted as leaked; their
    // addresses then become unknown to every frame call.
    while (!state.frames.empty()) {
        state.Release(state.frames.begin());
        ++state.framesLeaked;
    }
    state.framesLoaded = 0;
    state.framesSaved = 0;
    state.badFrameCalls = 0;
    state.frameSlack = kDefaultFrameSlack;
    state.insertUnnumbered = false;
    ResetCounts();
    state.logEnabled = false;
    state.log.clear();
    state.failLoadCountdown = 0;
    state.failSaveCountdown = 0;
    for (auto& item : state.calls) item.second.refused = false;
    // A copy of the set is iterated because HideFunction erases from state.hidden.
    for (const std::string& name : std::set<std::string>(state.hidden))
        HideFunction(name.c_str(), false);
    state.edits.clear();
    state.editTexts.clear();
    state.editDocuments.clear();
    state.history.Clear();
    state.editsEnded = 0;
    state.editsCancelled = 0;
    state.alerts.clear();
    state.fonts = kDefaultFonts;
    state.window = WindowInfo();
    state.redraws.clear();
    state.scrolls.clear();
    state.menuItems.clear();
    state.clips.clear();
    state.ui.Clear();

    // The numbers restart at 1 but the serial does not, so frames and undo steps of the old
    // documents can never match the new one.
    state.documents.clear();
    state.nextNumber = 1;
    DocumentSlot& open = state.NewDocument();
    state.currentNumber = open.number;
    // Exports, modules, the record-function flag, the token counter and the leak count all survive
    // a Reset.
    return *open.document;
}

Document& ReferenceHost::Current() {
    return *state_->CurrentOpen().document;
}

int ReferenceHost::CurrentDocumentNumber() const {
    // Answers 0 when the current number is not open; unlike Current(), it never creates a
    // document.
    return state_->FindOpen(state_->currentNumber) ? state_->currentNumber : 0;
}

Document& ReferenceHost::OpenDocument() {
    // When no document exists yet, the first one is created here and becomes current, so the new
    // document is never made current.
    state_->CurrentOpen();  // there is a current document before the new one
    return *state_->NewDocument().document;
}

Document* ReferenceHost::FindDocument(int number) {
    DocumentSlot* open = state_->FindOpen(number);
    return open ? open->document.get() : nullptr;
}

bool ReferenceHost::SetCurrentDocument(int number) {
    if (state_->FindOpen(number) == nullptr) return false;
    state_->currentNumber = number;
    return true;
}

std::vector<int> ReferenceHost::DocumentNumbers() const {
    std::vector<int> numbers;
    for (const auto& open : state_->documents) numbers.push_back(open.number);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

bool ReferenceHost::CloseDocument(int number) {
    auto& documents = state_->documents;
    // The last open document cannot be closed.
    if (documents.size() <= 1) return false;
    auto it = std::find_if(documents.begin(), documents.end(),
                           [&](const auto& open) { return open.number == number; });
    if (it == documents.end()) return false;
    // Undo steps of the closed document are dropped. Its frames stay outstanding, and saving them
    // answers 0.
    state_->history.Forget(it->serial);
    documents.erase(it);
    // When the current document is closed, the lowest open number becomes current.
    if (state_->currentNumber == number) state_->currentNumber = DocumentNumbers().front();
    return true;
}

int ReferenceHost::FramesOutstanding() const {
    return static_cast<int>(state_->frames.size());
}
long ReferenceHost::FramesLoaded() const {
    return state_->framesLoaded;
}
long ReferenceHost::FramesSaved() const {
    return state_->framesSaved;
}
long ReferenceHost::FramesLeakedAtReset() const {
    return state_->framesLeaked;
}
long ReferenceHost::BadFrameCalls() const {
    return state_->badFrameCalls;
}

bool ReferenceHost::IsFrameOutstanding(const EXTGF2005a* frame) const {
    return state_->frames.count(frame) != 0;
}

void ReferenceHost::LeaveInsertedEntriesUnnumbered(bool on) {
    state_->insertUnnumbered = on;
}

void ReferenceHost::SetFrameSlack(int records) {
    // For example, -5 gives 0 and 40000 gives 32767; the change affects only frames loaded
    // afterwards.
    state_->frameSlack = std::max(0, std::min(records, kMaxFrameRecords));
}

long ReferenceHost::CallCount(const char* name) const {
    if (name == nullptr) return 0;
    auto it = state_->calls.find(name);
    // Answers 0 for a name that was never called.
    return it == state_->calls.end() ? 0 : it->second.count;
}

long ReferenceHost::TotalCalls() const {
    return state_->totalCalls;
}

// Refusals stay as they were; only the counts are cleared.
void ReferenceHost::ResetCounts() {
    for (auto& item : state_->calls) item.second.count = 0;
    state_->totalCalls = 0;
}

void ReferenceHost::EnableCallLog(bool enabled) {
    state_->logEnabled = enabled;
}
const std::vector<CallRecord>& ReferenceHost::CallLog() const {
    return state_->log;
}
void ReferenceHost::ClearCallLog() {
    state_->log.clear();
}

// Counts and logs a call the same way HOST_CALL does, for host functions outside this file;
// answers false when the function is refused.
bool ReferenceHost::BeginCall(const char* name, std::initializer_list<uint32_t> args) {
    CallStats& stats = state_->Stats(name ? name : "");
    ++stats.count;
    ++state_->totalCalls;
    if (state_->logEnabled) state_->log.push_back(CallRecord{name ? name : "", args});
    return !stats.refused;
}

void ReferenceHost::FailFrameLoad(int nth) {
    // A negative value turns the fault off, the same as 0.
    state_->failLoadCountdown = std::max(0, nth);
}
void ReferenceHost::FailFrameSave(int nth) {
    state_->failSaveCountdown = std::max(0, nth);
}

void ReferenceHost::Refuse(const char* name, bool refused) {
    // The flag stays until it is changed again or until Reset clears every refusal.
    if (name != nullptr) state_->Stats(name).refused = refused;
}

void ReferenceHost::HideFunction(const char* name, bool hidden) {
    if (name == nullptr) return;
    State& state = *state_;
    void* address = nullptr;
    // Reads the registered address so that unhiding can set it again in every installed module.
    for (const auto& item : state.exports)
        if (item.first == name) address = item.second;
    if (hidden)
        state.hidden.insert(name);
    else
        state.hidden.erase(name);
#if defined(_WIN32)
    (void)address;
#else
    for (HMODULE module : state.modules)
        platform::SetExport(module, name, hidden ? nullptr : address);
#endif
}

int ReferenceHost::EditDepth() const {
    return static_cast<int>(state_->edits.size());
}
const std::vector<std::string>& ReferenceHost::EditTexts() const {
    return state_->editTexts;
}
const std::vector<int>& ReferenceHost::EditDocuments() const {
    return state_->editDocuments;
}

namespace {
// The slot of a document number, 0 meaning the current document; null when it is not open.
DocumentSlot* OpenOrCurrent(ReferenceHost::State& state, int number) {
    // Number 0 always yields a slot, creating a document if needed; any other number yields null
    // when it is not open.
    return number == 0 ? &state.CurrentOpen() : state.FindOpen(number);
}
}  // namespace

bool ReferenceHost::Undo(int number) {
    DocumentSlot* open = OpenOrCurrent(*state_, number);
    // Answers false for a closed number or when the document's history has no step in that
    // direction.
    return open != nullptr && state_->history.Undo(open->serial, *open->document);
}
bool ReferenceHost::Redo(int number) {
    DocumentSlot* open = OpenOrCurrent(*state_, number);
    return open != nullptr && state_->history.Redo(open->serial, *open->document);
}
int ReferenceHost::UndoCount(int number) const {
    DocumentSlot* open = OpenOrCurrent(*state_, number);
    return open != nullptr ? state_->history.UndoCount(open->serial) : 0;
}
int ReferenceHost::RedoCount(int number) const {
    DocumentSlot* open = OpenOrCurrent(*state_, number);
    return open != nullptr ? state_->history.RedoCount(open->serial) : 0;
}
std::vector<std::string> ReferenceHost::UndoTexts(int number) const {
    DocumentSlot* open = OpenOrCurrent(*state_, number);
    return open != nullptr ? state_->history.UndoTexts(open->serial) : std::vector<std::string>();
}
long ReferenceHost::EditsEnded() const {
    return state_->editsEnded;
}
long ReferenceHost::EditsCancelled() const {
    return state_->editsCancelled;
}
const std::vector<std::string>& ReferenceHost::Alerts() const {
    return state_->alerts;
}

// An existing name answers its number. Otherwise the name gets one more than the highest number,
// so with the default table 0..4 a new name gets 5.
int ReferenceHost::AddFont(const std::string& name) {
    int highest = -1;
    for (const auto& font : state_->fonts) {
        if (font.second == name) return font.first;
        highest = std::max(highest, font.first);
    }
    state_->fonts.push_back({highest + 1, name});
    return highest + 1;
}

std::string ReferenceHost::FontName(int number) const {
    for (const auto& font : state_->fonts)
        if (font.first == number) return font.second;
    // Answers an empty string for an unknown number.
    return std::string();
}

WindowInfo& ReferenceHost::Window() {
    return state_->window;
}
const std::vector<EREGION>& ReferenceHost::Redraws() const {
    return state_->redraws;
}
const std::vector<std::pair<int, int>>& ReferenceHost::Scrolls() const {
    return state_->scrolls;
}
const std::vector<int32_t>& ReferenceHost::MenuItems() const {
    return state_->menuItems;
}
int HostFunctionSlots(const char* name) {
    // Answers -1 for a null or unknown name, including the record functions, which are not in this
    // table.
    if (name == nullptr) return -1;
    for (const Export& item : OwnExports())
        if (std::strcmp(item.name, name) == 0) return item.slots;
    return -1;
}

HostUi& ReferenceHost::Ui() {
    return state_->ui;
}

int ReferenceHost::MusicTokensOutstanding() const {
    // Clips from copy or cut calls that have not yet been disposed.
    return static_cast<int>(state_->clips.size());
}

}  // namespace refhost
