/*
 * Reads a partwise MusicXML text with pugixml into Facts. For each part it records the name, the
 * staff count and the staves' numbering across the score. For each measure it records every
 * staff's concert key, whether its clef places pitches, and the time signature or the reason none
 * is usable; for each pitched note, its staff, voice, onset, staff position and concert pitch
 * name. ReadFacts walks parts, then measures, then each measure's children in order, carrying key,
 * transposition, clef, divisions and time signature from measure to measure. Onsets are kept in
 * quarters, adjusted for tuplet rounding, and converted to 1024 host units per quarter.
 */
#include "ScoreFacts.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <pugixml.hpp>

namespace facts {

namespace {

using testsupport::Decimal;
using testsupport::F;
using testsupport::Trim;

// atoi on the trimmed text, so an empty or non-numeric value reads as 0. Callers rely on that for
// absent children.
int Int(const char* text) {
    return std::atoi(Trim(text).c_str());
}

// Pitches as (letter from C, half steps from C0): C = 0 ... B = 6.
const char kLetters[] = "CDEFGAB";
// Half steps of each natural letter above C, in the order of kLetters.
const int kHalfSteps[] = {0, 2, 4, 5, 7, 9, 11};

// Only a single capital letter from C to B is accepted. Anything else gives -1, which makes
// ReadFacts skip the note.
int LetterOf(const std::string& step) {
    for (int i = 0; i < 7; ++i)
        if (step.size() == 1 && step[0] == kLetters[i]) return i;
    return -1;
}

// Floor division for positive b. FloorDiv(-1, 7) is -((1 + 6) / 7) = -1, where C++ division would
// give 0.
int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Both counts include whole octaves, so an octave down is {-7, -12}.
struct Interval {
    int steps = 0;      // diatonic, octaves included
    int halfSteps = 0;  // chromatic, octaves included
    bool operator!=(const Interval& o) const {
        return steps != o.steps || halfSteps != o.halfSteps;
    }
};

// A written pitch moved by an interval: letter, alteration, octave.
void Move(int& letter, int& alter, int& octave, const Interval& by) {
    // Works in absolute steps and half steps from C0, then splits them back into octave and
    // letter. The alteration is whatever half steps remain over the new letter's natural. D4 by
    // {-1, -2}: steps 28+1-1 = 28 give C4, and half steps 48+2-2 = 48 give alteration 0.
    int stepsFromC0 = 7 * octave + letter + by.steps;
    int halfStepsFromC0 = 12 * octave + kHalfSteps[letter] + alter + by.halfSteps;
    octave = FloorDiv(stepsFromC0, 7);
    letter = stepsFromC0 - 7 * octave;
    alter = halfStepsFromC0 - 12 * octave - kHalfSteps[letter];
}

// Sharps are written as '#' and flats as 'b', one per half step: letter 3, alteration 1, octave 4
// gives "F#4".
std::string Name(int letter, int alter, int octave) {
    std::string name(1, kLetters[letter]);
    name += alter > 0 ? std::string(static_cast<size_t>(alter), '#')
                      : std::string(static_cast<size_t>(-alter), 'b');
    return name + std::to_string(octave);
}

// The major key of each tonic spelled as letter and alteration, as fifths from C major.
int FifthsOfMajorTonic(int letter, int alter) {
    // C G D A E B F# by fifths; F is -1.
    static const int kNatural[7] = {0, 2, 4, -1, 1, 3, 5};
    // Each half step of alteration on the tonic moves the key seven fifths. F sharp is -1+7 = 6
    // and B flat is 5-7 = -2.
    return kNatural[letter] + 7 * alter;
}

// The tonic of a signature: walk the fifths from C (or A for minor).
void TonicOf(int fifths, bool minor, int& letter, int& alter) {
    // Starts at C for major or at A for minor, then moves a fifth (4 steps, 7 half steps) up per
    // sharp or down per flat; the octave is discarded. Two sharps major: C, G, D. Three flats
    // minor: A, D, G, C.
    letter = minor ? 5 : 0;
    alter = 0;
    int octave = 4;
    Interval fifth{fifths >= 0 ? 4 : -4, fifths >= 0 ? 7 : -7};
    for (int i = 0; i < (fifths >= 0 ? fifths : -fifths); ++i) Move(letter, alter, octave, fifth);
}

struct WrittenKey {
    bool present = false;
    bool traditional = true;
    int fifths = 0;
    std::string mode;
};

// A key that cannot be compared returns with comparable false and the reason in why. The checks
// run in order: a signature with no fifths, then the mode, then the written range, then the
// concert range. An empty mode counts as major.
KeyFact ConcertKey(const WrittenKey& key, const Interval& transposition) {
    KeyFact fact;
    if (!key.traditional) {
        fact.why = "a key signature of its own";
        return fact;
    }
    std::string mode = key.mode;
    bool minor = mode == "minor" || mode == "aeolian";
    if (!(mode.empty() || mode == "major" || mode == "ionian" || mode == "none" || minor)) {
        fact.why = "the mode " + mode;
        return fact;
    }
    if (key.fifths < -7 || key.fifths > 7) {
        fact.why = "more than seven accidentals";
        return fact;
    }
    // Move the written tonic to concert pitch and name the key of the tonic reached.
    int letter = 0, alter = 0, octave = 4;
    TonicOf(key.fifths, minor, letter, alter);
    // The written tonic moves by the staff's transposition. Written D major under {-1, -2} reaches
    // C, so the concert key is C major.
    Move(letter, alter, octave, transposition);
    // A minor key has three fewer fifths than the major key on the same tonic. A concert tonic of
    // C gives 0 for major and -3 for c minor.
    int fifths = FifthsOfMajorTonic(letter, alter) - (minor ? 3 : 0);
    if (fifths < -7 || fifths > 7) {
        fact.why = "more than seven accidentals at concert pitch";
        return fact;
    }
    fact.comparable = true;
    fact.name = KeyName(fifths, minor);
    return fact;
}

struct Clef {
    std::string sign = "G";
    int line = 2;
    int octaveChange = 0;
};

// Staff steps from the top line of a five-line staff to the written pitch.
int Position(const Clef& clef, int letter, int octave) {
    int fromMiddleC = 7 * (octave - 4) + letter;
    int topLine = 0;  // steps of the top line above middle C
    if (clef.sign == "F")
        topLine = (5 - clef.line) * 2 - 4;
    else if (clef.sign == "C")
        topLine = (5 - clef.line) * 2;
    else if (clef.sign == "G")
        topLine = (5 - clef.line) * 2 + 4;
    else
        topLine = 10;  // clefs that do not place pitches stand in for treble
    return fromMiddleC - topLine - 7 * clef.octaveChange;
}

// The state of one staff, kept across the measures of a part and changed by its attributes.
struct StaffState {
    WrittenKey key;
    Interval transposition;
    Clef clef;
};

// Times as notation programs read them. Exporters round tuplet members' durations to whole
// divisions (and some write a member's value wrongly): a <duration> within a division of the
// length its note value gives is read as that length, a bracketed tuplet group that ends within
// a division a member of a whole number of its spans ends there, and a <backup> or <forward>
// that lands within the rounding met so far of the measure's start or end, or of a voice's
// end, lands there.
Fraction Abs(Fraction a) {
    // Only the numerator's sign is checked, so the denominator is taken to be positive.
    return a.n < 0 ? F(-a.n, a.d) : a;
}

// The note value of a <type>, in quarters; zero for none.
Fraction TypeLength(const std::string& type) {
    // Lengths are in quarters: a whole note is 4 and an eighth is 1/2.
    static const std::map<std::string, Fraction> values = {
        {"maxima", F(32, 1)}, {"long", F(16, 1)},   {"breve", F(8, 1)},  {"whole", F(4, 1)},
        {"half", F(2, 1)},    {"quarter", F(1, 1)}, {"eighth", F(1, 2)}, {"16th", F(1, 4)},
        {"32nd", F(1, 8)},    {"64th", F(1, 16)},   {"128th", F(1, 32)}, {"256th", F(1, 64)},
        {"512th", F(1, 128)}, {"1024th", F(1, 256)}};
    auto found = values.find(type);
    return found == values.end() ? Fraction() : found->second;
}

// Each dot adds half of the previous addition. A half note with two dots is 2 + 1 + 1/2.
Fraction Dotted(Fraction value, int dots) {
    Fraction length = value, added = value;
    for (int d = 0; d < dots; ++d) {
        added = F(added.n, added.d * 2);
        length = length + added;
    }
    return length;
}

int Count(pugi::xml_node parent, const char* name) {
    int count = 0;
    for (pugi::xml_node c = parent.child(name); c; c = c.next_sibling(name)) ++count;
    return count;
}

// A note's notated length in quarters: type, dots, time modification; zero when unknown.
Fraction NotatedLength(pugi::xml_node note) {
    // Tuplets scale by normal/actual. A triplet eighth (3 actual, 2 normal) gives 1/2 * 2/3 = 1/3
    // quarter. An unknown type, or a zero or missing count, gives zero.
    Fraction length = Dotted(TypeLength(Trim(note.child_value("type"))), Count(note, "dot"));
    pugi::xml_node modification = note.child("time-modification");
    if (length.n == 0 || !modification) return length;
    int actual = Int(modification.child_value("actual-notes"));
    int normal = Int(modification.child_value("normal-notes"));
    return actual > 0 && normal > 0 ? F(length.n * normal, length.d * actual) : Fraction();
}

// The length a note's <time-modification> spans, in quarters; zero when unknown.
Fraction TupletSpan(pugi::xml_node note) {
    // The normal-notes count times the normal-type value, or the note's own type when there is
    // none. Triplet eighths with 2 normal notes span 2 * 1/2 = 1 quarter. Without a
    // time-modification the count reads as 0, so the result is zero.
    pugi::xml_node modification = note.child("time-modification");
    int normal = Int(modification.child_value("normal-notes"));
    pugi::xml_node normalType = modification.child("normal-type");
    Fraction value = normalType ? Dotted(TypeLength(Trim(normalType.child_value())),
                                         Count(modification, "normal-dot"))
                                : TypeLength(Trim(note.child_value("type")));
    return normal > 0 ? F(value.n * normal, value.d) : Fraction();
}

// Counts tuplet marks of one type across every notations element of the note.
int TupletMarks(pugi::xml_node note, const char* type) {
    int count = 0;
    for (pugi::xml_node n = note.child("notations"); n; n = n.next_sibling("notations"))
        for (pugi::xml_node t = n.child("tuplet"); t; t = t.next_sibling("tuplet"))
            if (std::string(t.attribute("type").value()) == type) ++count;
    return count;
}

// A voice's own time in the measure being read, and its tuplet group.
struct VoiceTime {
    // Whether the voice has had a timed note in this measure, and where its last one ended.
    bool started = false;
    Fraction end;
    int depth = 0;  // tuplets open
    // group is true while a tuplet group in this voice is open and may still be snapped.
    // groupStart is its first member's onset, span the length of one tuplet span, and members the
    // number of notes in it.
    bool group = false;
    Fraction groupStart, span;
    int members = 0;
};

}  // namespace

// Fifths -3 in minor gives "c minor" and 6 in major gives "F sharp major". Minor tonics are
// written in lower case.
std::string KeyName(int fifths, bool minor) {
    int letter = 0, alter = 0;
    TonicOf(fifths, minor, letter, alter);
    std::string name(1,
                     minor ? static_cast<char>(std::tolower(kLetters[letter])) : kLetters[letter]);
    if (alter > 0) name += " sharp";
    if (alter < 0) name += " flat";
    return name + (minor ? " minor" : " major");
}

bool ReadFacts(const std::string& xml, Facts& facts, std::string& error) {
    pugi::xml_document doc;
    pugi::xml_parse_result result = doc.load_buffer(xml.data(), xml.size());
    if (!result) {
        error = result.description();
        return false;
    }
    // Only a score-partwise root is read.
    pugi::xml_node root = doc.child("score-partwise");
    if (!root) {
        error = "not a partwise score";
        return false;
    }
    std::map<std::string, std::string> names;
    for (pugi::xml_node p : root.child("part-list").children("score-part"))
        names[p.attribute("id").value()] = Trim(p.child_value("part-name"));
    int staffCount = 0;
    for (pugi::xml_node part : root.children("part")) {
        PartFact fact;
        fact.id = part.attribute("id").value();
        fact.name = names[fact.id];
        // The part's staff count is the largest staves value in any of its measures. It is found
        // before the measures are walked, so the per-staff state is sized once.
        for (pugi::xml_node measure : part.children("measure"))
            for (pugi::xml_node a : measure.children("attributes"))
                if (a.child("staves") && Int(a.child_value("staves")) > fact.staves)
                    fact.staves = Int(a.child_value("staves"));
        // Staves are numbered across the whole score, so a part's first staff follows the last
        // staff of the part before it.
        fact.firstStaff = staffCount + 1;
        staffCount += fact.staves;
        std::vector<StaffState> staves(static_cast<size_t>(fact.staves));
        // The transpositions at the start of the part's first measure. A later measure whose
        // staves differ from these is marked transposed.
        std::vector<Interval> first;
        // Divisions per quarter. They carry over between measures until an attributes element
        // restates them.
        Fraction divisions = F(1, 1);
        std::string time, timeWhy = "no time signature stated";
        Fraction nominal;  // quarters of the time signature in effect; 0 when none
        int ordinal = 0;
        for (pugi::xml_node measure : part.children("measure")) {
            ++ordinal;
            MeasureFact m;
            m.number = Trim(measure.attribute("number").value());
            // cursor is the current position in quarters from the measure's start, and content is
            // the furthest point reached. slack is the rounding absorbed so far in this measure,
            // which bounds how far a backup or forward may be snapped.
            Fraction cursor, content, slack;
            std::map<std::string, VoiceTime> voices;
            // This measure's notes start at this index, so the pickup shift below touches only
            // them.
            size_t firstNote = facts.notes.size();
            std::string lastVoice = "1";
            Fraction lastOnset;
            bool started = false;
            // Copies keys, clefs and time into the measure's fact at its first note, backup or
            // forward. Attributes read before then belong to the measure, and a different key read
            // after then is a change inside it. The started flag makes later calls do nothing.
            auto start = [&]() {
                if (started) return;
                started = true;
                for (const StaffState& s : staves) {
                    m.keys.push_back(ConcertKey(s.key, s.transposition));
                    m.placed.push_back(s.clef.sign == "G" || s.clef.sign == "F" ||
                                       s.clef.sign == "C");
                }
                m.time = time;
                m.timeWhy = timeWhy;
                // Filled only once, at the start of the part's first measure.
                if (first.empty())
                    for (const StaffState& s : staves) first.push_back(s.transposition);
                for (size_t s = 0; s < staves.size(); ++s)
                    if (staves[s].transposition != first[s]) m.transposed = true;
            };
            for (pugi::xml_node child : measure.children()) {
                std::string name = child.name();
                if (name == "attributes") {
                    if (child.child("divisions"))
                        divisions = Decimal(child.child_value("divisions"));
                    for (pugi::xml_node e : child.children()) {
                        std::string what = e.name();
                        std::vector<StaffState*> targets;
                        // A number attribute applies the element to that staff alone. With none,
                        // or 0, it applies to every staff of the part.
                        int number = e.attribute("number") ? Int(e.attribute("number").value()) : 0;
                        for (int s = 1; s <= fact.staves; ++s)
                            if (number == 0 || number == s)
                                targets.push_back(&staves[static_cast<size_t>(s - 1)]);
                        if (what == "key") {
                            WrittenKey key;
                            key.present = true;
                            key.traditional = static_cast<bool>(e.child("fifths"));
                            key.fifths = Int(e.child_value("fifths"));
                            key.mode = Trim(e.child_value("mode"));
                            for (StaffState* t : targets) {
                                // A different key after the measure has started marks every
                                // staff's key fact of this measure, not only the target's.
                                if (started &&
                                    (t->key.fifths != key.fifths || t->key.mode != key.mode))
                                    for (KeyFact& k : m.keys) k.changesInside = true;
                                t->key = key;
                            }
                        } else if (what == "transpose") {
                            Interval by;
                            int octaves = Int(e.child_value("octave-change"));
                            by.steps = Int(e.child_value("diatonic")) + 7 * octaves;
                            by.halfSteps = Int(e.child_value("chromatic")) + 12 * octaves;
                            for (StaffState* t : targets) t->transposition = by;
                        } else if (what == "clef") {
                            Clef clef;
                            clef.sign = Trim(e.child_value("sign"));
                            clef.line = e.child("line")    ? Int(e.child_value("line"))
                                        : clef.sign == "F" ? 4
                                        : clef.sign == "G" ? 2
                                                           : 3;
                            clef.octaveChange = Int(e.child_value("clef-octave-change"));
                            for (StaffState* t : targets) t->clef = clef;
                        } else if (what == "time" && (number == 0 || number == 1)) {
                            int pairs = 0;
                            for (pugi::xml_node b = e.child("beats"); b;
                                 b = b.next_sibling("beats"))
                                ++pairs;
                            std::string beats = Trim(e.child_value("beats"));
                            std::string type = Trim(e.child_value("beat-type"));
                            time.clear();
                            nominal = Fraction();
                            // The signature's length is 4 * beats / beat-type quarters, with '+'
                            // parts summed. For "3+2" over 8 the total is 5, giving 20/8 quarters.
                            // With several fractions, senza misura or no positive beat type it
                            // stays zero.
                            if (pairs == 1 && !e.child("senza-misura") && Int(type.c_str()) > 0) {
                                int total = 0;
                                for (size_t at = 0; at <= beats.size();) {
                                    size_t plus = beats.find('+', at);
                                    total += Int(beats.substr(at, plus - at).c_str());
                                    if (plus == std::string::npos) break;
                                    at = plus + 1;
                                }
                                nominal = F(4 * total, Int(type.c_str()));
                            }
                            if (e.child("senza-misura"))
                                timeWhy = "senza misura";
                            else if (pairs != 1)
                                timeWhy = "a time signature of several fractions";
                            else if (beats.find('+') != std::string::npos)
                                timeWhy = "composite beats " + beats + "/" + type;
                            else
                                time = std::to_string(Int(beats.c_str())) + "/" +
                                       std::to_string(Int(type.c_str()));
                        }
                    }
                } else if (name == "backup" || name == "forward") {
                    start();
                    Fraction length = Decimal(child.child_value("duration"));
                    // Durations are in divisions, so dividing by divisions gives quarters:
                    // duration 3 at 2 divisions is 3/2.
                    Fraction quarters = F(length.n * divisions.d, length.d * divisions.n);
                    cursor = cursor + (name == "backup" ? F(-quarters.n, quarters.d) : quarters);
                    // Once rounding has been absorbed, a backup or forward snaps to the nearest
                    // point within that slack. The candidates are the measure's start, the
                    // signature's end, the content's end and each started voice's end. On equal
                    // distances the first candidate found is kept.
                    if (slack.n != 0) {
                        std::vector<Fraction> points{Fraction(), nominal, content};
                        for (const auto& v : voices)
                            if (v.second.started) points.push_back(v.second.end);
                        Fraction best = cursor, nearest = slack;
                        for (Fraction point : points)
                            if (Abs(point - cursor) < nearest ||
                                (Abs(point - cursor) == nearest && best == cursor)) {
                                best = point;
                                nearest = Abs(point - cursor);
                            }
                        cursor = best;
                    }
                    // Content grows to the cursor when the cursor is past it, compared by
                    // cross-multiplication.
                    if (content.n * cursor.d < cursor.n * content.d) content = cursor;
                } else if (name == "note") {
                    start();
                    bool chord = static_cast<bool>(child.child("chord"));
                    std::string voice = Trim(child.child_value("voice"));
                    // A chord note without a voice takes the previous note's voice. Any other note
                    // without one is in voice 1.
                    if (voice.empty()) voice = chord ? lastVoice : "1";
                    Fraction onset = chord ? lastOnset : cursor;
                    bool grace = static_cast<bool>(child.child("grace"));
                    // Only notes that are neither chord members nor grace notes advance time.
                    if (!chord && !grace) {
                        Fraction written = Decimal(child.child_value("duration"));
                        written = F(written.n * divisions.d, written.d * divisions.n);
                        // One division in quarters. It is the largest rounding a note's written
                        // duration may carry.
                        const Fraction division = F(divisions.d, divisions.n);
                        const Fraction notated = NotatedLength(child);
                        Fraction length = written;
                        // At 2 divisions, a triplet eighth written as 1 division reads as 1/2. Its
                        // notated 1/3 is 1/6 away, less than a division of 1/2, so it lasts 1/3
                        // and slack grows by 1/6.
                        if (notated.n > 0 && Abs(notated - written) < division) {
                            slack = slack + Abs(notated - written);
                            length = notated;
                        }
                        cursor = cursor + length;
                        VoiceTime& time = voices[voice];
                        const bool member = static_cast<bool>(child.child("time-modification"));
                        // A note with no time modification closes any tuplet group in its voice.
                        if (!member) {
                            time.group = false;
                            time.depth = 0;
                        } else {
                            int starts = TupletMarks(child, "start");
                            // A member with no start mark still opens a group when none is open.
                            if (starts == 0 && time.depth == 0) starts = 1;
                            if (time.depth == 0) {
                                time.group = true;
                                time.groupStart = onset;
                                time.span = TupletSpan(child);
                                time.members = 0;
                            }
                            time.depth += starts;
                            // Nested tuplets have no single span, so a nested group is never
                            // snapped.
                            if (time.depth > 1) time.span = Fraction();
                            ++time.members;
                            time.depth = std::max(0, time.depth - TupletMarks(child, "stop"));
                            if (time.depth == 0 && time.group && time.span.n > 0) {
                                time.group = false;
                                const Fraction read = cursor - time.groupStart;
                                // The whole number of spans nearest to the group's length.
                                const int64_t spans =
                                    (2 * read.n * time.span.d + read.d * time.span.n) /
                                    (2 * read.d * time.span.n);
                                const Fraction target =
                                    time.groupStart + F(time.span.n * spans, time.span.d);
                                // The group's end moves to the whole spans only when there is at
                                // least one span and the end differs. It must also be less than
                                // one division per member away, so 7/6 over three members at 1/2 a
                                // division snaps back to 1.
                                if (spans >= 1 && !(target == cursor) &&
                                    Abs(target - cursor) <
                                        F(division.n * time.members, division.d)) {
                                    slack = slack + Abs(target - cursor);
                                    // Content follows only when it was at the cursor being moved.
                                    if (content == cursor) content = target;
                                    cursor = target;
                                }
                            }
                        }
                        time.started = true;
                        time.end = cursor;
                        if (content.n * cursor.d < cursor.n * content.d) content = cursor;
                    }
                    lastVoice = voice;
                    lastOnset = onset;
                    // Rests take up time but give no note fact.
                    if (child.child("rest")) continue;
                    int staff = child.child("staff") ? Int(child.child_value("staff")) : 1;
                    // A missing or out-of-range staff number falls back to the part's first staff.
                    if (staff < 1 || staff > fact.staves) staff = 1;
                    const StaffState& state = staves[static_cast<size_t>(staff - 1)];
                    NoteFact note;
                    note.part = fact.id;
                    note.measure = ordinal;
                    note.staff = fact.firstStaff + staff - 1;
                    note.voice = voice;
                    note.onset = onset;
                    note.grace = grace;
                    int letter = -1, alter = 0, octave = 0;
                    // Unpitched notes keep their display step and octave, with no transposition.
                    Interval by = state.transposition;
                    if (pugi::xml_node p = child.child("pitch")) {
                        letter = LetterOf(Trim(p.child_value("step")));
                        Fraction exact = Decimal(p.child_value("alter"));
                        // The note's time has already been counted, so skipping here drops only
                        // its fact.
                        if (exact.d != 1) continue;  // microtones: the host has no such note
                        alter = static_cast<int>(exact.n);
                        octave = Int(p.child_value("octave"));
                    } else if (pugi::xml_node u = child.child("unpitched")) {
                        letter = LetterOf(Trim(u.child_value("display-step")));
                        octave = Int(u.child_value("display-octave"));
                        by = Interval();
                    }
                    if (letter < 0) continue;
                    // Taken from the written pitch, before it moves to concert pitch.
                    note.position = Position(state.clef, letter, octave);
                    const std::string& sign = state.clef.sign;
                    note.placed = sign == "G" || sign == "F" || sign == "C";
                    Move(letter, alter, octave, by);
                    note.pitch = Name(letter, alter, octave);
                    facts.notes.push_back(note);
                }
            }
            // Covers measures with no note, backup or forward, so every measure still gets its
            // keys and time.
            start();
            fact.measures.push_back(m);
            bool implicit = std::string(measure.attribute("implicit").value()) == "yes";
            bool last = !measure.next_sibling("measure");
            Fraction shift;
            // A first or implicit measure, not the part's last, whose content is shorter than its
            // signature is read as a pickup. Its notes are shifted to end at the bar's end: one
            // quarter under 4/4 shifts by 3, so a note at 0 gets 3072 units.
            if ((ordinal == 1 || implicit) && !last && content.n > 0 &&
                content.n * nominal.d < nominal.n * content.d)
                shift = nominal - content;
            for (size_t i = firstNote; i < facts.notes.size(); ++i) {
                Fraction at = facts.notes[i].onset + shift;
                // 1024 units per quarter, floored: an onset of 1/3 gives 1024/3, floored to 341.
                int64_t units = at.n * 1024;
                facts.notes[i].hostUnits =
                    units >= 0 ? units / at.d : -((-units + at.d - 1) / at.d);
            }
        }
        // The negated diatonic steps of the first staff's transposition at the part's start: a
        // {-1, -2} staff gives 1.
        if (!first.empty()) fact.interval = -first[0].steps;
        facts.parts.push_back(fact);
    }
    return true;
}

}  // namespace facts
