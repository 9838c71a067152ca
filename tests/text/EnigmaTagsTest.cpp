// The host's inline text tags in strings: trimming, splitting into tags and components, the
// font in force at the end of a text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/text/FCFontInfo.h"
#include "framework/text/FCString.h"
#include "framework/text/FCStrings.h"
#include "tests/text/FakeFontHost.h"
#include "tests/text/TextTestSupport.h"

namespace {

using texttest::SetUnits;
using texttest::TextsOf;
using texttest::Units;
using texttest::UnitsOf;

// One trim case: the input, the text expected afterwards, and whether the call reports that it
// removed anything.
struct TrimCase {
    const char* text;
    const char* trimmed;
    bool result;
};

// A caret opens a tag that runs to the first ')' or to the end of the text, and "^^" is an escaped
// caret. The answer is true only if a tag was removed: "abc^^def" unescapes to "abc^def" and
// answers false, while "^^^" unescapes one caret, drops the lone caret as a tag, and answers true.
TEST(EnigmaTagsTest, TrimEnigmaTagsRemovesEveryTagAndUnescapesCarets) {
    const TrimCase cases[] = {
        {"abc^^def", "abc^def", false},
        {"a^size(10)b", "ab", true},
        {"ab^size(1", "ab", true},
        {"^font(Times New Roman,4096)^size(12)^nfx(0)Name", "Name", true},
        {"", "", false},
        {"plain", "plain", false},
        {"^", "", true},
        {"a^", "a", true},
        {"^^", "^", false},
        {"^^^", "^", true},
        {"^^^^", "^^", false},
        {"x^a(b)c^d(e)f", "xcf", true},
        {"(a)", "(a)", false},
        {"^(x)y", "y", true},
        {"a^b^c)d", "ad", true},       // tags do not nest: the first ')' ends it
        {"a^b(^^)c)d", "ac)d", true},  // inside a tag a caret is just a unit
        {"x)y", "x)y", false},
    };
    for (const TrimCase& c : cases) {
        FCString text(c.text);
        EXPECT_EQ(c.result, text.TrimEnigmaTags()) << c.text;
        EXPECT_STREQ(c.trimmed, text.GetCString()) << c.text;
    }
}

// Only the unit '^' itself opens a tag; the wide unit whose low byte matches is kept as ordinary
// text.
TEST(EnigmaTagsTest, TrimEnigmaTagsTakesOnlyRealCaretUnits) {
    FCString text;
    const short wideCaret = static_cast<short>(0xFF5E);  // low byte '^', but not a caret
    SetUnits(text, {'a', wideCaret, 'b', '^', 'x', ')', static_cast<short>(0x0129), 'c'});
    EXPECT_TRUE(text.TrimEnigmaTags());
    EXPECT_EQ((Units{'a', wideCaret, 'b', static_cast<short>(0x0129), 'c'}), UnitsOf(text));
}

// Only tags whose word begins with font, size or nfx are removed, matched case-sensitively as
// prefixes, so "^fontish" goes but "^Size" stays. An unclosed tag at the end is dropped without
// counting: "a^size(3" answers false, while "a^nfx(2)b^size(3" answers true because of the closed
// nfx tag.
TEST(EnigmaTagsTest, TrimEnigmaFontTagsRemovesOnlyFontTags) {
    const TrimCase cases[] = {
        {"^font(Arial,4096)^size(10)Hello", "Hello", true},
        {"x^value(3)y", "x^value(3)y", false},
        {"^^font(x)", "^font(x)", false},
        {"a^nfx(2)b^size(3", "ab", true},
        {"a^size(3", "a", false},  // an open tag is dropped but not counted
        {"^fontMus(x)^Font(y)^fontTxt(z)^fontNum(w)ok", "ok", true},
        {"^fontish(1)a", "a", true},  // a prefix test
        {"^sizes(1)", "", true},
        {"^Size(1)x", "^Size(1)x", false},
        {"^^^nfx(1)", "^", true},
        {"a^^b^c(d)", "a^b^c(d)", false},
        {"^flat(1)^nfx(1)^sharp(2)", "^flat(1)^sharp(2)", true},
        {"", "", false},
        {"^", "", false},
    };
    for (const TrimCase& c : cases) {
        FCString text(c.text);
        EXPECT_EQ(c.result, text.TrimEnigmaFontTags()) << c.text;
        EXPECT_STREQ(c.trimmed, text.GetCString()) << c.text;
    }
}

// Wide units outside font tags are kept. "^q" is not a font tag, so it stays together with the
// units after it, up to and including its ')'.
TEST(EnigmaTagsTest, TrimEnigmaFontTagsKeepsWideUnitsOfOtherText) {
    FCString text;
    SetUnits(text, {0x263A, '^', 's', 'i', 'z', 'e', '(', '1', ')', 0x263B, '^', 'q', 0x263C, ')'});
    EXPECT_TRUE(text.TrimEnigmaFontTags());
    EXPECT_EQ((Units{0x263A, 0x263B, '^', 'q', 0x263C, ')'}), UnitsOf(text));
}

// Each tag is listed whole, with its caret and closing ')'. An escaped "^^" gives no tag, an
// unclosed tag runs to the end ("x^open"), and a caret inside a tag is part of it ("^a(^b)").
TEST(EnigmaTagsTest, CreateEnigmaStringsListsEachTagInOrder) {
    struct Case {
        const char* text;
        std::vector<std::string> tags;
    };
    const Case cases[] = {
        {"a^size(10)b^^c^nfx(2)", {"^size(10)", "^nfx(2)"}},
        {"plain", {}},
        {"", {}},
        {"^^", {}},
        {"^a(^b)c", {"^a(^b)"}},
        {"x^open", {"^open"}},
        {"^", {"^"}},
        {"^a)^b)", {"^a)", "^b)"}},
        {"^font(Times New Roman,4096)^size(12)^nfx(0)",
         {"^font(Times New Roman,4096)", "^size(12)", "^nfx(0)"}},
    };
    for (const Case& c : cases) {
        FCString text(c.text);
        std::unique_ptr<FCStrings> strings(text.CreateEnigmaStrings());
        ASSERT_NE(nullptr, strings);
        EXPECT_EQ(c.tags, TextsOf(strings.get())) << c.text;
    }
}

// A tag splits into its word and its arguments at '(', ',' and ')'. Empty pieces are dropped
// ("^(,)" gives an empty collection) and blanks are kept. Text not starting with a tag word gives
// no collection at all.
TEST(EnigmaTagsTest, CreateEnigmaComponentsSplitsATag) {
    struct Case {
        const char* text;
        std::vector<std::string> components;  // {"<null>"}: no collection
    };
    const Case cases[] = {
        {"^font(Times New Roman,4096)", {"font", "Times New Roman", "4096"}},
        {"abc", {"<null>"}},
        {"^", {"<null>"}},
        {"", {"<null>"}},
        {"^x", {"x"}},
        {"^(,)", {}},
        {"^a((b,,c)d", {"a", "b", "c", "d"}},
        {"^ size( 12 )", {" size", " 12 "}},
        {"^size(12", {"size", "12"}},
    };
    for (const Case& c : cases) {
        FCString text(c.text);
        std::unique_ptr<FCStrings> components(text.CreateEnigmaComponents());
        EXPECT_EQ(c.components, TextsOf(components.get())) << c.text;
    }
}

// Before each test, installs the fake font host that CreateLastFontInfo asks for font names.
class CreateLastFontInfoTest : public ::testing::Test {
protected:
    void SetUp() override { texttest::InstallFakeFontHost(); }
};

// Without a tag, the answer is the default: Times New Roman, size 12, no effects. Numbers keep
// their low 16 bits: 70000 is 0x11170, so it keeps 0x1170 = 4464, and -1 as effects reads as
// 65535. Only leading digits count ("1x2" reads as 1), and an overlong number saturates to
// 0x7FFFFFFF, whose low 16 bits read as -1 in a short.
TEST_F(CreateLastFontInfoTest, LaterTagsOverrideEarlierOnesAndNumbersKeepTheirLow16Bits) {
    struct Case {
        std::string text;
        std::string name;
        short size;
        unsigned short effects;
    };
    // At 300 bytes, this name is longer than the 255-byte name field, so it shows the truncation.
    const std::string longName(300, 'n');
    const Case cases[] = {
        {"^font(Arial,4096)^size(10)^font(Courier,4096)", "Courier", 10, 0},
        {"plain text", "Times New Roman", 12, 0},
        {"", "Times New Roman", 12, 0},
        {"^nfx(3)^size(70000)", "Times New Roman", 4464, 3},  // 0x11170
        {"^size(-70000)", "Times New Roman", -4464, 0},
        {"^size(-3)", "Times New Roman", -3, 0},
        {"^nfx(-1)", "Times New Roman", 12, 65535},
        {"^nfx(70000)", "Times New Roman", 12, 4464},
        {"^nfx(65535)", "Times New Roman", 12, 65535},
        {"^nfx(5)^nfx(2)", "Times New Roman", 12, 2},
        {"^size", "Times New Roman", 12, 0},
        {"^size()", "Times New Roman", 12, 0},
        {"x^", "Times New Roman", 12, 0},
        {"^size(1x2)", "Times New Roman", 1, 0},
        {"^size(12", "Times New Roman", 12, 0},
        {"^size(99999999999999)", "Times New Roman", -1, 0},  // read as 0x7FFFFFFF
        {"^fontMus(Maestro)^fontTxt(Text)", "Text", 12, 0},
        {"^fontNum(Numbers,1)", "Numbers", 12, 0},
        {"^Font(Arial)", "Times New Roman", 12, 0},  // not a font word
        {"^^font(Arial)", "Times New Roman", 12, 0},
        {"^value(Arial)^size(9)", "Times New Roman", 9, 0},
        {"^font(" + longName + ",4096)", std::string(255, 'n'), 12, 0},
        // The name field holds 255 bytes and the NUL: at that length and one step either side.
        {"^font(" + std::string(254, 'n') + ",4096)", std::string(254, 'n'), 12, 0},
        {"^font(" + std::string(255, 'n') + ",4096)", std::string(255, 'n'), 12, 0},
        {"^font(" + std::string(256, 'n') + ",4096)", std::string(255, 'n'), 12, 0},
    };
    // Each case makes its own font info object, which the unique_ptr deletes when the iteration
    // ends.
    for (const Case& c : cases) {
        FCString text(c.text.c_str());
        std::unique_ptr<FCFontInfo> info(text.CreateLastFontInfo());
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(c.name, info->GetName()) << c.text;
        EXPECT_EQ(c.size, info->GetSize()) << c.text;
        EXPECT_EQ(c.effects, info->GetEffects()) << c.text;
    }
}

// A "FontN" name asks the host for font number N; the expected names are what the fake host
// answers for each number. Only the low 16 bits of N reach the host, so -2 arrives as 0xFFFE,
// 999999 arrives as 0x423F, and "Font" with no digits arrives as 0.
TEST_F(CreateLastFontInfoTest, FontNumbersAreNamedByTheHost) {
    struct Case {
        const char* text;
        std::string name;
        uint32_t numberPassed;  // low 16 bits of the slot the host receives
    };
    const Case cases[] = {
        {"^font(Font3,4096)", "Arial", 3},
        {"^fontMus(Font99)", "Times New Roman", 99},
        {"^font(Font7)", texttest::LongFontName().substr(0, 255), 7},
        {"^font(Font-2)", "Minus Two", 0xFFFE},
        {"^font(Font)", "Times New Roman", 0},
        {"^font(Font999999)", "Times New Roman", 0x423F},  // 999999 is 0xF423F
    };
    for (const Case& c : cases) {
        // The record is cleared first so that a count of 1 means exactly one host call for this
        // text.
        texttest::LastFontCall() = {};
        FCString text(c.text);
        std::unique_ptr<FCFontInfo> info(text.CreateLastFontInfo());
        EXPECT_EQ(c.name, info->GetName()) << c.text;
        EXPECT_EQ(1, texttest::LastFontCall().count) << c.text;
        EXPECT_EQ(c.numberPassed, texttest::LastFontCall().number & 0xFFFF) << c.text;
        // Every call must carry this same version value.
        EXPECT_EQ(0x0F000200u, texttest::LastFontCall().version) << c.text;
    }
}

}  // namespace
