// Music the tool once left out, run through the module: what the command changes and what the
// tool's rules keep as it is (grace-bound, cue and tuplet notes), what it writes exactly and
// what it reports; voices beyond four and pickups.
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

const std::string kModule = std::string(FX_BINARY_DIR) + "/NoteEnds.so";

using testsupport::ReadBytes;

const char kTriplet[] =
    "        <time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
    "</time-modification>\n";

struct Case {
    const char* what;
    const char* command;
    std::string measures;
    std::vector<std::string> present;  // in the written score
    std::vector<std::string> summary;  // in the printed summary
};

TEST(CoverageTest, OnceLeftOutMusicIsChangedByTheCommandsRulesOrReported) {
    // A dotted 8th (3 of 4 divisions) then a rest: the 8ths command makes it a quarter.
    const std::string dotted = Note("C4", 3, "eighth", "1", "        <dot/>\n");
    Case cases[] = {
        {"a cue note is never lengthened",
         "8ths",
         Measure(1, Attributes(4) + Note("C4", 3, "eighth", "1", "        <cue/>\n") +
                        Note("r", 13, "half")),
         {"<duration>3</duration>"},
         {"lengthened: 0\n", "left untouched: 0\n"}},
        {"a cue rest gives no time",
         "8ths",
         Measure(1, Attributes(4) + dotted + Note("r", 13, "half", "1", "        <cue/>\n")),
         {"<duration>3</duration>", "<duration>13</duration>"},
         {"lengthened: 0\n"}},
        {"a grace note between a note and its rest keeps the note",
         "8ths",
         Measure(1, Attributes(4) + dotted +
                        "      <note><grace/><pitch><step>D</step><octave>4</octave></pitch>"
                        "<voice>1</voice><type>16th</type></note>\n" +
                        Note("r", 13, "half")),
         {"<duration>3</duration>", "<grace/>"},
         {"lengthened: 0\n", "left untouched: 0\n"}},
        {"a grace note before a note leaves its change free",
         "8ths",
         Measure(1, Attributes(4) +
                        "      <note><grace/><pitch><step>D</step><octave>4</octave></pitch>"
                        "<voice>1</voice><type>16th</type></note>\n" +
                        dotted + Note("r", 13, "half")),
         {"<duration>4</duration>", "<grace/>"},
         {"lengthened: 1\n"}},
        // Triplet 8ths (2 of 6 divisions each) take a quarter; the note after them, a third
        // of a quarter long (naming no value, which would be read instead), is changed (to an 8th,
        // its rest to a half and an 8th); the last triplet member, a rest, is never given away.
        {"the notes around a tuplet are handled, its members never",
         "8ths",
         Measure(1, Attributes(6) + Note("C4", 2, "eighth", "1", kTriplet) +
                        Note("D4", 2, "eighth", "1", kTriplet) +
                        Note("r", 2, "eighth", "1", kTriplet) +
                        WithoutType(Note("E4", 2, "16th", "1")) + Note("r", 16, "half")),
         {"<duration>3</duration>\n        <voice>1</voice>\n        <type>eighth</type>",
          "<duration>12</duration>",
          "<duration>3</duration>\n        <voice>1</voice>\n"
          "        <type>eighth</type>\n      </note>\n"},
         {"lengthened: 1\n", "left untouched: 0\n"}},
        {"a note whose rest is a tuplet member keeps its length",
         "8ths",
         Measure(1, Attributes(6) + Note("C4", 4, "eighth", "1", "        <dot/>\n") +
                        Note("r", 2, "eighth", "1", kTriplet) + Note("r", 18, "half", "1")),
         {"<duration>4</duration>"},
         {"lengthened: 0\n"}},
        {"a change inside one stretch of an interleaved voice is written",
         "8ths",
         Measure(1, Attributes(4) + dotted + Note("r", 5, "quarter") +
                        "      <backup><duration>8</duration></backup>\n" +
                        Note("G3", 16, "whole", "2") +
                        "      <backup><duration>8</duration></backup>\n" + Note("C4", 8, "half")),
         {"<duration>4</duration>\n        <voice>1</voice>\n        <type>quarter</type>"},
         {"lengthened: 1\n", "left untouched: 0\n"}},
        {"a change across a <backup> is reported",
         "8ths",
         Measure(1, Attributes(4) + Note("C4", 5, "quarter") +
                        "      <backup><duration>5</duration></backup>\n" +
                        Note("G3", 16, "whole", "2") +
                        "      <backup><duration>11</duration></backup>\n" + Note("r", 11, "half")),
         {"<duration>5</duration>"},
         {"lengthened: 0\n",
          "voice 1: a note at 0 units left as it is: the rest after the note "
          "lies past other voices' music"}},
        // Divisions 3: a note of 1 division that names no value (any value's notated length
        // would be read instead); an 8th is 1.5 divisions, a quarter 3.
        {"a change the divisions cannot write is reported",
         "8ths",
         Measure(1, Attributes(3) + WithoutType(Note("C4", 1, "16th")) + Note("r", 11, "half")),
         {"<duration>1</duration>"},
         {"lengthened: 0\n", "measure's divisions cannot express (divisions 3)"}},
        {"a change the divisions can write is written",
         "quarters",
         Measure(1, Attributes(3) + WithoutType(Note("C4", 1, "16th")) + Note("r", 11, "half")),
         {"<duration>3</duration>\n        <voice>1</voice>\n        <type>quarter</type>",
          "<duration>9</duration>"},
         {"lengthened: 1\n", "left untouched: 0\n"}},
        {"a sixth voice is changed like the first",
         "8ths",
         Measure(1,
                 [] {
                     std::string body = Attributes(4);
                     for (int v = 1; v <= 5; ++v)
                         body += Note("C4", 16, "whole", std::to_string(v)) +
                                 "      <backup><duration>16</duration></backup>\n";
                     return body + Note("C4", 3, "eighth", "6", "        <dot/>\n") +
                            Note("r", 13, "half", "6");
                 }()),
         {"<duration>4</duration>\n        <voice>6</voice>"},
         {"lengthened: 1\n", "left untouched: 0\n"}},
        // A pickup of a 16th and an 8th rest: placed against the downbeat, its note ends on an
        // 8th line; placed at the start it would not.
        {"a pickup is placed against the downbeat",
         "8ths",
         Measure(0, Attributes(4) + Note("C4", 1, "16th") + Note("r", 2, "eighth")) +
             Measure(1, Note("C4", 16, "whole")),
         {"<duration>1</duration>"},
         {"lengthened: 0\n",
          "measure 1 (numbered \"0\"): music placed against the end of the measure (a pickup)"}},
    };
    scoretest::TempFolder folder("coverage");
    std::string input = folder.Path("in.musicxml"), output = folder.Path("out.musicxml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(input, std::ios::binary) << Score(c.measures);
        std::ostringstream out, err;
        int code = noteends::RunTool(
            {"run", "--command", c.command, "--module", kModule, input, "-o", output}, nullptr, out,
            err);
        EXPECT_TRUE(code == noteends::kExitDone || code == noteends::kExitPartial) << err.str();
        std::string written = ReadBytes(output);
        for (const std::string& text : c.present)
            EXPECT_NE(written.find(text), std::string::npos) << text << "\n" << written;
        for (const std::string& text : c.summary)
            EXPECT_NE(out.str().find(text), std::string::npos) << text << "\n" << out.str();
        std::remove(output.c_str());
    }
}

}  // namespace

namespace {

std::string Beams(const std::string& one, const std::string& two) {
    std::string text;
    if (!one.empty()) text += "        <beam number=\"1\">" + one + "</beam>\n";
    if (!two.empty()) text += "        <beam number=\"2\">" + two + "</beam>\n";
    return text;
}

// The beam lines of the written notes, in order: "C4 1:begin 2:end" per note.
std::string BeamSummary(const std::string& text) {
    std::string summary;
    for (size_t at = text.find("<note>"); at != std::string::npos;
         at = text.find("<note>", at + 1)) {
        size_t end = text.find("</note>", at);
        std::string note = text.substr(at, end - at);
        size_t step = note.find("<step>");
        summary += step == std::string::npos ? "r" : note.substr(step + 6, 1);
        for (size_t b = note.find("<beam number=\""); b != std::string::npos;
             b = note.find("<beam number=\"", b + 1)) {
            size_t close = note.find("</beam>", b);
            size_t open = note.find('>', b) + 1;
            summary += " " + note.substr(b + 14, 1) + ":" + note.substr(open, close - open);
        }
        summary += ";";
    }
    return summary;
}

TEST(CoverageTest, BeamGroupsStayWholeAroundALengthenedNote) {
    struct BeamCase {
        const char* what;
        const char* command;
        std::string measure;
        const char* beams;  // BeamSummary of the written score
    } cases[] = {
        // Three beamed 16ths and a 16th rest: the last 16th becomes an 8th; the secondary beam
        // now ends on the second note.
        {"a note leaving the secondary beam", "8ths",
         Attributes(4) + Note("C4", 1, "16th", "1", Beams("begin", "begin")) +
             Note("D4", 1, "16th", "1", Beams("continue", "continue")) +
             Note("E4", 1, "16th", "1", Beams("end", "end")) + Note("r", 1, "16th") +
             Note("r", 12, "half"),
         "C 1:begin 2:begin;D 1:continue 2:end;E 1:end;r;"},
        // Two beamed 16ths across the beat: the second becomes an 8th (the first keeps its
        // primary beam alone in a group of one at the secondary level, which goes) ...
        {"a group of one at the secondary level becomes none", "8ths",
         Attributes(4) + Note("r", 3, "eighth", "1", "        <dot/>\n") +
             Note("C4", 1, "16th", "1", Beams("begin", "begin")) +
             Note("D4", 1, "16th", "1", Beams("end", "end")) + Note("r", 3, "eighth") +
             Note("r", 8, "half"),
         "r;C 1:begin;D 1:end;r;r;"},
        // ... or a quarter, leaving the first note with no group at all.
        {"a note leaving the group leaves a group of one, which becomes none", "quarters",
         Attributes(4) + Note("r", 3, "eighth", "1", "        <dot/>\n") +
             Note("C4", 1, "16th", "1", Beams("begin", "begin")) +
             Note("D4", 1, "16th", "1", Beams("end", "end")) + Note("r", 3, "eighth") +
             Note("r", 8, "half"),
         "r;C;D;r;"},
    };
    scoretest::TempFolder folder("beams");
    std::string input = folder.Path("in.musicxml"), output = folder.Path("out.musicxml");
    for (const BeamCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(input, std::ios::binary) << Score(Measure(1, c.measure));
        std::ostringstream out, err;
        ASSERT_EQ(noteends::RunTool(
                      {"run", "--command", c.command, "--module", kModule, input, "-o", output},
                      nullptr, out, err),
                  noteends::kExitDone)
            << err.str() << out.str();
        EXPECT_EQ(BeamSummary(ReadBytes(output)), c.beams) << ReadBytes(output);
        std::remove(output.c_str());
    }
}

}  // namespace
