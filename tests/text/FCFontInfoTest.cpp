// Font descriptions: defaults, writing them as font tags, reading them back, comparing them
// and naming a font number through the host.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/text/FCFontInfo.h"
#include "framework/text/FCString.h"
#include "tests/text/FakeFontHost.h"

namespace {

// A default-constructed description already carries a name, a size and zero effects, so a caller
// that sets only one field keeps the other defaults; ClassName answers the base name here, not one
// of its own.
TEST(FCFontInfoTest, NewDescriptionIsTimesNewRomanTwelveWithoutEffects) {
    FCFontInfo info;
    EXPECT_STREQ("Times New Roman", info.GetName());
    EXPECT_EQ(12, info.GetSize());
    EXPECT_EQ(0, info.GetEffects());
    EXPECT_STREQ("__FCBase", info.ClassName());
}

// Every case expects the same three tags in the same order: the font tag always ends in 4096, the
// size is printed signed (-3), and the effects are printed unsigned, so 0x8000 comes out as 32768.
TEST(FCFontInfoTest, MakeEnigmaStringWritesFontSizeAndEffectTags) {
    struct Case {
        const char* name;
        short size;
        unsigned short effects;
        const char* text;
    };
    const Case cases[] = {
        {"Times New Roman", 12, 0, "^font(Times New Roman,4096)^size(12)^nfx(0)"},
        {"Arial", -3, 65535, "^font(Arial,4096)^size(-3)^nfx(65535)"},
        {"", 0, 1, "^font(,4096)^size(0)^nfx(1)"},
        {"Maestro", 32767, 0x8000, "^font(Maestro,4096)^size(32767)^nfx(32768)"},
    };
    for (const Case& c : cases) {
        FCFontInfo info;
        info.SetName(c.name);
        info.SetSize(c.size);
        info.SetEffects(c.effects);
        // Starting from non-empty text shows that the tags replace what the string held instead of
        // being appended to it.
        FCString text("replaced");
        info.MakeEnigmaString(&text);
        EXPECT_STREQ(c.text, text.GetCString());
    }
}

// Each case must survive writing and parsing unchanged: a high byte in the name, spaces at its
// ends, a caret inside it, the extreme sizes and all sixteen effect bits.
TEST(FCFontInfoTest, MakeEnigmaStringReadsBackAsTheSameDescription) {
    texttest::InstallFakeFontHost();
    struct Case {
        const char* name;
        short size;
        unsigned short effects;
    };
    const Case cases[] = {
        {"Times New Roman", 12, 0}, {"Arial", 10, 0x27}, {"Caf\xE9 Sans", -32768, 65535},
        {" spaced ", 1, 0x100},     {"a^b", 24, 2},
    };
    for (const Case& c : cases) {
        FCFontInfo info;
        info.SetName(c.name);
        info.SetSize(c.size);
        info.SetEffects(c.effects);
        FCString text;
        info.MakeEnigmaString(&text);
        std::unique_ptr<FCFontInfo> back(text.CreateLastFontInfo());
        EXPECT_STREQ(c.name, back->GetName());
        EXPECT_EQ(c.size, back->GetSize());
        EXPECT_EQ(c.effects, back->GetEffects());
        EXPECT_TRUE(info.IsIdenticalTo(back.get()));
    }
}

// From the cases, effect bits 0x01, 0x02, 0x04, 0x20, 0x40 and 0x80 make two descriptions differ,
// while 0x08, 0x10 and the whole high byte do not; names must match exactly, case and trailing
// spaces included.
TEST(FCFontInfoTest, IsIdenticalToComparesNameSizeAndSixEffectBits) {
    struct Case {
        const char* otherName;
        short otherSize;
        unsigned short otherEffects;
        bool identical;
    };
    // Against "Arial", size 10, effects 0.
    const Case cases[] = {
        {"Arial", 10, 0, true},      {"Arial", 10, 0x08, true},  {"Arial", 10, 0x10, true},
        {"Arial", 10, 0xFF00, true}, {"Arial", 10, 0x01, false}, {"Arial", 10, 0x02, false},
        {"Arial", 10, 0x04, false},  {"Arial", 10, 0x20, false}, {"Arial", 10, 0x40, false},
        {"Arial", 10, 0x80, false},  {"Arial", 11, 0, false},    {"arial", 10, 0, false},
        {"Arial ", 10, 0, false},
    };
    FCFontInfo base;
    base.SetName("Arial");
    base.SetSize(10);
    for (const Case& c : cases) {
        FCFontInfo other;
        other.SetName(c.otherName);
        other.SetSize(c.otherSize);
        other.SetEffects(c.otherEffects);
        EXPECT_EQ(c.identical, base.IsIdenticalTo(&other))
            << c.otherName << " " << c.otherSize << " " << c.otherEffects;
        EXPECT_EQ(c.identical, other.IsIdenticalTo(&base));
    }
    // A null description is answered with false rather than dereferenced.
    EXPECT_FALSE(base.IsIdenticalTo(nullptr));
}

TEST(FCFontInfoTest, SetNameKeepsAtMost255Bytes) {
    struct Case {
        size_t length;
        size_t kept;
    };
    // Lengths straddle the limit: 255 is kept whole, while 256 and 1000 are cut to their first 255
    // bytes.
    const Case cases[] = {{0, 0}, {1, 1}, {254, 254}, {255, 255}, {256, 255}, {1000, 255}};
    for (const Case& c : cases) {
        FCFontInfo info;
        info.SetName(std::string(c.length, 'z').c_str());
        EXPECT_EQ(std::string(c.kept, 'z'), info.GetName()) << c.length;
    }
    FCFontInfo info;
    // A null name leaves the current one in place.
    info.SetName(nullptr);
    EXPECT_STREQ("Times New Roman", info.GetName());
    // Passing the object's own buffer, or a pointer into it such as the tail after 6 bytes, means
    // SetName must cope with source and destination overlapping.
    info.SetName(info.GetName());
    EXPECT_STREQ("Times New Roman", info.GetName()) << "its own name";
    info.SetName(info.GetName() + 6);
    EXPECT_STREQ("New Roman", info.GetName()) << "a tail of its own name";
}

TEST(FCFontInfoTest, SetNameByIdAsksTheHostAndFallsBackToTimesNewRoman) {
    texttest::InstallFakeFontHost();
    struct Case {
        short number;
        std::string name;
    };
    const Case cases[] = {
        {texttest::kArialFont, "Arial"},
        {texttest::kNegativeFont, "Minus Two"},
        {texttest::kLongNameFont, texttest::LongFontName().substr(0, 255)},
        {42, "Times New Roman"},
    };
    for (const Case& c : cases) {
        FCFontInfo info;
        info.SetName("Previous");
        // Reset so each case checks only the host call its own SetNameByID made.
        texttest::LastFontCall() = {};
        // The fake host does not know number 42, so it fills the buffer with junk and answers 0;
        // the name must then become the default, neither the junk nor "Previous".
        info.SetNameByID(c.number);
        EXPECT_EQ(c.name, info.GetName()) << c.number;
        // Only the low 16 bits passed to the host are checked, so -2 must arrive there as 0xFFFE;
        // the long-name case expects the unterminated 256-byte answer cut to 255.
        EXPECT_EQ(static_cast<uint16_t>(c.number), texttest::LastFontCall().number & 0xFFFF);
        EXPECT_EQ(0x0F000200u, texttest::LastFontCall().version);
    }
}

}  // namespace
