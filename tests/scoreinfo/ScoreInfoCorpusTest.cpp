// scoreinfo on every score of the corpus, checked against the tests' own reading of the score
// (ScoreFacts.h, not the tool's import): every note's name is its concert pitch and its staff
// position that of its written pitch under its clef, every measure's key and time signature
// are the score's, the displayed measure numbers are the score's numbers, and every staff has
// its part's name and transposition. What is left out of a comparison is counted by reason
// and printed at the end; a note that scoreinfo does not list must be one the tool says it
// did not import.
#define _FILE_OFFSET_BITS 64
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ScoreFacts.h"
#include "scorefile/ScoreFile.h"
#include "tests/support/CorpusScores.h"
#include "tools/scoreinfo/ScoreInfo.h"

namespace {

const std::string kCorpus = std::getenv("NOTEENDS_CORPUS") && *std::getenv("NOTEENDS_CORPUS")
                                ? std::getenv("NOTEENDS_CORPUS")
                                : FX_CORPUS_DIR;

std::vector<std::string> CorpusScores() {
    return testsupport::CorpusScores(kCorpus);
}

// ---- The JSON lines, read by the test itself ---------------------------------------------

// One flat JSON object: field -> value (strings unescaped, numbers as written).
using Object = std::map<std::string, std::string>;

bool ParseString(const std::string& line, size_t& at, std::string& out) {
    if (at >= line.size() || line[at] != '"') return false;
    ++at;
    out.clear();
    while (at < line.size() && line[at] != '"') {
        char c = line[at++];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (at >= line.size()) return false;
        char e = line[at++];
        if (e == 'n')
            out += '\n';
        else if (e == 't')
            out += '\t';
        else if (e == 'r')
            out += '\r';
        else if (e == 'u') {
            if (at + 4 > line.size()) return false;
            out += static_cast<char>(std::strtol(line.substr(at, 4).c_str(), nullptr, 16));
            at += 4;
        } else
            out += e;
    }
    if (at >= line.size()) return false;
    ++at;
    return true;
}

bool ParseObject(const std::string& line, Object& object) {
    size_t at = 0;
    if (line.empty() || line[at++] != '{') return false;
    while (at < line.size() && line[at] != '}') {
        std::string name, value;
        if (!ParseString(line, at, name) || at >= line.size() || line[at++] != ':') return false;
        if (at < line.size() && line[at] == '"') {
            if (!ParseString(line, at, value)) return false;
        } else {
            size_t end = line.find_first_of(",}", at);
            if (end == std::string::npos) return false;
            value = line.substr(at, end - at);
            at = end;
        }
        object[name] = value;
        if (at < line.size() && line[at] == ',') ++at;
    }
    return at + 1 == line.size();
}

// ---- Counting what was compared and what was left out ------------------------------------

struct Tally {
    std::map<std::string, long> counts;  // "notes compared", "notes left out: <why>", ...
    void Add(const std::string& what, long n = 1) { counts[what] += n; }
};

// The reason the tool gives for not importing a voice (its error stream), or empty.
std::string NotImported(const std::string& errors, const facts::NoteFact& note,
                        bool anyVoice = false) {
    std::istringstream lines(errors);
    std::string line;
    std::string where =
        "not imported: part " + note.part + ", measure " + std::to_string(note.measure);
    while (std::getline(lines, line)) {
        size_t at = line.find(where);
        if (at == std::string::npos) continue;
        std::string rest = line.substr(at + where.size());
        if (!rest.empty() && rest[0] != ',' && rest[0] != ':') continue;  // measure 1 vs 12
        size_t voice = rest.find(", voice ");
        if (!anyVoice && voice != std::string::npos &&
            rest.compare(voice + 8, note.voice.size() + 1, note.voice + ":") != 0)
            continue;
        return rest.substr(rest.find(": ") + 2);
    }
    return "";
}

// The reason, shortened to its kind for the tally: up to the first parenthesis or digit run.
std::string Kind(const std::string& reason) {
    std::string kind = reason.substr(0, reason.find(" ("));
    return kind.substr(0, kind.find(" of divisions"));
}

bool IsIntegerText(const std::string& text) {
    size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
    if (at >= text.size() || (text[at] == '0' && text.size() > at + 1)) return false;
    for (size_t i = at; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// Checks scoreinfo's output (`out`, `err`) for a score's text against the score itself.
void CheckOutput(const std::string& name, const facts::Facts& facts, const std::string& out,
                 const std::string& err, Tally& tally);

void CheckScore(const std::string& path, Tally& tally) {
    std::string name = path.substr(kCorpus.size() + 1);
    scorefile::ScoreFile file;
    std::string error;
    ASSERT_TRUE(scorefile::ReadScoreFile(path, file, error)) << error;
    facts::Facts facts;
    if (!facts::ReadFacts(file.xml, facts, error)) {
        tally.Add("scores left out: " + error);
        return;
    }
    std::ostringstream out, err;
    int code = scoreinfo::RunScoreInfo({path}, out, err);
    ASSERT_EQ(code, 0) << name << ": " << err.str();
    tally.Add("scores compared");
    CheckOutput(name, facts, out.str(), err.str(), tally);
}

void CheckOutput(const std::string& name, const facts::Facts& facts, const std::string& output,
                 const std::string& errors, Tally& tally) {
    std::istringstream out(output);
    std::vector<Object> staves, measures, notes;
    std::string line;
    while (std::getline(out, line)) {
        Object object;
        ASSERT_TRUE(ParseObject(line, object)) << name << ": not a JSON object: " << line;
        std::string kind = object["kind"];
        if (kind == "staff")
            staves.push_back(object);
        else if (kind == "measure")
            measures.push_back(object);
        else if (kind == "note")
            notes.push_back(object);
        else
            ADD_FAILURE() << name << ": unknown kind: " << line;
    }

    std::map<std::string, const facts::PartFact*> parts;
    for (size_t i = 0; i < facts.parts.size(); ++i) {
        std::string id = facts.parts[i].id.empty() ? "#" + std::to_string(i + 1) + " (no id)"
                                                   : facts.parts[i].id;
        parts[id] = &facts.parts[i];
    }

    // Staves: the part's name and the transposition of its first measure.
    for (Object& staff : staves) {
        auto part = parts.find(staff["part"]);
        ASSERT_TRUE(part != parts.end()) << name << ": staff of unknown part " << staff["part"];
        EXPECT_EQ(staff["name"], part->second->name) << name << " staff " << staff["staff"];
        EXPECT_EQ(std::atoi(staff["transposition"].c_str()), part->second->interval)
            << name << " staff " << staff["staff"];
        tally.Add("staves compared");
    }

    // Measures. The host keeps one key, one time signature and one numbering for all parts:
    // a measure is compared where the parts agree with each other.
    std::map<int, std::set<std::string>> keysAt, timesAt, numbersAt;
    for (const facts::PartFact& part : facts.parts)
        for (size_t m = 0; m < part.measures.size(); ++m) {
            const facts::MeasureFact& fact = part.measures[m];
            for (size_t s = 0; s < fact.keys.size(); ++s)
                if (fact.placed[s])
                    keysAt[static_cast<int>(m + 1)].insert(
                        fact.keys[s].comparable ? fact.keys[s].name : "?" + fact.keys[s].why);
            timesAt[static_cast<int>(m + 1)].insert(fact.time.empty() ? "?" + fact.timeWhy
                                                                      : fact.time);
            numbersAt[static_cast<int>(m + 1)].insert(fact.number);
        }
    for (Object& measure : measures) {
        auto part = parts.find(measure["part"]);
        ASSERT_TRUE(part != parts.end()) << name;
        int ordinal = std::atoi(measure["measure"].c_str());
        ASSERT_TRUE(ordinal >= 1 && ordinal <= static_cast<int>(part->second->measures.size()))
            << name << " measure " << ordinal;
        const facts::MeasureFact& fact = part->second->measures[static_cast<size_t>(ordinal - 1)];
        std::string where = name + " part " + measure["part"] + " measure " + measure["measure"];
        tally.Add("measures compared");

        if (numbersAt[ordinal].size() > 1)
            tally.Add("measure numbers left out: the parts number the measure differently");
        else if (!IsIntegerText(fact.number))
            tally.Add("measure numbers left out: not an integer (\"" + fact.number + "\")");
        else {
            EXPECT_EQ(measure["number"], fact.number) << where;
            tally.Add("measure numbers compared");
        }

        const std::set<std::string>& keys = keysAt[ordinal];
        bool inside = false;
        for (const facts::KeyFact& k : fact.keys) inside = inside || k.changesInside;
        if (keys.size() > 1)
            tally.Add("keys left out: the staves' concert keys differ (one key per measure)");
        else if (keys.empty())
            tally.Add("keys left out: no staff places pitches");
        else if (keys.begin()->at(0) == '?') {
            EXPECT_EQ(measure["key"], "") << where << ": a key the host cannot hold has no name";
            tally.Add("keys left out (checked empty): " + keys.begin()->substr(1));
        } else if (inside)
            tally.Add("keys left out: the key changes inside the measure");
        else {
            EXPECT_EQ(measure["key"], *keys.begin()) << where;
            tally.Add("keys compared");
        }

        const std::set<std::string>& times = timesAt[ordinal];
        if (times.size() > 1)
            tally.Add("time signatures left out: the parts differ (one per measure)");
        else if (fact.time.empty())
            tally.Add("time signatures left out: " + fact.timeWhy);
        else {
            EXPECT_EQ(measure["time"], fact.time) << where;
            tally.Add("time signatures compared");
        }
    }

    // Notes, grouped by part, measure, voice and onset: the import keeps a voice that crosses
    // staves on one staff, and grace notes may stand in a voice of their own.
    using Group = std::tuple<std::string, int, std::string, std::string>;
    struct Listed {
        std::string pitch;
        int position;
        int staff;
    };
    std::map<Group, std::vector<Listed>> listed;
    for (Object& note : notes) {
        Group group{note["part"], std::atoi(note["measure"].c_str()), note["voice"], note["onset"]};
        listed[group].push_back(Listed{note["pitch"], std::atoi(note["position"].c_str()),
                                       std::atoi(note["staff"].c_str())});
    }
    std::map<std::pair<std::string, int>, std::string> measureKey;
    for (Object& measure : measures)
        measureKey[{measure["part"], std::atoi(measure["measure"].c_str())}] = measure["key"];
    std::map<Group, std::vector<const facts::NoteFact*>> expected;
    for (const facts::NoteFact& note : facts.notes)
        expected[Group{note.part, note.measure, note.voice,
                       testsupport::ToString(testsupport::F(note.hostUnits, 1024))}]
            .push_back(&note);

    for (auto& group : expected) {
        const std::vector<const facts::NoteFact*>& want = group.second;
        const facts::NoteFact& first = *want[0];
        std::string where = name + " part " + first.part + " measure " +
                            std::to_string(first.measure) + " voice " + first.voice + " at " +
                            testsupport::ToString(first.onset);
        std::vector<Listed> got;
        auto found = listed.find(group.first);
        if (found != listed.end()) {
            got = found->second;
            listed.erase(found);
        }
        if (!got.empty() && measureKey[{first.part, first.measure}].empty()) {
            for (const Listed& g : got) EXPECT_EQ(g.pitch, "") << where << ": unnamed key";
            tally.Add("notes left out (checked unnamed): a key the host cannot hold",
                      static_cast<long>(got.size()));
            continue;
        }
        // Every listed note is one of the score's; the score's notes not listed are ones the
        // tool reports it did not import.
        std::vector<bool> used(want.size(), false);
        for (const Listed& g : got) {
            // A grace note of the same pitch at the same onset is matched last.
            size_t match = want.size();
            for (int pass = 0; pass < 2 && match == want.size(); ++pass)
                for (size_t i = 0; i < want.size() && match == want.size(); ++i)
                    if (!used[i] && want[i]->grace == (pass == 1) && want[i]->pitch == g.pitch)
                        match = i;
            if (match == want.size()) {
                std::string names;
                for (const facts::NoteFact* n : want) names += " " + n->pitch;
                ADD_FAILURE() << where << ": listed " << g.pitch << " where the score has" << names;
                continue;
            }
            used[match] = true;
            tally.Add("notes compared");
            const facts::NoteFact& n = *want[match];
            const facts::MeasureFact& m =
                parts[n.part]->measures[static_cast<size_t>(n.measure - 1)];
            if (!n.placed)
                tally.Add("positions left out: a clef that places no pitches");
            else if (m.transposed)
                tally.Add("positions left out: the staff's transposition changed (one per staff)");
            else if (n.staff != g.staff)
                tally.Add("positions left out: a note on another staff than its voice's entries");
            else {
                EXPECT_EQ(g.position, n.position) << where << " " << n.pitch;
                tally.Add("positions compared");
            }
        }
        for (size_t i = 0; i < want.size(); ++i) {
            if (used[i]) continue;
            if (want[i]->grace) {
                tally.Add(
                    "notes left out: grace notes (they take no time: no entries of their own)");
                continue;
            }
            std::string why = NotImported(errors, *want[i]);
            std::string kind = "notes left out: not imported: ";
            if (why.empty()) {
                // A chord whose notes lie in several voices is reported under its first.
                why = NotImported(errors, *want[i], true);
                kind = "notes left out: not imported (reported for another voice): ";
            }
            EXPECT_FALSE(why.empty()) << where << ": " << want[i]->pitch
                                      << " is neither listed nor reported as not imported";
            tally.Add(kind + Kind(why));
        }
    }
    for (const auto& extra : listed)
        ADD_FAILURE() << name << ": listed notes the score does not have: part "
                      << std::get<0>(extra.first) << " measure " << std::get<1>(extra.first)
                      << " voice " << std::get<2>(extra.first) << " at "
                      << std::get<3>(extra.first);
}

// The checks must catch a wrong output: a wrong note name, position, key, time signature,
// measure number, staff name or transposition, a note the score lacks, and a note that is
// missing without a report.
TEST(ScoreInfoCorpusChecks, CheckerRejectsWrongNamesKeysTimesNumbersAndMissingNotes) {
    const std::string score =
        "<score-partwise><part-list><score-part id=\"P\"><part-name>Oboe</part-name>"
        "</score-part></part-list><part id=\"P\"><measure number=\"1\"><attributes>"
        "<divisions>1</divisions><key><fifths>1</fifths></key><time><beats>2</beats>"
        "<beat-type>4</beat-type></time></attributes><note><pitch><step>F</step><alter>1</alter>"
        "<octave>4</octave></pitch><duration>1</duration><voice>1</voice></note><note><pitch>"
        "<step>A</step><octave>4</octave></pitch><duration>1</duration><voice>1</voice></note>"
        "</measure></part></score-partwise>";
    const std::string good =
        R"({"kind":"staff","part":"P","staff":1,"name":"Oboe","transposition":0})"
        "\n"
        R"({"kind":"measure","part":"P","measure":1,"number":"1","key":"G major","time":"2/4"})"
        "\n"
        R"({"kind":"note","part":"P","measure":1,"staff":1,"voice":1,"onset":"0/1","pitch":"F#4","position":-7})"
        "\n"
        R"({"kind":"note","part":"P","measure":1,"staff":1,"voice":1,"onset":"1/1","pitch":"A4","position":-5})"
        "\n";
    facts::Facts facts;
    std::string error;
    ASSERT_TRUE(facts::ReadFacts(score, facts, error)) << error;
    auto failures = [&](const std::string& out, const std::string& err) {
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                &results);
            Tally tally;
            CheckOutput("case", facts, out, err, tally);
        }
        return results.size();
    };
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    EXPECT_EQ(failures(good, ""), 0);
    const char* wrong[][2] = {
        {"\"F#4\"", "\"F4\""},
        {"-7}", "-6}"},
        {"\"G major\"", "\"e minor\""},
        {"\"2/4\"", "\"4/8\""},
        {"\"number\":\"1\"", "\"number\":\"2\""},
        {"\"Oboe\"", "\"Oboe 1\""},
        {"\"transposition\":0", "\"transposition\":1"},
        {"\"1/1\"", "\"1/2\""},
    };
    for (const auto& w : wrong) EXPECT_GT(failures(replaced(w[0], w[1]), ""), 0) << w[0];
    // The second note missing: a failure unless the tool says it did not import it.
    std::string missing = good.substr(0, good.rfind("{"));
    EXPECT_GT(failures(missing, ""), 0);
    EXPECT_EQ(failures(missing,
                       "scoreinfo: x: not imported: part P, measure 1, staff 1, "
                       "voice 1: tuplets\n"),
              0);
}

// Each score is checked in a child process (fork, no exec), as the other corpus checks are:
// a 32-bit process under the sanitizer that reads the whole corpus runs out of address space.
// The child sends its tally through a pipe.
class ScoreInfoCorpusTest : public ::testing::TestWithParam<std::string> {};

Tally totals;

TEST_P(ScoreInfoCorpusTest, AgreesWithTheScore) {
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(channel[0]);
        Tally tally;
        CheckScore(GetParam(), tally);
        std::string text;
        for (const auto& c : tally.counts) text += std::to_string(c.second) + "\t" + c.first + "\n";
        for (size_t at = 0; at < text.size();) {
            ssize_t n = write(channel[1], text.data() + at, text.size() - at);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
        std::fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    close(channel[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(channel[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << GetParam();
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        size_t tab = line.find('\t');
        if (tab != std::string::npos) totals.Add(line.substr(tab + 1), std::atol(line.c_str()));
    }
}

std::string ParamName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param.substr(kCorpus.size() + 1);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Scores, ScoreInfoCorpusTest, ::testing::ValuesIn(CorpusScores()),
                         ParamName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ScoreInfoCorpusTest);

// What was compared and what was left out, and why: printed so that coverage shows in the log.
class Totals : public ::testing::Environment {
public:
    void TearDown() override {
        std::printf("scoreinfo against the corpus:\n");
        for (const auto& c : totals.counts) std::printf("  %8ld  %s\n", c.second, c.first.c_str());
    }
};
const ::testing::Environment* const kTotals = ::testing::AddGlobalTestEnvironment(new Totals);

}  // namespace
