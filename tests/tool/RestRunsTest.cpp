// Silences written as several rests: the summary says which note ends off the grid the command
// cannot reach and why, and --join-rests hands a run of rests to the command as one rest.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/ScoreTestSupport.h"
#include "tests/support/Files.h"
#include "tools/noteends/Tool.h"

namespace {

using namespace scoretest;
using testsupport::ReadBytes;

const std::string kModule = std::string(FX_BINARY_DIR) + "/NoteEnds.so";

// Divisions 8: an 8th is 4 divisions (512 units), a division 128 units. Each case is a note of
// 5 divisions (ending at 640, between 8th lines) and what follows it to the end of the measure.
TEST(RestRunsTest, RunsOfRestsAreCountedAndJoinedOnRequest) {
    const std::string note = WithoutType(Note("C4", 5, "16th"));
    const std::string dottedHalf = Note("D4", 24, "half", "1", "        <dot/>\n");
    struct Case {
        const char* what;
        std::string after;                 // what follows the note in the measure
        bool join;                         // --join-rests
        std::vector<std::string> summary;  // in the printed summary
        std::vector<std::string> present;  // in the written score
        int rests;                         // <rest/>s in the written score
    } cases[] = {
        {"a 32nd and a 16th rest reach the line together: counted, left",
         Note("r", 1, "32nd") + Note("r", 2, "16th") + dottedHalf,
         false,
         {"notes and chords lengthened: 0\n",
          "  the rest after the note ends before the grid line: 0\n",
          "  a run of rests would reach it (--join-rests): 1\n"},
         {"<duration>5</duration>"},
         2},
        {"the same, joined: the note takes the run, which is used up",
         Note("r", 1, "32nd") + Note("r", 2, "16th") + dottedHalf,
         true,
         {"notes and chords lengthened: 1\n", "rests removed: 1\n",
          "  a run of rests would reach it (--join-rests): 0\n"},
         {"<duration>8</duration>\n        <voice>1</voice>\n        <type>quarter</type>"},
         0},
        {"a run longer than the note needs: what is left is written from its first rest",
         Note("r", 1, "32nd") + Note("r", 6, "eighth", "1", "        <dot/>\n") +
             Note("D4", 4, "eighth") + Note("D4", 16, "half"),
         true,
         {"notes and chords lengthened: 1\n", "rests shortened: 1\n"},
         {"<duration>8</duration>\n        <voice>1</voice>\n        <type>quarter</type>",
          "<rest/>\n        <duration>4</duration>\n        <voice>1</voice>\n        "
          "<type>eighth</type>"},
         1},
        {"a rest too short, and a note after it: counted as such either way",
         Note("r", 1, "32nd") + Note("D4", 2, "16th") + dottedHalf,
         true,
         {"notes and chords lengthened: 0\n",
          "  the rest after the note ends before the grid line: 1\n",
          "  a run of rests would reach it (--join-rests): 0\n"},
         {"<duration>5</duration>"},
         1},
    };
    TempFolder folder("restruns");
    const std::string input = folder.Path("in.musicxml"), output = folder.Path("out.musicxml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(input, std::ios::binary) << Score(Measure(1, Attributes(8) + note + c.after));
        std::vector<std::string> args{"run",   "--command", "8ths", "--module",
                                      kModule, input,       "-o",   output};
        if (c.join) args.push_back("--join-rests");
        std::ostringstream out, err;
        EXPECT_EQ(noteends::RunTool(args, nullptr, out, err), noteends::kExitDone) << err.str();
        for (const std::string& text : c.summary)
            EXPECT_NE(out.str().find(text), std::string::npos) << text << "\n" << out.str();
        const std::string written = ReadBytes(output);
        for (const std::string& text : c.present)
            EXPECT_NE(written.find(text), std::string::npos) << text << "\n" << written;
        size_t rests = 0;
        for (size_t at = written.find("<rest/>"); at != std::string::npos;
             at = written.find("<rest/>", at + 1))
            ++rests;
        EXPECT_EQ(rests, static_cast<size_t>(c.rests)) << written;
    }
}

}  // namespace
