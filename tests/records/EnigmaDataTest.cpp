// The six record wrappers against the reference host's record store: layout version selection
// by size (with the developer alerts), the special loads, preference records assembled from
// and split into the host's 12-byte source records, and the results of each path.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "hostapi/EnigmaData.h"
#include "hostapi/EnigmaLayouts.h"
#include "hostapi/PrefsMap.h"
#include "platform/Registry.h"
#include "refhost/RecordStore.h"
#include "tests/support/HostFixture.h"

namespace {

using refhost::RecordKey;
using refhost::RecordStore;

// Tags used directly by name below; kPrefsGG loads as a run of eleven 12-byte source records, so
// its whole record is 11 * 12 = 132 bytes.
constexpr uint32_t kPrefsMiscDoc = 0x70664D53;     // 'p','f','M','S'
constexpr uint32_t kPrefsDistance = 0x70664450;    // 'p','f','D','P'
constexpr uint32_t kPrefsPageFormat = 0x70665046;  // 'p','f','P','F'
constexpr uint32_t kPrefsGG = 0x70664747;          // 'p','f','G','G': 11 ot88 records

// Builds a record-store key from two address words; word2 defaults to 0, which is also the second
// word at which the SOSD substitute is looked up.
RecordKey Item(uint16_t word1, uint16_t word2 = 0) {
    RecordKey key;
    key.word1 = word1;
    key.word2 = word2;
    return key;
}

// Builds a host address from up to three words; the fourth member is always 0 in these tests.
EnigmaAddress Address(uint16_t word1, uint16_t word2 = 0, uint16_t inci = 0) {
    return EnigmaAddress{word1, word2, inci, 0};
}

// Each byte holds its own position plus `from`, wrapping through the uint8_t cast (Counting(4,
// 254) gives 254, 255, 0, 1), so a dropped, shifted or extra byte shows up in a comparison.
std::vector<uint8_t> Counting(int size, int from = 0) {
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(from + i);
    return bytes;
}

// Gives each test a reference host with a small score, and adds helpers for reaching the current
// record store and counting calls to source records.
class EnigmaDataTest : public testsupport::HostFixture {
protected:
    // Measure and staff records exist only for the document's measures and staves.
    void SetUp() override {
        HostFixture::SetUp();
        // After this the store holds three measure records; the last test counts them.
        MakeScore(1, 3);
    }
    // Shortcut to the record store the reference host currently uses; tests put records into it
    // and read its call log.
    RecordStore& store() { return RecordStore::Current(); }
    // Host calls of one function for tags of the 'o','t' source records.
    int SourceCalls(const std::string& name) {
        // Only the calls whose tag has the same upper two bytes as kPrefsSourceTagBase are
        // counted, whatever the lower two bytes, so calls on the preference tag itself are left
        // out.
        int count = 0;
        for (const refhost::RecordCall& call : store().Calls())
            if (call.name == name && (call.tag & 0xFFFF0000u) == kPrefsSourceTagBase) ++count;
        return count;
    }
};

// ---- Version selection ---------------------------------------------------------------------

struct VersionCase {
    // Passed by reference and expected back unchanged in every row.
    uint32_t tag;
    // Record size handed to the selection; the rows use listed sizes plus 25 and 0 for measures.
    int32_t size;
    // Version word passed in.
    uint32_t in;
    // Version word expected after the call.
    uint32_t out;
    const char* alert;  // null: none
};

// The rows encode these rules. Measure 26 bytes raises the version to at least 0x0A000000, and
// measure 24 always gives 0x09000000. Text block 48, gfhold 12 and shape expression 12 cap the
// version at 0x08000000. Text block 26, gfhold 10 and shape expression 34 raise anything below
// 0x09000000 to it with an alert. SOSS and O2SS at 28 and 24 raise to 0x0A000000 and 0x06000000,
// and at 22 set 0x05000000. An unknown tag or size is left alone.
TEST_F(EnigmaDataTest, VersionSelectionFollowsTheRecordSizeAndWarnsForThreeKinds) {
    const VersionCase cases[] = {
        {kTagMeasure, 26, 0x09000000, 0x0A000000, nullptr},
        {kTagMeasure, 26, 0x0F000200, 0x0F000200, nullptr},
        {kTagMeasure, 24, 0x0F000200, 0x09000000, nullptr},
        {kTagMeasure, 24, 0x05000000, 0x09000000, nullptr},
        {kTagMeasure, 25, 0x05000000, 0x05000000, nullptr},
        {kTagMeasure, 0, 0x05000000, 0x05000000, nullptr},
        {kTagStaff, 66, 0x0F000000, 0x05000000, nullptr},
        {kTagStaff, 102, 0x0F000000, 0x08000000, nullptr},
        {kTagStaff, 114, 0x0F000000, 0x0F000000, nullptr},
        {kTagTextBlock, 48, 0x0F000200, 0x08000000, nullptr},
        {kTagTextBlock, 48, 0x07000000, 0x07000000, nullptr},
        {kTagTextBlock, 26, 0x08000000, 0x09000000, kTextBlockVersionWarning},
        {kTagTextBlock, 26, 0x08FFFFFF, 0x09000000, kTextBlockVersionWarning},
        {kTagTextBlock, 26, 0x09000000, 0x09000000, nullptr},
        {kTagTextBlock, 26, 0x0F000200, 0x0F000200, nullptr},
        {kTagGfhold, 12, 0x0F000200, 0x08000000, nullptr},
        {kTagGfhold, 10, 0x05000000, 0x09000000, kGfholdVersionWarning},
        {kTagGfhold, 10, 0x0F000200, 0x0F000200, nullptr},
        {kTagShapeExpression, 12, 0x0F000200, 0x08000000, nullptr},
        {kTagShapeExpression, 34, 0x08000000, 0x09000000, kShapeExpressionVersionWarning},
        {kTagSOSS, 28, 0x09000000, 0x0A000000, nullptr},
        {kTagSOSS, 24, 0x05000000, 0x06000000, nullptr},
        {kTagSOSS, 24, 0x0F000200, 0x0F000200, nullptr},
        {kTagSOSS, 22, 0x0F000200, 0x05000000, nullptr},
        {kTagO2SS, 28, 0x00000000, 0x0A000000, nullptr},
        {kTagO2SS, 22, 0x0F000200, 0x05000000, nullptr},
        {0x12345678, 26, 0x01000000, 0x01000000, nullptr},
        // Every threshold at its exact value and one step either side.
        {kTagMeasure, 26, 0x09FFFFFF, 0x0A000000, nullptr},
        {kTagMeasure, 26, 0x0A000000, 0x0A000000, nullptr},
        {kTagMeasure, 26, 0x0A000001, 0x0A000001, nullptr},
        {kTagTextBlock, 48, 0x07FFFFFF, 0x07FFFFFF, nullptr},
        {kTagTextBlock, 48, 0x08000000, 0x08000000, nullptr},
        {kTagTextBlock, 48, 0x08000001, 0x08000000, nullptr},
        {kTagTextBlock, 26, 0x08FFFFFE, 0x09000000, kTextBlockVersionWarning},
        {kTagGfhold, 12, 0x07FFFFFF, 0x07FFFFFF, nullptr},
        {kTagGfhold, 12, 0x08000000, 0x08000000, nullptr},
        {kTagGfhold, 12, 0x08000001, 0x08000000, nullptr},
        {kTagGfhold, 10, 0x08FFFFFE, 0x09000000, kGfholdVersionWarning},
        {kTagGfhold, 10, 0x08FFFFFF, 0x09000000, kGfholdVersionWarning},
        {kTagGfhold, 10, 0x09000000, 0x09000000, nullptr},
        {kTagShapeExpression, 12, 0x07FFFFFF, 0x07FFFFFF, nullptr},
        {kTagShapeExpression, 12, 0x08000000, 0x08000000, nullptr},
        {kTagShapeExpression, 12, 0x08000001, 0x08000000, nullptr},
        {kTagShapeExpression, 34, 0x08FFFFFE, 0x09000000, kShapeExpressionVersionWarning},
        {kTagShapeExpression, 34, 0x08FFFFFF, 0x09000000, kShapeExpressionVersionWarning},
        {kTagShapeExpression, 34, 0x09000000, 0x09000000, nullptr},
        {kTagSOSS, 28, 0x09FFFFFF, 0x0A000000, nullptr},
        {kTagSOSS, 28, 0x0A000000, 0x0A000000, nullptr},
        {kTagSOSS, 28, 0x0A000001, 0x0A000001, nullptr},
        {kTagO2SS, 28, 0x09FFFFFF, 0x0A000000, nullptr},
        {kTagO2SS, 28, 0x0A000001, 0x0A000001, nullptr},
        {kTagSOSS, 24, 0x05FFFFFF, 0x06000000, nullptr},
        {kTagSOSS, 24, 0x06000000, 0x06000000, nullptr},
        {kTagSOSS, 24, 0x06000001, 0x06000001, nullptr},
        {kTagO2SS, 24, 0x05FFFFFF, 0x06000000, nullptr},
        {kTagO2SS, 24, 0x06000001, 0x06000001, nullptr},
    };
    // One fixture serves every row, so alerts pile up across rows and each row checks only the
    // change it made.
    for (const VersionCase& c : cases) {
        // The tag and version are printed in hex so a failing row can be found in the table.
        SCOPED_TRACE(testing::Message() << std::hex << c.tag << std::dec << " size " << c.size
                                        << std::hex << " version " << c.in);
        // Counted before the call because the alert list is never cleared between rows.
        const size_t alertsBefore = host().Alerts().size();
        uint32_t tag = c.tag;
        uint32_t version = c.in;
        // The tag and version are in-out arguments; only the version is meant to change.
        HandleEnigmaVersion(tag, c.size, version);
        EXPECT_EQ(tag, c.tag);
        EXPECT_EQ(version, c.out);
        if (c.alert == nullptr) {
            EXPECT_EQ(host().Alerts().size(), alertsBefore);
        } else {
            // ASSERT rather than EXPECT, so back() is compared only when exactly one new alert
            // arrived.
            ASSERT_EQ(host().Alerts().size(), alertsBefore + 1);
            EXPECT_EQ(host().Alerts().back(), c.alert);
        }
    }
}

// For each listed size the sizes one below and one above are fed in with three versions, and none
// may change the version or raise an alert.
TEST_F(EnigmaDataTest, SizesNextToTheListedOnesChangeNoVersion) {
    // The selection keys on exact sizes: one byte either side of each listed size is a size
    // it does not know.
    const std::pair<uint32_t, std::vector<int32_t>> listed[] = {
        {kTagMeasure, {24, 26}},     {kTagStaff, {66, 102}},        {kTagTextBlock, {26, 48}},
        {kTagGfhold, {10, 12}},      {kTagShapeExpression, {12, 34}}, {kTagSOSS, {22, 24, 28}},
        {kTagO2SS, {22, 24, 28}},
    };
    for (const auto& kind : listed) {
        for (const int32_t size : kind.second) {
            for (const int32_t next : {size - 1, size + 1}) {
                // A neighbour that is itself a listed size is skipped, since the selection does
                // act on it.
                if (std::find(kind.second.begin(), kind.second.end(), next) != kind.second.end())
                    continue;
                SCOPED_TRACE(testing::Message() << std::hex << kind.first << std::dec << " size "
                                                << next);
                // One version below every threshold, one at the 0x08000000 cap, and one above all
                // of them.
                for (const uint32_t in : {0x01000000u, 0x08000000u, 0x0F000200u}) {
                    uint32_t tag = kind.first;
                    uint32_t version = in;
                    HandleEnigmaVersion(tag, next, version);
                    EXPECT_EQ(version, in);
                }
            }
        }
    }
    // Checked once at the end, because each of these versions would have drawn an alert had a
    // warning size been matched.
    EXPECT_TRUE(host().Alerts().empty());
}

// Each row pairs a listed size with a version that the selection changes or keeps. The host must
// fill exactly that many bytes, the size query must answer the same size, and saving the bytes
// back must leave the stored record as it was.
TEST_F(EnigmaDataTest, EveryRecordSizeTheSelectionKnowsIsFilledCompletelyByTheHost) {
    struct Case {
        uint32_t tag;
        int32_t size;
        uint32_t version;
    };
    const Case cases[] = {
        {kTagMeasure, 24, 0x0F000200},
        {kTagMeasure, 26, 0x05000000},
        {kTagStaff, 66, 0x0F000000},
        {kTagStaff, 102, 0x0F000000},
        {kTagStaff, 114, 0x0F000000},
        {kTagTextBlock, 48, 0x0F000200},
        {kTagTextBlock, 26, 0x08000000},
        {kTagGfhold, 12, 0x0F000200},
        {kTagGfhold, 10, 0x05000000},
        {kTagShapeExpression, 12, 0x0F000200},
        {kTagShapeExpression, 34, 0x08000000},
        {kTagSOSS, 28, 0x05000000},
        {kTagSOSS, 24, 0x05000000},
        {kTagSOSS, 22, 0x0F000200},
        {kTagO2SS, 22, 0x0F000200},
        {kTagO2SS, 28, 0x06000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.tag << std::dec << " size " << c.size);
        // The stored record has the tag's largest layout size, asked for with version 0xFFFFFFFF.
        // It counts from 1, so none of its first 255 bytes is zero.
        store().Put(c.tag, Item(1), Counting(store().LayoutSize(c.tag, 0xFFFFFFFF), 1));
        // Eight guard bytes of 0xEE past the record catch any write beyond the selected size.
        std::vector<uint8_t> buffer(static_cast<size_t>(c.size) + 8, 0xEE);
        int32_t size = c.size;
        EnigmaAddress address = Address(1);
        // A null buffer makes this a size query.
        ASSERT_EQ(FX_LoadEData(c.tag, &address, nullptr, &size, c.version), 1);
        EXPECT_EQ(size, c.size) << "the size query answers the selected layout's size";
        ASSERT_EQ(FX_LoadEData(c.tag, &address, buffer.data(), &size, c.version), 1);
        EXPECT_EQ(size, c.size);
        // The guard bytes must still read 0xEE.
        EXPECT_EQ(std::vector<uint8_t>(buffer.end() - 8, buffer.end()),
                  std::vector<uint8_t>(8, 0xEE));
        // Saving the same bytes back in the same layout leaves the stored record unchanged.
        const std::vector<uint8_t> stored = store().Get(c.tag, Item(1));
        // The bytes are saved in the same layout they were loaded in, so any conversion between
        // layouts must be lossless.
        ASSERT_EQ(FX_SaveEData(c.tag, &address, buffer.data(), c.size, c.version), 1);
        EXPECT_EQ(store().Get(c.tag, Item(1)), stored);
    }
}

// A 24-byte buffer makes the selection use 0x09000000 for each caller version, including ones
// above and below it.
TEST_F(EnigmaDataTest, ShortMeasureRecordLoadsInTheOlderLayoutWhateverTheCallersVersion) {
    store().Put(kTagMeasure, Item(3), Counting(26));
    for (uint32_t version : {0x0F000200u, 0x05000000u, 0x0A000000u}) {
        uint8_t buffer[24] = {};
        int32_t size = 24;
        EnigmaAddress address = Address(3);
        ASSERT_EQ(FX_LoadEData(kTagMeasure, &address, buffer, &size, version), 1);
        EXPECT_EQ(size, 24);
        // The store logs the version that actually reached the host, after selection.
        EXPECT_EQ(store().Calls().back().version, 0x09000000u);
        // The older layout leaves out bytes 20 and 21 of the current one.
        std::vector<uint8_t> expected = Counting(20);
        // Stored bytes 0-19 arrive as they are, then stored bytes 22-25 fill positions 20-23.
        for (uint8_t b : {22, 23, 24, 25}) expected.push_back(b);
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 24), expected);
    }
}

// Each pair is the caller's version and the version the host must receive: 0x05000000 is raised to
// 0x0A000000, and higher versions pass through.
TEST_F(EnigmaDataTest, FullMeasureRecordLoadsWithAtLeastTheNewerLayoutVersion) {
    store().Put(kTagMeasure, Item(1), Counting(26));
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0x05000000, 0x0A000000}, {0x0A000000, 0x0A000000}, {0x0F000200, 0x0F000200}};
    for (const auto& c : cases) {
        uint8_t buffer[26] = {};
        int32_t size = 26;
        EnigmaAddress address = Address(1);
        ASSERT_EQ(FX_LoadEData(kTagMeasure, &address, buffer, &size, c.first), 1);
        EXPECT_EQ(store().Calls().back().version, c.second);
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 26), Counting(26));
    }
}

// The 24 bytes 100..123 are saved with version 0x0F000200. The size still selects the older
// layout, so stored bytes 0-19 become 100..119, bytes 20 and 21 keep their stored 20 and 21, and
// bytes 22-25 become 120..123.
TEST_F(EnigmaDataTest, SavingAShortMeasureRecordKeepsTheBytesItsLayoutLeavesOut) {
    store().Put(kTagMeasure, Item(2), Counting(26));
    std::vector<uint8_t> shortRecord = Counting(24, 100);
    EnigmaAddress address = Address(2);
    ASSERT_EQ(FX_SaveEData(kTagMeasure, &address, shortRecord.data(), 24, 0x0F000200), 1);
    std::vector<uint8_t> expected = Counting(20, 100);
    expected.push_back(20);  // kept
    expected.push_back(21);
    for (int b = 120; b < 124; ++b) expected.push_back(static_cast<uint8_t>(b));
    EXPECT_EQ(store().Get(kTagMeasure, Item(2)), expected);
}

// A 26-byte text block with version 0x08000000 is raised to 0x09000000 with one alert, and the
// bytes load unchanged.
TEST_F(EnigmaDataTest, TextBlockWithAnOldVersionWarnsOnceAndLoadsInTheNewLayout) {
    store().Put(kTagTextBlock, Item(4), Counting(26, 1));
    uint8_t buffer[26] = {};
    int32_t size = 26;
    EnigmaAddress address = Address(4);
    ASSERT_EQ(FX_LoadEData(kTagTextBlock, &address, buffer, &size, 0x08000000), 1);
    ASSERT_EQ(host().Alerts().size(), 1u);
    EXPECT_EQ(host().Alerts()[0], kTextBlockVersionWarning);
    EXPECT_EQ(store().Calls().back().version, 0x09000000u);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 26), Counting(26, 1));

    // A second load with a version at or above 0x09000000 must not add an alert, so the alert
    // comes from the version and not from the size alone.
    ASSERT_EQ(FX_LoadEData(kTagTextBlock, &address, buffer, &size, 0x0F000200), 1);
    EXPECT_EQ(host().Alerts().size(), 1u) << "no warning with the host version word";
}

TEST_F(EnigmaDataTest, CreateAndStepCallsSelectTheVersionFromTheirSizeSlot) {
    // Measure records come with the document's measures and are never created: a text block
    // of the older 48-byte layout stands for a created record whose version follows its size.
    std::vector<uint8_t> record = Counting(48);
    // Create gets an address of 0xFFFF words and writes the new record's number into word1; here
    // it is 1.
    EnigmaAddress address = Address(0xFFFF, 0xFFFF);
    // Size 48 caps 0x0F000200 at 0x08000000, as in the selection table.
    ASSERT_EQ(FX_CreateEData(kTagTextBlock, &address, record.data(), 48, 0x0F000200), 1);
    EXPECT_EQ(store().Calls().back().version, 0x08000000u);
    EXPECT_EQ(address.word1, 1);

    // The walk starts before the first measure, so the next call lands on measure 1.
    EnigmaAddress walk = Address(0);
    ASSERT_EQ(FX_NextEData(kTagMeasure, &walk, nullptr, 0, 0x0F000200), 1);
    EXPECT_EQ(store().Calls().back().version, 0x0F000200u) << "size 0 changes nothing";
    EXPECT_EQ(walk.word1, 1);
    // Nothing comes before measure 1, so the host answers 0. The call still reaches it, with the
    // version chosen from size 24.
    ASSERT_EQ(FX_PreviousEData(kTagMeasure, &walk, nullptr, 24, 0x0F000200), 0);
    EXPECT_EQ(store().Calls().back().version, 0x09000000u);
}

// ---- Filled but refused, and the substitute record -----------------------------------------

struct FilledCase {
    // Tag whose host load writes its bytes but answers failure.
    uint32_t tag;
    // Number of leading bytes searched for a non-zero byte to decide whether such a load
    // succeeded.
    int checkBytes;
};

// SetFillButRefuse makes the store write the record yet refuse. The wrapper then answers 1 only if
// one of the first checkBytes bytes it got is non-zero, and 0 if they are all zero or the record
// is missing.
TEST_F(EnigmaDataTest, FilledButRefusedRecordsSucceedOnlyWhenTheHostWroteANonZeroByte) {
    for (const FilledCase& c : {FilledCase{kTagArticulationDef, 48}, FilledCase{kTagO9fI, 108}}) {
        SCOPED_TRACE(c.tag);
        store().SetFillButRefuse(c.tag, true);
        std::vector<uint8_t> filled(static_cast<size_t>(c.checkBytes), 0);
        // Only the last checked byte is non-zero, so the check must reach the end of its range.
        filled[c.checkBytes - 1] = 7;  // the last byte that is checked
        store().Put(c.tag, Item(1), filled);
        store().Put(c.tag, Item(2), std::vector<uint8_t>(static_cast<size_t>(c.checkBytes), 0));

        std::vector<uint8_t> buffer(static_cast<size_t>(c.checkBytes), 0xEE);
        int32_t size = c.checkBytes;
        EnigmaAddress address = Address(1);
        EXPECT_EQ(FX_LoadEData(c.tag, &address, buffer.data(), &size, kHostVersionWord), 1);
        EXPECT_EQ(buffer, filled);

        buffer.assign(buffer.size(), 0xEE);
        size = c.checkBytes;
        address = Address(2);
        EXPECT_EQ(FX_LoadEData(c.tag, &address, buffer.data(), &size, kHostVersionWord), 0);
        // The buffer held 0xEE before the call and reads all zeros after it, so the wrapper zeroes
        // it before the host writes, and an all-zero record is not mistaken for leftover bytes.
        EXPECT_EQ(buffer, std::vector<uint8_t>(buffer.size(), 0)) << "cleared before the call";

        // A record the host does not hold at all: nothing written, failure.
        buffer.assign(buffer.size(), 0xEE);
        size = c.checkBytes;
        address = Address(3);
        EXPECT_EQ(FX_LoadEData(c.tag, &address, buffer.data(), &size, kHostVersionWord), 0);

        // Only the first checkBytes bytes count: a non-zero byte right after them does not.
        std::vector<uint8_t> beyond(static_cast<size_t>(c.checkBytes) + 1, 0);
        beyond[c.checkBytes] = 7;
        store().Put(c.tag, Item(4), beyond);
        std::vector<uint8_t> larger(beyond.size(), 0xEE);
        // The room is one byte larger than the checked range, so the host does write the non-zero
        // byte, yet the answer is still 0.
        size = c.checkBytes + 1;
        address = Address(4);
        EXPECT_EQ(FX_LoadEData(c.tag, &address, larger.data(), &size, kHostVersionWord), 0);
    }
}

// With room for 10 bytes, only 10 are written and checked; bytes 1..10 are non-zero, so the load
// succeeds and the 54 bytes after them keep their 0xAA.
TEST_F(EnigmaDataTest, FilledButRefusedCheckNeverWritesPastASmallerBuffer) {
    store().SetFillButRefuse(kTagArticulationDef, true);
    store().Put(kTagArticulationDef, Item(1), Counting(48, 1));
    std::vector<uint8_t> buffer(64, 0xAA);
    int32_t size = 10;
    EnigmaAddress address = Address(1);
    EXPECT_EQ(FX_LoadEData(kTagArticulationDef, &address, buffer.data(), &size, kHostVersionWord),
              1);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 10), Counting(10, 1));
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 10, buffer.end()),
              std::vector<uint8_t>(54, 0xAA));
}

// Without fill-but-refuse the host's own success is passed on and the size stays 48.
TEST_F(EnigmaDataTest, ArticulationDefinitionTheHostAcceptsLoadsAsStored) {
    store().Put(kTagArticulationDef, Item(5), Counting(48, 3));
    std::vector<uint8_t> buffer(48, 0);
    int32_t size = 48;
    EnigmaAddress address = Address(5);
    EXPECT_EQ(FX_LoadEData(kTagArticulationDef, &address, buffer.data(), &size, kHostVersionWord),
              1);
    EXPECT_EQ(buffer, Counting(48, 3));
    EXPECT_EQ(size, 48);
}

struct SubstituteCase {
    // Printed by SCOPED_TRACE.
    const char* name;
    // Whether the SOSD record itself is in the store.
    bool hostHasRecord;
    // Whether the substitute record is in the store at second word 0.
    bool hostHasSubstitute;
    // Passes a null buffer, making the load a size query.
    bool sizeOnly;
    // Size passed in.
    int32_t room;
    // Expected return value.
    int32_t answer;
    // Expected size afterwards; for a load with the substitute it stays the room, not 66.
    int32_t sizeAfter;
    // A value of -1 means the stored record is compared instead of a cleared prefix.
    int cleared;  // bytes of the destination set to 0 (the rest stays 0xAA)
};

// With the record missing and the substitute present, a load succeeds and zeroes min(room, 66)
// bytes: room 40 clears 40 and room 100 clears 66. A size query answers 66. Without the substitute
// the answer is 0 and nothing is written.
TEST_F(EnigmaDataTest, MissingSOSDRecordStandsAsZerosWhenTheHostHoldsItsSubstitute) {
    const SubstituteCase cases[] = {
        {"query with substitute", false, true, true, 0, 1, 66, 0},
        {"100-byte load with substitute", false, true, false, 100, 1, 100, 66},
        {"40-byte load with substitute", false, true, false, 40, 1, 40, 40},
        // At most 66 bytes are cleared: at that room and one byte either side.
        {"65-byte load with substitute", false, true, false, 65, 1, 65, 65},
        {"66-byte load with substitute", false, true, false, 66, 1, 66, 66},
        {"67-byte load with substitute", false, true, false, 67, 1, 67, 66},
        {"no substitute", false, false, false, 100, 0, 100, 0},
        {"query without substitute", false, false, true, 0, 0, 0, 0},
        {"record present", true, true, false, 66, 1, 66, -1},
    };
    for (const SubstituteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset before each row, so a record or substitute put by an earlier row cannot answer for
        // this one.
        host().Reset();
        // The substitute is looked for at second address word 0; bytes 4-7 are kept.
        if (c.hostHasRecord) store().Put(kTagSOSD, Item(9, 4), Counting(66, 1));
        if (c.hostHasSubstitute) store().Put(kTagSOSDSubstitute, Item(9, 0), Counting(12, 1));
        std::vector<uint8_t> buffer(120, 0xAA);
        int32_t size = c.room;
        EnigmaAddress address = Address(9, 4);
        // The address asks for second word 4, while the substitute is stored at second word 0.
        EXPECT_EQ(FX_LoadEData(kTagSOSD, &address, c.sizeOnly ? nullptr : buffer.data(), &size,
                               kHostVersionWord),
                  c.answer);
        EXPECT_EQ(size, c.sizeAfter);
        if (c.cleared >= 0) {
            std::vector<uint8_t> expected(120, 0xAA);
            std::fill(expected.begin(), expected.begin() + c.cleared, 0);
            EXPECT_EQ(buffer, expected);
        } else {
            // With the record present, its own bytes arrive.
            EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 66), Counting(66, 1));
        }
    }
}

// ---- Structure-mapped preferences ---------------------------------------------------------

struct StructPrefs {
    // Name printed by SCOPED_TRACE.
    const char* name;
    // Preference tag the wrapper assembles from source records.
    uint32_t tag;
    // First address word, which also goes to mapPrefStruct.
    int16_t firstWord;
    // Size of the assembled record, which the size query must answer.
    int32_t size;
};

// Rows are also reached by index: 0 is DP and 2 is MS. Reordering the table changes what later
// tests use.
const StructPrefs kStructPrefs[] = {
    {"DP", 0x70664450, 1, 76}, {"EX", 0x70664558, 0, 50}, {"MS", 0x70664D53, 0, 104},
    {"PB", 0x70665042, 0, 44}, {"PF", 0x70665046, 0, 48}, {"PL", 0x7066504C, 0, 14},
    {"RP", 0x70665250, 0, 40}, {"SI", 0x70665349, 0, 54}, {"SS", 0x70665353, 0, 96},
};

// A distinct, non-zero value for every word of every source record.
int16_t SourceWord(uint32_t sourceTag, uint16_t first, uint16_t second, int index) {
    // OR-ing in 0x0100 keeps every value non-zero. For a tag ending in bytes 0x02 0x01, with words
    // 0, 0 and index 0: 1*131 + 2*17 + 1 = 166 = 0xA6, and with the OR 0x01A6.
    return static_cast<int16_t>(((sourceTag & 0xFF) * 131 + (sourceTag >> 8 & 0xFF) * 17 +
                                 first * 7 + second * 5 + index * 3 + 1) |
                                0x0100);
}

// Walks the preference map itself to fill, read and compare source records, so expectations follow
// the map entries and not fixed offsets.
class StructPrefsTest : public EnigmaDataTest {
protected:
    // Fills every source record the map reads; answers the number of distinct ones.
    int FillSources(const StructPrefs& prefs) {
        PREFERENCE_LOCATION_MAPRECORD* table = nullptr;
        int16_t count = 0;
        EXPECT_TRUE(mapPrefStruct(prefs.tag, prefs.firstWord, &table, &count));
        std::set<std::tuple<uint32_t, uint16_t, uint16_t>> sources;
        for (int16_t i = 0; i < count; ++i) {
            // Source tag and first word are derived from the entry, while the second word is
            // stored in it directly.
            const uint32_t tag = PrefsSourceTag(table[i]);
            const uint16_t first = PrefsSourceFirstWord(table[i]);
            const uint16_t second = table[i].secondWord;
            if (!sources.insert(std::make_tuple(tag, first, second)).second) continue;
            std::array<int16_t, 6> words;
            for (int w = 0; w < 6; ++w) words[w] = SourceWord(tag, first, second, w);
            // PutSource takes the second word before the first.
            store().PutSource(tag, second, words, first);
        }
        // Words behind an inverted or a low-byte field hold what saving such a field writes
        // (0 or 1; a sign-extended byte), so that an unchanged record saves back unchanged.
        for (int16_t i = 0; i < count; ++i) {
            const PREFERENCE_LOCATION_MAPRECORD& e = table[i];
            if (e.conversion != kPrefsConvertInverted && e.conversion != kPrefsConvertLowByte)
                continue;
            std::array<int16_t, 6> words = Source(e);
            int16_t& word = words[e.sourceIndex];
            // For example, 0x01A6 becomes 0 for an inverted field. For a low-byte field it becomes
            // (int8_t)0xA6 = -90; loading gives 166, and saving 166 writes -90 again, so nothing
            // differs.
            word = e.conversion == kPrefsConvertInverted ? (word & 1)
                                                         : static_cast<int8_t>(word & 0xFF);
            store().PutSource(PrefsSourceTag(e), e.secondWord, words, PrefsSourceFirstWord(e));
        }
        return static_cast<int>(sources.size());
    }
    // Reads the current six words of the source record an entry points at.
    std::array<int16_t, 6> Source(const PREFERENCE_LOCATION_MAPRECORD& e) {
        return store().GetSource(PrefsSourceTag(e), e.secondWord, PrefsSourceFirstWord(e));
    }
    // Loads through the wrapper with the given room; on success the size must come back as the
    // record's size.
    int32_t Load(const StructPrefs& prefs, std::vector<uint8_t>& record, int32_t room) {
        EnigmaAddress address = Address(static_cast<uint16_t>(prefs.firstWord));
        int32_t size = room;
        const int32_t answer =
            FX_LoadEData(prefs.tag, &address, record.data(), &size, kHostVersionWord);
        if (answer) {
            EXPECT_EQ(size, prefs.size);
        }
        return answer;
    }
    // Saves through the wrapper; the version defaults to the host version word, which takes the
    // map path.
    int32_t Save(const StructPrefs& prefs, const std::vector<uint8_t>& record, int32_t size,
                 uint32_t version = kHostVersionWord) {
        EnigmaAddress address = Address(static_cast<uint16_t>(prefs.firstWord));
        return FX_SaveEData(prefs.tag, &address, record.data(), size, version);
    }
};

// A size query returns the record size from the map and makes no host call at all.
TEST_F(StructPrefsTest, SizeQueryAnswersTheSumOfTheFieldSizesAndReadsNoSourceRecord) {
    for (const StructPrefs& prefs : kStructPrefs) {
        SCOPED_TRACE(prefs.name);
        store().ClearCalls();
        EnigmaAddress address = Address(static_cast<uint16_t>(prefs.firstWord));
        int32_t size = 0;
        EXPECT_EQ(FX_LoadEData(prefs.tag, &address, nullptr, &size, kHostVersionWord), 1);
        EXPECT_EQ(size, prefs.size);
        EXPECT_TRUE(store().Calls().empty());
    }
}

// Loading reads each distinct source record exactly once. Both call counts equal the number of
// distinct sources, so no other host call happens. Every field then matches its source word after
// its conversion.
TEST_F(StructPrefsTest, LoadAssemblesEveryFieldFromItsSourceWordReadingEachSourceOnce) {
    for (const StructPrefs& prefs : kStructPrefs) {
        SCOPED_TRACE(prefs.name);
        host().Reset();
        const int sources = FillSources(prefs);
        std::vector<uint8_t> record(static_cast<size_t>(prefs.size), 0xCC);
        ASSERT_EQ(Load(prefs, record, prefs.size), 1);
        EXPECT_EQ(SourceCalls("FX_LoadEData"), sources);
        EXPECT_EQ(store().CountCalls("FX_LoadEData"), sources);

        PREFERENCE_LOCATION_MAPRECORD* table = nullptr;
        int16_t count = 0;
        mapPrefStruct(prefs.tag, prefs.firstWord, &table, &count);
        for (int16_t i = 0; i < count; ++i) {
            const PREFERENCE_LOCATION_MAPRECORD& e = table[i];
            const std::array<int16_t, 6> words = Source(e);
            const int16_t word = words[e.sourceIndex];
            // A 4-byte field joins two consecutive source words with the first in the upper half:
            // 0x1234 and 0x5678 give 0x12345678, read in native byte order.
            if (e.fieldSize == 4) {
                const int16_t next = words[e.sourceIndex + 1];
                const uint32_t expected = static_cast<uint32_t>(static_cast<uint16_t>(word)) << 16 |
                                          static_cast<uint16_t>(next);
                uint32_t value;
                std::memcpy(&value, &record[e.destOffset], 4);
                EXPECT_EQ(value, expected) << "entry " << i;
            } else {
                int16_t expected = word;
                // An inverted field reads 1 for a zero word and 0 otherwise; a low-byte field
                // keeps bits 0-7 only.
                if (e.conversion == kPrefsConvertInverted) expected = word == 0 ? 1 : 0;
                if (e.conversion == kPrefsConvertLowByte) expected = word & 0xFF;
                int16_t value;
                std::memcpy(&value, &record[e.destOffset], 2);
                EXPECT_EQ(value, expected) << "entry " << i;
            }
        }
    }
}

// Saving compares each field with its source and writes only the records whose words differ. An
// untouched load saves nothing, and one changed field saves its single 12-byte source record with
// the host version word.
TEST_F(StructPrefsTest, SavingUnchangedFieldsWritesNoSourceAndAChangedFieldWritesOnlyItsSource) {
    for (const StructPrefs& prefs : kStructPrefs) {
        SCOPED_TRACE(prefs.name);
        host().Reset();
        FillSources(prefs);
        std::vector<uint8_t> record(static_cast<size_t>(prefs.size), 0);
        ASSERT_EQ(Load(prefs, record, prefs.size), 1);

        store().ClearCalls();
        EXPECT_EQ(Save(prefs, record, prefs.size), 1);
        EXPECT_EQ(SourceCalls("FX_SaveEData"), 0);

        // Change the field of the last entry (2 bytes: +1 in its low byte keeps every
        // conversion meaningful except the inverted one, which flips).
        PREFERENCE_LOCATION_MAPRECORD* table = nullptr;
        int16_t count = 0;
        mapPrefStruct(prefs.tag, prefs.firstWord, &table, &count);
        // The last entry is used because every map has one, whatever its count.
        const PREFERENCE_LOCATION_MAPRECORD& last = table[count - 1];
        if (last.conversion == kPrefsConvertInverted)
            record[last.destOffset] ^= 1;
        else
            record[last.destOffset + (last.fieldSize == 4 ? 2 : 0)] += 1;
        store().ClearCalls();
        EXPECT_EQ(Save(prefs, record, prefs.size), 1);
        ASSERT_EQ(SourceCalls("FX_SaveEData"), 1);
        // Keeps the last save call in the log, which the count above shows is the only one.
        refhost::RecordCall written;
        for (const refhost::RecordCall& call : store().Calls())
            if (call.name == "FX_SaveEData") written = call;
        EXPECT_EQ(written.tag, PrefsSourceTag(last));
        EXPECT_EQ(written.address.word1, PrefsSourceFirstWord(last));
        EXPECT_EQ(written.address.word2, last.secondWord);
        EXPECT_EQ(written.size, 12);
        EXPECT_EQ(written.version, kHostVersionWord);

        std::vector<uint8_t> again(static_cast<size_t>(prefs.size), 0xCC);
        ASSERT_EQ(Load(prefs, again, prefs.size), 1);
        // Reloading must give the edited record, so the new value reached its source word.
        EXPECT_EQ(again, record);
    }
}

// Offsets 12, 52 and 54 are fields of the 104-byte MS record that this map converts.
TEST_F(StructPrefsTest, InvertedAndLowByteFieldsConvertBothWays) {
    const StructPrefs& misc = kStructPrefs[2];
    FillSources(misc);
    std::vector<uint8_t> record(104, 0);
    ASSERT_EQ(Load(misc, record, 104), 1);

    const int16_t five = 5;
    // Any non-zero value in an inverted field saves 0, and reloads as 1.
    std::memcpy(&record[12], &five, 2);  // ot36 word 1, inverted
    const int16_t twoHundred = 200;
    // 200 is saved as (int8_t)200 = -56 and reads back as 200, because loading takes the byte as
    // unsigned.
    std::memcpy(&record[52], &twoHundred, 2);  // ot19 word 4, low byte
    const int16_t highBits = 0x1234;
    std::memcpy(&record[54], &highBits, 2);  // ot19 word 5: only 0x34 reaches the host
    ASSERT_EQ(Save(misc, record, 104), 1);
    EXPECT_EQ(store().GetSource(0x6F743336, 0)[1], 0);
    EXPECT_EQ(store().GetSource(0x6F743139, 0)[4], -56) << "written as a signed byte";
    EXPECT_EQ(store().GetSource(0x6F743139, 0)[5], 0x34);

    std::vector<uint8_t> again(104, 0);
    ASSERT_EQ(Load(misc, again, 104), 1);
    int16_t value;
    std::memcpy(&value, &again[12], 2);
    EXPECT_EQ(value, 1);
    std::memcpy(&value, &again[52], 2);
    EXPECT_EQ(value, 200) << "read as an unsigned byte";
    std::memcpy(&value, &again[54], 2);
    EXPECT_EQ(value, 0x34);
}

// Below 0x08000000 the record is saved as one host record under the preference tag, with no source
// record read or written.
TEST_F(StructPrefsTest, SaveInAnOldLayoutGoesStraightToTheHost) {
    const StructPrefs& misc = kStructPrefs[2];
    std::vector<uint8_t> record = Counting(104);
    EXPECT_EQ(Save(misc, record, 104, 0x05000000), 1);
    EXPECT_EQ(store().Get(kPrefsMiscDoc, Item(0)), record);
    EXPECT_EQ(SourceCalls("FX_SaveEData"), 0);
    EXPECT_EQ(SourceCalls("FX_LoadEData"), 0);

    // Straight to the host up to 0x07FFFFFF; through the map from 0x08000000.
    struct Case {
        uint32_t version;
        bool direct;
    } cases[] = {{0x07FFFFFE, true}, {0x07FFFFFF, true}, {0x08000000, false}};
    int from = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version);
        FillSources(misc);
        store().ClearCalls();
        // Each row uses different bytes, so a stored record equal to this one must come from this
        // save.
        record = Counting(104, from++);
        EXPECT_EQ(Save(misc, record, 104, c.version), 1);
        EXPECT_EQ(store().Get(kPrefsMiscDoc, Item(0)) == record, c.direct);
        // The map path loads the source records to compare with them, while the direct path reads
        // none.
        EXPECT_EQ(SourceCalls("FX_LoadEData") == 0, c.direct);
    }
}

// For the 76-byte DP record, a load or save with less room, or a save without a record, answers 0
// and leaves the buffer, the size and every source record unchanged.
TEST_F(StructPrefsTest, BuffersSmallerThanTheRecordAreRefusedWithoutTouchingAnything) {
    const StructPrefs& distance = kStructPrefs[0];
    FillSources(distance);
    // Source record kept for the comparison at the end.
    const auto before = store().GetSource(0x6F743031, 0);

    std::vector<uint8_t> buffer(80, 0xAA);
    EnigmaAddress address = Address(1);
    int32_t size = 75;
    EXPECT_EQ(FX_LoadEData(kPrefsDistance, &address, buffer.data(), &size, kHostVersionWord), 0);
    EXPECT_EQ(size, 75);
    EXPECT_EQ(buffer, std::vector<uint8_t>(80, 0xAA));

    // Twice the entry count (72) is still short of the 76-byte record.
    for (int32_t small : {75, 72, 0}) {
        // One byte longer than `small`, so data() points at real storage even for size 0.
        std::vector<uint8_t> record(static_cast<size_t>(small) + 1, 0x11);
        EXPECT_EQ(Save(distance, record, small), 0) << small;
    }
    EXPECT_EQ(FX_SaveEData(kPrefsDistance, &address, nullptr, 76, kHostVersionWord), 0);
    EXPECT_EQ(SourceCalls("FX_SaveEData"), 0);
    EXPECT_EQ(store().GetSource(0x6F743031, 0), before);
}

// ---- Tag-mapped preferences ---------------------------------------------------------------

TEST_F(EnigmaDataTest, TagMappedPreferenceIsTheRunOfItsSourceRecordsBothWays) {
    // Eleven source records with second words 0..10; word w of record i holds i*10 + w.
    for (uint16_t i = 0; i < 11; ++i) {
        std::array<int16_t, 6> words;
        for (int w = 0; w < 6; ++w) words[w] = static_cast<int16_t>(i * 10 + w);
        store().PutSource(0x6F743838, i, words);
    }
    EnigmaAddress address = Address(0);
    int32_t size = 0;
    ASSERT_EQ(FX_LoadEData(kPrefsGG, &address, nullptr, &size, kHostVersionWord), 1);
    // 11 records * 12 bytes = 132.
    EXPECT_EQ(size, 132);

    std::vector<int16_t> record(66, -1);
    size = 131;
    // One byte short: refused, and no word is written.
    EXPECT_EQ(FX_LoadEData(kPrefsGG, &address, record.data(), &size, kHostVersionWord), 0);
    EXPECT_EQ(record, std::vector<int16_t>(66, -1));

    size = 132;
    ASSERT_EQ(FX_LoadEData(kPrefsGG, &address, record.data(), &size, kHostVersionWord), 1);
    EXPECT_EQ(size, 132);
    // For example, i = 65 is word 5 of record 10: 10*10 + 5 = 105.
    for (int i = 0; i < 66; ++i) EXPECT_EQ(record[i], (i / 6) * 10 + i % 6) << i;
    // More room than the run: the run is loaded and the size says how much.
    std::vector<int16_t> roomy(67, -1);
    // 133 bytes of room: the 132-byte run is loaded, the size shrinks to 132, and the 67th word
    // keeps -1.
    size = 133;
    ASSERT_EQ(FX_LoadEData(kPrefsGG, &address, roomy.data(), &size, kHostVersionWord), 1);
    EXPECT_EQ(size, 132);
    EXPECT_EQ(std::vector<int16_t>(roomy.begin(), roomy.begin() + 66), record);
    EXPECT_EQ(roomy[66], -1);

    record[65] = 999;
    // A short save is refused, so word 5 of record 10 keeps 105.
    EXPECT_EQ(FX_SaveEData(kPrefsGG, &address, record.data(), 131, kHostVersionWord), 0);
    EXPECT_EQ(store().GetSource(0x6F743838, 10)[5], 105);
    ASSERT_EQ(FX_SaveEData(kPrefsGG, &address, record.data(), 132, kHostVersionWord), 1);
    EXPECT_EQ(store().GetSource(0x6F743838, 10)[5], 999);
    // Eleven saves, one per source record; the refused save made none.
    EXPECT_EQ(store().CountCalls("FX_SaveEData", 0x6F743838), 11);
}

struct TagMapCase {
    // Preference tag.
    uint32_t tag;
    // First address word passed to the wrapper.
    uint16_t firstWord;
    // Source tag the run is read from.
    uint32_t source;
    // Number of 12-byte source records in the run.
    int count;
    // Second word of the first source record. In the rows it is firstWord - 1 when firstWord is
    // positive, and 0 when firstWord is 0.
    uint16_t start;
};

TEST_F(EnigmaDataTest, EveryTagMappedPreferenceLoadsAndSavesItsRunOfSourceRecords) {
    const TagMapCase cases[] = {
        {0x70664744, 0, 0x6F743739, 1, 0},     {0x70664747, 0, 0x6F743838, 11, 0},
        {0x70664762, 3, 0x6F743938, 1, 2},     {0x70664764, 0, 0x6F743830, 1, 0},
        {0x70664773, 1, 0x6F743931, 1, 0},     {0x70664D4D, 0, 0x6F743235, 2, 0},
        {0x70664E44, 0, 0x6F743034, 1, 0},     {0x70664E64, 0, 0x6F743636, 1, 0},
        {0x70665046, 1, 0x6F743737, 4, 0},     {0x70665343, 0, 0x6F743532, 2, 0},
        {0x7066534E, 128, 0x6F743430, 1, 127}, {0x70665350, 0, 0x6F743934, 3, 0},
        {0x7066536C, 15, 0x6F743236, 1, 14},   {0x70665443, 0, 0x6F743836, 5, 0},
        {0x70665449, 0, 0x6F743834, 4, 0},     {0x70665458, 0, 0x6F743738, 8, 0},
        {0x70665470, 0, 0x6F743835, 4, 0},     {0x70665473, 9, 0x6F743930, 1, 8},
    };
    for (const TagMapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.tag);
        host().Reset();
        for (int i = 0; i < c.count; ++i) {
            std::array<int16_t, 6> words;
            // Word w of record i holds 100*i + w + 1, so no word is zero.
            for (int w = 0; w < 6; ++w) words[w] = static_cast<int16_t>(100 * i + w + 1);
            store().PutSource(c.source, static_cast<uint16_t>(c.start + i), words);
        }
        EnigmaAddress address = Address(c.firstWord);
        int32_t size = 0;
        ASSERT_EQ(FX_LoadEData(c.tag, &address, nullptr, &size, kHostVersionWord), 1);
        ASSERT_EQ(size, 12 * c.count);

        std::vector<int16_t> record(static_cast<size_t>(6 * c.count), 0);
        ASSERT_EQ(FX_LoadEData(c.tag, &address, record.data(), &size, kHostVersionWord), 1);
        for (int i = 0; i < 6 * c.count; ++i) EXPECT_EQ(record[i], 100 * (i / 6) + i % 6 + 1);

        // Every word is negated, so word 5 of record i must come back as -(100*i + 6).
        for (int16_t& word : record) word = static_cast<int16_t>(-word);
        ASSERT_EQ(FX_SaveEData(c.tag, &address, record.data(), size, kHostVersionWord), 1);
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(store().GetSource(c.source, static_cast<uint16_t>(c.start + i))[5],
                      -(100 * i + 6));
        // Each record in the run is saved exactly once.
        EXPECT_EQ(store().CountCalls("FX_SaveEData", c.source), c.count);
    }
}

// First word 0 gives the 48-byte structured record, 1 gives the 48-byte run of four source
// records, and 2 gives the host's own 30-byte record.
TEST_F(EnigmaDataTest, PageFormatIsStructuredForTheScoreARunForPartsAndTheHostsOwnOtherwise) {
    for (uint16_t i = 0; i < 4; ++i) store().PutSource(0x6F743737, i, {1, 2, 3, 4, 5, 6});
    store().Put(kPrefsPageFormat, Item(2), Counting(30));

    struct Case {
        uint16_t firstWord;
        int32_t size;
    };
    for (const Case& c : {Case{0, 48}, Case{1, 48}, Case{2, 30}}) {
        EnigmaAddress address = Address(c.firstWord);
        int32_t size = 0;
        ASSERT_EQ(FX_LoadEData(kPrefsPageFormat, &address, nullptr, &size, kHostVersionWord), 1);
        EXPECT_EQ(size, c.size) << c.firstWord;
    }
    std::vector<uint8_t> own(30, 0);
    EnigmaAddress address = Address(2);
    int32_t size = 30;
    // The host's own record arrives byte for byte.
    ASSERT_EQ(FX_LoadEData(kPrefsPageFormat, &address, own.data(), &size, kHostVersionWord), 1);
    EXPECT_EQ(own, Counting(30));
}

// ---- Binding -----------------------------------------------------------------------------

#if !defined(_WIN32)  // lookups are counted by the POSIX platform layer
TEST_F(EnigmaDataTest, EachRecordWrapperLooksItsHostFunctionUpOnce) {
    // The six wrapper functions, by the names they look up.
    const char* names[] = {"FX_LoadEData",   "FX_SaveEData",     "FX_CreateEData",
                           "FX_DeleteEData", "FX_PreviousEData", "FX_NextEData"};
    // Calls each wrapper once with a tag no other test uses. Results are ignored because only
    // lookups and host calls are counted.
    auto callAll = [] {
        EnigmaAddress address = Address(1);
        uint8_t bytes[4] = {};
        int32_t size = 4;
        (void)FX_LoadEData(0x41414141, &address, bytes, &size, kHostVersionWord);
        (void)FX_SaveEData(0x41414141, &address, bytes, 4, kHostVersionWord);
        // Create and the calls after it use the 0xFFFF address.
        address = Address(0xFFFF, 0xFFFF);
        (void)FX_CreateEData(0x41414141, &address, bytes, 4, kHostVersionWord);
        (void)FX_DeleteEData(0x41414141, &address, kHostVersionWord);
        (void)FX_PreviousEData(0x41414141, &address, nullptr, 0, kHostVersionWord);
        (void)FX_NextEData(0x41414141, &address, nullptr, 0, kHostVersionWord);
    };
    callAll();
    std::map<std::string, long> before;
    for (const char* name : names) {
        before[name] = platform::ProcLookupCount(name);
        // The first round may have done the lookup or found it done earlier in the process; either
        // way there must be at most one.
        EXPECT_LE(before[name], 1) << name;
    }
    callAll();
    // A second round must not look anything up again.
    for (const char* name : names) EXPECT_EQ(platform::ProcLookupCount(name), before[name]) << name;
    // Both rounds reached the host for each function, even with the unknown tag.
    for (const char* name : names) EXPECT_EQ(host().CallCount(name), 2) << name;
}
#endif

// A null size or a null address makes the wrapper answer 0 before any host call.
TEST_F(EnigmaDataTest, LoadWithoutASizeOrAnAddressFailsWithoutCallingTheHost) {
    store().Put(kTagMeasure, Item(1), Counting(26));
    EnigmaAddress address = Address(1);
    uint8_t bytes[26];
    EXPECT_EQ(FX_LoadEData(kTagMeasure, &address, bytes, nullptr, kHostVersionWord), 0);
    int32_t size = 26;
    EXPECT_EQ(FX_LoadEData(kTagMeasure, nullptr, bytes, &size, kHostVersionWord), 0);
    EXPECT_EQ(FX_SaveEData(kTagMeasure, nullptr, bytes, 26, kHostVersionWord), 0);
    EXPECT_EQ(host().CallCount("FX_LoadEData"), 0);
    EXPECT_EQ(host().CallCount("FX_SaveEData"), 0);
}

TEST_F(EnigmaDataTest, HostAnswersReachTheCallerAsSixteenBitValues) {
    // Each refused host function answers failure, and the wrapper must pass that on as 0.
    host().Refuse("FX_LoadEData");
    host().Refuse("FX_SaveEData");
    host().Refuse("FX_CreateEData");
    host().Refuse("FX_DeleteEData");
    store().Put(kTagMeasure, Item(1), Counting(26));
    EnigmaAddress address = Address(1);
    uint8_t bytes[26];
    int32_t size = 26;
    EXPECT_EQ(FX_LoadEData(kTagMeasure, &address, bytes, &size, kHostVersionWord), 0);
    EXPECT_EQ(FX_SaveEData(kTagMeasure, &address, bytes, 26, kHostVersionWord), 0);
    EXPECT_EQ(FX_DeleteEData(kTagMeasure, &address, kHostVersionWord), 0);
    address = Address(0xFFFF, 0xFFFF);
    EXPECT_EQ(FX_CreateEData(kTagMeasure, &address, bytes, 26, kHostVersionWord), 0);
    // word1 is still 0xFFFF, so a refused create does not write a record number into the address.
    EXPECT_EQ(address.word1, 0xFFFF) << "a refused create leaves the address";
    EXPECT_EQ(store().Get(kTagMeasure, Item(1)), Counting(26));
    // Three measure records, from the score made in SetUp.
    EXPECT_EQ(store().Count(kTagMeasure), 3) << "one record per measure, none made or deleted";
}

}  // namespace
