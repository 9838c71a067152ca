// Entry and note objects over loaded frames: the notes of an entry, adding, deleting, packing
// and copying notes, pitch searches, stem queries and the record fields they change.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "framework/collections/FCIteratorHandler.h"
#include "framework/entries/FCNoteEntries.h"
#include "framework/entries/FCNotePitch.h"
#include "tests/entries/EntryTestSupport.h"

namespace {

using entrytest::EntryFixture;

// Fixture over EntryFixture. Tests build a cell from text such as "N0:512x3 R512:1536", which the
// assertions below read as a 512-long entry of three notes at position 0 and a rest at 512. They
// then reach entries by index, and the raw records behind them through Record.
class FCNoteEntryTest : public EntryFixture {
protected:
    // Sets (displacement, raise-lower) of the entry's notes in slot order.
    void SetPitches(FCNoteEntry* entry, const std::vector<std::pair<int, int>>& pitches) {
        // This is a gtest ASSERT inside a void helper, so a size mismatch fails the test but
        // returns only from this helper; the caller goes on with no pitch written.
        ASSERT_EQ(static_cast<int>(pitches.size()), entry->GetCount());
        for (int i = 0; i < entry->GetCount(); ++i) {
            entry->GetItemAt(i)->SetDisplacement(static_cast<int16_t>(pitches[i].first));
            entry->GetItemAt(i)->SetRaiseLower(static_cast<int16_t>(pitches[i].second));
        }
    }
    // Returns the live EXENTRY behind the entry, so tests can plant flags, counts and markers that
    // no public setter produces, and can read back what methods wrote.
    EXENTRY& Record(FCNoteEntry* entry) { return *entry->_GetEntryRecord(); }
};

TEST_F(FCNoteEntryTest, ClassesAnswerTheirOwnNames) {
    Load("N0:1024x2");
    EXPECT_STREQ("FCNoteEntry", Entry(0)->ClassName());
    EXPECT_STREQ("FCNote", Entry(0)->GetItemAt(0)->ClassName());
    EXPECT_STREQ("FCNoteEntryCell", cell_->ClassName());
    FCNotePitch pitch;
    EXPECT_STREQ("FCNotePitch", pitch.ClassName());
    FCNotePitches pitches;
    EXPECT_STREQ("FCNotePitches", pitches.ClassName());
    FCNoteEntries entries;
    EXPECT_STREQ("FCNoteEntries", entries.ClassName());
    // The collection base answers "__FCCollection" rather than a name of its own.
    __FCNoteEntryCollection base;
    EXPECT_STREQ("__FCCollection", base.ClassName());
}

// Each note object points at its own slot of the entry's notes array in slot order, and neighbours
// link both ways. SetDuration and SetMeasurePos write straight through to the record.
TEST_F(FCNoteEntryTest, EntryReadsItsRecordAndFrame) {
    Load("N0:512x3 R512:1536");
    FCNoteEntry* note = Entry(0);
    FCNoteEntry* rest = Entry(1);
    EXPECT_TRUE(note->IsNote());
    EXPECT_FALSE(note->IsRest());
    EXPECT_EQ(3, note->GetNoteCount());
    EXPECT_EQ(3, note->GetCount());
    EXPECT_EQ(512, note->GetDuration());
    EXPECT_EQ(1, note->GetMeasure());
    EXPECT_EQ(1, note->GetStaff());
    EXPECT_NE(0u, note->GetEntryNumber());
    EXPECT_TRUE(rest->IsRest());
    EXPECT_EQ(0, rest->GetCount());
    EXPECT_EQ(512, rest->GetMeasurePos());
    EXPECT_EQ(note, rest->GetPrevious());
    EXPECT_EQ(rest, note->GetNext());
    for (int i = 0; i < note->GetCount(); ++i) {
        EXPECT_EQ(i, note->GetItemAt(i)->GetNoteIndex());
        EXPECT_EQ(&Record(note).notes[i], note->GetItemAt(i)->GetNoteRecord());
        EXPECT_EQ(note, note->GetItemAt(i)->GetEntry());
    }
    note->SetDuration(700);
    note->SetMeasurePos(12);
    // The unary plus makes the record field a plain prvalue, so EXPECT_EQ, which takes its
    // arguments by reference, binds to a temporary instead of the field itself.
    EXPECT_EQ(700, +Record(note).duration);
    EXPECT_EQ(12, +Record(note).measurePos);
}

// With staff order {2, 1}, staff 1 is listed second: the frame reports slot 2 while the entry
// still answers staff 1.
TEST_F(FCNoteEntryTest, EntryTakesTheStaffNumberNotTheSlot) {
    ASSERT_TRUE(doc().SetStaffOrder(0, {2, 1}));
    testsupport::BuildCell(doc(), 1, 1, 0, "N0:1024");
    FCNoteEntryCell cell(1, 1);
    ASSERT_TRUE(cell.Load());
    ASSERT_EQ(1, cell.GetCount());
    EXPECT_EQ(1, cell.GetItemAt(0)->GetStaff());
    EXPECT_EQ(2, cell.GetFrame(0)->slot);
}

// Loaded notes carry IDs 1, 2, 3 by slot. Renumbering slot 2 to 4 leaves IDs 1, 2 and 4, so the
// smallest free ID is 3, and the new note takes slot 3 with displacement 0.
TEST_F(FCNoteEntryTest, AddNewNoteTakesTheSmallestFreeIdAndTheCreatedFlag) {
    Load("N0:1024x3");
    FCNoteEntry* entry = Entry(0);
    entry->GetItemAt(2)->SetNoteID(4);
    FCNote* added = entry->AddNewNote();
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(3, added->GetNoteID());
    EXPECT_EQ(kNoteCreatedFlag, added->GetNoteFlags() & kNoteCreatedFlag);
    EXPECT_EQ(4, +Record(entry).noteCount);
    EXPECT_EQ(4, entry->GetCount());
    EXPECT_EQ(&Record(entry).notes[3], added->GetNoteRecord());
    EXPECT_EQ(0, added->GetDisplacement());
}

// Twelve is the most notes a record holds. A rest is refused outright, and its record is compared
// byte for byte, padding included, to show that nothing was written.
TEST_F(FCNoteEntryTest, AddNewNoteRefusesRestsAndFullChords) {
    Load("R0:1024 N1024:1024x12 N2048:1024x11");
    EXENTRY before;
    std::memcpy(&before, &Record(Entry(0)), sizeof(before));
    EXPECT_EQ(nullptr, Entry(0)->AddNewNote());
    EXPECT_EQ(0, std::memcmp(&before, &Record(Entry(0)), sizeof(before)));
    EXPECT_EQ(nullptr, Entry(1)->AddNewNote());
    EXPECT_EQ(12, +Record(Entry(1)).noteCount);
    // Eleven notes take a twelfth, and no more.
    EXPECT_NE(nullptr, Entry(2)->AddNewNote());
    EXPECT_EQ(12, +Record(Entry(2)).noteCount);
    EXPECT_EQ(nullptr, Entry(2)->AddNewNote());
    EXPECT_EQ(12, Entry(2)->GetCount());
}

// Deleting the last note turns the entry into a rest and clears the four flags in cleared.
TEST_F(FCNoteEntryTest, DeletingTheOnlyNoteMakesARestAndClearsTheDetailFlags) {
    Load("N0:1024");
    FCNoteEntry* entry = Entry(0);
    const uint32_t cleared =
        kEntryNoteFlag | kEntryNoteDetailFlag | kEntrySpecialAltsFlag | kEntryArticulationFlag;
    // Every cleared flag plus stem-up is set first, so the expected value before & ~cleared proves
    // that only those four go and stem-up stays.
    Record(entry).flags |= cleared | kEntryStemUpFlag;
    const uint32_t before = Record(entry).flags;
    EXPECT_TRUE(entry->DeleteNote(entry->GetItemAt(0)));
    EXPECT_TRUE(entry->IsRest());
    EXPECT_EQ(0, +Record(entry).noteCount);
    EXPECT_EQ(0, entry->GetCount());
    EXPECT_EQ(before & ~cleared, +Record(entry).flags);
    EXPECT_EQ(kEntryStemUpFlag, Record(entry).flags & kEntryStemUpFlag);
}

// The survivor of slot 1, pitch (5, 1) with ID 2, moves down to slot 0 and keeps its ID rather
// than being renumbered.
TEST_F(FCNoteEntryTest, DeletingOneOfTwoNotesKeepsTheOtherInSlotZero) {
    Load("N0:1024x2");
    FCNoteEntry* entry = Entry(0);
    SetPitches(entry, {{-1, 0}, {5, 1}});
    EXPECT_TRUE(entry->DeleteNote(entry->GetItemAt(0)));
    EXPECT_EQ(1, +Record(entry).noteCount);
    ASSERT_EQ(1, entry->GetCount());
    EXPECT_EQ(5, entry->GetItemAt(0)->GetDisplacement());
    EXPECT_EQ(1, entry->GetItemAt(0)->GetRaiseLower());
    EXPECT_EQ(2, entry->GetItemAt(0)->GetNoteID());
    EXPECT_TRUE(entry->IsNote());
}

// A note object of another entry, or null, is refused, and the refusal leaves the record
// byte-identical.
TEST_F(FCNoteEntryTest, DeleteNoteRefusesANoteOfAnotherEntry) {
    Load("N0:512x2 N512:512x2");
    EXENTRY before;
    std::memcpy(&before, &Record(Entry(0)), sizeof(before));
    EXPECT_FALSE(Entry(0)->DeleteNote(Entry(1)->GetItemAt(0)));
    EXPECT_FALSE(Entry(0)->DeleteNote(nullptr));
    EXPECT_EQ(0, std::memcmp(&before, &Record(Entry(0)), sizeof(before)));
    EXPECT_EQ(2, Entry(0)->GetCount());
}

// With nothing marked, packing keeps the very same note objects. With displacements 0, 2, 4, 6 and
// slots 1 and 3 marked, the kept 0 and 4 close up into slots 0 and 1, and the survivors lose their
// marks.
TEST_F(FCNoteEntryTest, PackingRemovesMarkedNotesAndLeavesUnmarkedEntriesUntouched) {
    Load("N0:1024x4");
    FCNoteEntry* entry = Entry(0);
    SetPitches(entry, {{0, 0}, {2, 0}, {4, 0}, {6, 0}});
    FCNote* first = entry->GetItemAt(0);
    entry->_PackEXENTRYNotes();
    EXPECT_EQ(first, entry->GetItemAt(0));  // nothing marked: the objects stay
    entry->GetItemAt(1)->_MarkForDeletion();
    entry->GetItemAt(3)->_MarkForDeletion();
    entry->_PackEXENTRYNotes();
    ASSERT_EQ(2, entry->GetCount());
    EXPECT_EQ(2, +Record(entry).noteCount);
    EXPECT_EQ(0, +Record(entry).notes[0].displacement);
    EXPECT_EQ(4, +Record(entry).notes[1].displacement);
    // Slots past the count keep their bytes until the frame is cleaned.
    EXPECT_EQ(4, +Record(entry).notes[2].displacement);
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(entry->GetItemAt(i)->IsMarkedForDeletion());
}

// Unlike deleting the last note, packing every note away clears the note flag but keeps the
// articulation flag.
TEST_F(FCNoteEntryTest, PackingAwayEveryNoteClearsOnlyTheNoteFlag) {
    Load("N0:1024x2");
    FCNoteEntry* entry = Entry(0);
    Record(entry).flags |= kEntryArticulationFlag;
    entry->GetItemAt(0)->_MarkForDeletion();
    entry->GetItemAt(1)->_MarkForDeletion();
    entry->_PackEXENTRYNotes();
    EXPECT_TRUE(entry->IsRest());
    EXPECT_EQ(0, +Record(entry).noteCount);
    EXPECT_EQ(kEntryArticulationFlag, Record(entry).flags & kEntryArticulationFlag);
}

// Range is highest minus lowest displacement and ignores raise-lower. {-3, 4} gives 4 - (-3) = 7,
// and {2, -8, 1} gives 2 - (-8) = 10 although -8 carries a raise. A single note gives range 0, and
// a rest gives 0 for both.
TEST_F(FCNoteEntryTest, DisplacementQueries) {
    struct Case {
        const char* text;
        std::vector<std::pair<int, int>> pitches;
        int highest;
        int range;
    };
    const Case cases[] = {
        {"N0:1024", {{-6, 0}}, -6, 0},
        {"N0:1024x2", {{-3, 0}, {4, 0}}, 4, 7},
        {"N0:1024x3", {{2, 0}, {-8, 1}, {1, 0}}, 2, 10},
        {"R0:1024", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case loads a fresh cell, so Entry(0) is that case's own entry.
        Load(c.text);
        SetPitches(Entry(0), c.pitches);
        EXPECT_EQ(c.highest, Entry(0)->CalcHighestDisplacement());
        EXPECT_EQ(c.range, Entry(0)->CalcDisplacementRange());
    }
}

// At equal displacement a higher raise-lower wins, and between equal pitches the earlier slot
// wins. So slot 1 (3, 1) beats slot 2 (3, 1) for highest, and slot 0 (3, 0) is lowest.
TEST_F(FCNoteEntryTest, HighestAndLowestNoteBreakTiesByRaiseLowerThenOrder) {
    Load("N0:1024x3");
    FCNoteEntry* entry = Entry(0);
    SetPitches(entry, {{3, 0}, {3, 1}, {3, 1}});
    EXPECT_EQ(entry->GetItemAt(1), entry->FindHighestNote(nullptr));
    EXPECT_EQ(entry->GetItemAt(0), entry->FindLowestNote());
    // The argument asks for a strictly lower pitch. Slot 2 equals slot 1, so below slot 1 the
    // answer is slot 0, and below slot 0 there is none.
    EXPECT_EQ(entry->GetItemAt(0), entry->FindHighestNote(entry->GetItemAt(1)));
    EXPECT_EQ(nullptr, entry->FindHighestNote(entry->GetItemAt(0)));
}

TEST_F(FCNoteEntryTest, HighestBelowSkipsNotesThatAreNotLower) {
    Load("N0:1024x4");
    FCNoteEntry* entry = Entry(0);
    SetPitches(entry, {{0, 0}, {7, 0}, {4, -1}, {4, 0}});
    // Feeding each answer back in walks the chord downward one pitch at a time: 7 (slot 1), 4/0
    // (slot 3), 4/-1 (slot 2), 0 (slot 0), then null.
    EXPECT_EQ(entry->GetItemAt(1), entry->FindHighestNote(nullptr));
    EXPECT_EQ(entry->GetItemAt(3), entry->FindHighestNote(entry->GetItemAt(1)));
    EXPECT_EQ(entry->GetItemAt(2), entry->FindHighestNote(entry->GetItemAt(3)));
    EXPECT_EQ(entry->GetItemAt(0), entry->FindHighestNote(entry->GetItemAt(2)));
    EXPECT_EQ(nullptr, entry->FindHighestNote(entry->GetItemAt(0)));
    // A rest has no notes, so both searches give null.
    Load("R0:1024");
    EXPECT_EQ(nullptr, Entry(0)->FindHighestNote(nullptr));
    EXPECT_EQ(nullptr, Entry(0)->FindLowestNote());
}

// CopyNote replaces every note with one copy of the source. It keeps the pitch but resets the ID
// to 1, so the source's 7 is not kept.
TEST_F(FCNoteEntryTest, CopyNoteLeavesOneNoteWithIdOne) {
    Load("N0:512x3 N512:512");
    FCNote* source = Entry(1)->GetItemAt(0);
    source->SetNoteID(7);
    source->SetDisplacement(-4);
    Entry(0)->CopyNote(source);
    EXPECT_EQ(1, +Record(Entry(0)).noteCount);
    ASSERT_EQ(1, Entry(0)->GetCount());
    EXPECT_EQ(1, Entry(0)->GetItemAt(0)->GetNoteID());
    EXPECT_EQ(-4, Entry(0)->GetItemAt(0)->GetDisplacement());
    // Its own note works too.
    Load("N0:1024x3");
    Entry(0)->GetItemAt(2)->SetDisplacement(9);
    Entry(0)->CopyNote(Entry(0)->GetItemAt(2));
    EXPECT_EQ(9, +Record(Entry(0)).notes[0].displacement);
    EXPECT_EQ(1, Entry(0)->GetCount());
}

// The note bytes, including the tie flag set on slot 1, are copied exactly, while the target's
// entry flags stay as they were.
TEST_F(FCNoteEntryTest, CopyNotesCopiesTheRecordsButNotTheEntryFlags) {
    Load("N0:512x3 R512:512");
    Record(Entry(0)).notes[1].flags |= kNoteTieFlag;
    const uint32_t restFlags = Record(Entry(1)).flags;
    Entry(1)->CopyNotes(Entry(0));
    EXPECT_EQ(3, +Record(Entry(1)).noteCount);
    EXPECT_EQ(0, std::memcmp(Record(Entry(0)).notes, Record(Entry(1)).notes, 3 * sizeof(EXNOTE)));
    EXPECT_EQ(restFlags, +Record(Entry(1)).flags);
    EXPECT_EQ(3, Entry(1)->GetCount());
}

// Stored counts 13 and 40 read as 12, refuse adds and keep the stored value. Stored counts 0, -3
// and -32768 read as 0, and an add sets the stored count to 1.
TEST_F(FCNoteEntryTest, DamagedNoteCountsAreReadWithinZeroToTwelve) {
    // A count outside the record's twelve slots must not make note objects, copies or added
    // notes reach past them (into the measure position), nor leave the record's count out of
    // step with the notes the entry holds.
    struct Case {
        int16_t recordCount;
        int16_t readCount;
        bool canAdd;
        int16_t countAfterAdd;
    };
    const Case cases[] = {
        {40, 12, false, 40}, {13, 12, false, 13}, {12, 12, false, 12},
        {0, 0, true, 1},     {-3, 0, true, 1},    {-32768, 0, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recordCount);
        Load("N0:512x2 R512:512");
        Record(Entry(0)).noteCount = c.recordCount;
        // A marker in measurePos makes any write past the note slots visible in the last check of
        // the case.
        Record(Entry(0)).measurePos = 0x11223344;
        // Rebuilds the note objects from the edited count.
        Entry(0)->_UpdateNoteCollection();
        EXPECT_EQ(c.readCount, Entry(0)->GetNoteCount());
        EXPECT_EQ(c.readCount, Entry(0)->GetCount());
        // The copy takes the clamped count, not the stored one, and the rest's own measurePos of
        // 512 must survive it.
        Entry(1)->CopyNotes(Entry(0));
        EXPECT_EQ(c.readCount, +Record(Entry(1)).noteCount);
        EXPECT_EQ(512, +Record(Entry(1)).measurePos);
        EXPECT_EQ(c.canAdd, Entry(0)->AddNewNote() != nullptr);
        EXPECT_EQ(c.countAfterAdd, +Record(Entry(0)).noteCount);
        EXPECT_EQ(0x11223344, +Record(Entry(0)).measurePos);
    }
}

// MakeRest zeroes the count and clears the same four flags as deleting the last note. The note
// bytes of both slots stay in the record, and the tuplet flag is kept.
TEST_F(FCNoteEntryTest, MakeRestKeepsTheNoteBytesAndClearsFourFlags) {
    Load("N0:1024x2");
    FCNoteEntry* entry = Entry(0);
    const uint32_t cleared =
        kEntryNoteFlag | kEntryNoteDetailFlag | kEntrySpecialAltsFlag | kEntryArticulationFlag;
    Record(entry).flags |= cleared | kEntryTupletFlag;
    const uint32_t before = Record(entry).flags;
    EXNOTE notes[2];
    std::memcpy(notes, Record(entry).notes, sizeof(notes));
    entry->MakeRest();
    EXPECT_EQ(0, +Record(entry).noteCount);
    EXPECT_EQ(before & ~cleared, +Record(entry).flags);
    EXPECT_EQ(kEntryTupletFlag, Record(entry).flags & kEntryTupletFlag);
    EXPECT_EQ(0, std::memcmp(notes, Record(entry).notes, sizeof(notes)));
    EXPECT_EQ(0, entry->GetCount());
}

// On a rest with no notes, MakeMovableRest writes one note with ID 31, displacement 1500 and only
// the created flag. It also clears the default-rest flag and leaves the entry a rest.
TEST_F(FCNoteEntryTest, MakeMovableRestOnARestWithoutNotes) {
    Load("R0:1024");
    FCNoteEntry* entry = Entry(0);
    Record(entry).flags |= kEntryDefaultRestFlag;
    entry->MakeMovableRest();
    EXPECT_EQ(1, +Record(entry).noteCount);
    ASSERT_EQ(1, entry->GetCount());
    EXPECT_EQ(31, +Record(entry).notes[0].noteID);
    EXPECT_EQ(1500, +Record(entry).notes[0].displacement);
    EXPECT_EQ(kNoteCreatedFlag, +Record(entry).notes[0].flags);
    EXPECT_EQ(0u, Record(entry).flags & kEntryDefaultRestFlag);
    EXPECT_TRUE(entry->IsRest());
}

// On a chord only slot 0 gets those values: the count stays 2, slot 1 keeps ID 2 and the entry
// stays a note.
TEST_F(FCNoteEntryTest, MakeMovableRestOnANoteChangesOnlyItsFirstNote) {
    Load("N0:1024x2");
    FCNoteEntry* entry = Entry(0);
    entry->MakeMovableRest();
    EXPECT_EQ(2, +Record(entry).noteCount);
    EXPECT_EQ(31, +Record(entry).notes[0].noteID);
    EXPECT_EQ(1500, +Record(entry).notes[0].displacement);
    EXPECT_EQ(2, +Record(entry).notes[1].noteID);
    EXPECT_TRUE(entry->IsNote());
}

// IsTied holds while any note is tied, so untying slot 0 of three tied notes leaves it true.
// SetAccidentals reaches the last slot as well.
TEST_F(FCNoteEntryTest, TiesAndAccidentalsApplyToNotesOnly) {
    Load("N0:512x3 R512:512");
    Entry(0)->TieAll(true);
    EXPECT_TRUE(Entry(0)->IsTied());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Entry(0)->GetItemAt(i)->GetTie());
    }
    Entry(0)->GetItemAt(0)->SetTie(false);
    EXPECT_TRUE(Entry(0)->IsTied());
    Entry(0)->TieAll(false);
    EXPECT_FALSE(Entry(0)->IsTied());
    Entry(0)->SetAccidentals(true);
    EXPECT_EQ(kNoteAccidentalFlag, Record(Entry(0)).notes[2].flags & kNoteAccidentalFlag);
    Entry(0)->SetAccidentals(false);
    EXPECT_EQ(0u, Record(Entry(0)).notes[2].flags & kNoteAccidentalFlag);

    // A rest ignores both, and is never tied whatever its note record holds.
    EXENTRY& rest = Record(Entry(1));
    // A tie flag is planted in a note record and the objects are rebuilt, giving the rest a note
    // to ignore.
    rest.noteCount = 1;
    rest.notes[0].flags = kNoteTieFlag;
    Entry(1)->_UpdateNoteCollection();
    EXPECT_FALSE(Entry(1)->IsTied());
    Entry(1)->SetAccidentals(true);
    Entry(1)->TieAll(false);
    EXPECT_EQ(kNoteTieFlag, +rest.notes[0].flags);
}

// A rest is not flippable, and a group start is. An entry with no previous one is flippable even
// though another follows it in the measure. Otherwise an entry followed in the measure is not
// flippable. After a previous entry of 1024 the entry is flippable; after 512 or 1023 it is not.
TEST_F(FCNoteEntryTest, FlippableByFlagsAndNeighbours) {
    struct Case {
        const char* text;
        int index;
        uint32_t extraFlags;
        bool flippable;
    };
    const Case cases[] = {
        {"R0:1024 N1024:512", 0, 0, false},  // a rest
        {"N0:1024 N1024:512 N1536:512", 1, kEntryGroupStartFlag, true},
        {"N0:512 N512:512", 0, 0, true},            // no previous entry
        {"N0:512 N512:256 N768:256", 1, 0, false},  // next in the same measure
        {"N0:512 N512:512", 1, 0, false},           // same duration as previous
        {"N0:1024 N1024:512", 1, 0, true},          // after a quarter
        {"N0:512 N512:1024", 1, 0, false},          // after an 8th
        {"N0:1023 N1023:512", 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Load(c.text);
        // extraFlags is zero except in the group-start case.
        Record(Entry(c.index)).flags |= c.extraFlags;
        EXPECT_EQ(c.flippable, Entry(c.index)->CalcFlippable());
    }
}

// Entry 2 follows an equal 256 and has an entry after it in the measure, so it is not flippable
// and takes its stem from the nearest earlier group start. That is entry 1 (stem down) first, then
// entry 0 (stem up) once entry 1 loses the flag.
TEST_F(FCNoteEntryTest, StemOfAnUnflippableEntryFollowsTheNearestGroupStart) {
    Load("N0:256 N256:256 N512:256 N768:256");
    Record(Entry(0)).flags |= kEntryGroupStartFlag | kEntryStemUpFlag;
    Record(Entry(1)).flags |= kEntryGroupStartFlag;  // stem down
    EXPECT_FALSE(Entry(2)->CalcFlippable());
    EXPECT_FALSE(Entry(2)->CalcStemUp());
    Record(Entry(1)).flags &= ~kEntryGroupStartFlag;
    EXPECT_TRUE(Entry(2)->CalcStemUp());
    // No group start before it: its own flag decides.
    Load("N0:256 N256:256 N512:256");
    EXPECT_FALSE(Entry(1)->CalcStemUp());
    Record(Entry(1)).flags |= kEntryStemUpFlag;
    EXPECT_TRUE(Entry(1)->CalcStemUp());
    // A flippable entry keeps its own flag.
    EXPECT_TRUE(Entry(0)->CalcFlippable());
    EXPECT_FALSE(Entry(0)->CalcStemUp());
}

// Two tuplet definitions hang off entry index 0 with numbers 0 and 1, told apart by optionsA. The
// lookup must match both the entry and the number, so number 2 and entry 1 find nothing.
TEST_F(FCNoteEntryTest, TupletDefinitionsAreFoundByEntryNumberAndTupletNumber) {
    std::vector<EXENTRY> entries;
    ASSERT_TRUE(testsupport::ParseCell("N0:512t N341:512 N683:512 R1024:3072", &entries));
    std::vector<EXTGFTUPLET> tuplets(2);
    // Zeroing the records first leaves every field not set below at zero.
    std::memset(tuplets.data(), 0, sizeof(EXTGFTUPLET) * 2);
    tuplets[0].entryIndex = 0;
    tuplets[0].number = 0;
    tuplets[0].def.optionsA = 0x1111;
    tuplets[1].entryIndex = 0;
    tuplets[1].number = 1;
    tuplets[1].def.optionsA = 0x2222;
    ASSERT_TRUE(doc().SetCellEntries({1, 1, 0}, entries, tuplets));
    FCNoteEntryCell cell(1, 1);
    ASSERT_TRUE(cell.Load());
    EDTTuplet2005 def;
    std::memset(&def, 0, sizeof(def));
    EXPECT_TRUE(cell.GetItemAt(0)->_GetTupletDef(1, &def));
    EXPECT_EQ(0x2222, def.optionsA);
    EXPECT_TRUE(cell.GetItemAt(0)->_GetTupletDef(0, &def));
    EXPECT_EQ(0x1111, def.optionsA);
    EXPECT_FALSE(cell.GetItemAt(0)->_GetTupletDef(2, &def));
    EXPECT_FALSE(cell.GetItemAt(1)->_GetTupletDef(0, &def));
}

// A shallow clone shares its source's record, so it answers the source's index 2.
TEST_F(FCNoteEntryTest, FrameIndexIsFoundByAddress) {
    Load("N0:512 N512:512 R1024:3072");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(i, Entry(i)->_CalcTGFIndex());
    std::unique_ptr<FCNoteEntry> clone(Entry(2)->CreateShallowClone());
    EXPECT_EQ(2, clone->_CalcTGFIndex());
}

// AddPitches appends copies of the source's notes after the entry's own and returns how many it
// added. (3, 0) plus (-2, 0) and (3, -1) gives three notes.
TEST_F(FCNoteEntryTest, PitchesAreAddedFoundAndCopied) {
    Load("N0:512x2 N512:512 R1024:3072");
    SetPitches(Entry(0), {{-2, 0}, {3, -1}});
    SetPitches(Entry(1), {{3, 0}});
    EXPECT_EQ(2, Entry(1)->AddPitches(Entry(0)));
    ASSERT_EQ(3, Entry(1)->GetCount());
    EXPECT_EQ(-2, Entry(1)->GetItemAt(1)->GetDisplacement());
    EXPECT_EQ(3, Entry(1)->GetItemAt(2)->GetDisplacement());
    EXPECT_EQ(-1, Entry(1)->GetItemAt(2)->GetRaiseLower());
    // FindPitch compares raise-lower too: (3, -1) matches slot 2, not slot 0's (3, 0).
    EXPECT_EQ(Entry(1)->GetItemAt(2), Entry(1)->FindPitch(Entry(0)->GetItemAt(1)));
    // A rest neither gives nor takes pitches, and no pitch is found in it.
    EXPECT_EQ(0, Entry(2)->AddPitches(Entry(0)));
    EXPECT_EQ(0, Entry(0)->AddPitches(Entry(2)));
    EXPECT_EQ(nullptr, Entry(2)->FindPitch(Entry(0)->GetItemAt(0)));

    // The pitches are byte copies of each note record with no owning entry.
    std::unique_ptr<FCNotePitches> pitches(Entry(0)->CreateNotePitches());
    ASSERT_EQ(2, pitches->GetCount());
    EXPECT_EQ(0, std::memcmp(&Record(Entry(0)).notes[1], pitches->GetItemAt(1)->GetNoteRecord(),
                             sizeof(EXNOTE)));
    EXPECT_EQ(nullptr, pitches->GetItemAt(0)->GetEntry());
    // A pitch is detached: changing it leaves the entry alone, and it can be added back.
    pitches->GetItemAt(0)->SetDisplacement(11);
    EXPECT_EQ(-2, Entry(0)->GetItemAt(0)->GetDisplacement());
    // The detached pitch is appended as a new slot 2. A rest refuses it and yields an empty pitch
    // collection.
    EXPECT_TRUE(Entry(0)->AddPitch(pitches->GetItemAt(0)));
    EXPECT_EQ(11, Entry(0)->GetItemAt(2)->GetDisplacement());
    EXPECT_FALSE(Entry(2)->AddPitch(pitches->GetItemAt(0)));
    std::unique_ptr<FCNotePitches> none(Entry(2)->CreateNotePitches());
    EXPECT_EQ(0, none->GetCount());
}

// Eleven notes take only one of the three offered pitches and stop at 12. Adding an entry to
// itself copies its three original notes once, giving 6, not the notes it is adding.
TEST_F(FCNoteEntryTest, AddPitchesStopsAtTwelveNotes) {
    Load("N0:512x11 N512:512x3");
    EXPECT_EQ(1, Entry(0)->AddPitches(Entry(1)));
    EXPECT_EQ(12, +Record(Entry(0)).noteCount);
    EXPECT_EQ(3, Entry(1)->AddPitches(Entry(1)));  // from itself: its own three notes
    EXPECT_EQ(6, Entry(1)->GetCount());
}

// A shallow clone has no neighbours and its own note objects, yet its writes reach the source's
// record, as the duration shows.
TEST_F(FCNoteEntryTest, ShallowCloneSharesTheRecordButNotTheNeighbours) {
    Load("N0:512x2 N512:512");
    std::unique_ptr<FCNoteEntry> clone(Entry(0)->CreateShallowClone());
    EXPECT_EQ(nullptr, clone->GetNext());
    EXPECT_EQ(nullptr, clone->GetPrevious());
    EXPECT_EQ(2, clone->GetCount());
    EXPECT_NE(Entry(0)->GetItemAt(0), clone->GetItemAt(0));
    clone->SetDuration(300);
    EXPECT_EQ(300, Entry(0)->GetDuration());
}

// A note's entry-flag setters change the owning entry's flags, and any note can clear a flag
// another note set.
TEST_F(FCNoteEntryTest, NoteFlagsOfTheOwningEntryAndPitchComparisons) {
    Load("N0:512x2");
    FCNote* low = Entry(0)->GetItemAt(0);
    FCNote* high = Entry(0)->GetItemAt(1);
    low->_SetNoteDetailEntryFlag(true);
    low->_SetArticulationEntryFlag(true);
    low->_SetSpecialAltsEntryFlag(true);
    const uint32_t all = kEntryNoteDetailFlag | kEntryArticulationFlag | kEntrySpecialAltsFlag;
    EXPECT_EQ(all, Record(Entry(0)).flags & all);
    high->_SetArticulationEntryFlag(false);
    EXPECT_EQ(all & ~kEntryArticulationFlag, Record(Entry(0)).flags & all);
    EXPECT_EQ(Entry(0)->GetEntryNumber(), low->_GetEntryNumber());

    struct Case {
        int d1, r1, d2, r2;
        bool identical, lower;
    };
    // Displacement decides first, so (-1, 5) is below (0, -5). At equal displacement raise-lower
    // decides: (2, -1) is below (2, 0), but (2, 1) is not. Identical needs both values equal.
    const Case cases[] = {
        {0, 0, 0, 0, true, false},  {-1, 5, 0, -5, false, true}, {2, -1, 2, 0, false, true},
        {2, 1, 2, 0, false, false}, {3, 0, -3, 0, false, false},
    };
    for (const Case& c : cases) {
        low->SetDisplacement(static_cast<int16_t>(c.d1));
        low->SetRaiseLower(static_cast<int16_t>(c.r1));
        high->SetDisplacement(static_cast<int16_t>(c.d2));
        high->SetRaiseLower(static_cast<int16_t>(c.r2));
        EXPECT_EQ(c.identical, low->IsIdenticalPitch(high));
        EXPECT_EQ(c.lower, low->IsLowerPitchThan(high));
    }
    // A detached pitch has entry number 0 and index 0, and its entry-flag setters have nothing to
    // change.
    FCNotePitch detached;
    EXPECT_EQ(0u, detached._GetEntryNumber());
    detached._SetNoteDetailEntryFlag(true);  // no entry: nothing to change
    EXPECT_EQ(0, detached.GetNoteIndex());
}

// Note objects are made when first asked for: every way of reaching the notes of an entry
// whose notes nobody asked for yet finds them all, in slot order, over the record's own notes.
TEST_F(FCNoteEntryTest, NotesAreThereHoweverTheyAreFirstAskedFor) {
    // Counts every callback it receives; both callbacks answer true.
    class Counter : public FCIteratorHandler {
    public:
        bool Iterate(__FCBase*) override {
            ++visits;
            return true;
        }
        bool IterateIndex(__FCBase*, int) override {
            ++visits;
            return true;
        }
        int visits = 0;
    };
    struct Case {
        const char* name;
        std::function<int(FCNoteEntry*)> count;  // the notes the way finds
    };
    // Ways that do not return a count turn "reached the notes" into 3, so every case expects 3.
    const Case cases[] = {
        {"GetCount", [](FCNoteEntry* e) { return e->GetCount(); }},
        {"GetItemAt", [](FCNoteEntry* e) { return e->GetItemAt(2) != nullptr ? 3 : 0; }},
        {"ForEach through the root class",
         [](FCNoteEntry* e) {
             Counter counter;
             // Called through the base-class pointer, as code that holds only the root type would
             // call it.
             static_cast<__FCIteratorBase*>(e)->ForEach(&counter);
             return counter.visits;
         }},
        {"ForEachIndex",
         [](FCNoteEntry* e) {
             Counter counter;
             static_cast<__FCCollection*>(e)->ForEachIndex(&counter);
             return counter.visits;
         }},
        {"FindFirst",
         [](FCNoteEntry* e) {
             Counter counter;
             // This case counts as 3 only when FindFirst returns null with this handler.
             return static_cast<__FCIteratorBase*>(e)->FindFirst(&counter) == nullptr ? 3 : 0;
         }},
        {"ToEndFrom",
         [](FCNoteEntry* e) {
             Counter counter;
             return e->ToEndFrom(0, &counter);
         }},
        {"IsTied", [](FCNoteEntry* e) { return e->IsTied() ? 3 : 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case loads afresh, so its own way is the first to touch the notes. The 3 expected
        // from IsTied relies on this text loading tied notes.
        Load("N0:512x3~ R512:1536");
        FCNoteEntry* entry = Entry(0);
        EXPECT_EQ(3, c.count(entry));
        ASSERT_EQ(3, entry->GetCount());
        // Whichever way came first, the objects must sit over the record's own slots, in order.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(&Record(entry).notes[i], entry->GetItemAt(i)->GetNoteRecord());
            EXPECT_EQ(i, entry->GetItemAt(i)->GetNoteIndex());
            EXPECT_EQ(entry, entry->GetItemAt(i)->GetEntry());
        }
        // Asked again, the same objects.
        FCNote* first = entry->GetItemAt(0);
        EXPECT_EQ(first, entry->GetItemAt(0));
        // The rest after it still has no notes.
        EXPECT_EQ(0, Entry(1)->GetCount());
    }
}

// What the notes change reaches the document whenever they were first asked for, and an entry
// whose notes nobody asked for keeps every note byte through the save.
TEST_F(FCNoteEntryTest, NotesFirstAskedForLateAreChangedAndSavedLikeAnyOthers) {
    // Saving before any note is touched must leave every note byte as loaded.
    Load("N0:512x3 R512:1536");
    const std::vector<EXENTRY> before = doc().CellEntries({1, 1, 0});
    ASSERT_TRUE(cell_->Save());
    const std::vector<EXENTRY> untouched = doc().CellEntries({1, 1, 0});
    ASSERT_EQ(before.size(), untouched.size());
    EXPECT_EQ(0, std::memcmp(before[0].notes, untouched[0].notes, sizeof(before[0].notes)));

    // A new note on an entry whose notes were never asked for goes after its three.
    FCNote* added = Entry(0)->AddNewNote();
    ASSERT_NE(nullptr, added);
    // The new note lands in slot 3 with ID 4, the next after IDs 1 to 3.
    EXPECT_EQ(3, added->GetNoteIndex());
    EXPECT_EQ(4, Entry(0)->GetNoteCount());
    EXPECT_EQ(4, added->GetNoteID());
    added->SetDisplacement(7);
    Entry(0)->GetItemAt(1)->SetRaiseLower(1);
    ASSERT_TRUE(cell_->Save());
    const std::vector<EXENTRY> stored = doc().CellEntries({1, 1, 0});
    ASSERT_EQ(2u, stored.size());
    // The stored record holds four notes: slot 0 is byte-identical, and slot 1's raise-lower and
    // slot 3's displacement are as set.
    EXPECT_EQ(4, +stored[0].noteCount);
    EXPECT_EQ(0, std::memcmp(before[0].notes, stored[0].notes, sizeof(EXNOTE)));
    EXPECT_EQ(1, +stored[0].notes[1].raiseLower);
    EXPECT_EQ(7, +stored[0].notes[3].displacement);

    // A rebuilt cell (null entries deleted) makes the notes again from the moved records.
    Load("N0:512x2 R512:0 N512:1536x3");
    // The rest loaded with length 0 is removed, leaving two entries. The three-note entry moves to
    // index 1, and its note objects point into its new record.
    ASSERT_TRUE(cell_->DeleteAllNullEntries());
    ASSERT_EQ(2, cell_->GetCount());
    EXPECT_EQ(3, Entry(1)->GetCount());
    EXPECT_EQ(&Record(Entry(1)).notes[2], Entry(1)->GetItemAt(2)->GetNoteRecord());
}

// A note added to a one-note entry is saved in slot 1 with count 2, its displacement 4 and the ID
// 2 it was given.
TEST_F(FCNoteEntryTest, NewNotesSurviveTheSaveWithTheirPitches) {
    Load("N0:1024 R1024:3072");
    FCNote* added = Entry(0)->AddNewNote();
    ASSERT_NE(nullptr, added);
    added->SetDisplacement(4);
    ASSERT_TRUE(cell_->Save());
    const std::vector<EXENTRY> stored = doc().CellEntries({1, 1, 0});
    ASSERT_EQ(2u, stored.size());
    EXPECT_EQ(2, +stored[0].noteCount);
    EXPECT_EQ(4, +stored[0].notes[1].displacement);
    EXPECT_EQ(2, +stored[0].notes[1].noteID);
}

}  // namespace
