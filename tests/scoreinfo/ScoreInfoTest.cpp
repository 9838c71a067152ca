// scoreinfo's command line and output: usage and exit codes, JSON strings, and the exact lines
// for a small score with a transposing part, a two-staff part, chords, voices, a pickup and a
// measure number with letters; a key the host cannot hold leaves keys and names empty and is
// reported.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/noteends/Tool.h"
#include "tools/scoreinfo/ScoreInfo.h"

namespace {

// A score written to a file of its own, removed with the object.
class ScoreFileOnDisk {
public:
    // mkstemp creates an empty file with a unique name and writes that name back into `pattern`,
    // so `path_` is read from the pattern only after the call; the descriptor is closed because
    // the text is written again through a binary ofstream, which keeps the bytes unchanged.
    explicit ScoreFileOnDisk(const std::string& text) {
        char pattern[] = "/tmp/scoreinfo-test-XXXXXX";
        int fd = mkstemp(pattern);
        path_ = pattern;
        if (fd >= 0) close(fd);
        std::ofstream(path_, std::ios::binary) << text;
    }
    // Removing the file in the destructor means each test's score disappears when the object
    // leaves scope, even when an ASSERT returns early.
    ~ScoreFileOnDisk() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The exit code from RunScoreInfo and everything it wrote to each of its two streams, so a test
// can check that a failure writes nothing to `out`.
struct Outcome {
    int code;
    std::string out, err;
};
// Runs the tool in-process with string streams standing in for standard output and error, so exact
// lines can be compared without starting a process.
Outcome Invoke(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int code = scoreinfo::RunScoreInfo(args, out, err);
    return Outcome{code, out.str(), err.str()};
}

// Builds one MusicXML note. `more` is placed before the pitch, as the `<chord/>` marker needs;
// `<alter>` is written only when nonzero and `<staff>` only when staff is nonzero. For example,
// Note("F", 1, 4, 2) gives F with alter 1, octave 4, duration 2 and voice 1.
std::string Note(const std::string& step, int alter, int octave, int duration,
                 const std::string& more = "", const std::string& voice = "1", int staff = 0) {
    std::string text = "<note>" + more + "<pitch><step>" + step + "</step>";
    if (alter) text += "<alter>" + std::to_string(alter) + "</alter>";
    text += "<octave>" + std::to_string(octave) + "</octave></pitch><duration>" +
            std::to_string(duration) + "</duration><voice>" + voice + "</voice>";
    if (staff) text += "<staff>" + std::to_string(staff) + "</staff>";
    return text + "</note>\n";
}
// Unlike Note, a rest always names its staff, because it is used only in the two-staff piano part.
std::string Rest(int duration, const std::string& voice, int staff) {
    return "<note><rest/><duration>" + std::to_string(duration) + "</duration><voice>" + voice +
           "</voice><staff>" + std::to_string(staff) + "</staff></note>\n";
}
// Moves the part's time back by `duration` divisions, so the next voice's notes start where the
// previous voice's notes started.
std::string Backup(int duration) {
    return "<backup><duration>" + std::to_string(duration) + "</duration></backup>\n";
}

// P1: a clarinet in B flat written in D major (concert C); P2: a piano, treble and bass.
// Three measures numbered 0 (a pickup), 1 and 2a, in 3/4, two divisions to the quarter.
std::string SmallScore(const std::string& clarinetKey = "<fifths>2</fifths>") {
    // Durations are in divisions, with 2 to the quarter. The pickup holds one quarter, measure 1
    // holds 4+2 divisions (the chord adds none), and measure 2a holds 3+1+2, so each full measure
    // is six divisions. The transpose element lowers the written notes by one step and two
    // semitones.
    std::string clarinet =
        "<measure number=\"0\" implicit=\"yes\"><attributes><divisions>2</divisions><key>" +
        clarinetKey +
        "</key><time><beats>3</beats><beat-type>4</beat-type></time>"
        "<clef><sign>G</sign><line>2</line></clef>"
        "<transpose><diatonic>-1</diatonic><chromatic>-2</chromatic></transpose></attributes>\n" +
        Note("E", 0, 4, 2) + "</measure>\n<measure number=\"1\">" + Note("E", 0, 4, 4) +
        Note("G", 0, 4, 4, "<chord/>") + Note("F", 1, 4, 2) +
        "</measure>\n<measure number=\"2a\">" + Note("C", 1, 5, 3) + Note("D", 0, 5, 1) +
        Note("E", 0, 5, 2) + "</measure>\n";
    // In each measure, voice 1 on staff 1 is followed by a backup of the same length, so voice 2
    // on staff 2 starts at the same time. The pickup's rest yields no output line; only its C3
    // does.
    std::string piano =
        "<measure number=\"0\" implicit=\"yes\"><attributes><divisions>2</divisions>"
        "<key><fifths>0</fifths></key><time><beats>3</beats><beat-type>4</beat-type></time>"
        "<staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line></clef>"
        "<clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>\n" +
        Rest(2, "1", 1) + Backup(2) + Note("C", 0, 3, 2, "", "2", 2) +
        "</measure>\n<measure number=\"1\">" + Note("G", 0, 4, 6, "", "1", 1) + Backup(6) +
        Note("B", -1, 2, 6, "", "2", 2) + "</measure>\n<measure number=\"2a\">" +
        Note("C", 0, 5, 6, "", "1", 1) + Backup(6) + Note("F", 0, 2, 6, "", "2", 2) +
        "</measure>\n";
    // The part name holds `&quot;` entities and raw UTF-8 bytes. The expected staff line shows
    // that the entities are read as quotes and escaped again as \" in JSON.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\">"
           "<part-list><score-part id=\"P1\"><part-name>Clarinet &quot;in&quot; "
           "B\xE2\x99\xAD</part-name></score-part>"
           "<score-part id=\"P2\"><part-name>Piano</part-name></score-part></part-list>\n"
           "<part id=\"P1\">" +
           clarinet + "</part>\n<part id=\"P2\">" + piano + "</part>\n</score-partwise>\n";
}

// Help goes to `out` with the done code. Every error case below must write its message to `err`
// and nothing to `out`, and a missing file is reported with its path under the input exit code.
TEST(ScoreInfoCommandTest, UsageAndExitCodes) {
    Outcome help = Invoke({"--help"});
    EXPECT_EQ(help.code, noteends::kExitDone);
    EXPECT_EQ(help.out.find("usage: scoreinfo SCORE"), 0u);
    EXPECT_EQ(help.err, "");
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{}, noteends::kExitUsage, "no score given"},
        {{"a.xml", "b.xml"}, noteends::kExitUsage, "one score at a time"},
        {{"--measures", "1"}, noteends::kExitUsage, "unknown option '--measures'"},
        {{"/nonexistent/score.xml"}, noteends::kExitInput, "/nonexistent/score.xml"},
    };
    for (const Case& c : cases) {
        Outcome run = Invoke(c.args);
        EXPECT_EQ(run.code, c.code) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.message;
    }
    // A readable XML file that is not a score is also an input error, not a usage error.
    ScoreFileOnDisk notMusic("<html><body/></html>");
    Outcome run = Invoke({notMusic.path()});
    EXPECT_EQ(run.code, noteends::kExitInput);
    EXPECT_NE(run.err.find("not a MusicXML score"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

TEST(ScoreInfoCommandTest, JsonStringsEscapeQuotesBackslashesAndControlCharacters) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a \"b\" \\c", "\"a \\\"b\\\" \\\\c\""},
        {"line\nnext\ttab\r", "\"line\\nnext\\ttab\\r\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
        {"B\xE2\x99\xAD", "\"B\xE2\x99\xAD\""},  // UTF-8 bytes pass as they are
    };
    for (const Case& c : cases) EXPECT_EQ(scoreinfo::JsonString(c.in), c.out) << c.in;
}

// The output lists every staff first, numbered through the whole score, so the piano's two staves
// are 2 and 3. Each part's measures follow, counted from 1 whatever their number text, and each
// measure line is followed by its notes. Pitches are named at concert pitch, a whole step below
// written: written E4 gives D4 and written C#5 gives B4. Positions follow the written note, so
// written C#5 and the piano's C5 both give -3.
TEST(ScoreInfoCommandTest, WritesStavesMeasuresAndNotesAsTheFrameworkReadsThem) {
    ScoreFileOnDisk score(SmallScore());
    Outcome run = Invoke({score.path()});
    ASSERT_EQ(run.code, noteends::kExitDone) << run.err;
    EXPECT_EQ(run.err, "");
    // Onsets are quarters from the start of the measure, written as fractions: D5 at division 3
    // gives 3/2. The pickup's single quarter ends the 3/4 measure, so it starts at 3 - 1 = 2/1.
    // The chord's two notes share onset 0/1.
    const char* expected[] = {
        R"({"kind":"staff","part":"P1","staff":1,"name":"Clarinet \"in\" B)"
        "\xE2\x99\xAD"
        R"(","transposition":1})",
        R"({"kind":"staff","part":"P2","staff":2,"name":"Piano","transposition":0})",
        R"({"kind":"staff","part":"P2","staff":3,"name":"Piano","transposition":0})",
        R"({"kind":"measure","part":"P1","measure":1,"number":"0","key":"C major","time":"3/4"})",
        // The pickup's music ends on the next downbeat: it stands at the end of the 3/4 measure.
        R"({"kind":"note","part":"P1","measure":1,"staff":1,"voice":1,"onset":"2/1","pitch":"D4","position":-8})",
        R"({"kind":"measure","part":"P1","measure":2,"number":"1","key":"C major","time":"3/4"})",
        R"({"kind":"note","part":"P1","measure":2,"staff":1,"voice":1,"onset":"0/1","pitch":"D4","position":-8})",
        R"({"kind":"note","part":"P1","measure":2,"staff":1,"voice":1,"onset":"0/1","pitch":"F4","position":-6})",
        R"({"kind":"note","part":"P1","measure":2,"staff":1,"voice":1,"onset":"2/1","pitch":"E4","position":-7})",
        R"({"kind":"measure","part":"P1","measure":3,"number":"2a","key":"C major","time":"3/4"})",
        R"({"kind":"note","part":"P1","measure":3,"staff":1,"voice":1,"onset":"0/1","pitch":"B4","position":-3})",
        R"({"kind":"note","part":"P1","measure":3,"staff":1,"voice":1,"onset":"3/2","pitch":"C5","position":-2})",
        R"({"kind":"note","part":"P1","measure":3,"staff":1,"voice":1,"onset":"2/1","pitch":"D5","position":-1})",
        R"({"kind":"measure","part":"P2","measure":1,"number":"0","key":"C major","time":"3/4"})",
        R"({"kind":"note","part":"P2","measure":1,"staff":3,"voice":2,"onset":"2/1","pitch":"C3","position":-5})",
        R"({"kind":"measure","part":"P2","measure":2,"number":"1","key":"C major","time":"3/4"})",
        R"({"kind":"note","part":"P2","measure":2,"staff":2,"voice":1,"onset":"0/1","pitch":"G4","position":-6})",
        R"({"kind":"note","part":"P2","measure":2,"staff":3,"voice":2,"onset":"0/1","pitch":"Bb2","position":-6})",
        R"({"kind":"measure","part":"P2","measure":3,"number":"2a","key":"C major","time":"3/4"})",
        R"({"kind":"note","part":"P2","measure":3,"staff":2,"voice":1,"onset":"0/1","pitch":"C5","position":-3})",
        R"({"kind":"note","part":"P2","measure":3,"staff":3,"voice":2,"onset":"0/1","pitch":"F2","position":-9})",
    };
    // The comparison goes line by line: ASSERT_LT stops at the first line beyond the table, and
    // the count check after the loop catches lines that are missing.
    std::istringstream lines(run.out);
    std::string line;
    size_t i = 0;
    while (std::getline(lines, line)) {
        ASSERT_LT(i, sizeof expected / sizeof expected[0]) << "extra line: " << line;
        EXPECT_EQ(line, expected[i]) << "line " << i + 1;
        ++i;
    }
    EXPECT_EQ(i, sizeof expected / sizeof expected[0]);
}

// Transposing down a whole step takes two from the fifths: the default 2 becomes 0 (C major), and
// -8 becomes -10.
TEST(ScoreInfoCommandTest, AKeyTheHostCannotHoldLeavesKeysAndNamesEmptyAndIsReported) {
    // Written with eight flats, ten at concert pitch: beyond what the host holds. The piano's
    // C major is held, so the measures keep it and the clarinet's notes are named in it.
    ScoreFileOnDisk score(SmallScore("<fifths>-8</fifths>"));
    Outcome run = Invoke({score.path()});
    ASSERT_EQ(run.code, noteends::kExitDone) << run.err;
    // The report counts the measure from 1, as the output does, rather than using the measure's
    // number text "0". It names the staff by its score-wide number.
    EXPECT_NE(run.err.find("part P1, measure 1, staff 1: a key the host cannot hold: 10 flats at "
                           "concert pitch"),
              std::string::npos)
        << run.err;
    // Even with the clarinet's own key out of range, its measure line and its concert-pitch D4
    // still appear, and the run still ends with the done code.
    EXPECT_NE(run.out.find(R"({"kind":"measure","part":"P1","measure":1,"number":"0","key":"C major")"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(R"("voice":1,"onset":"2/1","pitch":"D4","position":-8})"),
              std::string::npos)
        << run.out;
    // The clarinet alone: its key is not held, its notes are not named, positions stay.
    ScoreFileOnDisk alone(
        "<score-partwise><part-list><score-part id=\"C\"><part-name>C</part-name></score-part>"
        "</part-list><part id=\"C\"><measure number=\"1\"><attributes><divisions>1</divisions>"
        "<key><fifths>9</fifths></key><time><beats>1</beats><beat-type>4</beat-type></time>"
        "</attributes>" +
        Note("D", 0, 4, 1) + "</measure></part></score-partwise>");
    // With nine sharps and no transposition, the key and the pitch name are both empty strings,
    // but the D4 keeps its staff position of -9.
    run = Invoke({alone.path()});
    ASSERT_EQ(run.code, noteends::kExitDone) << run.err;
    EXPECT_NE(run.out.find(R"("number":"1","key":"","time":"1/4"})"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(R"("onset":"0/1","pitch":"","position":-9})"), std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find("a key the host cannot hold: 9 sharps"), std::string::npos) << run.err;
}

}  // namespace
