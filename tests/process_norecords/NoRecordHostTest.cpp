// A process whose host does not export the record calls: every record wrapper looks its
// function up once, answers 0 and touches nothing; record objects and collections then fail
// cleanly. (Lookups are cached for the process, so this runs in a process of its own.)
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/collections/__FCCollectionData.h"
#include "framework/core/__FCOther.h"
#include "hostapi/EnigmaData.h"
#include "platform/Registry.h"

namespace {

class Item : public __FCNoInciOther {
public:
    uint32_t Tag() override { return 0x54494954; }
    int DataSizeLoad() override { return 4; }
    void* Allocate() override { return record; }
    __FCBaseData* CreateObject() override { return new Item(); }
    uint8_t record[4] = {};
};

class Items : public __FCCollectionData {
public:
    __FCBaseData* CreateElement() override { return new Item(); }
};

TEST(NoRecordHostTest, RecordWrappersAnswerZeroAndLeaveTheirArgumentsAlone) {
    // A host module without any record call.
    platform::RegisterModule("FINALE.EXE");
    EnigmaAddress address = {0xFFFF, 0xFFFF, 0, 0};
    std::vector<uint8_t> bytes(26, 0xAB);
    int32_t size = 26;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(FX_LoadEData(0x534F4D53, &address, bytes.data(), &size, kHostVersionWord), 0);
        EXPECT_EQ(FX_SaveEData(0x534F4D53, &address, bytes.data(), 26, kHostVersionWord), 0);
        EXPECT_EQ(FX_CreateEData(0x534F4D53, &address, bytes.data(), 26, kHostVersionWord), 0);
        EXPECT_EQ(FX_DeleteEData(0x534F4D53, &address, kHostVersionWord), 0);
        EXPECT_EQ(FX_PreviousEData(0x534F4D53, &address, nullptr, 0, kHostVersionWord), 0);
        EXPECT_EQ(FX_NextEData(0x534F4D53, &address, nullptr, 0, kHostVersionWord), 0);
        // Mapped preferences read no source record either.
        EXPECT_EQ(FX_LoadEData(0x70664D53, &address, bytes.data(), &size, kHostVersionWord), 0);
    }
    EXPECT_EQ(size, 26);
    EXPECT_EQ(bytes, std::vector<uint8_t>(26, 0xAB));
    EXPECT_EQ(address.word1, 0xFFFF);
    for (const char* name : {"FX_LoadEData", "FX_SaveEData", "FX_CreateEData", "FX_DeleteEData",
                             "FX_PreviousEData", "FX_NextEData"})
        EXPECT_EQ(platform::ProcLookupCount(name), 1) << name;

    Item item;
    EXPECT_FALSE(item.Load(1));
    EXPECT_EQ(item.GetDataSize(), 0);
    EXPECT_FALSE(item.Save());
    Items items;
    items.LoadAll();
    EXPECT_EQ(items.GetCount(), 0);
}

}  // namespace
