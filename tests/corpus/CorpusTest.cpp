// Both commands through the tool on every score of the corpus, checked by the independent
// reader of ScoreReader.h: per voice and measure the total duration is unchanged, every
// sounding note keeps its start and pitch, notes only grow and end on the grid when they grow,
// rest time only shrinks; beams, ties and tuplet brackets stay whole; grace, cue and tuplet
// notes are untouched; an output of a schema-valid input is still valid; a second run changes
// nothing; and a run that changes nothing writes the input's bytes.
// Large-file interfaces: 32-bit stat and readdir fail on file systems with 64-bit inodes.
#define _FILE_OFFSET_BITS 64
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScoreReader.h"
#include "scorefile/ScoreFile.h"
#include "tests/support/CorpusScores.h"
#include "tests/support/Files.h"
#include "tools/noteends/Tool.h"

namespace {

// NOTEENDS_CORPUS names another directory of scores to check the same way (hand-made scores
// of other notation programs' habits, say); the shared corpus otherwise.
const std::string kCorpus = std::getenv("NOTEENDS_CORPUS") && *std::getenv("NOTEENDS_CORPUS")
                                ? std::getenv("NOTEENDS_CORPUS")
                                : FX_CORPUS_DIR;
const std::string kModule = std::string(FX_BINARY_DIR) + "/NoteEnds.so";
const std::string kSchemaDir = std::string(FX_CORPUS_DIR) + "/w3c-musicxml-spec-examples/schema";

// With the shared corpus, the performances of tests/data: scores imported from played MIDI.
std::vector<std::string> CorpusScores() {
    std::vector<std::string> scores = testsupport::CorpusScores(kCorpus);
    if (kCorpus == FX_CORPUS_DIR)
        for (const std::string& score :
             testsupport::CorpusScores(std::string(FX_SOURCE_DIR) + "/tests/data/performances"))
            scores.push_back(score);
    return scores;
}

using testsupport::ReadBytes;

std::string ScratchDirectory() {
    static std::string directory;
    if (directory.empty()) {
        char pattern[] = "/tmp/noteends-corpus-XXXXXX";
        directory = mkdtemp(pattern);
    }
    return directory;
}

struct Totals {
    long runs = 0, changedRuns = 0;
};
Totals totals;

// Checks one voice of one measure, before and after a run with the given grid (quarters).
void CheckVoice(const corpus::VoiceKey& key, const std::vector<corpus::Event>& before,
                const std::vector<corpus::Event>& after, corpus::Fraction grid,
                const std::string& where) {
    using corpus::Fraction;
    std::string at = where + " part " + key.part + " measure " + std::to_string(key.measure) +
                     " voice " + key.voice;
    Fraction totalBefore, totalAfter;
    for (const corpus::Event& e : before) totalBefore = totalBefore + e.duration;
    for (const corpus::Event& e : after) totalAfter = totalAfter + e.duration;
    EXPECT_TRUE(totalBefore == totalAfter)
        << at << ": total " << ToString(totalBefore) << " became " << ToString(totalAfter);

    std::vector<corpus::SoundingNote> notesBefore = corpus::Sounding(before);
    std::vector<corpus::SoundingNote> notesAfter = corpus::Sounding(after);
    ASSERT_EQ(notesBefore.size(), notesAfter.size())
        << at << ": the count of sounding notes changed";
    for (size_t i = 0; i < notesBefore.size(); ++i) {
        const corpus::SoundingNote& b = notesBefore[i];
        const corpus::SoundingNote& a = notesAfter[i];
        EXPECT_TRUE(a.start == b.start && a.pitch == b.pitch)
            << at << ": note " << b.pitch << " at " << ToString(b.start) << " became " << a.pitch
            << " at " << ToString(a.start);
        EXPECT_FALSE(a.end < b.end)
            << at << ": note " << b.pitch << " at " << ToString(b.start) << " got shorter";
        if (b.end < a.end) {
            Fraction steps = corpus::F(a.end.n * grid.d, a.end.d * grid.n);
            EXPECT_EQ(steps.d, 1) << at << ": note " << b.pitch << " at " << ToString(b.start)
                                  << " was lengthened to " << ToString(a.end) << ", off the grid";
        }
    }
    // Rest time only shrinks: every rest after lies inside rest time before.
    for (const corpus::Event& rest : after) {
        if (!rest.rest) continue;
        Fraction end = rest.start + rest.duration;
        bool inside = false;
        // Consecutive rests before form one span of rest time.
        Fraction spanStart, spanEnd;
        bool open = false;
        for (const corpus::Event& e : before) {
            if (!e.rest) {
                open = false;
                continue;
            }
            if (!open || !(e.start == spanEnd)) spanStart = e.start;
            spanEnd = e.start + e.duration;
            open = true;
            if (!(rest.start < spanStart) && !(spanEnd < end)) inside = true;
        }
        EXPECT_TRUE(inside) << at << ": rest at " << ToString(rest.start)
                            << " is not within the rests before";
    }
}

// Beams, ties and tuplet brackets stay as whole as they were; grace, cue and tuplet notes are
// never touched.
void CheckNotations(const corpus::VoiceKey& key, const std::vector<corpus::Event>& before,
                    const std::vector<corpus::Event>& after, const std::string& where) {
    std::string at = where + " part " + key.part + " measure " + std::to_string(key.measure) +
                     " voice " + key.voice;
    if (corpus::BeamProblems(before).empty()) {
        EXPECT_EQ(corpus::BeamProblems(after), "") << at << ": beams broken";
    }
    EXPECT_LE(corpus::UnmatchedTies(after), corpus::UnmatchedTies(before)) << at << ": ties";
    int startsBefore = 0, stopsBefore = 0, startsAfter = 0, stopsAfter = 0;
    std::vector<std::string> kept, keptAfter;
    for (const corpus::Event& e : before) {
        startsBefore += e.tupletStarts;
        stopsBefore += e.tupletStops;
        if (!e.content.empty()) kept.push_back(e.content);
    }
    for (const corpus::Event& e : after) {
        startsAfter += e.tupletStarts;
        stopsAfter += e.tupletStops;
        if (!e.content.empty()) keptAfter.push_back(e.content);
    }
    EXPECT_EQ(startsAfter, startsBefore) << at << ": tuplet brackets";
    EXPECT_EQ(stopsAfter, stopsBefore) << at << ": tuplet brackets";
    EXPECT_EQ(keptAfter, kept) << at << ": a grace, cue or tuplet note changed";
}

// Whether xmllint finds the text valid against the MusicXML 4.0 schema of the corpus (its
// imports resolved to the files beside it); -1 when xmllint cannot be run.
int SchemaValid(const std::string& text) {
    static const std::string schema = kSchemaDir + "/musicxml.xsd";
    std::string catalog = ScratchDirectory() + "/catalog.xml";
    if (access(catalog.c_str(), F_OK) != 0) {
        std::ofstream(catalog)
            << "<?xml version=\"1.0\"?>\n<catalog "
               "xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">\n"
               "  <system systemId=\"http://www.musicxml.org/xsd/xml.xsd\" uri=\"file://"
            << kSchemaDir
            << "/xml.xsd\"/>\n  <system systemId=\"http://www.musicxml.org/xsd/xlink.xsd\" "
            << "uri=\"file://" << kSchemaDir << "/xlink.xsd\"/>\n</catalog>\n";
    }
    std::string path = ScratchDirectory() + "/validate-" + std::to_string(getpid()) + ".musicxml";
    std::ofstream(path, std::ios::binary) << text;
    std::string command = "XML_CATALOG_FILES='" + catalog + "' xmllint --noout --nonet --schema '" +
                          schema + "' '" + path + "' >/dev/null 2>&1";
    int status = std::system(command.c_str());
    std::remove(path.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) return -1;
    return WEXITSTATUS(status) == 0 ? 1 : 0;
}

void CheckSchema(const std::string& input, const std::string& output, const std::string& name) {
    if (access((kSchemaDir + "/musicxml.xsd").c_str(), F_OK) != 0) return;
    int inputValid = SchemaValid(input);
    if (inputValid != 1) return;
    EXPECT_EQ(SchemaValid(output), 1) << name << ": a valid score became invalid";
}

void RunAndCheck(const std::string& input, const char* command, corpus::Fraction grid) {
    SCOPED_TRACE(input + " " + command);
    std::string name = input.substr(input.find_last_of('/') + 1);
    std::string output = ScratchDirectory() + "/" + command + "-" + name + ".out.musicxml";
    std::remove(output.c_str());
    std::ostringstream out, err;
    int code = noteends::RunTool(
        {"run", "--command", command, "--module", kModule, input, "-o", output}, nullptr, out, err);
    scorefile::ScoreFile file;
    std::string readError;
    ASSERT_TRUE(scorefile::ReadScoreFile(input, file, readError)) << readError;
    if (file.xml.find("<score-timewise") != std::string::npos &&
        file.xml.find("<score-partwise") == std::string::npos) {
        EXPECT_EQ(code, noteends::kExitInput);
        EXPECT_NE(err.str().find("timewise"), std::string::npos) << err.str();
        EXPECT_NE(access(output.c_str(), F_OK), 0) << "a timewise score must not be written";
        return;
    }
    bool leftOut = out.str().find("left untouched: 0\n") == std::string::npos;
    ASSERT_EQ(code, leftOut ? noteends::kExitPartial : noteends::kExitDone) << err.str();
    std::string written = ReadBytes(output);
    bool unchanged = out.str().find("(unchanged)") != std::string::npos;
    if (unchanged) {
        EXPECT_EQ(written, file.ScoreBytes()) << "an unchanged run must write the input's bytes";
        std::remove(output.c_str());
        return;
    }
    ++totals.changedRuns;
    corpus::Score before, after;
    std::string error;
    ASSERT_TRUE(corpus::ReadScore(file.ScoreBytes(), before, error)) << error;
    ASSERT_TRUE(corpus::ReadScore(written, after, error)) << "output does not parse: " << error;
    ASSERT_EQ(before.voices.size(), after.voices.size());
    for (const auto& voice : before.voices) {
        auto found = after.voices.find(voice.first);
        ASSERT_TRUE(found != after.voices.end());
        CheckVoice(voice.first, voice.second, found->second, grid, name);
        CheckNotations(voice.first, voice.second, found->second, name);
    }
    CheckSchema(file.ScoreBytes(), written, name);

    // Once aligned, the same command finds nothing more to change.
    std::ostringstream again, againErr;
    std::string second = output + ".again.musicxml";
    noteends::RunTool({"run", "--command", command, "--module", kModule, output, "-o", second},
                      nullptr, again, againErr);
    EXPECT_NE(again.str().find("(unchanged)"), std::string::npos)
        << "a second run changed the score again:\n"
        << again.str();
    std::remove(second.c_str());
    std::remove(output.c_str());
}

class CorpusTest : public ::testing::TestWithParam<std::string> {};

// The checks themselves must catch a wrong result: a rest lengthened into a note's time, a
// note moved, a note lengthened off the grid.
TEST(CorpusChecks, CheckerRejectsMovedNotesLongerRestsAndOffGridEnds) {
    using corpus::F;
    auto note = [](corpus::Fraction start, corpus::Fraction length) {
        corpus::Event e;
        e.start = start;
        e.duration = length;
        e.pitches = {"C//4"};
        e.tieStart = {false};
        e.tieStop = {false};
        return e;
    };
    auto rest = [](corpus::Fraction start, corpus::Fraction length) {
        corpus::Event e;
        e.start = start;
        e.duration = length;
        e.rest = true;
        return e;
    };
    corpus::VoiceKey key{"P1", 1, "1"};
    std::vector<corpus::Event> before = {note(F(0, 1), F(3, 8)), rest(F(3, 8), F(5, 8))};
    std::vector<corpus::Event> good = {note(F(0, 1), F(1, 2)), rest(F(1, 2), F(1, 2))};
    std::vector<corpus::Event> offGrid = {note(F(0, 1), F(7, 16)), rest(F(7, 16), F(9, 16))};
    std::vector<corpus::Event> moved = {rest(F(0, 1), F(1, 8)), note(F(1, 8), F(7, 8))};
    std::vector<corpus::Event> longer = {note(F(0, 1), F(3, 8)), rest(F(3, 8), F(5, 8)),
                                         rest(F(1, 1), F(1, 8))};
    // The failures each case raises, as messages.
    auto failures = [&](const std::vector<corpus::Event>& after) {
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                &results);
            CheckVoice(key, before, after, F(1, 2), "case");
        }
        std::string messages;
        for (int i = 0; i < results.size(); ++i) messages += results.GetTestPartResult(i).message();
        return messages;
    };
    EXPECT_EQ(failures(good), "");
    EXPECT_NE(failures(offGrid).find("off the grid"), std::string::npos);
    EXPECT_NE(failures(moved).find("became"), std::string::npos);
    EXPECT_NE(failures(longer).find("total"), std::string::npos);
    EXPECT_NE(failures(longer).find("not within the rests"), std::string::npos);
}

// The notation checks catch broken beams and ties, touched tuplet notes and invalid scores.
TEST(CorpusChecks, NotationChecksCatchBrokenBeamsTiesTupletNotesAndInvalidScores) {
    auto note = [](const char* beam, bool tieStart, bool tieStop) {
        corpus::Event e;
        e.pitches = {"C//4"};
        e.tieStart = {tieStart};
        e.tieStop = {tieStop};
        if (*beam) e.beams = {beam};
        return e;
    };
    EXPECT_EQ(corpus::BeamProblems({note("begin", false, false), note("end", false, false)}), "");
    EXPECT_NE(corpus::BeamProblems({note("begin", false, false), note("", false, false)}), "");
    EXPECT_NE(corpus::BeamProblems({note("continue", false, false), note("end", false, false)}),
              "");
    EXPECT_NE(corpus::BeamProblems({note("begin", false, false), note("begin", false, false),
                                    note("end", false, false)}),
              "");
    EXPECT_EQ(corpus::UnmatchedTies({note("", true, false), note("", false, true)}), 0);
    EXPECT_EQ(corpus::UnmatchedTies({note("", true, false), note("", false, false)}), 1);
    EXPECT_EQ(corpus::UnmatchedTies({note("", true, false)}), 0) << "a tie over the barline";

    corpus::Score score;
    std::string error;
    const std::string text =
        "<score-partwise version=\"4.0\"><part-list><score-part id=\"P1\"><part-name/>"
        "</score-part></part-list><part id=\"P1\"><measure number=\"1\"><attributes>"
        "<divisions>3</divisions></attributes><note><pitch><step>C</step><octave>4</octave>"
        "</pitch><duration>1</duration><type>eighth</type><time-modification><actual-notes>3"
        "</actual-notes><normal-notes>2</normal-notes></time-modification></note></measure>"
        "</part></score-partwise>";
    ASSERT_TRUE(corpus::ReadScore(text, score, error)) << error;
    ASSERT_EQ(score.voices.size(), 1u);
    EXPECT_NE(score.voices.begin()->second[0].content.find("<time-modification>"),
              std::string::npos);

    if (access((kSchemaDir + "/musicxml.xsd").c_str(), F_OK) != 0)
        GTEST_SKIP() << "no schema at " << kSchemaDir << ": schema checks skipped";
    int valid = SchemaValid(text);
    if (valid < 0) GTEST_SKIP() << "xmllint cannot be run: schema checks skipped";
    EXPECT_EQ(valid, 1);
    std::string invalid = text;
    invalid.replace(invalid.find("<type>eighth</type>"), 19, "<type>eigth</type>");
    EXPECT_EQ(SchemaValid(invalid), 0);
}

TEST(CorpusPresence, CorpusDirectoryHoldsScoresOrTheSuiteIsSkipped) {
    if (CorpusScores().empty())
        GTEST_SKIP() << "no corpus at " << kCorpus << ": corpus checks skipped";
    SUCCEED();
}

// Each score runs in a child process of its own (fork, no exec): under the sanitizer a 32-bit
// process that reads the whole corpus runs out of address space, and a child starts afresh.
// The child answers 0 when both runs passed and 10 + the number of runs that changed the
// score; a failure's messages appear in the log as the child prints them.
struct ChildPassed {
    long* changed;
    bool operator()(int status) const {
        if (!WIFEXITED(status)) return false;
        int code = WEXITSTATUS(status);
        if (code >= 10) *changed += code - 10;
        return code == 0 || code >= 10;
    }
};

[[noreturn]] void CheckScoreInChild(const std::string& path) {
    totals = Totals();
    RunAndCheck(path, "8ths", corpus::F(1, 2));
    RunAndCheck(path, "quarters", corpus::F(1, 1));
    std::fflush(stdout);
    std::_Exit(::testing::Test::HasFailure()
                   ? 1
                   : (totals.changedRuns ? 10 + static_cast<int>(totals.changedRuns) : 0));
}

TEST_P(CorpusTest, BothCommandsKeepTimingPitchesAndUnchangedBytes) {
    ::testing::FLAGS_gtest_death_test_style = "fast";
    long changed = 0;
    EXPECT_EXIT(CheckScoreInChild(GetParam()), ChildPassed{&changed}, "") << GetParam();
    totals.runs += 2;
    totals.changedRuns += changed;
}

std::string ParamName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param.substr(kCorpus.size() + 1);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + "_" + std::to_string(info.index);
}

// The scratch folder is made before the first child starts, so that every child works in it
// (a child made its own, which nothing removed), and goes with everything in it at the end.
// How many runs changed a score is printed, so that a change in coverage shows in the log.
class CorpusTotals : public ::testing::Environment {
public:
    void SetUp() override { ScratchDirectory(); }
    void TearDown() override {
        std::printf("corpus: %ld runs, %ld changed a score\n", totals.runs, totals.changedRuns);
        std::system(("rm -rf '" + ScratchDirectory() + "'").c_str());
    }
};
const ::testing::Environment* const kTotals = ::testing::AddGlobalTestEnvironment(new CorpusTotals);

INSTANTIATE_TEST_SUITE_P(Scores, CorpusTest, ::testing::ValuesIn(CorpusScores()), ParamName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusTest);

}  // namespace

// Under the sanitizer the whole corpus runs in one 32-bit process (emulated where the kernel
// cannot run it): a small quarantine of freed memory keeps the address space from filling.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=0:malloc_context_size=8";
}
