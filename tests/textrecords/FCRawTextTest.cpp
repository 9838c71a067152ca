// Raw text records and text blocks against the reference host's record store: the bytes a
// text becomes, loading and creating texts under either tag, the host calls of a load, and the
// reads that must stay inside the record (no terminating 0, a host whose size grows between
// its two answers, a block that did not load).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/text/FCRawText.h"
#include "framework/text/FCString.h"
#include "framework/text/FCTextBlock.h"
#include "refhost/RecordStore.h"
#include "tests/support/HostFixture.h"
#include "tests/support/RecordSupport.h"

namespace {

using refhost::RecordKey;
using refhost::RecordStore;
using testsupport::Data;
using testsupport::Key;
using testsupport::Text;

constexpr uint32_t kPlainTag = 0x7478626C;       // 't','x','b','l'
constexpr uint32_t kExpressionTag = 0x74787870;  // 't','x','x','p'
constexpr uint32_t kBlockTag = 0x534F5458;       // 'S','O','T','X'

// Builds a text's record bytes: its characters and, unless terminated is false, one zero after
// them.
std::vector<uint8_t> TextBytes(const std::string& text, bool terminated = true) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    if (terminated) bytes.push_back(0);
    return bytes;
}

// A host whose raw text grows between the size query and the load: after the first size query
// of text kGrowingText it stores a longer text under the same number, as a host whose text
// changed under the caller would. Installed before any record call of this program.
constexpr uint16_t kGrowingText = 40;
const std::string kGrownText = "abcdefghijklmnopqrstuvwxyz";
bool growArmed = false;

// Every record load passes through here once the environment below is installed. It answers from
// the store as usual, but when armed and asked only for the size (null bytes) of plain text
// kGrowingText, it disarms and stores the longer text after answering, so the first size query
// sees 4 bytes and later calls see 27.
uint32_t FXCALL GrowingLoad(uint32_t tag, void* address, void* bytes, int32_t* size,
                            uint32_t version) {
    if (!refhost::Host().BeginCall(
            "FX_LoadEData", {tag, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address))}))
        return 0;
    RecordStore& store = RecordStore::Current();
    const uint32_t answer = static_cast<uint32_t>(store.Load(tag, address, bytes, size, version));
    if (growArmed && bytes == nullptr && tag == kPlainTag &&
        RecordKey::FromBytes(address).word1 == kGrowingText) {
        growArmed = false;
        store.Put(kPlainTag, Key(kGrowingText), TextBytes(kGrownText));
    }
    return answer & 0xFFFFu;
}

class GrowingHostEnvironment : public ::testing::Environment {
public:
    // Installs the host once, if no fixture has done so yet, then points FX_LoadEData at
    // GrowingLoad for the whole program.
    void SetUp() override {
        if (!refhost::Host().IsInstalled()) refhost::Host().Install("FINALE.EXE");
        refhost::Host().AddExport("FX_LoadEData", reinterpret_cast<void*>(&GrowingLoad));
    }
};
// Registering during static initialization puts the environment in place before any test runs;
// gtest owns the object.
[[maybe_unused]] const ::testing::Environment* const kGrowingHost =
    ::testing::AddGlobalTestEnvironment(new GrowingHostEnvironment);

class RawTextTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        // Disarmed before each test, so a test that stops early cannot leave growth armed for the
        // next one.
        growArmed = false;
    }
    RecordStore& store() { return RecordStore::Current(); }
};

// ---- FCRawText -----------------------------------------------------------------------------

TEST_F(RawTextTest, SetTextKeepsTheBytesAndTheirZeroAndCreateStringReadsThemBack) {
    // The data size counts the terminating zero, so an empty text is one byte.
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"abc", {'a', 'b', 'c', 0}},
        {"", {0}},
        {"^font(Times)x", TextBytes("^font(Times)x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FCRawText raw;
        FCString text(c.text);
        raw.SetText(&text);
        EXPECT_EQ(raw.GetDataSize(), static_cast<int32_t>(c.bytes.size()));
        EXPECT_EQ(Data(raw), c.bytes);
        EXPECT_EQ(Text(raw.CreateString()), c.text);
        EXPECT_EQ(host().TotalCalls(), 0) << "SetText saves nothing";
    }
}

TEST_F(RawTextTest, SetTextReplacesAnEarlierTextAndANullStringChangesNothing) {
    FCRawText raw;
    FCString first("a longer first text");
    FCString second("xy");
    raw.SetText(&first);
    raw.SetText(&second);
    EXPECT_EQ(Data(raw), TextBytes("xy"));
    // A null string keeps the earlier bytes.
    raw.SetText(nullptr);
    EXPECT_EQ(Data(raw), TextBytes("xy"));
}

TEST_F(RawTextTest, SaveNewCreatesTheTextUnderTheNumberTheHostChooses) {
    // Text 1 exists, so the number the host picks must differ from it and must not be 0xFFFF; the
    // empty text is stored as its single zero byte.
    store().Put(kPlainTag, Key(1), TextBytes("one"));
    FCRawText raw;
    FCString empty("");
    raw.SetText(&empty);
    ASSERT_TRUE(raw.SaveNew()) << "an empty text still makes a record";
    const short number = raw.GetTextNumber();
    EXPECT_NE(number, 1);
    EXPECT_NE(static_cast<uint16_t>(number), 0xFFFF);
    EXPECT_EQ(store().Get(kPlainTag, Key(static_cast<uint16_t>(number))), TextBytes(""));
}

TEST_F(RawTextTest, AnObjectWithoutBytesGivesAnEmptyStringAndSavesNothing) {
    // Without bytes there is nothing to save or copy: both saves fail, the store stays empty, and
    // neither an object nor a clone is made.
    FCRawText raw;
    EXPECT_EQ(Text(raw.CreateString()), "");
    EXPECT_FALSE(raw.SaveNew());
    EXPECT_FALSE(raw.SaveAs(3));
    EXPECT_EQ(store().Count(kPlainTag), 0);
    EXPECT_EQ(raw.CreateObject(), nullptr);
    EXPECT_EQ(raw.CreateClone(), nullptr);
}

TEST_F(RawTextTest, TheCustomTagChoosesTheRecordsForLoadAndSave) {
    // The same number 7 exists under both tags; the tag alone decides which record is read, and
    // SaveAs writes only under the custom tag.
    store().Put(kExpressionTag, Key(7), TextBytes("forte"));
    store().Put(kPlainTag, Key(7), TextBytes("plain"));
    FCRawText plain;
    ASSERT_TRUE(plain.Load(7));
    EXPECT_EQ(Text(plain.CreateString()), "plain");

    FCRawText expression;
    expression.SetCustomTag(kExpressionTag);
    EXPECT_EQ(expression.Tag(), kExpressionTag);
    ASSERT_TRUE(expression.Load(7));
    EXPECT_EQ(Text(expression.CreateString()), "forte");
    FCString changed("piano");
    expression.SetText(&changed);
    ASSERT_TRUE(expression.SaveAs(8));
    EXPECT_EQ(store().Get(kExpressionTag, Key(8)), TextBytes("piano"));
    EXPECT_FALSE(store().Has(kPlainTag, Key(8)));
}

TEST_F(RawTextTest, LoadAsksTheSizeTwiceThenLoadsAndAMissingTextLeavesNothing) {
    store().Put(kPlainTag, Key(2), TextBytes("hello"));
    FCRawText raw;
    // The call log is cleared so that only this load's three calls are counted: two size queries
    // with null bytes, then the load itself.
    store().ClearCalls();
    ASSERT_TRUE(raw.Load(2));
    ASSERT_EQ(store().Calls().size(), 3u);
    EXPECT_TRUE(store().Calls()[0].bytesNull);
    EXPECT_TRUE(store().Calls()[1].bytesNull);
    EXPECT_FALSE(store().Calls()[2].bytesNull);
    // 6 is "hello" plus its zero.
    EXPECT_EQ(raw.GetDataSize(), 6);

    // A failed load empties the object, so CreateString gives empty text and Save has nothing to
    // write.
    EXPECT_FALSE(raw.Load(3));
    EXPECT_EQ(raw.GetDataSize(), 0);
    EXPECT_EQ(Text(raw.CreateString()), "");
    EXPECT_FALSE(raw.Save());
}

TEST_F(RawTextTest, LoadFirstStartsBeforeTextOneAndAnswersFalseWithoutTexts) {
    FCRawText none;
    EXPECT_FALSE(none.LoadFirst());
    EXPECT_EQ(none.GetDataSize(), 0);

    // Loading 9 first shows that LoadFirst starts over from before text 1 instead of from the
    // current number; LoadNext then steps from 5 to 9, then fails.
    store().Put(kPlainTag, Key(5), TextBytes("five"));
    store().Put(kPlainTag, Key(9), TextBytes("nine"));
    FCRawText raw;
    ASSERT_TRUE(raw.Load(9));
    ASSERT_TRUE(raw.LoadFirst());
    EXPECT_EQ(raw.GetTextNumber(), 5);
    EXPECT_EQ(Text(raw.CreateString()), "five");
    ASSERT_TRUE(raw.LoadNext());
    EXPECT_EQ(Text(raw.CreateString()), "nine");
    EXPECT_FALSE(raw.LoadNext());
}

TEST_F(RawTextTest, CreateStringStopsAtTheDataSizeWhenTheRecordHoldsNoZero) {
    // The record has no zero, so CreateString may read only the 4 bytes that GetDataSize reports.
    store().Put(kPlainTag, Key(4), TextBytes("abcd", false));
    FCRawText raw;
    ASSERT_TRUE(raw.Load(4));
    EXPECT_EQ(raw.GetDataSize(), 4);
    EXPECT_EQ(Text(raw.CreateString()), "abcd");
}

TEST_F(RawTextTest, ALoadNeverWritesPastTheBlockWhenTheHostsSizeGrowsBetweenItsAnswers) {
    store().Put(kPlainTag, Key(kGrowingText), TextBytes("abc"));
    // Armed, the host grows text 40 from 4 bytes to 27 right after the first size query.
    growArmed = true;
    FCRawText raw;
    ASSERT_TRUE(raw.Load(kGrowingText));
    EXPECT_FALSE(growArmed) << "the host grew the text after the first size query";
    EXPECT_EQ(raw.GetDataSize(), 4) << "the block Allocate made holds 4 bytes";
    EXPECT_EQ(Text(raw.CreateString()), "abcd");
    // The next load sees the grown text whole.
    ASSERT_TRUE(raw.Load(kGrowingText));
    EXPECT_EQ(Text(raw.CreateString()), kGrownText);
}

// ---- FCTextBlock ---------------------------------------------------------------------------

TEST_F(RawTextTest, ANewTextBlockHasItsDefaultsAndCanBeSavedAtOnce) {
    // A new block already holds 26 bytes of defaults and can be saved without any setter;
    // CreateObject yields a block with the same bytes.
    FCTextBlock block;
    EXPECT_EQ(block.GetDataSize(), 26);
    EXPECT_EQ(block.Tag(), kBlockTag);
    std::vector<uint8_t> expected(26, 0);
    expected[8] = 100;
    expected[14] = 0x08;
    expected[15] = 0x1A;
    EXPECT_EQ(Data(block), expected);
    ASSERT_TRUE(block.SaveNew());
    EXPECT_EQ(store().Get(kBlockTag, Key(block.GetItemNo())), expected);
    EXPECT_TRUE(host().Alerts().empty()) << "a 26-byte block raises no layout warning";

    std::unique_ptr<__FCBaseData> made(block.CreateObject());
    EXPECT_EQ(Data(*made), expected);
}

// A text is made in two records: the raw text, saved first to get its number, and a block that
// stores that number and reads the text back through CreateRawTextString.
TEST_F(RawTextTest, CreatingATextMakesARawTextAndABlockThatNamesIt) {
    FCRawText raw;
    FCString text("Violin I");
    raw.SetText(&text);
    ASSERT_TRUE(raw.SaveNew());
    FCTextBlock block;
    block.SetRawTextNumber(raw.GetTextNumber());
    ASSERT_TRUE(block.SaveNew());

    FCTextBlock loaded;
    ASSERT_TRUE(loaded.Load(block.GetItemNo()));
    EXPECT_EQ(loaded.GetRawTextNumber(), raw.GetTextNumber());
    EXPECT_EQ(Text(loaded.CreateRawTextString()), "Violin I");
}

TEST_F(RawTextTest, CreateRawTextStringIsEmptyWhenTheBlockOrItsTextIsMissing) {
    store().Put(kPlainTag, Key(3), TextBytes("Flute"));
    // Byte 0 of a block record carries the raw text number here: block 1 names text 3, and block 2
    // names 99, which is not stored.
    std::vector<uint8_t> namesThree(26, 0);
    namesThree[0] = 3;
    std::vector<uint8_t> namesNothing(26, 0);
    namesNothing[0] = 99;
    store().Put(kBlockTag, Key(1), namesThree);
    store().Put(kBlockTag, Key(2), namesNothing);

    FCTextBlock block;
    ASSERT_TRUE(block.Load(1));
    EXPECT_EQ(Text(block.CreateRawTextString()), "Flute");
    // The failed load keeps the bytes that name text 3: they must not be read.
    EXPECT_FALSE(block.Load(7));
    EXPECT_EQ(Text(block.CreateRawTextString()), "");
    ASSERT_TRUE(block.Load(2));
    // A block that names a text which is not stored also gives empty text.
    EXPECT_EQ(Text(block.CreateRawTextString()), "");
}

TEST_F(RawTextTest, CloningATextBlockCopiesOnlyARecordTheSourceHolds) {
    // Bytes 24 and 25 are read back as 0x7870, low byte first.
    std::vector<uint8_t> stored(26, 0);
    stored[0] = 12;
    stored[24] = 0x70;
    stored[25] = 0x78;
    store().Put(kBlockTag, Key(4), stored);
    FCTextBlock source;
    ASSERT_TRUE(source.Load(4));
    std::unique_ptr<__FCBaseData> clone(source.CreateClone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(Data(*clone), stored);
    EXPECT_EQ(static_cast<FCTextBlock*>(clone.get())->GetRawTextTagEnd(), 0x7870);

    // A source that failed to load holds no record: the target keeps its own.
    FCTextBlock failed;
    EXPECT_FALSE(failed.Load(50));
    FCTextBlock target;
    ASSERT_TRUE(target.Load(4));
    target.CloneMemoryFrom(&failed);
    EXPECT_EQ(Data(target), stored);
}

}  // namespace
