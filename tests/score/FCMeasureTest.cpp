// Measure records: flag words, barlines, positioning, signature display, the key signature,
// clones and loading a region. (The reference host's own measure records: tests/refhost.)
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/regions/FCMusicRegion.h"
#include "framework/score/FCKeySignature.h"
#include "framework/score/FCMeasure.h"
#include "tests/score/ScoreTestSupport.h"

namespace {

using scoretest::FrameworkVersionScope;
using scoretest::ItemKey;
using scoretest::PutWord;
using scoretest::WordAt;

// The fixture starts every test from the score MakeScore(1, 6) builds; the tests load measures 1
// to 5 from it, and Loaded rewrites measure 1 before each load.
class FCMeasureTest : public scoretest::ScoreFixture {
protected:
    void SetUp() override {
        ScoreFixture::SetUp();
        MakeScore(1, 6);
    }
    // Measure 1 with the three flag words and the key value set as given.
    std::unique_ptr<FCMeasure> Loaded(uint16_t aux, uint16_t me, uint16_t news, uint16_t key = 0) {
        std::vector<uint8_t> bytes = doc().MeasureRecord(1);
        // Offsets are in bytes: the key value sits at byte 2, aux at 8, me at 10 and news at 16,
        // the same offsets the tests read back with WordAt. Every word not named here keeps the
        // document's own value.
        PutWord(bytes.data(), 2, key);
        PutWord(bytes.data(), 8, aux);
        PutWord(bytes.data(), 10, me);
        PutWord(bytes.data(), 16, news);
        // The patched bytes must be in the store before Load, which reads measure 1's record from
        // there.
        store().Put(FCMeasure::kTag, ItemKey(1), bytes);
        std::unique_ptr<FCMeasure> measure(new FCMeasure());
        // EXPECT rather than ASSERT: a failed load still hands back the measure, and the caller's
        // own checks then fail.
        EXPECT_TRUE(measure->Load(1));
        return measure;
    }
    const uint8_t* Bytes(FCMeasure& measure) {
        return static_cast<const uint8_t*>(measure.GetDataPointer());
    }
};

TEST_F(FCMeasureTest, BarlineNibblesReadAsTheirStyleAndSevenOrMoreReadAsZero) {
    for (int nibble = 0; nibble < 16; ++nibble) {
        SCOPED_TRACE(nibble);
        // The style is bits 4 to 7 of the me word (right) and the news word (left), and the
        // surrounding 0x0A0F bits must be masked off. Nibble 3 gives 0x0A3F and reads 3; nibble 9
        // gives 0x0A9F and reads 0.
        const int expected = nibble <= 6 ? nibble : 0;
        auto measure = Loaded(0, static_cast<uint16_t>(0x0A0F | (nibble << 4)),
                              static_cast<uint16_t>(0x0A0F | (nibble << 4)));
        EXPECT_EQ(measure->GetBarline(), expected);
        EXPECT_EQ(measure->GetLeftBarline(), expected);
    }
}

TEST_F(FCMeasureTest, BarlineSettersStoreValidStylesInTheirNibbleOnly) {
    struct Case {
        int style;
        uint16_t me;  // me word after SetBarline from 0xFFFF
        bool accepted;
    } cases[] = {
        {0, 0xFF0F, true},  {3, 0xFF3F, true},   {6, 0xFF6F, true},
        {7, 0xFFFF, false}, {-1, 0xFFFF, false}, {16, 0xFFFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        auto measure = Loaded(0, 0xFFFF, 0xFFFF);
        // The mask starts at 0x1234, so the check proves that _GetBarlineMask writes 0 for a
        // rejected style instead of leaving the old value.
        unsigned short mask = 0x1234;
        EXPECT_EQ(measure->_GetBarlineMask(c.style, &mask), c.accepted);
        // An accepted mask is the style itself, unshifted; the setters then place it in bits 4 to
        // 7.
        EXPECT_EQ(mask, c.accepted ? c.style : 0);
        measure->SetBarline(c.style);
        measure->SetLeftBarline(c.style);
        // From 0xFFFF only bits 4 to 7 change: style 3 leaves 0xFF3F, and styles 7, -1 and 16
        // leave both words at 0xFFFF.
        EXPECT_EQ(WordAt(Bytes(*measure), 10), c.me);
        EXPECT_EQ(WordAt(Bytes(*measure), 16), c.me);
    }
}

TEST_F(FCMeasureTest, SignatureDisplayStatesUseTheAuxBitFirstAndIgnoreOtherValues) {
    auto measure = Loaded(0, 0, 0);
    measure->SetKeySignatureDisplay(1);
    EXPECT_EQ(WordAt(Bytes(*measure), 10), 0x0800);
    measure->SetKeySignatureDisplay(2);
    EXPECT_EQ(WordAt(Bytes(*measure), 8), 0x0020);
    EXPECT_EQ(WordAt(Bytes(*measure), 10), 0x0000) << "only the aux bit is left";
    EXPECT_EQ(measure->GetKeySignatureDisplay(), 2);
    measure->SetKeySignatureDisplay(3);
    EXPECT_EQ(measure->GetKeySignatureDisplay(), 2) << "an unknown state changes nothing";
    measure->SetTimeSignatureDisplay(1);
    EXPECT_EQ(WordAt(Bytes(*measure), 10), 0x0400);
    EXPECT_EQ(measure->GetTimeSignatureDisplay(), 1);
    measure->SetTimeSignatureDisplay(0);
    measure->SetKeySignatureDisplay(0);
    EXPECT_EQ(WordAt(Bytes(*measure), 8), 0);
    EXPECT_EQ(WordAt(Bytes(*measure), 10), 0);

    // Aux 0x0030 includes the key's aux bit 0x0020, and me 0x0C00 holds both me bits 0x0800 and
    // 0x0400. The getters look at the aux word first, so each reads 2.
    auto both = Loaded(0x0030, 0x0C00, 0);
    EXPECT_EQ(both->GetKeySignatureDisplay(), 2) << "both bits set read as 2";
    EXPECT_EQ(both->GetTimeSignatureDisplay(), 2);
}

TEST_F(FCMeasureTest, PositioningCodesMapToModesAndBackKeepingTheOtherAuxBits) {
    // Only the low three bits of aux form the code: 0 reads as mode 1, 4 as mode 0, and every
    // other code as mode 2. The 0xFFF8 above them must not change the result.
    const int modes[8] = {1, 2, 2, 2, 0, 2, 2, 2};
    for (int code = 0; code < 8; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Loaded(static_cast<uint16_t>(0xFFF8 | code), 0, 0)->GetPositioningNotesMode(),
                  modes[code]);
    }
    // Starting from 0xFFFB (code 3), mode 0 writes code 4, mode 1 code 0 and mode 2 code 6. Mode 3
    // is not a mode and leaves 0xFFFB; bits 3 to 15 stay set throughout.
    const std::pair<int, uint16_t> stores[] = {{0, 0xFFFC}, {1, 0xFFF8}, {2, 0xFFFE}, {3, 0xFFFB}};
    for (const auto& s : stores) {
        auto measure = Loaded(0xFFFB, 0, 0);
        measure->SetPositioningNotesMode(s.first);
        EXPECT_EQ(WordAt(Bytes(*measure), 8), s.second) << "mode " << s.first;
    }
}

TEST_F(FCMeasureTest, FullStaffNamesAreOnlyForFrameworkVersionsFrom0x10000000) {
    {
        // Below 0x10000000 the full-names bit 0x0800 of aux is neither written nor read, even when
        // the record already holds it.
        FrameworkVersionScope version(0x0F000200);
        auto measure = Loaded(0, 0, 0);
        measure->SetShowFullNames(true);
        EXPECT_EQ(WordAt(Bytes(*measure), 8), 0);
        auto set = Loaded(0x0800, 0, 0);
        EXPECT_FALSE(set->GetShowFullNames());
    }
    FrameworkVersionScope version(0x10000000);
    auto measure = Loaded(0, 0, 0);
    measure->SetShowFullNames(true);
    EXPECT_EQ(WordAt(Bytes(*measure), 8), 0x0800);
    EXPECT_TRUE(measure->GetShowFullNames());
    measure->SetShowFullNames(false);
    EXPECT_FALSE(measure->GetShowFullNames());
}

TEST_F(FCMeasureTest, FullStaffNamesStartExactlyAtFrameworkVersion0x10000000) {
    struct Case {
        uint32_t version;
        bool used;
    } cases[] = {{0x0FFFFFFE, false}, {0x0FFFFFFF, false}, {0x10000000, true}, {0x10000001, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version);
        FrameworkVersionScope version(c.version);
        auto measure = Loaded(0, 0, 0);
        measure->SetShowFullNames(true);
        EXPECT_EQ(WordAt(Bytes(*measure), 8), c.used ? 0x0800 : 0);
        auto set = Loaded(0x0800, 0, 0);
        EXPECT_EQ(set->GetShowFullNames(), c.used);
    }
}

TEST_F(FCMeasureTest, KeySignatureIsOwnedAndFollowsTheRecordOnEveryCall) {
    FCMeasure empty;
    EXPECT_EQ(empty.GetKeySignature(), nullptr) << "no record, no key object";

    auto measure = Loaded(0, 0, 0, 0x0103);
    FCKeySignature* key = measure->GetKeySignature();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetKeyValue(), 0x0103);
    measure->SetKeyValue(0x00FE);
    // The same pointer comes back after SetKeyValue and reports 0x00FE. The measure keeps one key
    // object, which the test never deletes, and that object follows the record rather than a value
    // taken at load.
    EXPECT_EQ(measure->GetKeySignature(), key);
    EXPECT_EQ(key->GetKeyValue(), 0x00FE);
}

TEST_F(FCMeasureTest, SettersWithoutARecordWriteNothing) {
    FCMeasure measure;
    measure.SetBarline(2);
    measure.SetLeftBarline(2);
    measure.SetKeySignatureDisplay(1);
    measure.SetPositioningNotesMode(2);
    measure.SetKeyValue(3);
    measure._SetAuxFlag(0xFFFF, true);
    EXPECT_EQ(measure.GetDataPointer(), nullptr);
    EXPECT_EQ(measure.GetBarline(), 0);
    EXPECT_FALSE(measure.Save());
}

TEST_F(FCMeasureTest, CloneOfAMeasureWithoutARecordCannotOverwriteARealOne) {
    // Measure 2 gets a nonzero key first so that its record differs from blank; any write of the
    // empty clone over it would then show in the final comparison.
    const std::vector<uint8_t> before =
        doc().SetMeasureKey(2, 0x0002) ? doc().MeasureRecord(2) : std::vector<uint8_t>();
    FCMeasure failed;
    EXPECT_FALSE(failed.Load(99));
    std::unique_ptr<__FCBaseData> clone(failed.CreateClone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetDataSize(), 0);
    EXPECT_FALSE(static_cast<FCMeasure*>(clone.get())->SaveAs(2));
    EXPECT_EQ(doc().MeasureRecord(2), before);
}

TEST_F(FCMeasureTest, CloneOfALoadedMeasureHasItsOwnCopyOfTheBytes) {
    auto measure = Loaded(0x0004, 0x0830, 0x0010, 0x0005);
    std::unique_ptr<__FCBaseData> clone(measure->CreateClone());
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->ClassName(), "FCMeasure");
    // A measure record is 26 bytes. The clone holds them in its own buffer, with the same item
    // number and a key object that reads the clone's bytes.
    EXPECT_EQ(clone->GetDataSize(), 26);
    EXPECT_NE(clone->GetDataPointer(), measure->GetDataPointer());
    EXPECT_EQ(std::memcmp(clone->GetDataPointer(), measure->GetDataPointer(), 26), 0);
    EXPECT_EQ(static_cast<FCMeasure*>(clone.get())->GetItemNo(), 1);
    EXPECT_EQ(static_cast<FCMeasure*>(clone.get())->GetKeySignature()->GetKeyValue(), 5);
}

TEST_F(FCMeasureTest, ChangesReachTheDocumentOnlyWhenSaved) {
    FCMeasure measure;
    ASSERT_TRUE(measure.Load(4));
    measure.SetBarline(3);
    measure.SetKeyValue(0x0101);
    // Before Save the document still has 0 in word 10 of measure 4. After Save, style 3 sits in
    // bits 4 to 7 as 0x0030, and the key value sits at byte 2.
    EXPECT_EQ(WordAt(doc().MeasureRecord(4), 10), 0);
    ASSERT_TRUE(measure.Save());
    EXPECT_EQ(WordAt(doc().MeasureRecord(4), 10), 0x0030);
    EXPECT_EQ(WordAt(doc().MeasureRecord(4), 2), 0x0101);
}

// ---- Loading a region ----------------------------------------------------------------------

TEST_F(FCMeasureTest, LoadRegionOfAnEmptyRegionTriesMeasureZeroOnly) {
    FCMusicRegion region;
    FCMeasures measures;
    store().ClearCalls();
    measures.LoadRegion(&region);
    EXPECT_EQ(measures.GetCount(), 0);
    // An unset region makes LoadRegion try exactly one load, addressed to measure 0, and that load
    // adds nothing.
    ASSERT_EQ(store().CountCalls("FX_LoadEData", FCMeasure::kTag), 1);
    EXPECT_EQ(store().Calls().back().address.word1, 0);
}

TEST_F(FCMeasureTest, LoadRegionAddsTheRegionsMeasuresInOrderAndSkipsFailedOnes) {
    FCMusicRegion region;
    region.SetStartMeasure(3);
    region.SetEndMeasure(5);
    FCMeasures measures;
    measures.LoadRegion(&region);
    ASSERT_EQ(measures.GetCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(measures.GetItemAt(i)->GetItemNo(), 3 + i);

    // Loading the region again rebuilds the collection: the count is 2, not 3 plus 2, so the
    // earlier items are dropped before the new loads.
    store().Faults().failLoad = 2;  // measure 4
    measures.LoadRegion(&region);
    ASSERT_EQ(measures.GetCount(), 2);
    EXPECT_EQ(measures.GetItemAt(0)->GetItemNo(), 3);
    EXPECT_EQ(measures.GetItemAt(1)->GetItemNo(), 5);
}

TEST_F(FCMeasureTest, LoadRegionEndingAtTheLastMeasureNumberStops) {
    // 32767 is the largest signed 16-bit number; the walk must end after it with two measures
    // instead of running past it.
    doc().SetMeasureCount(32767);
    FCMusicRegion region;
    region.SetStartMeasure(32766);
    region.SetEndMeasure(32767);
    FCMeasures measures;
    measures.LoadRegion(&region);
    ASSERT_EQ(measures.GetCount(), 2);
    EXPECT_EQ(measures.GetItemAt(1)->GetItemNo(), 32767);
}

}  // namespace
