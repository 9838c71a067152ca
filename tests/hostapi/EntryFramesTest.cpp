// Entry frames: CleanTGF on the note records of an entry, the frame wrappers that clean
// before they call the host, and the count of loaded frames.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tests/hostapi/ProbeHost.h"

namespace {

// An entry whose twelve note slots all hold recognisable bytes: displacement 100 + i,
// raise-lower -i, the given IDs (0x7777 past them) and the given note flags.
EXENTRY MarkedEntry(int16_t noteCount, const std::vector<int16_t>& ids, uint32_t noteFlags) {
    // Filling every byte with 0xA5 marks fields the test never sets, and padding too, so the byte
    // comparisons at the end of a case catch any stray write.
    EXENTRY entry;
    std::memset(&entry, 0xA5, sizeof(entry));
    // The cases expect this value back unchanged, or with kEntryDefaultRestFlag added for a rest
    // given a note record.
    entry.flags = 0x00000800;
    entry.noteCount = noteCount;
    // Read as a thirteenth note slot, these bytes would hold ID 0: a count past 12 that is
    // not held to 12 would renumber them.
    entry.measurePos = 1536;
    std::memset(entry.reserved140, 0, sizeof(entry.reserved140));
    entry.clefIndex = 3;
    // All twelve slots are filled, even those past noteCount, so the test can see which slots
    // cleaning zeroes.
    for (int i = 0; i < kMaxNotesPerEntry; ++i) {
        EXNOTE& note = entry.notes[i];
        note.displacement = static_cast<int16_t>(100 + i);
        note.raiseLower = static_cast<int16_t>(-i);
        // Slots past the given IDs hold 0x7777 as a marker.
        note.noteID = i < static_cast<int>(ids.size()) ? ids[static_cast<size_t>(i)] : 0x7777;
        note.flags = noteFlags;
    }
    return entry;
}

// A frame over exactly `count` entries in their own allocation, so that a stray access
// beyond them is caught by the address sanitizer.
struct OwnedFrame {
    explicit OwnedFrame(const std::vector<EXENTRY>& records)
        : entries(new EXENTRY[records.empty() ? 1 : records.size()]) {
        std::memset(&frame, 0, sizeof(frame));
        for (size_t i = 0; i < records.size(); ++i) {
            entries[i] = records[i];
        }
        // The frame points into this object's own array, so it must live as long as any call that
        // is given &frame.
        frame.entries = entries.get();
        frame.entryCount = static_cast<int16_t>(records.size());
    }
    // The index is not checked; it must be below the number of records.
    EXENTRY& Entry(int i) { return entries[static_cast<size_t>(i)]; }

    std::unique_ptr<EXENTRY[]> entries;
    EXTGF2005a frame;
};

struct CleanCase {
    const char* what;
    int16_t noteCount;
    std::vector<int16_t> ids;
    uint32_t noteFlags;
    bool canAddToRests;
    int16_t countAfter;
    uint32_t entryFlagsAfter;
    std::vector<int16_t> idsAfter;     // of slots 0..
    std::vector<uint32_t> flagsAfter;  // of slots 0..
    int firstZeroedSlot;               // this slot and those after it hold zero positions
};

// The expected flags put the low five bits of the ID at bit 16: ID 33 has low bits 1, giving
// 0x10000; -3 (0xFFFD) gives 0x1D0000; -32768 gives 0; for 0xFFFFFFFF with ID 2, clearing 0x1F0000
// and then setting 0x20000 gives 0xFFE2FFFF. For the equal IDs {3, 3}, the first becomes 4, one
// past the largest in use.
const CleanCase kCleanCases[] = {
    {"ZeroIdsAreNumberedFromOne", 2, {0, 0}, 0, true, 2, 0x800, {1, 2}, {0x10000, 0x20000}, 2},
    {"TheFirstOfTwoEqualIdsIsRenumbered",
     2,
     {3, 3},
     0,
     true,
     2,
     0x800,
     {4, 3},
     {0x40000, 0x30000},
     2},
    {"TheMirrorHoldsTheLowFiveBitsOfTheId", 1, {33}, 0, true, 1, 0x800, {33}, {0x10000}, 1},
    {"TheMirrorKeepsTheOtherFlagBits", 1, {2}, 0xFFFFFFFF, true, 1, 0x800, {2}, {0xFFE2FFFF}, 1},
    {"NewIdsFollowTheLargestInUse",
     3,
     {5, 0, 2},
     0,
     true,
     3,
     0x800,
     {5, 6, 2},
     {0x50000, 0x60000, 0x20000},
     3},
    {"NegativeIdsStayAndDoNotRaiseTheNextId",
     2,
     {-3, 0},
     0,
     true,
     2,
     0x800,
     {-3, 1},
     {0x1D0000, 0x10000},
     2},
    {"IdsCountOnAsSigned16Bit",
     2,
     {32767, 0},
     0,
     true,
     2,
     0x800,
     {32767, -32768},
     {0x1F0000, 0},
     2},
    {"ARestGetsOneCreatedNoteRecord",
     0,
     {},
     0x12345678,
     true,
     1,
     0x800 | kEntryDefaultRestFlag,
     {0},
     {kNoteCreatedFlag},
     0},
    {"WithoutNoteRecordsForRestsARestKeepsNoNotes", 0, {}, 0x12345678, false, 0, 0x800, {}, {}, 0},
    {"TwelveNotesAreCleanedWithoutZeroingASlot",
     12,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
     0,
     true,
     12,
     0x800,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
     {0x10000, 0x20000, 0x30000, 0x40000, 0x50000, 0x60000, 0x70000, 0x80000, 0x90000, 0xA0000,
      0xB0000, 0xC0000},
     12},
    {"ElevenNotesHaveOnlyTheLastSlotZeroed",
     11,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
     0,
     true,
     11,
     0x800,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
     {0x10000, 0x20000, 0x30000, 0x40000, 0x50000, 0x60000, 0x70000, 0x80000, 0x90000, 0xA0000,
      0xB0000},
     11},
    {"ACountAboveTwelveCleansOnlyTheTwelveSlots",
     13,
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     0,
     true,
     13,
     0x800,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
     {0x10000, 0x20000, 0x30000, 0x40000, 0x50000, 0x60000, 0x70000, 0x80000, 0x90000, 0xA0000,
      0xB0000, 0xC0000},
     12},
    {"ANegativeCountNumbersNoNoteAndAddsNoRecord", -1, {}, 0x12345678, true, -1, 0x800, {}, {}, 0},
};

class CleanTGFTest : public ::testing::TestWithParam<CleanCase> {
protected:
    // Sets the global back to true so that a case which cleared it does not carry over into later
    // tests.
    void TearDown() override { CanAddNoteRecordToRests = true; }
};

TEST_P(CleanTGFTest, CleansTheNoteRecordsOfAnEntry) {
    const CleanCase& c = GetParam();
    CanAddNoteRecordToRests = c.canAddToRests;
    OwnedFrame owned({MarkedEntry(c.noteCount, c.ids, c.noteFlags)});
    // A copy taken before cleaning, compared field by field and byte by byte afterwards.
    const EXENTRY before = owned.Entry(0);

    CleanTGF(&owned.frame, true);

    const EXENTRY& after = owned.Entry(0);
    // The unary + passes each field as a promoted value rather than a reference to the struct
    // member.
    EXPECT_EQ(+after.noteCount, c.countAfter);
    EXPECT_EQ(+after.flags, c.entryFlagsAfter);
    for (size_t i = 0; i < c.idsAfter.size(); ++i) {
        EXPECT_EQ(+after.notes[i].noteID, c.idsAfter[i]) << "slot " << i;
        EXPECT_EQ(+after.notes[i].flags, c.flagsAfter[i]) << std::hex << "slot " << i;
    }
    // Slots before firstZeroedSlot keep their positions; from it on, displacement and raise-lower
    // must be 0, and slots past idsAfter must also have ID and flags 0.
    for (int i = 0; i < kMaxNotesPerEntry; ++i) {
        const EXNOTE& note = after.notes[i];
        if (i < c.firstZeroedSlot) {
            EXPECT_EQ(+note.displacement, +before.notes[i].displacement) << "slot " << i;
            EXPECT_EQ(+note.raiseLower, +before.notes[i].raiseLower) << "slot " << i;
            continue;
        }
        EXPECT_EQ(+note.displacement, 0) << "slot " << i;
        EXPECT_EQ(+note.raiseLower, 0) << "slot " << i;
        if (static_cast<size_t>(i) >= c.idsAfter.size()) {
            EXPECT_EQ(+note.noteID, 0) << "slot " << i;
            EXPECT_EQ(+note.flags, 0u) << "slot " << i;
        }
    }
    // Nothing outside the note count and slots and the entry flags changes.
    const auto* b = reinterpret_cast<const unsigned char*>(&before);
    const auto* a = reinterpret_cast<const unsigned char*>(&after);
    EXPECT_EQ(std::memcmp(a, b, offsetof(EXENTRY, flags)), 0);
    EXPECT_EQ(std::memcmp(a + offsetof(EXENTRY, flags2), b + offsetof(EXENTRY, flags2), 2), 0);
    EXPECT_EQ(std::memcmp(a + offsetof(EXENTRY, measurePos), b + offsetof(EXENTRY, measurePos),
                          sizeof(EXENTRY) - offsetof(EXENTRY, measurePos)),
              0);
}

// Each case is named by its what text, which gtest requires to hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Entries, CleanTGFTest, ::testing::ValuesIn(kCleanCases),
                         [](const ::testing::TestParamInfo<CleanCase>& info) {
                             return std::string(info.param.what);
                         });

TEST(CleanTGFFrameTest, ARestCleanedTwiceNumbersItsCreatedNote) {
    OwnedFrame owned({MarkedEntry(0, {}, 0)});
    // The first pass gives the rest a record with ID 0; the second numbers that ID as 1 and adds
    // its mirror bit 0x10000 to the flags the first pass left.
    CleanTGF(&owned.frame, true);
    CleanTGF(&owned.frame, true);
    EXPECT_EQ(+owned.Entry(0).noteCount, 1);
    EXPECT_EQ(+owned.Entry(0).notes[0].noteID, 1);
    EXPECT_EQ(+owned.Entry(0).notes[0].flags, 0x80010000u);
}

TEST(CleanTGFFrameTest, EveryEntryOfTheFrameIsCleanedInTurn) {
    OwnedFrame owned({MarkedEntry(2, {0, 0}, 0), MarkedEntry(0, {}, 0), MarkedEntry(1, {7}, 0)});
    // Entry 0's zero IDs become 1 and 2, the rest gains a record, and entry 2's ID 7 puts 0x70000
    // in its flags.
    CleanTGF(&owned.frame, false);  // the flag changes nothing
    EXPECT_EQ(+owned.Entry(0).notes[1].noteID, 2);
    EXPECT_EQ(+owned.Entry(1).noteCount, 1);
    EXPECT_EQ(+owned.Entry(2).notes[0].flags, 0x70000u);
}

TEST(CleanTGFFrameTest, FramesWithoutEntriesOrWithoutAFrameAreLeftUntouched) {
    struct Case {
        const char* what;
        int16_t entryCount;
    };
    // A count of zero or below must leave both the entry and the frame byte for byte unchanged.
    for (const Case& c : {Case{"no entries", 0}, Case{"negative count", -2}}) {
        OwnedFrame owned({MarkedEntry(0, {0}, 0)});
        owned.frame.entryCount = c.entryCount;
        const EXENTRY before = owned.Entry(0);
        const EXTGF2005a frameBefore = owned.frame;
        CleanTGF(&owned.frame, true);
        EXPECT_EQ(std::memcmp(&owned.Entry(0), &before, sizeof(EXENTRY)), 0) << c.what;
        EXPECT_EQ(std::memcmp(&owned.frame, &frameBefore, sizeof(EXTGF2005a)), 0) << c.what;
    }
    // A null frame, and a frame with a null entry array but a positive count, must return without
    // touching anything; noArray{} zero-initialises the pointer.
    CleanTGF(nullptr, true);
    EXTGF2005a noArray{};
    noArray.entryCount = 3;
    CleanTGF(&noArray, true);
    EXPECT_EQ(+noArray.entryCount, 3);
}

class FrameWrapperTest : public ::testing::Test {
protected:
    // The probes and the loaded-frame counter are global, so each test starts them from zero.
    void SetUp() override {
        probe::ResetProbes();
        LoadedTGFCounter = 0;
    }
    void TearDown() override { LoadedTGFCounter = 0; }
};

TEST_F(FrameWrapperTest, WrappersThatHandAFrameBackCleanItBeforeTheHostSeesIt) {
    struct Case {
        const char* name;
        int32_t (*call)(EXTGF2005a*);
    };
    const Case cases[] = {
        {"FX_SaveTGF", [](EXTGF2005a* f) { return FX_SaveTGF(f, kHostVersionWord); }},
        {"FX_InsertEXENTRY",
         [](EXTGF2005a* f) { return FX_InsertEXENTRY(f, 0, 1, kHostVersionWord); }},
        {"FX_DeleteEXENTRY",
         [](EXTGF2005a* f) { return FX_DeleteEXENTRY(f, 0, 1, kHostVersionWord); }},
        {"FX_ReduceEntries", [](EXTGF2005a* f) { return FX_ReduceEntries(f, kHostVersionWord); }},
    };
    for (const Case& c : cases) {
        OwnedFrame owned({MarkedEntry(0, {}, 0)});
        probe::Probe& host = probe::Probes()[probe::CaseNamed(c.name).id];
        host.calls = 0;
        int16_t countSeen = -1;
        // Runs while the host call is in progress and reads the rest entry through the frame
        // pointer in the first argument slot; a count of 1 there proves CleanTGF ran first.
        host.during = [&](const uint32_t* slots) {
            const auto* frame = reinterpret_cast<const EXTGF2005a*>(slots[0]);
            countSeen = frame->entries[0].noteCount;
        };
        c.call(&owned.frame);
        // Cleared before countSeen goes out of scope, so the probe never calls a lambda with a
        // dangling capture.
        host.during = nullptr;
        ASSERT_EQ(host.calls, 1) << c.name;
        EXPECT_EQ(host.slots[0], reinterpret_cast<uintptr_t>(&owned.frame)) << c.name;
        EXPECT_EQ(countSeen, 1) << c.name;
    }
}

TEST_F(FrameWrapperTest, LoadingNeverCleansTheFrameTheHostHandsOut) {
    OwnedFrame owned({MarkedEntry(0, {}, 0)});
    // The probed load answers this frame's address as its result.
    probe::Probes()[probe::k_FX_LoadTGF].answer =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&owned.frame));
    EXTGF2005a* frame = FX_LoadTGF(0, 3, 4, 1, 1, kHostVersionWord);
    ASSERT_EQ(frame, &owned.frame);
    // The rest still has count 0, so the load returned the frame without cleaning it.
    EXPECT_EQ(+frame->entries[0].noteCount, 0);
    FX_FreeTGF(frame, kHostVersionWord);
    EXPECT_EQ(probe::Probes()[probe::k_FX_FreeTGF].slots[0],
              reinterpret_cast<uintptr_t>(&owned.frame));
}

TEST_F(FrameWrapperTest, TheCounterHoldsFramesLoadedAndNotFreedIncludingFailedLoads) {
    EXTGF2005a frame{};
    probe::Probes()[probe::k_FX_LoadTGF].answer =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&frame));
    EXTGF2005a* loaded = FX_LoadTGF(0, 1, 1, 0, 1, kHostVersionWord);
    // Each load counts up and each free counts down.
    EXPECT_EQ(LoadedTGFCounter, 1);
    FX_FreeTGF(loaded, kHostVersionWord);
    EXPECT_EQ(LoadedTGFCounter, 0);

    probe::Probes()[probe::k_FX_LoadTGF].answer = 0;
    EXPECT_EQ(FX_LoadTGF(0, 1, 1, 0, 1, kHostVersionWord), nullptr);
    // A load that answers null still counts up, and the host was called for both loads.
    EXPECT_EQ(LoadedTGFCounter, 1);
    EXPECT_EQ(probe::Probes()[probe::k_FX_LoadTGF].calls, 2);
}

}  // namespace
