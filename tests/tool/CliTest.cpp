// The command line: options, exit codes, messages, files written whole or not at all, and
// whole runs through the module file on small scores.
#define _FILE_OFFSET_BITS 64
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/support/ScoreTestSupport.h"
#include "scorefile/ScoreFile.h"
#include "scorefile/Zip.h"
#include "tests/support/Files.h"
#include "tools/noteends/OutputFile.h"
#include "tools/noteends/Tool.h"

namespace {

using namespace scoretest;

// Both paths come from build-time macros, so the tests load the module built alongside them and
// read the example score from the source tree, whatever the working directory is.
const std::string kModule = std::string(FX_BINARY_DIR) + "/NoteEnds.so";
const std::string kExample = std::string(FX_SOURCE_DIR) + "/examples/little-suite.musicxml";

using testsupport::ReadBytes;

// Binary mode writes the bytes exactly as given, with no newline translation; the stream closes
// when it leaves scope, so the file is complete before the tool is run on it.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// F_OK asks only whether the name exists, so a directory or any other kind of entry counts as
// existing too.
bool Exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

class CliTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return folder_.Path(name); }

    // Both capture streams are cleared before each call, so every assertion sees only the text of
    // this run and none left by an earlier run in the same test.
    int Run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        return noteends::RunTool(args, nullptr, out_, err_);
    }
    // Files in the scratch directory (a failed write must leave no temporary file behind).
    int FileCount() const {
        // Counts visible names plus hidden names starting with ".noteends-", the prefix the tests
        // treat as the tool's temporaries; other hidden names are ignored. For example "out.xml"
        // and ".noteends-ab12" count, ".keep" does not, and "." and ".." are dropped by the inner
        // test.
        int count = 0;
        DIR* dir = opendir(dir_.c_str());
        // The entry is declared in the loop condition, so a directory that could not be opened
        // gives no iterations and a count of zero.
        while (dirent* entry = dir ? readdir(dir) : nullptr)
            if (entry->d_name[0] != '.' || std::string(entry->d_name).find(".noteends-") == 0)
                if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                    ++count;
        if (dir) closedir(dir);
        return count;
    }

    // gtest builds a new fixture object for each test, so each test constructs its own TempFolder
    // here.
    scoretest::TempFolder folder_{"cli"};
    // dir_ binds to the reference folder_ returns, which works only because folder_ is declared
    // above it and is therefore constructed first; swapping the two members would bind it before
    // folder_ exists.
    const std::string& dir_ = folder_.Folder();
    std::ostringstream out_, err_;
};

TEST(ParseArgumentsTest, AcceptsTheDocumentedFormsAndRefusesTheRest) {
    // Each case gives the arguments, whether parsing must succeed, and a phrase a refusal's error
    // must contain. Accepted forms include both "--opt value" and "--opt=value"; refused ones
    // include the reversed range "5-3", measure "0", a non-number, and negative or fractional
    // positions.
    struct Case {
        std::vector<std::string> args;
        bool ok;
        const char* error;
    } cases[] = {
        {{"menu"}, true, ""},
        {{"menu", "--module", "x.so"}, true, ""},
        {{"run", "--command", "8ths", "in.xml", "-o", "out.xml"}, true, ""},
        {{"run", "--command=quarters", "--measures", "3-5", "--staves=1-2", "--start", "512",
          "--end", "1023", "in.xml", "-o", "out.xml"},
         true,
         ""},
        {{}, false, "no action"},
        {{"play"}, false, "unknown action"},
        {{"menu", "extra"}, false, "menu takes no argument"},
        {{"run", "in.xml", "-o", "out.xml"}, false, "--command"},
        {{"run", "--command", "8ths", "-o", "out.xml"}, false, "input score"},
        {{"run", "--command", "8ths", "in.xml"}, false, "-o OUT"},
        {{"run", "--command", "8ths", "a.xml", "b.xml", "-o", "o.xml"}, false, "one input"},
        {{"run", "--command", "8ths", "--measures", "5-3", "in.xml", "-o", "o.xml"}, false, "A-B"},
        {{"run", "--command", "8ths", "--measures", "0", "in.xml", "-o", "o.xml"}, false, "A-B"},
        {{"run", "--command", "8ths", "--staves", "x", "in.xml", "-o", "o.xml"}, false, "A-B"},
        {{"run", "--command", "8ths", "--start", "-5", "in.xml", "-o", "o.xml"},
         false,
         "duration units"},
        {{"run", "--command", "8ths", "--end", "1.5", "in.xml", "-o", "o.xml"},
         false,
         "duration units"},
        {{"run", "--command", "8ths", "--frobnicate", "in.xml", "-o", "o.xml"},
         false,
         "unknown option"},
        {{"run", "--command"}, false, "needs a value"},
    };
    for (const Case& c : cases) {
        noteends::ToolOptions options;
        std::string error;
        EXPECT_EQ(noteends::ParseArguments(c.args, options, error), c.ok) << error;
        if (!c.ok) {
            // Only refusals are checked for their message, and only by substring, so the wording
            // around the key phrase can change without breaking the test.
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    // A second parse checks the stored values: "--staves 2" with one number sets both first and
    // last staff to 2. ParseArguments sees no list of commands, so an index such as "1" passes at
    // this stage.
    noteends::ToolOptions options;
    std::string error;
    ASSERT_TRUE(
        noteends::ParseArguments({"run", "--command", "1", "--measures", "3-5", "--staves", "2",
                                  "--start", "512", "--end", "1023", "in.xml", "-o", "o.xml"},
                                 options, error));
    EXPECT_EQ(options.region.firstMeasure, 3);
    EXPECT_EQ(options.region.lastMeasure, 5);
    EXPECT_EQ(options.region.firstStaff, 2);
    EXPECT_EQ(options.region.lastStaff, 2);
    EXPECT_EQ(options.region.start, 512);
    EXPECT_EQ(options.region.end, 1023);
    EXPECT_EQ(options.input, "in.xml");
    EXPECT_EQ(options.output, "o.xml");
}

TEST(ResolveCommandTest, NamesAndIndexesFindTheModulesCommands) {
    std::vector<noteends::MenuCommand> commands(2);
    commands[0].name = "Ostrek Note Ends - 8ths";
    commands[0].menuPath = "Note Ends/8ths";
    commands[1].name = "Ostrek Note Ends - Quarters";
    commands[1].menuPath = "Note Ends/Quarters";
    // The expectations cover lookup by short name in any letter case, by index written as a
    // string, and by full name; "2" is one past the end and "halves" matches nothing, and both
    // give -1.
    EXPECT_EQ(noteends::ResolveCommand("8ths", commands), 0);
    EXPECT_EQ(noteends::ResolveCommand("quarters", commands), 1);
    EXPECT_EQ(noteends::ResolveCommand("QUARTERS", commands), 1);
    EXPECT_EQ(noteends::ResolveCommand("1", commands), 1);
    EXPECT_EQ(noteends::ResolveCommand("Ostrek Note Ends - 8ths", commands), 0);
    EXPECT_EQ(noteends::ResolveCommand("2", commands), -1);
    EXPECT_EQ(noteends::ResolveCommand("halves", commands), -1);
}

TEST(ResolveRegionTest, RegionsInsideTheScoreBecomeSelectionsAndOthersAreRefused) {
    scorefile::ImportedScore score;
    std::string error;
    std::string measures;
    // Four one-note measures with a whole-note duration of 4; the same measures passed twice to
    // Score give a second slot, so the whole-score region runs from slot 1 to slot 2.
    for (int m = 1; m <= 4; ++m)
        measures += Measure(m, (m == 1 ? Attributes(1) : "") + Note("C4", 4, "whole"));
    ASSERT_EQ(scorefile::ImportMusicXml(Score(measures, measures), score, error),
              scorefile::ImportResult::Ok);
    EREGION region{};
    // Default options stand for the whole score: measures 1 to 4, both slots, from position 0 to
    // kRegionToMeasureEnd.
    noteends::RegionOptions whole;
    ASSERT_TRUE(noteends::ResolveRegion(whole, score, region, error));
    // Unary plus promotes each field to at least int, so a failing check prints a number even when
    // the field is a character-sized type.
    EXPECT_EQ(+region.start.slot, 1);
    EXPECT_EQ(+region.end.slot, 2);
    EXPECT_EQ(+region.start.measure, 1);
    EXPECT_EQ(+region.end.measure, 4);
    EXPECT_EQ(+region.start.position, 0);
    EXPECT_EQ(+region.end.position, kRegionToMeasureEnd);

    // Staff 2 alone in measures 2 to 3, with explicit positions 512 and 1023 that must come
    // through unchanged.
    noteends::RegionOptions part;
    part.firstMeasure = 2;
    part.lastMeasure = 3;
    part.firstStaff = part.lastStaff = 2;
    part.hasStart = part.hasEnd = true;
    part.start = 512;
    part.end = 1023;
    ASSERT_TRUE(noteends::ResolveRegion(part, score, region, error));
    EXPECT_EQ(+region.start.slot, 2);
    EXPECT_EQ(+region.start.measure, 2);
    EXPECT_EQ(+region.start.position, 512);
    EXPECT_EQ(+region.end.measure, 3);
    EXPECT_EQ(+region.end.position, 1023);

    // A start or end of -1 leaves that position unset through hasStart and hasEnd below. Worked
    // cases: {1, 5, ...} asks for measure 5 of a four-measure score, {0, 0, 1, 3, ...} asks for a
    // third staff of two, and {2, 2, ..., 1024, 512} puts the end before the start.
    struct Bad {
        int firstMeasure, lastMeasure, firstStaff, lastStaff;
        int32_t start, end;
        const char* words;
    } bad[] = {
        {1, 5, 0, 0, -1, -1, "measures 1-5"},          {0, 0, 1, 3, -1, -1, "staves 1-3"},
        {1, 1, 0, 0, 4096, -1, "start position 4096"}, {2, 2, 0, 0, -1, 5000, "end position 5000"},
        {2, 2, 0, 0, 1024, 512, "before the start"},
    };
    for (const Bad& b : bad) {
        noteends::RegionOptions options;
        options.firstMeasure = b.firstMeasure;
        options.lastMeasure = b.lastMeasure;
        options.firstStaff = b.firstStaff;
        options.lastStaff = b.lastStaff;
        // A negative value marks the position as absent, so the has flags carry the real switch.
        options.hasStart = b.start >= 0;
        options.start = b.start;
        options.hasEnd = b.end >= 0;
        options.end = b.end;
        // region is reused from the earlier calls; only the result and the message are checked
        // after a refusal, not what region holds.
        EXPECT_FALSE(noteends::ResolveRegion(options, score, region, error)) << b.words;
        EXPECT_NE(error.find(b.words), std::string::npos) << error;
    }
}

TEST_F(CliTest, MenuListsBothCommandsWithTheirDescriptions) {
    ASSERT_EQ(Run({"menu", "--module", kModule}), noteends::kExitDone) << err_.str();
    std::string text = out_.str();
    // Each command's line holds its index, two spaces and its name. The description check includes
    // a space before the newline, so it pins the module's text exactly.
    EXPECT_NE(text.find("0  Ostrek Note Ends - 8ths"), std::string::npos) << text;
    EXPECT_NE(text.find("1  Ostrek Note Ends - Quarters"), std::string::npos) << text;
    EXPECT_NE(text.find("Aligns the note ends on 8th note boundaries, extending the note \n"),
              std::string::npos);
    EXPECT_NE(text.find("Note Ends/Quarters"), std::string::npos);
}

TEST_F(CliTest, BadInputGivesAClearMessageAnExitCodeAndNoOutputFile) {
    // Each input fails at a different stage: unterminated XML, a root that is not a score, the
    // timewise form, a zip signature with no archive behind it, an empty file, and a directory
    // under a score's name.
    WriteBytes(Path("broken.xml"), "<score-partwise><part id='P1'>");
    WriteBytes(Path("html.xml"), "<html/>");
    WriteBytes(Path("timewise.xml"),
               "<score-timewise version='4.0'><measure number='1'/></score-timewise>");
    WriteBytes(Path("fake.mxl"), "PK\x03\x04 not really a zip");
    WriteBytes(Path("good.xml"), Score(Measure(1, Attributes(1) + Note("C4", 4, "whole"))));
    WriteBytes(Path("empty.xml"), "");
    mkdir(Path("folder.xml").c_str(), 0700);
    // As the cases show, exit code 2 goes with files that cannot be read or written, and 1 with
    // requests that are incomplete or that the score cannot satisfy.
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* words;
    } cases[] = {
        {{"run", "--command", "8ths", Path("missing.xml"), "-o", Path("out.xml")},
         2,
         "missing.xml: cannot open"},
        {{"run", "--command", "8ths", Path("broken.xml"), "-o", Path("out.xml")},
         2,
         "does not parse"},
        {{"run", "--command", "8ths", Path("html.xml"), "-o", Path("out.xml")},
         2,
         "not a MusicXML score"},
        {{"run", "--command", "8ths", Path("timewise.xml"), "-o", Path("out.xml")}, 2, "timewise"},
        {{"run", "--command", "8ths", Path("empty.xml"), "-o", Path("out.xml")},
         2,
         "empty.xml: the file is empty"},
        {{"run", "--command", "8ths", Path("folder.xml"), "-o", Path("out.xml")},
         2,
         "folder.xml: is a directory"},
        {{"run", "--command", "8ths", Path("fake.mxl"), "-o", Path("out.xml")}, 2, "fake.mxl"},
        {{"run", "--command", "halves", Path("good.xml"), "-o", Path("out.xml")},
         1,
         "unknown command 'halves'"},
        {{"run", "--command", "8ths", "--measures", "2", Path("good.xml"), "-o", Path("out.xml")},
         1,
         "outside the score"},
        {{"run", "--command", "8ths", Path("good.xml"), "-o", Path("no/such/dir/out.xml")},
         2,
         "out.xml"},
        {{"run", "--command", "8ths", Path("good.xml")}, 1, "-o OUT"},
    };
    // Taken once before the loop; every case must leave exactly this many entries, so neither
    // out.xml nor a temporary may survive a failure.
    int files = FileCount();
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // The module option goes right after the action, so every case runs the same module with
        // its own arguments.
        args.insert(args.begin() + 1, {"--module", kModule});
        EXPECT_EQ(Run(args), c.code) << err_.str();
        EXPECT_NE(err_.str().find(c.words), std::string::npos) << err_.str();
        EXPECT_FALSE(Exists(Path("out.xml")));
        EXPECT_EQ(FileCount(), files) << "no file, temporary or not, may be left behind";
    }
    // A module that cannot be loaded also ends with code 2.
    EXPECT_EQ(Run({"run", "--command", "8ths", "--module", Path("missing.so"), Path("good.xml"),
                   "-o", Path("out.xml")}),
              2);
    EXPECT_NE(err_.str().find("cannot load the module"), std::string::npos) << err_.str();
}

TEST_F(CliTest, ExampleScoreRunsThroughTheModuleAndReportsItsChanges) {
    std::string input = ReadBytes(kExample);
    ASSERT_FALSE(input.empty());
    // The summary lines that follow give the counts this example must produce under the 8ths
    // command.
    ASSERT_EQ(Run({"run", "--command", "8ths", "--module", kModule, kExample, "-o",
                   Path("out.musicxml")}),
              0)
        << err_.str();
    EXPECT_NE(out_.str().find("cells walked: 6\n"), std::string::npos) << out_.str();
    EXPECT_NE(out_.str().find("notes and chords lengthened: 6\n"), std::string::npos) << out_.str();
    EXPECT_NE(out_.str().find("rests shortened: 4\n"), std::string::npos) << out_.str();
    EXPECT_NE(out_.str().find("rests removed: 2\n"), std::string::npos) << out_.str();
    EXPECT_NE(out_.str().find("not imported, left untouched: 0\n"), std::string::npos)
        << out_.str();
    // The example is read again after the run to show the tool opened it for reading only.
    EXPECT_EQ(ReadBytes(kExample), input) << "the input is never modified";
    std::string output = ReadBytes(Path("out.musicxml"));
    EXPECT_NE(output, input);
    // The music before the first change keeps its bytes.
    size_t firstChange = 0;
    while (firstChange < input.size() && input[firstChange] == output[firstChange]) ++firstChange;
    // firstChange is the index of the first differing byte; it must lie past the first part's
    // opening tag, so everything before it is copied byte for byte.
    EXPECT_GT(firstChange, input.find("<part id=\"P1\">"));

    // Once aligned, a second run changes nothing and writes the bytes it was given.
    ASSERT_EQ(Run({"run", "--command", "8ths", "--module", kModule, Path("out.musicxml"), "-o",
                   Path("again.musicxml")}),
              0);
    EXPECT_NE(out_.str().find("(unchanged)"), std::string::npos);
    EXPECT_EQ(ReadBytes(Path("again.musicxml")), output);
}

TEST_F(CliTest, RegionLimitsTheChangesToTheChosenMeasuresStavesAndPositions) {
    // Each case adds region options to the same example run and gives the expected cells walked
    // and notes lengthened; for example "--staves 1" walks 2 cells and lengthens 3, while
    // "--measures 2" walks 3 cells but lengthens only 1.
    struct Case {
        std::vector<std::string> region;
        const char* cells;
        const char* lengthened;
    } cases[] = {
        {{}, "cells walked: 6\n", "lengthened: 6\n"},
        {{"--staves", "1"}, "cells walked: 2\n", "lengthened: 3\n"},
        {{"--measures", "2"}, "cells walked: 3\n", "lengthened: 1\n"},
        {{"--measures", "1", "--staves", "2-3"}, "cells walked: 2\n", "lengthened: 3\n"},
        // Only notes that start at or before the end position are handed to the command.
        {{"--measures", "1", "--staves", "1", "--end", "1023"},
         "cells walked: 1\n",
         "lengthened: 1\n"},
        {{"--measures", "1", "--staves", "1", "--start", "1024"},
         "cells walked: 1\n",
         "lengthened: 1\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"run", "--command", "8ths", "--module", kModule};
        args.insert(args.end(), c.region.begin(), c.region.end());
        args.insert(args.end(), {kExample, "-o", Path("out.musicxml")});
        ASSERT_EQ(Run(args), 0) << err_.str();
        EXPECT_NE(out_.str().find(c.cells), std::string::npos) << out_.str();
        EXPECT_NE(out_.str().find(c.lengthened), std::string::npos) << out_.str();
    }
}

// A 6-unit dotted note and a 10-unit rest fill a 16-unit measure; the expected output has the note
// at 8 and the rest cut to 8, so the measure still totals 16.
TEST_F(CliTest, QuartersCommandAlignsToTheQuarterGrid) {
    std::string text =
        Score(Measure(1, Attributes(4) + Note("C4", 6, "eighth", "1", "        <dot/>\n") +
                             Note("r", 10, "half")));
    WriteBytes(Path("in.xml"), text);
    ASSERT_EQ(Run({"run", "--command", "quarters", "--module", kModule, Path("in.xml"), "-o",
                   Path("out.xml")}),
              0);
    std::string output = ReadBytes(Path("out.xml"));
    EXPECT_NE(output.find("<duration>8</duration>\n        <voice>1</voice>\n        "
                          "<type>half</type>\n      </note>\n"
                          "      <note>\n        <rest/>\n        <duration>8</duration>"),
              std::string::npos)
        << output;
    ASSERT_EQ(Run({"run", "--command", "8ths", "--module", kModule, Path("in.xml"), "-o",
                   Path("out8.xml")}),
              0);
    // The same 6-unit note is left alone by the 8ths command, whose summary must then say
    // "(unchanged)".
    EXPECT_NE(out_.str().find("(unchanged)"), std::string::npos)
        << "a dotted quarter ends on the 8th grid";
}

// Here a 3-unit note and a 13-unit rest fill the measure; after the 8ths command a duration of 4
// must appear.
TEST_F(CliTest, CompressedAndUtf16ScoresAreReadAndWrittenInTheirOwnForm) {
    std::string text =
        Score(Measure(1, Attributes(4) + Note("C4", 3, "eighth", "1", "        <dot/>\n") +
                             Note("r", 13, "half")));
    // UTF-16 little-endian with a byte order mark.
    std::string utf16 = "\xFF\xFE";
    // Pairing each byte with a zero byte makes valid UTF-16LE only because the score text is plain
    // ASCII.
    for (char c : text) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    WriteBytes(Path("in16.xml"), utf16);
    ASSERT_EQ(Run({"run", "--command", "8ths", "--module", kModule, Path("in16.xml"), "-o",
                   Path("out16.xml")}),
              0)
        << err_.str();
    std::string out16 = ReadBytes(Path("out16.xml"));
    ASSERT_GE(out16.size(), 2u);
    // The output keeps the byte order mark, showing the score is written back in the encoding it
    // was read in.
    EXPECT_EQ(out16.substr(0, 2), "\xFF\xFE");
    scorefile::ScoreFile decoded;
    std::string error;
    // ReadScoreFile decodes the UTF-16 output to text, and the new duration is searched for in
    // that text.
    ASSERT_TRUE(scorefile::ReadScoreFile(Path("out16.xml"), decoded, error)) << error;
    EXPECT_NE(decoded.xml.find("<duration>4</duration>"), std::string::npos);

    // An .mxl archive with a container and one more entry that must travel unchanged.
    std::string archive;
    // The extra "notes.txt" entry stands for members the tool does not touch; its bytes and the
    // order of all names must come back the same.
    ASSERT_TRUE(scorefile::CreateZip(
        {{"META-INF/container.xml",
          "<container><rootfiles><rootfile full-path=\"score.xml\"/></rootfiles></container>"},
         {"score.xml", text},
         {"notes.txt", "kept as it is"}},
        archive, error));
    WriteBytes(Path("in.mxl"), archive);
    ASSERT_EQ(Run({"run", "--command", "8ths", "--module", kModule, Path("in.mxl"), "-o",
                   Path("out.mxl")}),
              0)
        << err_.str();
    std::string outArchive = ReadBytes(Path("out.mxl"));
    std::vector<std::string> names;
    ASSERT_EQ(scorefile::ListZip(outArchive, names, error), scorefile::ZipResult::Ok) << error;
    EXPECT_EQ(names,
              (std::vector<std::string>{"META-INF/container.xml", "score.xml", "notes.txt"}));
    std::string kept;
    ASSERT_EQ(scorefile::ReadZipMember(outArchive, "notes.txt", 1000, kept, error),
              scorefile::ZipResult::Ok);
    EXPECT_EQ(kept, "kept as it is");
    std::string score;
    ASSERT_EQ(scorefile::ReadZipMember(outArchive, "score.xml", 1 << 20, score, error),
              scorefile::ZipResult::Ok)
        << error;
    EXPECT_NE(score.find("<duration>4</duration>"), std::string::npos);

    // The same archive written to a plain name gives plain MusicXML text.
    ASSERT_EQ(Run({"run", "--command", "8ths", "--module", kModule, Path("in.mxl"), "-o",
                   Path("plain.xml")}),
              0);
    // With a plain name as output the score leaves the archive: the file must equal the score
    // member of the archive written just before.
    EXPECT_EQ(ReadBytes(Path("plain.xml")), score);
}

// Each rootfile form, with "./", a leading "/", single quotes, spaces in folder and file names, or
// an extra attribute, must lead ReadScoreFile to the entry holding the score.
TEST_F(CliTest, CompressedScoresAreFoundWhereverTheirContainerPutsThem) {
    struct Case {
        const char* rootfile;  // the container's rootfile element
        const char* entry;     // the score's name in the archive
    } cases[] = {
        {"<rootfile full-path=\"score.xml\"/>", "score.xml"},
        {"<rootfile full-path=\"./score.xml\"/>", "score.xml"},
        {"<rootfile full-path=\"/score.xml\"/>", "score.xml"},
        {"<rootfile full-path='scores/sub dir/My Score.musicxml' media-type='x'/>",
         "scores/sub dir/My Score.musicxml"},
    };
    std::string text = Score(Measure(1, Attributes(1) + Note("C4", 4, "whole")));
    for (const Case& c : cases) {
        std::string error, archive;
        ASSERT_TRUE(scorefile::CreateZip(
            {{"META-INF/container.xml",
              std::string("<container><rootfiles>") + c.rootfile + "</rootfiles></container>"},
             {c.entry, text}},
            archive, error));
        WriteBytes(Path("in.mxl"), archive);
        scorefile::ScoreFile file;
        ASSERT_TRUE(scorefile::ReadScoreFile(Path("in.mxl"), file, error))
            << c.rootfile << ": " << error;
        // xml must equal the stored text, so reading through the archive adds and strips nothing.
        EXPECT_EQ(file.xml, text) << c.rootfile;
    }
}

TEST_F(CliTest, OutputMayReplaceTheInputWhenTheUserNamesIt) {
    std::string text =
        Score(Measure(1, Attributes(4) + Note("C4", 3, "eighth", "1", "        <dot/>\n") +
                             Note("r", 13, "half")));
    WriteBytes(Path("score.xml"), text);
    // Naming the input as output is allowed: the file must change and stay the folder's only
    // entry, so no temporary is left beside it.
    ASSERT_EQ(Run({"run", "--command", "8ths", "--module", kModule, Path("score.xml"), "-o",
                   Path("score.xml")}),
              0);
    EXPECT_NE(ReadBytes(Path("score.xml")), text);
    EXPECT_EQ(FileCount(), 1);
}

}  // namespace

namespace {

using namespace scoretest;

// An archive made with libzip itself: a comment, a member with its own comment and Unix
// attributes, a stored member, and the score.
std::string DecoratedArchive(const std::string& score) {
    // The archive is built in an empty memory buffer; zip_source_keep adds a reference so the
    // buffer outlives zip_close, which writes the archive into it and drops the archive's own
    // reference.
    zip_error_t status;
    zip_error_init(&status);
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &status);
    zip_source_keep(source);
    zip_t* zip = zip_open_from_source(source, ZIP_TRUNCATE, &status);
    // Static because zip_source_buffer with no free flag does not copy the data, which must stay
    // alive until zip_close reads it; the score argument lives through the whole call, so it can
    // be used the same way.
    static const std::string container =
        "<container><rootfiles><rootfile full-path=\"score.xml\"/></rootfiles></container>";
    static const std::string readme = "read me";
    auto add = [&](const char* name, const std::string& data) {
        return zip_file_add(zip, name, zip_source_buffer(zip, data.data(), data.size(), 0), 0);
    };
    add("META-INF/container.xml", container);
    zip_int64_t scoreIndex = add("score.xml", score);
    zip_int64_t readmeIndex = add("README", readme);
    // README is stored without compression and given its own comment, so the test can see that a
    // stored method and a member comment survive a rewrite.
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(readmeIndex), ZIP_CM_STORE, 0);
    zip_file_set_comment(zip, static_cast<zip_uint64_t>(readmeIndex), "member note", 11, 0);
    // Unix external attributes keep the file mode in the upper 16 bits: 0100000 marks a regular
    // file and 0640 the permissions, so 0100640 << 16 is a regular file readable by owner and
    // group and writable by owner.
    zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(readmeIndex), 0, ZIP_OPSYS_UNIX,
                                     0100640u << 16);
    // The score gets a different mode, 0600, so its attributes can be told apart from README's
    // after the tool rewrites that member.
    zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(scoreIndex), 0, ZIP_OPSYS_UNIX,
                                     0100600u << 16);
    zip_set_archive_comment(zip, "archive note", 12);
    // After zip_close the buffer holds the finished archive; the source is opened, measured and
    // read in full into a string, then freed, releasing the last reference.
    zip_close(zip);
    zip_stat_t info;
    zip_source_open(source);
    zip_source_stat(source, &info);
    std::string bytes(static_cast<size_t>(info.size), '\0');
    zip_source_read(source, &bytes[0], bytes.size());
    zip_source_close(source);
    zip_source_free(source);
    return bytes;
}

// What Facts reads from one member: its comment, its raw external attributes, the system code they
// belong to, and its compression method.
struct MemberFacts {
    std::string comment;
    uint32_t attributes = 0;
    uint8_t system = 0;
    uint16_t method = 0;
};

// Opens the archive read-only straight from the string's memory with no free flag, so the string
// keeps ownership; the archive comment comes back through the out parameter since it belongs to
// the whole archive, not the member.
MemberFacts Facts(const std::string& archive, const char* name, std::string& archiveComment) {
    MemberFacts facts;
    zip_error_t status;
    zip_error_init(&status);
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &status);
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &status);
    zip_int64_t index = zip_name_locate(zip, name, 0);
    zip_uint32_t length = 0;
    const char* comment = zip_file_get_comment(zip, static_cast<zip_uint64_t>(index), &length, 0);
    if (comment) facts.comment.assign(comment, length);
    zip_file_get_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, &facts.system,
                                     &facts.attributes);
    zip_stat_t info;
    zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &info);
    facts.method = info.comp_method;
    int archiveLength = 0;
    const char* text = zip_get_archive_comment(zip, &archiveLength, 0);
    // An archive with no comment gives an empty string.
    archiveComment = text ? std::string(text, static_cast<size_t>(archiveLength)) : "";
    // zip_discard closes without writing anything, which is all a read-only look needs.
    zip_discard(zip);
    return facts;
}

TEST_F(CliTest, ChangedArchiveKeepsItsOtherMembersCommentAndAttributes) {
    std::string score =
        Score(Measure(1, Attributes(4) + Note("C4", 3, "eighth", "1", "        <dot/>\n") +
                             Note("r", 13, "half")));
    std::string input = DecoratedArchive(score);
    WriteBytes(Path("in.mxl"), input);
    ASSERT_EQ(Run({"run", "--command", "8ths", "--module", kModule, Path("in.mxl"), "-o",
                   Path("out.mxl")}),
              0)
        << err_.str();
    std::string output = ReadBytes(Path("out.mxl"));
    std::string commentIn, commentOut;
    // README's attributes are compared between input and output as libzip reports them, while the
    // comments, system and method are spelled out because DecoratedArchive set them.
    MemberFacts readmeIn = Facts(input, "README", commentIn);
    MemberFacts readmeOut = Facts(output, "README", commentOut);
    EXPECT_EQ(commentOut, "archive note");
    EXPECT_EQ(readmeOut.comment, "member note");
    EXPECT_EQ(readmeOut.attributes, readmeIn.attributes);
    EXPECT_EQ(readmeOut.system, ZIP_OPSYS_UNIX);
    EXPECT_EQ(readmeOut.method, ZIP_CM_STORE);
    // The score member was rewritten yet must keep the 0600 regular-file mode it had in the input.
    EXPECT_EQ(Facts(output, "score.xml", commentOut).attributes, 0100600u << 16);
    std::string error, changed;
    ASSERT_EQ(scorefile::ReadZipMember(output, "score.xml", 1 << 20, changed, error),
              scorefile::ZipResult::Ok);
    // And its contents must carry the change.
    EXPECT_NE(changed.find("<duration>4</duration>"), std::string::npos);
}

TEST_F(CliTest, PlainScoreWrittenToAnArchiveNameIsARealArchive) {
    // The first score needs changing (3 + 13 units), the second does not (2 + 14); both must come
    // out as archives, so the archive form follows the output name even when nothing changed.
    WriteBytes(Path("changing.xml"),
               Score(Measure(1, Attributes(4) + Note("C4", 3, "eighth", "1", "        <dot/>\n") +
                                    Note("r", 13, "half"))));
    WriteBytes(Path("aligned.xml"),
               Score(Measure(1, Attributes(4) + Note("C4", 2, "eighth") + Note("r", 14, "half"))));
    for (const char* input : {"changing.xml", "aligned.xml"}) {
        SCOPED_TRACE(input);
        // The name has an upper-case ".MXL" and a space; the expectations show the extension is
        // matched in any case and the root entry is named after the output with ".musicxml".
        ASSERT_EQ(Run({"run", "--command", "8ths", "--module", kModule, Path(input), "-o",
                       Path("My Song.MXL")}),
                  0)
            << err_.str();
        scorefile::ScoreFile file;
        std::string error;
        ASSERT_TRUE(scorefile::ReadScoreFile(Path("My Song.MXL"), file, error)) << error;
        EXPECT_TRUE(file.compressed);
        EXPECT_EQ(file.rootName, "My Song.musicxml");
        std::vector<std::string> names;
        ASSERT_EQ(scorefile::ListZip(file.archive, names, error), scorefile::ZipResult::Ok);
        ASSERT_FALSE(names.empty());
        // The "mimetype" entry must come first and hold the MusicXML media type, as the MusicXML
        // format asks of compressed files.
        EXPECT_EQ(names[0], "mimetype");
        std::string mimetype;
        scorefile::ReadZipMember(file.archive, "mimetype", 100, mimetype, error);
        EXPECT_EQ(mimetype, "application/vnd.recordare.musicxml");
        // A duration of 4 must appear exactly when the input needed changing.
        EXPECT_EQ(file.xml.find("<duration>4</duration>") != std::string::npos,
                  std::string(input) == "changing.xml");
    }
}

}  // namespace

namespace {

using namespace scoretest;

// The 3-unit dotted note and 13-unit rest that the 8ths command changes; each test using it
// expects a duration of 4 in the result.
std::string ChangingScore() {
    return Score(Measure(1, Attributes(4) + Note("C4", 3, "eighth", "1", "        <dot/>\n") +
                                Note("r", 13, "half")));
}

TEST_F(CliTest, OutputPathIsReplacedFollowedWrittenOrRefusedByWhatStandsThere) {
    WriteBytes(Path("in.xml"), ChangingScore());
    auto run = [&](const std::string& output) {
        return Run({"run", "--command", "8ths", "--module", kModule, Path("in.xml"), "-o", output});
    };
    // A regular file keeps its permissions.
    WriteBytes(Path("kept.xml"), "old");
    chmod(Path("kept.xml").c_str(), 0640);
    ASSERT_EQ(run(Path("kept.xml")), 0) << err_.str();
    struct stat info;
    ASSERT_EQ(stat(Path("kept.xml").c_str(), &info), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits, so the mode is
    // compared without the file type.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_NE(ReadBytes(Path("kept.xml")).find("<duration>4</duration>"), std::string::npos);

    // A symbolic link stays a link; what it names gets the score.
    WriteBytes(Path("target.xml"), "old");
    // The link's target is relative, so it resolves inside the scratch folder next to the link;
    // lstat then examines the link itself rather than what it names.
    ASSERT_EQ(symlink("target.xml", Path("link.xml").c_str()), 0);
    ASSERT_EQ(run(Path("link.xml")), 0) << err_.str();
    ASSERT_EQ(lstat(Path("link.xml").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_NE(ReadBytes(Path("target.xml")).find("<duration>4</duration>"), std::string::npos);
    // A dangling link is followed too: the file it names is made.
    ASSERT_EQ(symlink("made.xml", Path("dangling.xml").c_str()), 0);
    ASSERT_EQ(run(Path("dangling.xml")), 0) << err_.str();
    EXPECT_NE(ReadBytes(Path("made.xml")).find("<duration>4</duration>"), std::string::npos);

    // A character device is written to, never replaced.
    ASSERT_EQ(run("/dev/null"), 0) << err_.str();
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));

    // A pipe is written to directly.
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
    // The read end is opened first, non-blocking, so the tool's open for writing finds a reader;
    // nothing is drained until run returns, so the score must fit in the pipe's buffer.
    int reader = open(Path("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(run(Path("pipe")), 0) << err_.str();
    std::string piped;
    char buffer[4096];
    // Reads until read returns 0 at end of file, after the writer has closed, or -1 when no more
    // data is waiting.
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) piped.append(buffer, n);
    close(reader);
    EXPECT_NE(piped.find("<duration>4</duration>"), std::string::npos);
    ASSERT_EQ(lstat(Path("pipe").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    // A directory is refused.
    mkdir(Path("folder").c_str(), 0700);
    // A directory under the output name ends with code 2 and the "is a directory" message.
    EXPECT_EQ(run(Path("folder")), 2);
    EXPECT_NE(err_.str().find("is a directory"), std::string::npos) << err_.str();
    // The folder and the pipe are removed before the scan below, so the scan sees only the files
    // the runs wrote and any temporaries.
    rmdir(Path("folder").c_str());
    std::remove(Path("pipe").c_str());

    // No temporary is left behind by any of them.
    DIR* dir = opendir(dir_.c_str());
    while (dirent* entry = dir ? readdir(dir) : nullptr)
        EXPECT_NE(std::string(entry->d_name).find(".noteends-"), 0u) << entry->d_name;
    if (dir) closedir(dir);
}

// A file dated a minute back, as one that has settled on the disk.
void DateBack(const std::string& path) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Both access and modification times are set to a whole second a minute back; the tests below
    // then expect ReadScoreFile to mark such a file rereadable.
    struct timespec times[2] = {{now.tv_sec - 60, 0}, {now.tv_sec - 60, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A plain score is parsed in its own text, which is then read again from the file: only from
// the same file, unchanged; any change since the first reading is refused.
TEST_F(CliTest, TextParsedInPlaceIsReadAgainOnlyFromTheSameUnchangedFile) {
    const std::string text = ChangingScore();
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> meddle;
        bool readAgain;
    };
    // Each case changes the file, or leaves it, between the first read and the reread; only the
    // untouched file may be read again.
    const Case cases[] = {
        {"untouched", [](const std::string&) {}, true},
        {"rewritten in place, same size",
         [&](const std::string& path) {
             std::string other = text;
             // One byte is changed in place, so the size stays the same and only the content and
             // timestamp can differ.
             other[other.size() - 2] = ' ';
             int fd = open(path.c_str(), O_WRONLY);
             ASSERT_EQ(write(fd, other.data(), other.size()), static_cast<ssize_t>(other.size()));
             // The rewrite shows in the modification time, whatever the clock's grain.
             struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 678}};
             // UTIME_OMIT leaves the access time alone; 12345 seconds lies far from the dated-back
             // time.
             futimens(fd, times);
             close(fd);
         },
         false},
        {"grown", [&](const std::string& path) { WriteBytes(path, text + "\n"); }, false},
        {"cut short", [&](const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 10), 0); },
         false},
        {"replaced by another file",
         [&](const std::string& path) {
             // The replacement holds the very same bytes and size, so the reread must be refused
             // by the file's identity, not its contents.
             WriteBytes(path + ".new", text);
             ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
         },
         false},
        {"removed", [](const std::string& path) { std::remove(path.c_str()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("in-place.xml");
        WriteBytes(path, text);
        DateBack(path);
        scorefile::ScoreFile file;
        std::string error;
        ASSERT_TRUE(scorefile::ReadScoreFile(path, file, error)) << error;
        ASSERT_TRUE(file.rereadable);
        // Overwriting the text means the reread must really restore it from the file; the restored
        // text is compared only in the untouched case.
        std::fill(file.xml.begin(), file.xml.end(), 'x');  // as a parse in place leaves it
        c.meddle(path);
        // On refusal the error must say the file "changed while it was read".
        EXPECT_EQ(scorefile::RereadScoreText(file, error), c.readAgain);
        if (c.readAgain)
            EXPECT_EQ(file.xml, text);
        else
            EXPECT_NE(error.find("changed while it was read"), std::string::npos) << error;
        std::remove(path.c_str());
    }

    // A file changed moments ago is read once and parsed in a copy: a change right after the
    // reading could keep its size and its modification time.
    WriteBytes(Path("fresh.xml"), text);
    {
        scorefile::ScoreFile file;
        std::string error;
        ASSERT_TRUE(scorefile::ReadScoreFile(Path("fresh.xml"), file, error)) << error;
        EXPECT_FALSE(file.rereadable);
    }

    // Text that is not the file's own bytes is never parsed in place.
    std::string utf16 = "\xFF\xFE";
    for (char c : text) utf16 += std::string{c, '\0'};
    WriteBytes(Path("in16.xml"), utf16);
    std::string archive, error;
    ASSERT_TRUE(scorefile::CreateZip(
        {{"META-INF/container.xml",
          "<container><rootfiles><rootfile full-path=\"score.xml\"/></rootfiles></container>"},
         {"score.xml", text}},
        archive, error));
    WriteBytes(Path("in.mxl"), archive);
    for (const char* name : {"in16.xml", "in.mxl"}) {
        // Dating back first rules out freshness as the reason, so rereadable stays false because
        // the text was decoded or extracted.
        DateBack(Path(name));
        scorefile::ScoreFile file;
        ASSERT_TRUE(scorefile::ReadScoreFile(Path(name), file, error)) << error;
        EXPECT_FALSE(file.rereadable) << name;
    }
}

// A changed score is written as stretches of the text read and the export's edits: more
// pieces than one system call takes, empty ones among them, arrive whole and in order.
TEST_F(CliTest, PiecesAreWrittenWholeAndInOrderWhereverTheyGo) {
    std::vector<std::string> texts;
    // 1500 pieces: every seventh, from index 0, is empty, and each other repeats one letter i % 97
    // + 1 times; for example index 1 gives "bb" and index 30 gives 31 'e's. One 300000-byte piece
    // follows.
    for (int i = 0; i < 1500; ++i)
        texts.push_back(i % 7 == 0 ? std::string() : std::string(i % 97 + 1, 'a' + i % 26));
    texts.push_back(std::string(300000, 'z'));  // more than a pipe holds at once
    // The views point into texts, which must not change while pieces is in use.
    std::vector<std::string_view> pieces(texts.begin(), texts.end());
    std::string expected;
    for (const std::string& text : texts) expected += text;

    WriteBytes(Path("existing.xml"), "old");
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
    // The same pieces go to a new file, over an existing file, and into a FIFO.
    for (const char* name : {"new.xml", "existing.xml", "pipe"}) {
        SCOPED_TRACE(name);
        std::string target = Path(name), piped, error;
        std::thread reader;
        // The FIFO needs a reader running beside the write: opening either end waits for the
        // other, and the large piece cannot fit in the pipe at once.
        if (std::string(name) == "pipe") reader = std::thread([&] { piped = ReadBytes(target); });
        EXPECT_TRUE(noteends::WriteOutput(target, pieces, error)) << error;
        if (reader.joinable()) reader.join();
        EXPECT_EQ(std::string(name) == "pipe" ? piped : ReadBytes(target), expected);
    }
    std::remove(Path("pipe").c_str());
}

TEST_F(CliTest, DashWritesTheScoreToStandardOutputAndTheSummaryToErrors) {
    WriteBytes(Path("in.xml"), ChangingScore());
    // Flushing before redirecting keeps anything buffered earlier out of the capture file; dup
    // saves the real standard output to restore afterwards.
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int capture = open(Path("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(capture, STDOUT_FILENO);
    int code = Run({"run", "--command", "8ths", "--module", kModule, Path("in.xml"), "-o", "-"});
    // Flushing again before restoring sends whatever the run left in stdio's buffer to the capture
    // file.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(capture);
    ASSERT_EQ(code, 0) << err_.str();
    std::string written = ReadBytes(Path("stdout"));
    // The score must start at byte 0, so no summary line precedes it; the summary must go to err_
    // and out_ must stay empty.
    EXPECT_EQ(written.find("<?xml"), 0u) << "only the score goes to standard output";
    EXPECT_NE(written.find("<duration>4</duration>"), std::string::npos);
    EXPECT_EQ(out_.str(), "");
    EXPECT_NE(err_.str().find("notes and chords lengthened: 1"), std::string::npos) << err_.str();
}

TEST_F(CliTest, SignalDuringAWriteRemovesTheTemporaryFile) {
    // Forked, not run again from the start: the child writes into this fixture's own folder,
    // which is the one checked below, and no second program start is needed (where 32-bit
    // programs run only under an emulator, the kernel cannot start one again by itself).
    ::testing::FLAGS_gtest_death_test_style = "fast";
    std::string target = Path("big.xml");
    // The child writes a large file on a thread and ends itself by SIGTERM as soon as the
    // temporary shows; a write that finishes first is simply tried again.
    auto child = [&] {
        // The handler is installed only in the child, so the parent keeps its normal SIGTERM
        // behaviour.
        noteends::RemoveTemporariesOnSignal();
        // 64 MiB keeps each write long enough for the polling loop to see the temporary before the
        // write completes.
        std::string bytes(64 * 1024 * 1024, 'x');
        for (int attempt = 0; attempt < 20; ++attempt) {
            std::atomic<bool> done{false};
            std::thread writer([&] {
                std::string error;
                noteends::WriteOutput(target, bytes, error);
                done = true;
            });
            // Busy-polls the folder; at the first ".noteends-" name the child sends itself
            // SIGTERM. The test expects death by that signal, so after its work the handler must
            // let the process end by SIGTERM.
            while (!done) {
                DIR* dir = opendir(dir_.c_str());
                bool seen = false;
                while (dirent* entry = dir ? readdir(dir) : nullptr)
                    seen |= std::string(entry->d_name).find(".noteends-") == 0;
                if (dir) closedir(dir);
                if (seen) raise(SIGTERM);
            }
            // When a write finished before its temporary was seen, the writer is joined and
            // another attempt starts, up to 20.
            writer.join();
        }
        // Reached only if no attempt caught the temporary; _Exit ends with code 0 without running
        // destructors or exit handlers, which fails the expectation of death by SIGTERM.
        std::_Exit(0);
    };
    EXPECT_EXIT(child(), ::testing::KilledBySignal(SIGTERM), "");
    // Back in the parent after the child died: no temporary may remain in the folder.
    DIR* dir = opendir(dir_.c_str());
    while (dirent* entry = dir ? readdir(dir) : nullptr)
        EXPECT_NE(std::string(entry->d_name).find(".noteends-"), 0u) << entry->d_name;
    if (dir) closedir(dir);
}

}  // namespace
