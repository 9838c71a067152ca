// The framework string: conversions, storage growth, comparisons, searches, integers,
// insertion and string resources.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "framework/text/FCString.h"
#include "framework/text/FCStrings.h"
#include "platform/Registry.h"
#include "tests/text/TextTestSupport.h"

namespace {

using texttest::SetUnits;
using texttest::Units;
using texttest::UnitsOf;

// A new string allocates nothing (capacity 0), yet GetCString still answers an empty C string
// rather than null, and no user data is attached.
TEST(FCStringTest, NewStringIsEmptyWithoutBuffers) {
    FCString text;
    EXPECT_EQ(0, text.GetLength());
    EXPECT_EQ(0, text.GetCapacity());
    EXPECT_STREQ("", text.GetCString());
    EXPECT_STREQ("FCString", text.ClassName());
    EXPECT_EQ(nullptr, text.GetUserData());
    FCStrings strings;
    EXPECT_STREQ("FCStrings", strings.ClassName());
}

// Bytes are widened as signed chars, so 0xE9 is stored as unit 0xFFE9; the short overload of
// IsCharacter compares whole units and therefore misses 0xE9, while the char overload matches the
// byte.
TEST(FCStringTest, HighBytesBecomeSignExtendedUnitsAndComeBackUnchanged) {
    FCString text;
    text.SetCString("a\xE9z");
    EXPECT_EQ((Units{'a', static_cast<short>(0xFFE9), 'z'}), UnitsOf(text));
    EXPECT_STREQ("a\xE9z", text.GetCString());
    EXPECT_FALSE(text.IsCharacter(1, static_cast<short>(0xE9)));
    EXPECT_TRUE(text.IsCharacter(1, static_cast<short>(0xFFE9)));
    EXPECT_TRUE(text.IsCharacter(1, "\xE9"));
    EXPECT_TRUE(text.IsEqual("a\xE9z"));
}

TEST(FCStringTest, UnicodeUnitsAreCopiedUnchangedButLeaveOnlyTheirLowByte) {
    // A unit above 0xFF keeps its full value among the units, but its 8-bit form is only the low
    // byte, 0x3A here.
    const short smiley[] = {0x263A, 0};
    FCString text;
    text.SetUnicodeString(smiley);
    EXPECT_EQ(1, text.GetLength());
    EXPECT_STREQ("\x3A", text.GetCString());
    short out[3] = {1, 1, 1};
    // GetUnicodeString writes the units and one zero after them, so a buffer of length + 1 units
    // is enough.
    text.GetUnicodeString(out);
    EXPECT_EQ(0x263A, out[0]);
    EXPECT_EQ(0, out[1]);
    EXPECT_EQ(1, out[2]) << "nothing is written past length + 1 units";
}

TEST(FCStringTest, CapacityGrowsInStepsOfTenAndEmptyTextReleasesIt) {
    struct Case {
        int appends;
        int capacity;
    };
    // Capacity is the next multiple of ten strictly above the length: 9 units fit in 10, but 10
    // units need 20 and 20 units need 30.
    const Case cases[] = {{0, 0}, {1, 10}, {9, 10}, {10, 20}, {19, 20}, {20, 30}, {25, 30}};
    for (const Case& c : cases) {
        FCString text;
        for (int i = 0; i < c.appends; ++i) text.Append(static_cast<short>('a' + i % 26));
        EXPECT_EQ(c.capacity, text.GetCapacity()) << c.appends << " units";
        EXPECT_EQ(c.appends, text.GetLength());
        text.SetCString("");
        EXPECT_EQ(0, text.GetCapacity());
        EXPECT_EQ(0, text.GetLength());
    }
}

TEST(FCStringTest, SettingKeepsALargerBufferAndEmptyUnicodeReleasesIt) {
    FCString text;
    // The 25 bytes round up to 30, and the shorter text that follows reuses that buffer rather
    // than shrinking it; only an empty text, in 8-bit or unit form, brings the capacity back to 0.
    text.SetCString("twenty-five units long...");
    EXPECT_EQ(30, text.GetCapacity());
    text.SetCString("short");
    EXPECT_EQ(30, text.GetCapacity());
    EXPECT_TRUE(text.IsEqual("short"));
    const short empty[] = {0};
    text.SetUnicodeString(empty);
    EXPECT_EQ(0, text.GetCapacity());
}

TEST(FCStringTest, GetItemAtAnswersZeroOutsideTheText) {
    FCString text("abc");
    // Indexes below zero or at or past the length, the int extremes included, answer 0 instead of
    // reading outside the units.
    for (int index : {-1, 3, 4, INT_MIN, INT_MAX}) EXPECT_EQ(0, text.GetItemAt(index)) << index;
    EXPECT_EQ('c', text.GetItemAt(2));
}

TEST(FCStringTest, EightBitComparisonsStopAtAUnitWhoseLowByteIsZero) {
    struct Case {
        Units units;
        const char* other;
        bool equal;
    };
    // 8-bit comparisons take each unit's low byte and stop at the first zero byte: 'a','b',0,'c'
    // and 'a','b',0x0100,'c' both read as "ab", a leading zero reads as empty, and 0x0141 reads as
    // "A".
    const Case cases[] = {
        {{'a', 'b', 0, 'c'}, "ab", true},
        {{'a', 'b', 0x0100, 'c'}, "ab", true},
        {{'a', 'b'}, "ab", true},
        {{'a', 'b'}, "abc", false},
        {{'a', 'b', 'c'}, "ab", false},
        {{}, "", true},
        {{0, 'x'}, "", true},
        {{'A'}, "a", false},
        {{static_cast<short>(0x0141)}, "A", true},
    };
    for (const Case& c : cases) {
        FCString text;
        SetUnits(text, c.units);
        EXPECT_EQ(c.equal, text.IsEqual(c.other)) << c.other;
        FCString other(c.other);
        EXPECT_EQ(c.equal, text.IsEqual(&other)) << c.other;
        // Both overloads and both argument orders must give the same answer.
        EXPECT_EQ(c.equal, other.IsEqual(&text)) << c.other;
    }
    FCString text("x");
    // A null argument of either type answers false, and a string equals itself.
    EXPECT_FALSE(text.IsEqual(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(text.IsEqual(static_cast<FCString*>(nullptr)));
    EXPECT_TRUE(text.IsEqual(&text));
}

TEST(FCStringTest, ComparisonsDoNotInvalidateTheCallersCString) {
    FCString text("hello");
    // The pointer taken here must still read "hello" afterwards, so comparisons and GetInteger may
    // not free or rewrite the copy that GetCString handed out.
    const char* held = text.GetCString();
    EXPECT_TRUE(text.IsEqual("hello"));
    EXPECT_TRUE(text.StartsWith("he"));
    EXPECT_EQ(0, text.GetInteger(0));
    EXPECT_STREQ("hello", held);
}

TEST(FCStringTest, StartsWithComparesThePrefixBytes) {
    struct Case {
        Units units;
        const char* prefix;
        bool starts;
    };
    // Prefixes compare byte for byte and case-sensitively; an empty prefix matches any text, and a
    // zero unit ends the text, so 'a',0,'c' starts with "a" but not with "ac".
    const Case cases[] = {
        {UnitsOf(std::string("^font(x)")), "^font", true},
        {UnitsOf(std::string("^fon")), "^font", false},
        {UnitsOf(std::string("^Font")), "^font", false},
        {{}, "", true},
        {UnitsOf(std::string("abc")), "", true},
        {{'a', 0, 'c'}, "ac", false},
        {{'a', 0, 'c'}, "a", true},
        {UnitsOf(std::string("\xE9t\xE9")), "\xE9t", true},
    };
    for (const Case& c : cases) {
        FCString text;
        SetUnits(text, c.units);
        EXPECT_EQ(c.starts, text.StartsWith(c.prefix)) << c.prefix;
    }
    FCString text("abc");
    EXPECT_FALSE(text.StartsWith(nullptr));
}

// Unlike the 8-bit comparisons, Contains matches whole units: a zero unit is matched like any
// other, and 0x0141 does not contain 'A'.
TEST(FCStringTest, ContainsComparesUnitsNotBytes) {
    struct Case {
        Units text;
        Units part;
        bool contains;
    };
    // The repeated-prefix cases need a search that can restart inside a failed partial match: in
    // a,b,a,b,a,c the part a,b,a,c begins at index 2, inside the attempt that started at 0 and
    // failed at index 3.
    const Case cases[] = {
        {{}, {}, true},
        {{'a'}, {}, true},
        {{}, {'a'}, false},
        {{'a', 'b', 'c'}, {'b', 'c'}, true},
        {{'a', 'b', 'c'}, {'c', 'd'}, false},
        {{'a', 'b'}, {'a', 'b', 'c'}, false},
        {{'a', 0, 'c'}, {0, 'c'}, true},
        {{static_cast<short>(0x0141)}, {'A'}, false},
        {{'a', 'a', 'b'}, {'a', 'b'}, true},
        {{'a', 'b', 'a', 'b', 'a', 'c'}, {'a', 'b', 'a', 'c'}, true},
        {{'a', 'a', 'a', 'b', 'a', 'a'}, {'a', 'a', 'b', 'a', 'a', 'a'}, false},
        {{'a', 'b', 'c', 'a', 'b', 'd'}, {'a', 'b', 'd'}, true},
    };
    for (const Case& c : cases) {
        FCString text;
        FCString part;
        SetUnits(text, c.text);
        SetUnits(part, c.part);
        EXPECT_EQ(c.contains, text.Contains(&part));
    }
    // A long text that nearly repeats the searched one: found only where the last unit agrees.
    Units many(20000, 'a');
    many.push_back('b');
    Units searched(10000, 'a');
    searched.push_back('b');
    FCString longText;
    FCString longPart;
    SetUnits(longText, many);
    SetUnits(longPart, searched);
    EXPECT_TRUE(longText.Contains(&longPart));
    searched.back() = 'c';
    SetUnits(longPart, searched);
    EXPECT_FALSE(longText.Contains(&longPart));

    FCString text("abc");
    EXPECT_FALSE(text.Contains(nullptr));
    // A string contains itself, and a null part is never contained.
    EXPECT_TRUE(text.Contains(&text));
}

TEST(FCStringTest, IsCharacterChecksTheIndexAndTheSet) {
    struct Case {
        int index;
        const char* set;
        bool found;
    };
    FCString text("a,(b)");
    // In "a,(b)" only indexes 1, 2 and 4 hold a character of ",()"; an index outside 0..4, an
    // empty set or a null set answers false.
    const Case cases[] = {
        {1, ",()", true},    {2, ",()", true},   {4, ",()", true},  {0, ",()", false},
        {3, ",()", false},   {-1, ",()", false}, {5, ",()", false}, {1, "", false},
        {1, nullptr, false}, {0, "xa", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.found, text.IsCharacter(c.index, c.set))
            << c.index << " " << (c.set ? c.set : "null");
    }
    EXPECT_TRUE(text.IsCharacter(0, static_cast<short>('a')));
    // Index 5 is the end of the text, and the end is not read as a zero unit, so even 0 does not
    // match there.
    EXPECT_FALSE(text.IsCharacter(5, static_cast<short>(0)));
    EXPECT_FALSE(text.IsCharacter(-1, static_cast<short>(0)));
}

TEST(FCStringTest, GetIntegerReadsLikeAtoiWithoutPassingTheText) {
    struct Case {
        Units units;
        int start;
        int value;
    };
    // Reading follows atoi: leading whitespace and one sign are skipped, a sign followed by a
    // space gives 0, and values beyond int clamp to INT_MAX or INT_MIN. A start below 0, or at or
    // past the end, gives 0, and reading stops at a zero unit, so '1',0,'2' gives 1 from index 0
    // and 2 from index 2.
    const Case cases[] = {
        {UnitsOf(std::string(" -42x")), 0, -42},
        {UnitsOf(std::string("ab")), 3, 0},
        {UnitsOf(std::string("ab")), 2, 0},
        {UnitsOf(std::string("12")), -1, 0},
        {UnitsOf(std::string("x12")), 1, 12},
        {UnitsOf(std::string("Font37")), 4, 37},
        {UnitsOf(std::string("+7")), 0, 7},
        {UnitsOf(std::string("\t\n 5")), 0, 5},
        {UnitsOf(std::string("- 5")), 0, 0},
        {UnitsOf(std::string("2147483647")), 0, INT_MAX},
        {UnitsOf(std::string("-2147483648")), 0, INT_MIN},
        {UnitsOf(std::string("99999999999999999999")), 0, INT_MAX},
        {UnitsOf(std::string("-99999999999999999999")), 0, INT_MIN},
        {{'1', 0, '2'}, 0, 1},
        {{'1', 0, '2'}, 2, 2},
        {{'1', static_cast<short>(0x0132)}, 0, 12},  // the 8-bit form sees the low byte '2'
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        FCString text;
        SetUnits(text, c.units);
        EXPECT_EQ(c.value, text.GetInteger(c.start)) << "start " << c.start;
    }
}

TEST(FCStringTest, IntegersAreWrittenAsPercentD) {
    struct Case {
        int value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},      {7, "7"}, {-7, "-7"}, {INT_MIN, "-2147483648"}, {INT_MAX, "2147483647"},
        {1000, "1000"}};
    for (const Case& c : cases) {
        // SetInteger replaces the old text while AppendInteger keeps it; INT_MIN must come out in
        // full, sign included.
        FCString text("old");
        text.SetInteger(c.value);
        EXPECT_TRUE(text.IsEqual(c.text)) << c.text;
        FCString appended("m");
        appended.AppendInteger(c.value);
        EXPECT_EQ("m" + std::string(c.text), appended.GetCString());
    }
}

TEST(FCStringTest, AppendingConvertsAndConcatenates) {
    FCString text("ab");
    // A short is stored as given and a char is sign-extended; appending empty or null text changes
    // nothing, so the length stays 6.
    text.Append(static_cast<short>(0x263A));
    text.Append("\xE9");
    FCString other("cd");
    text.Append(&other);
    text.Append("");
    EXPECT_EQ((Units{'a', 'b', 0x263A, static_cast<short>(0xFFE9), 'c', 'd'}), UnitsOf(text));
    text.Append(static_cast<const char*>(nullptr));
    text.Append(static_cast<FCString*>(nullptr));
    EXPECT_EQ(6, text.GetLength());
}

TEST(FCStringTest, AppendingAStringToItselfDoublesIt) {
    // The 8 units sit in a capacity of 10 and 16 units need 20, so the buffer being read as the
    // source is replaced during the append; the units must still come out whole.
    FCString text("abcdefgh");  // the second half needs a bigger buffer
    text.Append(&text);
    EXPECT_TRUE(text.IsEqual("abcdefghabcdefgh"));
    EXPECT_EQ(20, text.GetCapacity());
}

TEST(FCStringTest, AppendingPastTheLongestTextChangesNothing) {
    FCString text("ab");
    while (text.GetLength() <= FCString::kMaxLength / 2) text.Append(&text);
    const int length = text.GetLength();  // 2^23: doubled once more it would pass the longest
    // An append that would pass kMaxLength is refused whole, not cut short.
    text.Append(&text);
    EXPECT_EQ(length, text.GetLength());
    FCString rest;
    // The rest brings the text exactly to kMaxLength, which is allowed; after that, neither a byte
    // nor a unit can be appended.
    rest.SetCString(std::string(static_cast<size_t>(FCString::kMaxLength - length), 'c').c_str());
    text.Append(&rest);
    EXPECT_EQ(FCString::kMaxLength, text.GetLength());
    text.Append("d");
    text.Append(static_cast<short>('d'));
    EXPECT_EQ(FCString::kMaxLength, text.GetLength());
    // 'b' at the old end and 'c' at the last index show that both the doubled text and the rest
    // stayed intact.
    EXPECT_EQ('b', text.GetItemAt(length - 1));
    EXPECT_EQ('c', text.GetItemAt(FCString::kMaxLength - 1));
}

TEST(FCStringTest, EveryWayOfMakingATextHoldsTheLongestAndRefusesOneUnitMore) {
    // One text of the longest length plus one, in bytes and in units: its tails give the
    // longest length and one less without copies.
    const int longest = FCString::kMaxLength;
    const std::string bytes(static_cast<size_t>(longest) + 1, 'c');
    std::vector<short> units(static_cast<size_t>(longest) + 2, static_cast<short>('u'));
    units.back() = 0;
    for (const int length : {longest - 1, longest, longest + 1}) {
        SCOPED_TRACE(length);
        const bool held = length <= longest;
        // skip moves into the shared buffers so that their tails hold exactly length units: for
        // length = longest, skip is 1. Append and Insert start 2 further on, because "ab" already
        // adds two.
        const int skip = longest + 1 - length;
        FCString set("ab");
        set.SetCString(bytes.c_str() + skip);
        EXPECT_EQ(held ? length : 2, set.GetLength()) << "SetCString";
        FCString unicode("ab");
        unicode.SetUnicodeString(units.data() + skip);
        EXPECT_EQ(held ? length : 2, unicode.GetLength()) << "SetUnicodeString";
        FCString appended("ab");
        appended.Append(bytes.c_str() + skip + 2);
        EXPECT_EQ(held ? length : 2, appended.GetLength()) << "Append";
        FCString inserted("ab");
        inserted.Insert(bytes.c_str() + skip + 2, 1);
        EXPECT_EQ(held ? length : 2, inserted.GetLength()) << "Insert";
        if (held) {
            // Inserting at 1 puts every 'c' between 'a' and 'b', so the last unit is 'b'.
            EXPECT_EQ('b', inserted.GetItemAt(length - 1));
        }
    }
}

TEST(FCStringTest, SetStringCopiesUnitsAndKeepsItsOwnText) {
    FCString source;
    SetUnits(source, {'a', 0, static_cast<short>(0x263A)});
    FCString target("something longer than the source");
    target.SetString(&source);
    EXPECT_EQ(UnitsOf(source), UnitsOf(target));
    EXPECT_EQ(10, target.GetCapacity()) << "emptied first, then grown for three units";
    // Source and target are one object here, so the units must be read before the target is
    // emptied.
    target.SetString(&target);
    EXPECT_EQ(UnitsOf(source), UnitsOf(target));
    FCString empty;
    target.SetString(&empty);
    EXPECT_EQ(0, target.GetLength());
    EXPECT_EQ(0, target.GetCapacity());
}

TEST(FCStringTest, InsertPlacesTheTextAndFillsGapsWithZeroUnits) {
    struct Case {
        const char* text;
        const char* insert;
        int position;
        Units expected;
    };
    // Positions past the end are padded with zero units: "ab" plus "x" at 5 fills indexes 2 to 4
    // with zeros. Padding happens even when nothing is inserted (empty text at 2 gives two zeros),
    // and a negative position changes nothing.
    const Case cases[] = {
        {"ab", "xy", 1, UnitsOf(std::string("axyb"))},
        {"ab", "xy", 2, UnitsOf(std::string("abxy"))},
        {"ab", "xy", 0, UnitsOf(std::string("xyab"))},
        {"ab", "x", 5, {'a', 'b', 0, 0, 0, 'x'}},
        {"", "x", 0, {'x'}},
        {"", "", 2, {0, 0}},
        {"ab", "", 1, UnitsOf(std::string("ab"))},
        {"ab", "xy", -1, UnitsOf(std::string("ab"))},
        {"ab", "\xE9", 1, {'a', static_cast<short>(0xFFE9), 'b'}},
    };
    for (const Case& c : cases) {
        FCString text(c.text);
        text.Insert(c.insert, c.position);
        EXPECT_EQ(c.expected, UnitsOf(text)) << c.text << " + " << c.insert << " @" << c.position;
    }
}

TEST(FCStringTest, InsertBeyondTheLongestTextChangesNothing) {
    // A position of kMaxLength or more is refused outright, so the text stays "ab".
    for (int position : {FCString::kMaxLength, FCString::kMaxLength + 1, INT_MAX}) {
        FCString text("ab");
        text.Insert("x", position);
        EXPECT_TRUE(text.IsEqual("ab")) << position;
    }
}

// Each string keeps its own C copy: refreshing the first string's copy leaves the pointer taken
// from the second readable.
TEST(FCStringTest, EachGetCStringReplacesOnlyThisStringsCopy) {
    FCString first("one");
    FCString second("two");
    const char* fromSecond = second.GetCString();
    first.GetCString();
    first.SetCString("uno");
    const char* fromFirst = first.GetCString();
    EXPECT_STREQ("uno", fromFirst);
    EXPECT_STREQ("two", fromSecond);
}

class FCStringResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both modules hold a resource 100 with different text, and resource 102 is longer than
        // the load buffer.
        module = platform::RegisterModule("TEXTRESOURCES.DLL");
        other = platform::RegisterModule("OTHERRESOURCES.DLL");
        platform::SetString(module, 100, "Hello");
        platform::SetString(module, 101, "Caf\xE9");
        platform::SetString(module, 102, std::string(600, 'r').c_str());
        platform::SetString(other, 100, "From the other module");
    }
    HMODULE module = nullptr;
    HMODULE other = nullptr;
};

TEST_F(FCStringResourceTest, LoadsFoundResourcesAndReportsMissingOnes) {
    struct Case {
        int id;
        bool found;
        std::string text;
    };
    const Case cases[] = {
        {100, true, "Hello"},
        {101, true, "Caf\xE9"},
        {102, true, std::string(499, 'r')},  // the 500-byte buffer keeps 499 and the 0
        {999, false, "Resource String Error"},
        {-1, false, "Resource String Error"},
    };
    // Module names match regardless of case, and a missing id loads the error text into the string
    // and answers false.
    for (const Case& c : cases) {
        FCString text("previous");
        EXPECT_EQ(c.found, text.LoadResource(c.id, "textresources.dll")) << c.id;
        EXPECT_EQ(c.text, text.GetCString()) << c.id;
    }
}

// The module name is shared by every FCString: a null name uses whichever name was passed last, by
// any string, so these calls depend on their order.
TEST_F(FCStringResourceTest, RemembersTheModuleNamedLastForAllStrings) {
    FCString first;
    ASSERT_TRUE(first.LoadResource(100, "OTHERRESOURCES.DLL"));
    FCString second;
    EXPECT_TRUE(second.LoadResource(100, nullptr));
    EXPECT_TRUE(second.IsEqual("From the other module"));
    EXPECT_TRUE(second.LoadResource(100, "TEXTRESOURCES.DLL"));
    EXPECT_TRUE(second.IsEqual("Hello"));
    EXPECT_TRUE(first.LoadResource(101, nullptr));
    EXPECT_TRUE(first.IsEqual("Caf\xE9"));
    EXPECT_FALSE(first.LoadResource(100, "NOSUCHMODULE.DLL"));
    EXPECT_FALSE(first.LoadResource(100, nullptr)) << "the unknown module is remembered too";
    EXPECT_TRUE(first.IsEqual("Resource String Error"));
}

}  // namespace
