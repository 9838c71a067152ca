// Text expression definitions: the variable-size record and its description, the category,
// the definition's text through a text block and raw text, rehearsal mark texts in every
// style, and a definition that did not load.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/score/FCCategoryDef.h"
#include "framework/score/FCTextExpressionDef.h"
#include "framework/text/FCRawText.h"
#include "framework/text/FCString.h"
#include "framework/text/FCTextBlock.h"
#include "refhost/ScoreRecords.h"
#include "tests/expressions/ExpressionTestSupport.h"
#include "tests/support/HostFixture.h"

namespace {

using expressiontest::PutDefinition;
using expressiontest::PutDefinitionBytes;

// Copies the text out so gtest can compare and print it as a std::string.
std::string Text(FCString* text) {
    return text->GetCString();
}

std::string Description(FCTextExpressionDef& definition) {
    // The seed text shows whether GetDescription overwrote it. Every expected "" below means it
    // wrote an empty string.
    FCString text("unchanged");
    definition.GetDescription(&text);
    return Text(&text);
}

// memcpy reads the word without assuming the offset is aligned for uint16_t, in the host's byte
// order.
uint16_t WordAt(const FCTextExpressionDef& definition, int offset) {
    uint16_t word;
    std::memcpy(&word, static_cast<const uint8_t*>(definition.GetDataPointer()) + offset,
                sizeof word);
    return word;
}

class FCTextExpressionDefTest : public testsupport::HostFixture {
protected:
    refhost::RecordStore& store() { return refhost::RecordStore::Current(); }
    // A loaded definition of the given style.
    void LoadStyle(FCTextExpressionDef* definition, int style) {
        // Stores item 1 with a zeroed fixed part, apart from the style, plus a two-byte empty
        // description, then loads it. The ASSERT inside this void helper ends only the helper, not
        // the calling test.
        EDTTextExpressionDef fixed{};
        fixed.rehearsalStyle = static_cast<int16_t>(style);
        PutDefinition(1, fixed, std::string(2, '\0'));
        ASSERT_TRUE(definition->Load(1));
    }
};

// 36 bytes is the 34-byte fixed part plus an empty two-byte description, all zero.
TEST_F(FCTextExpressionDefTest, NewDefinitionHoldsAZeroedMinimalRecord) {
    FCTextExpressionDef made;
    std::unique_ptr<__FCBaseData> created(made.CreateObject());
    for (__FCBaseData* object : {static_cast<__FCBaseData*>(&made), created.get()}) {
        auto* definition = static_cast<FCTextExpressionDef*>(object);
        EXPECT_STREQ("FCTextExpressionDef", definition->ClassName());
        EXPECT_EQ(0x534F4454u, definition->Tag());
        EXPECT_EQ(0x0F000000u, definition->EnigmaVersion());
        EXPECT_TRUE(definition->IsDynamicSize());
        ASSERT_EQ(36, definition->GetDataSize());
        const uint8_t zero[36] = {};
        EXPECT_EQ(0, std::memcmp(zero, definition->GetDataPointer(), 36));
        EXPECT_EQ("", Description(*definition));
    }
}

TEST_F(FCTextExpressionDefTest, LoadsTheStoredRecordWithItsDescription) {
    EDTTextExpressionDef fixed{};
    fixed.textBlock = 12;
    fixed.rehearsalStyle = 2;
    fixed.categoryWord = 0xC003;
    // The eight bytes of "Allegro" include its NUL, giving 34 + 8 = 42 bytes. Category word 0xC003
    // keeps the ID in its low 14 bits, so the ID is 3.
    PutDefinition(3, fixed, std::string("Allegro", 8));
    FCTextExpressionDef definition;
    ASSERT_TRUE(definition.Load(3));
    EXPECT_EQ(42, definition.GetDataSize());
    EXPECT_EQ(12, definition.GetTextBlockNumber());
    EXPECT_EQ(2, definition.GetRehearsalMarkStyle());
    EXPECT_EQ(3, definition.GetCategoryID());
    EXPECT_EQ("Allegro", Description(definition));

    // A second load sizes a new block by the host's answer.
    PutDefinition(4, fixed, std::string("ff", 3));
    ASSERT_TRUE(definition.Load(4));
    // 34 + 3 = 37 bytes. The record is sized to the new answer, not kept at the earlier 42.
    EXPECT_EQ(37, definition.GetDataSize());
    EXPECT_EQ("ff", Description(definition));

    // The clone copies the whole variable-size record, description included.
    std::unique_ptr<__FCBaseData> clone(definition.CreateClone());
    ASSERT_EQ(37, clone->GetDataSize());
    EXPECT_EQ(0, std::memcmp(definition.GetDataPointer(), clone->GetDataPointer(), 37));
    EXPECT_EQ("ff", Description(*static_cast<FCTextExpressionDef*>(clone.get())));
}

TEST_F(FCTextExpressionDefTest, ADefinitionThatDidNotLoadReadsAsEmptyAndChangesNothing) {
    // After a failed load, the size is 0 and every getter reads 0. Setters have no effect, and
    // each action that needs a record is refused.
    FCTextExpressionDef definition;
    ASSERT_FALSE(definition.Load(7));
    EXPECT_EQ(0, definition.GetDataSize());
    EXPECT_EQ(0, definition.GetTextBlockNumber());
    EXPECT_EQ(0, definition.GetRehearsalMarkStyle());
    EXPECT_EQ(0, definition.GetCategoryID());
    EXPECT_EQ("", Description(definition));
    definition.SetTextBlockNumber(5);
    definition.SetRehearsalMarkStyle(FCTextExpressionDef::REHEARSALMARK_LETTERS);
    EXPECT_EQ(0, definition.GetTextBlockNumber());
    FCCategoryDef category(2);
    EXPECT_FALSE(definition.AssignToCategory(&category));
    FCString mark("unchanged");
    EXPECT_FALSE(definition.MakeRehearsalMark(1, &mark));
    EXPECT_EQ("unchanged", Text(&mark));
    FCString text("Dolce");
    // Clearing the call log lets CountCalls see only what SaveNewTextBlock does; it is refused
    // before any creation call.
    store().ClearCalls();
    EXPECT_FALSE(definition.SaveNewTextBlock(&text));
    EXPECT_EQ(0, store().CountCalls("FX_CreateEData")) << "nothing created for it";
    // Even here, CreateTextString returns an object (empty), so callers need not test for null.
    std::unique_ptr<FCString> own(definition.CreateTextString());
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(0, own->GetLength());
    EXPECT_FALSE(definition.Save());
}

TEST_F(FCTextExpressionDefTest, ReadsNoFurtherThanTheRecordHolds) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int style;
        int category;
        std::string description;
    };
    // 40 bytes is 34 fixed bytes plus six 'x' at offsets 34 to 39 with no NUL. The description
    // must stop at the record's end. Byte 2 carries the style.
    std::vector<uint8_t> unterminated(40, 0);
    std::memcpy(unterminated.data() + 34, "xxxxxx", 6);
    unterminated[2] = 1;
    // The record is 20 bytes. The category word at offset 26 lies past its end and reads 0, even
    // though byte 18 inside the record is nonzero.
    std::vector<uint8_t> shortRecord(20, 0);
    shortRecord[2] = 3;
    shortRecord[18] = 0x7F;
    const Case cases[] = {
        {"a description without its NUL", unterminated, 1, 0, "xxxxxx"},
        {"a record shorter than the fixed part", shortRecord, 3, 0, ""},
        {"a record of one byte", {9}, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutDefinitionBytes(2, c.bytes);
        FCTextExpressionDef definition;
        ASSERT_TRUE(definition.Load(2));
        // The loaded size equals the stored size in every case, even one shorter than the fixed
        // part.
        EXPECT_EQ(static_cast<int32_t>(c.bytes.size()), definition.GetDataSize());
        EXPECT_EQ(c.style, definition.GetRehearsalMarkStyle());
        EXPECT_EQ(c.category, definition.GetCategoryID());
        EXPECT_EQ(c.description, Description(definition));
    }
}

TEST_F(FCTextExpressionDefTest, SetDescriptionKeepsTheFixedPart) {
    EDTTextExpressionDef fixed{};
    fixed.textBlock = 9;
    fixed.category32 = -4;
    // The 21 bytes include the NUL; category32 is set so that the fixed-part comparison below
    // covers more than zeros.
    PutDefinition(1, fixed, std::string("Long old description", 21));
    FCTextExpressionDef definition;
    ASSERT_TRUE(definition.Load(1));

    FCString empty("");
    definition.SetDescription(&empty);
    // The empty description shrinks the record to 34 + 2 = 36 bytes with a NUL at offset 34. The
    // fixed part, including text block 9, is untouched.
    ASSERT_EQ(36, definition.GetDataSize());
    EXPECT_EQ(0, static_cast<const uint8_t*>(definition.GetDataPointer())[34]);
    EXPECT_EQ(9, definition.GetTextBlockNumber());
    EXPECT_EQ("", Description(definition));

    FCString presto("Presto");
    definition.SetDescription(&presto);
    // 34 + 7 = 42 bytes. The first 34 bytes still match the stored fixed part byte for byte.
    ASSERT_EQ(42, definition.GetDataSize());
    EXPECT_EQ(0, std::memcmp(&fixed, definition.GetDataPointer(), sizeof fixed));
    EXPECT_EQ("Presto", Description(definition));
    // A null description leaves the record as it was.
    definition.SetDescription(nullptr);
    EXPECT_EQ(42, definition.GetDataSize());

    ASSERT_TRUE(definition.Save());
    FCTextExpressionDef reloaded;
    ASSERT_TRUE(reloaded.Load(1));
    EXPECT_EQ(42, reloaded.GetDataSize());
    EXPECT_EQ("Presto", Description(reloaded));
}

TEST_F(FCTextExpressionDefTest, AssignToCategoryTakesTheIDAndTheSixSettings) {
    FCTextExpressionDef definition;
    EDTTextExpressionDef fixed{};
    // The stored ID is 0x0123, with bits 14 and 15 set; those bits must survive the assignment.
    fixed.categoryWord = 0xC000 | 0x0123;
    PutDefinition(1, fixed, std::string(2, '\0'));
    ASSERT_TRUE(definition.Load(1));
    FCCategoryDef category;
    const FCCategoryDef::CATEGORY_VALUES kinds[] = {
        FCCategoryDef::CATVALUE_24, FCCategoryDef::CATVALUE_30, FCCategoryDef::CATVALUE_32,
        FCCategoryDef::CATVALUE_14, FCCategoryDef::CATVALUE_12, FCCategoryDef::CATVALUE_16};
    const int offsets[] = {24, 30, 32, 14, 12, 16};
    // Values 100 to 105 make each offset show exactly which category value landed there.
    for (int i = 0; i < 6; ++i) category.SetValue(kinds[i], static_cast<int16_t>(100 + i));

    EXPECT_FALSE(definition.AssignToCategory(nullptr));
    // IDs 0 and -3 are refused and leave the stored ID 0x0123 in place.
    for (int16_t id : {0, -3}) {
        category.SetID(id);
        EXPECT_FALSE(definition.AssignToCategory(&category));
        EXPECT_EQ(0x0123, definition.GetCategoryID());
    }
    // 0x4005 masked to 14 bits gives 5, which is merged with the kept bits into 0xC005.
    category.SetID(0x4005);  // only the low 14 bits are an ID
    ASSERT_TRUE(definition.AssignToCategory(&category));
    EXPECT_EQ(0xC005, WordAt(definition, 26)) << "bits 14-15 kept";
    EXPECT_EQ(5, definition.GetCategoryID());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(100 + i, WordAt(definition, offsets[i])) << offsets[i];

    // A kind outside the six reads 0.
    EXPECT_EQ(0, category.GetValue(static_cast<FCCategoryDef::CATEGORY_VALUES>(6)));
    EXPECT_STREQ("FCCategoryDef", category.ClassName());
}

// Letter styles repeat one letter (n - 1) / 26 + 1 times, and mark 702 gives 701 / 26 + 1 = 27
// copies of letter 701 % 26 = 25, 'Z'. Styles 2 and 4 append the cycle number instead: 53 gives
// letter 0 plus "2". Styles 3 and 4 use lowercase, and style 5 writes n.
TEST_F(FCTextExpressionDefTest, RehearsalMarksInTheLetterAndNumberStyles) {
    struct Case {
        int style;
        int n;
        std::string text;
    };
    const Case cases[] = {
        {1, 1, "A"},    {1, 26, "Z"},
        {1, 27, "AA"},  {1, 53, "AAA"},
        {2, 1, "A"},    {2, 26, "Z"},
        {2, 27, "A1"},  {2, 52, "Z1"},
        {2, 53, "A2"},  {3, 1, "a"},
        {3, 26, "z"},   {3, 27, "aa"},
        {3, 53, "aaa"}, {4, 1, "a"},
        {4, 26, "z"},   {4, 27, "a1"},
        {4, 53, "a2"},  {5, 1, "1"},
        {5, 26, "26"},  {5, 27, "27"},
        {5, 53, "53"},  {1, 702, std::string(27, 'Z')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << ", mark " << c.n);
        // LoadStyle always writes item 1, so each case starts from a reset host.
        host().Reset();
        FCTextExpressionDef definition;
        LoadStyle(&definition, c.style);
        FCString text("old");
        EXPECT_TRUE(definition.MakeRehearsalMark(c.n, &text));
        EXPECT_EQ(c.text, Text(&text));
    }
}

TEST_F(FCTextExpressionDefTest, RehearsalMarksOfTheMeasureNumberStyle) {
    // Region trace: measures 1 to 10 count from 5, so measure 10 gives 5 + 9 = 14. Measures 11 to
    // 30 run letters from 'a', so measure 30 is letter 19, 't'.
    MakeScore(1, 40);
    refhost::MeasureNumberRegionSpec digits;
    digits.startMeasure = 1;
    digits.endMeasure = 10;
    digits.startNumber = 5;
    digits.prefix = "m";  // prefixes and suffixes are not part of the mark
    doc().AddMeasureNumberRegion(digits);
    refhost::MeasureNumberRegionSpec letters;
    letters.startMeasure = 11;
    letters.endMeasure = 30;
    letters.startNumber = 1;
    letters.startChar = 'a';
    letters.base = 26;
    letters.countFromOne = false;
    letters.doubleUp = true;
    doc().AddMeasureNumberRegion(letters);
    struct Case {
        int n;
        std::string text;
    };
    // Measures past the last region (30) are written as plain numbers.
    const Case cases[] = {{1, "5"}, {10, "14"}, {11, "a"}, {30, "t"}, {36, "36"}, {200, "200"}};
    FCTextExpressionDef definition;
    LoadStyle(&definition, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        FCString text("old");
        EXPECT_TRUE(definition.MakeRehearsalMark(c.n, &text));
        EXPECT_EQ(c.text, Text(&text));
    }
}

TEST_F(FCTextExpressionDefTest, RehearsalMarksRefused) {
    struct Case {
        const char* name;
        int style;
        int n;
    };
    // Styles outside 1 to 6 and marks below 1 are refused. Mark 0x7FFFFFFF in style 1 would need
    // 82595525 copies of one letter. Each refusal leaves "old" in place.
    const Case cases[] = {
        {"style 0", 0, 1},
        {"style 7", 7, 1},
        {"a negative style", -1, 1},
        {"mark 0, measure numbers", 6, 0},
        {"mark 0, letters", 1, 0},
        {"mark -1, numbers", 5, -1},
        {"mark 0, letters and numbers", 2, 0},
        {"more letters than a string holds", 1, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host().Reset();
        FCTextExpressionDef definition;
        LoadStyle(&definition, c.style);
        FCString text("old");
        EXPECT_FALSE(definition.MakeRehearsalMark(c.n, &text));
        EXPECT_EQ("old", Text(&text));
    }
    FCTextExpressionDef definition;
    LoadStyle(&definition, 1);
    // A null output string is refused too.
    EXPECT_FALSE(definition.MakeRehearsalMark(1, nullptr));
}

TEST_F(FCTextExpressionDefTest, StyleSetterKeepsTheStyles) {
    FCTextExpressionDef definition;
    // Style 5 is kept. Style 7, outside 1 to 6, is ignored, so 5 stays.
    definition.SetRehearsalMarkStyle(FCTextExpressionDef::REHEARSALMARK_NUMBERS);
    EXPECT_EQ(5, definition.GetRehearsalMarkStyle());
    definition.SetRehearsalMarkStyle(static_cast<FCTextExpressionDef::REHEARSALMARK_STYLES>(7));
    EXPECT_EQ(5, definition.GetRehearsalMarkStyle());
}

TEST_F(FCTextExpressionDefTest, SaveNewTextBlockCreatesTheTextAndCreateTextStringReadsIt) {
    FCTextExpressionDef definition;
    FCString text("Dolce");
    // SaveNewTextBlock creates a raw text and a text block pointing at it, then records the block
    // number in the definition.
    ASSERT_TRUE(definition.SaveNewTextBlock(&text));
    const uint16_t blockNumber = definition.GetTextBlockNumber();
    ASSERT_NE(0, blockNumber);

    FCTextBlock block;
    ASSERT_TRUE(block.Load(blockNumber));
    // The block keeps only the low half, 0x7870, of the raw text's tag 0x74787870. The custom tag
    // must be set before the raw text can be loaded.
    EXPECT_EQ(0x7870, block.GetRawTextTagEnd());
    FCRawText raw;
    raw.SetCustomTag(0x74787870);
    ASSERT_TRUE(raw.Load(block.GetRawTextNumber()));
    std::unique_ptr<FCString> stored(raw.CreateString());
    EXPECT_EQ("Dolce", Text(stored.get()));
    EXPECT_EQ(0, store().Count(0x7478626C)) << "nothing under the plain block text tag";

    std::unique_ptr<FCString> read(definition.CreateTextString());
    EXPECT_EQ("Dolce", Text(read.get()));
    // The definition's record stays in memory only; SaveNewTextBlock does not save it.
    EXPECT_EQ(0, store().Count(FCTextExpressionDef::kTag)) << "the definition is not saved";
}

TEST_F(FCTextExpressionDefTest, SaveNewTextBlockRefused) {
    struct Case {
        const char* name;
        int refuseCreate;  // the nth creation from now is refused
        int rawTexts;
        int blocks;
    };
    // The raw text is created first and the block second. A refused block leaves the raw text
    // stored, and both cases keep block number 44.
    const Case cases[] = {
        {"raw text refused", 1, 0, 0},
        {"text block refused: the raw text stays", 2, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host().Reset();
        FCTextExpressionDef definition;
        definition.SetTextBlockNumber(44);
        store().Faults().refuseCreate = c.refuseCreate;
        FCString text("pp");
        EXPECT_FALSE(definition.SaveNewTextBlock(&text));
        EXPECT_EQ(44, definition.GetTextBlockNumber());
        EXPECT_EQ(c.rawTexts, store().Count(0x74787870));
        EXPECT_EQ(c.blocks, store().Count(FCTextBlock::kTag));
    }
    FCTextExpressionDef definition;
    // A null text is refused.
    EXPECT_FALSE(definition.SaveNewTextBlock(nullptr));
}

TEST_F(FCTextExpressionDefTest, CreateTextStringOfAMissingBlockOrTextIsEmpty) {
    FCTextExpressionDef definition;
    definition.SetTextBlockNumber(30);  // no such block
    // A missing block yields an empty string, not null.
    std::unique_ptr<FCString> none(definition.CreateTextString());
    EXPECT_EQ(0, none->GetLength());

    FCTextBlock block;
    block.SetRawTextNumber(77);  // no such raw text
    block.SetRawTextTagEnd(0x7870);
    // The block exists but points at missing raw text 77, which also reads as an empty string.
    ASSERT_TRUE(block.SaveNew());
    definition.SetTextBlockNumber(block.GetItemNo());
    std::unique_ptr<FCString> empty(definition.CreateTextString());
    EXPECT_EQ(0, empty->GetLength());
}

}  // namespace
