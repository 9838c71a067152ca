// Staff records, the current staff spec of an entry and staff lists against records put into
// the reference host's record store: transposition decoding, the full name through a text
// block and its raw text, the address of a current staff spec, what a spec refuses, clones of
// unloaded records, and the tag of each kind of staff list.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/entries/FCNoteEntry.h"
#include "framework/entries/FCNoteEntryCell.h"
#include "framework/score/FCStaff.h"
#include "framework/score/FCStaffListElement.h"
#include "framework/text/FCString.h"
#include "refhost/RecordStore.h"
#include "tests/support/CellBuilder.h"
#include "tests/support/HostFixture.h"
#include "tests/support/RecordSupport.h"

namespace {

using refhost::RecordKey;
using refhost::RecordStore;
using testsupport::Data;
using testsupport::Key;
using testsupport::Text;

constexpr uint32_t kStaffTag = 0x534F4953;    // 'S','O','I','S'
constexpr uint32_t kSpecTag = 0x534F5343;     // 'S','O','S','C'
constexpr uint32_t kBlockTag = 0x534F5458;    // 'S','O','T','X'
constexpr uint32_t kRawTextTag = 0x7478626C;  // 't','x','b','l'
constexpr int kStaffSize = 114;

std::vector<uint8_t> StaffBytes(uint16_t transposition, int16_t nameBlock, uint8_t marker = 0) {
    std::vector<uint8_t> bytes(kStaffSize, 0);
    bytes[0] = marker;
    std::memcpy(&bytes[20], &transposition, 2);
    std::memcpy(&bytes[30], &nameBlock, 2);
    return bytes;
}

class StaffTest : public testsupport::HostFixture {
protected:
    // Staff records exist for the document's staves only.
    void SetUp() override {
        HostFixture::SetUp();
        doc().AddStaves(4);
    }
    RecordStore& store() { return RecordStore::Current(); }

    // A staff whose full name is `name`: raw text, text block and staff record.
    void PutNamedStaff(uint16_t staff, const std::string& name) {
        const uint16_t number = static_cast<uint16_t>(staff + 20);
        std::vector<uint8_t> text(name.begin(), name.end());
        text.push_back(0);
        store().Put(kRawTextTag, Key(number), text);
        std::vector<uint8_t> block(26, 0);
        std::memcpy(&block[0], &number, 2);
        store().Put(kBlockTag, Key(number), block);
        store().Put(kStaffTag, Key(staff), StaffBytes(0, static_cast<int16_t>(number)));
    }
};

// ---- FCStaff ---------------------------------------------------------------------------------

TEST_F(StaffTest, TranspositionWordDecodesInBothEncodings) {
    struct Case {
        uint16_t word;
        int interval;
        int alteration;
    };
    const Case cases[] = {
        {0x0000, 0, 0},
        {0x2000, 0, 0},
        {0x20F9, -7, 0},
        {0x01C1, 7, 1},
        {0x003F, 0, -1},
        {0x2805, 5, -8},
        {0x2F7F, 127, -1},
        {0x0FC0, -1, 0},
        {0xD041, 1, 1},   // bits 12, 14 and 15
                          // take no part
        {0xF0F9, -7, 0},  // bit 13 set among them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word);
        store().Put(kStaffTag, Key(1), StaffBytes(c.word, 0));
        FCStaff staff;
        ASSERT_TRUE(staff.Load(1));
        EXPECT_EQ(staff.GetTransposeInterval(), c.interval);
        EXPECT_EQ(staff.GetTransposeAlteration(), c.alteration);
    }
}

TEST_F(StaffTest, StaffRecordUsesItsTagSizeAndLayoutVersion) {
    store().Put(kStaffTag, Key(4), StaffBytes(0x01C1, 0, 0x5A));
    FCStaff staff;
    store().ClearCalls();
    ASSERT_TRUE(staff.Load(4));
    ASSERT_FALSE(store().Calls().empty());
    EXPECT_EQ(store().Calls().back().tag, kStaffTag);
    EXPECT_EQ(store().Calls().back().size, kStaffSize);
    EXPECT_EQ(store().Calls().back().version, 0x0F000000u);
    EXPECT_EQ(staff.GetItemNo(), 4);
    EXPECT_EQ(Data(staff), StaffBytes(0x01C1, 0, 0x5A));
    EXPECT_FALSE(staff.Load(5));
    EXPECT_EQ(staff.GetDataSize(), 0);
}

TEST_F(StaffTest, FullNameComesFromTheTextBlockAndTrimmingDropsFontTags) {
    PutNamedStaff(2, "^font(Times New Roman)^size(12)^nfx(0)Violin ^^ I");
    FCStaff staff;
    ASSERT_TRUE(staff.Load(2));
    EXPECT_EQ(Text(staff.CreateFullNameString()),
              "^font(Times New Roman)^size(12)^nfx(0)Violin ^^ I");
    EXPECT_EQ(Text(staff.CreateTrimmedFullNameString()), "Violin ^ I");
    EXPECT_EQ(Data(staff), StaffBytes(0, 22)) << "nothing changes in the staff";
}

TEST_F(StaffTest, NameStringsAreEmptyWhenTheStaffBlockOrTextIsMissing) {
    PutNamedStaff(1, "Flute");
    store().Put(kStaffTag, Key(2), StaffBytes(0, 0));   // no block
    store().Put(kStaffTag, Key(3), StaffBytes(0, 77));  // a block that is not there
    std::vector<uint8_t> orphan(26, 0);
    orphan[0] = 99;
    store().Put(kBlockTag, Key(78), orphan);
    store().Put(kStaffTag, Key(4), StaffBytes(0, 78));  // a block whose text is not there
    for (uint16_t number : {2, 3, 4}) {
        SCOPED_TRACE(number);
        FCStaff staff;
        ASSERT_TRUE(staff.Load(number));
        EXPECT_EQ(Text(staff.CreateFullNameString()), "");
        EXPECT_EQ(Text(staff.CreateTrimmedFullNameString()), "");
    }
    // A staff that did not load holds no record: the bytes left from staff 1 name nothing.
    FCStaff staff;
    ASSERT_TRUE(staff.Load(1));
    EXPECT_EQ(Text(staff.CreateFullNameString()), "Flute");
    EXPECT_FALSE(staff.Load(9));
    EXPECT_EQ(Text(staff.CreateFullNameString()), "");
}

TEST_F(StaffTest, NewStaffBuffersStartZeroedAndCloneOnlyAHeldRecord) {
    FCStaff fresh;
    const auto* bytes = static_cast<const uint8_t*>(fresh.Allocate());
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + kStaffSize), std::vector<uint8_t>(kStaffSize, 0));
    FCStaffListElement element;
    EXPECT_EQ(*static_cast<const int16_t*>(element.Allocate()), 0);

    store().Put(kStaffTag, Key(1), StaffBytes(0x2003, 5, 0x11));
    FCStaff loaded;
    ASSERT_TRUE(loaded.Load(1));
    std::unique_ptr<__FCBaseData> clone(loaded.CreateClone());
    EXPECT_EQ(Data(*clone), StaffBytes(0x2003, 5, 0x11));
    EXPECT_STREQ(clone->ClassName(), "FCStaff");

    // The clone of a staff that holds no record holds none either: saving it writes nothing.
    FCStaff unloaded;
    unloaded.SetTranspositionWord(0x2001);
    std::unique_ptr<__FCBaseData> blank(unloaded.CreateClone());
    EXPECT_EQ(blank->GetDataSize(), 0);
    EXPECT_FALSE(static_cast<FCStaff*>(blank.get())->SaveAs(1));
    EXPECT_EQ(store().Get(kStaffTag, Key(1)), StaffBytes(0x2003, 5, 0x11));
    // A loaded staff keeps its own record when cloned from one that holds none.
    loaded.CloneMemoryFrom(&unloaded);
    EXPECT_EQ(Data(loaded), StaffBytes(0x2003, 5, 0x11));
}

// ---- FCCurrentStaffSpec --------------------------------------------------------------------

TEST_F(StaffTest, CurrentStaffSpecLoadsAtTheEntrysStaffMeasureAndPosition) {
    MakeScore(3, 2);
    ASSERT_TRUE(testsupport::BuildCell(doc(), 3, 2, 0, "N0:1024 N1536:512"));
    FCNoteEntryCell cell(2, 3);
    ASSERT_TRUE(cell.Load());
    FCNoteEntry* entry = cell.GetItemAt(1);
    ASSERT_NE(entry, nullptr);
    // The host computes the staff settings at a moment from the staff record.
    store().Put(kStaffTag, Key(3), StaffBytes(0x20F9, 0));

    FCCurrentStaffSpec spec;
    ASSERT_TRUE(spec.Load(entry));
    EXPECT_EQ(spec.GetRecordAddress().word1, 3);
    EXPECT_EQ(spec.GetRecordAddress().word2, 2);
    int32_t position = 0;
    std::memcpy(&position, &spec.GetRecordAddress().inci, 4);
    EXPECT_EQ(position, 1536);
    EXPECT_EQ(store().Calls().back().tag, kSpecTag);
    EXPECT_EQ(spec.GetTransposeInterval(), -7);
    EXPECT_EQ(spec.GetItemNo(), 0) << "even after a successful load";

    FCCurrentStaffSpec none;
    EXPECT_FALSE(none.Load(static_cast<FCNoteEntry*>(nullptr)));
}

TEST_F(StaffTest, CurrentStaffSpecRefusesNumbersAndNewRecordsButSavesInPlace) {
    store().Put(kStaffTag, Key(1), StaffBytes(0, 0, 0x77));
    FCCurrentStaffSpec spec;
    const long before = host().TotalCalls();
    EXPECT_FALSE(spec.Load(static_cast<unsigned short>(1)));
    EXPECT_FALSE(spec.SaveAs(1));
    EXPECT_FALSE(spec.SaveNew());
    EXPECT_EQ(host().TotalCalls(), before) << "no host call";
    EXPECT_EQ(store().Get(kStaffTag, Key(1)), StaffBytes(0, 0, 0x77));

    std::unique_ptr<__FCBaseData> made(spec.CreateObject());
    EXPECT_STREQ(made->ClassName(), "FCStaff");
    EXPECT_STREQ(spec.ClassName(), "FCCurrentStaffSpec");

    // The inherited save writes a spec loaded at an entry back in place: under its own tag
    // and the entry's address, never as the staff's record (the reference host computes
    // specs and keeps none, so it answers 0).
    MakeScore(3, 2);
    ASSERT_TRUE(testsupport::BuildCell(doc(), 3, 2, 0, "N0:1024 N1536:512"));
    FCNoteEntryCell cell(2, 3);
    ASSERT_TRUE(cell.Load());
    store().Put(kStaffTag, Key(3), StaffBytes(0x20F9, 0));
    ASSERT_TRUE(spec.Load(cell.GetItemAt(1)));
    store().ClearCalls();
    spec.SetTranspositionWord(0x2001);
    EXPECT_FALSE(spec.Save());
    ASSERT_EQ(store().Calls().size(), 1u);
    const refhost::RecordCall& call = store().Calls().back();
    EXPECT_EQ(call.name, "FX_SaveEData");
    EXPECT_EQ(call.tag, kSpecTag);
    EXPECT_EQ(call.address.word1, 3);
    EXPECT_EQ(call.address.word2, 2);
    int32_t position = 0;
    std::memcpy(&position, &call.address.inci, 4);
    EXPECT_EQ(position, 1536);
    EXPECT_EQ(call.size, kStaffSize);
    EXPECT_EQ(store().Get(kStaffTag, Key(3)), StaffBytes(0x20F9, 0)) << "the staff's own record";
}

// ---- Staff lists ---------------------------------------------------------------------------

TEST_F(StaffTest, StaffListModesChooseTheTagOfTheListsRead) {
    struct Case {
        int mode;
        uint32_t tag;  // the tag whose list is read
    };
    const Case cases[] = {
        {0, 0x6F744443}, {1, 0x6F744443}, {2, 0x6F746463},
        {3, 0x6F74494F}, {4, 0x6F74696F}, {9, 0x6F744443},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        host().Reset();
        // Every kind holds list 2; the staves tell which kind was read.
        for (uint32_t tag : {0x6F744443u, 0x6F746463u, 0x6F74494Fu, 0x6F74696Fu}) {
            for (uint16_t inci = 0; inci < 2; ++inci) {
                const int16_t staff = static_cast<int16_t>((tag & 0xFF) * 2 + inci);
                std::vector<uint8_t> bytes(2);
                std::memcpy(bytes.data(), &staff, 2);
                store().Put(tag, Key(2, inci), bytes);
            }
        }
        FCStaffListElements list;
        list.SetMode(c.mode);
        list.LoadAllForItem(2);
        ASSERT_EQ(list.GetCount(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(list.GetItemAt(i)->GetStaff(), static_cast<short>((c.tag & 0xFF) * 2 + i));
            EXPECT_EQ(list.GetItemAt(i)->GetItemInci(), i);
            EXPECT_EQ(list.GetItemAt(i)->Tag(), c.tag);
        }
    }
    FCStaffListElement element;
    EXPECT_EQ(element.Tag(), 0x6F744443u);
    EXPECT_STREQ(FCStaffListElements().ClassName(), "FCStaffListElements");
}

TEST_F(StaffTest, StaffListElementsSaveAsTheListsMembersAndCloneHeldRecordsOnly) {
    FCStaffListElements list;
    for (short staff : {4, 1, 7}) {
        auto* element = new FCStaffListElement();
        element->SetStaff(staff);
        list.Add(element);
    }
    // Elements made without a load hold no record: nothing to save.
    EXPECT_FALSE(list.SaveAllForItem(3));
    EXPECT_EQ(store().Count(0x6F744443), 0);

    std::vector<uint8_t> member = {5, 0};
    store().Put(0x6F744443, Key(3, 0), member);
    FCStaffListElements loaded;
    loaded.LoadAllForItem(3);
    ASSERT_EQ(loaded.GetCount(), 1);
    loaded.GetItemAt(0)->SetStaff(6);
    ASSERT_TRUE(loaded.SaveAllForItem(8));
    EXPECT_EQ(store().Get(0x6F744443, Key(8, 0)), (std::vector<uint8_t>{6, 0}));

    FCStaffListElement unloaded;
    FCStaffListElement target;
    ASSERT_TRUE(target.Load(3, 0));
    target.CloneMemoryFrom(&unloaded);
    EXPECT_EQ(target.GetStaff(), 5);
}

}  // namespace
