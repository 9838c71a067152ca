// The tool's reading of MusicXML: entries, layers, staves, pitches, and what it refuses.
#include <gtest/gtest.h>

#include "tests/support/ScoreTestSupport.h"
#include "scorefile/MusicXmlImport.h"
#include "scorefile/XmlSpans.h"

namespace {

using namespace scoretest;
using scorefile::ImportedScore;
using scorefile::ImportResult;

// Returns the first layer matching staff, measure and layer, or null when none does. The calls
// below pass staff and measure counting from 1 and layer counting from 0 within a staff.
const scorefile::ImportedLayer* FindLayer(const ImportedScore& score, int staff, int measure,
                                          int layer) {
    for (const auto& l : score.layers)
        if (l.staff == staff && l.measure == measure && l.layer == layer) return &l;
    return nullptr;
}

TEST(PitchToNoteTest, MapsWrittenPitchesToDisplacementAndRaiseLowerUnderTheKey) {
    // Each case gives a written step, alteration, octave and key (fifths and mode) and expects a
    // displacement and a raiseLower. The table has displacement counting letter steps from the
    // key's tonic letter in octave 4: G4 under one sharp is 0, F#4 is -1 and D5 under two sharps
    // is 7. It has raiseLower counting the alteration against the key signature: F natural under
    // one sharp is -1 and C double sharp in C is 2.
    struct Case {
        char step;
        int alter, octave, fifths;
        bool minor;
        int displacement, raiseLower;
    } cases[] = {
        {'C', 0, 4, 0, false, 0, 0},   {'C', 0, 3, 0, false, -7, 0},  {'A', 0, 4, 0, true, 0, 0},
        {'F', 1, 4, 1, false, -1, 0},  {'F', 0, 4, 1, false, -1, -1}, {'B', -1, 4, -2, false, 0, 0},
        {'E', -1, 4, -3, true, 2, 0},  {'C', 2, 4, 0, false, 0, 2},   {'B', -2, 4, 0, false, 6, -2},
        {'G', 0, 4, 1, false, 0, 0},   {'D', 0, 5, 2, false, 7, 0},   {'C', 1, 5, 7, false, 7, 0},
        {'C', -1, 4, -7, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Both outputs start at 99, so a call that leaves either untouched fails the comparison
        // instead of passing on a leftover zero.
        int16_t displacement = 99, raiseLower = 99;
        scorefile::PitchToNote(c.step, c.alter, c.octave, c.fifths, c.minor, displacement,
                               raiseLower);
        EXPECT_EQ(displacement, c.displacement)
            << c.step << c.alter << c.octave << " fifths " << c.fifths;
        EXPECT_EQ(raiseLower, c.raiseLower)
            << c.step << c.alter << c.octave << " fifths " << c.fifths;
    }
}

TEST(XmlSpansTest, SpansCoverEachElementThroughCommentsCdataAttributesAndDoctype) {
    // The text puts element-like markup inside a DOCTYPE internal subset, a comment and a CDATA
    // section. It also has a '>' inside a double-quoted attribute, a '/' inside a single-quoted
    // one and a space before the closing '>' of an end tag; none of these may start or end a span.
    std::string text =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE a [ <!ELEMENT a ANY> ]>\n"
        "<a x=\"1>2\"><!-- <b> --><b/><c y='/'>t<![CDATA[<d>]]></c><e></e ></a>";
    std::vector<scorefile::ElementSpan> spans;
    std::string error;
    ASSERT_TRUE(scorefile::ScanElementSpans(text, spans, error)) << error;
    // Only a, b, c and e count, and spans come in the order of their start tags, so the outer a
    // comes first and covers its whole content.
    ASSERT_EQ(spans.size(), 4u);
    const char* expected[] = {
        "<a x=\"1>2\"><!-- <b> --><b/><c y='/'>t<![CDATA[<d>]]></c><e></e ></a>", "<b/>",
        "<c y='/'>t<![CDATA[<d>]]></c>", "<e></e >"};
    for (size_t i = 0; i < spans.size(); ++i)
        EXPECT_EQ(text.substr(spans[i].begin, spans[i].end - spans[i].begin), expected[i]);
    // The same vector is reused; an end tag that does not match the open element (b still open
    // when a closes) makes the scan return false.
    EXPECT_FALSE(scorefile::ScanElementSpans("<a><b></a>", spans, error));
}

TEST(ImportTest, VoicesBecomeLayersOfEntriesWithPositionsDurationsAndPitches) {
    // The expected numbers put a quarter at 1024 units and one division here at 256. C4 of 3
    // divisions lasts 768, the rest starts at 768 for 256 and E4 starts at 1024 for 3072. The
    // backup of 16 divisions returns to 0 for voice 2, whose G3 fills 2048 and whose forward fills
    // the next 2048.
    std::string body = Attributes(4) + Note("C4", 3, "eighth") + Note("r", 1, "16th") +
                       Note("E4", 12, "half") + "      <backup><duration>16</duration></backup>\n" +
                       Note("G3", 8, "half", "2") +
                       "      <forward><duration>8</duration><voice>2</voice></forward>\n";
    ImportedScore score;
    std::string error;
    ASSERT_EQ(scorefile::ImportMusicXml(Score(Measure(1, body)), score, error), ImportResult::Ok)
        << error;
    EXPECT_EQ(score.staffCount, 1);
    EXPECT_EQ(score.measureCount, 1);
    EXPECT_TRUE(score.skipped.empty());
    // Voice 1 is expected as layer 0 and voice 2 as layer 1.
    const scorefile::ImportedLayer* first = FindLayer(score, 1, 1, 0);
    const scorefile::ImportedLayer* second = FindLayer(score, 1, 1, 1);
    ASSERT_TRUE(first && second);
    struct Expect {
        int position, duration;
        bool rest, hidden;
    };
    const Expect one[] = {
        {0, 768, false, false}, {768, 256, true, false}, {1024, 3072, false, false}};
    ASSERT_EQ(first->entries.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(first->entries[i].position, one[i].position);
        EXPECT_EQ(first->entries[i].duration, one[i].duration);
        EXPECT_EQ(first->entries[i].rest, one[i].rest);
    }
    ASSERT_EQ(first->entries[2].notes.size(), 1u);
    EXPECT_EQ(first->entries[2].notes[0].displacement, 2);  // E above middle C
    ASSERT_EQ(second->entries.size(), 2u);
    // The forward becomes a hidden entry of voice 2 rather than a gap, starting where G3 ends.
    EXPECT_TRUE(second->entries[1].hidden);
    EXPECT_EQ(second->entries[1].position, 2048);
    EXPECT_EQ(second->entries[1].duration, 2048);
    // 4096 is the full measure: 16 divisions at 256 units each.
    EXPECT_EQ(score.durations[0][0], 4096);
}

TEST(ImportTest, StavesAreCountedOverAllPartsAndChordsJoinOneEntry) {
    std::string piano =
        Measure(1, Attributes(2, "<staves>2</staves>") +
                       Note("C5", 8, "whole", "1", "        <staff>1</staff>\n") +
                       "      <backup><duration>8</duration></backup>\n" +
                       Note("C3", 8, "whole", "5", "        <staff>2</staff>\n") +
                       ChordNote(Note("E3", 8, "whole", "5", "        <staff>2</staff>\n")));
    // The flute part is passed first, so its one staff is number 1 and the piano's two staves are
    // 2 and 3; staff numbers run on across parts.
    std::string flute = Measure(1, Attributes(1) + Note("D5", 4, "whole"));
    ImportedScore score;
    std::string error;
    ASSERT_EQ(scorefile::ImportMusicXml(Score(flute, piano), score, error), ImportResult::Ok)
        << error;
    EXPECT_EQ(score.staffCount, 3);
    ASSERT_TRUE(FindLayer(score, 1, 1, 0));
    ASSERT_TRUE(FindLayer(score, 2, 1, 0));
    // Piano staff 2 is the score's staff 3, and its voice 5 is expected as layer 0, so layers are
    // numbered per staff from 0 rather than taken from the voice number.
    const scorefile::ImportedLayer* bass = FindLayer(score, 3, 1, 0);
    ASSERT_TRUE(bass);
    ASSERT_EQ(bass->entries.size(), 1u);
    // ChordNote makes E3 join C3, giving one entry with two notes and an element for each.
    EXPECT_EQ(bass->entries[0].notes.size(), 2u);
    EXPECT_EQ(bass->entries[0].elements.size(), 2u);
}

TEST(ImportTest, VoicesThatCannotBeRepresentedAreReportedAndTheOthersImported) {
    struct Case {
        const char* what;
        std::string voice2;  // the music of voice 2 (after a backup to the start)
        const char* reason;
    } cases[] = {
        {"microtone",
         "      <note><pitch><step>D</step><alter>0.5</alter><octave>4</octave></pitch>"
         "<duration>12</duration><voice>2</voice><type>whole</type></note>\n",
         "microtonal"},
        {"zero", Note("C4", 0, "quarter", "2") + Note("r", 12, "whole", "2"), "duration of 0"},
    };
    for (const Case& c : cases) {
        // Voice 1 is a whole G4 of 12 divisions, and the backup returns to the start so voice 2
        // shares the measure with it.
        std::string body = Attributes(3) + Note("G4", 12, "whole") +
                           "      <backup><duration>12</duration></backup>\n" + c.voice2;
        ImportedScore score;
        std::string error;
        ASSERT_EQ(scorefile::ImportMusicXml(Score(Measure(1, body)), score, error),
                  ImportResult::Ok)
            << c.what;
        ASSERT_TRUE(FindLayer(score, 1, 1, 0)) << c.what << ": voice 1 must still be imported";
        // A skip must name voice "2" and contain the case's reason text. In the zero case the
        // valid whole rest after the bad note is dropped too, since voice 2 gets no layer at all.
        bool reported = false;
        for (const auto& skipped : score.skipped)
            if (skipped.voice == "2" && skipped.reason.find(c.reason) != std::string::npos)
                reported = true;
        EXPECT_TRUE(reported) << c.what;
        EXPECT_FALSE(FindLayer(score, 1, 1, 1)) << c.what << ": voice 2 must not be imported";
    }
}

// Tuplets, grace notes, divisions that do not map onto whole duration units and voices written
// in several stretches are imported, each entry marked with what the export needs to know.
TEST(ImportTest, TupletsGraceNotesInexactDivisionsAndInterleavedVoicesAreImported) {
    const std::string tuplet =
        "        <time-modification><actual-notes>3</actual-notes>"
        "<normal-notes>2</normal-notes></time-modification>\n";
    // Position is the start rounded down to whole units, and start keeps it exactly as n/d.
    // tuplets is set on each entry inside the triplet, tupletStarts only on the first. piece
    // numbers the stretch of the voice the entry came from, and graceAfter marks an entry followed
    // by grace notes.
    struct Expected {
        int32_t position, duration;
        int tuplets, tupletStarts, piece;
        bool graceAfter;
        int64_t startN, startD;
    };
    // With 3 divisions per quarter a division is 1024/3 units. In the tuplet case D4 starts at
    // 2048/3 (position 682) and the rest at 4096/3 (1365); the rest lasts 4096 minus 1365, 2731,
    // while the triplet entries keep the written 1024. In the inexact case the untyped C4 ends at
    // 1024/3 (341), so the rest lasts 4096 minus 341, 3755.
    struct Case {
        const char* what;
        std::string voice2;
        std::vector<Expected> entries;
    } cases[] = {
        // Triplet quarters, 2 divisions of 3 each: sounding 2/3 of a quarter, written a quarter.
        {"tuplet",
         Note("C4", 2, "quarter", "2", tuplet) + Note("D4", 2, "quarter", "2", tuplet) +
             Note("r", 8, "half", "2"),
         {{0, 1024, 1, 1, 0, false, 0, 1},
          {682, 1024, 1, 0, 0, false, 2048, 3},
          {1365, 2731, 0, 0, 0, false, 4096, 3}}},
        {"grace",
         Note("C4", 6, "half", "2") +
             "      <note><grace/><pitch><step>D</step><octave>4</octave></pitch><voice>2</voice>"
             "<type>eighth</type></note>\n" +
             Note("r", 6, "half", "2"),
         {{0, 2048, 0, 0, 0, true, 0, 1}, {2048, 2048, 0, 0, 0, false, 2048, 1}}},
        {"inexact",
         WithoutType(Note("C4", 1, "16th", "2")) + Note("r", 11, "half", "2"),
         {{0, 341, 0, 0, 0, false, 0, 1}, {341, 3755, 0, 0, 0, false, 1024, 3}}},
        {"interleaved",
         Note("C4", 6, "half", "2") + "      <backup><duration>6</duration></backup>\n" +
             Note("E4", 6, "half", "3") + "      <backup><duration>0</duration></backup>\n" +
             Note("C4", 6, "half", "2"),
         {{0, 2048, 0, 0, 0, false, 0, 1}, {2048, 2048, 0, 0, 1, false, 2048, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string body = Attributes(3) + Note("G4", 12, "whole") +
                           "      <backup><duration>12</duration></backup>\n" + c.voice2;
        ImportedScore score;
        std::string error;
        ASSERT_EQ(scorefile::ImportMusicXml(Score(Measure(1, body)), score, error),
                  ImportResult::Ok);
        // Any skipped voice fails the case with its reason, since all four are expected to import.
        for (const auto& skipped : score.skipped) ADD_FAILURE() << skipped.reason;
        const scorefile::ImportedLayer* layer = FindLayer(score, 1, 1, 1);
        ASSERT_TRUE(layer);
        // The grace note adds no entry of its own, so the grace case has two entries and the half
        // note before it carries graceAfter. In the interleaved case the backup of 0 after voice 3
        // resumes voice 2 at 6 divisions, 2048 units, as a second piece numbered 1.
        ASSERT_EQ(layer->entries.size(), c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i) {
            const scorefile::ImportedEntry& e = layer->entries[i];
            const Expected& x = c.entries[i];
            EXPECT_EQ(e.position, x.position) << i;
            EXPECT_EQ(e.duration, x.duration) << i;
            EXPECT_EQ(e.tuplets, x.tuplets) << i;
            EXPECT_EQ(e.tupletStarts, x.tupletStarts) << i;
            EXPECT_EQ(e.piece, x.piece) << i;
            EXPECT_EQ(e.graceAfter, x.graceAfter) << i;
            EXPECT_EQ(e.start.n, x.startN) << i;
            EXPECT_EQ(e.start.d, x.startD) << i;
        }
    }
}

TEST(ImportTest, EveryVoiceOfAStaffIsImportedBeyondFour) {
    std::string body = Attributes(1);
    // Each of six voices gets a whole note and a backup to 0, so all six overlap in one measure.
    for (int v = 1; v <= 6; ++v) {
        body += Note("C4", 4, "whole", std::to_string(v));
        body += "      <backup><duration>4</duration></backup>\n";
    }
    ImportedScore score;
    std::string error;
    ASSERT_EQ(scorefile::ImportMusicXml(Score(Measure(1, body)), score, error), ImportResult::Ok);
    for (int layer = 0; layer < 6; ++layer) EXPECT_TRUE(FindLayer(score, 1, 1, layer)) << layer;
    EXPECT_TRUE(score.skipped.empty());
    // maxVoicesPerStaff is expected to hold the largest number of voices found on a staff.
    EXPECT_EQ(score.maxVoicesPerStaff, 6);
}

TEST(ImportTest, APickupIsPlacedAgainstTheEndOfItsMeasureAndAShortLastMeasureAtItsStart) {
    // Measure 0 holds a dotted eighth and a sixteenth rest, 4 divisions or one quarter, and
    // measure 2 holds a single quarter, so both are shorter than the whole measure 1.
    std::string text =
        Score(Measure(0, Attributes(4) + Note("C4", 3, "eighth", "1", "        <dot/>\n") +
                             Note("r", 1, "16th")) +
              Measure(1, Note("C4", 16, "whole")) + Measure(2, Note("C4", 4, "quarter")));
    ImportedScore score;
    std::string error;
    ASSERT_EQ(scorefile::ImportMusicXml(text, score, error), ImportResult::Ok);
    // The measure numbered 0 in the file is looked up as measure 1 and the one numbered 2 as
    // measure 3, so measures are counted by order from 1.
    const scorefile::ImportedLayer* pickup = FindLayer(score, 1, 1, 0);
    ASSERT_TRUE(pickup);
    ASSERT_EQ(pickup->entries.size(), 2u);
    EXPECT_EQ(pickup->entries[0].position, 3072);  // a quarter before the downbeat
    // 3072 plus the dotted eighth's 768 gives 3840, and the sixteenth then ends at the barline,
    // 4096.
    EXPECT_EQ(pickup->entries[1].position, 3840);
    const scorefile::ImportedLayer* last = FindLayer(score, 1, 3, 0);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->entries[0].position, 0);
    // Both short measures are listed in order: atEnd is set for the pickup, whose music is pushed
    // to the end, and clear for the last measure, which keeps its music at 0.
    ASSERT_EQ(score.shortMeasures.size(), 2u);
    EXPECT_TRUE(score.shortMeasures[0].atEnd);
    EXPECT_EQ(score.shortMeasures[0].measure, 1);
    EXPECT_FALSE(score.shortMeasures[1].atEnd);
    EXPECT_EQ(score.shortMeasures[1].measure, 3);
}

TEST(ImportTest, DivisionChangesBetweenMeasuresKeepDurationUnitsExact) {
    std::string text =
        Score(Measure(1, Attributes(1) + Note("C4", 4, "whole")) +
              Measure(2, "      <attributes><divisions>8</divisions></attributes>\n" +
                             Note("C4", 3, "16th") + Note("r", 29, "half")));
    ImportedScore score;
    std::string error;
    ASSERT_EQ(scorefile::ImportMusicXml(text, score, error), ImportResult::Ok);
    const scorefile::ImportedLayer* second = FindLayer(score, 1, 2, 0);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->entries[0].duration, 384);
    // Each entry records the divisions in force where it was read.
    EXPECT_EQ(second->entries[0].divisions, 8);
    EXPECT_EQ(second->entries[1].position, 384);
}

TEST(ImportTest, ForwardWithoutVoiceBelongsToTheVoiceThatFollowsIt) {
    // The forward after the backup names no voice. With 1 division per quarter its 2 divisions
    // cover 2048 units, and it must go to voice 2, whose half note follows it.
    std::string body =
        Attributes(1) + Note("C5", 4, "whole") + "      <backup><duration>4</duration></backup>\n" +
        "      <forward><duration>2</duration></forward>\n" + Note("C4", 2, "half", "2");
    ImportedScore score;
    std::string error;
    ASSERT_EQ(scorefile::ImportMusicXml(Score(Measure(1, body)), score, error), ImportResult::Ok);
    const scorefile::ImportedLayer* second = FindLayer(score, 1, 1, 1);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->entries.size(), 2u);
    // The hidden forward becomes the first entry of layer 1, not an extra entry of layer 0.
    EXPECT_TRUE(second->entries[0].hidden);
    EXPECT_EQ(second->entries[1].position, 2048);
}

TEST(ImportTest, DocumentsThatAreNotPartwiseScoresAreRefusedWithTheReason) {
    // Each case pairs a document with the expected result and a phrase the error text must
    // contain.
    struct Case {
        std::string text;
        ImportResult result;
        const char* words;
    } cases[] = {
        {"<score-partwise><part", ImportResult::NotXml, "does not parse"},
        {"<html><body/></html>", ImportResult::NotMusicXml, "not a MusicXML score"},
        {"<score-timewise><measure number=\"1\"/></score-timewise>", ImportResult::Timewise,
         "timewise"},
        {"<score-partwise version=\"4.0\"><part-list/></score-partwise>", ImportResult::NotMusicXml,
         "no parts"},
    };
    for (const Case& c : cases) {
        ImportedScore score;
        std::string error;
        // A non-MusicXML root and a partwise score with an empty part-list both give NotMusicXml
        // and differ only in the error text, while a truncated document gives NotXml.
        EXPECT_EQ(scorefile::ImportMusicXml(c.text, score, error), c.result) << c.text;
        EXPECT_NE(error.find(c.words), std::string::npos) << error;
    }
}

}  // namespace
