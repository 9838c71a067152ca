// The note-end commands through the invocation entry point on reference-host documents: the
// cells before and after, chords, tuplets, layers, partial regions, frames that do not load,
// and the frames left loaded after every invocation.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "framework/collections/__FCBlockPool.h"
#include "framework/entries/FCNote.h"
#include "framework/entries/FCNoteEntry.h"
#include "framework/entries/FCNoteEntryCell.h"
#include "framework/regions/FCMusicRegion.h"
#include "plugin/ApplyNoteEnds.h"
#include "plugin/EntryPoints.h"
#include "plugin/FCNoteEndChanger.h"
#include "tests/module/ModuleTestSupport.h"
#include "tests/support/CellBuilder.h"
#include "tests/support/HostFixture.h"

namespace {

using moduletest::Selection;
using testsupport::BuildCell;
using testsupport::RenderCell;

// Each test gets a score of 3 staves by 3 measures. Cells are filled with BuildCell in the
// notation of N or R, start, colon, duration, so "N0:384 R384:128" is a note at 0 lasting 384
// followed by a rest at 384 lasting 128.
class NoteEndsCommandTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        MakeScore(3, 3);
    }
    // Runs the command and checks what every invocation promises.
    void Invoke(int32_t index, EREGION selection) {
        // The selection is taken by value, so the entry point gets a pointer to a copy. Every
        // invocation must answer 1, leave no frame loaded, make no bad frame call and leave no
        // edit open.
        EXPECT_EQ(1, FinaleExtensionInvoke(0, index, &selection, 0));
        EXPECT_EQ(0, host().FramesOutstanding());
        EXPECT_EQ(0, host().BadFrameCalls());
        EXPECT_EQ(0, host().EditDepth());
        EXPECT_TRUE(host().EditTexts().empty());  // no undoable edit around the command
        EXPECT_TRUE(doc().DuplicateEntryNumbers().empty());
        // Entry and note objects are recycled during the walk, but nothing stays kept.
        EXPECT_EQ(0, __FCBlockPool<sizeof(FCNoteEntry)>::Kept());
        EXPECT_EQ(0, __FCBlockPool<sizeof(FCNote)>::Kept());
    }
};

// command is the index handed to the invocation entry point; before and after are the cell in
// BuildCell notation.
struct CellCase {
    const char* name;
    int32_t command;
    const char* before;
    const char* after;
};

class NoteEndsCellTest : public NoteEndsCommandTest,
                         public ::testing::WithParamInterface<CellCase> {};

// Only staff 1, measure 1, layer 0 is filled and selected, so the rendered cell shows the
// command's whole effect.
TEST_P(NoteEndsCellTest, AlignsTheNoteEndsOfOneCell) {
    const CellCase& c = GetParam();
    BuildCell(doc(), 1, 1, 0, c.before);
    Invoke(c.command, Selection(1, 1, 1, 1));
    EXPECT_EQ(c.after, RenderCell(doc(), 1, 1, 0));
}

// With the 8ths grid of 512, a note ending at 384 gains 128 up to the line at 512, and the
// following rest gives up the same 128 at its start. R384:128 is used up and deleted, while
// R300:724 becomes R512:512. When the rest ends before the line, as R1000:10 does against 1024,
// nothing changes. A note already ending on a line is left as it is.
const CellCase kCellCases[] = {
    {"RestUsedUpIsDeleted", 0, "N0:384 R384:128 N512:3584", "N0:512 N512:3584"},
    {"RestGivesUpPartOfItsTime", 0, "N0:300 R300:724 N1024:3072", "N0:512 R512:512 N1024:3072"},
    {"RestTooShortChangesNothing", 0, "N0:1000 R1000:10 R1010:3086", "N0:1000 R1000:10 R1010:3086"},
    {"EndOnTheQuarterGridWith8ths", 0, "N0:1024 R1024:3072", "N0:1024 R1024:3072"},
    {"EndOnTheQuarterGridWithQuarters", 1, "N0:1024 R1024:3072", "N0:1024 R1024:3072"},
    {"EndOn8thGridWith8ths", 0, "N0:1536 R1536:2560", "N0:1536 R1536:2560"},
    {"QuartersTakeTheNextQuarter", 1, "N0:640 R640:896 N1536:2560", "N0:1024 R1024:512 N1536:2560"},
    {"EighthsTakeTheNext8th", 0, "N0:256 R256:1792 N2048:2048", "N0:512 R512:1536 N2048:2048"},
    {"QuartersOnTheSameCell", 1, "N0:256 R256:1792 N2048:2048", "N0:1024 R1024:1024 N2048:2048"},
    {"RestEndingExactlyOnTheTarget", 1, "N0:640 R640:384 N1024:3072", "N0:1024 N1024:3072"},
    {"IndexAboveOneRuns8ths", 2, "N0:256 R256:1792 N2048:2048", "N0:512 R512:1536 N2048:2048"},
    {"NegativeIndexRuns8ths", -1, "N0:256 R256:1792 N2048:2048", "N0:512 R512:1536 N2048:2048"},
    {"OnlyTheLow16BitsOfTheIndexCount", 0x10001, "N0:256 R256:1792 N2048:2048",
     "N0:1024 R1024:1024 N2048:2048"},
    {"HighBitsDoNotMakeQuarters", 0x10000, "N0:256 R256:1792 N2048:2048",
     "N0:512 R512:1536 N2048:2048"},
    {"NoteFollowedByNote", 0, "N0:384 N384:640 R1024:3072", "N0:384 N384:640 R1024:3072"},
    {"RestFollowedByRest", 0, "R0:384 R384:128 N512:3584", "R0:384 R384:128 N512:3584"},
    {"LastEntryOfTheLayer", 0, "R0:3700 N3700:300", "R0:3700 N3700:300"},
    {"ChordKeepsItsPitches", 0, "N0:384x3@-2 R384:128 N512:3584", "N0:512x3@-2 N512:3584"},
    {"TiedNoteIsANote", 0, "N0:100~ R100:924 N1024:3072", "N0:512~ R512:512 N1024:3072"},
    {"SeveralNotesInTurn", 0, "N0:100 R100:924 N1024:100 R1124:2972",
     "N0:512 R512:512 N1024:512 R1536:2560"},
    {"NoteAfterAUsedUpRest", 0, "N0:384 R384:128 N512:384 R896:128 N1024:3072",
     "N0:512 N512:512 N1024:3072"},
    {"OnlyTheNextEntryGivesTime", 0, "N0:384 R384:64 R448:3648", "N0:384 R384:64 R448:3648"},
    // Tuplets as the host keeps them: only the first member flagged, real-time positions,
    // written durations (an eighth-note triplet: N0:512t N341:512 N683:512).
    {"TupletNotesStayAsTheyAre", 0, "N0:512t N341:512 N683:512 R1024:3072",
     "N0:512t N341:512 N683:512 R1024:3072"},
    {"LaterMemberBeforeARestOfTheSameTuplet", 0, "N0:512t N341:512 R683:512 R1024:3072",
     "N0:512t N341:512 R683:512 R1024:3072"},
    {"NoteInATupletBeforeARest", 0, "N0:512t R341:1024 R1024:3072", "N0:512t R341:1024 R1024:3072"},
    {"NoteBeforeATupletRest", 0, "N0:384 R384:128t N512:3584", "N0:384 R384:128t N512:3584"},
    {"TupletNoteBeforeAPlainRest", 0, "N0:1024t R683:3413", "N0:1024t R683:3413"},
    {"QuintupletMembersStay", 0, "N0:256t N205:256 N410:256 R614:256 R819:256 N1024:3072",
     "N0:256t N205:256 N410:256 R614:256 R819:256 N1024:3072"},
    {"EntryAfterATupletIsAligned", 0, "N0:512t N341:512 N683:512 N1024:100 R1124:2972",
     "N0:512t N341:512 N683:512 N1024:512 R1536:2560"},
    {"TupletsInARowThenAPlainNote", 0,
     "N0:512t N341:512 N683:512 N1024:512t R1365:512 N1707:512 N2048:100 R2148:1948",
     "N0:512t N341:512 N683:512 N1024:512t R1365:512 N1707:512 N2048:512 R2560:1536"},
    {"EmptyCell", 0, "", ""},
    // A rest that starts after the note ends: it keeps its end, and gives up time only when it
    // has that much (a negative duration would be left otherwise).
    {"RestAfterAGapKeepsItsEnd", 0, "N0:384 R400:200 N600:3496", "N0:512 R528:72 N600:3496"},
    {"RestAfterAGapShorterThanTheTimeNeeded", 0, "N0:384 R500:100 N600:3496",
     "N0:384 R500:100 N600:3496"},
};

// The case name becomes the test name, so each name must be unique and made of identifier
// characters.
INSTANTIATE_TEST_SUITE_P(Cases, NoteEndsCellTest, ::testing::ValuesIn(kCellCases),
                         [](const ::testing::TestParamInfo<CellCase>& info) {
                             return std::string(info.param.name);
                         });

// The numbers after # are entry numbers, shown with RenderOptions::numbers. The changed note keeps
// 70, and the deleted rest's 71 is gone.
TEST_F(NoteEndsCommandTest, TheChangedNoteKeepsItsIdentity) {
    BuildCell(doc(), 1, 1, 0, "N0:384x2#70 R384:128#71 N512:3584#72");
    Invoke(0, Selection(1, 1, 1, 1));
    testsupport::RenderOptions numbers;
    numbers.numbers = true;
    EXPECT_EQ("N0:512x2#70 N512:3584#72", RenderCell(doc(), 1, 1, 0, numbers));
}

TEST_F(NoteEndsCommandTest, EveryCellOfTheRegionAndNothingElseChanges) {
    const char* before = "N0:384 R384:640 N1024:3072";
    const char* after = "N0:512 R512:512 N1024:3072";
    // Every cell of the 3 by 3 score gets the same layer 0 content before the selection of slots 2
    // to 3 and measures 2 to 3 is run.
    for (int staff = 1; staff <= 3; ++staff) {
        for (int measure = 1; measure <= 3; ++measure) BuildCell(doc(), staff, measure, 0, before);
    }
    Invoke(0, Selection(2, 2, 3, 3));
    for (int staff = 1; staff <= 3; ++staff) {
        for (int measure = 1; measure <= 3; ++measure) {
            // Four cells lie inside the selection; the other five must render exactly as built.
            const bool inside = staff >= 2 && measure >= 2;
            EXPECT_EQ(inside ? after : before, RenderCell(doc(), staff, measure, 0))
                << "staff " << staff << " measure " << measure;
        }
    }
}

TEST_F(NoteEndsCommandTest, ReorderedStavesAreChangedByTheirSlots) {
    // The slot order becomes staves 3, 1, 2, so selecting slots 1 to 2 reaches staves 3 and 1 and
    // leaves staff 2, which sits in slot 3.
    ASSERT_TRUE(doc().SetStaffOrder(0, {3, 1, 2}));
    for (int staff = 1; staff <= 3; ++staff) BuildCell(doc(), staff, 1, 0, "N0:384 R384:3712");
    Invoke(0, Selection(1, 1, 2, 1));  // slots 1 and 2: staves 3 and 1
    EXPECT_EQ("N0:512 R512:3584", RenderCell(doc(), 3, 1, 0));
    EXPECT_EQ("N0:512 R512:3584", RenderCell(doc(), 1, 1, 0));
    EXPECT_EQ("N0:384 R384:3712", RenderCell(doc(), 2, 1, 0));
}

TEST_F(NoteEndsCommandTest, HiddenLayersAreNotLoadedAndStayUntouched) {
    const char* before = "N0:384 R384:640 N1024:3072";
    for (int layer = 0; layer < 4; ++layer) BuildCell(doc(), 1, 1, layer, before);
    // Layers 1 and 3 are hidden, so only layers 0 and 2 are loaded. That is why exactly two
    // FX_LoadTGF calls are counted.
    doc().SetLayerShown(1, false);
    doc().SetLayerShown(3, false);
    Invoke(0, Selection(1, 1, 1, 1));
    EXPECT_EQ("N0:512 R512:512 N1024:3072", RenderCell(doc(), 1, 1, 0));
    EXPECT_EQ(before, RenderCell(doc(), 1, 1, 1));
    EXPECT_EQ("N0:512 R512:512 N1024:3072", RenderCell(doc(), 1, 1, 2));
    EXPECT_EQ(before, RenderCell(doc(), 1, 1, 3));
    EXPECT_EQ(2, host().CallCount("FX_LoadTGF"));
}

TEST_F(NoteEndsCommandTest, LayersAreAlignedIndependently) {
    BuildCell(doc(), 1, 1, 0, "N0:384 R384:3712");
    BuildCell(doc(), 1, 1, 1, "R0:384 N384:3712");
    // Quarters move layer 0's note end from 384 to 1024. In layer 1 the note is the last entry,
    // with no rest after it to take time from, so it stays.
    Invoke(1, Selection(1, 1, 1, 1));
    EXPECT_EQ("N0:1024 R1024:3072", RenderCell(doc(), 1, 1, 0));
    EXPECT_EQ("R0:384 N384:3712", RenderCell(doc(), 1, 1, 1));
}

TEST_F(NoteEndsCommandTest, PartialRegionsGoByWhereTheNoteStarts) {
    struct Case {
        const char* name;
        int32_t startPos;
        int32_t endPos;
        const char* after;
    };
    // The cell has three notes, at 0, 1024 and 2048. Each case rebuilds the cell and selects a
    // range of positions in measure 1.
    const char* before = "N0:384 R384:640 N1024:384 R1408:640 N2048:384 R2432:1664";
    // A note is changed when its start lies within the positions, both ends included. An end of 0
    // takes the note at 0; 1023 misses the note at 1024 and 1024 takes it. A start of 1 skips the
    // note at 0, and 1000 to 2000 takes only the middle note.
    const Case cases[] = {
        {"ends at the first note", 0, 0,
         "N0:512 R512:512 N1024:384 R1408:640 N2048:384 R2432:1664"},
        {"ends just before the second note", 0, 1023,
         "N0:512 R512:512 N1024:384 R1408:640 N2048:384 R2432:1664"},
        {"ends at the second note", 0, 1024,
         "N0:512 R512:512 N1024:512 R1536:512 N2048:384 R2432:1664"},
        {"starts after the first note", 1, kRegionToMeasureEnd,
         "N0:384 R384:640 N1024:512 R1536:512 N2048:512 R2560:1536"},
        {"starts at the third note", 2048, kRegionToMeasureEnd,
         "N0:384 R384:640 N1024:384 R1408:640 N2048:512 R2560:1536"},
        {"only the middle", 1000, 2000, "N0:384 R384:640 N1024:512 R1536:512 N2048:384 R2432:1664"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildCell(doc(), 1, 1, 0, before);
        Invoke(0, Selection(1, 1, 1, 1, c.startPos, c.endPos));
        EXPECT_EQ(c.after, RenderCell(doc(), 1, 1, 0));
    }
}

TEST_F(NoteEndsCommandTest, PositionsLimitOnlyTheFirstAndLastMeasure) {
    const char* before = "N0:384 R384:640 N1024:384 R1408:2688";
    for (int m = 1; m <= 3; ++m) BuildCell(doc(), 1, m, 0, before);
    // Start position 1024 applies only to measure 1 and end position 0 only to measure 3. Measure
    // 2, between them, is done whole, so measure 1 changes its second note, measure 3 its first
    // and measure 2 both.
    Invoke(0, Selection(1, 1, 1, 3, 1024, 0));
    EXPECT_EQ("N0:384 R384:640 N1024:512 R1536:2560", RenderCell(doc(), 1, 1, 0));
    EXPECT_EQ("N0:512 R512:512 N1024:512 R1536:2560", RenderCell(doc(), 1, 2, 0));
    EXPECT_EQ("N0:512 R512:512 N1024:384 R1408:2688", RenderCell(doc(), 1, 3, 0));
}

TEST_F(NoteEndsCommandTest, ACellWhoseFramesDoNotLoadIsLeftAlone) {
    const char* before = "N0:384 R384:3712";
    for (int m = 1; m <= 3; ++m) BuildCell(doc(), 1, m, 0, before);
    // Loads are counted over the whole walk, so measure 1 uses loads 1 to 4 and measure 2 uses
    // loads 5 to 8. All of measure 2 stays as built, its layer 0 included although that layer
    // loaded, while measure 3 is still done.
    host().FailFrameLoad(4 + 3);  // measure 2, layer 2 (four shown layers per cell)
    Invoke(0, Selection(1, 1, 1, 3));
    EXPECT_EQ("N0:512 R512:3584", RenderCell(doc(), 1, 1, 0));
    EXPECT_EQ(before, RenderCell(doc(), 1, 2, 0));
    EXPECT_EQ("N0:512 R512:3584", RenderCell(doc(), 1, 3, 0));
}

TEST_F(NoteEndsCommandTest, ARefusedSaveStillAnswersOneAndFreesTheFrames) {
    BuildCell(doc(), 1, 1, 0, "N0:384 R384:3712");
    BuildCell(doc(), 1, 2, 0, "N0:384 R384:3712");
    // The first save refused is measure 1's. Measure 2 is still saved, and Invoke checks the
    // answer 1 and that no frame stays loaded.
    host().FailFrameSave(1);
    Invoke(0, Selection(1, 1, 1, 2));
    EXPECT_EQ("N0:384 R384:3712", RenderCell(doc(), 1, 1, 0));
    EXPECT_EQ("N0:512 R512:3584", RenderCell(doc(), 1, 2, 0));
}

TEST_F(NoteEndsCommandTest, ACellWhoseUsedUpRestTheHostKeepsIsNotSaved) {
    // Saved, the cell would keep a rest of no length; it stays as it was instead. A cell with
    // nothing to delete is saved as usual.
    BuildCell(doc(), 1, 1, 0, "N0:384 R384:128 N512:3584");
    BuildCell(doc(), 1, 2, 0, "N0:300 R300:3796");
    // Every FX_DeleteEXENTRY call is refused. Measure 1 needs one to drop its used-up R384:128, so
    // it stays as built; measure 2 only shortens its rest to R512:3584.
    host().Refuse("FX_DeleteEXENTRY");
    Invoke(0, Selection(1, 1, 1, 2));
    EXPECT_EQ("N0:384 R384:128 N512:3584", RenderCell(doc(), 1, 1, 0));
    EXPECT_EQ("N0:512 R512:3584", RenderCell(doc(), 1, 2, 0));
}

TEST_F(NoteEndsCommandTest, ANullSelectionChangesNothing) {
    BuildCell(doc(), 1, 1, 0, "N0:384 R384:3712");
    // Called directly rather than through Invoke: with no selection the answer is still 1, nothing
    // is saved and no frame is left loaded.
    EXPECT_EQ(1, FinaleExtensionInvoke(0, 0, nullptr, 0));
    EXPECT_EQ("N0:384 R384:3712", RenderCell(doc(), 1, 1, 0));
    EXPECT_EQ(0, host().CallCount("FX_SaveTGF"));
    EXPECT_EQ(0, host().FramesOutstanding());
}

TEST_F(NoteEndsCommandTest, AHostWithMoreThanTwentyLayersIsServedUpToTwenty) {
    doc().SetMaxLayers(24);
    // All 24 layers are filled the same way. Layers from kMaxLayersPerCell on are never loaded, so
    // the load count equals that limit.
    for (int layer = 0; layer < 24; ++layer) BuildCell(doc(), 1, 1, layer, "N0:384 R384:3712");
    Invoke(0, Selection(1, 1, 1, 1));
    for (int layer = 0; layer < 24; ++layer) {
        EXPECT_EQ(layer < kMaxLayersPerCell ? "N0:512 R512:3584" : "N0:384 R384:3712",
                  RenderCell(doc(), 1, 1, layer))
            << "layer " << layer;
    }
    EXPECT_EQ(kMaxLayersPerCell, host().CallCount("FX_LoadTGF"));
}

TEST_F(NoteEndsCommandTest, ApplyNoteEndsCountsTheCellsWalked) {
    struct Case {
        EREGION selection;
        int32_t cells;
    };
    // The cell count is slots times measures of the selection: 3 by 3 gives 9, 2 by 2 gives 4, and
    // a single cell gives 1. A start slot 3 after end slot 1 gives 0. The cells are empty, so only
    // the walk itself is counted.
    const Case cases[] = {
        {Selection(1, 1, 3, 3), 9},
        {Selection(2, 2, 3, 3), 4},
        {Selection(1, 2, 1, 2), 1},
        {Selection(3, 1, 1, 1), 0},
    };
    for (const Case& c : cases) {
        FCMusicRegion region(&c.selection);
        EXPECT_EQ(c.cells, ApplyNoteEnds(&region, false));
        EXPECT_EQ(0, host().FramesOutstanding());
    }
}

TEST_F(NoteEndsCommandTest, ChangerAnswersTrueAndIsAPlainHandlerByName) {
    FCNoteEndChanger eighths(false);
    FCNoteEndChanger quarters(true);
    // ClassName reports the base handler's name. false selects the 512 grid and true the 1024 one.
    EXPECT_STREQ("FCIteratorHandler", eighths.ClassName());
    EXPECT_EQ(512, eighths.GetGrid());
    EXPECT_EQ(1024, quarters.GetGrid());
    BuildCell(doc(), 1, 1, 0, "N0:384 R384:128 N512:3584");
    FCNoteEntryCell cell(1, 1);
    ASSERT_TRUE(cell.Load());
    // Iterate answers true for the rest too. Called directly, it leaves the used-up rest in the
    // cell with duration 0 at position 512; deleting it is left to the command.
    for (int i = 0; i < cell.GetCount(); ++i) EXPECT_TRUE(eighths.Iterate(cell.GetItemAt(i)));
    EXPECT_EQ(512, cell.GetItemAt(0)->GetDuration());
    EXPECT_EQ(0, cell.GetItemAt(1)->GetDuration());
    EXPECT_EQ(512, cell.GetItemAt(1)->GetMeasurePos());
}

TEST_F(NoteEndsCommandTest, ChangerLeavesANoteWhoseNextEntryIsInAnotherMeasure) {
    BuildCell(doc(), 1, 1, 0, "N0:3700");
    BuildCell(doc(), 1, 2, 0, "R0:4096");
    FCNoteEntryCell first(1, 1);
    FCNoteEntryCell second(2, 1);
    ASSERT_TRUE(first.Load());
    ASSERT_TRUE(second.Load());
    // _SetNext links the measure 1 note to the rest of measure 2 by hand. The note ends at 3700,
    // so the next 8th line is 4096 (8 × 512), but the rest lies in another measure, so neither
    // entry changes.
    first.GetItemAt(0)->_SetNext(second.GetItemAt(0));
    FCNoteEndChanger changer(false);
    EXPECT_TRUE(changer.Iterate(first.GetItemAt(0)));
    EXPECT_EQ(3700, first.GetItemAt(0)->GetDuration());
    EXPECT_EQ(4096, second.GetItemAt(0)->GetDuration());
    EXPECT_EQ(0, second.GetItemAt(0)->GetMeasurePos());
}

TEST_F(NoteEndsCommandTest, EveryNoteOfAChordKeepsItsPitchAndIdentity) {
    BuildCell(doc(), 1, 1, 0, "N0:384x3 R384:128 N512:3584");
    std::vector<EXENTRY> entries = doc().CellEntries({1, 1, 0});
    ASSERT_EQ(3u, entries.size());
    // Each chord note gets its own displacement and raise/lower pair plus the tie flag, written
    // into the records and stored back before the run.
    const int16_t pitches[3][2] = {{-7, 1}, {3, -1}, {12, 2}};
    for (int i = 0; i < 3; ++i) {
        entries[0].notes[i].displacement = pitches[i][0];
        entries[0].notes[i].raiseLower = pitches[i][1];
        entries[0].notes[i].flags |= kNoteTieFlag;
    }
    ASSERT_TRUE(doc().SetCellEntries({1, 1, 0}, entries));
    const EXENTRY chordBefore = doc().CellEntries({1, 1, 0})[0];

    Invoke(0, Selection(1, 1, 1, 1));

    const std::vector<EXENTRY> after = doc().CellEntries({1, 1, 0});
    ASSERT_EQ(2u, after.size());
    // Unary plus promotes the narrow record fields to int, so gtest prints failures as numbers.
    // After the rest's deletion two entries remain and the chord lasts 512.
    EXPECT_EQ(512, +after[0].duration);
    ASSERT_EQ(3, +after[0].noteCount);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(+chordBefore.notes[i].displacement, +after[0].notes[i].displacement);
        EXPECT_EQ(+chordBefore.notes[i].raiseLower, +after[0].notes[i].raiseLower);
        EXPECT_EQ(+chordBefore.notes[i].noteID, +after[0].notes[i].noteID);
        EXPECT_EQ(kNoteTieFlag, after[0].notes[i].flags & kNoteTieFlag);
    }
}

TEST_F(NoteEndsCommandTest, PositionsAtTheTopOfTheirFieldAreLeftAlone) {
    // The note ends 301 units before the 32-bit limit; the grid line after it, and the rest's
    // moved start, would lie beyond it.
    BuildCell(doc(), 1, 1, 0, "N0:300 R300:1000");
    FCNoteEntryCell cell(1, 1);
    ASSERT_TRUE(cell.Load());
    // Positions are set straight on the loaded entries. The rest starts where the note ends, at
    // INT32_MAX - 300.
    const int32_t notePos = INT32_MAX - 600;
    cell.GetItemAt(0)->SetMeasurePos(notePos);
    cell.GetItemAt(1)->SetMeasurePos(notePos + 300);
    FCNoteEndChanger changer(false);
    EXPECT_TRUE(changer.Iterate(cell.GetItemAt(0)));
    // Neither duration changes, and the rest's start does not move.
    EXPECT_EQ(300, cell.GetItemAt(0)->GetDuration());
    EXPECT_EQ(1000, cell.GetItemAt(1)->GetDuration());
    EXPECT_EQ(notePos + 300, cell.GetItemAt(1)->GetMeasurePos());
}

TEST_F(NoteEndsCommandTest, TheGridLineAfterAnEndDropsTheRemainderAtEveryPosition) {
    // Positions set straight in the records: below 0, around multiples of the grid and at the
    // top of the 32-bit field, where the end no longer fits 32 bits.
    struct Case {
        int32_t notePos;
        int16_t noteDur;
        int16_t restDur;
        bool quarters;
        int16_t noteAfter;  // the rest gives up what the note gains
    };
    // The line is the end divided by the grid, with the remainder dropped by truncating toward
    // zero, plus one grid step; an end with no remainder is left. End -400 with grid 512 truncates
    // to 0, then adds 512, so the note grows from 300 to 1212. End -1900 with grid 1024 truncates
    // to -1 step, then 0, so the note grows to 2000.
    const Case cases[] = {
        {-700, 300, 1000, false, 1212},  // end -400: the next line is 512
        {-812, 300, 1000, false, 300},   // end -512 is on the grid
        {-2000, 100, 2000, true, 2000},  // end -1900: the next quarter line is 0
        {0, 511, 1, false, 512},
        {0, 513, 511, false, 1024},
        {0, 513, 510, false, 513},                 // the rest ends one unit short
        {INT32_MAX - 100, 300, 1000, false, 300},  // end beyond the 32-bit field
        // Around +-2^30, where the work moves from 32 to 64 bits: the same lines either way.
        {(1 << 30) - 1000, 300, 1000, false, 488},   // both positions below 2^30
        {(1 << 30) - 300, 300, 1000, false, 300},    // end 2^30 is on the grid
        {(1 << 30) - 100, 300, 1000, false, 612},    // the rest starts above 2^30
        {-(1 << 30) - 100, 300, 1000, false, 1124},  // the note starts below -2^30
        {-(1 << 30) + 100, 300, 2000, true, 1948},   // end -2^30 + 400: line -2^30 + 2048
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notePos);
        BuildCell(doc(), 1, 1, 0, "N0:300 R300:1000");
        FCNoteEntryCell cell(1, 1);
        ASSERT_TRUE(cell.Load());
        FCNoteEntry* note = cell.GetItemAt(0);
        FCNoteEntry* rest = cell.GetItemAt(1);
        note->SetMeasurePos(c.notePos);
        note->SetDuration(c.noteDur);
        // The rest normally starts where the note ends. When that end would pass INT32_MAX, the
        // rest is put 50 units after the note's start instead, so its position still fits 32 bits.
        const int32_t restPos = static_cast<int32_t>(
            int64_t{c.notePos} + c.noteDur > INT32_MAX ? c.notePos + 50 : c.notePos + c.noteDur);
        rest->SetMeasurePos(restPos);
        rest->SetDuration(c.restDur);
        FCNoteEndChanger changer(c.quarters);
        EXPECT_TRUE(changer.Iterate(note));
        // gained is 0 for every case left alone, so the rest's duration and position are then
        // checked as unchanged too.
        const int gained = c.noteAfter - c.noteDur;
        EXPECT_EQ(c.noteAfter, note->GetDuration());
        EXPECT_EQ(c.restDur - gained, rest->GetDuration());
        EXPECT_EQ(restPos + gained, rest->GetMeasurePos());
    }
}

TEST_F(NoteEndsCommandTest, ANoteTooLongForItsDurationFieldIsLeftAlone) {
    // Measure 1 lasts 40000, so the quarter line after 32600 is 32768 (32 × 1024). That is one
    // more than 32767, the largest int16_t, the type the table above uses for durations. The note
    // and rest stay as built.
    doc().SetMeasureDuration(1, 40000);
    BuildCell(doc(), 1, 1, 0, "N0:32600 R32600:7400");
    Invoke(1, Selection(1, 1, 1, 1));
    EXPECT_EQ("N0:32600 R32600:7400", RenderCell(doc(), 1, 1, 0));
}

}  // namespace
