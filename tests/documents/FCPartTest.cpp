// Parts of the current document: listing (also from a host that repeats an ID), names on
// either side of the version limit (also a null name), the current part, identity, and the
// scoped walk that makes each part current and restores the previous one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/collections/FCIteratorHandler.h"
#include "framework/core/FrameworkVersion.h"
#include "framework/score/FCDocument.h"
#include "framework/score/FCPart.h"
#include "refhost/ReferenceHost.h"
#include "tests/documents/ScopeHost.h"
#include "tests/support/HostFixture.h"

namespace {

using documentstest::Modes;

// Lists IDs in collection order, so tests check the listing order as well as its contents.
std::vector<int> IDs(const FCParts& parts) {
    std::vector<int> ids;
    for (int i = 0; i < parts.GetCount(); ++i) ids.push_back(parts.GetItemAt(i)->GetID());
    return ids;
}

// Records the host's current part at every visit; answers false at visit `stopAt` (0-based).
class PartVisits : public FCIteratorHandler {
public:
    // The default of -1 never equals a 0-based visit index, so the walk is never stopped.
    explicit PartVisits(int stopAt = -1) : _stopAt(stopAt) {}
    bool Iterate(__FCBase* object) override {
        auto* part = static_cast<FCPart*>(object);
        visited.push_back(part->GetID());
        // Reads the current part of the host's current document. In the last test, where another
        // document is current, every visit therefore reads 0.
        currentDuring.push_back(refhost::CurrentDocument().CurrentPart());
        return static_cast<int>(visited.size()) - 1 != _stopAt;
    }
    std::vector<int> visited;
    std::vector<int> currentDuring;

private:
    int _stopAt;
};

class FCPartTest : public testsupport::HostFixture {
protected:
    // RunningFinaleVersion is a global the name tests overwrite, so it is saved here and restored
    // in TearDown.
    void SetUp() override {
        HostFixture::SetUp();
        Modes() = documentstest::ScopeHostModes();
        savedVersion_ = RunningFinaleVersion;
        flute_ = doc().AddPart("Flute");
        oboe_ = doc().AddPart("Oboe");
    }
    void TearDown() override {
        RunningFinaleVersion = savedVersion_;
        Modes() = documentstest::ScopeHostModes();
        HostFixture::TearDown();
    }
    uint32_t savedVersion_ = 0;
    int flute_ = 0;
    int oboe_ = 0;
};

TEST_F(FCPartTest, LoadAllListsPartZeroFirstThenTheHostsParts) {
    FCParts parts;
    parts.LoadAll();
    // Part 0 comes first, then the host's parts in order. Each item belongs to document 1, and a
    // saved part ID of -1 means nothing is held outside a walk.
    EXPECT_EQ(IDs(parts), (std::vector<int>{0, flute_, oboe_}));
    for (int i = 0; i < parts.GetCount(); ++i) {
        EXPECT_EQ(parts.GetItemAt(i)->GetDocumentID(), 1);
        EXPECT_EQ(parts.GetItemAt(i)->_GetSavedPartID(), -1);
    }
    parts.LoadAll();
    EXPECT_EQ(parts.GetCount(), 3) << "a second load replaces the list";
}

TEST_F(FCPartTest, LoadAllEndsWhenTheHostAnswersMinusOneAtOnceOrRepeatsAnID) {
    FCParts parts;
    // The first answer is -1, so only part 0 is listed.
    host().Refuse("FX_GetNextPartID");  // answers -1
    parts.LoadAll();
    EXPECT_EQ(IDs(parts), std::vector<int>{0});

    host().Refuse("FX_GetNextPartID", false);
    // The host repeats an ID. Listing stops at the repeat, so the repeated part appears once.
    Modes().repeatNextPart = true;
    parts.LoadAll();
    EXPECT_EQ(IDs(parts), (std::vector<int>{0, 1}));
}

TEST_F(FCPartTest, GetNameDependsOnTheFrameworkVersionAndToleratesANullName) {
    FCPart flute(static_cast<short>(flute_), 1);
    // Below the version limit the name is a fixed text and the host is never asked.
    RunningFinaleVersion = 0x0F000200;
    EXPECT_STREQ(flute.GetName()->GetCString(), "Not available (due to a bug)");
    EXPECT_EQ(host().CallCount("FX_GetPartName"), 0);

    RunningFinaleVersion = 0x11000000;
    EXPECT_STREQ(flute.GetName()->GetCString(), "Flute");
    // Part 0 is named "Score".
    FCPart score(0, 1);
    EXPECT_STREQ(score.GetName()->GetCString(), "Score");

    // A null name from the host reads as an empty string.
    Modes().nullPartName = true;
    EXPECT_STREQ(flute.GetName()->GetCString(), "") << "a null name reads as empty";
}

TEST_F(FCPartTest, PartNamesComeFromTheHostAboveFrameworkVersion0x10FFFFFF) {
    struct Case {
        uint32_t version;
        const char* name;
    } cases[] = {
        {0x10FFFFFE, "Not available (due to a bug)"},
        {0x10FFFFFF, "Not available (due to a bug)"},
        {0x11000000, "Oboe"},
        {0x11000001, "Oboe"},
    };
    FCPart oboe(static_cast<short>(oboe_), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version);
        RunningFinaleVersion = c.version;
        // Counts are reset per case, so each case's call count stands alone. It is checked through
        // the name's first letter: 'O' means the host was asked once.
        host().ResetCounts();
        EXPECT_STREQ(oboe.GetName()->GetCString(), c.name);
        EXPECT_EQ(host().CallCount("FX_GetPartName"), c.name[0] == 'O' ? 1 : 0);
    }
}

TEST_F(FCPartTest, GetCurrentFindsThePartOfTheCurrentDocument) {
    FCParts parts;
    parts.LoadAll();
    ASSERT_NE(parts.GetCurrent(), nullptr);
    EXPECT_EQ(parts.GetCurrent()->GetID(), 0);
    ASSERT_TRUE(doc().SetCurrentPart(oboe_));
    // Returns the list's own item, which for the oboe is the one at index 2.
    EXPECT_EQ(parts.GetCurrent(), parts.GetItemAt(2));

    // Parts of document 1 are not current while document 2 is.
    host().OpenDocument();
    // Once document 2 is current, no part of document 1 counts as current.
    ASSERT_TRUE(host().SetCurrentDocument(2));
    EXPECT_EQ(parts.GetCurrent(), nullptr);
}

TEST_F(FCPartTest, IsIdenticalNeedsAPartOfTheSameNumberAndDocument) {
    // Arguments are part, then document. Only the same part in the same document is identical. A
    // null pointer or an FCDocument is never identical.
    FCPart part(2, 1);
    FCPart same(2, 1);
    FCPart otherDocument(2, 3);
    FCPart otherPart(1, 1);
    FCDocument document(1);
    EXPECT_TRUE(part.IsIdentical(&same));
    EXPECT_FALSE(part.IsIdentical(&otherDocument));
    EXPECT_FALSE(part.IsIdentical(&otherPart));
    EXPECT_FALSE(part.IsIdentical(nullptr));
    EXPECT_FALSE(part.IsIdentical(&document));
}

TEST_F(FCPartTest, ScopedWalkMakesEachPartCurrentAndRestoresThePrevious) {
    ASSERT_TRUE(doc().SetCurrentPart(flute_));
    FCParts parts;
    parts.LoadAll();
    PartVisits visits;
    // Each part is current during its visit, the flute is current again afterwards, and no saved
    // ID remains. A null handler visits nothing and returns 0.
    EXPECT_EQ(parts.ForEachWithScope(&visits), 3);
    EXPECT_EQ(visits.visited, (std::vector<int>{0, flute_, oboe_}));
    EXPECT_EQ(visits.currentDuring, (std::vector<int>{0, flute_, oboe_}));
    EXPECT_EQ(doc().CurrentPart(), flute_);
    for (int i = 0; i < parts.GetCount(); ++i) EXPECT_EQ(parts.GetItemAt(i)->_GetSavedPartID(), -1);
    EXPECT_EQ(parts.ForEachWithScope(nullptr), 0);
}

TEST_F(FCPartTest, AWalkStoppedAtTheFirstPartStillRestoresTheCurrentPart) {
    ASSERT_TRUE(doc().SetCurrentPart(oboe_));
    FCParts parts;
    parts.LoadAll();
    PartVisits visits(0);
    // The stopped visit is not counted, yet the oboe is current again afterwards.
    EXPECT_EQ(parts.ForEachWithScope(&visits), 0);
    EXPECT_EQ(visits.visited, std::vector<int>{0});
    EXPECT_EQ(visits.currentDuring, std::vector<int>{0});
    EXPECT_EQ(doc().CurrentPart(), oboe_);
}

TEST_F(FCPartTest, APartThatCannotBeMadeCurrentIsSkipped) {
    ASSERT_TRUE(doc().SetCurrentPart(flute_));
    FCParts parts;
    parts.LoadAll();
    // A host that switches nothing: only the part already current is visited, and no visit
    // runs in a part it was not meant for.
    host().Refuse("FX_SetCurrentPartID");
    PartVisits visits;
    // Only the flute, already current, is visited.
    EXPECT_EQ(parts.ForEachWithScope(&visits), 1);
    EXPECT_EQ(visits.visited, std::vector<int>{flute_});
    EXPECT_EQ(visits.currentDuring, std::vector<int>{flute_});
    EXPECT_EQ(doc().CurrentPart(), flute_);
    for (int i = 0; i < parts.GetCount(); ++i) EXPECT_EQ(parts.GetItemAt(i)->_GetSavedPartID(), -1);
}

TEST_F(FCPartTest, PartsOfAnotherDocumentAreVisitedWithoutASwitch) {
    FCParts parts;
    parts.LoadAll();
    // Document 2, which has a Horn part, is made current. Walking document 1's parts then never
    // calls FX_SetCurrentPartID, and document 2's current part stays 0.
    host().OpenDocument().AddPart("Horn");
    ASSERT_TRUE(host().SetCurrentDocument(2));
    PartVisits visits;
    EXPECT_EQ(parts.ForEachWithScope(&visits), 3);
    EXPECT_EQ(host().CallCount("FX_SetCurrentPartID"), 0);
    EXPECT_EQ(visits.currentDuring, (std::vector<int>{0, 0, 0}));
}

}  // namespace
