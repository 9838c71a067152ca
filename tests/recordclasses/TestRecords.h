// Small record classes over each addressing kind, for the record protocol and record
// collection tests: fixed-size records of N bytes kept in the object, and one dynamic-size
// record. A live-object count shows that working elements are deleted.
#pragma once

#include <cstdint>
#include <cstring>

#include "framework/collections/__FCCollectionData.h"
#include "framework/collections/__FCCollectionDetail.h"
#include "framework/collections/__FCCollectionEntryDetail.h"
#include "framework/collections/__FCCollectionInciOther.h"
#include "framework/core/__FCCellDetail.h"
#include "framework/core/__FCEntryDetail.h"
#include "framework/core/__FCInci.h"
#include "framework/core/__FCOther.h"
#include "framework/core/__FCPrefsBase.h"

namespace testrecords {

extern int liveRecords;

template <typename Base, uint32_t kTag, int kSize>
class Fixed : public Base {
public:
    template <typename... Args>
    explicit Fixed(Args... args) : Base(args...) {
        std::memset(record, 0, sizeof record);
        ++liveRecords;
    }
    ~Fixed() override { --liveRecords; }
    const char* ClassName() override { return "Fixed"; }
    uint32_t Tag() override { return this->GetCustomTag() ? this->GetCustomTag() : kTag; }
    int DataSizeLoad() override { return kSize; }
    void* Allocate() override { return record; }
    __FCBaseData* CreateObject() override { return new Fixed(); }
    void CloneMemoryFrom(__FCBaseData* other) override {
        this->_CloneFixedRecord(other, record, kSize);
    }
    uint32_t EnigmaVersion() override { return version; }

    uint8_t record[kSize];
    uint32_t version = kHostVersionWord;
};

constexpr uint32_t kItemTag = 0x54494954;    // item records
constexpr uint32_t kInciTag = 0x54494E43;    // item and inci records
constexpr uint32_t kTwoTag = 0x5432574E;     // two-number records
constexpr uint32_t kCellTag = 0x5443454C;    // cell details
constexpr uint32_t kEntryTag = 0x54454E54;   // entry details
constexpr uint32_t kPrefsTag = 0x54505246;   // preferences
constexpr uint32_t kGlobalTag = 0x54474C42;  // global records
constexpr uint32_t kTextTag = 0x54545854;    // dynamic-size records

typedef Fixed<__FCNoInciOther, kItemTag, 4> Item;
typedef Fixed<__FCInciOther, kInciTag, 4> Inci;
typedef Fixed<__FCInci, kInciTag, 4> PlainInci;
typedef Fixed<__FCNoInciDetail, kTwoTag, 4> Two;
typedef Fixed<__FCCellDetail, kCellTag, 4> CellDetail;
typedef Fixed<__FCEntryDetail, kEntryTag, 4> EntryDetail;
typedef Fixed<__FCPrefsBase, kPrefsTag, 4> Prefs;
typedef Fixed<__FCGlobals, kGlobalTag, 4> Global;

// A record whose size the host tells: a heap block per load.
class Text : public __FCNoInciOther {
public:
    Text() { ++liveRecords; }
    ~Text() override {
        Deallocate();
        --liveRecords;
    }
    const char* ClassName() override { return "Text"; }
    uint32_t Tag() override { return kTextTag; }
    bool IsDynamicSize() override { return true; }
    int DataSizeLoad() override {
        int32_t size = 0;
        if (FX_LoadEData(Tag(), &_address, nullptr, &size, EnigmaVersion()) == 0) return 0;
        return size;
    }
    void* Allocate() override { return _AllocateBlock(DataSizeLoad()); }
    void Deallocate() override { _ReleaseBlock(GetDataPointer()); }
    __FCBaseData* CreateObject() override { return new Text(); }
};

template <typename Element, typename Base>
class Collection : public Base {
public:
    __FCBaseData* CreateElement() override { return new Element(); }
};

typedef Collection<Item, __FCCollectionData> Items;
typedef Collection<Inci, __FCCollectionInciOther> Incis;
typedef Collection<Two, __FCCollectionNoInciDetail> Twos;
typedef Collection<EntryDetail, __FCCollectionEntryDetail> EntryDetails;

}  // namespace testrecords
