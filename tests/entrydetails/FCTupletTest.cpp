// Tuplet records of entries: the four display settings as the record stores them, loading and
// saving through the host's tuplet records, the tuplet flag, and clones.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "framework/entries/FCTuplet.h"
#include "tests/entries/EntryTestSupport.h"

namespace {

using entrytest::EntryFixture;

// Fixture that adds a tuplet-record builder to EntryFixture, whose Load, Entry and doc set up a
// measure of entries and the host's stored tuplet records.
class FCTupletTest : public EntryFixture {
protected:
    // Every byte starts at zero, padding included, so tests can memcmp whole records and any
    // difference lies in the two option words.
    static EDTTuplet2005 Def(uint16_t optionsA, uint16_t optionsB) {
        EDTTuplet2005 def;
        std::memset(&def, 0, sizeof def);
        def.optionsA = optionsA;
        def.optionsB = optionsB;
        return def;
    }
};

// A default-constructed tuplet holds an all-zero record, and CreateObject makes a fresh FCTuplet
// that is zeroed too; DataSizeLoad reports the 30 bytes that later tests see after a load or a
// clone.
TEST_F(FCTupletTest, NewTupletIsBlankAndAnswersItsRecordKind) {
    FCTuplet tuplet;
    EXPECT_STREQ("FCTuplet", tuplet.ClassName());
    EXPECT_EQ(0x45035450u, tuplet.Tag());
    EXPECT_EQ(30, tuplet.DataSizeLoad());
    const EDTTuplet2005 zero = Def(0, 0);
    EXPECT_EQ(0, std::memcmp(tuplet._GetTupletRecord(), &zero, sizeof zero));
    // The unique_ptr owns the new object; the cast is needed because __FCBaseData exposes no
    // tuplet record.
    std::unique_ptr<__FCBaseData> made(tuplet.CreateObject());
    EXPECT_STREQ("FCTuplet", made->ClassName());
    EXPECT_EQ(
        0, std::memcmp(static_cast<FCTuplet*>(made.get())->_GetTupletRecord(), &zero, sizeof zero));
}

// One pair of option words and the four setting values the getters must report for them.
struct ReadCase {
    uint16_t optionsA;
    uint16_t optionsB;
    int placement;
    int number;
    int shape;
    int appearance;
};

// The table ties each setting to its bits. Placement reads optionsB bits 0x0070 shifted down, so
// 0x0010 gives 1 and 0x0040 gives 4. Number style reads the low nibble. Shape reads bits 0x3000,
// so 0x2000 gives 1 and 0x1000 gives 2. Appearance reads bit 0x8000 of B, and it reads 2 when bit
// 0x0010 of A is also set. Patterns with no value, such as placement 5 or 7, number 9 or 15 and
// shape 0x3000, read as 0. The last row traces B 0xA032 to placement 3, number 2 and shape 1, and
// with A full to appearance 2.
TEST_F(FCTupletTest, SettingsReadFromTheOptionWords) {
    const ReadCase cases[] = {
        {0x0000, 0x0000, 0, 0, 0, 0}, {0x0000, 0x0010, 1, 0, 0, 0}, {0x0000, 0x0040, 4, 0, 0, 0},
        {0x0000, 0x0050, 0, 0, 0, 0}, {0x0000, 0x0070, 0, 0, 0, 0}, {0x0000, 0x0004, 0, 4, 0, 0},
        {0x0000, 0x0009, 0, 0, 0, 0}, {0x0000, 0x000F, 0, 0, 0, 0}, {0x0000, 0x2000, 0, 0, 1, 0},
        {0x0000, 0x1000, 0, 0, 2, 0}, {0x0000, 0x3000, 0, 0, 0, 0}, {0x0010, 0x0000, 0, 0, 0, 0},
        {0x0000, 0x8000, 0, 0, 0, 1}, {0x0010, 0x8000, 0, 0, 0, 2}, {0xFFFF, 0xA032, 3, 2, 1, 2},
    };
    for (const ReadCase& c : cases) {
        // The words print in hex so a failing row can be found in the table.
        SCOPED_TRACE(testing::Message() << std::hex << "A " << c.optionsA << " B " << c.optionsB);
        FCTuplet tuplet;
        *tuplet._GetTupletRecord() = Def(c.optionsA, c.optionsB);
        EXPECT_EQ(c.placement, tuplet.GetPlacementMode());
        EXPECT_EQ(c.number, tuplet.GetNumberStyle());
        EXPECT_EQ(c.shape, tuplet.GetShapeStyle());
        EXPECT_EQ(c.appearance, tuplet.GetAppearanceMode());
    }
}

// A setter to apply and the option words expected after it.
struct WriteCase {
    const char* name;
    void (*set)(FCTuplet&);
    uint16_t bitsA;  // option word A after the setter, starting from `startA`
    uint16_t bitsB;
};

TEST_F(FCTupletTest, SettersWriteOnlyTheirFieldAndOutOfRangeValuesWriteZero) {
    // Every other bit of both words is set first and must survive.
    const uint16_t startA = 0xFFEF;
    // The placement field starts clear while the number nibble starts at 0xF, so the number cases
    // show all four bits rewritten and the placement cases show a field written from zero; startA
    // lacks only bit 0x0010, the appearance bit of word A.
    const uint16_t startB = 0x4F8F & ~0x0070;
    const WriteCase cases[] = {
        {"placement 3", [](FCTuplet& t) { t.SetPlacementMode(FCTuplet::PLACEMENTMODE_3); }, startA,
         startB | 0x0030},
        {"placement 5",
         [](FCTuplet& t) { t.SetPlacementMode(static_cast<FCTuplet::PLACEMENTMODE>(5)); }, startA,
         startB},
        {"placement -1",
         [](FCTuplet& t) { t.SetPlacementMode(static_cast<FCTuplet::PLACEMENTMODE>(-1)); }, startA,
         startB},
        {"number 4", [](FCTuplet& t) { t.SetNumberStyle(FCTuplet::NUMBERSTYLE_4); }, startA,
         (startB & ~0x000F) | 0x0004},
        {"number 9", [](FCTuplet& t) { t.SetNumberStyle(static_cast<FCTuplet::NUMBERSTYLE>(9)); },
         startA, startB & ~0x000F},
        {"number -2", [](FCTuplet& t) { t.SetNumberStyle(static_cast<FCTuplet::NUMBERSTYLE>(-2)); },
         startA, startB & ~0x000F},
        {"shape 1", [](FCTuplet& t) { t.SetShapeStyle(FCTuplet::SHAPESTYLE_1); }, startA,
         (startB & ~0x3000) | 0x2000},
        {"shape 2", [](FCTuplet& t) { t.SetShapeStyle(FCTuplet::SHAPESTYLE_2); }, startA,
         (startB & ~0x3000) | 0x1000},
        {"shape 3", [](FCTuplet& t) { t.SetShapeStyle(static_cast<FCTuplet::SHAPESTYLE>(3)); },
         startA, startB & ~0x3000},
        {"appearance 1", [](FCTuplet& t) { t.SetAppearanceMode(FCTuplet::APPEARANCEMODE_FIRST); },
         startA, startB | 0x8000},
        {"appearance 2", [](FCTuplet& t) { t.SetAppearanceMode(FCTuplet::APPEARANCEMODE_BOTH); },
         startA | 0x0010, startB | 0x8000},
        {"appearance 3",
         [](FCTuplet& t) { t.SetAppearanceMode(static_cast<FCTuplet::APPEARANCEMODE>(3)); }, startA,
         startB & ~0x8000},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        FCTuplet tuplet;
        *tuplet._GetTupletRecord() = Def(startA, static_cast<uint16_t>(startB | 0x3000));
        tuplet._GetTupletRecord()->optionsB = startB;
        // Each setter is a captureless lambda stored as a plain function pointer.
        c.set(tuplet);
        // Unary plus promotes the 16-bit word to int before the comparison.
        EXPECT_EQ(c.bitsA, +tuplet._GetTupletRecord()->optionsA);
        EXPECT_EQ(c.bitsB, +tuplet._GetTupletRecord()->optionsB);
    }
    // Appearance 2 then 0 leaves both bits clear.
    FCTuplet tuplet;
    // BOTH sets bit 0x0010 of A as well as 0x8000 of B, so NONE must clear the bit in A too, not
    // only the one in B.
    tuplet.SetAppearanceMode(FCTuplet::APPEARANCEMODE_BOTH);
    tuplet.SetAppearanceMode(FCTuplet::APPEARANCEMODE_NONE);
    EXPECT_EQ(0, +tuplet._GetTupletRecord()->optionsA);
    EXPECT_EQ(0, +tuplet._GetTupletRecord()->optionsB);
}

// Stores one tuplet with optionsB 0x0012 (placement 1, number 2) under the first entry, loads it,
// sets shape 1 and saves; 0x0012 | 0x2000 gives the 0x2012 read back from the host.
TEST_F(FCTupletTest, LoadsChangesAndSavesTheTupletOfAnEntry) {
    Load("N0:341t N341:341 N682:342 R1024:3072");
    const uint32_t number = Entry(0)->GetEntryNumber();
    doc().SetEntryTuplet(number, 0, Def(0, 0x0012));
    FCTuplet tuplet;
    // The entry must be set before LoadFirst, which reads the tuplet at inci 0 under that entry's
    // number.
    tuplet.SetNoteEntry(Entry(0));
    ASSERT_TRUE(tuplet.LoadFirst());
    EXPECT_EQ(30, tuplet.GetDataSize());
    EXPECT_EQ(FCTuplet::PLACEMENTMODE_1, tuplet.GetPlacementMode());
    EXPECT_EQ(FCTuplet::NUMBERSTYLE_2, tuplet.GetNumberStyle());
    tuplet.SetShapeStyle(FCTuplet::SHAPESTYLE_1);
    ASSERT_TRUE(tuplet.Save());
    EDTTuplet2005 stored;
    ASSERT_TRUE(doc().GetEntryTuplet(number, 0, &stored));
    EXPECT_EQ(0x2012, +stored.optionsB);
    EXPECT_FALSE(tuplet.LoadNext()) << "the entry has one tuplet";
    // After the failed LoadNext the object still answers inci 0, the record it holds.
    EXPECT_EQ(0, tuplet.GetItemInci());
}

// SaveNew writes the held record as the first tuplet of another entry and must turn on
// kEntryTupletFlag without disturbing that entry's other flags.
TEST_F(FCTupletTest, NewTupletRecordSetsOnlyTheTupletFlagOfItsEntry) {
    Load("N0:1024 N1024:1024 R2048:2048");
    doc().SetEntryTuplet(Entry(0)->GetEntryNumber(), 0, Def(0, 0x0001));
    FCTuplet tuplet;
    tuplet.SetNoteEntry(Entry(0));
    ASSERT_TRUE(tuplet.LoadFirst());
    // The same settings as a new tuplet of the second entry.
    tuplet.SetNoteEntry(Entry(1));
    const uint32_t before = Entry(1)->GetEntryFlags();
    ASSERT_TRUE(tuplet.SaveNew());
    EXPECT_EQ(0, tuplet.GetItemInci());
    EXPECT_EQ(before | kEntryTupletFlag, Entry(1)->GetEntryFlags());
    EDTTuplet2005 stored;
    ASSERT_TRUE(doc().GetEntryTuplet(Entry(1)->GetEntryNumber(), 0, &stored));
    EXPECT_EQ(0x0001, +stored.optionsB);
    // Clearing the flag directly restores exactly the flags read before the save.
    tuplet._SetEntryFlag(Entry(1), false);
    EXPECT_EQ(before, Entry(1)->GetEntryFlags());
}

// The source record, A 0x0010 and B 0x8003, reads as appearance BOTH and number 3.
TEST_F(FCTupletTest, CloneCopiesOnlyARecordTheSourceHolds) {
    Load("N0:1024 R1024:3072");
    const uint32_t number = Entry(0)->GetEntryNumber();
    doc().SetEntryTuplet(number, 0, Def(0x0010, 0x8003));
    FCTuplet loaded;
    loaded.SetNoteEntry(Entry(0));
    ASSERT_TRUE(loaded.LoadFirst());

    // A clone of a tuplet that holds nothing has nothing to save: the stored tuplet stays.
    FCTuplet blank;
    blank.SetNoteEntry(Entry(0));
    // The blank tuplet was never loaded, so its clone holds zero bytes and Save returns false
    // without writing.
    std::unique_ptr<__FCBaseData> emptyClone(blank.CreateClone());
    EXPECT_EQ(0, emptyClone->GetDataSize());
    EXPECT_FALSE(emptyClone->Save());
    // Copying memory from a blank source leaves the loaded object's 30 bytes, and the stored
    // record, unchanged.
    loaded.CloneMemoryFrom(&blank);
    EXPECT_EQ(30, loaded.GetDataSize());
    EXPECT_EQ(FCTuplet::APPEARANCEMODE_BOTH, loaded.GetAppearanceMode());
    EDTTuplet2005 stored;
    ASSERT_TRUE(doc().GetEntryTuplet(number, 0, &stored));
    EXPECT_EQ(0x8003, +stored.optionsB);

    // A clone of the loaded one holds its own copy of all 30 bytes.
    std::unique_ptr<__FCBaseData> clone(loaded.CreateClone());
    auto* copy = static_cast<FCTuplet*>(clone.get());
    EXPECT_EQ(30, copy->GetDataSize());
    // The clone's data pointer is its own record, not the source's buffer, and the bytes match.
    EXPECT_EQ(copy->_GetTupletRecord(), copy->GetDataPointer());
    EXPECT_EQ(0, std::memcmp(copy->_GetTupletRecord(), loaded._GetTupletRecord(), 30));
    EXPECT_EQ(number, copy->GetEntryNumber());
}

}  // namespace
