// Writing changes back into the original text: only the changed notes' bytes change.
// The changes are made directly in the reference-host document, as the module would.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "tests/support/ScoreTestSupport.h"
#include "refhost/ReferenceHost.h"
#include "scorefile/MusicXmlExport.h"
#include "tools/noteends/Tool.h"

namespace {

using namespace scoretest;

TEST(NoteValuesTest, LengthsSplitIntoPlainOrDottedValuesLongestFirst) {
    struct Case {
        int32_t units;
        std::vector<int32_t> pieces;
    } cases[] = {
        {1024, {1024}},
        {1536, {1536}},
        {1792, {1792}},
        {1280, {1024, 256}},
        {640, {512, 128}},
        {2560, {2048, 512}},
        {4, {4}},
        {3, {}},
        {4096 + 1024, {4096, 1024}},
        {0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scorefile::SplitIntoNoteValues(c.units), c.pieces) << c.units;
    std::string type;
    int dots = -1;
    ASSERT_TRUE(scorefile::NoteValueName(768, type, dots));
    EXPECT_EQ(type, "eighth");
    EXPECT_EQ(dots, 1);
    ASSERT_TRUE(scorefile::NoteValueName(3584, type, dots));
    EXPECT_EQ(type, "half");
    EXPECT_EQ(dots, 2);
    EXPECT_FALSE(scorefile::NoteValueName(1280, type, dots));
}

TEST(NoteValuesTest, EachPieceIsTheLongestNameableValueThatFits) {
    // Every length a note can hold: the split is greedy over all plain and dotted values.
    std::vector<int32_t> nameable;
    std::string type;
    int dots = 0;
    for (int32_t units = 4; units <= 32767; units += 4)
        if (scorefile::NoteValueName(units, type, dots)) nameable.push_back(units);
    for (int32_t units = 4; units <= 32767; units += 4) {
        int32_t remaining = units;
        for (int32_t piece : scorefile::SplitIntoNoteValues(units)) {
            auto fits = std::upper_bound(nameable.begin(), nameable.end(), remaining);
            ASSERT_NE(fits, nameable.begin()) << units;
            ASSERT_EQ(piece, *(fits - 1)) << units;
            remaining -= piece;
        }
        EXPECT_EQ(remaining, 0) << units;
    }
}

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        refhost::Host().Install("FINALE.EXE");
        document_ = &refhost::Host().Reset();
    }

    void Import(const std::string& text) {
        text_ = text;
        score_ = std::make_unique<scorefile::ImportedScore>();
        std::string error;
        ASSERT_EQ(scorefile::ImportMusicXml(text_, *score_, error), scorefile::ImportResult::Ok)
            << error;
        scorefile::BuildDocument(*score_, *document_);
    }

    // Sets (position, duration) of each entry of a cell, in order; duration 0 removes it.
    void Change(int staff, int measure, int layer,
                const std::vector<std::pair<int, int>>& entries) {
        refhost::CellAddress cell{staff, measure, layer};
        std::vector<EXENTRY> records = document_->CellEntries(cell);
        std::vector<EXENTRY> kept;
        for (size_t i = 0; i < records.size() && i < entries.size(); ++i) {
            if (entries[i].second == 0) continue;
            records[i].measurePos = entries[i].first;
            records[i].duration = static_cast<int16_t>(entries[i].second);
            kept.push_back(records[i]);
        }
        ASSERT_TRUE(document_->SetCellEntries(cell, kept));
    }

    std::string Export() {
        std::string result;
        summary_ = scorefile::ChangeSummary();
        scorefile::ExportChanges(*score_, *document_, text_, result, summary_);
        return result;
    }

    refhost::Document* document_ = nullptr;
    std::unique_ptr<scorefile::ImportedScore> score_;
    scorefile::ChangeSummary summary_;
    std::string text_;
};

TEST_F(ExportTest, NoChangeGivesTheSameText) {
    Import(Score(Measure(1, Attributes(4) + Note("C4", 3, "eighth", "1", "        <dot/>\n") +
                                Note("r", 13, "half"))));
    EXPECT_EQ(Export(), text_);
    EXPECT_FALSE(summary_.Changed());
}

TEST_F(ExportTest, LengthenedNoteGetsNewDurationTypeAndDotsAndTheUsedUpRestDisappears) {
    std::string before = Attributes(4) + "      <!-- keep me -->\n";
    std::string note = Note("C4", 3, "eighth", "1", "        <dot/>\n        <stem>up</stem>\n");
    std::string rest = Note("r", 1, "16th");
    std::string after = Note("D4", 12, "half", "1", "        <dot/>\n");
    Import(Score(Measure(1, before + note + rest + after)));
    Change(1, 1, 0, {{0, 1024}, {1024, 0}, {1024, 3072}});
    std::string expected = Score(
        Measure(1, before + Note("C4", 4, "quarter", "1", "        <stem>up</stem>\n") + after));
    EXPECT_EQ(Export(), expected);
    EXPECT_EQ(summary_.lengthened, 1);
    EXPECT_EQ(summary_.removed, 1);
    EXPECT_EQ(summary_.shortened, 0);
}

TEST_F(ExportTest, LengthThatIsNoSingleValueIsWrittenAsTiedNotesAndTheRestShrinks) {
    std::string lead = Attributes(4) + Note("r", 1, "16th");
    Import(Score(Measure(1, lead + Note("B4", 4, "quarter") +
                                Note("r", 3, "eighth", "1", "        <dot/>\n") +
                                Note("C5", 8, "half"))));
    Change(1, 1, 0, {{0, 256}, {256, 1280}, {1536, 512}, {2048, 2048}});
    std::string tiedFirst = Note("B4", 4, "quarter");
    tiedFirst.insert(tiedFirst.find("        <voice>"), "        <tie type=\"start\"/>\n");
    tiedFirst.insert(
        tiedFirst.find("      </note>"),
        "        <notations>\n          <tied type=\"start\"/>\n        </notations>\n");
    std::string tiedSecond = Note("B4", 1, "16th");
    tiedSecond.insert(tiedSecond.find("        <voice>"), "        <tie type=\"stop\"/>\n");
    tiedSecond.insert(
        tiedSecond.find("      </note>"),
        "        <notations>\n          <tied type=\"stop\"/>\n        </notations>\n");
    std::string expected = Score(
        Measure(1, lead + tiedFirst + tiedSecond + Note("r", 2, "eighth") + Note("C5", 8, "half")));
    EXPECT_EQ(Export(), expected);
    EXPECT_EQ(summary_.lengthened, 1);
    EXPECT_EQ(summary_.shortened, 1);
}

TEST_F(ExportTest, EveryNoteOfALengthenedChordIsRewrittenAndAHiddenRestStaysAForward) {
    std::string chord = Note("C4", 3, "eighth", "1", "        <dot/>\n") +
                        ChordNote(Note("E4", 3, "eighth", "1", "        <dot/>\n"));
    Import(Score(Measure(1, Attributes(4) + chord + Forward(13))));
    Change(1, 1, 0, {{0, 1024}, {1024, 3072}});
    std::string expected = Score(Measure(1, Attributes(4) + Note("C4", 4, "quarter") +
                                                ChordNote(Note("E4", 4, "quarter")) + Forward(12)));
    EXPECT_EQ(Export(), expected);
    EXPECT_EQ(summary_.lengthened, 1);
    EXPECT_EQ(summary_.shortened, 1);
}

TEST_F(ExportTest, NotesNeverDrawnThatNameNoValueGetANewDurationAlone) {
    // Notes that only sound (print-object="no", no <type>), as exporters write for playback:
    // their new length is a new <duration>, with no note value added, on every note of the
    // chord. A note that is drawn gets its note value as any other.
    auto unnamed = [](std::string note, bool unseen) {
        note.erase(note.find("        <type>"),
                   note.find("      </note>") - note.find("        <type>"));
        if (unseen) note.replace(note.find("<note>"), 6, "<note print-object=\"no\">");
        return note;
    };
    auto chord = [&](int duration, bool unseen) {
        return unnamed(Note("C4", duration, "quarter"), unseen) +
               unnamed(ChordNote(Note("E4", duration, "quarter")), unseen);
    };
    const std::string tail = Note("G4", 8, "half");
    struct Case {
        const char* what;
        int forwardAfter;  // divisions left to the <forward>; 0: used up
        int noteAfter;
    } cases[] = {{"the forward shrinks", 2, 6}, {"the forward is used up", 0, 8}};
    for (const Case& c : cases) {
        SetUp();
        Import(Score(Measure(1, Attributes(4) + chord(5, true) + Forward(3) + tail)));
        Change(1, 1, 0,
               {{0, c.noteAfter * 256}, {c.noteAfter * 256, c.forwardAfter * 256}, {2048, 2048}});
        std::string expected = Attributes(4) + chord(c.noteAfter, true) +
                               (c.forwardAfter ? Forward(c.forwardAfter) : "") + tail;
        EXPECT_EQ(Export(), Score(Measure(1, expected))) << c.what;
        EXPECT_EQ(summary_.lengthened, 1) << c.what;
        for (const auto& skipped : summary_.unwritten)
            ADD_FAILURE() << c.what << ": " << skipped.reason;
    }
    SetUp();
    Import(Score(Measure(1, Attributes(4) + chord(5, false) + Forward(3) + tail)));
    Change(1, 1, 0, {{0, 1536}, {1536, 512}, {2048, 2048}});
    EXPECT_EQ(Export(),
              Score(Measure(1, Attributes(4) + Note("C4", 6, "quarter", "1", "        <dot/>\n") +
                                   ChordNote(Note("E4", 6, "quarter", "1", "        <dot/>\n")) +
                                   Forward(2) + tail)));
    for (const auto& skipped : summary_.unwritten) ADD_FAILURE() << skipped.reason;
    // An unseen measure rest that gives up time stops being a measure rest.
    SetUp();
    const std::string dotted = Note("C4", 3, "eighth", "1", "        <dot/>\n");
    std::string rest = unnamed(Note("r", 13, "whole"), true);
    rest.replace(rest.find("<rest/>"), 7, "<rest measure=\"yes\"/>");
    Import(Score(Measure(1, Attributes(4) + dotted + rest)));
    Change(1, 1, 0, {{0, 1024}, {1024, 3072}});
    rest = unnamed(Note("r", 12, "whole"), true);
    EXPECT_EQ(Export(), Score(Measure(1, Attributes(4) + Note("C4", 4, "quarter") + rest)));
}

TEST_F(ExportTest, ChangesTheTextCannotHoldAreReportedAndNotWritten) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> entries;
    } cases[] = {
        {"a note shortened", {{0, 512}, {512, 3584}}},
        {"a note moved", {{256, 768}, {1024, 3072}}},
        {"a note removed", {{0, 0}, {768, 3328}}},
        {"a rest that gave less than its note took", {{0, 1024}, {1024, 2048}}},
        {"a rest moved with no note growing", {{0, 768}, {1024, 3072}}},
        {"a rest removed with no note growing", {{0, 768}, {768, 0}}},
    };
    for (const Case& c : cases) {
        SetUp();
        Import(Score(Measure(1, Attributes(4) + Note("C4", 3, "eighth", "1", "        <dot/>\n") +
                                    Note("r", 13, "half"))));
        Change(1, 1, 0, c.entries);
        EXPECT_EQ(Export(), text_) << c.what;
        EXPECT_FALSE(summary_.Changed()) << c.what;
        EXPECT_EQ(summary_.unwritten.size(), 1u) << c.what;
    }
}

TEST_F(ExportTest, BytesOutsideTheChangedNotesStayExactlyAsTheyWere) {
    // Unusual but legal spelling around the notes: attributes in single quotes, comments,
    // CRLF line ends, an entity, a processing instruction.
    std::string text =
        "<?xml version='1.0' encoding='UTF-8'?>\r\n<score-partwise version='4.0'>\r\n"
        "<part-list><score-part id='P1'><part-name>A &amp; "
        "B</part-name></score-part></part-list>\r\n"
        "<part id='P1'><measure number='1'><attributes><divisions>4</divisions></attributes>\r\n"
        "<?app hint?><note default-x='10'><pitch><step>C</step><octave>4</octave></pitch>"
        "<duration>3</duration><voice>1</voice><type>eighth</type><dot/></note>\r\n"
        "<note><rest/><duration>13</duration><voice>1</voice><type>half</type></note><!-- end "
        "-->\r\n"
        "</measure></part></score-partwise>\r\n";
    Import(text);
    Change(1, 1, 0, {{0, 1024}, {1024, 3072}});
    std::string result = Export();
    size_t noteAt = text.find("<note default-x");
    size_t tailAt = text.find("<!-- end -->");
    EXPECT_EQ(result.substr(0, noteAt), text.substr(0, noteAt));
    EXPECT_EQ(result.substr(result.size() - (text.size() - tailAt)), text.substr(tailAt));
    EXPECT_NE(result.find("<note default-x='10'><pitch><step>C</step><octave>4</octave></pitch>"
                          "<duration>4</duration><voice>1</voice><type>quarter</type></note>"),
              std::string::npos)
        << result;
    EXPECT_NE(result.find("<duration>12</duration><voice>1</voice><type>half</type><dot/></note>"),
              std::string::npos)
        << result;
}

TEST_F(ExportTest, ChangedNoteKeepsOnlyTheBeamsOfItsNewValueAndTiesJoinItsNotations) {
    // A 16th with two beams and a slur becomes a quarter tied to a 16th: the first note keeps
    // its slur and loses both beams; the tie goes into its existing notations; the double-dotted
    // half rest after it becomes consecutive rests.
    std::string lead = Attributes(4) + Note("r", 1, "16th");
    std::string beamed = Note(
        "G4", 1, "16th", "1",
        "        <beam number=\"1\">end</beam>\n        <beam number=\"2\">backward hook</beam>\n"
        "        <notations>\n          <slur type=\"stop\"/>\n        </notations>\n");
    Import(Score(Measure(1, lead + beamed + Note("r", 14, "half", "1", "        <dot/>\n"))));
    Change(1, 1, 0, {{0, 256}, {256, 1280}, {1536, 2560}});
    std::string result = Export();
    EXPECT_EQ(result.find("<beam"), std::string::npos) << result;
    EXPECT_NE(
        result.find(
            "<duration>4</duration>\n        <tie type=\"start\"/>\n        <voice>1</voice>\n"
            "        <type>quarter</type>\n        <notations>\n          <tied type=\"start\"/>\n"
            "          <slur type=\"stop\"/>\n        </notations>"),
        std::string::npos)
        << result;
    EXPECT_NE(
        result.find(
            "<duration>1</duration>\n        <tie type=\"stop\"/>\n        <voice>1</voice>\n"
            "        <type>16th</type>\n        <notations>\n          <tied type=\"stop\"/>\n"
            "        </notations>\n      </note>"),
        std::string::npos)
        << "the continuation carries no slur and no beam\n"
        << result;
    EXPECT_NE(
        result.find("<rest/>\n        <duration>8</duration>\n        <voice>1</voice>\n"
                    "        <type>half</type>\n      </note>\n      <note>\n        <rest/>\n"
                    "        <duration>2</duration>\n        <voice>1</voice>\n        "
                    "<type>eighth</type>\n"
                    "      </note>"),
        std::string::npos)
        << "the rest shrinks to a half and an eighth rest\n"
        << result;
}

TEST_F(ExportTest, BeamGroupsAroundAChangedNoteAreRewrittenInTheNotesLeftAsTheyWere) {
    // Measure 1: the last 8th of a beamed group becomes a quarter; the note before it, not
    // changed itself, now ends the group. Measure 2 has no beams: its notes after the change
    // stay as they were. Measure 3: the first 8th of a group becomes a quarter; the note after
    // it is left alone in its group and loses its beam.
    auto beam = [](const std::string& value) {
        return "        <beam number=\"1\">" + value + "</beam>\n";
    };
    std::string lead = Attributes(4) + Note("C4", 2, "eighth", "1", beam("begin"));
    std::string last = Note("F4", 8, "half");
    std::string tail = Note("r", 2, "eighth") + Note("B4", 8, "half");
    Import(Score(Measure(1, lead + Note("D4", 2, "eighth", "1", beam("continue")) +
                                Note("E4", 2, "eighth", "1", beam("end")) + Note("r", 2, "eighth") +
                                last) +
                 Measure(2, Note("G4", 4, "quarter") + "      <!-- two -->\n" +
                                Note("r", 4, "quarter") + Note("A4", 8, "half")) +
                 Measure(3, Note("E4", 2, "eighth", "1", beam("begin")) + Note("r", 2, "eighth") +
                                Note("F4", 2, "eighth", "1", beam("end")) + tail)));
    Change(1, 1, 0, {{0, 512}, {512, 512}, {1024, 1024}, {1536, 0}, {2048, 2048}});
    Change(1, 2, 0, {{0, 2048}, {1024, 0}, {2048, 2048}});
    Change(1, 3, 0, {{0, 1024}, {512, 0}, {1024, 512}, {1536, 512}, {2048, 2048}});
    std::string expected =
        Score(Measure(1, lead + Note("D4", 2, "eighth", "1", beam("end")) +
                             Note("E4", 4, "quarter") + last) +
              Measure(2, Note("G4", 8, "half") + "      <!-- two -->\n" + Note("A4", 8, "half")) +
              Measure(3, Note("E4", 4, "quarter") + Note("F4", 2, "eighth") + tail));
    EXPECT_EQ(Export(), expected);
    EXPECT_EQ(summary_.lengthened, 3);
    EXPECT_EQ(summary_.removed, 3);
}

TEST_F(ExportTest, ANoteBeamedToATupletKeepsItsValueAndIsTiedToTheTimeItGains) {
    // A beamed group of triplet 8ths runs on into a 16th. Lengthened to a quarter, the 16th
    // would leave the group and the last triplet 8th would have to end it; tuplet notes keep
    // their bytes, so the 16th keeps its value and beam and is tied to a dotted 8th. The 16th
    // later in the layer, beamed to nothing, becomes a quarter as usual.
    auto beam = [](const std::string& value) {
        return "        <beam number=\"1\">" + value + "</beam>\n";
    };
    auto triplet = [&](const std::string& pitch, const std::string& value) {
        return Note(pitch, 4, "eighth", "1",
                    "        <time-modification><actual-notes>3</actual-notes>"
                    "<normal-notes>2</normal-notes></time-modification>\n" +
                        beam(value));
    };
    const std::string dotted = "        <dot/>\n";
    std::string triplets = Attributes(12) + triplet("C4", "begin") + triplet("D4", "continue") +
                           triplet("E4", "continue");
    const std::string quarter = Note("A4", 12, "quarter");
    Import(Score(Measure(1, triplets + Note("F4", 3, "16th", "1", beam("end")) +
                                Note("r", 9, "eighth", "1", dotted) + Note("G4", 3, "16th") +
                                Note("r", 9, "eighth", "1", dotted) + quarter)));
    std::vector<EXENTRY> records = document_->CellEntries(refhost::CellAddress{1, 1, 0});
    ASSERT_EQ(records.size(), 8u);
    std::vector<std::pair<int, int>> entries;
    for (const EXENTRY& record : records) {
        const int position = record.measurePos;  // a packed record: read by value
        entries.push_back({position, record.duration});
    }
    entries[3].second = 1024;  // F4 to the quarter grid, its rest used up
    entries[4].second = 0;
    entries[5].second = 1024;  // G4 likewise
    entries[6].second = 0;
    Change(1, 1, 0, entries);

    auto tied = [](int duration, const std::string& type, const std::string& kind,
                   const std::string& more) {
        return "      <note>\n        <pitch>\n          <step>F</step>\n          "
               "<octave>4</octave>\n        </pitch>\n        <duration>" +
               std::to_string(duration) + "</duration>\n        <tie type=\"" + kind +
               "\"/>\n        <voice>1</voice>\n        <type>" + type + "</type>\n" + more +
               "        <notations>\n          <tied type=\"" + kind +
               "\"/>\n        </notations>\n      </note>\n";
    };
    EXPECT_EQ(Export(), Score(Measure(1, triplets + tied(3, "16th", "start", beam("end")) +
                                             tied(9, "eighth", "stop", dotted) +
                                             Note("G4", 12, "quarter") + quarter)));
    EXPECT_EQ(summary_.lengthened, 2);
    EXPECT_EQ(summary_.removed, 2);
    EXPECT_TRUE(summary_.unwritten.empty());
}

TEST_F(ExportTest, ANoteBeamedToATupletIsLeftWithItsReasonWhereItsValueCannotBeKept) {
    // As above, but the 16th's own length (an 8th written with the duration of a quarter and
    // a 16th) is no single note value: it can neither change its beams nor keep its value, so
    // it stays as it is, and the tuplet notes too.
    auto beam = [](const std::string& value) {
        return "        <beam number=\"1\">" + value + "</beam>\n";
    };
    auto triplet = [&](const std::string& pitch, const std::string& value) {
        return Note(pitch, 4, "eighth", "1",
                    "        <time-modification><actual-notes>3</actual-notes>"
                    "<normal-notes>2</normal-notes></time-modification>\n" +
                        beam(value));
    };
    const std::string text =
        Score(Measure(1, Attributes(12) + triplet("C4", "begin") + triplet("D4", "continue") +
                             triplet("E4", "continue") + Note("F4", 15, "eighth", "1", beam("end")) +
                             Note("r", 3, "16th") +
                             Note("A4", 18, "quarter", "1", "        <dot/>\n")));
    Import(text);
    std::vector<EXENTRY> records = document_->CellEntries(refhost::CellAddress{1, 1, 0});
    ASSERT_EQ(records.size(), 6u);
    std::vector<std::pair<int, int>> entries;
    for (const EXENTRY& record : records) {
        const int position = record.measurePos;  // a packed record: read by value
        entries.push_back({position, record.duration});
    }
    ASSERT_EQ(entries[3].second, 1280);
    entries[3].second = 1536;  // F4 to the 8th grid, its rest used up
    entries[4].second = 0;
    Change(1, 1, 0, entries);

    EXPECT_EQ(Export(), text);
    EXPECT_EQ(summary_.lengthened, 0);
    ASSERT_EQ(summary_.unwritten.size(), 1u);
    EXPECT_NE(summary_.unwritten[0].reason.find("a note at 1024 units left as it is: its beam "
                                                "group runs on through a tuplet"),
              std::string::npos)
        << summary_.unwritten[0].reason;
}

}  // namespace
