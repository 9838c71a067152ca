// The measure browser over the document's measure records: every measure in order, the
// search, the walk from a measure and the count, with the processing calls of record walks.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/browsers/FCBrowserMeasures.h"
#include "framework/collections/FCIteratorHandler.h"
#include "framework/score/FCMeasure.h"
#include "tests/support/HostFixture.h"

namespace {

// Records the item number and key value of each measure Iterate receives, matches measures by key
// for FindFirst, and counts PostProcess calls.
class MeasureRecorder : public FCIteratorHandler {
public:
    bool Iterate(__FCBase* object) override {
        auto* measure = static_cast<FCMeasure*>(object);
        measures.push_back(measure->GetItemNo());
        keys.push_back(measure->GetKeyValue());
        // Stops the walk when the visit count reaches stopAt. With stopAt 0 it never stops, since
        // the count is at least 1 after the push.
        return static_cast<int>(measures.size()) != stopAt;
    }
    bool Match(__FCBase* object) override {
        return static_cast<FCMeasure*>(object)->GetKeyValue() == soughtKey;
    }
    void PostProcess() override { ++postProcessed; }
    std::vector<int> measures;
    std::vector<int> keys;
    int stopAt = 0;
    int soughtKey = -1;
    int postProcessed = 0;
};

class FCBrowserMeasuresTest : public testsupport::HostFixture {
protected:
    // Gives measure m the key value m * 2 (written through the record calls).
    void MarkKeys(int measures) {
        for (int m = 1; m <= measures; ++m) {
            FCMeasure measure;
            // Loaded and saved through the record calls, so the browser reads the keys back from
            // the stored records, not from these objects.
            ASSERT_TRUE(measure.Load(static_cast<unsigned short>(m)));
            measure.SetKeyValue(static_cast<uint16_t>(m * 2));
            ASSERT_TRUE(measure.Save());
        }
    }
};

TEST_F(FCBrowserMeasuresTest, MakesMeasuresAndAnswersItsName) {
    FCBrowserMeasures browser;
    EXPECT_STREQ("FCBrowserMeasures", browser.ClassName());
    // CreateAnObject makes an unloaded FCMeasure, which the caller owns.
    std::unique_ptr<__FCBaseData> made(browser.CreateAnObject());
    EXPECT_STREQ("FCMeasure", made->ClassName());
    EXPECT_EQ(0, made->GetDataSize());
}

TEST_F(FCBrowserMeasuresTest, GetCountCountsTheDocumentsMeasures) {
    struct Case {
        int measures;
        int count;
    };
    for (const Case& c : {Case{12, 12}, Case{1, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.measures);
        // The host is reset before each case so the score holds exactly c.measures measures; with
        // none, the count is 0.
        host().Reset();
        MakeScore(2, c.measures);
        FCBrowserMeasures browser;
        EXPECT_EQ(c.count, browser.GetCount());
    }
}

TEST_F(FCBrowserMeasuresTest, ForEachVisitsEveryMeasureInOrder) {
    MakeScore(1, 5);
    MarkKeys(5);
    struct Case {
        int stopAt;
        int count;
        std::vector<int> measures;
    };
    for (const Case& c : {Case{0, 5, {1, 2, 3, 4, 5}}, Case{3, 2, {1, 2, 3}}}) {
        SCOPED_TRACE(c.stopAt);
        FCBrowserMeasures browser;
        MeasureRecorder handler;
        handler.stopAt = c.stopAt;
        // Stopping at the third measure still visits it but returns 2, because the count covers
        // only the visits after which the walk went on.
        EXPECT_EQ(c.count, browser.ForEach(&handler));
        EXPECT_EQ(c.measures, handler.measures);
        std::vector<int> keys;
        for (int m : c.measures) keys.push_back(m * 2);
        EXPECT_EQ(keys, handler.keys);
        // PostProcess runs once per walk, whether the walk ran to the end or was stopped.
        EXPECT_EQ(1, handler.postProcessed);
    }
}

TEST_F(FCBrowserMeasuresTest, FindFirstAndToEndFrom) {
    MakeScore(1, 6);
    MarkKeys(6);
    FCBrowserMeasures browser;
    MeasureRecorder handler;
    handler.soughtKey = 8;
    // Key 8 belongs to measure 4 (4 * 2); the found measure is handed to the caller to own.
    std::unique_ptr<__FCBase> found(browser.FindFirst(&handler));
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(4, static_cast<FCMeasure*>(found.get())->GetItemNo());
    // PostProcess is not called when a match is found, but is called once when the search runs
    // through every measure without one.
    EXPECT_EQ(0, handler.postProcessed);
    handler.soughtKey = 99;
    EXPECT_EQ(nullptr, browser.FindFirst(&handler));
    EXPECT_EQ(1, handler.postProcessed);

    MeasureRecorder walker;
    // ToEndFrom walks from measure 4 through the last, 4 to 6, and counts 3; starting past the end
    // at 7 walks nothing.
    EXPECT_EQ(3, browser.ToEndFrom(4, &walker));
    EXPECT_EQ((std::vector<int>{4, 5, 6}), walker.measures);
    EXPECT_EQ(0, browser.ToEndFrom(7, &walker));

    // LoadAnElement loads one measure by number (key 6 * 2 = 12) and returns null for a measure
    // the score does not have.
    std::unique_ptr<__FCNoInciOther> loaded(browser.LoadAnElement(6));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(12, static_cast<FCMeasure*>(loaded.get())->GetKeyValue());
    EXPECT_EQ(nullptr, browser.LoadAnElement(7));
}

}  // namespace
