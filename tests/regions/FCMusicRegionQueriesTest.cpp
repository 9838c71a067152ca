// The region's queries over the document's records: the walk over the staves of its slots.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/collections/FCIteratorHandler.h"
#include "framework/regions/FCMusicRegion.h"
#include "framework/score/FCStaff.h"
#include "refhost/RecordStore.h"
#include "tests/support/HostFixture.h"

namespace {

// Staff records are read from the store under this tag, and SetUp keys each one by staff number in
// the key's first word.
constexpr uint32_t kStaffTag = 0x534F4953;  // 'S','O','I','S'

// (item number, loaded, marker byte) of every staff handed to Iterate.
struct SeenStaff {
    int item;
    bool loaded;
    // The first data byte of the staff, or -1 when the staff came with no data.
    int marker;
    // Equality field by field lets EXPECT_EQ compare whole vectors of seen staves at once.
    bool operator==(const SeenStaff& other) const {
        return item == other.item && loaded == other.loaded && marker == other.marker;
    }
};

// Records each staff the region hands over and can end the walk after a chosen number of them.
class StaffRecorder : public FCIteratorHandler {
public:
    // Returning false ends the walk. With stopAt 0 the size, which is at least 1, never equals it,
    // so every staff is taken. With stopAt 2 the second call returns false and ForEachStaff stops
    // there, reporting 2.
    bool Iterate(__FCBase* object) override {
        auto* staff = static_cast<FCStaff*>(object);
        const auto* bytes = static_cast<const uint8_t*>(staff->GetDataPointer());
        // A slot holding no staff hands over a staff with no data, so a size of 0 marks it
        // unloaded and the buffer is not read.
        const bool loaded = staff->GetDataSize() > 0;
        seen.push_back({staff->GetItemNo(), loaded, loaded ? bytes[0] : -1});
        return static_cast<int>(seen.size()) != stopAt;
    }
    std::vector<SeenStaff> seen;
    int stopAt = 0;
};

// Builds a region over slots startSlot..endSlot of one order list, from measure 1 position 0 to
// the end of measure 2. Each brace fills order list, slot, measure and position in that order.
EREGION Slots(int startSlot, int endSlot, int orderList = 0) {
    EREGION region{};
    region.start = {static_cast<uint16_t>(orderList), static_cast<int16_t>(startSlot), 1, 0};
    region.end = {static_cast<uint16_t>(orderList), static_cast<int16_t>(endSlot), 2,
                  kRegionToMeasureEnd};
    return region;
}

class FCMusicRegionQueriesTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        // Staff 5 is added and order list 0 puts it in slot 2, so slot and staff numbers differ:
        // slot 1 is staff 1, slot 2 staff 5, slot 3 staff 3 and slot 4 staff 2. Order list 4 holds
        // only staves 2 and 3.
        MakeScore(3, 2);
        doc().AddStaff(5);
        ASSERT_TRUE(doc().SetStaffOrder(0, {1, 5, 3, 2}));
        ASSERT_TRUE(doc().SetStaffOrder(4, {2, 3}));
        // Each staff record is marked with its staff number times 10.
        for (int staff : {1, 2, 3, 5}) {
            // Only the first byte is set; this marker ties each visit to the record it read.
            std::vector<uint8_t> bytes(114, 0);
            bytes[0] = static_cast<uint8_t>(staff * 10);
            refhost::RecordKey key;
            key.word1 = static_cast<uint16_t>(staff);
            refhost::RecordStore::Current().Put(kStaffTag, key, bytes);
        }
    }
};

TEST_F(FCMusicRegionQueriesTest, ForEachStaffWalksTheSlotsInOrder) {
    struct Case {
        const char* name;
        EREGION selection;
        int stopAt;
        int count;
        std::vector<SeenStaff> seen;
    };
    // Slots(4, 5) in list 0 reaches slot 4, which is staff 2, and slot 5, which holds no staff;
    // the empty slot still counts, so the count is 2 with an item 0 staff carrying no data.
    // Slots(3, 2) walks nothing and counts 0.
    const Case cases[] = {
        {"three slots", Slots(1, 3), 0, 3, {{1, true, 10}, {5, true, 50}, {3, true, 30}}},
        {"stopped at the second staff", Slots(1, 4), 2, 2, {{1, true, 10}, {5, true, 50}}},
        {"counted in the start order list", Slots(1, 2, 4), 0, 2, {{2, true, 20}, {3, true, 30}}},
        {"a slot without a staff hands over an unloaded staff",
         Slots(4, 5),
         0,
         2,
         {{2, true, 20}, {0, false, -1}}},
        {"end slot before the start slot", Slots(3, 2), 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FCMusicRegion region(&c.selection);
        StaffRecorder handler;
        handler.stopAt = c.stopAt;
        EXPECT_EQ(c.count, region.ForEachStaff(&handler));
        EXPECT_EQ(c.seen, handler.seen);
    }
    FCMusicRegion region(&cases[0].selection);
    // A null handler walks nothing and reports 0, even over a region of three slots.
    EXPECT_EQ(0, region.ForEachStaff(nullptr));
}

// Builds a region over slots 1 to 2 of order list 0, with the start and end measures and positions
// given.
EREGION Measures(int startMeasure, int32_t startPos, int endMeasure, int32_t endPos) {
    EREGION region{};
    region.start = {0, 1, static_cast<int16_t>(startMeasure), startPos};
    region.end = {0, 2, static_cast<int16_t>(endMeasure), endPos};
    return region;
}

TEST_F(FCMusicRegionQueriesTest, LastEndMeasureAndFullDocumentWidth) {
    doc().SetMeasureCount(5);
    struct Case {
        const char* name;
        EREGION selection;
        bool lastEnd;
        bool fullWidth;
    };
    // With 5 measures, IsLastEndMeasure looks only at whether the end measure equals the count, so
    // ending at position 100 of measure 5 still passes. Full width also needs measure 1 at
    // position 0 and an end of kRegionToMeasureEnd. End measure 6 is past the count and fails
    // both.
    const Case cases[] = {
        {"measures 1 to the last", Measures(1, 0, 5, kRegionToMeasureEnd), true, true},
        {"starts inside measure 1", Measures(1, 1, 5, kRegionToMeasureEnd), true, false},
        {"ends inside the last measure", Measures(1, 0, 5, 100), true, false},
        {"starts at measure 2", Measures(2, 0, 5, kRegionToMeasureEnd), true, false},
        {"ends a measure early", Measures(1, 0, 4, kRegionToMeasureEnd), false, false},
        {"ends past the document", Measures(1, 0, 6, kRegionToMeasureEnd), false, false},
        {"an empty region", Measures(0, 0, 0, 0), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FCMusicRegion region(&c.selection);
        EXPECT_EQ(c.lastEnd, region.IsLastEndMeasure());
        EXPECT_EQ(c.fullWidth, region.IsFullDocumentWidth());
    }
}

TEST_F(FCMusicRegionQueriesTest, TheWholeDocumentOfAnImportedSizeIsFullWidth) {
    doc().SetMeasureCount(40);
    FCMusicRegion region;
    ASSERT_TRUE(region.SetFullDocument());
    EXPECT_TRUE(region.IsLastEndMeasure());
    EXPECT_TRUE(region.IsFullDocumentWidth());
    // The region keeps end measure 40. The count is read at call time, so growing the document to
    // 41 makes the answer false.
    doc().SetMeasureCount(41);
    EXPECT_FALSE(region.IsLastEndMeasure());
}

}  // namespace
