// Open documents: listing (also from a host that repeats an ID), paths, and the scoped walk
// that runs each visit in its own document inside its own edit, restores the current
// document, skips a document the host cannot make current and ends only edits it opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/collections/FCIteratorHandler.h"
#include "framework/score/FCDocument.h"
#include "hostapi/FXWrappers.h"
#include "refhost/ReferenceHost.h"
#include "tests/documents/ScopeHost.h"
#include "tests/support/HostFixture.h"

namespace {

using documentstest::Modes;

// Lists IDs in collection order, so tests check the listing order as well as its contents.
std::vector<int> IDs(const FCDocuments& documents) {
    std::vector<int> ids;
    for (int i = 0; i < documents.GetCount(); ++i) ids.push_back(documents.GetItemAt(i)->GetID());
    return ids;
}

// Records the current document and the open edits at every visit; answers false at visit
// `stopAt` (0-based).
class DocumentVisits : public FCIteratorHandler {
public:
    // The default of -1 never equals a 0-based visit index, so the walk is never stopped.
    explicit DocumentVisits(int stopAt = -1) : _stopAt(stopAt) {}
    bool Iterate(__FCBase* object) override {
        visited.push_back(static_cast<FCDocument*>(object)->GetID());
        // Read during the visit, to show that the walk switched documents and opened an edit
        // first.
        currentDuring.push_back(refhost::Host().CurrentDocumentNumber());
        editsDuring.push_back(refhost::Host().EditDepth());
        // visited.size() - 1 is this visit's 0-based index, so false is answered exactly at visit
        // stopAt.
        return static_cast<int>(visited.size()) - 1 != _stopAt;
    }
    std::vector<int> visited;
    std::vector<int> currentDuring;
    std::vector<int> editsDuring;

private:
    int _stopAt;
};

class FCDocumentTest : public testsupport::HostFixture {
protected:
    // After the two documents opened here, the tests see documents 1 to 3. Making 2 current lets a
    // test check that a walk restores a document that is neither the first nor the last it visits.
    void SetUp() override {
        HostFixture::SetUp();
        Modes() = documentstest::ScopeHostModes();
        // The module's edit counter is reset here, and TearDown expects both it and the host's
        // edit depth back at zero.
        FinaleEditDepth = 0;
        host().OpenDocument();
        host().OpenDocument();
        ASSERT_TRUE(host().SetCurrentDocument(2));
    }
    void TearDown() override {
        EXPECT_EQ(FinaleEditDepth, 0) << "the module's edit depth";
        EXPECT_EQ(host().EditDepth(), 0) << "edits left open in the host";
        FinaleEditDepth = 0;
        // Modes are reset so a toggle such as repeatNextDocument does not carry into the next
        // test.
        Modes() = documentstest::ScopeHostModes();
        HostFixture::TearDown();
    }
};

TEST_F(FCDocumentTest, LoadAllListsTheOpenDocumentsAndEndsOnARepeatedID) {
    FCDocuments documents;
    documents.LoadAll();
    EXPECT_EQ(IDs(documents), (std::vector<int>{1, 2, 3}));
    for (int i = 0; i < documents.GetCount(); ++i)
        EXPECT_EQ(documents.GetItemAt(i)->_GetSavedDocumentID(), 0);

    // The host answers an ID it already gave, and LoadAll stops there. The list is rebuilt, not
    // appended to.
    Modes().repeatNextDocument = true;
    documents.LoadAll();
    EXPECT_EQ(IDs(documents), std::vector<int>{1});
    host().Refuse("FX_GetNextEnigmaDocument");
    documents.LoadAll();
    EXPECT_EQ(documents.GetCount(), 0);
}

TEST_F(FCDocumentTest, GetPathAnswersTheHostsPathAndIsAlwaysTerminated) {
    host().FindDocument(3)->SetPath("/scores/quartet.musx");
    FCDocument document(3);
    EXPECT_STREQ(document.GetPath(), "/scores/quartet.musx");
    // A 400-character host path comes back as 259 characters plus a terminator. An unknown
    // document gives "".
    host().FindDocument(3)->SetPath(std::string(400, 'p'));
    EXPECT_EQ(std::string(document.GetPath()), std::string(259, 'p'));
    FCDocument missing(9);
    EXPECT_STREQ(missing.GetPath(), "");
}

TEST_F(FCDocumentTest, ScopedWalkRunsEachVisitInItsDocumentInsideItsOwnEdit) {
    FCDocuments documents;
    documents.LoadAll();
    DocumentVisits visits;
    // Returns the number of visits. Each visit runs in its own document at edit depth 1, under the
    // default text "Plug-in Edit" when no name is given. Afterwards document 2 is current again.
    EXPECT_EQ(documents.ForEachWithScope(&visits, nullptr), 3);
    EXPECT_EQ(visits.visited, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(visits.currentDuring, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(visits.editsDuring, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(host().EditTexts(), std::vector<std::string>(3, "Plug-in Edit"));
    EXPECT_EQ(host().EditDocuments(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(host().EditsEnded(), 3);
    EXPECT_EQ(host().CurrentDocumentNumber(), 2);
    for (int number : {1, 2, 3}) EXPECT_EQ(host().UndoCount(number), 1);
    for (int i = 0; i < documents.GetCount(); ++i)
        EXPECT_EQ(documents.GetItemAt(i)->_GetSavedDocumentID(), 0);

    DocumentVisits named;
    EXPECT_EQ(documents.ForEachWithScope(&named, "Transpose"), 3);
    // A named walk adds one more undo entry per document, with that name.
    EXPECT_EQ(host().UndoTexts(3), (std::vector<std::string>{"Plug-in Edit", "Transpose"}));
    EXPECT_EQ(documents.ForEachWithScope(nullptr, "x"), 0);
    // The count stays at 6 from the two earlier walks.
    EXPECT_EQ(host().EditTexts().size(), 6u) << "a null handler opens nothing";
}

TEST_F(FCDocumentTest, AWalkStoppedAtTheFirstDocumentEndsItsEditAndRestoresTheCurrent) {
    FCDocuments documents;
    documents.LoadAll();
    DocumentVisits visits(0);
    // The visit that answered false is not counted, so the result is 0. Its edit is still ended
    // and the current document is restored.
    EXPECT_EQ(documents.ForEachWithScope(&visits, "Stop"), 0);
    EXPECT_EQ(visits.visited, std::vector<int>{1});
    EXPECT_EQ(host().EditsEnded(), 1);
    EXPECT_EQ(host().CurrentDocumentNumber(), 2);
}

TEST_F(FCDocumentTest, ADocumentThatCannotBeMadeCurrentIsSkipped) {
    FCDocuments documents;
    documents.LoadAll();
    // Document 1 stays in the list after it is closed. Making it current fails, so it is skipped
    // and no edit is opened for it.
    ASSERT_TRUE(host().CloseDocument(1));
    DocumentVisits visits;
    EXPECT_EQ(documents.ForEachWithScope(&visits, nullptr), 2);
    EXPECT_EQ(visits.visited, (std::vector<int>{2, 3}));
    EXPECT_EQ(visits.currentDuring, (std::vector<int>{2, 3}));
    EXPECT_EQ(host().EditDocuments(), (std::vector<int>{2, 3}));

    // A host that switches nothing: only the document already current is visited.
    host().Refuse("FX_SetCurrentEnigmaDocument");
    DocumentVisits stuck;
    // Only document 2, already current, is visited and counted.
    EXPECT_EQ(documents.ForEachWithScope(&stuck, nullptr), 1);
    EXPECT_EQ(stuck.visited, std::vector<int>{2});
    EXPECT_EQ(host().CurrentDocumentNumber(), 2);
}

TEST_F(FCDocumentTest, ARefusedEditIsNotEndedSoAnOuterEditStaysOpen) {
    FCDocuments documents;
    documents.LoadAll();
    // The outer edit is opened directly. The walk's own starts are refused, so the visits run
    // inside the outer edit, the walk ends nothing, and only the final FX_EndFinaleEdit closes it.
    ASSERT_NE(FX_StartFinaleEdit("Outer", kHostVersionWord), 0);
    host().Refuse("FX_StartFinaleEdit");
    DocumentVisits visits;
    EXPECT_EQ(documents.ForEachWithScope(&visits, nullptr), 3);
    EXPECT_EQ(visits.editsDuring, (std::vector<int>{1, 1, 1})) << "only the outer edit";
    EXPECT_EQ(host().EditDepth(), 1);
    EXPECT_EQ(FinaleEditDepth, 1);
    EXPECT_EQ(host().EditsEnded(), 0);
    FX_EndFinaleEdit(kHostVersionWord);
    EXPECT_EQ(host().EditsEnded(), 1);
}

}  // namespace
