// General preferences and clef definitions: the records every document has, what they hold
// by default, and clones that hold only what their source held. (The reference host's default
// clef table: tests/refhost.)
#include <gtest/gtest.h>

#include <memory>

#include "framework/score/FCClefDef.h"
#include "framework/score/FCGeneralPrefs.h"
#include "tests/score/ScoreTestSupport.h"

namespace {

class PrefsAndClefsTest : public scoretest::ScoreFixture {};

TEST_F(PrefsAndClefsTest, GeneralPreferencesLoadAsItemOneWithTheirOwnLayoutVersion) {
    FCGeneralPrefs prefs;
    EXPECT_EQ(prefs.GetOctaveOffsetValue(), 0) << "the buffer starts zeroed";
    ASSERT_TRUE(prefs.LoadFirst());
    EXPECT_EQ(prefs.GetDataSize(), 66);
    // LoadFirst asks the store for item 1 under layout version 0x0D000000, and the record is 66
    // bytes.
    EXPECT_EQ(store().Calls().back().address.word1, 1);
    EXPECT_EQ(store().Calls().back().version, 0x0D000000u);
    EXPECT_EQ(prefs.GetOctaveOffsetValue(), 0);

    // The document's value changes under the loaded object, and loading item 1 again picks it up.
    // A saved 12 is then what a fresh object reads.
    doc().SetOctaveOffsetValue(-24);
    ASSERT_TRUE(prefs.Load(1));
    EXPECT_EQ(prefs.GetOctaveOffsetValue(), -24);
    prefs.SetOctaveOffsetValue(12);
    ASSERT_TRUE(prefs.Save());
    FCGeneralPrefs again;
    ASSERT_TRUE(again.LoadFirst());
    EXPECT_EQ(again.GetOctaveOffsetValue(), 12);
    EXPECT_FALSE(again.Load(2)) << "only item 1 exists";
}

TEST_F(PrefsAndClefsTest, ClonesCopyOnlyARecordTheSourceHolds) {
    FCClefDef missing;
    EXPECT_FALSE(missing.Load(500));
    std::unique_ptr<__FCBaseData> noClef(missing.CreateClone());
    // A failed load leaves nothing to clone: the copy has no bytes and Save refuses.
    EXPECT_EQ(noClef->GetDataSize(), 0);
    EXPECT_FALSE(noClef->Save());

    FCGeneralPrefs unloaded;
    std::unique_ptr<__FCBaseData> noPrefs(unloaded.CreateClone());
    EXPECT_EQ(noPrefs->GetDataSize(), 0);
    EXPECT_FALSE(noPrefs->Save());

    FCClefDef bass;
    ASSERT_TRUE(bass.Load(3));
    std::unique_ptr<__FCBaseData> copy(bass.CreateClone());
    EXPECT_STREQ(copy->ClassName(), "FCClefDef");
    // Clef 3's record is 18 bytes, and the clone has its own buffer with the same offset, 2.
    EXPECT_EQ(copy->GetDataSize(), 18);
    EXPECT_NE(copy->GetDataPointer(), bass.GetDataPointer());
    EXPECT_EQ(static_cast<FCClefDef*>(copy.get())->GetClefOffset(), 2);
}

}  // namespace
