// The reference host's typed record store: the records of the record calls (FX_LoadEData and
// the other five), keyed by tag and 8-byte address, kept per document as the document
// extension "records" (snapshots of an edit clone it). Some tags are held in the host's
// current layout and converted to and from the layouts of older host versions by the version
// the caller passes, as the real host does. Tuplet records (0x45035450) live with the
// document's entry tuplets, where the entry frames see them.
// Measure and staff records and the current staff spec are the document's own (ScoreRecords.h):
// the store hands their calls to it, and they are never created or deleted through it.
// A reference to a store is valid until its document is replaced or closed (Host().Reset()).
// Host thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Win32.h"
#include "refhost/Document.h"
#include "refhost/ReferenceHost.h"

namespace refhost {

// The 8-byte record address as the host reads it: word1 at byte 0, word2 at byte 2, the inci
// at byte 4 and a fourth word at byte 6. Entry details keep a 32-bit entry number in bytes 0-3.
struct RecordKey {
    uint16_t word1 = 0;
    uint16_t word2 = 0;
    uint16_t inci = 0;
    uint16_t word4 = 0;

    static RecordKey FromBytes(const void* address);
    void ToBytes(void* address) const;
    static RecordKey Entry(uint32_t entryNumber, uint16_t inci);  // entry detail address
    uint32_t EntryNumber() const { return word1 | (static_cast<uint32_t>(word2) << 16); }
    bool operator<(const RecordKey& other) const;
    bool operator==(const RecordKey& other) const;
};

// Which address number is a record's inci: the number a create marked 0xFFFF is chosen for,
// and the one that closes the gap when a record is deleted. A new store numbers articulation
// (0x6564494D), tuplet (0x45035450) and MIDI expression (0x64744D45) records by kInci and
// every other tag by kWord2; SetInciField changes it for a tag.
enum class InciField {
    kWord2,  // item and inci records: word2 (the default)
    kInci,   // entry and cell details: the 16-bit inci at byte 4
};

// One part of an older layout: `length` bytes taken from `offset` of the current layout, or
// padding (offset -1) that reads as zeros and is dropped on saving.
struct LayoutPart {
    int offset;
    int length;
};
// The layout used for versions from `minVersion` up to the next layout's minVersion.
struct Layout {
    uint32_t minVersion;
    std::vector<LayoutPart> parts;
    int Size() const;
};

// One record call as the store saw it (after the binding layer's adaptation).
struct RecordCall {
    std::string name;  // FX_LoadEData, ...
    uint32_t tag = 0;
    RecordKey address;  // as passed in
    bool bytesNull = false;
    int32_t size = 0;  // load: the room passed in; others: the size slot
    uint32_t version = 0;
    int32_t answer = 0;
};

// Fault switches of the store (off in a new store). The nth call from now fails (1: the next
// one); 0: off. Host().Refuse("FX_SaveEData") refuses every call of a function instead.
struct RecordFaults {
    int failLoad = 0;
    int refuseSave = 0;
    int refuseCreate = 0;
    int refuseDelete = 0;
};

class RecordStore : public DocumentExtension {
public:
    static constexpr const char* kExtensionKey = "records";
    static constexpr uint32_t kTupletTag = 0x45035450;

    // The store of the host's current document, made on first use.
    static RecordStore& Current();
    // Registers the six record calls with the host (ReferenceHost::AddExport), so that they
    // are exported under their FX_ names with every Install. Host().Install() calls it.
    static void Install(ReferenceHost& host);
    // Exports the six record calls from another registered module (a host of a test's own).
    // POSIX only: on Windows it does nothing (an export table is fixed at link time).
    static void Install(HMODULE module);

    RecordStore();
    std::unique_ptr<DocumentExtension> Clone() const override;
    // Entry detail records follow their entries out of the document and into copies.
    void OnEntriesRemoved(const std::vector<uint32_t>& entryNumbers) override;
    void OnEntriesCopied(const std::vector<std::pair<uint32_t, uint32_t>>& map) override;
    // The stored records, byte for byte (DocumentCompare.cpp); instrumentation is not content.
    std::string DifferenceFrom(const DocumentExtension* other) const override;

    // ---- Contents (the current layout; no call is logged) --------------------------------
    void Put(uint32_t tag, const RecordKey& key, const std::vector<uint8_t>& bytes);
    bool Has(uint32_t tag, const RecordKey& key) const;
    // The stored bytes; empty when there is no such record.
    std::vector<uint8_t> Get(uint32_t tag, const RecordKey& key) const;
    bool Remove(uint32_t tag, const RecordKey& key);
    // Addresses of a tag's records in address order.
    std::vector<RecordKey> Keys(uint32_t tag) const;
    int Count(uint32_t tag) const;
    // A 12-byte source record ('o','t',x,y) at first word 0xFFFE (or the given one).
    void PutSource(uint32_t tag, uint16_t secondWord, const std::array<int16_t, 6>& words,
                   uint16_t firstWord = 0xFFFE);
    std::array<int16_t, 6> GetSource(uint32_t tag, uint16_t secondWord,
                                     uint16_t firstWord = 0xFFFE) const;

    // ---- Record kinds ----------------------------------------------------------------------
    void SetInciField(uint32_t tag, InciField field);
    InciField GetInciField(uint32_t tag) const;
    // Layouts of a tag by version, the current (newest) one last; its size is the stored size.
    // Tags without layouts keep whatever bytes were saved.
    void SetLayouts(uint32_t tag, const std::vector<Layout>& layouts);
    // The size of the layout the host uses for a version; 0 for a tag without layouts.
    int LayoutSize(uint32_t tag, uint32_t version) const;
    // The host answers 0 for loads of this tag after filling the buffer.
    void SetFillButRefuse(uint32_t tag, bool on);
    // Records whose address starts with an entry number: they leave with their entry.
    void SetEntryDetailTag(uint32_t tag, bool on);

    // ---- Instrumentation ---------------------------------------------------------------
    RecordFaults& Faults() { return faults_; }
    const std::vector<RecordCall>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    // Calls of one function (FX_ name) for one tag; tag 0: every tag.
    int CountCalls(const std::string& name, uint32_t tag = 0) const;

    // ---- The record calls (the exported host functions act on Current()) -------------------
    int32_t Load(uint32_t tag, void* address, void* bytes, int32_t* size, uint32_t version);
    int32_t Save(uint32_t tag, void* address, const void* bytes, int32_t size, uint32_t version);
    int32_t Create(uint32_t tag, void* address, const void* bytes, int32_t size, uint32_t version);
    int32_t Delete(uint32_t tag, void* address, uint32_t version);
    int32_t Step(bool forward, uint32_t tag, void* address, void* bytes, int32_t size,
                 uint32_t version);

private:
    struct Kind {
        InciField inciField = InciField::kWord2;
        std::vector<Layout> layouts;
        bool fillButRefuse = false;
        bool entryDetail = false;
    };
    typedef std::map<RecordKey, std::vector<uint8_t>> Records;

    const Kind* FindKind(uint32_t tag) const;
    const Layout* LayoutFor(uint32_t tag, uint32_t version) const;
    std::vector<uint8_t> ToLayout(const Layout* layout, const std::vector<uint8_t>& stored) const;
    std::vector<uint8_t> FromLayout(uint32_t tag, const Layout* layout, const uint8_t* bytes,
                                    int32_t size, const std::vector<uint8_t>* existing) const;
    bool Fires(int& countdown);
    void Log(const char* name, uint32_t tag, const void* address, bool bytesNull, int32_t size,
             uint32_t version, int32_t answer);
    // Tuplet records live in the document.
    bool TupletGet(const RecordKey& key, std::vector<uint8_t>* bytes) const;
    std::vector<RecordKey> TupletKeys() const;
    // Fills in the number marked 0xFFFF; false when the next number would not fit in 16 bits
    // below the marker.
    bool ChooseNewKey(uint32_t tag, RecordKey* key) const;
    void CloseGap(uint32_t tag, const RecordKey& deleted);

    std::map<uint32_t, Records> records_;
    std::map<uint32_t, Kind> kinds_;
    RecordFaults faults_;
    std::vector<RecordCall> calls_;
};

}  // namespace refhost
