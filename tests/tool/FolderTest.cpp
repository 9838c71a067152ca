// Runs over folders and what they tell: the tree kept below the output folder, a failing score
// that does not stop the others and is named at the end, the exit codes, the JSON report,
// --dry-run and --check, --version and run --help.
#define _FILE_OFFSET_BITS 64
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/ScoreTestSupport.h"
#include "scorefile/Zip.h"
#include "tests/support/Files.h"
#include "tools/noteends/Folder.h"
#include "tools/noteends/Report.h"
#include "tools/noteends/Tool.h"

namespace {

using namespace scoretest;

// Run inserts this after the subcommand, so every call through the fixture loads the same built
// module; the worker test passes its own module to RunTool directly instead.
const std::string kModule = std::string(FX_BINARY_DIR) + "/NoteEnds.so";

// Attributes(4) makes a quarter 4 divisions. The dotted eighth of 3 ends at 3, between the eighth
// lines at 2 and 4, so 8ths lengthens it to 4 and shortens the half rest from 13 to 12; in
// quarters that is 3/4 to 1 and 13/4 to 3, as the report expects.
std::string ChangingScore() {
    return Score(Measure(1, Attributes(4) + Note("C4", 3, "eighth", "1", "        <dot/>\n") +
                                Note("r", 13, "half")));
}
// The eighth of 2 already ends on a line, so 8ths leaves the score unchanged and its output must
// match these bytes exactly.
std::string AlignedScore() {
    return Score(Measure(1, Attributes(4) + Note("C4", 2, "eighth") + Note("r", 14, "half")));
}

using testsupport::ReadBytes;

bool Exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

class FolderTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return folder_.Path(name); }
    void Write(const std::string& name, const std::string& bytes) const {
        folder_.Write(name, bytes);
    }
    // Both streams are emptied first so each call's output is checked alone. The module pair goes
    // in after the first argument, which must be the subcommand, giving run --module followed by
    // the module and then the rest.
    int Run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        args.insert(args.begin() + 1, {"--module", kModule});
        return noteends::RunTool(args, nullptr, out_, err_);
    }
    scoretest::TempFolder folder_{"folder"};
    std::ostringstream out_, err_;
};

TEST_F(FolderTest, EveryScoreBelowTheFolderIsProcessedIntoTheSameTreeAndFailuresAreNamed) {
    std::string archive, error;
    // An archive whose container names s.xml as the root file, so b.mxl reads as a compressed copy
    // of the changing score.
    ASSERT_TRUE(scorefile::CreateZip(
        {{"META-INF/container.xml",
          "<container><rootfiles><rootfile full-path=\"s.xml\"/></rootfiles></container>"},
         {"s.xml", ChangingScore()}},
        archive, error));
    // Three score extensions, one of them upper-case, an unparsable score, a dot file and a text
    // file; only four scores are counted below.
    Write("in/a.musicxml", ChangingScore());
    Write("in/sub/b.mxl", archive);
    Write("in/sub/deeper/c.XML", AlignedScore());
    Write("in/sub/broken.xml", "<score-partwise><part id='P1'>");
    Write("in/.hidden.xml", ChangingScore());
    Write("in/notes.txt", "not a score");

    int code = Run({"run", "--command", "8ths", "-j", "2", "--report", Path("report.json"),
                    Path("in"), "-o", Path("out")});
    // A failure in one score sets the exit code even though the other three were processed.
    EXPECT_EQ(code, noteends::kExitInput) << "one score failed";
    std::string out = out_.str();
    EXPECT_NE(out.find("a.musicxml: changed (1 lengthened, 1 rests shortened, 0 removed)\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("sub/b.mxl: changed"), std::string::npos) << out;
    EXPECT_NE(out.find("sub/deeper/c.XML: unchanged\n"), std::string::npos) << out;
    EXPECT_NE(out.find("sub/broken.xml: FAILED: "), std::string::npos) << out;
    EXPECT_NE(out.find("4 scores: 2 changed, 1 unchanged, 1 failed"), std::string::npos) << out;
    EXPECT_EQ(out.find("hidden"), std::string::npos) << out;
    // The closing list on the error stream gives the full input path, indented by two spaces.
    EXPECT_NE(err_.str().find("1 score(s) failed:\n  " + Path("in/sub/broken.xml")),
              std::string::npos)
        << err_.str();

    // Outputs keep their place below the output folder: in/a.musicxml becomes out/a.musicxml, with
    // the note now 4 divisions long.
    EXPECT_NE(ReadBytes(Path("out/a.musicxml")).find("<duration>4</duration>"), std::string::npos);
    scorefile::ScoreFile b;
    ASSERT_TRUE(scorefile::ReadScoreFile(Path("out/sub/b.mxl"), b, error)) << error;
    EXPECT_TRUE(b.compressed);
    EXPECT_NE(b.xml.find("<duration>4</duration>"), std::string::npos);
    // An unchanged score is still copied into the tree, byte for byte.
    EXPECT_EQ(ReadBytes(Path("out/sub/deeper/c.XML")), AlignedScore());
    EXPECT_FALSE(Exists(Path("out/sub/broken.xml")));
    EXPECT_FALSE(Exists(Path("out/.hidden.xml")));

    std::string report = ReadBytes(Path("report.json"));
    EXPECT_NE(report.find("\"command\": \"Ostrek Note Ends - 8ths\""), std::string::npos);
    // One object per change, with position and lengths in quarters: the note at 0 went from 3/4 to
    // 1.
    EXPECT_NE(report.find("{\"part\": \"P1\", \"staff\": 1, \"measure\": 1, \"number\": \"1\", "
                          "\"voice\": \"1\", \"what\": \"note\", \"at\": \"0\", \"from\": "
                          "\"3/4\", \"to\": \"1\"}"),
              std::string::npos)
        << report;
    // The rest starts where the note used to end, at 3/4, and goes from 13/4 to 3 quarters.
    EXPECT_NE(
        report.find("\"what\": \"rest\", \"at\": \"3/4\", \"from\": \"13/4\", \"to\": \"3\"}"),
        std::string::npos)
        << report;
    EXPECT_NE(report.find("\"status\": \"failed\""), std::string::npos);
    EXPECT_NE(report.find("\"status\": \"unchanged\""), std::string::npos);
}

// Scores run in worker processes that serve one score after another: a worker that dies on a
// score fails that score alone, and the others, before and after it, still run.
TEST_F(FolderTest, AWorkerThatDiesFailsOnlyTheScoreItWasOn) {
    const std::string oneMeasure = Score(Measure(1, Attributes(4) + Note("C4", 16, "whole")));
    const std::string twoMeasures = Score(Measure(1, Attributes(4) + Note("C4", 16, "whole")) +
                                          Measure(2, Note("D4", 16, "whole")));
    const char* names[] = {"a.musicxml", "b.musicxml", "c.musicxml", "d.musicxml",
                           "e.musicxml", "f.musicxml", "g.musicxml"};
    // Three of seven die, two of them in a row (d and e) and one right after a good score, so the
    // totals must read 4 unchanged and 3 failed.
    const bool dies[] = {false, true, false, true, true, false, false};
    for (size_t i = 0; i < std::size(names); ++i)
        Write(std::string("in/") + names[i], dies[i] ? twoMeasures : oneMeasure);
    // One job makes a single worker meet every death in turn; two jobs spread them. Each pass
    // writes to its own output folder so its files are checked alone.
    for (const char* jobs : {"1", "2"}) {
        out_.str("");
        err_.str("");
        // RunTool is called directly so that the aborting module is the only one given.
        const int code = noteends::RunTool(
            {"run", "--module", std::string(FX_BINARY_DIR) + "/AbortingModule.so", "--command", "0",
             "-j", jobs, Path("in"), "-o", Path(std::string("out") + jobs)},
            nullptr, out_, err_);
        EXPECT_EQ(code, noteends::kExitInput) << jobs;
        const std::string out = out_.str();
        for (size_t i = 0; i < std::size(names); ++i) {
            const std::string line = std::string(names[i]) + ": ";
            const std::string expected =
                dies[i] ? line + "FAILED: " + Path(std::string("in/") + names[i]) +
                              ": the run ended abnormally (signal " + std::to_string(SIGKILL) +
                              "); nothing was written\n"
                        : line + "unchanged\n";
            EXPECT_NE(out.find(expected), std::string::npos) << jobs << "\n" << out;
            EXPECT_EQ(Exists(Path(std::string("out") + jobs + "/" + names[i])), !dies[i]);
        }
        EXPECT_NE(out.find("7 scores: 0 changed, 4 unchanged, 3 failed"), std::string::npos) << out;
        EXPECT_NE(err_.str().find("3 score(s) failed:"), std::string::npos) << err_.str();
    }
}

TEST_F(FolderTest, DryRunAndCheckWriteNothingAndCheckTellsWhetherAChangeIsDue) {
    Write("changing/a.musicxml", ChangingScore());
    Write("aligned/a.musicxml", AlignedScore());
    Write("one.musicxml", ChangingScore());
    struct Case {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{"run", "--command", "8ths", "--dry-run", Path("changing"), "-o", Path("out")}, 0},
        {{"run", "--command", "8ths", "--check", Path("changing")}, 3},
        {{"run", "--command", "8ths", "--check", Path("aligned"), "-j1"}, 0},
        {{"run", "--command", "8ths", "--check", Path("one.musicxml"), "-o", Path("out.xml")}, 3},
        {{"run", "--command", "8ths", "--dry-run", Path("one.musicxml")}, 0},
    };
    // Every case, whichever exit it has, must report that nothing was written; --check exits 3
    // when a change is due and 0 when the score is aligned, and --dry-run exits 0 either way.
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args), c.code) << err_.str() << out_.str();
        EXPECT_NE(out_.str().find("nothing written"), std::string::npos) << out_.str();
    }
    // Neither output path named by -o is created, and the single input passed without -o keeps its
    // bytes.
    EXPECT_FALSE(Exists(Path("out")));
    EXPECT_FALSE(Exists(Path("out.xml")));
    EXPECT_EQ(ReadBytes(Path("one.musicxml")), ChangingScore());
}

TEST_F(FolderTest, VersionAndRunHelpAnswerWithoutAScore) {
    EXPECT_EQ(noteends::RunTool({"--version"}, nullptr, out_, err_), 0);
    EXPECT_EQ(out_.str(), std::string("noteends ") + noteends::kToolVersion + "\n");
    out_.str("");
    EXPECT_EQ(noteends::RunTool({"run", "--help"}, nullptr, out_, err_), 0);
    EXPECT_NE(out_.str().find("Exit codes: 0 done"), std::string::npos) << out_.str();
    EXPECT_NE(out_.str().find("--report FILE"), std::string::npos);
    std::string error;
    // ParseArguments is checked directly: a job count of 0 is refused with a message about the
    // number of jobs.
    noteends::ToolOptions options;
    EXPECT_FALSE(noteends::ParseArguments({"run", "--command", "8ths", "-j", "0", "in", "-o", "o"},
                                          options, error));
    EXPECT_NE(error.find("number of jobs"), std::string::npos) << error;
}

TEST(ReportTest, LengthsAreReducedQuarterNoteFractionsAndOutcomesSurviveTheirPacking) {
    // Lengths are in units of 1024 per quarter: 768 reduces to 3/4, 1024 to 1, and 4437 is odd, so
    // 4437/1024 stays as it is.
    EXPECT_EQ(noteends::QuarterFraction(768), "3/4");
    EXPECT_EQ(noteends::QuarterFraction(1024), "1");
    EXPECT_EQ(noteends::QuarterFraction(0), "0");
    EXPECT_EQ(noteends::QuarterFraction(4096 + 341), "4437/1024");
    // The input holds quotes and the summary a colon and a newline, so the round trip checks that
    // such characters come back unchanged.
    noteends::FileOutcome outcome;
    outcome.input = "in \"x\".xml";
    outcome.code = noteends::kExitPartial;
    outcome.changed = true;
    outcome.lengthened = 2;
    outcome.voiceMeasures = 7;
    outcome.summary = "12:34\nline";
    scorefile::ChangedEntry change;
    change.partId = "P:1";
    change.voice = "2";
    change.from = 384;
    change.to = 512;
    outcome.changes.push_back(change);
    scorefile::SkippedMusic skipped;
    skipped.reason = "grace notes";
    outcome.leftAlone.push_back(skipped);
    noteends::FileOutcome back;
    ASSERT_TRUE(noteends::UnpackOutcome(noteends::PackOutcome(outcome), back));
    EXPECT_EQ(back.input, outcome.input);
    EXPECT_EQ(back.summary, outcome.summary);
    EXPECT_EQ(back.code, noteends::kExitPartial);
    EXPECT_EQ(back.voiceMeasures, 7);
    ASSERT_EQ(back.changes.size(), 1u);
    EXPECT_EQ(back.changes[0].partId, "P:1");
    EXPECT_EQ(back.changes[0].to, 512);
    ASSERT_EQ(back.leftAlone.size(), 1u);
    EXPECT_EQ(back.leftAlone[0].reason, "grace notes");
    // A packed outcome cut to its first 20 bytes must fail to unpack rather than yield a partial
    // one.
    EXPECT_FALSE(noteends::UnpackOutcome(noteends::PackOutcome(outcome).substr(0, 20), back));
    std::string json = noteends::ReportJson("c", {outcome});
    EXPECT_NE(json.find("\"input\": \"in \\\"x\\\".xml\""), std::string::npos) << json;
}

}  // namespace
