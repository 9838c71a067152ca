#include "scorefile/ScoreAttributes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "scorefile/ImportedScore.h"
#include "scorefile/MusicXmlImport.h"

namespace scorefile {

namespace {

// The letter of a one-letter text (" C "), else 0.
char Letter(const char* text) {
    const char* begin;
    const char* end;
    TrimmedRange(text, begin, end);
    return end - begin == 1 ? *begin : 0;
}

// A whole number as MusicXML writes it (" -2 "); false for anything else or beyond +-100000.
bool ReadInt(const char* text, int& value) {
    const char* begin;
    const char* end;
    TrimmedRange(text, begin, end);
    if (begin == end || end - begin > 7) return false;
    const bool negative = *begin == '-';
    const char* at = *begin == '-' || *begin == '+' ? begin + 1 : begin;
    if (at == end) return false;
    int number = 0;
    for (; at < end; ++at) {
        if (*at < '0' || *at > '9') return false;
        number = number * 10 + (*at - '0');
    }
    value = negative ? -number : number;
    return true;
}

// Floor division and a remainder from 0 to d-1 (d positive).
int FloorDiv(int a, int d) {
    return a >= 0 ? a / d : -((-a + d - 1) / d);
}
int Mod(int a, int d) {
    return a - FloorDiv(a, d) * d;
}

// Half steps of each letter above C, letters counted from C (C = 0 ... B = 6).
const int kSemitones[7] = {0, 2, 4, 5, 7, 9, 11};

int StepFromC(char step) {
    int letter = step - 'A';  // A = 0
    return letter <= 1 ? letter + 5 : letter - 2;
}
char StepChar(int fromC) {
    return static_cast<char>('A' + (fromC + 2) % 7);
}

// The written key as the score states it, for one staff.
struct WrittenKey {
    bool traditional = true;  // false: <key-step>/<key-alter> pairs, a signature of its own
    int fifths = 0;
    std::string mode;  // as written, empty when absent
    bool readable = true;
};

// The key the host keeps for a written key under a transposition, and why it cannot hold it.
ImportedKey ConcertKey(const WrittenKey& written, const Transposition& transposition,
                       std::string& why) {
    ImportedKey key;
    if (!written.readable) {
        key.held = false;
        why = "a key whose <fifths> is not a number";
        return key;
    }
    if (!written.traditional) {
        key.held = false;
        why = "a key signature of its own (<key-step>/<key-alter>)";
        return key;
    }
    int fifths = written.fifths + KeyShift(transposition);
    const std::string& mode = written.mode;
    bool minor = mode == "minor" || mode == "aeolian";
    // "none" (music in no key) draws as its signature alone, which the host holds as a major key.
    if (!(mode.empty() || mode == "major" || mode == "ionian" || mode == "none" || minor)) {
        key.held = false;
        why = "the mode \"" + mode + "\" (the host keeps major and minor keys only)";
        return key;
    }
    if (fifths < -7 || fifths > 7) {
        key.held = false;
        why = std::to_string(fifths < 0 ? -fifths : fifths) + (fifths < 0 ? " flats" : " sharps") +
              (transposition == Transposition() ? "" : " at concert pitch") +
              " (the host keeps at most seven)";
        return key;
    }
    key.fifths = fifths;
    key.minor = minor;
    return key;
}

int ClefOffset(const std::string& sign, int line, int octaveChange) {
    // Steps from the top line (line 5) down to the clef's line, then to middle C.
    int linePosition = -(5 - line) * 2;
    int offset = -10;  // treble, also for clefs that do not place pitches (percussion, TAB)
    if (sign == "G")
        offset = linePosition - 4;
    else if (sign == "F")
        offset = linePosition + 4;
    else if (sign == "C")
        offset = linePosition;
    // A clef sounding an octave below its writing shows middle C an octave higher.
    return offset - 7 * octaveChange;
}

// One staff's attributes while a part is read.
struct StaffState {
    WrittenKey key;
    Transposition transposition;
    ImportedClef clef;
    ImportedTime time;
    bool timeKnown = false;
    bool timeHeld = true;
    std::string timeWhy;
};

// What was in effect on one staff at a measure's start.
struct StaffStart {
    ImportedKey key;
    std::string keyWhy;  // why the host cannot hold the key; empty when it can
    ImportedTime time;
    bool timeKnown = false;
    std::string timeWhy;
    bool pitched = false;  // the staff's clef places pitches (not percussion or TAB)
};

// Per part and measure: what was in effect on each staff of the part at the measure's start.
struct MeasureStart {
    std::vector<StaffStart> staves;
};

}  // namespace

// A note of an imported entry as written, and what it stands under: what the entries are
// rewritten from once the keys are known.
struct AttributeReader::NoteSource {
    size_t clefs = 0;             // the clefs in effect on the part's staves (clefSets)
    Transposition transposition;  // of the note's own staff
    char step = 0;                // 'A'..'G'; 0 when the pitch is not readable
    int alter = 0;
    int octave = 0;
    bool unpitched = false;  // a display position, which no transposition moves
};

struct AttributeReader::Part {
    std::string id;
    int firstStaff = 0;
    int staves = 0;
    std::vector<MeasureStart> measures;
    // Per staff: the last problem reported for its key and its time signature.
    std::vector<std::string> keyReported, timeReported;
};

struct AttributeReader::State {
    std::map<std::string, std::string> names;  // part names by part id
    std::vector<Part> parts;
    // The part being read: its staves' attributes, and the measure being read.
    std::vector<StaffState> staves;
    bool clefsChanged = true;  // since the last note
    int ordinal = 0;
    MeasureStart start;
    bool started = false;             // the measure's music has begun: its start is known
    Transposition noteTransposition;  // of the last note element's staff
    std::vector<NoteSource> sources;
    // Per staff of a part, the clef index in effect: each set of clefs notes stand under.
    std::vector<std::vector<int16_t>> clefSets;
};

AttributeReader::AttributeReader(ImportedScore& score)
    : score_(score), out_(score.attributes), state_(std::make_unique<State>()) {}

AttributeReader::~AttributeReader() = default;

void AttributeReader::Start(pugi::xml_node root) {
    out_ = ScoreAttributes();
    out_.clefs.push_back(ImportedClef());  // treble: what an entry without a clef stands under
    for (pugi::xml_node scorePart : root.child("part-list").children("score-part"))
        state_->names[scorePart.attribute("id").value()] =
            Trimmed(scorePart.child_value("part-name"));
    out_.staves.assign(static_cast<size_t>(score_.staffCount), ImportedStaff());
    out_.transpositions.assign(
        static_cast<size_t>(score_.staffCount),
        std::vector<Transposition>(static_cast<size_t>(score_.measureCount)));
}

void AttributeReader::StartPart(const std::string& id, int firstStaff, int staves) {
    Part part;
    part.id = id;
    part.firstStaff = firstStaff;
    part.staves = staves;
    auto name = state_->names.find(id);
    for (int s = 0; s < staves; ++s)
        out_.staves[static_cast<size_t>(firstStaff + s)].name =
            name == state_->names.end() ? "" : name->second;
    state_->parts.push_back(std::move(part));
    state_->staves.assign(static_cast<size_t>(staves), StaffState());
    state_->clefsChanged = true;  // the part's staves start under their clefs
    state_->ordinal = 0;
}

void AttributeReader::EndPart() {
    const Part& part = state_->parts.back();
    out_.parts.push_back(ImportedPart{part.id, part.firstStaff + 1, part.staves,
                                      static_cast<int>(part.measures.size())});
}

void AttributeReader::StartMeasure() {
    ++state_->ordinal;
    state_->start = MeasureStart();
    state_->started = false;
}

void AttributeReader::EndMeasure() {
    if (!state_->started) MusicStarts();
    state_->parts.back().measures.push_back(std::move(state_->start));
}

// What is in effect on each staff at the measure's start is what holds at its first music.
void AttributeReader::MusicStarts() {
    if (state_->started) return;
    state_->started = true;
    const Part& part = state_->parts.back();
    const std::vector<StaffState>& staves = state_->staves;
    const int ordinal = state_->ordinal;
    MeasureStart& start = state_->start;
    start.staves.resize(staves.size());
    for (size_t s = 0; s < staves.size(); ++s) {
        StaffStart& at = start.staves[s];
        at.key = ConcertKey(staves[s].key, staves[s].transposition, at.keyWhy);
        at.time = staves[s].time;
        at.timeKnown = staves[s].timeKnown;
        at.timeWhy = staves[s].timeWhy;
        const std::string& sign = staves[s].clef.sign;
        at.pitched = sign == "G" || sign == "F" || sign == "C";
        out_.transpositions[static_cast<size_t>(part.firstStaff) + s]
                           [static_cast<size_t>(ordinal - 1)] = staves[s].transposition;
        if (ordinal == 1)
            out_.staves[static_cast<size_t>(part.firstStaff) + s].clef = ClefIndex(staves[s].clef);
    }
}

void AttributeReader::Attributes(pugi::xml_node attributes) {
    const Part& part = state_->parts.back();
    std::vector<StaffState>& staves = state_->staves;
    const int ordinal = state_->ordinal;
    std::vector<ImportedKey> before;
    if (state_->started)
        for (const StaffState& s : staves) {
            std::string why;
            before.push_back(ConcertKey(s.key, s.transposition, why));
        }
    ReadAttributes(attributes);
    state_->clefsChanged = true;
    if (state_->started)
        for (size_t s = 0; s < staves.size(); ++s) {
            std::string why;
            if (ConcertKey(staves[s].key, staves[s].transposition, why) != before[s])
                Problem(part.id, ordinal, part.firstStaff + static_cast<int>(s) + 1,
                        "the key changes inside the measure (the host keeps one per "
                        "measure: the one at its start)");
        }
}

void AttributeReader::NoteElement(pugi::xml_node staffElement) {
    MusicStarts();
    const Part& part = state_->parts.back();
    const std::vector<StaffState>& staves = state_->staves;
    // A part of one staff puts every note on it, whatever the note says.
    int staff = 1;
    if (part.staves > 1 && staffElement && ReadInt(staffElement.child_value(), staff) &&
        (staff < 1 || staff > part.staves))
        staff = 1;
    if (state_->clefsChanged) {
        // Clefs enter the score's clef table as the first note stands under them.
        std::vector<int16_t> clefs;
        for (const StaffState& s : staves) clefs.push_back(static_cast<int16_t>(ClefIndex(s.clef)));
        if (state_->clefSets.empty() || state_->clefSets.back() != clefs)
            state_->clefSets.push_back(std::move(clefs));
        state_->clefsChanged = false;
    }
    state_->noteTransposition = staves[static_cast<size_t>(staff - 1)].transposition;
}

uint32_t AttributeReader::AddNote(pugi::xml_node step, pugi::xml_node alter, pugi::xml_node octave,
                                  bool unpitched) {
    NoteSource source;
    source.clefs = state_->clefSets.size() - 1;
    source.transposition = unpitched ? Transposition() : state_->noteTransposition;
    source.unpitched = unpitched;
    source.step = Letter(step.child_value());
    if (alter && !ReadInt(alter.child_value(), source.alter)) source.step = 0;
    if (!ReadInt(octave.child_value(), source.octave)) source.step = 0;
    state_->sources.push_back(source);
    return static_cast<uint32_t>(state_->sources.size() - 1);
}

uint32_t AttributeReader::NoteCount() const {
    return static_cast<uint32_t>(state_->sources.size());
}

void AttributeReader::Finish(pugi::xml_node root) {
    ChooseKeysAndTimes();
    ReadNumbers(root);
    for (size_t s = 0; s < out_.staves.size(); ++s) {
        ImportedStaff& staff = out_.staves[s];
        if (!out_.transpositions[s].empty()) staff.transposition = out_.transpositions[s][0];
        staff.interval = -staff.transposition.diatonic;
        staff.alteration = -KeyShift(staff.transposition);
        for (size_t m = 1; m < out_.transpositions[s].size(); ++m)
            if (out_.transpositions[s][m] != staff.transposition) {
                Problem(score_.staffParts[s], static_cast<int>(m + 1), static_cast<int>(s + 1),
                        "the transposition changes (the host keeps one per staff: its first)");
                break;
            }
    }
    RewriteEntries();
}

int AttributeReader::ClefIndex(const ImportedClef& clef) {
    for (size_t i = 0; i < out_.clefs.size(); ++i)
        if (out_.clefs[i] == clef) return static_cast<int>(i);
    out_.clefs.push_back(clef);
    return static_cast<int>(out_.clefs.size() - 1);
}

void AttributeReader::ReadAttributes(pugi::xml_node attributes) {
    const Part& part = state_->parts.back();
    const int measure = state_->ordinal;
    std::vector<StaffState>& staves = state_->staves;
    // The staves an element with an optional number attribute applies to.
    auto each = [&](pugi::xml_node element, auto apply) {
        int number = 0;
        if (element.attribute("number")) {
            if (ReadInt(element.attribute("number").value(), number) && number >= 1 &&
                number <= part.staves)
                apply(staves[static_cast<size_t>(number - 1)]);
            return;
        }
        for (StaffState& staff : staves) apply(staff);
    };
    for (pugi::xml_node child : attributes.children()) {
        std::string name = child.name();
        if (name == "key") {
            WrittenKey key;
            if (child.child("fifths")) {
                key.readable = ReadInt(child.child_value("fifths"), key.fifths);
                key.mode = Trimmed(child.child_value("mode"));
            } else {
                key.traditional = false;
            }
            each(child, [&](StaffState& staff) { staff.key = key; });
        } else if (name == "transpose") {
            Transposition t;
            int diatonic = 0, chromatic = 0, octaves = 0;
            bool ok = ReadInt(child.child_value("chromatic"), chromatic);
            if (child.child("diatonic"))
                ok = ok && ReadInt(child.child_value("diatonic"), diatonic);
            if (child.child("octave-change"))
                ok = ok && ReadInt(child.child_value("octave-change"), octaves);
            if (!ok || octaves < -10 || octaves > 10 || diatonic < -100 || diatonic > 100 ||
                chromatic < -200 || chromatic > 200) {
                Problem(part.id, measure, 0,
                        "a <transpose> that is not readable: read as no transposition");
            } else {
                t.diatonic = diatonic + 7 * octaves;
                t.chromatic = chromatic + 12 * octaves;
            }
            each(child, [&](StaffState& staff) { staff.transposition = t; });
        } else if (name == "clef") {
            ImportedClef clef;
            clef.sign = Trimmed(child.child_value("sign"));
            int line = 0, octave = 0;
            bool hasLine = ReadInt(child.child_value("line"), line) && line >= 1 && line <= 5;
            if (clef.sign == "G")
                clef.line = hasLine ? line : 2;
            else if (clef.sign == "F")
                clef.line = hasLine ? line : 4;
            else if (clef.sign == "C")
                clef.line = hasLine ? line : 3;
            else
                clef.line = hasLine ? line : 3;
            if (child.child("clef-octave-change") &&
                ReadInt(child.child_value("clef-octave-change"), octave) && octave >= -4 &&
                octave <= 4)
                clef.octaveChange = octave;
            clef.offset = ClefOffset(clef.sign, clef.line, clef.octaveChange);
            each(child, [&](StaffState& staff) { staff.clef = clef; });
        } else if (name == "time") {
            ImportedTime time;
            std::string why;
            int pairs = 0;
            int64_t beats = 0;
            int beatType = 0;
            bool readable = true, composite = false;
            for (pugi::xml_node b = child.child("beats"); b; b = b.next_sibling("beats")) {
                ++pairs;
                std::string text = Trimmed(b.child_value());
                composite = composite || text.find('+') != std::string::npos;
                size_t at = 0;
                while (at <= text.size()) {
                    size_t plus = text.find('+', at);
                    int value = 0;
                    if (!ReadInt(text.substr(at, plus == std::string::npos ? std::string::npos
                                                                           : plus - at)
                                     .c_str(),
                                 value) ||
                        value < 0)
                        readable = false;
                    beats += value;
                    if (plus == std::string::npos) break;
                    at = plus + 1;
                }
                pugi::xml_node type = b.next_sibling("beat-type");
                if (!type || !ReadInt(type.child_value(), beatType)) readable = false;
            }
            if (child.child("senza-misura")) {
                why = "a measure without time signature (senza misura)";
            } else if (pairs != 1) {
                why = pairs == 0 ? "a time signature without beats"
                                 : "a time signature of several fractions (the host keeps one)";
            } else if (!readable || beatType <= 0 || 4096 % beatType != 0 || beats <= 0 ||
                       beats > 32767) {
                why = "a time signature whose beat is not a whole number of duration units";
            } else {
                time.beats = static_cast<int>(beats);
                time.beatDuration = 4096 / beatType;
                if (composite) why = "composite beats, kept as their sum";
            }
            each(child, [&](StaffState& staff) {
                staff.time = time;
                staff.timeKnown = true;
                staff.timeWhy = why;
            });
        }
    }
}

void AttributeReader::ChooseKeysAndTimes() {
    size_t measures = static_cast<size_t>(score_.measureCount);
    out_.keys.assign(measures, ImportedKey());
    out_.times.assign(measures, ImportedTime());
    for (size_t m = 0; m < measures; ++m) {
        // The key most pitched staves hold (the earliest staff's on a tie). Keys the host
        // cannot hold count only where no pitched staff holds one, and staves that place no
        // pitches only where no staff does.
        struct Vote {
            ImportedKey key;
            int count;
            std::string why;
        };
        std::vector<Vote> votes;
        for (int pass = 0; pass < 3 && votes.empty(); ++pass)
            for (const Part& part : state_->parts) {
                if (m >= part.measures.size()) continue;
                const MeasureStart& start = part.measures[m];
                for (const StaffStart& staff : start.staves) {
                    if (pass < 2 && !staff.pitched) continue;
                    if (pass == 0 && !staff.key.held) continue;
                    auto found = std::find_if(votes.begin(), votes.end(),
                                              [&](const Vote& v) { return v.key == staff.key; });
                    if (found == votes.end())
                        votes.push_back(Vote{staff.key, 1, staff.keyWhy});
                    else
                        ++found->count;
                }
            }
        const Vote* chosen = nullptr;
        for (const Vote& v : votes)
            if (!chosen || v.count > chosen->count) chosen = &v;
        if (chosen) out_.keys[m] = chosen->key;
        // The time of the first staff that states one; 4/4 measures of no time stay unknown.
        const ImportedTime* time = nullptr;
        for (const Part& part : state_->parts) {
            if (m >= part.measures.size()) continue;
            const MeasureStart& start = part.measures[m];
            for (size_t s = 0; s < start.staves.size() && !time; ++s)
                if (start.staves[s].timeKnown) time = &start.staves[s].time;
        }
        if (time) out_.times[m] = *time;
        bool anyTime = time != nullptr;

        int ordinal = static_cast<int>(m + 1);
        for (Part& part : state_->parts) {
            if (m >= part.measures.size()) continue;
            const MeasureStart& start = part.measures[m];
            part.keyReported.resize(start.staves.size());
            part.timeReported.resize(start.staves.size());
            for (size_t s = 0; s < start.staves.size(); ++s) {
                const StaffStart& at = start.staves[s];
                int staff = part.firstStaff + static_cast<int>(s) + 1;
                std::string key, time;
                if (!at.key.held)
                    key = "a key the host cannot hold: " + at.keyWhy + "; its notes are not named";
                else if (at.key != out_.keys[m])
                    key =
                        "the staff's concert key differs from the other staves' (the host "
                        "keeps one key per measure)";
                if (!at.timeWhy.empty())
                    time = at.timeWhy;
                else if (at.timeKnown && anyTime && !(at.time == out_.times[m]))
                    time =
                        "the staff's time signature differs from the other staves' (the "
                        "host keeps one time signature per measure)";
                // A reason is given where it starts, not again on every measure after it.
                if (!key.empty() && key != part.keyReported[s])
                    Problem(part.id, ordinal, staff, key);
                if (!time.empty() && time != part.timeReported[s])
                    Problem(part.id, ordinal, staff, time);
                part.keyReported[s] = key;
                part.timeReported[s] = time;
            }
        }
    }
}

void AttributeReader::ReadNumbers(pugi::xml_node root) {
    // The first part's numbers number the measures: the host keeps one numbering.
    std::vector<std::string> numbers;
    pugi::xml_node first = root.child("part");
    for (pugi::xml_node measure : first.children("measure")) {
        if (numbers.size() >= static_cast<size_t>(score_.measureCount)) break;
        numbers.push_back(Trimmed(measure.attribute("number").value()));
    }
    std::vector<int> unshown;
    out_.numberRegions = MakeNumberRegions(numbers, unshown);
    std::string id = state_->parts.empty() ? "" : state_->parts[0].id;
    for (int measure : unshown)
        Problem(id, measure, 0,
                "the measure number \"" + numbers[static_cast<size_t>(measure - 1)] +
                    "\" cannot be shown (empty, or a prefix or suffix over 23 bytes, or beyond "
                    "the host's numbers): the measure shows its place");
    for (size_t p = 1; p < state_->parts.size(); ++p) {
        pugi::xml_node part = root.child("part");
        for (size_t skip = 0; skip < p; ++skip) part = part.next_sibling("part");
        int ordinal = 0;
        for (pugi::xml_node measure : part.children("measure")) {
            if (ordinal >= score_.measureCount) break;
            ++ordinal;
            std::string own = Trimmed(measure.attribute("number").value());
            if (static_cast<size_t>(ordinal) <= numbers.size() &&
                own != numbers[static_cast<size_t>(ordinal - 1)]) {
                Problem(state_->parts[p].id, ordinal, 0,
                        "the measure is numbered \"" + own + "\" where the first part has \"" +
                            numbers[static_cast<size_t>(ordinal - 1)] +
                            "\" (the host keeps one numbering)");
                break;
            }
        }
    }
}

void AttributeReader::RewriteEntries() {
    // The part's first staff of each score staff, to find a staff's place in its part.
    std::vector<int> partFirst(static_cast<size_t>(score_.staffCount), 0);
    for (const Part& part : state_->parts)
        for (int s = 0; s < part.staves; ++s)
            partFirst[static_cast<size_t>(part.firstStaff + s)] = part.firstStaff;
    const std::vector<NoteSource>& sources = state_->sources;
    for (ImportedLayer& layer : score_.layers) {
        size_t inPart =
            static_cast<size_t>(layer.staff - 1 - partFirst[static_cast<size_t>(layer.staff - 1)]);
        size_t measure = static_cast<size_t>(layer.measure - 1);
        const ImportedKey& key = out_.keys[measure];
        for (ImportedEntry& entry : layer.entries) {
            if (entry.rest || entry.notes.size() != entry.elements.size() ||
                entry.firstNote == kNoNoteSource ||
                entry.firstNote + entry.notes.size() > sources.size())
                continue;
            for (size_t n = 0; n < entry.notes.size(); ++n) {
                const NoteSource& source = sources[entry.firstNote + n];
                // The entry stands on its layer's staff, whatever staff a note names.
                const std::vector<int16_t>& clefs = state_->clefSets[source.clefs];
                if (n == 0 && inPart < clefs.size()) entry.clef = clefs[inPart];
                char step = source.step;
                int alter = source.alter, octave = source.octave;
                if (step < 'A' || step > 'G') continue;  // the import kept its written pitch
                TransposePitch(step, alter, octave, source.transposition);
                EXNOTE& note = entry.notes[n];
                if (key.held) {
                    PitchToNote(step, alter, octave, key.fifths, key.minor, note.displacement,
                                note.raiseLower);
                } else {
                    // A key the framework does not name: steps from C, alterations as written.
                    note.displacement = static_cast<int16_t>(7 * (octave - 4) + StepFromC(step));
                    note.raiseLower = static_cast<int16_t>(alter);
                }
            }
        }
    }
}

namespace {

// The digits of a measure number: the first run of digits, a minus sign right before it
// counting when it opens the text. False when the text has no digits.
bool SplitNumber(const std::string& text, std::string& prefix, long& number, std::string& suffix) {
    size_t begin = text.find_first_of("0123456789");
    if (begin == std::string::npos) return false;
    size_t end = text.find_first_not_of("0123456789", begin);
    if (end == std::string::npos) end = text.size();
    // Leading zeros are shown by the prefix: the digits show none.
    while (begin + 1 < end && text[begin] == '0') ++begin;
    bool negative = begin == 1 && text[0] == '-';
    if (end - begin > 6) return false;
    number = std::atol(text.substr(begin, end - begin).c_str());
    if (negative) {
        number = -number;
        begin = 0;
    }
    prefix = text.substr(0, begin);
    suffix = text.substr(end);
    return true;
}

}  // namespace

uint16_t KeyValue(const ImportedKey& key) {
    if (!key.held) return kUnheldKeyValue;
    return static_cast<uint16_t>((key.minor ? 0x0100 : 0) | (key.fifths & 0xFF));
}

int KeyShift(const Transposition& t) {
    // A fifth is 4 steps and 7 half steps: f fifths make 7f half steps less 12 octaves, and
    // the octaves follow from the steps.
    return 7 * t.chromatic - 12 * t.diatonic;
}

void TransposePitch(char& step, int& alter, int& octave, const Transposition& t) {
    int fromC = StepFromC(step);
    int diatonic = 7 * octave + fromC + t.diatonic;
    int semitones = 12 * octave + kSemitones[fromC] + alter + t.chromatic;
    int newOctave = FloorDiv(diatonic, 7);
    int newFromC = Mod(diatonic, 7);
    step = StepChar(newFromC);
    octave = newOctave;
    alter = semitones - (12 * newOctave + kSemitones[newFromC]);
}

std::vector<ImportedNumberRegion> MakeNumberRegions(const std::vector<std::string>& numbers,
                                                    std::vector<int>& unshown) {
    const size_t kFieldBytes = 23;  // the host's prefix and suffix hold 24 bytes with the NUL
    std::vector<ImportedNumberRegion> regions;
    for (size_t i = 0; i < numbers.size(); ++i) {
        int measure = static_cast<int>(i + 1);
        const std::string& text = numbers[i];
        ImportedNumberRegion region;
        region.startMeasure = region.endMeasure = measure;
        long number = 0;
        if (SplitNumber(text, region.prefix, number, region.suffix)) {
            region.startNumber = static_cast<int>(number);
        } else if (!text.empty()) {
            // No digits: the text is its prefix and its last byte, the region's only digit.
            region.prefix = text.substr(0, text.size() - 1);
            region.startChar = text.back();
            if (region.startChar == 0) region.startChar = ' ';
        } else {
            unshown.push_back(measure);
            continue;
        }
        if (region.prefix.size() > kFieldBytes || region.suffix.size() > kFieldBytes ||
            region.startNumber < -32766 || region.startNumber > 32767) {
            unshown.push_back(measure);
            continue;
        }
        ImportedNumberRegion* last = regions.empty() ? nullptr : &regions.back();
        bool plain = region.startChar == 0 && region.prefix.empty() && region.suffix.empty();
        if (plain && last && last->startChar == 0 && last->prefix.empty() && last->suffix.empty() &&
            last->endMeasure == measure - 1 &&
            last->startNumber + (measure - last->startMeasure) == region.startNumber) {
            last->endMeasure = measure;
            continue;
        }
        regions.push_back(region);
    }
    return regions;
}

}  // namespace scorefile
