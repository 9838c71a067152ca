// The reference host's undo history and document content equality: an ended outermost edit
// is one undo step of its own document, with its text; Undo and Redo bring either content
// back; nested and cancelled edits add no step; equality sees every kind of content and
// ignores the entry-number counter.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "refhost/RecordStore.h"
#include "refhost/ReferenceHost.h"
#include "tests/refhost/HostCall.h"
#include "tests/support/CellBuilder.h"
#include "tests/support/HostFixture.h"

namespace {

using refhost::Document;
using refhost::RecordKey;
using refhost::RecordStore;
using refhosttest::HostCall;
using refhosttest::Low16;
using testsupport::BuildCell;
using testsupport::RenderCell;

// Builds a record key from its two words. The second word defaults to 0, so Key(1) is tag-local
// item 1.
RecordKey Key(uint16_t word1, uint16_t word2 = 0) {
    RecordKey key;
    key.word1 = word1;
    key.word2 = word2;
    return key;
}

class UndoHistoryTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        MakeScore(2, 2);
        // A cell with a 384 note and a 3712 rest, 4096 in all. Lengthen keeps that total while
        // moving the split to 512.
        BuildCell(doc(), 1, 1, 0, "N0:384 R384:3712");
    }
    // Opens an edit with undo text. A non-zero result means it started.
    uint32_t Start(const char* text) {
        return HostCall("FX_StartFinaleEdit", text, kHostVersionWord);
    }
    // Only the low 16 bits of the end call are compared. The tests expect 1 when an edit ends
    // successfully.
    int32_t End() { return Low16(HostCall("FX_EndFinaleEdit", kHostVersionWord)); }
    void Cancel() { HostCall("FX_CancelFinaleEdit", kHostVersionWord); }
    void Lengthen(Document& document) { BuildCell(document, 1, 1, 0, "N0:512 R512:3584"); }
};

TEST_F(UndoHistoryTest, AnEndedEditIsOneStepThatUndoAndRedoBringBack) {
    const Document before = doc();
    ASSERT_NE(Start("Note Ends"), 0u);
    Lengthen(doc());
    // A raw record put in the store during the edit, so undo must also restore the record store
    // and not only the cells.
    RecordStore::Current().Put(0x534F5458, Key(1), std::vector<uint8_t>(26, 7));
    ASSERT_EQ(End(), 1);
    const Document after = doc();
    EXPECT_EQ(host().UndoCount(), 1);
    EXPECT_EQ(host().UndoTexts(), std::vector<std::string>{"Note Ends"});
    EXPECT_EQ(host().EditDocuments(), std::vector<int>{1});

    ASSERT_TRUE(host().Undo());
    EXPECT_EQ(doc().DescribeDifference(before), "");
    EXPECT_EQ(RenderCell(doc(), 1, 1, 0), "N0:384 R384:3712");
    EXPECT_FALSE(RecordStore::Current().Has(0x534F5458, Key(1)));
    EXPECT_EQ(host().UndoCount(), 0);
    EXPECT_EQ(host().RedoCount(), 1);
    // Undo on an empty history returns false and changes nothing.
    EXPECT_FALSE(host().Undo()) << "nothing more to undo";

    ASSERT_TRUE(host().Redo());
    EXPECT_EQ(doc().DescribeDifference(after), "");
    // Redo is the same: after the single redo there is nothing left to redo.
    EXPECT_FALSE(host().Redo());
    EXPECT_EQ(host().UndoCount(), 1);
}

TEST_F(UndoHistoryTest, NestedAndCancelledEditsAddNoStepAndANewStepDropsTheRedos) {
    ASSERT_NE(Start("Outer"), 0u);
    ASSERT_NE(Start("Inner"), 0u);
    Lengthen(doc());
    // Ending the inner edit succeeds but adds no step. Only the outermost End, with the outer
    // text, makes one.
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(host().UndoCount(), 0) << "the inner edit is part of the outer one";
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(host().UndoTexts(), std::vector<std::string>{"Outer"});

    ASSERT_NE(Start("Cancelled"), 0u);
    doc().SetMeasureCount(5);
    // The measure-count change made inside the cancelled edit does not become a step, so the count
    // stays 1.
    Cancel();
    EXPECT_EQ(host().UndoCount(), 1);

    ASSERT_TRUE(host().Undo());
    // A new step after an undo clears the redo list, and the old "Outer" step is gone from both
    // lists.
    ASSERT_NE(Start("Again"), 0u);
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(host().RedoCount(), 0);
    EXPECT_EQ(host().UndoTexts(), std::vector<std::string>{"Again"});
}

TEST_F(UndoHistoryTest, EachDocumentKeepsItsOwnSteps) {
    // The second open document is number 2. It gets its own staff, measure and cell before any
    // edit.
    Document& second = host().OpenDocument();
    second.AddStaves(1);
    second.SetMeasureCount(1);
    BuildCell(second, 1, 1, 0, "N0:1024");
    const Document secondBefore = second;
    const Document firstBefore = doc();

    ASSERT_NE(Start("First"), 0u);
    Lengthen(doc());
    ASSERT_EQ(End(), 1);
    // Start and End act on the current document, so document 2 must be made current before its
    // edit begins.
    ASSERT_TRUE(host().SetCurrentDocument(2));
    ASSERT_NE(Start("Second"), 0u);
    BuildCell(second, 1, 1, 0, "N0:2048");
    ASSERT_EQ(End(), 1);
    EXPECT_EQ(host().EditDocuments(), (std::vector<int>{1, 2}));
    EXPECT_EQ(host().UndoTexts(1), std::vector<std::string>{"First"});
    EXPECT_EQ(host().UndoTexts(2), std::vector<std::string>{"Second"});

    ASSERT_TRUE(host().Undo(1));
    EXPECT_EQ(host().FindDocument(1)->DescribeDifference(firstBefore), "");
    // Undoing document 1 leaves document 2's step in place, so document 2 still differs from its
    // earlier copy.
    EXPECT_NE(host().FindDocument(2)->DescribeDifference(secondBefore), "");
    ASSERT_TRUE(host().Undo(2));
    EXPECT_EQ(host().FindDocument(2)->DescribeDifference(secondBefore), "");
    EXPECT_FALSE(host().Undo(3)) << "no such document";
}

TEST_F(UndoHistoryTest, EqualitySeesEveryKindOfContentButNotTheEntryNumberCounter) {
    struct Case {
        const char* name;
        std::function<void(Document&)> change;
    };
    const Case cases[] = {
        {"entry", [](Document& d) { BuildCell(d, 1, 1, 0, "N0:384@2 R384:3712"); }},
        {"cell", [](Document& d) { BuildCell(d, 2, 2, 1, "R0:4096"); }},
        {"staff", [](Document& d) { d.AddStaff(9); }},
        {"order",
         [](Document& d) {
             d.SetStaffOrder(0, {2, 1});
         }},
        {"measures", [](Document& d) { d.SetMeasureCount(3); }},
        {"duration", [](Document& d) { d.SetMeasureDuration(2, 3072); }},
        {"layers", [](Document& d) { d.SetLayerShown(2, false); }},
        {"part", [](Document& d) { d.AddPart("Oboe"); }},
        {"path", [](Document& d) { d.SetPath("/scores/a.musx"); }},
        {"selection", [](Document& d) { d.SelectMeasures(1, 1, 1, 1); }},
        {"tuplet",
         [](Document& d) {
             EDTTuplet2005 def{};
             def.values10[0] = 3;
             // Sets a tuplet on the first entry of the built cell. This changes entry-attached
             // data without touching the cell's notes.
             d.SetEntryTuplet(d.CellEntries({1, 1, 0})[0].entryNumber, 0, def);
         }},
        {"record",
         [](Document& d) {
             auto* store = static_cast<RecordStore*>(d.Extension(RecordStore::kExtensionKey));
             store->Put(0x534F5458, Key(1), std::vector<uint8_t>(26, 1));
         }},
    };
    // Makes sure doc() has a record store before copying, so the copy in the "record" case finds
    // one through its extension.
    RecordStore::Current();  // the store exists in the copies
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document copy = doc();
        EXPECT_EQ(copy.DescribeDifference(doc()), "");
        c.change(copy);
        // Checked both ways, because a difference on only one side would show in just one of the
        // two calls.
        EXPECT_NE(copy.DescribeDifference(doc()), "");
        EXPECT_NE(doc().DescribeDifference(copy), "");
        EXPECT_FALSE(copy.SameContent(doc()));
    }

    Document counted = doc();
    // Advancing the entry-number counter changes no content, so SameContent still holds.
    counted.NewEntryNumber();
    EXPECT_TRUE(counted.SameContent(doc())) << "the counter is not content";
    Document withoutStore;
    Document withEmptyStore;
    withEmptyStore.SetExtension(RecordStore::kExtensionKey, std::make_unique<RecordStore>());
    // A document with no record store and one with an empty store count as the same content.
    EXPECT_TRUE(withoutStore.SameContent(withEmptyStore));
}

}  // namespace
