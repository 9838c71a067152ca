// The compact cell notation of the test support: what each token builds, that rendering gives
// the text back, and that malformed texts are refused.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refhost/CellNotation.h"
#include "tests/support/CellBuilder.h"
#include "tests/support/HostFixture.h"

namespace {

using testsupport::BuildCell;
using testsupport::ParseCell;
using testsupport::RenderCell;
using testsupport::RenderEntries;
using testsupport::RenderOptions;

// Note i of the chord gets ID i + 1, displacement 2i and flags (i + 1) << 16. In the third token,
// @-2 sets the first note's displacement, ~ adds the tie flag and #40 sets the entry number.
TEST(CellNotationTest, TokensBuildTheRecordsTheyName) {
    std::vector<EXENTRY> entries;
    ASSERT_TRUE(ParseCell("N0:384x3t R384:128 N512:512@-2~#40", &entries));
    ASSERT_EQ(entries.size(), 3u);

    const EXENTRY& chord = entries[0];
    EXPECT_EQ(+chord.entryNumber, 0u);
    EXPECT_EQ(+chord.measurePos, 0);
    EXPECT_EQ(+chord.duration, 384);
    EXPECT_EQ(+chord.flags, kEntryNoteFlag | kEntryTupletFlag);
    ASSERT_EQ(+chord.noteCount, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(+chord.notes[i].noteID, i + 1);
        EXPECT_EQ(+chord.notes[i].displacement, 2 * i);
        EXPECT_EQ(+chord.notes[i].flags, static_cast<uint32_t>(i + 1) << 16);
    }
    EXPECT_EQ(+chord.notes[3].noteID, 0) << "unused note slots are zero";

    const EXENTRY& rest = entries[1];
    EXPECT_EQ(+rest.flags, 0u);
    EXPECT_EQ(+rest.noteCount, 0);
    EXPECT_EQ(+rest.measurePos, 384);

    const EXENTRY& tied = entries[2];
    EXPECT_EQ(+tied.entryNumber, 40u);
    EXPECT_EQ(+tied.notes[0].displacement, -2);
    EXPECT_EQ(tied.notes[0].flags & kNoteTieFlag, kNoteTieFlag);
}

// Only the two entries written with t carry the flag. Each of them gets a tuplet record whose
// entryIndex is its position in the entries, here 0 and 3.
TEST(CellNotationTest, OnlyTupletStartsAreMarkedAndCarryATupletRecord) {
    std::vector<EXENTRY> entries;
    std::vector<EXTGFTUPLET> tuplets;
    ASSERT_TRUE(refhost::ParseCellNotation("N0:512t N341:512 N683:512 R1024:1024t R1707:2389",
                                           &entries, &tuplets));
    ASSERT_EQ(entries.size(), 5u);
    const uint32_t flagged[] = {kEntryTupletFlag, 0, 0, kEntryTupletFlag, 0};
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].flags & kEntryTupletFlag, flagged[i]) << i;
    EXPECT_EQ(+entries[2].measurePos, 683) << "positions are kept as written: real time";
    EXPECT_EQ(+entries[2].duration, 512) << "durations are the written ones";
    ASSERT_EQ(tuplets.size(), 2u);
    EXPECT_EQ(+tuplets[0].entryIndex, 0);
    EXPECT_EQ(+tuplets[1].entryIndex, 3);
    EXPECT_EQ(+tuplets[1].number, 0);
}

// Rendering drops x1 and surrounding spaces, writes @ before ~, and leaves out #9. Entry numbers
// appear only with RenderOptions{true}, as the builder test shows.
TEST(CellNotationTest, RenderingGivesTheCanonicalTextBack) {
    struct Case {
        const char* text;
        const char* rendered;
    } cases[] = {
        {"", ""},
        {"N0:384 R384:128", "N0:384 R384:128"},
        {"N0:384x1", "N0:384"},
        {"N0:1024x12@5", "N0:1024x12@5"},
        {"N0:0x0", "N0:0x0"},
        {"  R0:4096t   ", "R0:4096t"},
        {"N-512:512~", "N-512:512~"},
        {"N0:512~@3", "N0:512@3~"},
        {"N0:512#9", "N0:512"},
    };
    for (const Case& c : cases) {
        std::vector<EXENTRY> entries;
        ASSERT_TRUE(ParseCell(c.text, &entries)) << c.text;
        EXPECT_EQ(RenderEntries(entries), c.rendered) << c.text;
    }
}

// The output starts with one element. A refused text must leave it at one element and must fill in
// the error text.
TEST(CellNotationTest, MalformedTextsAreRefusedWithAReason) {
    const char* cases[] = {
        "X0:1",   "N0",     "N:12",  "N0:",      "N0:70000", "N0:1x13", "R0:1x2",
        "N0:1tt", "N0:1#0", "N0:1q", "N0:1x2x2", "R0:1~",    "N0:1@",   "N0:1#-4",
    };
    for (const char* text : cases) {
        std::vector<EXENTRY> entries(1);
        std::string error;
        EXPECT_FALSE(ParseCell(text, &entries, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(entries.size(), 1u) << "the output is untouched: " << text;
    }
}

class CellBuilderTest : public testsupport::HostFixture {};

// BuildCell gives each entry a nonzero number of its own. The numbered rendering appends #number
// to each token.
TEST_F(CellBuilderTest, BuildCellStoresTheEntriesWithFreshNumbers) {
    MakeScore(2, 2);
    ASSERT_TRUE(BuildCell(doc(), 2, 2, 1, "N0:1024x2 R1024:3072"));
    EXPECT_EQ(RenderCell(doc(), 2, 2, 1), "N0:1024x2 R1024:3072");
    std::vector<EXENTRY> stored = doc().CellEntries({2, 2, 1});
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_NE(+stored[0].entryNumber, 0u);
    EXPECT_NE(+stored[0].entryNumber, +stored[1].entryNumber);
    EXPECT_EQ(RenderCell(doc(), 2, 2, 1, RenderOptions{true}),
              "N0:1024x2#" + std::to_string(stored[0].entryNumber) + " R1024:3072#" +
                  std::to_string(stored[1].entryNumber));
}

// EXPECT_NONFATAL_FAILURE requires the builder to report each refusal as a gtest failure
// containing the quoted words. Number 7 is already in use, so the second cell is refused. The
// final render shows that the refused rebuild left the first cell as it was.
TEST_F(CellBuilderTest, BuildCellReportsCellsAndNumbersTheDocumentRefuses) {
    MakeScore(1, 1);
    ASSERT_TRUE(BuildCell(doc(), 1, 1, 0, "N0:512#7"));
    EXPECT_NONFATAL_FAILURE(BuildCell(doc(), 1, 1, 1, "N0:512#7"), "refuses");
    EXPECT_NONFATAL_FAILURE(BuildCell(doc(), 2, 1, 0, "N0:512"), "refuses");
    EXPECT_NONFATAL_FAILURE(BuildCell(doc(), 1, 1, 0, "N0:512 Q"), "starts with N or R");
    EXPECT_EQ(RenderCell(doc(), 1, 1, 0), "N0:512");
}

// The single tuplet attaches to the first of the two unnumbered entries. A tuplet index of 5 with
// only one entry is refused. The explicit number 900 is taken once, then refused as in use. After
// the clear, fresh numbers still come above 900, and only the first cell's two entries remain.
TEST_F(CellBuilderTest, TheDocumentKeepsNumbersUniqueAndNeverReusesThem) {
    MakeScore(1, 2);
    ASSERT_TRUE(doc().SetCellEntries({1, 1, 0}, {EXENTRY{}, EXENTRY{}}, {EXTGFTUPLET{}}));
    EXPECT_EQ(doc().EntryTupletCount(doc().CellEntries({1, 1, 0})[0].entryNumber), 1);
    EXPECT_EQ(doc().CellTuplets({1, 1, 0}).size(), 1u);
    std::vector<EXENTRY> twins(2);
    twins[0].entryNumber = twins[1].entryNumber = 12;
    EXPECT_FALSE(doc().SetCellEntries({1, 2, 0}, twins)) << "one number twice";
    EXTGFTUPLET stray{};
    stray.entryIndex = 5;
    EXPECT_FALSE(doc().SetCellEntries({1, 2, 0}, {EXENTRY{}}, {stray}));
    EXENTRY explicitNumber{};
    explicitNumber.entryNumber = 900;
    EXPECT_EQ(doc().AddEntry({1, 2, 0}, explicitNumber), 900u);
    EXPECT_EQ(doc().AddEntry({1, 2, 1}, explicitNumber), 0u) << "number in use";
    doc().ClearCell({1, 2, 0});
    EXPECT_GT(doc().NewEntryNumber(), 900u) << "a number that was used is not handed out";
    EXPECT_EQ(doc().EntryCount(), 2);
}

}  // namespace
