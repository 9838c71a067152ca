// Record browsers: the walk of every record of a kind with one working object, framed by the
// handler's processing calls; the search that hands its object to the caller; the walk from an
// item, the single load and the count of item-numbered records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/browsers/__FCBrowserNoInciOther.h"
#include "framework/collections/FCIteratorHandler.h"
#include "framework/core/__FCOther.h"
#include "refhost/RecordStore.h"
#include "tests/support/HostFixture.h"

namespace {

// PutItems stores records under this tag and ItemRecord::Tag answers it, so the browser finds
// exactly the records each test puts in the store.
constexpr uint32_t kTag = 0x54425257;  // item-numbered test records
// Counts ItemRecord objects alive: the constructor adds one and the destructor takes one away. A
// zero after a walk shows the browser deleted its working object, and a one after FindFirst shows
// the found object passed to the caller.
int liveObjects = 0;

// A 4-byte item-numbered record; the value is its first 16 bits.
class ItemRecord : public __FCNoInciOther {
public:
    ItemRecord() { ++liveObjects; }
    ~ItemRecord() override { --liveObjects; }
    uint32_t Tag() override { return kTag; }
    // The load fills record_ through Allocate, so this size must stay 4 to match the four bytes
    // PutItems stores for each item.
    int DataSizeLoad() override { return sizeof record_; }
    void* Allocate() override { return record_; }
    // Each object made here also counts in liveObjects, so clones and working objects are held to
    // the same no-leak checks.
    __FCBaseData* CreateObject() override { return new ItemRecord(); }
    void CloneMemoryFrom(__FCBaseData* other) override {
        _CloneFixedRecord(other, record_, sizeof record_);
    }
    // Reads the first two bytes with memcpy rather than a cast of the byte array; for item 3
    // PutItems wrote 30, so this answers 30.
    int16_t Value() const {
        int16_t value;
        std::memcpy(&value, record_, sizeof value);
        return value;
    }

private:
    uint8_t record_[4] = {};
};

// created counts CreateAnObject calls, so the tests can check how many working objects a walk
// makes.
class ItemBrowser : public __FCBrowserNoInciOther {
public:
    __FCBaseData* CreateAnObject() override {
        ++created;
        return new ItemRecord();
    }
    int created = 0;
};

// Logs every call a record walk makes: "pre", "exist", "I<item>", "M<item>", "post-exist",
// "post". Answers as told.
class Logger : public FCIteratorHandler {
public:
    bool PreProcess() override {
        log.push_back("pre");
        return preProcess;
    }
    bool PreProcessIfExist() override {
        log.push_back("exist");
        return preProcessIfExist;
    }
    // Returning false ends the walk, but the stopping record is logged first and appears in the
    // log; the cases expect it to be left out of the count.
    bool Iterate(__FCBase* object) override {
        const int item = static_cast<ItemRecord*>(object)->GetItemNo();
        log.push_back("I" + std::to_string(item));
        seen.push_back(object);
        return item != stopAt;
    }
    // Only matchAt matches; at 0 nothing does, because every stored item in these tests is at
    // least 1.
    bool Match(__FCBase* object) override {
        const int item = static_cast<ItemRecord*>(object)->GetItemNo();
        log.push_back("M" + std::to_string(item));
        return item == matchAt;
    }
    void PostProcessIfExist() override { log.push_back("post-exist"); }
    void PostProcess() override { log.push_back("post"); }

    // Steps are joined by single spaces, and an empty log gives "", which the missing-item case of
    // ToEndFrom expects.
    std::string Joined() const {
        std::string text;
        for (const std::string& step : log) text += (text.empty() ? "" : " ") + step;
        return text;
    }

    bool preProcess = true;
    bool preProcessIfExist = true;
    // 0 never stops a walk, since no stored item is 0.
    int stopAt = 0;
    int matchAt = 0;
    std::vector<std::string> log;
    std::vector<__FCBase*> seen;
};

class RecordBrowserTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        // Reset per test so a leak in one test cannot hide or fake a result in the next.
        liveObjects = 0;
    }
    // Stores records under these item numbers; each holds its item number times 10.
    void PutItems(const std::vector<int>& items) {
        for (int item : items) {
            // word1 carries the item number the browser later reads back with GetItemNo.
            refhost::RecordKey key;
            key.word1 = static_cast<uint16_t>(item);
            // Item 7 gives 70 in the first two bytes, with the other two left zero.
            const int16_t value = static_cast<int16_t>(item * 10);
            std::vector<uint8_t> bytes(4, 0);
            std::memcpy(bytes.data(), &value, sizeof value);
            refhost::RecordStore::Current().Put(kTag, key, bytes);
        }
    }
};

TEST_F(RecordBrowserTest, BrowsersAnswerTheirOwnNames) {
    ItemBrowser browser;
    EXPECT_STREQ("__FCBrowserNoInciOther", browser.ClassName());
    // Called through the browser the name is the derived class's; the qualified call reaches the
    // base's own answer.
    EXPECT_STREQ("__FCBrowserBaseData", browser.__FCBrowserBaseData::ClassName());
}

TEST_F(RecordBrowserTest, ForEachFramesTheVisitsWithTheProcessingCalls) {
    struct Case {
        const char* name;
        std::vector<int> items;
        bool preProcess;
        bool preProcessIfExist;
        int stopAt;
        int count;
        int created;
        const char* log;
    };
    // created is 0 only when PreProcess refuses, so the working object is made after PreProcess.
    // Without item 1 nothing is visited, which shows the walk starts at item 1. PostProcessIfExist
    // runs only after PreProcessIfExist agreed.
    const Case cases[] = {
        {"every record, gaps skipped",
         {1, 2, 5},
         true,
         true,
         0,
         3,
         1,
         "pre exist I1 I2 I5 post-exist post"},
        {"stopped at the third record",
         {1, 2, 3, 4},
         true,
         true,
         3,
         2,
         1,
         "pre exist I1 I2 I3 post-exist post"},
        {"stopped at the first record",
         {1, 2},
         true,
         true,
         1,
         0,
         1,
         "pre exist I1 post-exist post"},
        {"PreProcess refuses", {1, 2}, false, true, 0, 0, 0, "pre"},
        {"PreProcessIfExist refuses", {1, 2}, true, false, 0, 0, 1, "pre exist post"},
        {"no first record", {2, 3}, true, true, 0, 0, 1, "pre post"},
        {"no records", {}, true, true, 0, 0, 1, "pre post"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the store, so records from one case never reach the next.
        host().Reset();
        PutItems(c.items);
        ItemBrowser browser;
        Logger handler;
        handler.preProcess = c.preProcess;
        handler.preProcessIfExist = c.preProcessIfExist;
        handler.stopAt = c.stopAt;
        EXPECT_EQ(c.count, browser.ForEach(&handler));
        EXPECT_EQ(c.log, handler.Joined());
        EXPECT_EQ(c.created, browser.created);
        // The object is checked after the walk returns, so it must be gone even when Iterate
        // stopped early or a refusal cut the walk short.
        EXPECT_EQ(0, liveObjects) << "the working object outlived the walk";
    }
}

TEST_F(RecordBrowserTest, ForEachHandsOneObjectReloadedForEveryRecord) {
    PutItems({1, 2, 3});
    ItemBrowser browser;
    Logger handler;
    // Each visit hands the same pointer, so the one object is reloaded in place; a handler must
    // copy what it needs before returning.
    ASSERT_EQ(3, browser.ForEach(&handler));
    ASSERT_EQ(3u, handler.seen.size());
    EXPECT_EQ(handler.seen[0], handler.seen[1]);
    EXPECT_EQ(handler.seen[0], handler.seen[2]);
}

TEST_F(RecordBrowserTest, FindFirstHandsTheMatchToTheCallerWithoutPostProcess) {
    PutItems({1, 3, 4});
    ItemBrowser browser;
    Logger handler;
    handler.matchAt = 3;
    // FindFirst stops at the first match and returns the loaded object. It calls
    // PostProcessIfExist but not PostProcess, and the caller must delete the object, which is why
    // liveObjects is 1 here.
    __FCBase* found = browser.FindFirst(&handler);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ("pre exist M1 M3 post-exist", handler.Joined());
    auto* record = static_cast<ItemRecord*>(found);
    EXPECT_EQ(3, record->GetItemNo());
    EXPECT_EQ(30, record->Value());
    EXPECT_EQ(1, liveObjects);
    delete found;
}

TEST_F(RecordBrowserTest, FindFirstWithoutAMatch) {
    struct Case {
        const char* name;
        std::vector<int> items;
        bool preProcess;
        bool preProcessIfExist;
        const char* log;
    };
    const Case cases[] = {
        {"nothing matches", {1, 2}, true, true, "pre exist M1 M2 post"},
        {"PreProcess refuses", {1, 9}, false, true, "pre"},
        {"PreProcessIfExist refuses", {1, 9}, true, false, "pre exist post"},
        {"no first record", {2, 9}, true, true, "pre post"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host().Reset();
        PutItems(c.items);
        ItemBrowser browser;
        Logger handler;
        handler.preProcess = c.preProcess;
        handler.preProcessIfExist = c.preProcessIfExist;
        // Item 9 is stored in three cases but never reached, because a refusal or a missing item 1
        // ends the walk first.
        handler.matchAt = 9;
        EXPECT_EQ(nullptr, browser.FindFirst(&handler));
        EXPECT_EQ(c.log, handler.Joined());
        EXPECT_EQ(0, liveObjects);
    }
}

TEST_F(RecordBrowserTest, WalksWithoutAHandlerDoNothing) {
    PutItems({1, 2});
    ItemBrowser browser;
    // With a null handler each walk answers its empty result and makes no object, as the final
    // liveObjects check confirms.
    EXPECT_EQ(0, browser.ForEach(nullptr));
    EXPECT_EQ(nullptr, browser.FindFirst(nullptr));
    EXPECT_EQ(0, browser.ToEndFrom(1, nullptr));
    EXPECT_EQ(0, liveObjects);
}

TEST_F(RecordBrowserTest, LoadAnElementAnswersALoadedObjectOrNull) {
    PutItems({1, 4});
    ItemBrowser browser;
    // The element belongs to the caller; a missing item answers null and leaves nothing alive.
    __FCNoInciOther* element = browser.LoadAnElement(4);
    ASSERT_NE(nullptr, element);
    EXPECT_EQ(4, element->GetItemNo());
    EXPECT_EQ(40, static_cast<ItemRecord*>(element)->Value());
    delete element;
    EXPECT_EQ(nullptr, browser.LoadAnElement(2));
    EXPECT_EQ(0, liveObjects);
}

TEST_F(RecordBrowserTest, ToEndFromWalksFromTheItemWithoutProcessingCalls) {
    struct Case {
        const char* name;
        unsigned short from;
        int stopAt;
        int count;
        const char* log;
    };
    // ToEndFrom makes no PreProcess or PostProcess calls and starts at the given item. Starting
    // from item 2, which is not stored, visits nothing even though items 3 and 7 follow.
    const Case cases[] = {
        {"from the second record", 3, 0, 2, "I3 I7"},
        {"from the first record, stopped at the third", 1, 7, 2, "I1 I3 I7"},
        {"from a missing item", 2, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host().Reset();
        PutItems({1, 3, 7});
        ItemBrowser browser;
        Logger handler;
        handler.stopAt = c.stopAt;
        EXPECT_EQ(c.count, browser.ToEndFrom(c.from, &handler));
        EXPECT_EQ(c.log, handler.Joined());
        EXPECT_EQ(0, liveObjects);
    }
}

TEST_F(RecordBrowserTest, GetCountCountsFromItemOne) {
    struct Case {
        const char* name;
        std::vector<int> items;
        int count;
    };
    // The count starts at item 1 and skips gaps, so {1, 5, 6} gives 3, and a store without item 1
    // gives 0.
    const Case cases[] = {
        {"twelve records", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 12},
        {"gaps are skipped", {1, 5, 6}, 3},
        {"without item 1", {2, 3, 4}, 0},
        {"none", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host().Reset();
        PutItems(c.items);
        ItemBrowser browser;
        EXPECT_EQ(c.count, browser.GetCount());
        EXPECT_EQ(0, liveObjects);
    }
}

}  // namespace
