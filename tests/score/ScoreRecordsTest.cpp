// The reference host's standing score records as the framework sees them: staff records that
// come and go with the staves, the current staff spec computed for any position, staff names
// and transpositions set for an import, and score records in document copies and comparisons.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/entries/FCNoteEntry.h"
#include "framework/entries/FCNoteEntryCell.h"
#include "framework/score/FCMeasure.h"
#include "framework/score/FCStaff.h"
#include "framework/text/FCString.h"
#include "tests/score/ScoreTestSupport.h"
#include "tests/support/CellBuilder.h"
#include "tests/support/RecordSupport.h"

namespace {

using scoretest::ItemKey;
using scoretest::WordAt;
using testsupport::Text;

// Every test starts with staves 5 and 2, added in that order, and three measures; staff 1, staff 3
// and measure 4 do not exist.
class ScoreRecordsTest : public scoretest::ScoreFixture {
protected:
    void SetUp() override {
        ScoreFixture::SetUp();
        doc().AddStaff(5);
        doc().AddStaff(2);
        doc().SetMeasureCount(3);
    }
};

TEST_F(ScoreRecordsTest, StaffRecordsExistForTheDocumentsStavesOnly) {
    FCStaff staff;
    EXPECT_TRUE(staff.Load(5));
    EXPECT_TRUE(staff.Load(2));
    EXPECT_FALSE(staff.Load(1));
    ASSERT_TRUE(staff.Load(2));
    staff.SetTranspositionWord(0x2001);
    EXPECT_FALSE(staff.SaveAs(3)) << "no staff 3";
    // SaveNew adds no staff either. SaveAs onto the existing staff 5 writes the transposition word
    // at byte 20 of its record.
    EXPECT_FALSE(staff.SaveNew());
    EXPECT_TRUE(staff.SaveAs(5));
    EXPECT_EQ(WordAt(doc().StaffRecord(5), 20), 0x2001);

    // The walk visits the staves by number.
    std::vector<int> walked;
    FCStaff walker;
    // LoadFirst is tried first, and LoadNext only if it fails. The walk gives 2 then 5, by number
    // rather than in the order the staves were added.
    for (bool more = walker.LoadFirst() || walker.LoadNext(); more; more = walker.LoadNext())
        walked.push_back(walker.GetItemNo());
    EXPECT_EQ(walked, (std::vector<int>{2, 5}));
}

TEST_F(ScoreRecordsTest, AStaffAddedAgainStartsFromABlankRecord) {
    ASSERT_TRUE(doc().SetStaffTransposition(2, -7, 0));
    ASSERT_TRUE(doc().SetStaffClef(2, 3));
    // Re-adding staff 2 after a transposition and clef were set leaves a 114-byte record of zeros
    // and clef 0 at the start of measure 1.
    refhost::ScoreRecords::Of(doc()).OnStaffAdded(2);  // as when staff 2 is made anew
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
    // In the accepted cases the interval is the low byte as a signed byte (-7 is 0xF9) and the
    // alteration is bits 8 to 11 (2 is 0x0200, -8 is 0x0800). 0x2000 is set in each nonzero case;
    // 128 and 8 do not fit and are refused.
    for (const Case& c : cases) {
        // The word is reset to 0 first, so a refused case shows 0 both in the record and in the
        // staff's getters.
        ASSERT_TRUE(doc().SetStaffTranspositionWord(5, 0));
        EXPECT_EQ(doc().SetStaffTransposition(5, c.interval, c.alteration), c.accepted);
        EXPECT_EQ(WordAt(doc().StaffRecord(5), 20), c.word);
        FCStaff staff;
        ASSERT_TRUE(staff.Load(5));
        EXPECT_EQ(staff.GetTransposeInterval(), c.accepted ? c.interval : 0);
        EXPECT_EQ(staff.GetTransposeAlteration(), c.accepted ? c.alteration : 0);
    }
    EXPECT_FALSE(doc().SetStaffTransposition(4, 1, 0)) << "no staff 4";
}

TEST_F(ScoreRecordsTest, StaffNamesAreTextBlocksTheStaffRecordNames) {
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
    EXPECT_EQ(store().Count(refhost::kTextBlockTag), 2) << "a renamed staff keeps its block";
    EXPECT_FALSE(doc().SetStaffName(9, "None"));
}

TEST_F(ScoreRecordsTest, TheCurrentStaffSpecIsTheStaffRecordWithTheClefInEffect) {
    ASSERT_TRUE(doc().SetStaffTransposition(5, -7, 0));
    ASSERT_TRUE(doc().SetStaffClef(5, 3));
    ASSERT_TRUE(doc().AddClefChange(5, 2, 1024, 1));
    // Measure 2 of staff 5 gets two entries of 1024 units, at positions 0 and 1024, and a clef
    // change to 1 sits at 1024.
    ASSERT_TRUE(testsupport::BuildCell(doc(), 5, 2, 0, "N0:1024 N1024:1024"));
    FCNoteEntryCell cell(2, 5);
    ASSERT_TRUE(cell.Load());
    const int clefs[] = {3, 1};
    for (int i = 0; i < 2; ++i) {
        FCCurrentStaffSpec spec;
        ASSERT_TRUE(spec.Load(cell.GetItemAt(i)));
        EXPECT_EQ(spec.GetTransposeInterval(), -7);
        // Word 16 of the spec is the clef in effect: entry 0 gets the staff's clef 3 and the entry
        // at 1024 gets the change to 1. The transposition comes from the staff record.
        EXPECT_EQ(WordAt(spec.GetDataPointer(), 16), clefs[i]);
        EXPECT_EQ(cell.GetItemAt(i)->GetClefIndex(), clefs[i]);
        EXPECT_FALSE(spec.Save()) << "the host computes the staff settings at a moment; they are not stored";
    }
    EXPECT_EQ(WordAt(doc().StaffRecord(5), 16), 3);

    // A spec for a staff or measure that does not exist is not there.
    refhost::RecordKey key = ItemKey(5);
    // word1 is the staff and word2 the measure. Measure 4 and staff 1 do not exist, so neither key
    // has a spec.
    key.word2 = 4;
    EXPECT_FALSE(store().Has(FCCurrentStaffSpec::kTag, key));
    key.word1 = 1;
    key.word2 = 1;
    EXPECT_FALSE(store().Has(FCCurrentStaffSpec::kTag, key));
}

// Every entry of a loaded frame carries the clef in effect at its own position: changes
// earlier in the measure, at the entry itself, or in an earlier measure.
TEST_F(ScoreRecordsTest, LoadedEntriesCarryTheClefInEffectAtTheirPosition) {
    ASSERT_TRUE(doc().SetStaffClef(5, 3));
    ASSERT_TRUE(doc().AddClefChange(5, 1, 2048, 4));
    ASSERT_TRUE(doc().AddClefChange(5, 2, 512, 1));
    ASSERT_TRUE(doc().AddClefChange(5, 2, 1024, 2));
    ASSERT_TRUE(testsupport::BuildCell(doc(), 5, 1, 0, "N0:1024 N1024:1024 N2048:2048"));
    ASSERT_TRUE(testsupport::BuildCell(doc(), 5, 2, 0, "N0:512 N512:256 N768:256 N1024:1024"));
    ASSERT_TRUE(testsupport::BuildCell(doc(), 5, 3, 0, "N0:4096"));
    // Measure 1 has 3 up to the change at 2048, which the entry there already takes. Measure 2
    // starts with 4 from measure 1, takes 1 at 512, keeps it at 768, then takes 2 at 1024. Measure
    // 3 has no change and keeps 2.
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
    ASSERT_TRUE(doc().AddClefChange(2, 3, 0, 3));
    ASSERT_TRUE(doc().AddClefChange(2, 2, 512, 1));
    // A second change at the same place replaces the first: at 512 in measure 2 the clef reads 2,
    // not 1.
    ASSERT_TRUE(doc().AddClefChange(2, 2, 512, 2));
    // Before any change the staff's clef is 0 at every position up to the first change; past the
    // last measure ClefAt gives -1.
    EXPECT_EQ(doc().ClefAt(2, 1, 9999), 0);
    EXPECT_EQ(doc().ClefAt(2, 2, 511), 0);
    EXPECT_EQ(doc().ClefAt(2, 2, 512), 2);
    EXPECT_EQ(doc().ClefAt(2, 3, 0), 3);
    EXPECT_EQ(doc().ClefAt(2, 4, 0), -1);
    EXPECT_FALSE(doc().AddClefChange(2, 4, 0, 1)) << "no measure 4";
    EXPECT_FALSE(doc().AddClefChange(2, 1, -1, 1));
    // Shrinking to two measures and growing back to three gives a fresh measure 3.
    doc().SetMeasureCount(2);
    doc().SetMeasureCount(3);
    EXPECT_EQ(doc().ClefAt(2, 3, 0), 2) << "the change in the removed measure went with it";
}

TEST_F(ScoreRecordsTest, ScoreRecordsTravelWithDocumentCopiesAndComparisons) {
    refhost::Document before = doc();
    EXPECT_EQ(doc().DescribeDifference(before), "");
    ASSERT_TRUE(doc().SetMeasureKey(2, 0x0003));
    EXPECT_NE(doc().DescribeDifference(before), "");
    const refhost::Document keyed = doc();
    ASSERT_TRUE(doc().SetMeasureKey(2, 0));
    EXPECT_EQ(doc().DescribeDifference(before), "") << "a record written back blank is blank";
    // Assigning the keyed copy back restores measure 2's key, which FCMeasure then reads as 3.
    doc() = keyed;
    FCMeasure measure;
    ASSERT_TRUE(measure.Load(2));
    EXPECT_EQ(measure.GetKeyValue(), 3);
    ASSERT_TRUE(doc().AddClefChange(5, 1, 0, 3));
    EXPECT_NE(doc().DescribeDifference(keyed), "");
}

}  // namespace
