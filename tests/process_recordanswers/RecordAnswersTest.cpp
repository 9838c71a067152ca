// A process whose host answers the record calls with scripted 32-bit values: every record
// wrapper passes on only the low 16 bits, sign-extended, so bits in the high half never turn a
// refusal into success. (Lookups are cached for the process, so this runs in a process of its
// own.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/core/__FCOther.h"
#include "framework/entries/FCNoteEntry.h"
#include "framework/entries/__FCEntryDetailNoteID.h"
#include "hostapi/EnigmaData.h"
#include "platform/Registry.h"

namespace {

// Scripted host functions stand in for the record exports once InstallScriptedHost registers them,
// and the tests steer them through shared globals: scriptedAnswer sets every return value,
// scriptedSize sets the size a load writes back, and the SOSD fields make one tag refuse while its
// substitute answers. AnswerLoad also counts calls and the largest room offered, so a test can see
// how far a scan went. The tests check the 16-bit verdict, the capped data size, the SOSD clearing
// and the end of a note scan. Tests that change scriptedSize or sosdScript put them back, because
// later tests in the same process read them.
constexpr uint32_t kPlainTag = 0x54494954;  // no version selection, no preference map

uint32_t scriptedAnswer = 0;
// While scriptedSize holds this sentinel, AnswerLoad leaves the caller's size alone, so a load
// reports the room it was offered.
constexpr int32_t kSizeAsPassed = INT32_MIN;
int32_t scriptedSize = kSizeAsPassed;  // the size a load reports back
int32_t lastSaveSize = 0;

// 'S','O','S','D' script: the host refuses the record, writing `sosdRefusalSize` into the
// size, and holds its 'o','t','S','D' substitute.
bool sosdScript = false;
int32_t sosdRefusalSize = 0;

long loadCalls = 0;
int32_t largestRoom = 0;

// The call count and the largest room are taken before any script applies, so refused SOSD loads
// are counted too.
uint32_t FXCALL AnswerLoad(uint32_t tag, void*, void*, int32_t* size, uint32_t) {
    ++loadCalls;
    if (size != nullptr && *size > largestRoom) largestRoom = *size;
    // The refused tag answers 0 after writing sosdRefusalSize into the size, and the substitute
    // tag answers 1 without touching the size.
    if (sosdScript && tag == kTagSOSD) {
        *size = sosdRefusalSize;
        return 0;
    }
    if (sosdScript && tag == kTagSOSDSubstitute) return 1;
    if (scriptedSize != kSizeAsPassed && size != nullptr) *size = scriptedSize;
    return scriptedAnswer;
}
// Save and create share this function, and lastSaveSize shows how many bytes the last write
// offered.
uint32_t FXCALL AnswerWrite(uint32_t, void*, const void*, int32_t size, uint32_t) {
    lastSaveSize = size;
    return scriptedAnswer;
}
uint32_t FXCALL AnswerDelete(uint32_t, void*, uint32_t) {
    return scriptedAnswer;
}
uint32_t FXCALL AnswerStep(uint32_t, void*, void*, int32_t, uint32_t) {
    return scriptedAnswer;
}

class Item : public __FCNoInciOther {
public:
    uint32_t Tag() override { return kPlainTag; }
    int DataSizeLoad() override { return 4; }
    void* Allocate() override { return record; }
    __FCBaseData* CreateObject() override { return new Item(); }
    uint8_t record[4] = {};
};

// Every test calls this, and the flag registers the module and its exports only once per process.
void InstallScriptedHost() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    HMODULE host = platform::RegisterModule("FINALE.EXE");
    platform::SetExport(host, "FX_LoadEData", reinterpret_cast<void*>(&AnswerLoad));
    platform::SetExport(host, "FX_SaveEData", reinterpret_cast<void*>(&AnswerWrite));
    platform::SetExport(host, "FX_CreateEData", reinterpret_cast<void*>(&AnswerWrite));
    platform::SetExport(host, "FX_DeleteEData", reinterpret_cast<void*>(&AnswerDelete));
    platform::SetExport(host, "FX_PreviousEData", reinterpret_cast<void*>(&AnswerStep));
    platform::SetExport(host, "FX_NextEData", reinterpret_cast<void*>(&AnswerStep));
}

TEST(RecordAnswersTest, EveryRecordWrapperAnswersTheLow16BitsOfTheHostsAnswerSignExtended) {
    InstallScriptedHost();
    scriptedSize = kSizeAsPassed;

    struct Case {
        uint32_t host;
        int32_t wrapper;
    };
    // Only the low half decides the verdict: 0x00010000 has a zero low half and stays a refusal
    // (0), 0x0001FFFF sign-extends to -1, and 0x12340005 gives 5.
    const Case cases[] = {
        {0x00000000, 0},      {0x00000001, 1},     {0x00010000, 0},
        {0xFFFF0000, 0},      {0x0001FFFF, -1},    {0x0000FFFF, -1},
        {0x00008000, -32768}, {0x00007FFF, 32767}, {0x12340005, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "host answer 0x" << c.host);
        scriptedAnswer = c.host;
        EnigmaAddress address = {1, 0, 0, 0};
        uint8_t bytes[4] = {};
        int32_t size = 4;
        EXPECT_EQ(FX_LoadEData(kPlainTag, &address, bytes, &size, kHostVersionWord), c.wrapper);
        EXPECT_EQ(FX_SaveEData(kPlainTag, &address, bytes, 4, kHostVersionWord), c.wrapper);
        EXPECT_EQ(FX_CreateEData(kPlainTag, &address, bytes, 4, kHostVersionWord), c.wrapper);
        EXPECT_EQ(FX_DeleteEData(kPlainTag, &address, kHostVersionWord), c.wrapper);
        EXPECT_EQ(FX_PreviousEData(kPlainTag, &address, nullptr, 0, kHostVersionWord), c.wrapper);
        EXPECT_EQ(FX_NextEData(kPlainTag, &address, nullptr, 0, kHostVersionWord), c.wrapper);

        // A record object sees the same verdict: a load refused in the low half leaves no data.
        Item item;
        // With scriptedSize at its sentinel, a successful load keeps the size of 4 it offered, so
        // the record holds 4 bytes.
        EXPECT_EQ(item.Load(1), c.wrapper != 0);
        EXPECT_EQ(item.GetDataSize(), c.wrapper != 0 ? 4 : 0);
        EXPECT_EQ(item.Save(), c.wrapper != 0);
    }
}

TEST(RecordAnswersTest, DataSizeIsWhatTheHostDeliveredButNeverMoreThanTheRecordBuffer) {
    InstallScriptedHost();
    scriptedAnswer = 1;
    struct Case {
        int32_t reported;
        int32_t dataSize;
    };
    // A reported 5 or 1000 is capped to the 4-byte record, and -3 becomes 0. A size of 0 makes
    // Save fail without calling the host, so lastSaveSize keeps its -1.
    const Case cases[] = {{4, 4}, {2, 2}, {0, 0}, {5, 4}, {1000, 4}, {-3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        scriptedSize = c.reported;
        Item item;
        ASSERT_TRUE(item.Load(1));
        EXPECT_EQ(item.GetDataSize(), c.dataSize);
        // Saves and clones read no more than the record buffer holds.
        lastSaveSize = -1;
        EXPECT_EQ(item.Save(), c.dataSize > 0);
        EXPECT_EQ(lastSaveSize, c.dataSize > 0 ? c.dataSize : -1);
        __FCBaseData* clone = item.CreateClone();
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->GetDataSize(), c.dataSize);
        delete clone;
    }
    scriptedSize = kSizeAsPassed;
}

TEST(RecordAnswersTest, SOSDSubstituteClearsTheCallersRoomWhateverSizeTheRefusingHostWrote) {
    InstallScriptedHost();
    struct Case {
        int32_t room;
        int32_t hostWrites;
        int cleared;  // bytes set to 0; the rest of the 120-byte buffer keeps 0xAA
    };
    // The cleared count follows the room and not what the host wrote: a room of 40 clears 40
    // whether the host wrote 120 or 0, a room of 100 stops at 66, and a room of 0 clears nothing.
    const Case cases[] = {{100, 500, 66}, {40, 120, 40}, {40, 0, 40}, {66, -5, 66}, {0, 90, 0}};
    sosdScript = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "room " << c.room << ", host writes " << c.hostWrites);
        sosdRefusalSize = c.hostWrites;
        std::vector<uint8_t> buffer(120, 0xAA);
        int32_t size = c.room;
        EnigmaAddress address = {9, 4, 0, 0};
        // The substitute's answer of 1 is what the caller sees, even though the requested tag was
        // refused.
        EXPECT_EQ(FX_LoadEData(kTagSOSD, &address, buffer.data(), &size, kHostVersionWord), 1);
        EXPECT_EQ(size, c.room) << "the size is left as the caller passed it";
        std::vector<uint8_t> expected(120, 0xAA);
        std::fill(expected.begin(), expected.begin() + c.cleared, 0);
        EXPECT_EQ(buffer, expected);
    }
    sosdScript = false;
}

// A note detail kind whose records never name the note asked about.
class ForeignNoteDetail : public __FCEntryDetailNoteID {
public:
    uint32_t Tag() override { return kPlainTag; }
    // This room is larger than the 4-byte record that Allocate hands out.
    int DataSizeLoad() override { return 1000; }
    void* Allocate() override { return record; }
    __FCBaseData* CreateObject() override { return new ForeignNoteDetail(); }
    void _SetNoteID(short) override {}
    // Because no record ever matches, the scan has to go through every inci before it gives up.
    bool _MatchesNoteID(void*, short) override { return false; }
    void _SetNoteFlag(FCNote*, bool) override {}
    uint8_t record[4] = {};
};

TEST(RecordAnswersTest, NoteScanEndsAfterTheLastInciWhenTheHostAnswersEveryLoad) {
    InstallScriptedHost();
    scriptedAnswer = 1;
    scriptedSize = kSizeAsPassed;
    EXTGF2005a frame;
    // Zeroing both structures leaves only the fields set below to steer the scan.
    std::memset(&frame, 0, sizeof frame);
    EXENTRY record;
    std::memset(&record, 0, sizeof record);
    record.entryNumber = 5;
    record.flags = kEntryNoteFlag;
    record.noteCount = 1;
    record.notes[0].noteID = 1;
    frame.entries = &record;
    frame.entryCount = 1;
    FCNoteEntry entry(&record, &frame, nullptr, 1);
    ForeignNoteDetail detail;
    loadCalls = 0;
    largestRoom = 0;
    // The answer -1 means no match was found. Since every load succeeds, only the inci limit ends
    // the scan, after 32768 loads.
    EXPECT_EQ(-1, detail._ScanForNoteID(entry.GetItemAt(0)));
    EXPECT_EQ(32768, loadCalls) << "incis 0 to 32767";
    EXPECT_EQ(208, largestRoom);
}

}  // namespace
