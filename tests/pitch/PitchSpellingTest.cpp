// Pitch spelling: letters, alterations, staff positions and names of notes under the key of
// their measure, the clef of their entry and the transposition of their staff, names parsed
// back, and the cell's key signature.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/entries/FCNoteEntry.h"
#include "framework/entries/FCNoteEntryCell.h"
#include "framework/entries/FCNotePitch.h"
#include "framework/regions/FCCell.h"
#include "framework/score/FCKeySignature.h"
#include "framework/text/FCString.h"
#include "refhost/RecordStore.h"
#include "refhost/ScoreRecords.h"
#include "tests/support/CellBuilder.h"
#include "tests/support/HostFixture.h"

namespace {

// Major packs the accidental count into the low byte as a two's-complement byte, with the high
// byte zero: Major(-2) is 0x00FE and Major(7) is 0x0007.
constexpr uint16_t Major(int accidentals) {
    return static_cast<uint16_t>(static_cast<uint8_t>(accidentals));
}
// Minor adds bit 0x0100 to the same low byte: Minor(3) is 0x0103 and Minor(-7) is 0x01F9.
constexpr uint16_t Minor(int accidentals) {
    return static_cast<uint16_t>(0x0100 | static_cast<uint8_t>(accidentals));
}
// The tests expect a key with bit 0x0200 to have no tonic. Such a key gives no letter, adds no
// tonic step to the staff position, gives an empty name and refuses to parse names.
constexpr uint16_t kNonStandard = 0x0200;

// The text starts as "stale", so a case expecting an empty name also checks that GetString clears
// the text instead of leaving it as it was.
std::string Name(FCNote& note, uint16_t keyValue, bool doubleSharp = false) {
    FCKeySignature key(keyValue);
    FCString text("stale");
    note.GetString(&text, &key, doubleSharp);
    return text.GetCString();
}

// Set narrows both values to int16_t, and every caller passes values that fit.
void Set(FCNote& pitch, int displacement, int raiseLower) {
    pitch.SetDisplacement(static_cast<int16_t>(displacement));
    pitch.SetRaiseLower(static_cast<int16_t>(raiseLower));
}

class PitchSpellingTest : public testsupport::HostFixture {
protected:
    // MakeScore(2, 3) builds the score that the tests below address as staves 1 and 2 and measures
    // 1 to 3. Tests that need other staff settings rebuild the score themselves.
    void SetUp() override {
        HostFixture::SetUp();
        MakeScore(2, 3);
    }
    // The first note of the first entry of (staff, measure), with its cell kept loaded.
    FCNote* FirstNote(int staff, int measure, const std::string& cellText, int entry = 0) {
        // These use EXPECT rather than ASSERT because gtest's ASSERT macros only work in void
        // functions. A failed build or load still shows up as a failed check or a null note.
        EXPECT_TRUE(testsupport::BuildCell(doc(), staff, measure, 0, cellText));
        // The cell is constructed as (measure, staff), the reverse of this method's parameters.
        // Resetting it drops the previous cell, so a note from an earlier call must not be used
        // after the next call.
        cell_.reset(new FCNoteEntryCell(measure, staff));
        EXPECT_TRUE(cell_->Load());
        // A missing entry index yields nullptr, which every caller rejects with ASSERT_NE.
        FCNoteEntry* found = cell_->GetItemAt(entry);
        if (found == nullptr) return nullptr;
        return found->GetItemAt(0);
    }

    void TearDown() override {
        // The cell is released before the host fixture tears down, so it does not outlive the
        // document it was loaded from.
        cell_.reset();
        HostFixture::TearDown();
    }

    // Owns the loaded cell that the notes returned by FirstNote belong to.
    std::unique_ptr<FCNoteEntryCell> cell_;
};

// ---- Letters and alterations under the measure's key -----------------------------------------

TEST_F(PitchSpellingTest, PitchCharAndRaiseLowerFollowTheKeyOfTheNotesMeasure) {
    // Displacement counts diatonic steps from the key's tonic, and raiseLower is added to the
    // key's own alteration of that letter. Traced for D major (Major(2)): displacement 13 is 13
    // steps above D, which lands on C, and D major sharpens C, so the letter is 'C' and the
    // alteration is 1. Traced for C sharp major (Major(7)): displacement 3 lands on F sharp, and
    // raiseLower -1 cancels the sharp, giving 0.
    struct Case {
        uint16_t key;
        int16_t displacement;
        int16_t raiseLower;
        char letter;
        int alteration;
    } cases[] = {
        {Major(0), 0, 0, 'C', 0},   {Major(0), -1, 0, 'B', 0}, {Major(0), 0, 1, 'C', 1},
        {Major(1), -1, 0, 'F', 1},  {Major(1), 0, 0, 'G', 0},  {Major(-1), 3, 0, 'B', -1},
        {Minor(0), 0, 0, 'A', 0},   {Minor(3), 0, 0, 'F', 1},  {Major(-7), 0, 0, 'C', -1},
        {Major(7), 3, -1, 'F', 0},  {Major(-2), 3, 1, 'E', 0}, {Major(2), 13, 0, 'C', 1},
        {kNonStandard, 0, 3, 0, 0}, {0x4001, 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.key << std::dec << " displacement " << c.displacement);
        // The key is set on measure 2 before FirstNote rebuilds and reloads the cell, so each
        // case's note sees its own key.
        ASSERT_TRUE(doc().SetMeasureKey(2, c.key));
        FCNote* note = FirstNote(1, 2, "N0:1024");
        ASSERT_NE(note, nullptr);
        // The pitch fields are changed after loading. The letter and alteration are computed at
        // call time from these fields and the key of the entry's measure.
        note->SetDisplacement(c.displacement);
        note->SetRaiseLower(c.raiseLower);
        EXPECT_EQ(note->CalcPitchChar(), c.letter);
        EXPECT_EQ(note->CalcPitchRaiseLower(), c.alteration);
    }
}

TEST_F(PitchSpellingTest, NotesOfRestsAndDetachedNotesHaveNoLetter) {
    // A pitch that is not attached to any entry is expected to give letter 0 and alteration 0.
    FCNotePitch detached;
    Set(detached, 0, 0);
    EXPECT_EQ(detached.CalcPitchChar(), 0) << "a note without an entry";
    EXPECT_EQ(detached.CalcPitchRaiseLower(), 0);
    FCNote* note = FirstNote(1, 1, "N0:1024");
    ASSERT_NE(note, nullptr);
    // Setting raiseLower to 1 means the zero alteration below shows that clearing the entry's note
    // flag, which makes it a rest, overrides the note's own raise.
    note->SetRaiseLower(1);
    cell_->GetItemAt(0)->_SetEntryFlag(kEntryNoteFlag, false);
    EXPECT_EQ(note->CalcPitchChar(), 0) << "the note of a rest entry";
    EXPECT_EQ(note->CalcPitchRaiseLower(), 0);
}

// ---- Staff positions ---------------------------------------------------------------------------

TEST_F(PitchSpellingTest, StaffPositionAddsClefTranspositionAndTheTonicsStep) {
    // The position is the clef's offset plus the staff transposition plus the tonic's step above C
    // plus the displacement. Traced: the tonic of G major is 4 steps above C, so on treble -10 + 4
    // + 0 gives -6. The bass clef puts middle C at 2, and a transposition of 1 gives -9. Flat and
    // sharp keys on C keep step 0, so C flat 4 stays at -10.
    struct Case {
        const char* what;
        uint16_t key;
        int clef;
        int transposition;
        int16_t displacement;
        int position;
    } cases[] = {
        {"middle C on treble", Major(0), 0, 0, 0, -10},
        {"G4 on treble", Major(1), 0, 0, 0, -6},
        {"A4 in a minor", Minor(0), 0, 0, 0, -5},
        {"middle C on bass", Major(0), 3, 0, 0, 2},
        {"C flat 4 sits on the line of C4", Major(-7), 0, 0, 0, -10},
        {"C flat 5 an octave above", Major(-7), 0, 0, 7, -3},
        {"A flat 4 in a flat minor", Minor(-7), 0, 0, 0, -5},
        {"C sharp 4 on the line of C4", Major(7), 0, 0, 0, -10},
        {"a staff written a step higher", Major(0), 0, 1, 0, -9},
        {"a staff written an octave lower", Major(0), 0, -7, 0, -17},
        {"non-standard key: no tonic step", kNonStandard, 0, 0, 4, -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clef and transposition are staff settings, so every case starts from a reset host and a
        // fresh score. The cell is dropped first so it does not outlive the host state that Reset
        // clears.
        cell_.reset();
        host().Reset();
        MakeScore(1, 2);
        ASSERT_TRUE(doc().SetMeasureKey(2, c.key));
        ASSERT_TRUE(doc().SetStaffClef(1, c.clef));
        ASSERT_TRUE(doc().SetStaffTransposition(1, c.transposition, 0));
        FCNote* note = FirstNote(1, 2, "N0:1024");
        ASSERT_NE(note, nullptr);
        note->SetDisplacement(c.displacement);
        EXPECT_EQ(note->CalcActualDisplacement(), c.position);
    }
}

TEST_F(PitchSpellingTest, AClefChangeInsideTheMeasureMovesTheLaterEntriesOnly) {
    // The clef change at 2048 splits the four entries of the cell. Entries at 0 and 1024 keep clef
    // 0 and sit at -10, while entries at 2048 and 3072 take clef 3 and sit at 2.
    ASSERT_TRUE(doc().AddClefChange(1, 2, 2048, 3));
    ASSERT_TRUE(testsupport::BuildCell(doc(), 1, 2, 0, "N0:1024 N1024:1024 N2048:1024 N3072:1024"));
    FCNoteEntryCell cell(2, 1);
    ASSERT_TRUE(cell.Load());
    const int expected[] = {-10, -10, 2, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cell.GetItemAt(i)->GetClefIndex(), i < 2 ? 0 : 3);
        EXPECT_EQ(cell.GetItemAt(i)->GetItemAt(0)->CalcActualDisplacement(), expected[i]) << i;
    }
    // Measure 3 has no clef change of its own, yet its entry still reads clef 3.
    FCNoteEntryCell next(3, 1);
    ASSERT_TRUE(testsupport::BuildCell(doc(), 1, 3, 0, "N0:1024"));
    ASSERT_TRUE(next.Load());
    EXPECT_EQ(next.GetItemAt(0)->GetClefIndex(), 3) << "the clef holds into the next measure";
    EXPECT_EQ(doc().ClefAt(2, 3, 0), 0) << "other staves keep theirs";
}

TEST_F(PitchSpellingTest, AMissingClefOrStaffSpecContributesNothing) {
    FCNote* note = FirstNote(1, 1, "N0:1024");
    ASSERT_NE(note, nullptr);
    // Removing the clef definition record leaves clef 0 with no table entry. In C major only the
    // displacement then remains, which is 0.
    refhost::RecordStore::Current().Remove(refhost::kClefDefTag, refhost::RecordKey());
    EXPECT_EQ(note->CalcActualDisplacement(), 0) << "no clef 0 in the table";
    // A detached pitch has no staff, so its displacement of 5 comes back unchanged.
    FCNotePitch detached;
    Set(detached, 5, 0);
    EXPECT_EQ(detached.CalcActualDisplacement(), 5);
}

// ---- Names -------------------------------------------------------------------------------------

TEST_F(PitchSpellingTest, NamesCarryLetterAccidentalsAndOctave) {
    // Octave numbers change at C and follow the letter, not the sound. In C flat major,
    // displacement 0 is Cb4, and one step lower with raiseLower 1 is B3. Displacement -36 is five
    // octaves below C4, which is C-1, and then one step down, giving B-2. The 'x' spelling is used
    // only for exactly two sharps when it is asked for, so an alteration of 3 still prints as ###.
    struct Case {
        uint16_t key;
        int16_t displacement;
        int16_t raiseLower;
        bool doubleSharp;
        const char* name;
    } cases[] = {
        {Major(0), -7, 0, false, "C3"},   {Minor(0), 0, 0, false, "A4"},
        {Major(0), 0, 2, false, "C##4"},  {Major(0), 0, 2, true, "Cx4"},
        {Major(0), 0, 3, true, "C###4"},  {Major(0), 0, -2, false, "Cbb4"},
        {Major(1), -1, 0, false, "F#4"},  {Major(-2), 0, 0, false, "Bb4"},
        {Major(-7), 0, 0, false, "Cb4"},  {Major(-7), -1, 1, false, "B3"},
        {Minor(0), 2, 0, false, "C5"},    {Minor(0), -1, 0, false, "G4"},
        {Major(0), -36, 0, false, "B-2"}, {Major(0), -63, 0, false, "C-5"},
        {Minor(-7), 0, 0, false, "Ab4"},  {Major(1), 1, 2, true, "Ax4"},
        {kNonStandard, 0, 0, false, ""},  {0xC000, 3, 0, false, ""},
    };
    for (const Case& c : cases) {
        FCNotePitch pitch;
        Set(pitch, c.displacement, c.raiseLower);
        EXPECT_EQ(Name(pitch, c.key, c.doubleSharp), c.name)
            << std::hex << c.key << std::dec << " " << c.displacement;
    }
    FCNotePitch pitch;
    Set(pitch, 0, 0);
    FCString text("stale");
    // With no key at all, the stale text is still cleared.
    pitch.GetString(&text, nullptr, false);
    EXPECT_STREQ(text.GetCString(), "") << "no key, no name";
}

// The offset moves the octave by offset / 12, truncated toward zero. So 23 and -23 each shift by
// one octave, and 11 shifts by none.
TEST_F(PitchSpellingTest, TheOctaveOffsetShiftsByWholeOctavesTruncated) {
    const std::pair<int16_t, const char*> cases[] = {
        {0, "C4"}, {12, "C5"}, {-12, "C3"}, {23, "C5"}, {-23, "C3"}, {24, "C6"}, {11, "C4"}};
    for (const auto& c : cases) {
        doc().SetOctaveOffsetValue(c.first);
        FCNotePitch pitch;
        Set(pitch, 0, 0);
        EXPECT_EQ(Name(pitch, Major(0)), c.second) << c.first;
    }
}

// The note starts at 9, 9 so that each refused name can be seen to leave both fields untouched.
// Accepted alterations are relative to the key: "F4" in G major gives raiseLower -1 because G
// major sharpens F, and "B4" in B flat major gives +1. A name with no octave, such as "C", reads
// as octave 0, which is 4 octaves of 7 steps below C4, or -28.
TEST_F(PitchSpellingTest, NameParsingAcceptsOnlyWellFormedNamesAndLeavesTheNoteOtherwise) {
    struct Case {
        uint16_t key;
        const char* text;
        bool accepted;
        int16_t displacement;
        int16_t raiseLower;
    } cases[] = {
        {Major(1), "F#4", true, -1, 0},  {Major(1), "F4", true, -1, -1},
        {Major(0), "C-5", true, -63, 0}, {Major(0), "C", true, -28, 0},
        {Major(0), "Cx4", true, 0, 2},   {Major(0), "Ebbb4", true, 2, -3},
        {Major(-2), "Bb4", true, 0, 0},  {Major(-2), "B4", true, 0, 1},
        {Major(-7), "Cb4", true, 0, 0},  {Minor(0), "A4", true, 0, 0},
        {Major(0), "H4", false, 9, 9},   {Major(0), "c4", false, 9, 9},
        {Major(0), "C16", false, 9, 9},  {Major(0), "C-6", false, 9, 9},
        // The octaves taken, -5 to 15, at each end and one step inside.
        {Major(0), "C15", true, 77, 0},  {Major(0), "C14", true, 70, 0},
        {Major(0), "C-4", true, -56, 0},
        {Major(0), "", false, 9, 9},     {kNonStandard, "C4", false, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FCNotePitch pitch;
        Set(pitch, 9, 9);
        FCKeySignature key(c.key);
        FCString text(c.text);
        EXPECT_EQ(pitch.SetString(&text, &key), c.accepted);
        EXPECT_EQ(pitch.GetDisplacement(), c.displacement);
        EXPECT_EQ(pitch.GetRaiseLower(), c.raiseLower);
    }
}

// A run of 40000 sharps or flats goes beyond int16_t, so the name is refused and the note keeps 3
// and 4. A run of 32767, the int16_t maximum, is still accepted.
TEST_F(PitchSpellingTest, ARunOfAccidentalsBeyondSixteenBitsIsRefused) {
    FCKeySignature key(Major(0));
    for (char accidental : {'#', 'b'}) {
        FCString text(("C" + std::string(40000, accidental) + "4").c_str());
        FCNotePitch pitch;
        Set(pitch, 3, 4);
        EXPECT_FALSE(pitch.SetString(&text, &key)) << accidental;
        EXPECT_EQ(pitch.GetRaiseLower(), 4);
        EXPECT_EQ(pitch.GetDisplacement(), 3);
    }
    FCString most(("C" + std::string(32767, '#') + "4").c_str());
    FCNotePitch pitch;
    Set(pitch, 0, 0);
    EXPECT_TRUE(pitch.SetString(&most, &key));
    EXPECT_EQ(pitch.GetRaiseLower(), 32767);
}

TEST_F(PitchSpellingTest, OctaveOfANoteInAKeyWithoutATonicCountsTheDisplacementFromC) {
    // A non-standard key (and no key at all) has no tonic: its displacement counts from C,
    // where the tonic formula fed the root index -1 would give one octave more for
    // displacements 3 to 6 (the C-based step of a tonic below A).
    struct Case {
        bool noKey;
        uint16_t key;
        int16_t displacement;
        int octave;
    } cases[] = {
        {false, kNonStandard, -1, 3}, {false, kNonStandard, 0, 4}, {false, kNonStandard, 2, 4},
        {false, kNonStandard, 3, 4},  {false, kNonStandard, 6, 4}, {false, kNonStandard, 7, 5},
        {false, 0xC000, 3, 4},        {false, 0x4001, -7, 3},      {true, 0, 3, 4},
        {true, 0, -8, 2},
        // The same displacements in C major and A minor, for comparison.
        {false, Major(0), 3, 4},      {false, Major(0), 7, 5},     {false, Minor(0), 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.key << std::dec << " " << c.displacement);
        FCNotePitch pitch;
        Set(pitch, c.displacement, 0);
        FCKeySignature key(c.key);
        // A null key is counted from C like a non-standard key. For example, displacement -8 is
        // the B below C3, which is octave 2.
        EXPECT_EQ(pitch.GetOctave(c.noKey ? nullptr : &key), c.octave);
    }
}

// For all 30 standard keys, every pitch whose octave lies in -5 to 15 must survive GetString
// followed by SetString. doubleSharp is passed when raiseLower is 1, so a sharpened letter raised
// once more is written with 'x', and that spelling is parsed back too.
TEST_F(PitchSpellingTest, EveryNameOfEveryStandardKeyParsesBackToTheSamePitch) {
    for (int mode = 0; mode <= 1; ++mode) {
        for (int accidentals = -7; accidentals <= 7; ++accidentals) {
            const uint16_t value = mode == 0 ? Major(accidentals) : Minor(accidentals);
            FCKeySignature key(value);
            int checked = 0;
            for (int displacement = -80; displacement <= 90; ++displacement) {
                for (int raiseLower = -2; raiseLower <= 2; ++raiseLower) {
                    FCNotePitch pitch;
                    Set(pitch, static_cast<int16_t>(displacement),
                        static_cast<int16_t>(raiseLower));
                    const int octave = pitch.GetOctave(&key);
                    // For every tonic, displacements -80 to 90 reach past both ends of the octave
                    // range. The filter therefore leaves exactly 21 octaves of 7 letters for each
                    // raiseLower.
                    if (octave < -5 || octave > 15) continue;
                    FCString text;
                    pitch.GetString(&text, &key, raiseLower == 1);
                    FCNotePitch parsed;
                    // Starting both fields at 999 makes a parse that writes nothing fail the
                    // comparisons.
                    Set(parsed, 999, 999);
                    ASSERT_TRUE(parsed.SetString(&text, &key)) << text.GetCString();
                    ASSERT_EQ(parsed.GetDisplacement(), displacement)
                        << std::hex << value << std::dec << " " << text.GetCString();
                    ASSERT_EQ(parsed.GetRaiseLower(), raiseLower) << text.GetCString();
                    ++checked;
                }
            }
            EXPECT_EQ(checked, 21 * 7 * 5) << "every octave from -5 to 15, every letter";
        }
    }
}

// ---- The cell's key signature
// --------------------------------------------------------------------

TEST_F(PitchSpellingTest, CellKeySignatureIsReloadedOnEveryCallAndOwnedByTheCell) {
    // The key is set on measure 3 before the cell exists, and is then changed. The same pointer
    // comes back showing the new value, so GetKeySignature refreshes a key object that the cell
    // keeps.
    ASSERT_TRUE(doc().SetMeasureKey(3, Minor(-2)));
    FCCell cell(3, 1);
    FCKeySignature* key = cell.GetKeySignature();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetKeyValue(), Minor(-2));
    ASSERT_TRUE(doc().SetMeasureKey(3, Major(4)));
    EXPECT_EQ(cell.GetKeySignature(), key);
    EXPECT_EQ(key->GetKeyValue(), Major(4));

    // Shrinking the score to two measures removes measure 3, and the key the cell keeps then reads
    // 0.
    doc().SetMeasureCount(2);
    EXPECT_EQ(cell.GetKeySignature()->GetKeyValue(), 0) << "no measure, no key left behind";
    FCCell copy(cell);
    EXPECT_NE(copy.GetKeySignature(), key) << "a copy has its own key object";
    FCCell negative(-4, 1);
    EXPECT_EQ(negative.GetKeySignature()->GetKeyValue(), 0);
}

}  // namespace
