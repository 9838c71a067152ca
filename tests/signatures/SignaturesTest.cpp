// Key signatures decoded from the host's key value, and time signatures written as fractions.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/score/FCKeySignature.h"
#include "framework/score/FCTimeSignature.h"
#include "framework/text/FCString.h"

namespace {

// The signed count is stored as two's complement in the low byte: Major(-1) is 0x00FF and Major(2)
// is 0x0002.
constexpr uint16_t Major(int accidentals) {
    return static_cast<uint16_t>(static_cast<uint8_t>(accidentals));
}
// Same low byte as Major, with bit 8 added to mark minor: Minor(-1) is 0x01FF.
constexpr uint16_t Minor(int accidentals) {
    return static_cast<uint16_t>(0x0100 | static_cast<uint8_t>(accidentals));
}

// The string is preset to "stale", so the cases that expect "" show that MakeString replaces the
// text rather than appending to it.
std::string Name(const FCKeySignature& key) {
    FCString text;
    text.SetCString("stale");
    key.MakeString(&text);
    return text.GetCString();
}

struct KeyCase {
    uint16_t value;
    int sharps;
    int flats;
    int root;
    int relation;
    int absolute;
    const char* name;
};

TEST(FCKeySignatureTest, KeyValuesDecodeIntoCountsRootsAndNames) {
    // Root indexes count letters from A (C = 2, G = 6). For minor keys, the absolute index is the
    // relation index plus 5, modulo 7: for d minor, 3 + 5 = 8 becomes 1. Values the encoding does
    // not cover give -1 everywhere and an empty name.
    const KeyCase cases[] = {
        {Major(0), 0, 0, 2, 0, 0, "C major"},       {Minor(0), 0, 0, 0, 0, 5, "a minor"},
        {Major(1), 1, 0, 6, 4, 4, "G major"},       {Major(-1), 0, 1, 5, 3, 3, "F major"},
        {Minor(-1), 0, 1, 3, 3, 1, "d minor"},      {Major(-2), 0, 2, 1, 6, 6, "B flat major"},
        {Minor(3), 3, 0, 5, 5, 3, "f sharp minor"}, {Major(5), 5, 0, 1, 6, 6, "B major"},
        {Major(6), 6, 0, 5, 3, 3, "F sharp major"}, {Major(7), 7, 0, 2, 0, 0, "C sharp major"},
        {Minor(7), 7, 0, 0, 0, 5, "a sharp minor"}, {Major(-7), 0, 7, 2, 7, 7, "C flat major"},
        {Minor(-7), 0, 7, 0, 7, 5, "a flat minor"}, {Major(-6), 0, 6, 6, 4, 4, "G flat major"},
        {0x0200, -1, -1, -1, -1, -1, ""},           {0x4000, -1, -1, -1, -1, -1, ""},
        {0xFFFF, -1, -1, -1, -1, -1, ""},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "key value 0x" << c.value);
        FCKeySignature key(c.value);
        EXPECT_EQ(key.CalcSharps(), c.sharps);
        EXPECT_EQ(key.CalcFlats(), c.flats);
        EXPECT_EQ(key.CalcScaleRootIndex(), c.root);
        EXPECT_EQ(key.CalcRootRelationIndex(), c.relation);
        EXPECT_EQ(key.CalcRootRelationAbsoluteIndex(), c.absolute);
        EXPECT_EQ(Name(key), c.name);
    }
}

TEST(FCKeySignatureTest, LettersAreSharpedAndFlattedInTheOrderOfAccidentals) {
    // Each entry is the sharp count at which letter A..G becomes sharp: F is first (index 5 has 1)
    // and B is last (index 1 has 7). flatPlace follows the reverse order, with B first.
    const int sharpPlace[7] = {5, 7, 2, 4, 6, 1, 3};  // A to G
    const int flatPlace[7] = {3, 1, 6, 4, 2, 7, 5};
    for (int count = 0; count <= 7; ++count) {
        FCKeySignature sharps(Major(count));
        FCKeySignature flats(Major(-count));
        for (int letter = 0; letter < 7; ++letter) {
            EXPECT_EQ(sharps.IsSharpNote(letter), count >= sharpPlace[letter]) << count << letter;
            EXPECT_EQ(flats.IsFlatNote(letter), count >= flatPlace[letter]) << count << letter;
            EXPECT_FALSE(sharps.IsFlatNote(letter));
            EXPECT_FALSE(flats.IsSharpNote(letter));
        }
    }
    // Letter indexes outside 0..6 are never sharp or flat, even in the seven-accidental keys.
    FCKeySignature all(Major(7));
    EXPECT_FALSE(all.IsSharpNote(7));
    EXPECT_FALSE(all.IsSharpNote(-1));
    FCKeySignature allFlats(Major(-7));
    EXPECT_FALSE(allFlats.IsFlatNote(-1));
    EXPECT_FALSE(allFlats.IsFlatNote(7));
    FCKeySignature odd(0x0203);
    EXPECT_FALSE(odd.IsSharpNote(5)) << "a non-standard key has no accidentals";
}

TEST(FCKeySignatureTest, IdenticalKeysAgreeOnModeRootAndAccidentals) {
    struct Case {
        uint16_t a;
        uint16_t b;
        bool identical;
    };
    // Mode and count must both match. Two values outside the encoding count as identical to each
    // other but not to C major.
    const Case cases[] = {
        {Major(2), Major(2), true},   {Major(2), Minor(2), false}, {Major(2), Major(3), false},
        {Major(0), Major(7), false},  {0x0200, 0x4000, true},      {0x0200, Major(0), false},
        {Minor(-7), Minor(-7), true},
    };
    for (const Case& c : cases) {
        FCKeySignature a(c.a);
        FCKeySignature b(c.b);
        EXPECT_EQ(a.IsIdentical(&b), c.identical) << std::hex << c.a << " " << c.b;
    }
    FCKeySignature key;
    // A null key compares as not identical.
    EXPECT_FALSE(key.IsIdentical(static_cast<FCKeySignature*>(nullptr)));
}

// Tag 0 and LoadFirst false show the key is built from a value rather than read from the host, and
// its two-byte payload is the key value itself.
TEST(FCKeySignatureTest, IsNeverLoadedAndClonesItsKeyValueIntoItsOwnField) {
    FCKeySignature key(Minor(3));
    EXPECT_EQ(key.Tag(), 0u);
    EXPECT_FALSE(key.LoadFirst());
    EXPECT_EQ(key.DataSizeLoad(), 2);
    EXPECT_STREQ(key.ClassName(), "FCKeySignature");

    std::unique_ptr<__FCBaseData> fresh(key.CreateObject());
    EXPECT_EQ(static_cast<FCKeySignature*>(fresh.get())->GetKeyValue(), 0);

    std::unique_ptr<__FCBaseData> clone(key.CreateClone());
    auto* copy = static_cast<FCKeySignature*>(clone.get());
    EXPECT_EQ(copy->GetKeyValue(), Minor(3));
    EXPECT_EQ(copy->GetDataSize(), 2);
    // The clone's data pointer is the address its own Allocate returns, so it refers to the
    // clone's own field and not to the original's.
    EXPECT_EQ(copy->GetDataPointer(), copy->Allocate());
}

TEST(FCTimeSignatureTest, WritesBeatsOverTheBeatValueWithDottedBeatsAsCompoundTime) {
    struct Case {
        int16_t beats;
        int16_t duration;
        const char* text;
    };
    const Case cases[] = {
        {2, 1536, "6/8"}, {4, 1024, "4/4"}, {3, 2048, "3/2"}, {3, 768, "9/16"},
        {0, 1024, "???"}, {4, 0, "???"},    {1, 4096, "1/1"}, {12, 512, "12/8"},
    };
    for (const Case& c : cases) {
        FCTimeSignature time(c.beats, c.duration);
        FCString text;
        text.SetCString("stale");
        time.MakeString(&text);
        EXPECT_STREQ(text.GetCString(), c.text) << c.beats << " of " << c.duration;
    }
}

}  // namespace
