// The command line: options, exit codes, messages, files written whole or not at all, and
// whole runs through the module file on small scores.
#define _FILE_OFFSET_BITS 64
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "ToolTestSupport.h"
#include "tools/noteends/ScoreFile.h"
#include "tools/noteends/Tool.h"
#include "tools/noteends/Zip.h"

namespace {

using namespace tooltest;

const std::string kModule = std::string(FX_BINARY_DIR) + "/NoteEnds.so";
const std::string kExample = std::string(FX_SOURCE_DIR) + "/examples/little-suite.musicxml";

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

bool Exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/noteends-cli-XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override {
        DIR* dir = opendir(dir_.c_str());
        while (dirent* entry = dir ? readdir(dir) : nullptr) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") std::remove((dir_ + "/" + name).c_str());
        }
        if (dir) closedir(dir);
        rmdir(dir_.c_str());
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    int Run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        return noteends::RunTool(args, nullptr, out_, err_);
    }
    // Files in the scratch directory (a failed write must leave no temporary file behind).
    int FileCount() const {
        int count = 0;
        DIR* dir = opendir(dir_.c_str());
        while (dirent* entry = dir ? readdir(dir) : nullptr)
            if (entry->d_name[0] != '.' || std::string(entry->d_name).find(".noteends-") == 0)
                if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                    ++count;
        if (dir) closedir(dir);
        return count;
    }

    std::string dir_;
    std::ostringstream out_, err_;
};

TEST(ParseArgumentsTest, AcceptsTheDocumentedFormsAndRefusesTheRest) {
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
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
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
    EXPECT_EQ(noteends::ResolveCommand("8ths", commands), 0);
    EXPECT_EQ(noteends::ResolveCommand("quarters", commands), 1);
    EXPECT_EQ(noteends::ResolveCommand("QUARTERS", commands), 1);
    EXPECT_EQ(noteends::ResolveCommand("1", commands), 1);
    EXPECT_EQ(noteends::ResolveCommand("Ostrek Note Ends - 8ths", commands), 0);
    EXPECT_EQ(noteends::ResolveCommand("2", commands), -1);
    EXPECT_EQ(noteends::ResolveCommand("halves", commands), -1);
}

TEST(ResolveRegionTest, RegionsInsideTheScoreBecomeSelectionsAndOthersAreRefused) {
    noteends::ImportedScore score;
    std::string error;
    std::string measures;
    for (int m = 1; m <= 4; ++m)
        measures += Measure(m, (m == 1 ? Attributes(1) : "") + Note("C4", 4, "whole"));
    ASSERT_EQ(noteends::ImportMusicXml(Score(measures, measures), score, error),
              noteends::ImportResult::Ok);
    EREGION region{};
    noteends::RegionOptions whole;
    ASSERT_TRUE(noteends::ResolveRegion(whole, score, region, error));
    EXPECT_EQ(+region.start.slot, 1);
    EXPECT_EQ(+region.end.slot, 2);
    EXPECT_EQ(+region.start.measure, 1);
    EXPECT_EQ(+region.end.measure, 4);
    EXPECT_EQ(+region.start.position, 0);
    EXPECT_EQ(+region.end.position, kRegionToMeasureEnd);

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
        options.hasStart = b.start >= 0;
        options.start = b.start;
        options.hasEnd = b.end >= 0;
        options.end = b.end;
        EXPECT_FALSE(noteends::ResolveRegion(options, score, region, error)) << b.words;
        EXPECT_NE(error.find(b.words), std::string::npos) << error;
    }
}

TEST_F(CliTest, MenuListsBothCommandsWithTheirDescriptions) {
    ASSERT_EQ(Run({"menu", "--module", kModule}), noteends::kExitDone) << err_.str();
    std::string text = out_.str();
    EXPECT_NE(text.find("0  Ostrek Note Ends - 8ths"), std::string::npos) << text;
    EXPECT_NE(text.find("1  Ostrek Note Ends - Quarters"), std::string::npos) << text;
    EXPECT_NE(text.find("Aligns the note ends on 8th note boundaries, extending the note \n"),
              std::string::npos);
    EXPECT_NE(text.find("Note Ends/Quarters"), std::string::npos);
}

TEST_F(CliTest, BadInputGivesAClearMessageAnExitCodeAndNoOutputFile) {
    WriteBytes(Path("broken.xml"), "<score-partwise><part id='P1'>");
    WriteBytes(Path("html.xml"), "<html/>");
    WriteBytes(Path("timewise.xml"),
               "<score-timewise version='4.0'><measure number='1'/></score-timewise>");
    WriteBytes(Path("fake.mxl"), "PK\x03\x04 not really a zip");
    WriteBytes(Path("good.xml"), Score(Measure(1, Attributes(1) + Note("C4", 4, "whole"))));
    WriteBytes(Path("empty.xml"), "");
    mkdir(Path("folder.xml").c_str(), 0700);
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
    int files = FileCount();
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin() + 1, {"--module", kModule});
        EXPECT_EQ(Run(args), c.code) << err_.str();
        EXPECT_NE(err_.str().find(c.words), std::string::npos) << err_.str();
        EXPECT_FALSE(Exists(Path("out.xml")));
        EXPECT_EQ(FileCount(), files) << "no file, temporary or not, may be left behind";
    }
    EXPECT_EQ(Run({"run", "--command", "8ths", "--module", Path("missing.so"), Path("good.xml"),
                   "-o", Path("out.xml")}),
              2);
    EXPECT_NE(err_.str().find("cannot load the module"), std::string::npos) << err_.str();
}

TEST_F(CliTest, ExampleScoreRunsThroughTheModuleAndReportsItsChanges) {
    std::string input = ReadBytes(kExample);
    ASSERT_FALSE(input.empty());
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
    EXPECT_EQ(ReadBytes(kExample), input) << "the input is never modified";
    std::string output = ReadBytes(Path("out.musicxml"));
    EXPECT_NE(output, input);
    // The music before the first change keeps its bytes.
    size_t firstChange = 0;
    while (firstChange < input.size() && input[firstChange] == output[firstChange]) ++firstChange;
    EXPECT_GT(firstChange, input.find("<part id=\"P1\">"));

    // Once aligned, a second run changes nothing and writes the bytes it was given.
    ASSERT_EQ(Run({"run", "--command", "8ths", "--module", kModule, Path("out.musicxml"), "-o",
                   Path("again.musicxml")}),
              0);
    EXPECT_NE(out_.str().find("(unchanged)"), std::string::npos);
    EXPECT_EQ(ReadBytes(Path("again.musicxml")), output);
}

TEST_F(CliTest, RegionLimitsTheChangesToTheChosenMeasuresStavesAndPositions) {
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
    EXPECT_NE(out_.str().find("(unchanged)"), std::string::npos)
        << "a dotted quarter ends on the 8th grid";
}

TEST_F(CliTest, CompressedAndUtf16ScoresAreReadAndWrittenInTheirOwnForm) {
    std::string text =
        Score(Measure(1, Attributes(4) + Note("C4", 3, "eighth", "1", "        <dot/>\n") +
                             Note("r", 13, "half")));
    // UTF-16 little-endian with a byte order mark.
    std::string utf16 = "\xFF\xFE";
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
    EXPECT_EQ(out16.substr(0, 2), "\xFF\xFE");
    noteends::ScoreFile decoded;
    std::string error;
    ASSERT_TRUE(noteends::ReadScoreFile(Path("out16.xml"), decoded, error)) << error;
    EXPECT_NE(decoded.xml.find("<duration>4</duration>"), std::string::npos);

    // An .mxl archive with a container and one more entry that must travel unchanged.
    std::vector<noteends::ZipEntry> entries(3);
    entries[0].name = "META-INF/container.xml";
    entries[1].name = "score.xml";
    entries[2].name = "notes.txt";
    ASSERT_TRUE(noteends::SetEntryData(
        entries[0],
        "<container><rootfiles><rootfile full-path=\"score.xml\"/></rootfiles></container>",
        error));
    ASSERT_TRUE(noteends::SetEntryData(entries[1], text, error));
    ASSERT_TRUE(noteends::SetEntryData(entries[2], "kept as it is", error));
    WriteBytes(Path("in.mxl"), noteends::WriteZip(entries));
    ASSERT_EQ(Run({"run", "--command", "8ths", "--module", kModule, Path("in.mxl"), "-o",
                   Path("out.mxl")}),
              0)
        << err_.str();
    std::vector<noteends::ZipEntry> written;
    ASSERT_TRUE(noteends::ReadZip(ReadBytes(Path("out.mxl")), written, error)) << error;
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[2].stored, entries[2].stored);
    EXPECT_EQ(written[0].stored, entries[0].stored);
    std::string score;
    ASSERT_TRUE(noteends::InflateEntry(written[1], score, error)) << error;
    EXPECT_NE(score.find("<duration>4</duration>"), std::string::npos);

    // The same archive written to a plain name gives plain MusicXML text.
    ASSERT_EQ(Run({"run", "--command", "8ths", "--module", kModule, Path("in.mxl"), "-o",
                   Path("plain.xml")}),
              0);
    EXPECT_EQ(ReadBytes(Path("plain.xml")), score);
}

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
        std::vector<noteends::ZipEntry> entries(2);
        std::string error;
        entries[0].name = "META-INF/container.xml";
        entries[1].name = c.entry;
        ASSERT_TRUE(noteends::SetEntryData(
            entries[0],
            std::string("<container><rootfiles>") + c.rootfile + "</rootfiles></container>",
            error));
        ASSERT_TRUE(noteends::SetEntryData(entries[1], text, error));
        WriteBytes(Path("in.mxl"), noteends::WriteZip(entries));
        noteends::ScoreFile file;
        ASSERT_TRUE(noteends::ReadScoreFile(Path("in.mxl"), file, error))
            << c.rootfile << ": " << error;
        EXPECT_EQ(file.xml, text) << c.rootfile;
    }
}

TEST_F(CliTest, OutputMayReplaceTheInputWhenTheUserNamesIt) {
    std::string text =
        Score(Measure(1, Attributes(4) + Note("C4", 3, "eighth", "1", "        <dot/>\n") +
                             Note("r", 13, "half")));
    WriteBytes(Path("score.xml"), text);
    ASSERT_EQ(Run({"run", "--command", "8ths", "--module", kModule, Path("score.xml"), "-o",
                   Path("score.xml")}),
              0);
    EXPECT_NE(ReadBytes(Path("score.xml")), text);
    EXPECT_EQ(FileCount(), 1);
}

}  // namespace
