// The import's reading of what a score says beyond its rhythm: concert keys and pitches under
// transposing parts, clefs at each entry, time signatures, measure numbers as number regions,
// staff names and transpositions, and the keys and times the host cannot hold, reported.
#include <gtest/gtest.h>

#include "tests/support/ScoreTestSupport.h"
#include "refhost/Document.h"
#include "refhost/RecordStore.h"
#include "refhost/ScoreRecords.h"
#include "scorefile/MusicXmlImport.h"
#include "scorefile/ScoreAttributes.h"
#include "tools/noteends/Tool.h"

namespace {

using namespace scoretest;
using scorefile::ImportedScore;
using scorefile::ImportResult;
using scorefile::Transposition;

ImportedScore Import(const std::string& text) {
    ImportedScore score;
    std::string error;
    EXPECT_EQ(scorefile::ImportMusicXml(text, score, error), ImportResult::Ok) << error;
    return score;
}

const scorefile::ImportedEntry& EntryAt(const ImportedScore& score, int staff, int measure,
                                        size_t index) {
    for (const auto& layer : score.layers)
        if (layer.staff == staff && layer.measure == measure && layer.layer == 0)
            return layer.entries.at(index);
    ADD_FAILURE() << "no layer on staff " << staff << " measure " << measure;
    static scorefile::ImportedEntry none;
    return none;
}

// Problems whose text holds `part` (all when empty), as one string for messages.
std::string Problems(const ImportedScore& score) {
    std::string all;
    for (const auto& p : score.attributes.problems)
        all += p.partId + " m" + std::to_string(p.measure) + " s" + std::to_string(p.staff) + ": " +
               p.what + "\n";
    return all;
}

std::string Key(int fifths, const std::string& mode = "major") {
    return "<key><fifths>" + std::to_string(fifths) + "</fifths><mode>" + mode + "</mode></key>";
}
std::string Transpose(int diatonic, int chromatic, int octaves = 0) {
    return "<transpose><diatonic>" + std::to_string(diatonic) + "</diatonic><chromatic>" +
           std::to_string(chromatic) + "</chromatic>" +
           (octaves ? "<octave-change>" + std::to_string(octaves) + "</octave-change>" : "") +
           "</transpose>";
}

TEST(TransposePitchTest, SpellsTheConcertPitchOfWrittenPitchesByStepAndHalfStep) {
    struct Case {
        const char* written;  // step, alter, octave
        Transposition transposition;
        const char* concert;
    } cases[] = {
        {"D 0 4", {-1, -2}, "C 0 4"},   // clarinet in B flat
        {"F 1 4", {-5, -9}, "A 0 3"},   // alto saxophone in E flat
        {"E 0 4", {-7, -12}, "E 0 3"},  // guitar, an octave below its writing
        {"C 0 4", {2, 3}, "E -1 4"},    // up a minor third
        {"B 0 3", {1, 1}, "C 0 4"},     // up a minor second, across the octave
        {"C 0 4", {-1, -1}, "B 0 3"},   // down a minor second
        {"E 1 5", {-8, -14}, "D 1 4"},  // bass clarinet: a ninth below
        {"C -1 4", {0, 0}, "C -1 4"},   // none
        {"G 0 4", {-4, -7}, "C 0 4"},   // horn in F
        {"A 2 4", {-1, -2}, "G 2 4"},   // double sharps keep their spelling
    };
    for (const Case& c : cases) {
        char step = c.written[0];
        int alter = 0, octave = 0;
        sscanf(c.written + 2, "%d %d", &alter, &octave);
        scorefile::TransposePitch(step, alter, octave, c.transposition);
        char text[32];
        snprintf(text, sizeof text, "%c %d %d", step, alter, octave);
        EXPECT_EQ(std::string(text), c.concert) << c.written;
    }
    EXPECT_EQ(scorefile::KeyShift({-1, -2}), -2);
    EXPECT_EQ(scorefile::KeyShift({-5, -9}), -3);
    EXPECT_EQ(scorefile::KeyShift({-7, -12}), 0);
    EXPECT_EQ(scorefile::KeyShift({4, 7}), 1);
}

TEST(ScoreAttributesTest, TransposingPartsGiveConcertKeysPitchesAndTheStaffsTransposition) {
    // A clarinet in B flat written in D major with an E and an F#: concert C major, D and E.
    std::string clarinet = Measure(1, Attributes(1, Key(2) + Transpose(-1, -2)) +
                                          Note("E4", 2, "half") + Note("F#4", 2, "half")) +
                           Measure(2, Note("G4", 4, "whole"));
    std::string flute = Measure(1, Attributes(1, Key(0)) + Note("C5", 4, "whole")) +
                        Measure(2, Note("D5", 4, "whole"));
    ImportedScore score = Import(Score(clarinet, flute));
    const auto& a = score.attributes;
    ASSERT_EQ(a.keys.size(), 2u);
    EXPECT_TRUE(a.keys[0].held);
    EXPECT_EQ(a.keys[0].fifths, 0);
    EXPECT_EQ(scorefile::KeyValue(a.keys[1]), 0);
    ASSERT_EQ(a.staves.size(), 2u);
    EXPECT_EQ(a.staves[0].name, "One");
    EXPECT_EQ(a.staves[1].name, "Two");
    EXPECT_EQ(a.staves[0].interval, 1);
    EXPECT_EQ(a.staves[0].alteration, 2);
    EXPECT_EQ(a.staves[1].interval, 0);
    // Concert D4 and E4 in C major: one and two steps above the tonic, no alteration.
    EXPECT_EQ(+EntryAt(score, 1, 1, 0).notes[0].displacement, 1);
    EXPECT_EQ(+EntryAt(score, 1, 1, 1).notes[0].displacement, 2);
    EXPECT_EQ(+EntryAt(score, 1, 1, 1).notes[0].raiseLower, 0);
    EXPECT_EQ(+EntryAt(score, 1, 2, 0).notes[0].displacement, 3);  // written G4: concert F4
    EXPECT_TRUE(a.problems.empty()) << Problems(score);
}

TEST(ScoreAttributesTest, KeysTheHostCannotHoldAreReportedAndStoredNonStandard) {
    struct Case {
        std::string attributes;
        const char* reason;  // part of the reported text
    } cases[] = {
        {Key(8), "8 sharps"},
        {Key(-9), "9 flats"},
        {Key(-6) + Transpose(-1, -2), "8 flats at concert pitch"},
        {Key(0, "dorian"), "dorian"},
        {"<key><key-step>C</key-step><key-alter>-2</key-alter></key>", "of its own"},
    };
    for (const Case& c : cases) {
        ImportedScore score =
            Import(Score(Measure(1, Attributes(1, c.attributes) + Note("D4", 4, "whole"))));
        ASSERT_EQ(score.attributes.keys.size(), 1u);
        EXPECT_FALSE(score.attributes.keys[0].held) << c.reason;
        EXPECT_EQ(scorefile::KeyValue(score.attributes.keys[0]), scorefile::kUnheldKeyValue);
        EXPECT_NE(Problems(score).find(c.reason), std::string::npos) << Problems(score);
        // The note keeps its steps from C and its own alteration: D is one step above C.
        const auto& note = EntryAt(score, 1, 1, 0).notes[0];
        bool transposed = c.attributes.find("transpose") != std::string::npos;
        EXPECT_EQ(+note.displacement, transposed ? 0 : 1) << c.reason;
        EXPECT_EQ(+note.raiseLower, 0) << c.reason;
    }
    // Minor and its synonyms are held, and the notes are counted from the minor tonic: C4 is
    // C minor's tonic.
    for (const char* mode : {"minor", "aeolian"}) {
        ImportedScore score =
            Import(Score(Measure(1, Attributes(1, Key(-3, mode)) + Note("C4", 4, "whole"))));
        EXPECT_EQ(scorefile::KeyValue(score.attributes.keys[0]), 0x01FD) << mode;
        EXPECT_TRUE(score.attributes.problems.empty()) << Problems(score);
        EXPECT_EQ(+EntryAt(score, 1, 1, 0).notes[0].displacement, 0) << mode;
    }
    // Music in no key (Debussy, say) draws its signature alone: held as that major key, so D4
    // under two sharps is its tonic.
    ImportedScore none =
        Import(Score(Measure(1, Attributes(1, Key(2, "none")) + Note("D4", 4, "whole"))));
    EXPECT_EQ(scorefile::KeyValue(none.attributes.keys[0]), 0x0002);
    EXPECT_TRUE(none.attributes.problems.empty()) << Problems(none);
    EXPECT_EQ(+EntryAt(none, 1, 1, 0).notes[0].displacement, 0);
}

TEST(ScoreAttributesTest, KeyDisagreementsAndChangesInsideAMeasureAreReportedOnce) {
    // Part 2 keeps G major where part 1 has C major: the host keeps the first part's on a tie.
    std::string one = Measure(1, Attributes(1, Key(0)) + Note("C4", 4, "whole")) +
                      Measure(2, Note("C4", 4, "whole"));
    std::string two = Measure(1, Attributes(1, Key(1)) + Note("C4", 2, "half") + "<attributes>" +
                                     Key(2) + "</attributes>" + Note("C4", 2, "half")) +
                      Measure(2, Note("C4", 4, "whole"));
    ImportedScore score = Import(Score(one, two));
    EXPECT_EQ(score.attributes.keys[0].fifths, 0);
    std::string problems = Problems(score);
    EXPECT_NE(problems.find("P2 m1 s2: the staff's concert key differs"), std::string::npos)
        << problems;
    EXPECT_NE(problems.find("P2 m1 s2: the key changes inside the measure"), std::string::npos)
        << problems;
    // In measure 2 part 2 still differs (D major now): not reported again.
    EXPECT_EQ(problems.find("m2"), std::string::npos) << problems;
    // A percussion staff does not vote on the key.
    std::string drums = Measure(
        1, Attributes(1, Key(0) + "<clef><sign>percussion</sign></clef>") + Note("C4", 4, "whole"));
    std::string horn = Measure(1, Attributes(1, Key(-1)) + Note("C4", 4, "whole"));
    ImportedScore mixed = Import(Score(drums, horn));
    EXPECT_EQ(mixed.attributes.keys[0].fifths, -1);
    // A key the host cannot hold does not outvote one it holds, even coming first.
    std::string odd = Measure(1, Attributes(1, Key(9)) + Note("C4", 4, "whole"));
    std::string plain = Measure(1, Attributes(1, Key(-2)) + Note("C4", 4, "whole"));
    ImportedScore held = Import(Score(odd, plain));
    EXPECT_TRUE(held.attributes.keys[0].held);
    EXPECT_EQ(held.attributes.keys[0].fifths, -2);
}

TEST(ScoreAttributesTest, EntriesCarryTheClefInEffectAndTheTableHoldsItsOffset) {
    std::string body =
        Attributes(1, "<clef><sign>F</sign><line>4</line></clef>") + Note("C3", 2, "half") +
        "<attributes><clef><sign>G</sign><line>2</line><clef-octave-change>-1</clef-octave-change>"
        "</clef></attributes>" +
        Note("C4", 2, "half");
    std::string alto =
        Attributes(1, "<clef><sign>C</sign><line>3</line></clef>") + Note("C4", 4, "whole");
    ImportedScore score = Import(Score(Measure(1, body) + Measure(2, alto)));
    const auto& clefs = score.attributes.clefs;
    int bass = EntryAt(score, 1, 1, 0).clef;
    int tenorG = EntryAt(score, 1, 1, 1).clef;
    int altoC = EntryAt(score, 1, 2, 0).clef;
    ASSERT_EQ(clefs.size(), 4u);  // treble first, then in order of use
    EXPECT_EQ(clefs[0].offset, -10);
    EXPECT_EQ(clefs.at(bass).offset, 2);
    EXPECT_EQ(clefs.at(tenorG).offset, -3);
    EXPECT_EQ(clefs.at(altoC).offset, -4);
    EXPECT_EQ(bass, 1);
    EXPECT_EQ(tenorG, 2);
    EXPECT_EQ(altoC, 3);
}

TEST(ScoreAttributesTest, TimeSignaturesAreHeldAsBeatsOfOneDurationOrReported) {
    struct Case {
        const char* time;
        int beats, beatDuration;
        const char* problem;  // empty: none
    } cases[] = {
        {"<time><beats>6</beats><beat-type>8</beat-type></time>", 6, 512, ""},
        {"<time symbol=\"cut\"><beats>2</beats><beat-type>2</beat-type></time>", 2, 2048, ""},
        {"<time><beats>3+2</beats><beat-type>8</beat-type></time>", 5, 512, "composite"},
        {"<time><senza-misura/></time>", 0, 0, "senza misura"},
        {"<time><beats>3</beats><beat-type>4</beat-type><beats>6</beats><beat-type>8</beat-type>"
         "</time>",
         0, 0, "several fractions"},
        {"<time><beats>4</beats><beat-type>3</beat-type></time>", 0, 0, "not a whole number"},
    };
    for (const Case& c : cases) {
        std::string measure = "      <attributes><divisions>2</divisions>" + std::string(c.time) +
                              "</attributes>\n" + Note("C4", 2, "quarter");
        ImportedScore score = Import(Score(Measure(1, measure)));
        EXPECT_EQ(score.attributes.times[0].beats, c.beats) << c.time;
        EXPECT_EQ(score.attributes.times[0].beatDuration, c.beatDuration) << c.time;
        std::string problems = Problems(score);
        if (*c.problem)
            EXPECT_NE(problems.find(c.problem), std::string::npos) << c.time << problems;
        else
            EXPECT_EQ(problems, "") << c.time;
    }
}

TEST(ScoreAttributesTest, MeasureNumbersBecomeRunsAndRegionsOfTheirOwn) {
    std::vector<std::string> numbers = {"0", "1",   "2",  "3",  "X1", "4", "12a",
                                        "",  "013", "-2", "-1", "A",  "5"};
    std::vector<int> unshown;
    auto regions = scorefile::MakeNumberRegions(numbers, unshown);
    struct Expect {
        int start, end, number;
        char startChar;
        const char *prefix, *suffix;
    } expected[] = {
        {1, 4, 0, 0, "", ""},     {5, 5, 1, 0, "X", ""},  {6, 6, 4, 0, "", ""},
        {7, 7, 12, 0, "", "a"},   {9, 9, 13, 0, "0", ""}, {10, 11, -2, 0, "", ""},
        {12, 12, 0, 'A', "", ""}, {13, 13, 5, 0, "", ""},
    };
    ASSERT_EQ(regions.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < regions.size(); ++i) {
        EXPECT_EQ(regions[i].startMeasure, expected[i].start) << i;
        EXPECT_EQ(regions[i].endMeasure, expected[i].end) << i;
        EXPECT_EQ(regions[i].startNumber, expected[i].number) << i;
        EXPECT_EQ(regions[i].startChar, expected[i].startChar) << i;
        EXPECT_EQ(regions[i].prefix, expected[i].prefix) << i;
        EXPECT_EQ(regions[i].suffix, expected[i].suffix) << i;
    }
    EXPECT_EQ(unshown, std::vector<int>{8});
    std::vector<int> tooLong;
    scorefile::MakeNumberRegions({std::string(24, 'x') + "1", "7" + std::string(24, 'y')}, tooLong);
    EXPECT_EQ(tooLong, (std::vector<int>{1, 2}));
}

TEST(ScoreAttributesTest, DifferentNumbersInALaterPartAreReported) {
    std::string one = Measure(1, Attributes(1) + Note("C4", 4, "whole"));
    std::string two = "    <measure number=\"7\">\n" + Attributes(1) + Note("C4", 4, "whole") +
                      "    </measure>\n";
    ImportedScore score = Import(Score(one, two));
    EXPECT_NE(Problems(score).find("P2 m1 s0: the measure is numbered \"7\""), std::string::npos)
        << Problems(score);
}

}  // namespace

namespace {

uint16_t Word(const std::vector<uint8_t>& bytes, size_t offset) {
    return offset + 2 <= bytes.size()
               ? static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8)
               : 0xFFFF;
}

TEST(BuildScoreRecordsTest, DocumentHoldsKeysTimesNamesTranspositionsClefsAndNumbers) {
    // Part 1: a clarinet in B flat in D major (concert C), 3/4 then 6/8 with a pickup
    // numbered 0; part 2: a bass staff changing to treble in its second measure.
    std::string clarinet =
        "    <measure number=\"0\">\n" + Attributes(2, Key(2) + Transpose(-1, -2)) +
        Note("E4", 2, "quarter") + "    </measure>\n" +
        Measure(1,
                "<attributes><time><beats>6</beats><beat-type>8</beat-type></time></attributes>" +
                    Note("E4", 6, "dotted half")) +
        "    <measure number=\"1a\">\n" + Note("E4", 6, "dotted half") + "    </measure>\n";
    std::string bass =
        "    <measure number=\"0\">\n" +
        Attributes(2, "<clef><sign>F</sign><line>4</line></clef>") + Note("C3", 2, "quarter") +
        "    </measure>\n" +
        Measure(1,
                "<attributes><time><beats>6</beats><beat-type>8</beat-type></time></attributes>" +
                    Note("C3", 3, "quarter") +
                    "<attributes><clef><sign>G</sign><line>2</line></clef>"
                    "</attributes>" +
                    Note("C4", 3, "quarter")) +
        "    <measure number=\"1a\">\n" + Note("C4", 6, "dotted half") + "    </measure>\n";
    ImportedScore score = Import(Score(clarinet, bass));
    refhost::Document document;
    scorefile::BuildDocument(score, document);

    // Concert C major everywhere; the measures' lengths are the import's (4/4 in the first,
    // whose time signature the score gives as 4/4 with one quarter of music).
    EXPECT_EQ(Word(document.MeasureRecord(1), 2), 0u);
    EXPECT_EQ(Word(document.MeasureRecord(2), 4), 6u);
    EXPECT_EQ(Word(document.MeasureRecord(2), 6), 512u);
    EXPECT_EQ(Word(document.MeasureRecord(1), 4), 4u);
    EXPECT_EQ(document.MeasureDuration(1, 1), 4096);
    EXPECT_EQ(document.MeasureDuration(1, 2), 3072);

    // The clarinet: interval +1, two fifths up; both staves named.
    std::vector<uint8_t> clarinetRecord = document.StaffRecord(1);
    EXPECT_EQ(Word(clarinetRecord, 20), 0x2000u | 1u | (2u << 8));
    EXPECT_NE(Word(clarinetRecord, 30), 0u);
    EXPECT_NE(Word(document.StaffRecord(2), 30), 0u);

    // The bass staff starts in the bass clef and changes at the second measure's middle.
    int bassClef = refhost::FindDefaultClef('F', 4, 0);
    int trebleClef = refhost::FindDefaultClef('G', 2, 0);
    EXPECT_EQ(document.ClefAt(2, 1, 0), bassClef);
    EXPECT_EQ(document.ClefAt(2, 2, 0), bassClef);
    EXPECT_EQ(document.ClefAt(2, 2, 1536), trebleClef);
    EXPECT_EQ(document.ClefAt(2, 3, 0), trebleClef);
    EXPECT_EQ(document.ClefAt(1, 3, 0), trebleClef);

    // Numbers 0, 1 as one run; "1a" its own region.
    auto& store = *static_cast<refhost::RecordStore*>(
        document.Extension(refhost::RecordStore::kExtensionKey));
    EXPECT_EQ(store.Count(refhost::kMeasureNumberRegionTag), 2);
    EXPECT_TRUE(score.attributes.problems.empty()) << Problems(score);
}

TEST(BuildScoreRecordsTest, ClefsOutsideTheHostsTableAreHeldByTheirPlacesAndReported) {
    std::string body =
        Attributes(1, "<clef><sign>G</sign><line>3</line></clef>") + Note("C4", 2, "half") +
        "<attributes><clef><sign>TAB</sign></clef></attributes>" + Note("C4", 2, "half");
    ImportedScore score = Import(Score(Measure(1, body)));
    refhost::Document document;
    scorefile::BuildDocument(score, document);
    // G on the middle line puts middle C where the soprano clef does.
    EXPECT_EQ(document.ClefAt(1, 1, 0), refhost::FindDefaultClef('C', 1, 0));
    EXPECT_EQ(document.ClefAt(1, 1, 2048), refhost::FindDefaultClef('P', 0, 0));
    std::string problems = Problems(score);
    EXPECT_NE(problems.find("held as the soprano clef"), std::string::npos) << problems;
    EXPECT_NE(problems.find("TAB clef: held as the percussion clef"), std::string::npos)
        << problems;
}

}  // namespace
