// Whole runs through the module on small scores shaped like other notation programs' exports:
// each case once made the tool write a damaged score or silently do nothing. The written text
// must hold the right notes and none of the wrong ones, and the summary must say what happened.
#define _FILE_OFFSET_BITS 64
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/support/ScoreTestSupport.h"
#include "tests/support/Files.h"
#include "tools/noteends/Tool.h"

namespace {

using namespace scoretest;

// Path of the built module, handed to every run through --module.
const std::string kModule = std::string(FX_BINARY_DIR) + "/NoteEnds.so";

using testsupport::ReadBytes;

// A measure of one line per note, as many programs write them.
std::string Line(const std::string& element) {
    // Six spaces and a newline put each element on its own line, so the expected strings below can
    // match whole runs of elements with no line breaks inside them.
    return "      " + element + "\n";
}
// Divisions are taken as text so a case can pass a value that is no number ("four") or one too
// large for a 32-bit sum. The beat-type is always 4: Divisions("4", 1) gives a 1/4 measure of 4
// divisions per quarter.
std::string Divisions(const std::string& divisions, int beats = 4) {
    return Line("<attributes><divisions>" + divisions + "</divisions><time><beats>" +
                std::to_string(beats) + "</beats><beat-type>4</beat-type></time></attributes>");
}
// Duration is text as well. Anything in more (type, dots, time-modification) comes after the
// voice. With no more, the note names no value, so only its duration gives its length.
std::string C4(const std::string& duration, const std::string& more = "") {
    return Line("<note><pitch><step>C</step><octave>4</octave></pitch><duration>" + duration +
                "</duration><voice>1</voice>" + more + "</note>");
}

std::string NoPartId(std::string text) {
    // Replaces the first opening part tag, 14 characters long, with a bare one. The text must
    // contain that tag: if find returns npos, replace throws std::out_of_range.
    text.replace(text.find("<part id=\"P1\">"), 14, "<part>");
    return text;
}

// 32768 measures: one more than the host numbers. Only the first holds music.
std::string TooManyMeasures() {
    // The first measure is 1/4 at 4 divisions: a 3-division note and a 1-division rest fill it
    // exactly.
    std::string measures = Measure(
        1, Divisions("4", 1) + C4("3") + Line("<note><rest/><duration>1</duration></note>"));
    // Adds empty measures numbered 2 through 32768, so the score has 32768 measures in all.
    for (int m = 2; m <= 32768; ++m)
        measures += "    <measure number=\"" + std::to_string(m) + "\"/>\n";
    return Score(measures);
}

// Every case is written to the same input path and run with the 8ths command. The exit code is
// checked against the summary, and the written text and printed summary are checked against the
// case's lists.
TEST(ExporterHabitsTest, ScoresOfOtherProgramsAreChangedSafelyOrReportedWithTheReason) {
    struct Case {
        const char* what;
        std::string score;
        std::vector<std::string> present;  // in the written text
        std::vector<std::string> absent;   // nowhere in the written text
        std::vector<std::string> summary;  // in the printed summary
        // Each entry must occur once and only once. This catches an attribute such as a unique id
        // being copied onto both halves of a split note.
        std::vector<std::string> once;     // exactly once in the written text
    } cases[] = {
        {"divisions so fine that a new duration passes 2^31",
         Score(Measure(1, Divisions("100000000", 32) + C4("3125000000") +
                              Line("<note><rest/><duration>75000000</duration></note>"))),
         {"<duration>2800000000</duration>", "<duration>350000000</duration>",
          "<rest/><duration>50000000</duration>"},
         {"<duration>-"},
         {"notes and chords lengthened: 1\n"},
         {}},
        {"a measure rest after a note, as some programs write the rest of a measure",
         Score(Measure(1, Divisions("4") + C4("3") +
                              Line("<note><rest measure=\"yes\"/><duration>13</duration>"
                                   "<voice>1</voice></note>"))),
         {"<duration>4</duration>", "<note><rest/><duration>12</duration>"},
         {"measure=\"yes\""},
         {"rests shortened: 1\n"},
         {}},
        {"a measure rest with single quotes, blanks and other attributes",
         Score(Measure(1, Divisions("4") + C4("3") +
                              Line("<note><rest  measure = 'yes' default-y='-10'/><duration>13"
                                   "</duration></note>"))),
         {"<note><rest default-y='-10'/><duration>12</duration>"},
         {"'yes'"},
         {"rests shortened: 1\n"},
         {}},
        {"chord notes that name no voice in a second voice",
         Score(Measure(1, Divisions("4") + C4("16") +
                              Line("<backup><duration>16</duration></backup>") +
                              Line("<note><pitch><step>E</step><octave>4</octave></pitch>"
                                   "<duration>3</duration><voice>2</voice></note>") +
                              Line("<note><chord/><pitch><step>G</step><octave>4</octave></pitch>"
                                   "<duration>3</duration></note>") +
                              Line("<note><rest/><duration>13</duration><voice>2</voice></note>"))),
         {"<chord/><pitch><step>G</step><octave>4</octave></pitch><duration>4</duration>",
          "<rest/><duration>12</duration><voice>2</voice>"},
         {},
         {"notes and chords lengthened: 1\n", "not imported, left untouched: 0\n"},
         {}},
        {"divisions that are no number",
         Score(Measure(
             1, Divisions("four") + C4("3") + Line("<note><rest/><duration>13</duration></note>"))),
         {"<duration>3</duration>"},
         {},
         {"voice 1: <divisions> \"four\" is not a positive number", "(unchanged)"},
         {}},
        {"a note with a unique id that is written as two tied notes",
         Score(Measure(1, Divisions("4") +
                              Line("<note id=\"n1\" default-x=\"10\"><pitch><step>C</step>"
                                   "<octave>4</octave></pitch><duration>9</duration>"
                                   "<voice>1</voice></note>") +
                              Line("<note id=\"r1\"><rest/><duration>7</duration></note>"))),
         {"<note default-x=\"10\"><pitch><step>C</step><octave>4</octave></pitch><duration>2"
          "</duration><tie type=\"stop\"/>"},
         {},
         {"notes and chords lengthened: 1\n"},
         {"id=\"n1\"", "id=\"r1\""}},
        {"a part without an id, in the messages",
         NoPartId(Score(
             Measure(1, Divisions("4") + Line("<note><pitch><step>D</step><alter>0.5</alter>"
                                              "<octave>4</octave></pitch><duration>16</duration>"
                                              "<voice>1</voice></note>")))),
         {"<duration>16</duration>"},
         {},
         {"part #1 (no id), measure 1, staff 1, voice 1: microtonal alterations"},
         {}},
        // MuseScore writes a clef change in the middle of a measure as a <backup> to it and a
        // <forward> without a voice back to where the voice stood: no content of any voice.
        {"a clef change in the middle of a measure between <backup> and <forward>",
         Score(Measure(1, Divisions("4") + C4("3") +
                              Line("<note><rest/><duration>5</duration><voice>1</voice></note>") +
                              Line("<backup><duration>4</duration></backup>") +
                              Line("<attributes><clef><sign>F</sign><line>4</line></clef>"
                                   "</attributes>") +
                              Line("<forward><duration>4</duration></forward>") + C4("8"))),
         {"<octave>4</octave></pitch><duration>4</duration>", "<rest/><duration>4</duration>",
          "<backup><duration>4</duration></backup>", "<forward><duration>4</duration></forward>"},
         {},
         {"notes and chords lengthened: 1\n", "not imported, left untouched: 0\n"},
         {}},
        {"<backup> and <forward> of no duration around attributes",
         Score(Measure(1, Divisions("4") + C4("3") +
                              Line("<backup><duration>0</duration></backup>") +
                              Line("<attributes><clef><sign>G</sign><line>2</line></clef>"
                                   "</attributes>") +
                              Line("<forward><duration>0</duration></forward>") +
                              Line("<note><rest/><duration>13</duration><voice>1</voice></note>"))),
         {"<octave>4</octave></pitch><duration>4</duration>", "<rest/><duration>12</duration>"},
         {},
         {"notes and chords lengthened: 1\n", "not imported, left untouched: 0\n"},
         {}},
        // Seven 16ths in the time of six, each written 103 of 480 divisions instead of 102.86:
        // the voice sums to a division more than its measure, and the <backup> after it too.
        {"tuplet members rounded to whole divisions, and the <backup> after them",
         Score(Measure(
             1, Divisions("480") +
                    [] {
                        // Seven members at 103 divisions give 721, one more than the exact 720 of
                        // six 16ths at 480 per quarter.
                        std::string septuplet;
                        for (int i = 0; i < 7; ++i)
                            septuplet += C4("103",
                                            "<type>16th</type><time-modification><actual-notes>7"
                                            "</actual-notes><normal-notes>6</normal-notes>"
                                            "</time-modification>");
                        // After the group, the dotted 8th (360) and the rest (840) bring voice 1
                        // to 1921 against a 4/4 measure of 1920. The expected output has that note
                        // as a 480 quarter and the rest as 720, with the 1921 backup kept.
                        return septuplet;
                    }() +
                    C4("360", "<type>eighth</type><dot/>") +
                    Line("<note><rest/><duration>840</duration><voice>1</voice></note>") +
                    Line("<backup><duration>1921</duration></backup>") +
                    Line("<note><pitch><step>E</step><octave>3</octave></pitch><duration>"
                         "1920</duration><voice>2</voice><type>whole</type></note>"))),
         {"<duration>480</duration><voice>1</voice><type>quarter</type>",
          "<rest/><duration>720</duration>", "<backup><duration>1921</duration></backup>"},
         {},
         {"notes and chords lengthened: 1\n", "not imported, left untouched: 0\n"},
         {}},
        // MuseScore writes, in seven 64ths in the time of eight, a note of one and a half 64ths
        // as a 64th with three dots: neither the durations (69 69 51 51 of 480) nor the values
        // add up to the group's span, eight 64ths (240), which is exact.
        {"a tuplet group with a member of the wrong value ends where its span says",
         Score(Measure(
             1, Divisions("480") +
                    [] {
                        // Seven 64ths in the time of eight. At 480 per quarter a 64th is 30, so
                        // the span is 240.
                        const std::string modification =
                            "<time-modification><actual-notes>7</actual-notes><normal-notes>8"
                            "</normal-notes><normal-type>64th</normal-type></time-modification>";
                        // Tuplet start on the first member and stop on the last bound the group.
                        // The dotted 16th (180) that follows then starts at 240 and ends at 420.
                        // The 8ths command carries it to 480, an 8th of 240, and the 60-division
                        // 32nd rest it covers is removed.
                        return C4("69", "<type>32nd</type>" + modification +
                                            "<notations><tuplet type=\"start\"/></notations>") +
                               C4("69", "<type>32nd</type>" + modification) +
                               C4("51", "<type>64th</type><dot/><dot/><dot/>" + modification) +
                               C4("51", "<type>64th</type><dot/><dot/><dot/>" + modification +
                                            "<notations><tuplet type=\"stop\"/></notations>");
                    }() +
                    C4("180", "<type>16th</type><dot/>") +
                    Line("<note><rest/><duration>60</duration><voice>1</voice>"
                         "<type>32nd</type></note>") +
                    Line("<note><rest/><duration>1440</duration><voice>1</voice>"
                         "<type>half</type><dot/></note>"))),
         {"<duration>240</duration><voice>1</voice><type>eighth</type>"},
         {"<duration>60</duration>"},
         {"notes and chords lengthened: 1\n", "rests removed: 1\n",
          "not imported, left untouched: 0\n"},
         {}},
    };
    // One input and one output path serve all cases. The output is deleted after each case, so a
    // run that writes nothing cannot pass by reading the file of the case before.
    scoretest::TempFolder folder("habits");
    std::string input = folder.Path("in.musicxml"), output = folder.Path("out.musicxml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary stream truncates, writes and closes at the end of this statement, before
        // RunTool opens the file.
        std::ofstream(input, std::ios::binary) << c.score;
        std::ostringstream out, err;
        int code = noteends::RunTool(
            {"run", "--command", "8ths", "--module", kModule, input, "-o", output}, nullptr, out,
            err);
        // Music left untouched is no silent success.
        bool leftOut = out.str().find("left untouched: 0\n") == std::string::npos;
        // ASSERT ends the whole test at the first case whose exit code disagrees, since later
        // checks on its output would be misleading.
        ASSERT_EQ(code, leftOut ? noteends::kExitPartial : noteends::kExitDone) << err.str();
        std::string written = ReadBytes(output);
        for (const std::string& text : c.present)
            EXPECT_NE(written.find(text), std::string::npos) << text << "\n" << written;
        for (const std::string& text : c.absent)
            EXPECT_EQ(written.find(text), std::string::npos) << text << "\n" << written;
        for (const std::string& text : c.once) {
            // Searching again from one past the first match finds any second occurrence, including
            // one that overlaps the first.
            size_t at = written.find(text);
            EXPECT_NE(at, std::string::npos) << text << "\n" << written;
            // The text must appear once only: a second match from at + 1 fails the case.
            EXPECT_EQ(written.find(text, at + 1), std::string::npos) << text << "\n" << written;
        }
        for (const std::string& text : c.summary)
            EXPECT_NE(out.str().find(text), std::string::npos) << text << "\n" << out.str();
        std::remove(output.c_str());
    }
}

// The host numbers measures with 16 bits: a longer score once gave a region whose last measure
// wrapped to a negative number, and the command silently changed nothing at all.
TEST(ExporterHabitsTest, MeasuresPastTheHostsLastNumberAreReportedAndTheRegionStopsThere) {
    // Import alone is checked here, without running the module. It must accept the score, keep
    // 32767 measures and list the last one as skipped.
    scorefile::ImportedScore score;
    std::string error;
    ASSERT_EQ(scorefile::ImportMusicXml(TooManyMeasures(), score, error),
              scorefile::ImportResult::Ok)
        << error;
    EXPECT_EQ(score.measureCount, 32767);
    ASSERT_EQ(score.skipped.size(), 1u);
    // The skipped entry carries both the measure's position and its number text; here they agree
    // at 32768.
    EXPECT_EQ(score.skipped[0].measure, 32768);
    EXPECT_EQ(score.skipped[0].measureNumber, "32768");
    EXPECT_NE(score.skipped[0].reason.find("host numbers measures only up to 32767"),
              std::string::npos)
        << score.skipped[0].reason;
    // A zeroed region is filled by ResolveRegion from default options, with the imported score
    // supplying its bounds.
    EREGION region{};
    ASSERT_TRUE(noteends::ResolveRegion(noteends::RegionOptions(), score, region, error)) << error;
    // Unary plus applies integral promotion, so a narrow field type compares and prints as a
    // number rather than as a character.
    EXPECT_EQ(+region.start.measure, 1);
    // The region must stop at the last kept measure, 32767, not at the skipped one past it.
    EXPECT_EQ(+region.end.measure, 32767);
}

}  // namespace
