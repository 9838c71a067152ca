// Tuplet preferences: the four enumerated settings stored as a tuplet stores them, the plain
// option bits, and the copying onto and from a tuplet in the host's order.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "framework/entries/FCTuplet.h"
#include "framework/score/FCTupletPrefs.h"
#include "tests/score/ScoreTestSupport.h"

namespace {

class FCTupletPrefsTest : public scoretest::ScoreFixture {
protected:
    // Fill sets every byte of a record to one marker, so a field that a copy skips keeps its
    // marker and a field it writes shows the source's marker instead.
    static void Fill(EDTTuplet2005* record, uint8_t marker) {
        std::memset(record, marker, sizeof *record);
    }
};

TEST_F(FCTupletPrefsTest, EnumeratedSettingsUseTheTupletsEncodings) {
    FCTupletPrefs prefs;
    EDTTuplet2005* record = prefs._GetTupletRecord();
    record->optionsB = 0xFFFF;
    // Placement lives in bits 4 to 6 of optionsB: 0xFF8F is 0xFFFF with exactly 0x0070 cleared and
    // every other bit kept.
    prefs.SetPlacementMode(static_cast<FCTuplet::PLACEMENTMODE>(7));
    EXPECT_EQ(record->optionsB, 0xFF8F) << "an unknown placement clears bits 4-6";
    record->optionsB = 0x0050;
    EXPECT_EQ(prefs.GetPlacementMode(), 0) << "a stored placement of 5 reads as 0";
    prefs.SetPlacementMode(FCTuplet::PLACEMENTMODE_3);
    EXPECT_EQ(prefs.GetPlacementMode(), 3);

    record->optionsB = 0x000F;
    // Number style sits in the low bits of optionsB. 0x000F reads 0, setting 4 replaces all four
    // low bits to give 0x0004, and the unknown 9 clears them.
    EXPECT_EQ(prefs.GetNumberStyle(), 0);
    prefs.SetNumberStyle(FCTuplet::NUMBERSTYLE_4);
    EXPECT_EQ(record->optionsB, 0x0004);
    prefs.SetNumberStyle(static_cast<FCTuplet::NUMBERSTYLE>(9));
    EXPECT_EQ(record->optionsB, 0x0000);

    // Shape style 1 is bit 0x2000 and style 2 is bit 0x1000; setting one clears the other.
    prefs.SetShapeStyle(FCTuplet::SHAPESTYLE_1);
    EXPECT_EQ(record->optionsB, 0x2000);
    EXPECT_EQ(prefs.GetShapeStyle(), 1);
    prefs.SetShapeStyle(FCTuplet::SHAPESTYLE_2);
    EXPECT_EQ(record->optionsB, 0x1000);
    EXPECT_EQ(prefs.GetShapeStyle(), 2);
    record->optionsB = 0x3000;
    EXPECT_EQ(prefs.GetShapeStyle(), 0) << "both shape bits read as none";

    // Appearance reads 2 for BOTH and 1 for FIRST. FIRST leaves optionsA bit 0x0010 clear, and
    // NONE after BOTH leaves neither optionsB bit 0x8000 nor that bit set.
    prefs.SetAppearanceMode(FCTuplet::APPEARANCEMODE_BOTH);
    EXPECT_EQ(prefs.GetAppearanceMode(), 2);
    prefs.SetAppearanceMode(FCTuplet::APPEARANCEMODE_FIRST);
    EXPECT_EQ(prefs.GetAppearanceMode(), 1);
    EXPECT_EQ(record->optionsA & 0x0010, 0);
    prefs.SetAppearanceMode(FCTuplet::APPEARANCEMODE_BOTH);
    prefs.SetAppearanceMode(FCTuplet::APPEARANCEMODE_NONE);
    EXPECT_EQ(record->optionsB & 0x8000, 0);
    EXPECT_EQ(record->optionsA & 0x0010, 0);
}

TEST_F(FCTupletPrefsTest, PlainOptionsSetAndClearTheirBitOfWordA) {
    FCTupletPrefs prefs;
    prefs.SetAlwaysFlat(true);
    prefs.SetBracketFullDuration(true);
    prefs.SetCenterUsingDuration(true);
    prefs.SetAvoidStaff(true);
    // The four plain options are bits 0 to 3 of optionsA; clearing the bracket option removes
    // 0x0002, turning 0x000F into 0x000D.
    EXPECT_EQ(prefs._GetTupletRecord()->optionsA, 0x000F);
    prefs.SetBracketFullDuration(false);
    EXPECT_EQ(prefs._GetTupletRecord()->optionsA, 0x000D);
}

TEST_F(FCTupletPrefsTest, ChangeTupletCopiesEverythingButTheOffsetsUnlessAsked) {
    FCTupletPrefs prefs;
    EDTTuplet2005* from = prefs._GetTupletRecord();
    Fill(from, 0);
    from->optionsA = 0x001F;
    from->optionsB = 0xCFA3 & ~0x3000;  // placement 2, number style 3, every plain bit, 0x8000
    from->optionsB |= 0x2000;
    for (int i = 0; i < 4; ++i) from->values10[i] = static_cast<int16_t>(100 + i);
    for (int i = 0; i < 5; ++i) from->values20[i] = static_cast<int16_t>(200 + i);

    FCTuplet tuplet;
    EDTTuplet2005* to = tuplet._GetTupletRecord();
    Fill(to, 0);
    // The target's first two values differ from the preferences' 100 and 101, so a copy that
    // leaves the offsets alone is visible.
    to->values10[0] = 7;
    to->values10[1] = 8;
    prefs.ChangeTuplet(&tuplet, false);
    EXPECT_EQ(to->values10[0], 7) << "offsets left alone";
    EXPECT_EQ(to->values10[1], 8);
    EXPECT_EQ(to->values10[2], 102);
    EXPECT_EQ(to->values10[3], 103);
    // Only values10[0] and [1] are treated as offsets; values10[2..3], all of values20 and both
    // option words are copied.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(to->values20[i], 200 + i);
    EXPECT_EQ(to->optionsA, from->optionsA);
    EXPECT_EQ(to->optionsB, from->optionsB);
    EXPECT_EQ(tuplet.GetPlacementMode(), prefs.GetPlacementMode());
    EXPECT_EQ(tuplet.GetShapeStyle(), 1);
    EXPECT_EQ(tuplet.GetAppearanceMode(), 2);

    prefs.ChangeTuplet(&tuplet, true);
    EXPECT_EQ(to->values10[0], 100);
    EXPECT_EQ(to->values10[1], 101);

    // A null tuplet: nothing is written, neither into a tuplet nor into the preferences.
    const EDTTuplet2005 prefsBefore = *from;
    const EDTTuplet2005 tupletBefore = *to;
    prefs.ChangeTuplet(nullptr, true);
    // A null tuplet is no source either: copying from it must leave the preferences' record as it
    // was.
    prefs.CopyFromTuplet(nullptr, true);
    EXPECT_EQ(0, std::memcmp(from, &prefsBefore, sizeof prefsBefore));
    EXPECT_EQ(0, std::memcmp(to, &tupletBefore, sizeof tupletBefore));
}

TEST_F(FCTupletPrefsTest, CopyingFromOneTupletOntoAnotherMakesThemEqualInEveryCopiedField) {
    FCTuplet source;
    EDTTuplet2005* s = source._GetTupletRecord();
    // Source and target start from different markers, 0x5A and 0xA5, so every copied field must
    // show the source's bytes.
    Fill(s, 0x5A);
    s->optionsA = 0x0015;
    s->optionsB = 0x8E43;  // placement 4, number style 3, shape none, first appearance only
    FCTupletPrefs prefs;
    prefs.CopyFromTuplet(&source, true);

    FCTuplet target;
    EDTTuplet2005* t = target._GetTupletRecord();
    Fill(t, 0xA5);
    // Target bits 5 to 15 of optionsA are set and must survive the copy. optionsB starts with both
    // shape bits set, which a whole-word copy replaces.
    t->optionsA = 0xFFE0;
    t->optionsB = 0x3000;
    prefs.ChangeTuplet(&target, true);
    const uint16_t settingsA = 0x001F;  // every bit of word B is a setting
    EXPECT_EQ(t->optionsA & settingsA, s->optionsA & settingsA);
    EXPECT_EQ(t->optionsB, s->optionsB);
    EXPECT_EQ(t->optionsA & ~settingsA, 0xFFE0) << "bits of word A that are no setting stay";
    EXPECT_EQ(std::memcmp(t->values10, s->values10, sizeof s->values10), 0);
    EXPECT_EQ(std::memcmp(t->values20, s->values20, sizeof s->values20), 0);
    EXPECT_EQ(target.GetPlacementMode(), source.GetPlacementMode());
    EXPECT_EQ(target.GetNumberStyle(), source.GetNumberStyle());
    EXPECT_EQ(target.GetShapeStyle(), source.GetShapeStyle());
    EXPECT_EQ(target.GetAppearanceMode(), source.GetAppearanceMode());
}

TEST_F(FCTupletPrefsTest, TheDocumentsPreferencesLoadSaveAndCloneOnlyAHeldRecord) {
    FCTupletPrefs prefs;
    ASSERT_TRUE(prefs.LoadFirst());
    EXPECT_EQ(prefs.GetDataSize(), 30);
    prefs.SetNumberStyle(FCTuplet::NUMBERSTYLE_2);
    // A second object loading item 1 sees the saved number style, so Save wrote to the document.
    ASSERT_TRUE(prefs.Save());
    FCTupletPrefs again;
    ASSERT_TRUE(again.Load(1));
    EXPECT_EQ(again.GetNumberStyle(), 2);

    FCTupletPrefs unloaded;
    std::unique_ptr<__FCBaseData> clone(unloaded.CreateClone());
    // A clone of an unloaded object holds no bytes and cannot Save; a clone of a loaded object
    // keeps its number style.
    EXPECT_EQ(clone->GetDataSize(), 0);
    EXPECT_FALSE(clone->Save());
    std::unique_ptr<__FCBaseData> copy(again.CreateClone());
    EXPECT_EQ(static_cast<FCTupletPrefs*>(copy.get())->GetNumberStyle(), 2);
}

}  // namespace
