// The reference host's standing score records as the framework sees them: staff records that
// come and go with the staves, the current staff spec computed for any position, staff names
// and transpositions set for an import, score records in document copies and comparisons, one
// measure record per document measure, the default clef table, and the bounds of an imported
// measure number region.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/entries/FCNoteEntry.h"
#include "framework/entries/FCNoteEntryCell.h"
#include "framework/score/FCClefDef.h"
#include "framework/score/FCMeasure.h"
#include "framework/score/FCMeasureNumberRegion.h"
#include "framework/score/FCStaff.h"
#include "framework/text/FCString.h"
#include "refhost/RecordStore.h"
#include "refhost/ScoreRecords.h"
#include "tests/support/CellBuilder.h"
#include "tests/support/HostFixture.h"
#include "tests/support/RecordSupport.h"

namespace {

using testsupport::Key;
using testsupport::Text;

// Reads a 16-bit word at a byte offset in the host's native byte order. memcpy allows an offset
// that is not 2-aligned, which a cast to uint16_t* would not.
uint16_t WordAt(const void* bytes, int offset) {
    uint16_t word;
    std::memcpy(&word, static_cast<const uint8_t*>(bytes) + offset, sizeof word);
    return word;
}

// Reads from the vector's bytes. The offset is not checked against the size, so the record must be
// at least offset+2 bytes long.
uint16_t WordAt(const std::vector<uint8_t>& bytes, int offset) {
    return WordAt(bytes.data(), offset);
}

class ScoreRecordsTest : public testsupport::HostFixture {
protected:
    // Adds staff 5 before staff 2, so the walk below being ordered 2, 5 shows it goes by staff
    // number and not by the order the staves were added. The document has three measures, which
    // the key and clef tests below rely on.
    void SetUp() override {
        HostFixture::SetUp();
        doc().AddStaff(5);
        doc().AddStaff(2);
        doc().SetMeasureCount(3);
    }
    // The record store of the current document, used to count and probe records directly.
    refhost::RecordStore& store() { return refhost::RecordStore::Current(); }
};

TEST_F(ScoreRecordsTest, StaffRecordsExistForTheDocumentsStavesOnly) {
    FCStaff staff;
    EXPECT_TRUE(staff.Load(5));
    EXPECT_TRUE(staff.Load(2));
    // Staff 1 was never added, so it has no record.
    EXPECT_FALSE(staff.Load(1));
    ASSERT_TRUE(staff.Load(2));
    staff.SetTranspositionWord(0x2001);
    // SaveAs writes only into a staff that already exists, and SaveNew cannot make one. New staff
    // records come only from the document's own staves.
    EXPECT_FALSE(staff.SaveAs(3)) << "no staff 3";
    EXPECT_FALSE(staff.SaveNew());
    EXPECT_TRUE(staff.SaveAs(5));
    EXPECT_EQ(WordAt(doc().StaffRecord(5), 20), 0x2001);

    // The walk visits the staves by number.
    std::vector<int> walked;
    FCStaff walker;
    // If LoadFirst fails, LoadNext is tried before the loop gives up.
    for (bool more = walker.LoadFirst() || walker.LoadNext(); more; more = walker.LoadNext())
        walked.push_back(walker.GetItemNo());
    EXPECT_EQ(walked, (std::vector<int>{2, 5}));
}

TEST_F(ScoreRecordsTest, AStaffAddedAgainStartsFromABlankRecord) {
    ASSERT_TRUE(doc().SetStaffTransposition(2, -7, 0));
    ASSERT_TRUE(doc().SetStaffClef(2, 3));
    // Calls the hook that runs when a staff is created, on a staff that already exists. It wipes
    // the earlier transposition and clef.
    refhost::ScoreRecords::Of(doc()).OnStaffAdded(2);  // as when staff 2 is made anew
    // A blank staff record is 114 zero bytes, so the transposition word and the clef are both
    // gone.
    EXPECT_EQ(doc().StaffRecord(2), std::vector<uint8_t>(114, 0));
    EXPECT_EQ(doc().ClefAt(2, 1, 0), 0);
}

TEST_F(ScoreRecordsTest, TranspositionsAreStoredInTheTwoNumberEncoding) {
    struct Case {
        int interval, alteration;
        uint16_t word;
        bool accepted;
    } cases[] = {{0, 0, 0x0000, true},    {-7, 0, 0x20F9, true}, {1, 2, 0x2201, true},
                 {127, -8, 0x287F, true}, {128, 0, 0, false},    {0, 8, 0, false}};
    for (const Case& c : cases) {
        // Clears the word first, so a refused case must leave it at 0 rather than keep the
        // previous case's value.
        ASSERT_TRUE(doc().SetStaffTranspositionWord(5, 0));
        EXPECT_EQ(doc().SetStaffTransposition(5, c.interval, c.alteration), c.accepted);
        EXPECT_EQ(WordAt(doc().StaffRecord(5), 20), c.word);
        FCStaff staff;
        ASSERT_TRUE(staff.Load(5));
        // Reading back through FCStaff decodes the same word, so a refused case reads as no
        // transposition.
        EXPECT_EQ(staff.GetTransposeInterval(), c.accepted ? c.interval : 0);
        EXPECT_EQ(staff.GetTransposeAlteration(), c.accepted ? c.alteration : 0);
    }
    EXPECT_FALSE(doc().SetStaffTransposition(4, 1, 0)) << "no staff 4";
}

TEST_F(ScoreRecordsTest, StaffNamesAreTextBlocksTheStaffRecordNames) {
    // A staff name is stored as a text block and the staff record refers to it. The ^^ sequence is
    // text the test passes and expects back unchanged.
    ASSERT_TRUE(doc().SetStaffName(5, "Clarinet in B^^b"));
    ASSERT_TRUE(doc().SetStaffName(2, "Violin"));
    FCStaff staff;
    ASSERT_TRUE(staff.Load(5));
    EXPECT_EQ(Text(staff.CreateFullNameString()), "Clarinet in B^^b");
    ASSERT_TRUE(doc().SetStaffName(5, "Flute"));
    ASSERT_TRUE(staff.Load(5));
    EXPECT_EQ(Text(staff.CreateFullNameString()), "Flute");
    ASSERT_TRUE(staff.Load(2));
    EXPECT_EQ(Text(staff.CreateFullNameString()), "Violin");
    // Renaming staff 5 rewrites its existing block rather than adding a third, so two staves give
    // exactly two blocks.
    EXPECT_EQ(store().Count(refhost::kTextBlockTag), 2) << "a renamed staff keeps its block";
    EXPECT_FALSE(doc().SetStaffName(9, "None"));
}

TEST_F(ScoreRecordsTest, TheCurrentStaffSpecIsTheStaffRecordWithTheClefInEffect) {
    ASSERT_TRUE(doc().SetStaffTransposition(5, -7, 0));
    ASSERT_TRUE(doc().SetStaffClef(5, 3));
    // Staff 5 opens measure 2 with clef 3 and changes to clef 1 at position 1024. So the entry at
    // 0 sees clef 3 and the entry at 1024 sees clef 1, as in clefs[].
    ASSERT_TRUE(doc().AddClefChange(5, 2, 1024, 1));
    ASSERT_TRUE(testsupport::BuildCell(doc(), 5, 2, 0, "N0:1024 N1024:1024"));
    FCNoteEntryCell cell(2, 5);
    ASSERT_TRUE(cell.Load());
    const int clefs[] = {3, 1};
    for (int i = 0; i < 2; ++i) {
        FCCurrentStaffSpec spec;
        ASSERT_TRUE(spec.Load(cell.GetItemAt(i)));
        EXPECT_EQ(spec.GetTransposeInterval(), -7);
        // The spec carries its clef at byte offset 16 and the staff's transposition. The spec is
        // built per entry position from the staff record plus the clef changes.
        EXPECT_EQ(WordAt(spec.GetDataPointer(), 16), clefs[i]);
        EXPECT_EQ(cell.GetItemAt(i)->GetClefIndex(), clefs[i]);
        EXPECT_FALSE(spec.Save()) << "the host computes the staff settings at a moment; they are not stored";
    }
    // The staff record itself still holds the staff's own clef 3; the change at 1024 lives only in
    // the computed spec.
    EXPECT_EQ(WordAt(doc().StaffRecord(5), 16), 3);

    // A spec for a staff or measure that does not exist is not there.
    refhost::RecordKey key = Key(5);
    key.word2 = 4;
    EXPECT_FALSE(store().Has(FCCurrentStaffSpec::kTag, key));
    key.word1 = 1;
    key.word2 = 1;
    EXPECT_FALSE(store().Has(FCCurrentStaffSpec::kTag, key));
}

// Every entry of a loaded frame carries the clef in effect at its own position: changes
// earlier in the measure, at the entry itself, or in an earlier measure.
TEST_F(ScoreRecordsTest, LoadedEntriesCarryTheClefInEffectAtTheirPosition) {
    // The clef carries across measures. In measure 1 the change to 4 at 2048 gives entries 3, 3,
    // 4. Measure 2 starts in clef 4, changes to 1 at 512 (so 512 and 768 see 1) and to 2 at 1024.
    // Measure 3 has no change and inherits 2.
    ASSERT_TRUE(doc().SetStaffClef(5, 3));
    ASSERT_TRUE(doc().AddClefChange(5, 1, 2048, 4));
    ASSERT_TRUE(doc().AddClefChange(5, 2, 512, 1));
    ASSERT_TRUE(doc().AddClefChange(5, 2, 1024, 2));
    ASSERT_TRUE(testsupport::BuildCell(doc(), 5, 1, 0, "N0:1024 N1024:1024 N2048:2048"));
    ASSERT_TRUE(testsupport::BuildCell(doc(), 5, 2, 0, "N0:512 N512:256 N768:256 N1024:1024"));
    ASSERT_TRUE(testsupport::BuildCell(doc(), 5, 3, 0, "N0:4096"));
    const struct {
        int measure;
        std::vector<int> clefs;
    } cases[] = {{1, {3, 3, 4}}, {2, {4, 1, 1, 2}}, {3, {2}}};
    for (const auto& c : cases) {
        FCNoteEntryCell cell(c.measure, 5);
        ASSERT_TRUE(cell.Load());
        ASSERT_EQ(cell.GetCount(), static_cast<int>(c.clefs.size()));
        for (int i = 0; i < cell.GetCount(); ++i)
            EXPECT_EQ(cell.GetItemAt(i)->GetClefIndex(), c.clefs[static_cast<size_t>(i)])
                << "measure " << c.measure << ", entry " << i;
    }
}

TEST_F(ScoreRecordsTest, ClefChangesAreKeptInTimeOrderAndReplacedAtTheSamePlace) {
    // The changes are added out of time order: measure 3 first, then measure 2. The lookups show
    // they are kept sorted.
    ASSERT_TRUE(doc().AddClefChange(2, 3, 0, 3));
    ASSERT_TRUE(doc().AddClefChange(2, 2, 512, 1));
    // A second change at the same staff, measure and position replaces the first, so 512 reads
    // clef 2, not 1.
    ASSERT_TRUE(doc().AddClefChange(2, 2, 512, 2));
    // 0 is the staff's starting clef, in effect before the first change even late in measure 1.
    EXPECT_EQ(doc().ClefAt(2, 1, 9999), 0);
    EXPECT_EQ(doc().ClefAt(2, 2, 511), 0);
    EXPECT_EQ(doc().ClefAt(2, 2, 512), 2);
    EXPECT_EQ(doc().ClefAt(2, 3, 0), 3);
    // ClefAt gives -1 for a measure the document does not have.
    EXPECT_EQ(doc().ClefAt(2, 4, 0), -1);
    EXPECT_FALSE(doc().AddClefChange(2, 4, 0, 1)) << "no measure 4";
    // A negative position inside a measure is refused.
    EXPECT_FALSE(doc().AddClefChange(2, 1, -1, 1));
    // Shrinking to two measures drops the change in measure 3. Growing back makes a measure 3 with
    // no change, which inherits clef 2 from measure 2 at 512.
    doc().SetMeasureCount(2);
    doc().SetMeasureCount(3);
    EXPECT_EQ(doc().ClefAt(2, 3, 0), 2) << "the change in the removed measure went with it";
}

TEST_F(ScoreRecordsTest, ScoreRecordsTravelWithDocumentCopiesAndComparisons) {
    // Copying a Document copies its score records, so later edits to doc() show up as differences
    // against this copy. DescribeDifference returns an empty string when nothing differs.
    refhost::Document before = doc();
    EXPECT_EQ(doc().DescribeDifference(before), "");
    ASSERT_TRUE(doc().SetMeasureKey(2, 0x0003));
    EXPECT_NE(doc().DescribeDifference(before), "");
    const refhost::Document keyed = doc();
    ASSERT_TRUE(doc().SetMeasureKey(2, 0));
    EXPECT_EQ(doc().DescribeDifference(before), "") << "a record written back blank is blank";
    // Assigning a copy back restores its records as well, which FCMeasure then loads.
    doc() = keyed;
    FCMeasure measure;
    ASSERT_TRUE(measure.Load(2));
    EXPECT_EQ(measure.GetKeyValue(), 3);
    // Clef changes count in the comparison too, not only measure and staff records.
    ASSERT_TRUE(doc().AddClefChange(5, 1, 0, 3));
    EXPECT_NE(doc().DescribeDifference(keyed), "");
}

// ---- Measure records ---------------------------------------------------------------------------

class MeasureRecordsTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        // MakeScore takes a staff count and a measure count: one staff, six measures here.
        MakeScore(1, 6);
    }
};

TEST_F(MeasureRecordsTest, EveryDocumentMeasureHasARecordAndNoOtherMeasureHasOne) {
    FCMeasures all;
    all.LoadAll();
    ASSERT_EQ(all.GetCount(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(all.GetItemAt(i)->GetItemNo(), i + 1);

    FCMeasure measure;
    ASSERT_TRUE(measure.Load(6));
    // A measure with no time signature set reads as 4 beats of 1024, which is 4096 units.
    EXPECT_EQ(measure.GetBeats(), 4);
    EXPECT_EQ(measure.GetBeatDuration(), 1024);
    EXPECT_FALSE(measure.SaveAs(7)) << "no measure 7 in the document";
    EXPECT_FALSE(measure.SaveNew()) << "measures are made with the document's measures";
    // A measure record cannot be deleted on its own; it goes only when the document loses the
    // measure.
    EXPECT_FALSE(measure.DeleteData());
    // A measure outside the document has no record bytes at all, not a blank one.
    EXPECT_EQ(doc().MeasureRecord(7), std::vector<uint8_t>());
}

TEST_F(MeasureRecordsTest, RemovedMeasuresTakeTheirRecordsWithThem) {
    ASSERT_TRUE(doc().SetMeasureKey(5, 0x0003));
    ASSERT_TRUE(doc().SetMeasureTimeSignature(6, 3, 512));
    // Three beats of 512 make measure 6 last 3 × 512 = 1536.
    EXPECT_EQ(doc().MeasureDuration(1, 6), 1536);
    // Cutting to four measures removes the records of 5 and 6 with them. Growing back gives blank
    // records, so the key and the 3/512 signature are not restored.
    doc().SetMeasureCount(4);
    FCMeasure measure;
    EXPECT_FALSE(measure.Load(5));
    doc().SetMeasureCount(6);
    ASSERT_TRUE(measure.Load(5));
    EXPECT_EQ(measure.GetKeyValue(), 0) << "a new measure 5 starts blank";
    ASSERT_TRUE(measure.Load(6));
    EXPECT_EQ(measure.GetBeats(), 4);
}

TEST_F(MeasureRecordsTest, DefaultTimeSignatureFollowsTheMeasureDuration) {
    const struct {
        int32_t duration;
        int beats, beatDuration;
    } cases[] = {{4096, 4, 1024}, {3072, 3, 1024}, {3584, 7, 512}, {1280, 5, 256}, {1000, 1, 1000}};
    for (const auto& c : cases) {
        doc().SetMeasureDuration(3, c.duration);
        FCMeasure measure;
        ASSERT_TRUE(measure.Load(3));
        EXPECT_EQ(measure.GetBeats(), c.beats) << c.duration;
        EXPECT_EQ(measure.GetBeatDuration(), c.beatDuration) << c.duration;
    }
    // Zero beats and a measure past the document's measures are both refused.
    EXPECT_FALSE(doc().SetMeasureTimeSignature(3, 0, 1024));
    EXPECT_FALSE(doc().SetMeasureTimeSignature(9, 4, 1024));
}

// ---- The clef table ----------------------------------------------------------------------------

using ClefTableTest = testsupport::HostFixture;

TEST_F(ClefTableTest, TheDefaultClefTableGivesEachClefTheStaffPositionOfMiddleC) {
    struct Case {
        int index;
        int16_t offset;
    } cases[] = {{0, -10}, {1, -4}, {2, -2}, {3, 2}, {5, -3}, {6, 9}};
    for (const Case& c : cases) {
        FCClefDef clef;
        ASSERT_TRUE(clef.Load(static_cast<short>(c.index))) << c.index;
        // Each default clef definition record is 18 bytes.
        EXPECT_EQ(clef.GetDataSize(), 18);
        EXPECT_EQ(clef.GetClefOffset(), c.offset) << c.index;
    }
    FCClefDef first;
    ASSERT_TRUE(first.LoadFirst());
    EXPECT_EQ(first.GetClefOffset(), -10) << "the table starts at clef 0";
    EXPECT_EQ(refhost::FindDefaultClef('F', 4, 0), 3);
    EXPECT_EQ(refhost::FindDefaultClef('G', 2, -1), 5);
    EXPECT_EQ(refhost::FindDefaultClef('P', 2, 0), 4);
    // A combination with no matching clef in the default table gives -1.
    EXPECT_EQ(refhost::FindDefaultClef('G', 3, 0), -1);
}

// ---- Imported measure number regions -----------------------------------------------------------

class MeasureNumberRegionImportTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        // Eight measures, although the accepted cases reach measure 32767. So a region's bounds
        // are checked against the record's range, not the document's length.
        MakeScore(1, 8);
    }
};

TEST_F(MeasureNumberRegionImportTest, RegionsOutsideTheRecordsRangeAreRefused) {
    // Each bound at its value and one step either side: measures 1 to 32767, an end not
    // before the start, a start number whose stored form (minus 1) fits 16 bits, a base from
    // 1 to 32767.
    struct Case {
        int start, end, number, base;
        bool accepted;
    } cases[] = {
        {0, 3, 1, 10, false},        {1, 3, 1, 10, true},         {2, 3, 1, 10, true},
        {3, 2, 1, 10, false},        {3, 3, 1, 10, true},         {3, 4, 1, 10, true},
        {1, 32766, 1, 10, true},     {1, 32767, 1, 10, true},     {1, 32768, 1, 10, false},
        {32767, 32767, 1, 10, true}, {32768, 32768, 1, 10, false},
        {1, 2, 32767, 10, true},     {1, 2, 32768, 10, true},     {1, 2, 32769, 10, false},
        {1, 2, -32766, 10, true},    {1, 2, -32767, 10, true},    {1, 2, -32768, 10, false},
        {1, 2, 1, 0, false},         {1, 2, 1, 1, true},          {1, 2, 1, 2, true},
        {1, 2, 1, 32767, true},      {1, 2, 1, 32768, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "-" << c.end << " from " << c.number
                                        << " base " << c.base);
        refhost::MeasureNumberRegionSpec spec;
        spec.startMeasure = c.start;
        spec.endMeasure = c.end;
        spec.startNumber = c.number;
        spec.base = c.base;
        // A returned item of 0 means the region was refused. Any other value is the key that loads
        // the stored region.
        const int item = doc().AddMeasureNumberRegion(spec);
        EXPECT_EQ(item != 0, c.accepted);
        if (item == 0) continue;
        FCMeasureNumberRegion region;
        ASSERT_TRUE(region.Load(static_cast<unsigned short>(item)));
        EXPECT_EQ(region.GetStartMeasure(), c.start);
        EXPECT_EQ(region.GetEndMeasure(), c.end);
        // The number reads back as given, although it is stored minus 1. For example, -32767 is
        // stored as -32768, which still fits in 16 bits.
        EXPECT_EQ(region.GetStartNumber(), c.number);
        EXPECT_EQ(region.GetBase(), c.base);
    }
}

}  // namespace
