// Articulation definitions: loading one for an articulation, the symbol fonts by name, sizes
// and style bits, the automatic placement side, and the comparison of two definitions.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/entries/FCArticulation.h"
#include "framework/score/FCArticulationDef.h"
#include "framework/text/FCFontInfo.h"
#include "refhost/RecordStore.h"
#include "tests/support/HostFixture.h"

namespace {

using refhost::RecordKey;
using refhost::RecordStore;

// The record type under which every definition in these tests is stored. Loaded and the tests that
// Put records directly use the same type, so Load can find them.
constexpr uint32_t kTag = FCArticulationDef::kTag;

// The store key of definition number `item`; only word1 is set from it.
RecordKey Item(uint16_t item) {
    RecordKey key;
    key.word1 = item;
    return key;
}

// A record with every byte zero, padding included, so a case sets only the fields it tests and any
// other difference seen comes from the code under test.
EDTArticulationDef Blank() {
    EDTArticulationDef record;
    std::memset(&record, 0, sizeof record);
    return record;
}

// The record's bytes exactly as laid out in memory, sizeof record long, which is the form Put
// takes them in.
std::vector<uint8_t> Bytes(const EDTArticulationDef& record) {
    const uint8_t* data = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(data, data + sizeof record);
}

class FCArticulationDefTest : public testsupport::HostFixture {
protected:
    // The current host's record store; a record Put here under kTag and a key is what a later Load
    // of that item reads.
    RecordStore& store() { return RecordStore::Current(); }
    // A definition loaded from the host as item `item` with this record.
    std::unique_ptr<FCArticulationDef> Loaded(const EDTArticulationDef& record, uint16_t item = 1) {
        // The record goes into the store before Load, which must find it for the definition to
        // hold a record.
        store().Put(kTag, Item(item), Bytes(record));
        std::unique_ptr<FCArticulationDef> definition(new FCArticulationDef());
        // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT; a
        // failed load is reported and the unloaded definition is still returned.
        EXPECT_TRUE(definition->Load(item));
        return definition;
    }
    // Reads at most 256 bytes, so an array left without a terminator (the 'X'-filled ones) yields
    // a bounded string instead of a read past the array.
    static std::string Name(const char (&name)[256]) {
        return std::string(name, strnlen(name, 256));
    }
};

TEST_F(FCArticulationDefTest, NewDefinitionIsBlankAndReadsZerosBeforeAnyLoad) {
    FCArticulationDef definition;
    EXPECT_STREQ("FCArticulationDef", definition.ClassName());
    EXPECT_EQ(0x4F044958u, definition.Tag());
    // DataSizeLoad is the 48 bytes a load reads, while GetDataSize stays 0 until a record is held;
    // after a load it is 48, as the clone and articulation tests show.
    EXPECT_EQ(48, definition.DataSizeLoad());
    EXPECT_EQ(0, definition.GetDataSize());
    const EDTArticulationDef zero = Blank();
    // Even without a load the record pointer is usable and reads all zeros, which is why the
    // getters below return 0.
    EXPECT_EQ(0, std::memcmp(definition._GetArticulationDefRecord(), &zero, sizeof zero));
    EXPECT_EQ(0, definition.GetMainSymbolChar());
    EXPECT_EQ(0, definition.GetAutoPosSide());
    // No record: the name is still the one of the font number byte, 0 ("Maestro" here).
    char name[256];
    std::memset(name, 'X', sizeof name);
    definition.GetMainSymbolFont(&name);
    EXPECT_EQ("Maestro", Name(name));
    std::unique_ptr<FCFontInfo> font(definition.CreateMainSymbolFontInfo());
    EXPECT_STREQ("Maestro", font->GetName());
    // The size comes from the zeroed record, so the font info reports 0.
    EXPECT_EQ(0, font->GetSize());
    // Save refuses while no record is held.
    EXPECT_FALSE(definition.Save());
}

TEST_F(FCArticulationDefTest, ADefinitionWithoutARecordAnswersFromTheFontItsSettersWrote) {
    // AddFont gives the number the host knows this font by; the setter's lookup of the same name
    // must arrive at that number.
    const int engraver = host().AddFont("Engraver Font Set");
    const char name[256] = "Engraver Font Set";
    FCArticulationDef definition;
    // A failed load leaves the definition without a record, yet its setters still write record
    // bytes that the getters below read back.
    ASSERT_FALSE(definition.Load(12));  // no such definition
    definition.SetMainSymbolFont(&name);
    definition.SetMainSymbolSize(18);
    ASSERT_EQ(engraver, definition.GetMainSymbolFontID());
    char found[256];
    definition.GetMainSymbolFont(&found);
    EXPECT_EQ("Engraver Font Set", Name(found));
    EXPECT_TRUE(definition.IsMainSymbolFont(&name));
    std::unique_ptr<FCFontInfo> font(definition.CreateMainSymbolFontInfo());
    EXPECT_STREQ("Engraver Font Set", font->GetName());
    EXPECT_EQ(18, font->GetSize());

    // Two definitions without records compare their main fonts by name too.
    FCArticulationDef same;
    same.SetMainSymbolFont(&name);
    same.SetMainSymbolSize(18);
    EXPECT_TRUE(definition.IsIdenticalTo(&same));
    const char other[256] = "Arial";
    same.SetMainSymbolFont(&other);
    // Changing only the other definition's font name makes the two differ, so the name itself is
    // compared.
    EXPECT_FALSE(definition.IsIdenticalTo(&same));
}

// CreateArticulationDef returns an object in both cases. With a stored record the object holds it
// (48 bytes), without one it is empty (0 bytes), and either way it carries the articulation's ID
// as its item number.
TEST_F(FCArticulationDefTest, ArticulationCreatesItsDefinitionLoadedOrNot) {
    EDTArticulationDef record = Blank();
    record.mainChar = 'A';
    store().Put(kTag, Item(3), Bytes(record));
    FCArticulation articulation;
    articulation.SetID(3);
    std::unique_ptr<FCArticulationDef> found(articulation.CreateArticulationDef());
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(48, found->GetDataSize());
    EXPECT_EQ(3, found->GetItemNo());
    EXPECT_EQ('A', found->GetMainSymbolChar());
    articulation.SetID(9);
    std::unique_ptr<FCArticulationDef> missing(articulation.CreateArticulationDef());
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(0, missing->GetDataSize());
    EXPECT_EQ(9, missing->GetItemNo());
}

TEST_F(FCArticulationDefTest, MainSymbolFontIsTheHostsNameOrEmptyAndNeverStale) {
    const int maestro = host().AddFont("Maestro");
    struct Case {
        const char* name;
        int font;
        uint16_t flags;
        bool refuse;
        const char* expected;
    };
    // Only the first case yields a name; a shape flag, a font number the host does not know (200),
    // or a refused lookup each yield an empty string.
    const Case cases[] = {
        {"known font", maestro, 0, false, "Maestro"},
        {"shape symbol", maestro, FCArticulationDef::kMainIsShapeBit, false, ""},
        {"unknown font number", 200, 0, false, ""},
        {"host refuses", maestro, 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EDTArticulationDef record = Blank();
        record.mainFont = static_cast<uint8_t>(c.font);
        record.symbolFlags = c.flags;
        auto definition = Loaded(record);
        // A caller's array full of old text without a terminator.
        char name[256];
        std::memset(name, 'X', sizeof name);
        // The refusal is switched on only around this one getter call and off again at once, so it
        // cannot reach later cases.
        host().Refuse("FX_FontNumToName", c.refuse);
        definition->GetMainSymbolFont(&name);
        host().Refuse("FX_FontNumToName", false);
        EXPECT_EQ(c.expected, Name(name));
        // Every byte after the expected text must be zero, not just one terminator. For "Maestro"
        // that is bytes 7 to 255, and for the empty cases all 256, so no 'X' of the old text
        // survives.
        for (size_t i = std::strlen(c.expected); i < sizeof name; ++i) ASSERT_EQ(0, name[i]) << i;
    }
}

TEST_F(FCArticulationDefTest, IsMainSymbolFontComparesTheWholeNameWithCase) {
    const int maestro = host().AddFont("Maestro");
    EDTArticulationDef record = Blank();
    record.mainFont = static_cast<uint8_t>(maestro);
    auto definition = Loaded(record);
    const char same[256] = "Maestro";
    const char lower[256] = "maestro";
    const char longer[256] = "Maestro Percussion";
    // The lowercase and the longer name both fail, so the comparison is case-sensitive and covers
    // the whole name, not a prefix; a null array answers false.
    EXPECT_TRUE(definition->IsMainSymbolFont(&same));
    EXPECT_FALSE(definition->IsMainSymbolFont(&lower));
    EXPECT_FALSE(definition->IsMainSymbolFont(&longer));
    EXPECT_FALSE(definition->IsMainSymbolFont(nullptr));
}

TEST_F(FCArticulationDefTest, SettersWriteTheirBytesOnly) {
    EDTArticulationDef record = Blank();
    record.mainChar = 'm';
    record.mainSize = 14;
    record.mainFont = 1;
    record.flippedChar = 'f';
    record.flippedSize = 9;
    auto definition = Loaded(record);
    const char sonata[256] = "Sonata";
    // "Sonata" is set before the test asks the host for it; AddFont afterwards returns the same
    // number the setter already stored.
    definition->SetMainSymbolFont(&sonata);
    const int number = host().AddFont("Sonata");
    EXPECT_EQ(number, definition->GetMainSymbolFontID());
    EXPECT_EQ(14, definition->GetMainSymbolSize());
    definition->SetMainSymbolSize(300);
    // The size is kept in one byte: 300 is stored as 300 - 256 = 44.
    EXPECT_EQ(44, definition->GetMainSymbolSize());
    EXPECT_EQ(number, definition->GetMainSymbolFontID());
    definition->SetMainSymbolFont(nullptr);
    // A null name changes nothing; the font number stays the one set before.
    EXPECT_EQ(number, definition->GetMainSymbolFontID());

    FCFontInfo font;
    font.SetName("Engraver");
    font.SetSize(20);
    // Effects 0x0102: only the low byte 0x02 reaches the record, as the checks below show.
    font.SetEffects(0x0102);
    definition->SetFlippedSymbolFontInfo(&font);
    // A reference into the live record, so checks through `after` also see setters called later.
    const EDTArticulationDef& after = *definition->_GetArticulationDefRecord();
    EXPECT_EQ(host().AddFont("Engraver"), after.flippedFont);
    EXPECT_EQ(20, after.flippedSize);
    EXPECT_EQ(0x02, after.flippedEffects);
    EXPECT_EQ('f', after.flippedChar);
    EXPECT_EQ('m', after.mainChar);
    EXPECT_EQ(44, after.mainSize) << "the main symbol is untouched";

    definition->SetMainSymbolFontInfo(&font);
    // Setting the main font from the same font info gives it the font number the flipped symbol
    // got, while mainChar stays as loaded.
    EXPECT_EQ(after.flippedFont, after.mainFont);
    EXPECT_EQ(20, after.mainSize);
    EXPECT_EQ(0x02, after.mainEffects);
    EXPECT_EQ('m', after.mainChar);
    definition->SetFlippedSymbolSize(257);
    // Again one byte: 257 is stored as 1.
    EXPECT_EQ(1, after.flippedSize);

    // The font info built from the record carries back the name, the size and the stored effects
    // byte.
    std::unique_ptr<FCFontInfo> made(definition->CreateMainSymbolFontInfo());
    EXPECT_STREQ("Engraver", made->GetName());
    EXPECT_EQ(20, made->GetSize());
    EXPECT_EQ(0x02, made->GetEffects());
}

TEST_F(FCArticulationDefTest, AutomaticSideFollowsTheSideCodeWhenPlacementIsAutomatic) {
    struct Case {
        uint16_t placement;
        int side;
    };
    // Only bit 0x0008 and the low three bits matter. With the bit set, codes 0 to 4 give sides 2,
    // 3, 5, 4 and 1, and codes 5 to 7 give 0. Without the bit (0x0004, 0xFFF3) the side is 0, and
    // 0xFFF8 acts as 0x0008 because the other high bits are ignored.
    const Case cases[] = {{0x0008, 2}, {0x0009, 3}, {0x000A, 5}, {0x000B, 4},
                          {0x000C, 1}, {0x000D, 0}, {0x000E, 0}, {0x000F, 0},
                          {0x0004, 0}, {0xFFF3, 0}, {0xFFF8, 2}};
    for (const Case& c : cases) {
        FCArticulationDef definition;
        // Placement is written straight into the unloaded definition's record, so no store entry
        // is needed.
        definition._GetArticulationDefRecord()->placement = c.placement;
        EXPECT_EQ(c.side, definition.GetAutoPosSide()) << std::hex << c.placement;
    }
}

TEST_F(FCArticulationDefTest, IdenticalDefinitionsDifferOnlyWhereTheComparisonDoesNotLook) {
    const int maestro = host().AddFont("Maestro");
    const int other = host().AddFont("Other");
    EDTArticulationDef base = Blank();
    base.mainChar = '>';
    base.mainFont = static_cast<uint8_t>(maestro);
    base.mainSize = 24;
    base.flippedChar = '<';
    base.placement = 0x0009;
    struct Case {
        const char* name;
        std::function<void(EDTArticulationDef&)> change;
        bool identical;
    };
    // The cases marked identical show what the comparison skips: the flipped font, size and style,
    // placement bit 0x0800, the reserved bytes and main style bit 0x08. Every other listed change
    // makes the two definitions differ.
    const Case cases[] = {
        {"nothing", [](EDTArticulationDef&) {}, true},
        {"flipped font",
         [&](EDTArticulationDef& r) { r.flippedFont = static_cast<uint8_t>(other); }, true},
        {"flipped size and style",
         [](EDTArticulationDef& r) {
             r.flippedSize = 99;
             r.flippedEffects = 1;
         },
         true},
        {"uncompared placement bit", [](EDTArticulationDef& r) { r.placement |= 0x0800; }, true},
        {"uncompared bytes",
         [](EDTArticulationDef& r) {
             r.reserved4[0] = 1;
             r.reserved24[2] = 9;
             r.reserved32[1] = 7;
         },
         true},
        {"main character", [](EDTArticulationDef& r) { r.mainChar = '^'; }, false},
        {"flipped character", [](EDTArticulationDef& r) { r.flippedChar = 'v'; }, false},
        {"main font", [&](EDTArticulationDef& r) { r.mainFont = static_cast<uint8_t>(other); },
         false},
        {"main size", [](EDTArticulationDef& r) { r.mainSize = 12; }, false},
        {"main style bit 0x01", [](EDTArticulationDef& r) { r.mainEffects = 0x01; }, false},
        {"main style bit 0x08", [](EDTArticulationDef& r) { r.mainEffects = 0x08; }, true},
        {"main shape flag", [](EDTArticulationDef& r) { r.symbolFlags = 0x0002; }, false},
        {"placement 0x0100", [](EDTArticulationDef& r) { r.placement |= 0x0100; }, false},
        {"placement 0x4000", [](EDTArticulationDef& r) { r.placement |= 0x4000; }, false},
        {"placement 0x0200", [](EDTArticulationDef& r) { r.placement |= 0x0200; }, false},
        {"automatic side", [](EDTArticulationDef& r) { r.placement = 0x000A; }, false},
        {"symbol flag 0x0040", [](EDTArticulationDef& r) { r.symbolFlags = 0x0040; }, false},
        {"symbol flag 0x0001", [](EDTArticulationDef& r) { r.symbolFlags = 0x0001; }, false},
        {"word at 36", [](EDTArticulationDef& r) { r.word36 = 5; }, false},
        {"word at 46", [](EDTArticulationDef& r) { r.word46 = 5; }, false},
        {"word at 16", [](EDTArticulationDef& r) { r.word16 = 5; }, false},
        {"word at 30", [](EDTArticulationDef& r) { r.word30 = -5; }, false},
    };
    // The first definition stays loaded as item 1, while each case stores its changed record as
    // item 2 and loads it into a new object.
    auto first = Loaded(base, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EDTArticulationDef changed = base;
        c.change(changed);
        auto second = Loaded(changed, 2);
        // Both directions are checked, so the comparison must give the same answer whichever side
        // it starts from.
        EXPECT_EQ(c.identical, first->IsIdenticalTo(second.get()));
        EXPECT_EQ(c.identical, second->IsIdenticalTo(first.get()));
    }
}

TEST_F(FCArticulationDefTest, ShapesCompareWithoutTheirCharactersAndSelfAndNullNeedNoLookup) {
    EDTArticulationDef a = Blank();
    // With both shape bits set, the characters 3/4 and 17/18 differ yet the definitions compare
    // identical, so the characters of shapes are not compared.
    a.symbolFlags = FCArticulationDef::kMainIsShapeBit | FCArticulationDef::kFlippedIsShapeBit;
    a.mainChar = 3;
    a.flippedChar = 4;
    EDTArticulationDef b = a;
    b.mainChar = 17;
    b.flippedChar = 18;
    auto first = Loaded(a, 1);
    auto second = Loaded(b, 2);
    EXPECT_TRUE(first->IsIdenticalTo(second.get()));

    // Counts are cleared so that only the two comparisons below are counted. No FX_FontNumToName
    // call means comparing with itself or with null answers before any font name is looked up.
    host().ResetCounts();
    EXPECT_TRUE(first->IsIdenticalTo(first.get()));
    EXPECT_FALSE(first->IsIdenticalTo(nullptr));
    EXPECT_EQ(0, host().CallCount("FX_FontNumToName"));
}

TEST_F(FCArticulationDefTest, CloneCopiesOnlyARecordTheSourceHolds) {
    EDTArticulationDef record = Blank();
    record.mainChar = 'x';
    auto loaded = Loaded(record, 4);
    FCArticulationDef blank;
    // A clone of a definition without a record holds no record either, and so cannot be saved.
    std::unique_ptr<__FCBaseData> emptyClone(blank.CreateClone());
    EXPECT_EQ(0, emptyClone->GetDataSize());
    EXPECT_FALSE(emptyClone->Save());
    // Cloning from a source without a record leaves the target's record and its 48-byte size as
    // they were.
    loaded->CloneMemoryFrom(&blank);
    EXPECT_EQ('x', loaded->GetMainSymbolChar());
    EXPECT_EQ(48, loaded->GetDataSize());
    std::unique_ptr<__FCBaseData> clone(loaded->CreateClone());
    auto* copy = static_cast<FCArticulationDef*>(clone.get());
    EXPECT_EQ(48, copy->GetDataSize());
    // The clone's typed record pointer and its generic data pointer are the same, so the clone
    // holds a record of its own.
    EXPECT_EQ(copy->_GetArticulationDefRecord(), copy->GetDataPointer());
    EXPECT_EQ('x', copy->GetMainSymbolChar());
    // The item number travels with the clone.
    EXPECT_EQ(4, copy->GetItemNo());
}

}  // namespace
