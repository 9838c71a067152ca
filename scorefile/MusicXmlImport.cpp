#include "scorefile/MusicXmlImport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>

#include "scorefile/MeasureTime.h"

namespace scorefile {

namespace {

struct KeyState {
    int fifths = 0;
    bool minor = false;
};

// The nominal duration of a time signature in duration units; 0 when it has none (senza
// misura, or numbers that do not make whole units).
int32_t TimeDuration(pugi::xml_node time) {
    if (time.child("senza-misura")) return 0;
    int64_t total = 0;
    pugi::xml_node beats = time.child("beats");
    for (; beats; beats = beats.next_sibling("beats")) {
        pugi::xml_node beatType = beats.next_sibling("beat-type");
        int type = 0;
        if (!beatType || !ParseInt(beatType.child_value(), type) || type <= 0) return 0;
        int64_t count = 0;
        std::string text = beats.child_value();
        size_t at = 0;
        while (at <= text.size()) {
            size_t plus = text.find('+', at);
            std::string part =
                text.substr(at, plus == std::string::npos ? std::string::npos : plus - at);
            int value = 0;
            if (!ParseInt(part.c_str(), value) || value < 0) return 0;
            count += value;
            if (plus == std::string::npos) break;
            at = plus + 1;
        }
        if ((count * 4096) % type != 0) return 0;
        total += count * 4096 / type;
    }
    return total > 0 && total < 0x40000000 ? static_cast<int32_t>(total) : 0;
}

// One voice of one measure while it is read.
struct VoiceState {
    std::string label;
    int staff = 1;         // staff within the part, 1-based
    int order = 0;         // order of appearance among the voices of its staff
    int clock = 0;         // the voice's number with the measure's time (its end is kept there)
    long lastStream = -2;  // stream index of its last time-carrying element
    int divisions = 0;     // the divisions of its entries (0 before the first)
    int piece = 0;         // stretch the voice is in: one more after each interruption
    int tupletDepth = 0;   // tuplets open at the voice's cursor
    // The bracketed tuplet group open at the voice's cursor: where it started, the length its
    // <time-modification> spans (0: unknown, or nested tuplets), and its members so far.
    struct TupletGroup {
        bool open = false;
        Rational start, span;
        int members = 0;
    } group;
    std::string problem;  // why it cannot be imported; empty while it can
    std::vector<ImportedEntry> entries;
    std::vector<Rational> entryDurations;  // exact durations, for chord checks

    // Starts the state of a new voice, keeping the memory of the lists and texts.
    void Reset(const std::string& newLabel, int newStaff) {
        label = newLabel;
        staff = newStaff;
        order = 0;
        clock = 0;
        lastStream = -2;
        divisions = 0;
        piece = 0;
        tupletDepth = 0;
        group = TupletGroup{};
        problem.clear();
        entries.clear();
        entryDurations.clear();
    }
};

struct PartState {
    std::string id;
    int staves = 1;
    int firstStaff = 0;  // score staff number of the part's staff 1, minus 1
    Rational divisions = Make(1, 1);
    std::string divisionsProblem;  // why the divisions in effect cannot be read; empty when fine
    std::vector<KeyState> keys;    // per staff of the part
    std::vector<int32_t> nominal;  // time signature duration per staff, 0 unknown
};

struct NoteParts;

// The elements a note's pitch was read from, for the score's attributes.
struct PitchNodes {
    pugi::xml_node step, octave, alter;
};

class Importer {
public:
    Importer(ImportedScore& score) : score_(score) {}

    void Run(pugi::xml_node root);

private:
    void ReadPart(pugi::xml_node part, PartState& state);
    void ReadMeasure(pugi::xml_node measure, int index, PartState& part);
    void ReadTimeMove(pugi::xml_node element, bool backup, const PartState& part);
    void ReadNote(pugi::xml_node note, const PartState& part);
    void FinishMeasure(pugi::xml_node measure, int index, const PartState& part);
    void MeasureProblem(const std::string& reason);
    void ReadPitch(const NoteParts& parts, const KeyState& key, VoiceState& voice, EXNOTE& note,
                   PitchNodes& nodes);
    void ReadAttributes(pugi::xml_node attributes, PartState& part);
    VoiceState* VoiceFor(const std::string& label, int staff, long stream);
    void AddEntry(VoiceState& voice, ImportedEntry entry, pugi::xml_node element, Rational start,
                  Rational length, long stream, const PartState& part);
    VoiceState* FindVoice(const std::string& label, int staff) {
        for (auto& voice : voices_)
            if (voice->label == label && (staff == 0 || voice->staff == staff)) return voice.get();
        return nullptr;
    }
    void MarkTuplet(VoiceState& voice, pugi::xml_node note, bool member, ImportedEntry& entry);
    void FollowTupletGroup(VoiceState& voice, const NoteParts& parts, int depthBefore,
                           Rational start, const PartState& part);
    void PlaceShortMeasure(pugi::xml_node measure, int index, const std::string& measureNumber,
                           Rational content, const PartState& part);
    void ReportUnseenEnds(const VoiceState& voice, const PartState& part, int index,
                          const std::string& measureNumber);
    void Reject(VoiceState& voice, const std::string& reason) {
        if (voice.problem.empty()) voice.problem = reason;
    }

    ImportedScore& score_;
    AttributeReader attributes_{score_};  // read in the same pass
    // The measure being read: its time, its number as written, how many time-carrying
    // elements came so far, the voice of the last note (for chords), and what stops it all
    // from being read.
    MeasureTime time_;
    int measureIndex_ = 0;
    std::string measureNumber_;
    long stream_ = 0;
    VoiceState* lastVoice_ = nullptr;
    std::string partId_;
    std::vector<SkippedMusic> problems_;
    std::vector<std::unique_ptr<VoiceState>> voices_;  // of the measure being read
    // Voice states of measures read before, for the voices of the next ones: their lists keep
    // their memory, so a voice's entries are not grown step by step in every measure.
    std::vector<std::unique_ptr<VoiceState>> spareVoices_;
    // Gives the measure's voice states to the spares.
    void DropVoices() {
        for (auto& voice : voices_) spareVoices_.push_back(std::move(voice));
        voices_.clear();
    }
};

// Where an element's start tag begins in the text the document was parsed from.
size_t ElementOffset(pugi::xml_node element) {
    ptrdiff_t offset = element.offset_debug();
    return offset > 0 ? static_cast<size_t>(offset) - 1 : 0;
}

// The children of a <note> the import reads, found in one pass over them.
struct NoteParts {
    pugi::xml_node grace, chord, duration, voice, staff, rest, pitch, unpitched, cue, tie,
        timeModification, type;
    int dots = 0;
    explicit NoteParts(pugi::xml_node note) {
        for (pugi::xml_node child = note.first_child(); child; child = child.next_sibling()) {
            const char* name = child.name();
            switch (name[0]) {
                case 'g':
                    if (Named(name, "grace")) grace = child;
                    break;
                case 'c':
                    if (Named(name, "chord")) chord = child;
                    if (Named(name, "cue")) cue = child;
                    break;
                case 'r':
                    if (!rest && Named(name, "rest")) rest = child;
                    break;
                case 'p':
                    if (!pitch && Named(name, "pitch")) pitch = child;
                    break;
                case 'u':
                    if (!unpitched && Named(name, "unpitched")) unpitched = child;
                    break;
                case 't':
                    if (!tie && Named(name, "tie")) tie = child;
                    if (!timeModification && Named(name, "time-modification"))
                        timeModification = child;
                    if (!type && Named(name, "type")) type = child;
                    break;
                case 'd':
                    if (!duration && Named(name, "duration")) duration = child;
                    if (Named(name, "dot")) ++dots;
                    break;
                case 'v':
                    if (!voice && Named(name, "voice")) voice = child;
                    break;
                case 's':
                    if (!staff && Named(name, "staff")) staff = child;
                    break;
                default:
                    break;
            }
        }
    }
};

int StaffOf(pugi::xml_node element, int fallback) {
    pugi::xml_node staff = ChildNamed(element, "staff");
    int value = 0;
    if (staff && ParseInt(staff.child_value(), value)) return value;
    return fallback;
}

std::string VoiceLabel(pugi::xml_node element) {
    pugi::xml_node voice = ChildNamed(element, "voice");
    if (!voice) return "";
    return Trimmed(voice.child_value());
}

void Importer::Run(pugi::xml_node root) {
    std::vector<PartState> parts;
    int measureCount = 0;
    size_t staffMeasures = 0;  // over all parts
    for (pugi::xml_node part : root.children("part")) {
        if (score_.staffCount >= kMaxStaves) {
            // Staves the host cannot number: the part stays as it is.
            SkippedMusic skipped;
            skipped.partId = part.attribute("id").value();
            skipped.reason = "the part's staves come after staff " + std::to_string(kMaxStaves) +
                             ", the last the host numbers";
            score_.skipped.push_back(skipped);
            continue;
        }
        PartState state;
        state.id = part.attribute("id").value();
        // Messages name a part by its id; one without names its place in the score.
        if (state.id.empty()) state.id = "#" + std::to_string(parts.size() + 1) + " (no id)";
        int measures = 0;
        for (pugi::xml_node measure : part.children("measure")) {
            ++measures;
            for (pugi::xml_node child = measure.first_child(); child;
                 child = child.next_sibling()) {
                const char* name = child.name();
                if (name[0] != 'a' || !Named(name, "attributes")) continue;
                int staves = 0;
                if (ParseInt(ChildNamed(child, "staves").child_value(), staves) &&
                    staves > state.staves && staves <= 64)
                    state.staves = staves;
            }
        }
        state.staves = std::min(state.staves, kMaxStaves - score_.staffCount);
        measures = std::min(measures, kMaxMeasures);
        // Notes may name a staff beyond <staves> in a broken file; they are rejected later.
        state.firstStaff = score_.staffCount;
        score_.staffCount += state.staves;
        measureCount = std::max(measureCount, measures);
        staffMeasures += static_cast<size_t>(measures) * static_cast<size_t>(state.staves);
        state.keys.assign(static_cast<size_t>(state.staves), KeyState());
        state.nominal.assign(static_cast<size_t>(state.staves), 0);
        parts.push_back(state);
    }
    score_.measureCount = measureCount;
    // Room for the layers at once: grown step by step, the list is copied whole when it
    // doubles, late in the import of a large score, with the parsed document still held, and
    // that copy makes the run's peak. About one layer to a staff's measure, room for as many
    // again for further voices (room not used is never touched, so it costs no memory); never
    // more than one layer for every 64 bytes of text (a layer's notes and its measure take
    // more): a file of many empty measures does not reserve address space out of measure.
    score_.layers.reserve(std::min(2 * staffMeasures, score_.textSize / 64 + 1));
    score_.durations.assign(static_cast<size_t>(score_.staffCount),
                            std::vector<int32_t>(static_cast<size_t>(measureCount), 0));
    for (const PartState& part : parts)
        for (int s = 0; s < part.staves; ++s) score_.staffParts.push_back(part.id);
    attributes_.Start(root);
    size_t index = 0;
    for (pugi::xml_node part : root.children("part")) {
        if (index >= parts.size()) break;
        PartState& state = parts[index++];
        attributes_.StartPart(state.id, state.firstStaff, state.staves);
        ReadPart(part, state);
        attributes_.EndPart();
    }
    // A measure that no part has, or whose duration is still unknown: a 4/4 measure.
    for (auto& staff : score_.durations)
        for (int32_t& duration : staff)
            if (duration <= 0) duration = 4096;
    attributes_.Finish(root);
}

void Importer::ReadPart(pugi::xml_node part, PartState& state) {
    int index = 0;
    long beyond = 0;
    std::string firstBeyond;
    for (pugi::xml_node measure : part.children("measure")) {
        if (index >= kMaxMeasures) {
            if (beyond++ == 0) firstBeyond = measure.attribute("number").value();
            continue;
        }
        ReadMeasure(measure, ++index, state);
    }
    if (beyond > 0) {
        SkippedMusic skipped;
        skipped.partId = state.id;
        skipped.measure = kMaxMeasures + 1;
        skipped.measureNumber = firstBeyond;
        skipped.reason = std::to_string(beyond) +
                         " measure(s) from here on: the host numbers "
                         "measures only up to " +
                         std::to_string(kMaxMeasures);
        score_.skipped.push_back(skipped);
    }
}

void Importer::ReadAttributes(pugi::xml_node attributes, PartState& part) {
    for (pugi::xml_node child : attributes.children()) {
        std::string name = child.name();
        if (name == "divisions") {
            Rational divisions;
            if (ParseDecimal(child.child_value(), divisions) && divisions.n > 0) {
                part.divisions = divisions;
                part.divisionsProblem.clear();
            } else {
                // Durations after it have no known length until readable divisions follow.
                part.divisionsProblem =
                    "<divisions> \"" + Trimmed(child.child_value()) + "\" is not a positive number";
            }
        } else if (name == "key") {
            KeyState key;
            int fifths = 0;
            if (child.child("fifths") && ParseInt(child.child("fifths").child_value(), fifths) &&
                fifths >= -7 && fifths <= 7)
                key.fifths = fifths;
            // Read as the key records read it (aeolian is minor; other modes draw as major).
            const std::string mode = Trimmed(child.child("mode").child_value());
            key.minor = mode == "minor" || mode == "aeolian";
            int number = 0;
            if (child.attribute("number") && ParseInt(child.attribute("number").value(), number)) {
                if (number >= 1 && number <= part.staves)
                    part.keys[static_cast<size_t>(number - 1)] = key;
            } else {
                for (KeyState& k : part.keys) k = key;
            }
        } else if (name == "time") {
            int32_t duration = TimeDuration(child);
            int number = 0;
            if (child.attribute("number") && ParseInt(child.attribute("number").value(), number)) {
                if (number >= 1 && number <= part.staves)
                    part.nominal[static_cast<size_t>(number - 1)] = duration;
            } else {
                for (int32_t& d : part.nominal) d = duration;
            }
        }
    }
}

VoiceState* Importer::VoiceFor(const std::string& label, int staff, long stream) {
    VoiceState* continuing = nullptr;
    for (auto& voice : voices_) {
        if (voice->label != label) continue;
        if (voice->staff == staff) return voice.get();
        if (voice->lastStream == stream - 1) continuing = voice.get();  // a note across staves
    }
    if (continuing) return continuing;
    std::unique_ptr<VoiceState> voice;
    if (spareVoices_.empty()) {
        voice = std::make_unique<VoiceState>();
    } else {
        voice = std::move(spareVoices_.back());
        spareVoices_.pop_back();
    }
    voice->Reset(label, staff);
    voice->clock = time_.AddVoice();
    for (auto& other : voices_)
        if (other->staff == staff) ++voice->order;
    voices_.push_back(std::move(voice));
    return voices_.back().get();
}

// The written length of a tuplet member: its sounding length times the ratio of its
// <time-modification> (which MusicXML gives for all the tuplets around the note at once).
Rational WrittenLength(pugi::xml_node note, Rational sounding) {
    pugi::xml_node modification = note.child("time-modification");
    int actual = 0, normal = 0;
    if (!ParseInt(modification.child_value("actual-notes"), actual) ||
        !ParseInt(modification.child_value("normal-notes"), normal) || actual <= 0 || normal <= 0)
        return sounding;
    return Make(sounding.n * actual, sounding.d * normal);
}

void Importer::AddEntry(VoiceState& voice, ImportedEntry entry, pugi::xml_node element,
                        Rational start, Rational length, long stream, const PartState& part) {
    // A voice written in several stretches (other voices, <backup>s between): its entries
    // keep the stretch they stand in, since a change may not move time across one.
    if (!voice.entries.empty() && voice.lastStream != stream - 1) ++voice.piece;
    voice.lastStream = stream;
    Rational at = start;
    Rational end = Add(start, length);
    if (!part.divisionsProblem.empty()) Reject(voice, part.divisionsProblem);
    if (length.n <= 0) Reject(voice, "a duration of 0 or less");
    if (at.n < 0) Reject(voice, "a note that starts before the measure (<backup> too long)");
    if (part.divisions.d != 1) Reject(voice, "divisions that are not a whole number");
    int divisions = part.divisions.d == 1 ? static_cast<int>(part.divisions.n) : 0;
    if (voice.divisions != 0 && voice.divisions != divisions)
        Reject(voice, "the divisions change inside the voice");
    voice.divisions = divisions;
    // A length the export writes back must be whole divisions: the entry must start on the
    // division grid of its own divisions.
    if (Whole(at) && divisions > 0 && (at.n * divisions) % 1024 != 0)
        Reject(voice, "a note that starts between divisions of the divisions in effect");
    if (!voice.entries.empty() && !Equal(time_.VoiceEnd(voice.clock), start))
        Reject(voice, "the voice's notes overlap or leave gaps");
    time_.EndVoiceAt(voice.clock, end);
    // The host gets whole units: exact times rounded down, so that neighbours still meet.
    // A tuplet member keeps its sounding position but its written duration, as the host
    // keeps tuplets.
    int64_t hostStart = Floor(at);
    int64_t hostLength = Floor(end) - hostStart;
    if (entry.tuplets > 0) {
        Rational written = WrittenLength(element, length);
        hostLength = Floor(written) > 0 ? Floor(written) : 1;
    }
    if (hostLength <= 0) Reject(voice, "a note shorter than a duration unit");
    if (hostLength > 32767) Reject(voice, "a note or rest longer than 32767 duration units");
    if (voice.problem.empty()) {
        entry.start = ExactUnits{at.n, at.d};
        entry.end = ExactUnits{end.n, end.d};
        entry.position = static_cast<int32_t>(hostStart);
        entry.duration = static_cast<int32_t>(hostLength);
        entry.divisions = divisions;
        entry.piece = voice.piece;
    }
    voice.entries.push_back(std::move(entry));
    voice.entryDurations.push_back(length);
}

// Tuplet members: entries whose sounding length differs from the written one. The host marks
// the entry on which a tuplet starts (one tuplet record per tuplet starting there); members
// are never changed by the command.
void Importer::MarkTuplet(VoiceState& voice, pugi::xml_node note, bool member,
                          ImportedEntry& entry) {
    if (!member) {
        voice.tupletDepth = 0;
        return;
    }
    int starts = 0, stops = 0;
    for (pugi::xml_node notations : note.children("notations"))
        for (pugi::xml_node tuplet : notations.children("tuplet")) {
            if (std::strcmp(tuplet.attribute("type").value(), "start") == 0) ++starts;
            if (std::strcmp(tuplet.attribute("type").value(), "stop") == 0) ++stops;
        }
    // Without brackets written, a run of members is one tuplet starting on its first note.
    bool previousMember = !voice.entries.empty() && voice.entries.back().tuplets > 0;
    if (starts == 0 && (!previousMember || voice.tupletDepth == 0)) starts = 1;
    voice.tupletDepth += starts;
    entry.tupletStarts = starts;
    entry.tuplets = std::max(1, voice.tupletDepth);
    voice.tupletDepth = std::max(0, voice.tupletDepth - stops);
}

// A bracketed group of tuplet members spans a whole number of its <time-modification>'s span
// (seven 64ths in the time of eight: 8 64ths). Exporters round its members' durations, and
// some write a member's value wrongly (one and a half 64ths as a 64th with three dots), so that
// neither the durations nor the values add up to it exactly: a group that ends within a
// division a member of a multiple of its span ends there.
void Importer::FollowTupletGroup(VoiceState& voice, const NoteParts& parts, int depthBefore,
                                 Rational start, const PartState& part) {
    VoiceState::TupletGroup& group = voice.group;
    if (!parts.timeModification) {
        group.open = false;
        return;
    }
    if (depthBefore == 0) {
        group.open = true;
        group.start = start;
        group.span = TupletSpan(parts.timeModification, parts.type);
        group.members = 0;
    }
    ++group.members;
    if (voice.tupletDepth > 1 || voice.entries.back().tupletStarts > 1)
        group.span = Rational{};  // nested tuplets: their spans are not simply added
    if (!group.open || voice.tupletDepth != 0) return;
    group.open = false;
    const Rational end = time_.VoiceEnd(voice.clock);
    if (group.span.n <= 0 || !voice.problem.empty() || !Equal(end, time_.Cursor())) return;
    // The multiple of the span nearest to the group's length as read.
    const Rational read = Sub(end, group.start);
    const int64_t spans =
        Floor(Make(2 * read.n * group.span.d + read.d * group.span.n, 2 * read.d * group.span.n));
    if (spans < 1) return;
    const Rational target = Add(group.start, Make(group.span.n * spans, group.span.d));
    const Rational off = Abs(Sub(target, end));
    const Rational division = ToUnits(Rational{1, 1}, part.divisions);
    if (off.n == 0 || Compare(off, Make(division.n * group.members, division.d)) >= 0) return;
    time_.EndTupletGroupAt(target);
    time_.EndVoiceAt(voice.clock, target);
    voice.entries.back().end = ExactUnits{target.n, target.d};
}

// A measure whose music is shorter than its time signature: a pickup, or the second part of a
// measure split by a repeat (numbered as implicit), ends on the downbeat, so its music is placed
// against the end of the measure, and the grid counts from there; any other short measure
// (the last of a piece, say) keeps its music at the start.
void Importer::PlaceShortMeasure(pugi::xml_node measure, int index,
                                 const std::string& measureNumber, Rational content,
                                 const PartState& part) {
    if (content.n <= 0) return;
    bool implicit = std::strcmp(measure.attribute("implicit").value(), "yes") == 0;
    bool last = !measure.next_sibling("measure");
    bool atEnd = (index == 1 || implicit) && !last;
    bool reported = false;
    for (auto& voice : voices_) {
        int staff = std::max(1, std::min(voice->staff, part.staves));
        int32_t nominal = part.nominal[static_cast<size_t>(staff - 1)];
        if (nominal <= 0 || Sub(Make(nominal, 1), content).n <= 0) continue;
        if (!reported) {
            ShortMeasure placed;
            placed.partId = part.id;
            placed.measure = index;
            placed.measureNumber = measureNumber;
            placed.atEnd = atEnd;
            score_.shortMeasures.push_back(placed);
            reported = true;
        }
        if (!atEnd || !voice->problem.empty()) continue;
        Rational offset = Sub(Make(nominal, 1), content);
        for (ImportedEntry& entry : voice->entries) {
            Rational start = Add(Make(entry.start.n, entry.start.d), offset);
            Rational end = Add(Make(entry.end.n, entry.end.d), offset);
            entry.start = ExactUnits{start.n, start.d};
            entry.end = ExactUnits{end.n, end.d};
            int64_t hostStart = Floor(start);
            if (entry.tuplets == 0) entry.duration = static_cast<int32_t>(Floor(end) - hostStart);
            entry.position = static_cast<int32_t>(hostStart);
        }
    }
}

// A note whose exact end lies less than a duration unit after a grid line ends on the grid as
// the host sees it, so the command passes it by: say so rather than leave it silently.
void Importer::ReportUnseenEnds(const VoiceState& voice, const PartState& part, int index,
                                const std::string& measureNumber) {
    if (!voice.problem.empty()) return;
    for (const ImportedEntry& entry : voice.entries) {
        if (entry.rest || entry.end.d == 1 || entry.tuplets > 0) continue;
        int64_t hostEnd = Floor(Make(entry.end.n, entry.end.d));
        if (hostEnd % 512 != 0) continue;
        SkippedMusic skipped;
        skipped.partId = part.id;
        skipped.measure = index;
        skipped.measureNumber = measureNumber;
        skipped.staff = part.firstStaff + std::max(1, std::min(voice.staff, part.staves));
        skipped.voice = voice.label;
        skipped.reason =
            "a note ending less than a duration unit after a grid line, which the "
            "command cannot see";
        score_.skipped.push_back(skipped);
    }
}

void Importer::MeasureProblem(const std::string& reason) {
    SkippedMusic skipped;
    skipped.partId = partId_;
    skipped.measure = measureIndex_;
    skipped.measureNumber = measureNumber_;
    skipped.reason = reason;
    problems_.push_back(skipped);
}

void Importer::ReadMeasure(pugi::xml_node measure, int index, PartState& part) {
    DropVoices();
    attributes_.StartMeasure();
    measureIndex_ = index;
    measureNumber_ = measure.attribute("number").value();
    partId_ = part.id;
    stream_ = 0;
    lastVoice_ = nullptr;
    problems_.clear();
    bool started = false;
    for (pugi::xml_node child = measure.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const char* name = child.name();
        if (name[0] == 'a' && Named(name, "attributes")) {
            ReadAttributes(child, part);
            attributes_.Attributes(child);
            continue;
        }
        const bool backup = name[0] == 'b' && Named(name, "backup");
        const bool note = !backup && name[0] == 'n' && Named(name, "note");
        if (!backup && !note && !(name[0] == 'f' && Named(name, "forward"))) continue;
        // The measure's time starts with its first note or move, under the time signature
        // then in effect (attributes at the start of the measure set it).
        if (!started) {
            int32_t nominal = 0;
            for (int32_t staffNominal : part.nominal) nominal = std::max(nominal, staffNominal);
            time_.Start(nominal);
            started = true;
        }
        if (note)
            ReadNote(child, part);
        else
            ReadTimeMove(child, backup, part);
    }
    if (!started) time_.Start(0);
    FinishMeasure(measure, index, part);
}

// A <backup> or <forward>. A <forward> without a voice that brings the cursor no further than
// where its voice already stands is a move of the cursor, as exporters write around attributes
// in the middle of a measure; one that goes further fills its voice from the voice's end with
// a hidden rest, as does a <forward> of a voice of its own from the cursor.
void Importer::ReadTimeMove(pugi::xml_node element, bool backup, const PartState& part) {
    Rational length;
    if (!ParseDecimal(ChildNamed(element, "duration").child_value(), length) || length.n < 0) {
        attributes_.MusicStarts();
        MeasureProblem(std::string("a <") + element.name() +
                       "> without a readable duration; the measure's timing after it is "
                       "unknown");
        for (auto& voice : voices_) Reject(*voice, "the measure's timing is unreadable");
        time_.MoveTo(Make(-100000000, 1));  // everything after it starts before the measure
        ++stream_;
        return;
    }
    if (length.n == 0) return;  // moves nothing
    attributes_.MusicStarts();
    ++stream_;
    const Rational written = length;  // divisions
    length = ToUnits(length, part.divisions);
    const Rational landing = time_.Landing(backup ? Rational{-length.n, length.d} : length);
    if (backup) {
        time_.MoveTo(landing);
        return;
    }
    std::string label = VoiceLabel(element);
    const bool voiced = !label.empty();
    if (!voiced) {
        // A forward without a voice belongs to the voice that continues right after it.
        for (pugi::xml_node next = element.next_sibling(); next; next = next.next_sibling()) {
            const char* nextName = next.name();
            if (Named(nextName, "backup") || Named(nextName, "forward")) break;
            if (Named(nextName, "note") && !ChildNamed(next, "grace") &&
                !ChildNamed(next, "chord")) {
                label = VoiceLabel(next);
                if (label.empty()) label = "1";
                break;
            }
        }
    }
    if (label.empty()) {  // a gap in time that no voice owns
        time_.MoveTo(landing);
        return;
    }
    const int staff = StaffOf(element, 0);
    VoiceState* voice = nullptr;
    if (staff == 0)  // the last voice of that label, on whichever staff
        for (auto& v : voices_)
            if (v->label == label) voice = v.get();
    if (!voice) voice = VoiceFor(label, staff == 0 ? 1 : staff, stream_);
    Rational start = time_.Cursor();
    if (!voiced && !voice->entries.empty()) {
        const Rational voiceEnd = time_.VoiceEnd(voice->clock);
        if (Compare(landing, voiceEnd) <= 0) {
            time_.MoveTo(landing);
            return;
        }
        if (Compare(start, voiceEnd) < 0) start = voiceEnd;
    }
    time_.MoveTo(landing);
    ImportedEntry entry;
    entry.rest = true;
    entry.hidden = true;
    // The divisions of the <forward> that are not the entry's (those before its voice's end,
    // or the rounding it lands over) stay with it whatever length the entry takes.
    const Rational own = Sub(landing, start);
    const Rational surplus =
        Sub(written, Make(own.n * part.divisions.n, own.d * part.divisions.d * 1024));
    if (Whole(surplus))
        entry.cursorDivisions = surplus.n;
    else
        Reject(*voice, "a <forward> that ends its voice's time by part of a division");
    entry.elements.push_back(ElementOffset(element));
    AddEntry(*voice, std::move(entry), element, start, own, stream_, part);
    lastVoice_ = nullptr;
}

// The note record values of a note's pitch under the key, and the elements they were read
// from; a pitch that cannot be read rejects the voice.
void Importer::ReadPitch(const NoteParts& parts, const KeyState& key, VoiceState& voice,
                         EXNOTE& note, PitchNodes& nodes) {
    // The step, octave and alteration, each the first of its name, found in one
    // pass over the pitch's children.
    if (pugi::xml_node pitch = parts.pitch) {
        for (pugi::xml_node c = pitch.first_child(); c; c = c.next_sibling()) {
            const char* name = c.name();
            if (!nodes.step && Named(name, "step"))
                nodes.step = c;
            else if (!nodes.octave && Named(name, "octave"))
                nodes.octave = c;
            else if (!nodes.alter && Named(name, "alter"))
                nodes.alter = c;
        }
    } else if (pugi::xml_node unpitched = parts.unpitched) {
        nodes.step = ChildNamed(unpitched, "display-step");
        nodes.octave = ChildNamed(unpitched, "display-octave");
    }
    const char* step;
    const char* stepEnd;
    TrimmedRange(nodes.step.child_value(), step, stepEnd);
    int octave = 0;
    int alter = 0;
    bool ok = (parts.pitch || parts.unpitched) && ParseInt(nodes.octave.child_value(), octave);
    if (nodes.alter) {
        Rational a;
        if (!ParseDecimal(nodes.alter.child_value(), a)) {
            ok = false;
        } else if (!Whole(a)) {
            Reject(voice, "microtonal alterations");
        } else {
            alter = static_cast<int>(a.n);
        }
    }
    if (!ok || stepEnd - step != 1 || step[0] < 'A' || step[0] > 'G' || octave < -5 ||
        octave > 15 || alter < -9 || alter > 9) {
        Reject(voice, "a note without a readable pitch");
    } else {
        PitchToNote(step[0], alter, octave, key.fifths, key.minor, note.displacement,
                    note.raiseLower);
    }
    for (pugi::xml_node tie = parts.tie; tie; tie = tie.next_sibling("tie"))
        if (std::strcmp(tie.attribute("type").value(), "start") == 0) note.flags |= kNoteTieFlag;
}

// A <note>: a note, chord note, rest, or grace note (which takes no time).
void Importer::ReadNote(pugi::xml_node element, const PartState& part) {
    NoteParts parts(element);
    attributes_.NoteElement(parts.staff);
    std::string label = parts.voice ? Trimmed(parts.voice.child_value()) : "";
    bool chord = static_cast<bool>(parts.chord);
    // A chord note without a voice of its own is in its chord's voice.
    if (label.empty()) label = chord && lastVoice_ ? lastVoice_->label : "1";
    int staff = 0;
    if (parts.staff && !ParseInt(parts.staff.child_value(), staff)) staff = 0;
    if (parts.grace) {
        // A grace note takes no time: it stands between its voice's last entry and the
        // next, which the command then does not join (as the host, where the grace
        // note is an entry of its own, does not). It is never changed itself.
        VoiceState* voice = chord && lastVoice_ ? lastVoice_ : FindVoice(label, staff);
        if (voice && !voice->entries.empty()) voice->entries.back().graceAfter = true;
        return;
    }
    VoiceState* voice = nullptr;
    // Its length as written and as read: the notated length where the two differ by less
    // than a division.
    Rational written, length;
    bool haveLength = ParseDecimal(parts.duration.child_value(), written);
    if (haveLength) {
        written = ToUnits(written, part.divisions);
        length = ExactLength(written, NotatedLength(parts.type, parts.dots, parts.timeModification),
                             ToUnits(Rational{1, 1}, part.divisions));
    }
    if (chord && lastVoice_ && !lastVoice_->entries.empty()) {
        voice = lastVoice_;
        if (voice->label != label) Reject(*voice, "a chord whose notes lie in different voices");
        if (!haveLength || !Equal(length, voice->entryDurations.back()))
            Reject(*voice, "a chord whose notes differ in duration");
    } else {
        if (chord) {
            MeasureProblem("a chord note without a note before it");
            return;
        }
        ++stream_;
        voice = VoiceFor(label, staff ? staff : 1, stream_);
        lastVoice_ = voice;
        if (!haveLength) {
            Reject(*voice, "a note without a duration");
            voice->lastStream = stream_;
            return;
        }
    }
    if (staff > part.staves || staff < 0) Reject(*voice, "a staff number outside the part");
    int noteStaff = staff >= 1 && staff <= part.staves ? staff : voice->staff;
    if (noteStaff < 1 || noteStaff > part.staves) noteStaff = 1;
    const KeyState& key = part.keys[static_cast<size_t>(noteStaff - 1)];

    EXNOTE note{};
    bool isRest = static_cast<bool>(parts.rest);
    PitchNodes pitch;
    if (!isRest) ReadPitch(parts, key, *voice, note, pitch);
    // A note or rest never drawn and naming no note value (as exporters write notes
    // that only sound) is given a new length by its <duration> alone.
    const bool unseen =
        !parts.type && std::strcmp(element.attribute("print-object").value(), "no") == 0;
    if (chord) {
        ImportedEntry& entry = voice->entries.back();
        entry.hidden = entry.hidden && unseen;
        if (entry.rest || isRest) {
            Reject(*voice, "a chord that mixes rests and notes");
        } else if (entry.notes.size() >= static_cast<size_t>(kMaxNotesPerEntry)) {
            Reject(*voice, "a chord of more than 12 notes");
        } else {
            note.noteID = static_cast<int16_t>(entry.notes.size() + 1);
            // The attribute reader keeps a chord's notes one after another.
            if (entry.firstNote != kNoNoteSource &&
                attributes_.NoteCount() != entry.firstNote + entry.notes.size())
                entry.firstNote = kNoNoteSource;
            if (entry.firstNote != kNoNoteSource)
                attributes_.AddNote(pitch.step, pitch.alter, pitch.octave, !parts.pitch);
            entry.notes.push_back(note);
        }
        entry.elements.push_back(ElementOffset(element));
        return;
    }
    ImportedEntry entry;
    entry.rest = isRest;
    entry.hidden = unseen;
    entry.cue = static_cast<bool>(parts.cue);
    const int depthBefore = voice->tupletDepth;
    MarkTuplet(*voice, element, static_cast<bool>(parts.timeModification), entry);
    entry.elements.push_back(ElementOffset(element));
    if (!isRest) {
        note.noteID = 1;
        entry.notes.push_back(note);
        entry.firstNote = attributes_.AddNote(pitch.step, pitch.alter, pitch.octave, !parts.pitch);
    }
    const Rational start = time_.Advance(length, written);
    AddEntry(*voice, std::move(entry), element, start, length, stream_, part);
    FollowTupletGroup(*voice, parts, depthBefore, start, part);
}

// The measure's durations, where a short measure's music goes, and its voices made layers or
// reported.
void Importer::FinishMeasure(pugi::xml_node measure, int index, const PartState& part) {
    // The measure's duration on each staff of the part: its time signature, else its content.
    const Rational end = time_.Content();
    int32_t content =
        end.n > 0 && end.n / end.d < 0x40000000 ? static_cast<int32_t>(end.n / end.d) : 0;
    for (int s = 0; s < part.staves; ++s) {
        int32_t nominal = part.nominal[static_cast<size_t>(s)];
        score_.durations[static_cast<size_t>(part.firstStaff + s)][static_cast<size_t>(index - 1)] =
            nominal > 0 ? nominal : content;
    }

    attributes_.EndMeasure();
    PlaceShortMeasure(measure, index, measureNumber_, end, part);
    for (SkippedMusic& problem : problems_) score_.skipped.push_back(problem);
    for (auto& voice : voices_) {
        if (voice->entries.empty() && voice->problem.empty()) continue;
        if (voice->staff < 1 || voice->staff > part.staves)
            Reject(*voice, "a staff number outside the part");
        if (voice->order >= kMaxLayersPerCell)
            Reject(*voice,
                   "more than " + std::to_string(kMaxLayersPerCell) + " voices on the staff");
        if (voice->problem.empty())
            score_.maxVoicesPerStaff = std::max(score_.maxVoicesPerStaff, voice->order + 1);
        ReportUnseenEnds(*voice, part, index, measureNumber_);
        int staff = part.firstStaff + std::max(1, std::min(voice->staff, part.staves));
        if (!voice->problem.empty()) {
            SkippedMusic skipped;
            skipped.partId = part.id;
            skipped.measure = index;
            skipped.measureNumber = measureNumber_;
            skipped.staff = staff;
            skipped.voice = voice->label;
            skipped.reason = voice->problem;
            score_.skipped.push_back(skipped);
            continue;
        }
        ImportedLayer layer;
        layer.staff = staff;
        layer.measure = index;
        layer.layer = voice->order;
        layer.partId = part.id;
        layer.voice = voice->label;
        layer.measureNumber = measureNumber_;
        // Moved into a list of their own size: the voice's list keeps its room for the next
        // measure, and the score keeps no room it does not use.
        layer.entries.assign(std::make_move_iterator(voice->entries.begin()),
                             std::make_move_iterator(voice->entries.end()));
        score_.layers.push_back(std::move(layer));
    }
    DropVoices();
}

}  // namespace

void PitchToNote(char step, int alter, int octave, int fifths, bool minor, int16_t& displacement,
                 int16_t& raiseLower) {
    static const int kMajorTonic[8] = {2, 6, 3, 0, 4, 1, 5, 2};  // letter index, A = 0
    static const int kMinorTonic[8] = {0, 4, 1, 5, 2, 6, 3, 0};
    int sharps = fifths > 0 ? fifths : 0;
    int flats = fifths < 0 ? -fifths : 0;
    int row = flats == 0 ? sharps % 7 : 7 - flats % 7;
    int root = minor ? kMinorTonic[row] : kMajorTonic[row];
    int rootFromC = root <= 1 ? root + 5 : root - 2;
    int letter = step - 'A';
    int letterFromC = letter <= 1 ? letter + 5 : letter - 2;
    displacement = static_cast<int16_t>(7 * (octave - 4) + letterFromC - rootFromC);
    int keyAlteration = 0;
    int sharpPlace = (2 * letter + 5) % 7;
    if (sharpPlace == 0) sharpPlace = 7;
    int flatPlace = (17 - 2 * letter) % 7;
    if (flatPlace == 0) flatPlace = 7;
    if (sharps > 0 && sharps >= sharpPlace) keyAlteration = 1;
    if (flats > 0 && flats >= flatPlace) keyAlteration = -1;
    raiseLower = static_cast<int16_t>(alter - keyAlteration);
}

void TrimmedRange(const char* text, const char*& begin, const char*& end) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // Most texts the import reads are one character ("1", "C"): nothing to trim.
    if (text[0] != '\0' && text[1] == '\0' && !blank(text[0])) {
        begin = text;
        end = text + 1;
        return;
    }
    begin = text;
    while (blank(*begin)) ++begin;
    end = begin + std::strlen(begin);
    while (end > begin && blank(end[-1])) --end;
}

std::string Trimmed(const char* text) {
    const char* begin;
    const char* end;
    TrimmedRange(text, begin, end);
    return std::string(begin, end);
}

namespace {

ImportResult Import(const std::string& text, bool inPlace, ImportedScore& score,
                    std::string& error) {
    // Text is kept in the element nodes themselves (no node of its own for <step>C</step>):
    // half the nodes for MusicXML, where most elements hold only text.
    const unsigned options = pugi::parse_default | pugi::parse_embed_pcdata;
    pugi::xml_parse_result parsed =
        inPlace ? score.xml.load_buffer_inplace(const_cast<char*>(text.data()), text.size(),
                                                options, pugi::encoding_utf8)
                : score.xml.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
    if (!parsed) {
        error = std::string("the XML does not parse: ") + parsed.description() + " at byte " +
                std::to_string(parsed.offset);
        return ImportResult::NotXml;
    }
    pugi::xml_node root = score.xml.document_element();
    std::string rootName = root.name();
    if (rootName == "score-timewise") {
        error = "timewise MusicXML scores are not supported (only partwise scores are)";
        return ImportResult::Timewise;
    }
    if (rootName != "score-partwise") {
        error =
            "not a MusicXML score (the root element is <" + rootName + ">, not <score-partwise>)";
        return ImportResult::NotMusicXml;
    }
    score.text = text.data();
    score.textSize = text.size();
    // Elements are found in the text by the parser's offsets of their names: the root must
    // stand where its offset says.
    ptrdiff_t rootOffset = root.offset_debug();
    if (rootOffset < 1 || static_cast<size_t>(rootOffset) >= text.size() ||
        text[static_cast<size_t>(rootOffset) - 1] != '<' ||
        text.compare(static_cast<size_t>(rootOffset), rootName.size(), rootName) != 0) {
        error = "cannot locate the elements in the text";
        return ImportResult::Unmappable;
    }
    Importer importer(score);
    importer.Run(root);
    if (score.staffCount == 0 || score.measureCount == 0) {
        error = "the score has no parts or no measures";
        return ImportResult::NotMusicXml;
    }
    return ImportResult::Ok;
}

}  // namespace

ImportResult ImportMusicXml(const std::string& text, ImportedScore& score, std::string& error) {
    return Import(text, false, score, error);
}

ImportResult ImportMusicXmlInPlace(std::string& text, ImportedScore& score, std::string& error) {
    return Import(text, true, score, error);
}

}  // namespace scorefile
