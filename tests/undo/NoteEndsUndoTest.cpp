// A command built on the framework is one undo step: the note-end walk run inside an edit
// block over a multi-staff, multi-layer document with tuplets and entry detail records is
// committed as one step that Undo takes back to the document as it was and Redo brings back;
// a block whose work answers false leaves the document as it was; a refused edit runs
// nothing; over several open documents the scoped document walk makes one step per document,
// each undone on its own. The note-end command itself opens no edit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/collections/FCIteratorHandler.h"
#include "framework/regions/FCMusicRegion.h"
#include "framework/score/FCDocument.h"
#include "framework/text/FCString.h"
#include "framework/ui/FCUndoBlock.h"
#include "hostapi/FXWrappers.h"
#include "plugin/ApplyNoteEnds.h"
#include "plugin/EntryPoints.h"
#include "refhost/RecordStore.h"
#include "refhost/ReferenceHost.h"
#include "tests/support/CellBuilder.h"
#include "tests/support/HostFixture.h"

namespace {

using refhost::Document;
using refhost::RecordKey;
using refhost::RecordStore;
using testsupport::BuildCell;
using testsupport::RenderCell;

constexpr uint32_t kArticulationTag = 0x6564494D;

// The note-end walk over the whole current document, as a command would run it.
int WalkCurrentDocument(bool quarters) {
    FCMusicRegion region;
    region.SetFullDocument();
    return ApplyNoteEnds(&region, quarters);
}

class NoteEndsBlock : public __FCUndoBlockHandler {
public:
    explicit NoteEndsBlock(bool keep) : _keep(keep) {}
    bool ExecuteBlock() override {
        cells = WalkCurrentDocument(false);
        framesAfterWalk = refhost::Host().FramesOutstanding();
        return _keep;
    }
    int cells = -1;
    int framesAfterWalk = -1;

private:
    bool _keep;
};

class NoteEndsPerDocument : public FCIteratorHandler {
public:
    bool Iterate(__FCBase* object) override {
        visited.push_back(static_cast<FCDocument*>(object)->GetID());
        cells.push_back(WalkCurrentDocument(false));
        framesAfterWalk.push_back(refhost::Host().FramesOutstanding());
        return true;
    }
    std::vector<int> visited;
    std::vector<int> cells;
    std::vector<int> framesAfterWalk;
};

class NoteEndsUndoTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        FinaleEditDepth = 0;
        BuildScore(doc(), 0);
    }
    void TearDown() override {
        EXPECT_EQ(FinaleEditDepth, 0) << "the module's edit depth";
        EXPECT_EQ(host().EditDepth(), 0) << "edits left open in the host";
        FinaleEditDepth = 0;
        HostFixture::TearDown();
    }

    // Three staves, two measures, music in layers 1 to 3, a tuplet and articulations; the
    // rest of staff 1, which the walk uses up, carries a tuplet and an articulation of its
    // own, so that they leave the document with it. `variant` shifts the music a little, so
    // that documents differ.
    void BuildScore(Document& document, int variant) {
        document.AddStaves(3);
        document.SetMeasureCount(2);
        const int shift = variant * 64;
        ASSERT_TRUE(BuildCell(document, 1, 1, 0, "N0:384x2 R384:128 N512:3584"));
        ASSERT_TRUE(BuildCell(document, 1, 1, 1,
                              "N0:" + std::to_string(300 - shift) + " R" +
                                  std::to_string(300 - shift) + ":" + std::to_string(724 + shift) +
                                  " N1024:3072"));
        ASSERT_TRUE(BuildCell(document, 2, 2, 0, "N0:640t R640:896 N1536:2560"));
        ASSERT_TRUE(BuildCell(document, 3, 1, 2, "N0:256~ R256:1792 N2048:2048x3"));
        ASSERT_TRUE(BuildCell(document, 3, 2, 0, "N0:4096"));

        const std::vector<EXENTRY> staff1 = document.CellEntries({1, 1, 0});
        const std::vector<EXENTRY> staff2 = document.CellEntries({2, 2, 0});
        EDTTuplet2005 tuplet{};
        tuplet.values10[0] = 3;
        tuplet.values10[1] = 1024;
        document.SetEntryTuplet(staff2[0].entryNumber, 0, tuplet);
        document.SetEntryTuplet(staff1[1].entryNumber, 0, tuplet);
        usedUpRest_ = staff1[1].entryNumber;

        auto* store = static_cast<RecordStore*>(document.Extension(RecordStore::kExtensionKey));
        if (store == nullptr) {
            document.SetExtension(RecordStore::kExtensionKey, std::make_unique<RecordStore>());
            store = static_cast<RecordStore*>(document.Extension(RecordStore::kExtensionKey));
        }
        store->Put(kArticulationTag, RecordKey::Entry(staff1[0].entryNumber, 0),
                   std::vector<uint8_t>(6, static_cast<uint8_t>(1 + variant)));
        store->Put(kArticulationTag, RecordKey::Entry(staff1[1].entryNumber, 0),
                   std::vector<uint8_t>(6, 2));
        store->Put(kArticulationTag, RecordKey::Entry(staff2[0].entryNumber, 0),
                   std::vector<uint8_t>(6, 3));
    }

    uint32_t usedUpRest_ = 0;
};

TEST_F(NoteEndsUndoTest, ACommittedBlockIsOneStepThatUndoAndRedoTakeBackAndForth) {
    const Document before = doc();
    NoteEndsBlock work(true);
    FCString text("Note Ends - 8ths");
    FCUndoBlock block;
    ASSERT_TRUE(block.Execute(&work, &text));
    EXPECT_EQ(work.cells, 6);
    EXPECT_EQ(work.framesAfterWalk, 0);
    EXPECT_EQ(host().FramesOutstanding(), 0);
    EXPECT_EQ(FinaleEditDepth, 0);

    // The walk changed the music and took the used-up rest with its tuplet and articulation.
    EXPECT_EQ(RenderCell(doc(), 1, 1, 0), "N0:512x2 N512:3584");
    EXPECT_EQ(RenderCell(doc(), 1, 1, 1), "N0:512 R512:512 N1024:3072");
    EXPECT_EQ(doc().EntryTupletCount(usedUpRest_), 0);
    EXPECT_FALSE(RecordStore::Current().Has(kArticulationTag, RecordKey::Entry(usedUpRest_, 0)));
    ASSERT_NE(doc().DescribeDifference(before), "");
    const Document after = doc();
    EXPECT_EQ(host().UndoTexts(), std::vector<std::string>{"Note Ends - 8ths"});

    ASSERT_TRUE(host().Undo());
    EXPECT_EQ(doc().DescribeDifference(before), "");
    EXPECT_EQ(doc().EntryTupletCount(usedUpRest_), 1);
    EXPECT_TRUE(RecordStore::Current().Has(kArticulationTag, RecordKey::Entry(usedUpRest_, 0)));
    EXPECT_FALSE(host().Undo()) << "the whole command was one step";

    ASSERT_TRUE(host().Redo());
    EXPECT_EQ(doc().DescribeDifference(after), "");
    EXPECT_TRUE(doc().DuplicateEntryNumbers().empty());
}

TEST_F(NoteEndsUndoTest, ABlockWhoseWorkAnswersFalseLeavesTheDocumentAsItWas) {
    const Document before = doc();
    NoteEndsBlock work(false);
    FCUndoBlock block;
    EXPECT_FALSE(block.Execute(&work, nullptr));
    EXPECT_EQ(work.cells, 6) << "the walk ran";
    EXPECT_EQ(work.framesAfterWalk, 0);
    EXPECT_EQ(host().EditsCancelled(), 1);
    EXPECT_EQ(doc().DescribeDifference(before), "");
    EXPECT_EQ(host().UndoCount(), 0);
    EXPECT_EQ(FinaleEditDepth, 0);
}

TEST_F(NoteEndsUndoTest, ARefusedEditRunsNothing) {
    const Document before = doc();
    NoteEndsBlock work(true);
    FCUndoBlock block;
    host().Refuse("FX_StartFinaleEdit");
    EXPECT_FALSE(block.Execute(&work, nullptr));
    EXPECT_EQ(work.cells, -1) << "the walk did not run";
    EXPECT_EQ(host().CallCount("FX_LoadTGF"), 0);
    EXPECT_EQ(doc().DescribeDifference(before), "");
    EXPECT_EQ(host().UndoCount(), 0);
    EXPECT_EQ(FinaleEditDepth, 0);
    EXPECT_EQ(host().FramesOutstanding(), 0);
}

TEST_F(NoteEndsUndoTest, OverSeveralDocumentsEachGetsOneStepUndoneOnItsOwn) {
    for (int variant = 1; variant <= 2; ++variant) {
        Document& other = host().OpenDocument();
        BuildScore(other, variant);
    }
    std::vector<Document> before;
    for (int number : {1, 2, 3}) before.push_back(*host().FindDocument(number));
    ASSERT_NE(before[1].DescribeDifference(before[2]), "") << "the documents differ";

    FCDocuments documents;
    documents.LoadAll();
    NoteEndsPerDocument work;
    EXPECT_EQ(documents.ForEachWithScope(&work, "Note Ends - 8ths"), 3);
    EXPECT_EQ(work.visited, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(work.cells, (std::vector<int>{6, 6, 6}));
    EXPECT_EQ(work.framesAfterWalk, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(host().EditDocuments(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(host().CurrentDocumentNumber(), 1);
    EXPECT_EQ(FinaleEditDepth, 0);

    std::vector<Document> after;
    for (int number : {1, 2, 3}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(host().UndoCount(number), 1);
        EXPECT_NE(host().FindDocument(number)->DescribeDifference(before[number - 1]), "");
        after.push_back(*host().FindDocument(number));
    }

    // Undoing the second document changes nothing in the others.
    ASSERT_TRUE(host().Undo(2));
    EXPECT_EQ(host().FindDocument(2)->DescribeDifference(before[1]), "");
    EXPECT_EQ(host().FindDocument(1)->DescribeDifference(after[0]), "");
    EXPECT_EQ(host().FindDocument(3)->DescribeDifference(after[2]), "");
    ASSERT_TRUE(host().Undo(3));
    ASSERT_TRUE(host().Undo(1));
    for (int number : {1, 2, 3}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(host().FindDocument(number)->DescribeDifference(before[number - 1]), "");
        EXPECT_FALSE(host().Undo(number));
    }
    ASSERT_TRUE(host().Redo(3));
    EXPECT_EQ(host().FindDocument(3)->DescribeDifference(after[2]), "");
    EXPECT_EQ(host().FindDocument(2)->DescribeDifference(before[1]), "");
}

TEST_F(NoteEndsUndoTest, TheNoteEndCommandItselfOpensNoEdit) {
    for (int32_t command : {0, 1}) {
        SCOPED_TRACE(command);
        EREGION selection = doc().WholeDocument();
        EXPECT_EQ(FinaleExtensionInvoke(0, command, &selection, 0), 1);
        EXPECT_EQ(host().FramesOutstanding(), 0);
        EXPECT_EQ(host().CallCount("FX_StartFinaleEdit"), 0);
        EXPECT_EQ(host().CallCount("FX_EndFinaleEdit"), 0);
        EXPECT_TRUE(host().EditTexts().empty());
        EXPECT_EQ(host().UndoCount(), 0);
        EXPECT_EQ(FinaleEditDepth, 0);
    }
}

}  // namespace
