// Measure number regions: both record layouts, the displayed number in every numbering style,
// the bounds of the stored texts and numbers, and the collection's lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/score/FCMeasureNumberRegion.h"
#include "framework/text/FCString.h"
#include "tests/score/ScoreTestSupport.h"

namespace {

using refhost::MeasureNumberRegionSpec;
using scoretest::FrameworkVersionScope;
using scoretest::ItemKey;
using scoretest::WordAt;

// Turns an FCString into std::string, so failed comparisons print readable text.
std::string Text(FCString& text) {
    return text.GetCString();
}

class FCMeasureNumberRegionTest : public scoretest::ScoreFixture {
protected:
    void SetUp() override {
        ScoreFixture::SetUp();
        MakeScore(1, 8);
    }
    // A region object with the given settings, loaded from the document.
    std::unique_ptr<FCMeasureNumberRegion> Region(const MeasureNumberRegionSpec& spec) {
        // The document returns the new region's item number, which must be nonzero for Load to
        // find it.
        const int item = doc().AddMeasureNumberRegion(spec);
        EXPECT_NE(item, 0);
        std::unique_ptr<FCMeasureNumberRegion> region(new FCMeasureNumberRegion());
        EXPECT_TRUE(region->Load(static_cast<unsigned short>(item)));
        return region;
    }
    static MeasureNumberRegionSpec Spec(int start, int end, int number, char first, int base,
                                        bool countFromOne, bool doubleUp) {
        MeasureNumberRegionSpec spec;
        spec.startMeasure = start;
        spec.endMeasure = end;
        spec.startNumber = number;
        spec.startChar = first;
        spec.base = base;
        spec.countFromOne = countFromOne;
        spec.doubleUp = doubleUp;
        return spec;
    }
    std::string Displayed(FCMeasureNumberRegion& region, int measure) {
        // Starting from "unchanged" shows whether GetDisplayedNumber wrote to the string at all.
        FCString text("unchanged");
        region.GetDisplayedNumber(measure, &text);
        return Text(text);
    }
};

TEST_F(FCMeasureNumberRegionTest, EachFrameworkVersionUsesItsOwnLayoutOffsetsAndSize) {
    // The end is set to 10 and the start number to 5. The stored words below hold 11 and 4: one
    // more than the end and one less than the start number.
    MeasureNumberRegionSpec spec = Spec(3, 10, 5, 'a', 26, false, true);
    spec.prefix = "pre";
    spec.suffix = "post";
    doc().AddMeasureNumberRegion(spec);
    // Versions below 0x0F000000 use an 88-byte record read under 0x0A000000. From 0x0F000000 on,
    // the record is 196 bytes read under 0x0F000200. The other fields are byte offsets of each
    // field in that record.
    struct Case {
        uint32_t version;
        int size;
        uint32_t enigmaVersion;
        int start, end, startChar, base, number, prefix, suffix, options;
    } cases[] = {
        {0x0A000000, 88, 0x0A000000, 6, 8, 12, 14, 16, 22, 46, 82},
        {0x0F000200, 196, 0x0F000200, 132, 134, 136, 138, 140, 142, 166, 190},
        // The new layout from 0x0F000000 on: at it and one step either side.
        {0x0EFFFFFF, 88, 0x0A000000, 6, 8, 12, 14, 16, 22, 46, 82},
        {0x0F000000, 196, 0x0F000200, 132, 134, 136, 138, 140, 142, 166, 190},
        {0x0F000001, 196, 0x0F000200, 132, 134, 136, 138, 140, 142, 166, 190},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version);
        // The scope sets the framework version for this iteration and restores it on exit.
        FrameworkVersionScope version(c.version);
        FCMeasureNumberRegion region;
        EXPECT_EQ(region.DataSizeLoad(), c.size);
        EXPECT_EQ(region.EnigmaVersion(), c.enigmaVersion);
        ASSERT_TRUE(region.Load(1));
        EXPECT_EQ(region.GetDataSize(), c.size);
        // The store logs the version each read was made under, so the last call shows which layout
        // was asked for.
        EXPECT_EQ(store().Calls().back().version, c.enigmaVersion);
        const void* bytes = region.GetDataPointer();
        EXPECT_EQ(WordAt(bytes, c.start), 3);
        EXPECT_EQ(WordAt(bytes, c.end), 11);
        EXPECT_EQ(WordAt(bytes, c.startChar), 'a');
        EXPECT_EQ(WordAt(bytes, c.base), 26);
        EXPECT_EQ(WordAt(bytes, c.number), 4);
        EXPECT_STREQ(static_cast<const char*>(bytes) + c.prefix, "pre");
        EXPECT_STREQ(static_cast<const char*>(bytes) + c.suffix, "post");
        // For this spec's flags (double up set, count from one clear), the options byte holds
        // 0x20.
        EXPECT_EQ(static_cast<const uint8_t*>(bytes)[c.options], 0x20);
        EXPECT_EQ(region.GetStartMeasure(), 3);
        EXPECT_EQ(region.GetEndMeasure(), 10);
        EXPECT_EQ(region.GetStartNumber(), 5);
        EXPECT_TRUE(region.GetDoubleUp());
        EXPECT_FALSE(region.GetCountFromOne());
        FCString prefix;
        region.GetPrefix(&prefix);
        EXPECT_EQ(Text(prefix), "pre");
    }
}

TEST_F(FCMeasureNumberRegionTest, ARegionSavedInTheOldLayoutKeepsTheNewLayoutsOtherBytes) {
    doc().AddMeasureNumberRegion(Spec(1, 4, 1, '0', 10, true, false));
    std::vector<uint8_t> stored = store().Get(FCMeasureNumberRegion::kTag, ItemKey(1));
    stored[0] = 0x5A;  // a byte only the new layout's other fields hold
    stored[100] = 0x6B;
    store().Put(FCMeasureNumberRegion::kTag, ItemKey(1), stored);
    {
        // Under the old version the save writes only the fields that the 88-byte layout maps.
        FrameworkVersionScope version(0x0A000000);
        FCMeasureNumberRegion region;
        ASSERT_TRUE(region.Load(1));
        region.SetEndMeasure(6);
        region.SetPrefix("m");
        ASSERT_TRUE(region.Save());
    }
    FCMeasureNumberRegion region;
    ASSERT_TRUE(region.Load(1));
    EXPECT_EQ(region.GetEndMeasure(), 6);
    FCString prefix;
    region.GetPrefix(&prefix);
    EXPECT_EQ(Text(prefix), "m");
    const std::vector<uint8_t> after = store().Get(FCMeasureNumberRegion::kTag, ItemKey(1));
    // Bytes 0 and 100 survive, so the old-layout save merged its fields into the stored record
    // rather than replacing it.
    EXPECT_EQ(after[0], 0x5A);
    EXPECT_EQ(after[100], 0x6B);
}

TEST_F(FCMeasureNumberRegionTest, ALoadAfterAChangeOfVersionUsesTheCurrentBuffer) {
    doc().AddMeasureNumberRegion(Spec(2, 5, 1, '0', 10, true, false));
    FCMeasureNumberRegion region;
    {
        FrameworkVersionScope version(0x0A000000);
        // Loaded under the old version, the buffer holds the 88-byte layout.
        ASSERT_TRUE(region.Load(1));
    }
    EXPECT_FALSE(region.Save()) << "bytes of the old layout are not saved as the new one";
    // Reloading under the current version gives the 196-byte buffer, after which Save succeeds.
    ASSERT_TRUE(region.Load(1));
    EXPECT_EQ(region.GetDataSize(), 196);
    EXPECT_EQ(region.GetEndMeasure(), 5);
    EXPECT_TRUE(region.Save());
}

TEST_F(FCMeasureNumberRegionTest, EndMeasureIsStoredPlusOneWithoutWrapping) {
    FCMeasureNumberRegion region;
    region.SetStartMeasure(1);
    region.SetEndMeasure(10);
    // Allocate gives the buffer without loading it. Offset 134 is the end word of the new layout,
    // holding 11 for an end of 10.
    EXPECT_EQ(WordAt(region.Allocate(), 134), 11);
    EXPECT_EQ(region.GetEndMeasure(), 10);
    // 10 lies in 1..10; 11 and 0 fall outside.
    EXPECT_TRUE(region.ContainsMeasure(10));
    EXPECT_FALSE(region.ContainsMeasure(11));
    EXPECT_FALSE(region.ContainsMeasure(0));

    // The stored word is signed; only the last measure 32767, whose plus 1 wraps to -32768,
    // is read back from that one stored value.
    struct Case {
        int end;
        int16_t stored;
    } cases[] = {
        {32767, INT16_MIN}, {32766, 32767}, {0, 1}, {-1, 0}, {-2, -1}, {-3, -2}, {-32768, -32767},
    };
    // Each end is stored plus one: -1 becomes 0 and -3 becomes -2. 32767 plus one wraps to
    // INT16_MIN, yet the getter still reads back 32767.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        region.SetEndMeasure(c.end);
        EXPECT_EQ(static_cast<int16_t>(WordAt(region.Allocate(), 134)), c.stored);
        EXPECT_EQ(region.GetEndMeasure(), c.end);
    }
    region.SetEndMeasure(32767);
    EXPECT_TRUE(region.ContainsMeasure(32767));
    EXPECT_FALSE(region.ContainsMeasure(32768));
    // Both values lie outside 16 bits and are ignored, so the end stays 32767.
    region.SetEndMeasure(-32769);
    region.SetEndMeasure(32768);
    EXPECT_EQ(region.GetEndMeasure(), 32767) << "measures past 16 bits are ignored";

    // A stored word the host wrote: 0xFFFF is -1, the end measure -2 (the region holds none).
    region.SetStartMeasure(1);
    const uint16_t negative = 0xFFFF;
    std::memcpy(static_cast<uint8_t*>(region.Allocate()) + 134, &negative, sizeof negative);
    EXPECT_EQ(region.GetEndMeasure(), -2);
    // With start 1 and end -2, measure 1 is above the end.
    EXPECT_FALSE(region.ContainsMeasure(1));
}

TEST_F(FCMeasureNumberRegionTest, DisplayedNumbersInEveryStyle) {
    // Without count from one, the value is lowered by one before conversion. Measure 27 from start
    // 1 gives 26 = 1*26+0, so 'b' then 'a'; measure 53 gives 52, so 'c' 'a'; start -1 gives -2, so
    // "-c". With count from one, measure 1 shows 'b'. Doubled, 26 has quotient 1, so 'a' twice. In
    // base 1, 3 has quotient 3, so 'i' four times.
    struct Case {
        const char* what;
        char first;
        int base;
        bool countFromOne, doubleUp;
        int startNumber, measure;
        const char* shown;
    } cases[] = {
        {"decimal first", '0', 10, true, false, 1, 1, "1"},
        {"decimal twelfth", '0', 10, true, false, 1, 12, "12"},
        {"decimal from 100", '0', 10, true, false, 100, 3, "102"},
        {"letters first", 'a', 26, false, false, 1, 1, "a"},
        {"letters 26", 'a', 26, false, false, 1, 26, "z"},
        {"letters 27", 'a', 26, false, false, 1, 27, "ba"},
        {"letters 53", 'a', 26, false, false, 1, 53, "ca"},
        {"doubled 27", 'a', 26, false, true, 1, 27, "aa"},
        {"doubled 53", 'a', 26, false, true, 1, 53, "aaa"},
        {"letters counted from one", 'a', 26, true, false, 1, 1, "b"},
        {"negative decimal", '0', 10, true, false, -12, 1, "-12"},
        {"negative letters", 'a', 26, false, false, -1, 1, "-c"},
        // Doubled up, the character is written quotient plus one times: none for a quotient
        // of -1 or below (truncated toward zero), at exactly -base and one step either side.
        {"doubled, quotient 0 below zero", 'a', 26, true, true, -25, 1, "-z"},
        {"doubled, quotient -1 writes nothing", 'a', 26, true, true, -26, 1, ""},
        {"doubled, quotient -1 below -base", 'a', 26, true, true, -27, 1, ""},
        {"doubled, quotient -2 writes nothing", 'a', 26, false, true, -52, 1, ""},
        {"zero", '0', 10, true, false, 0, 1, "0"},
        {"base 1 tally when doubled", 'i', 1, true, true, 3, 1, "iiii"},
        {"base 1 positional is decimal", '0', 1, true, false, 7, 1, "7"},
        {"base 0 positional is decimal", 'a', 0, true, false, 7, 1, "7"},
        {"base 0 doubled is decimal", 'a', 0, true, true, 7, 1, "7"},
        {"negative base is decimal", 'a', -3, true, false, 7, 1, "7"},
        {"start number past 16 bits", '0', 10, true, false, 32768, 8, "32775"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FCMeasureNumberRegion region;
        region.SetStartMeasure(1);
        region.SetEndMeasure(100);
        region.SetStartChar(c.first);
        region.SetBase(static_cast<short>(c.base));
        region.SetCountFromOne(c.countFromOne);
        region.SetDoubleUp(c.doubleUp);
        region.SetStartNumber(c.startNumber);
        EXPECT_EQ(region.GetStartNumber(), c.startNumber);
        // 32768 reads back as set, because lowered by one it fits the signed word as 32767.
        EXPECT_EQ(Displayed(region, c.measure), c.shown);
    }
}

TEST_F(FCMeasureNumberRegionTest, StartNumbersTheRecordCannotHoldAreIgnored) {
    FCMeasureNumberRegion region;
    // The record holds the start number less one in a signed 16-bit word. 32769 would need 32768
    // and -32768 would need -32769, so both are ignored and 5 stays; -32767 needs -32768 and is
    // kept.
    region.SetStartNumber(5);
    region.SetStartNumber(32769);
    region.SetStartNumber(-32768);
    EXPECT_EQ(region.GetStartNumber(), 5);
    region.SetStartNumber(-32767);
    EXPECT_EQ(region.GetStartNumber(), -32767);
}

TEST_F(FCMeasureNumberRegionTest, MeasuresOutsideTheRegionLeaveTheStringAndGiveNoString) {
    auto region = Region(Spec(3, 5, 1, '0', 10, true, false));
    EXPECT_EQ(Displayed(*region, 2), "unchanged");
    EXPECT_EQ(Displayed(*region, 6), "unchanged");
    // 65539 is not cut to 16 bits, where it would be measure 3; it stays outside the region.
    EXPECT_EQ(Displayed(*region, 3 + 65536), "unchanged");
    EXPECT_EQ(region->CreateDisplayedString(6), nullptr);
    // Measure 5 is the third measure from 3, counted from 1, so it shows 3.
    EXPECT_EQ(Displayed(*region, 5), "3");
}

TEST_F(FCMeasureNumberRegionTest, DisplayedStringIsPrefixNumberAndSuffix) {
    MeasureNumberRegionSpec spec = Spec(2, 2, 12, '0', 10, true, false);
    spec.prefix = "X";
    spec.suffix = "a";
    auto region = Region(spec);
    // The caller owns the created string; unique_ptr frees it.
    std::unique_ptr<FCString> text(region->CreateDisplayedString(2));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Text(*text), "X12a");
}

TEST_F(FCMeasureNumberRegionTest, TextsWithoutANulStopAtTheirField) {
    // Prefix 24 bytes in both layouts; suffix 24 bytes (166 to 189) in the new layout and 36
    // (46 to 81) in the old one, each followed by the next field.
    struct Case {
        uint32_t version;
        int prefix, prefixSize, suffix, suffixSize;
    } cases[] = {
        {0x0F000200, 142, 24, 166, 24},
        {0x0A000000, 22, 24, 46, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffixSize);
        FrameworkVersionScope version(c.version);
        FCMeasureNumberRegion region;
        auto* bytes = static_cast<uint8_t*>(region.Allocate());
        std::memset(bytes + c.prefix, 'p', c.prefixSize);  // prefix field full, no NUL
        std::memset(bytes + c.suffix, 's', c.suffixSize);  // suffix field full, no NUL
        bytes[c.suffix + c.suffixSize] = 'o';              // the options byte right after it
        FCString prefix;
        FCString suffix;
        region.GetPrefix(&prefix);
        region.GetSuffix(&suffix);
        // Full fields with no NUL are read up to their own size and no further.
        EXPECT_EQ(Text(prefix), std::string(c.prefixSize, 'p'));
        EXPECT_EQ(Text(suffix), std::string(c.suffixSize, 's'));

        // The longest text a field keeps is its size less the NUL: at that length, one longer
        // and one shorter.
        for (const int length : {c.suffixSize - 2, c.suffixSize - 1, c.suffixSize}) {
            region.SetSuffix(std::string(length, 'x').c_str());
            region.GetSuffix(&suffix);
            EXPECT_EQ(Text(suffix), std::string(std::min(length, c.suffixSize - 1), 'x'))
                << length;
            EXPECT_EQ(bytes[c.suffix + c.suffixSize], 'o') << "the next field is not touched";
        }
        for (const int length : {c.prefixSize - 2, c.prefixSize - 1, c.prefixSize}) {
            region.SetPrefix(std::string(length, 'y').c_str());
            region.GetPrefix(&prefix);
            EXPECT_EQ(Text(prefix), std::string(std::min(length, c.prefixSize - 1), 'y'))
                << length;
            // The suffix loop last wrote 'x' into the suffix field, which starts right after the
            // prefix field: 142+24 is 166 and 22+24 is 46.
            EXPECT_EQ(bytes[c.prefix + c.prefixSize], 'x') << "the suffix field is not touched";
        }
    }
}

TEST_F(FCMeasureNumberRegionTest, CloneOfARegionWithoutARecordHoldsNone) {
    FCMeasureNumberRegion empty;
    std::unique_ptr<__FCBaseData> clone(empty.CreateClone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetDataSize(), 0);
    // A clone with no record has nothing to save.
    EXPECT_FALSE(clone->Save());

    auto region = Region(Spec(1, 3, 4, '0', 10, true, false));
    std::unique_ptr<__FCBaseData> copy(region->CreateClone());
    EXPECT_EQ(copy->GetDataSize(), 196);
    EXPECT_EQ(std::memcmp(copy->GetDataPointer(), region->GetDataPointer(), 196), 0);
    // The copy reads back start number 4 from its copied bytes.
    EXPECT_EQ(static_cast<FCMeasureNumberRegion*>(copy.get())->GetStartNumber(), 4);
}

// ---- The collection ----------------------------------------------------------------------------

TEST_F(FCMeasureNumberRegionTest, CalcMeasureNumberUsesTheFirstRegionThatHoldsTheWholeMeasure) {
    FCMeasureNumberRegions regions;
    FCString text;
    // With no regions loaded, the index is -1 and the text is the plain measure number.
    EXPECT_EQ(regions.CalcMeasureNumber(7, &text), -1);
    EXPECT_EQ(Text(text), "7");

    doc().AddMeasureNumberRegion(Spec(1, 10, 1, '0', 10, true, false));
    MeasureNumberRegionSpec letters = Spec(5, 6, 1, 'a', 26, false, false);
    letters.prefix = "P";
    doc().AddMeasureNumberRegion(letters);
    regions.LoadAll();
    ASSERT_EQ(regions.GetCount(), 2);
    EXPECT_STREQ(regions.ClassName(), "FCMeasureNumberRegions");
    struct Case {
        int measure;
        int index;
        const char* shown;
    } cases[] = {{1, 0, "1"}, {6, 0, "6"}, {11, -1, "11"}, {65537, -1, "65537"}, {-3, -1, "-3"}};
    for (const Case& c : cases) {
        EXPECT_EQ(regions.CalcMeasureNumber(c.measure, &text), c.index) << c.measure;
        EXPECT_EQ(Text(text), c.shown);
    }
    // With region 0 moved to start at 7, measure 6 is only in the letters region, which starts at
    // 5 without count from one. Measure 6 is its second measure, so the value is 1, shown as 'b'.
    regions.GetItemAt(0)->SetStartMeasure(7);
    EXPECT_EQ(regions.CalcMeasureNumber(6, &text), 1);
    EXPECT_EQ(Text(text), "b") << "no prefix";
}

}  // namespace
