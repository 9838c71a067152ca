/*
 * Parses a partwise MusicXML text with pugixml into one list of events for each part, measure and
 * voice, timed in quarter notes. Three checks then read one such list: Sounding joins tied notes
 * into sounding spans, BeamProblems checks beam groups level by level, and UnmatchedTies counts
 * ties with no partner. While reading, a cursor moves through each measure: notes and <forward>
 * move it on and <backup> moves it back. Divisions carry over from one measure to the next within
 * a part. A <chord> note joins the last event stored in the same measure.
 */
#include "ScoreReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <sstream>

namespace corpus {

namespace {

using testsupport::Decimal;
using testsupport::Trim;

// Beams, tuplet brackets and, for notes the tool must never change, the printed element.
void AddNotations(pugi::xml_node note, Event& event) {
    // An absent or non-positive beam number reads as level 1 (atoi gives 0 for an empty value).
    // Levels above 8 are dropped, which matches the 8 levels BeamProblems scans. Growing the
    // vector leaves any skipped lower level as "", meaning no beam.
    for (pugi::xml_node beam : note.children("beam")) {
        int level = std::atoi(beam.attribute("number").value());
        if (level <= 0) level = 1;
        if (level > 8) continue;
        if (event.beams.size() < static_cast<size_t>(level)) event.beams.resize(level);
        // Only the first value per level is kept. For a chord, the first note's "begin" at level 1
        // stays even if a later note says otherwise, but a level the first note lacked is filled
        // from a later note.
        if (event.beams[level - 1].empty()) event.beams[level - 1] = Trim(beam.child_value());
    }
    for (pugi::xml_node notations : note.children("notations"))
        for (pugi::xml_node tuplet : notations.children("tuplet")) {
            // Runs once per note of a chord, so a chord's counts are the sum over its notes.
            if (std::strcmp(tuplet.attribute("type").value(), "start") == 0) ++event.tupletStarts;
            if (std::strcmp(tuplet.attribute("type").value(), "stop") == 0) ++event.tupletStops;
        }
    // The whole note element is written raw, with no indentation, and appended. A chord's grace,
    // cue or tuplet notes therefore join into one string that can be compared exactly.
    if (note.child("grace") || note.child("cue") || note.child("time-modification")) {
        std::ostringstream printed;
        note.print(printed, "", pugi::format_raw);
        event.content += printed.str();
    }
}

}  // namespace

// Returns false with the parser's message on malformed XML, or "not partwise" for any other root.
// Events are appended to score.voices, so reading into a Score that already holds events adds to
// them.
bool ReadScore(const std::string& bytes, Score& score, std::string& error) {
    pugi::xml_document doc;
    pugi::xml_parse_result result = doc.load_buffer(bytes.data(), bytes.size());
    if (!result) {
        error = result.description();
        return false;
    }
    pugi::xml_node root = doc.child("score-partwise");
    if (!root) {
        error = "not partwise";
        return false;
    }
    for (pugi::xml_node part : root.children("part")) {
        std::string id = part.attribute("id").value();
        // Defaults to 1 until an <attributes> gives divisions. It is declared outside the measure
        // loop, so it carries across measures but restarts for each part.
        Fraction divisions = F(1, 1);
        int ordinal = 0;
        for (pugi::xml_node measure : part.children("measure")) {
            // Counts <measure> elements from 1 and ignores their number attribute, so
            // VoiceKey::measure is a position.
            ++ordinal;
            // Restarts for each measure, so every Event::start is measured from the start of its
            // measure.
            Fraction cursor;
            // Reset per measure: a <chord> note with no earlier note in the measure becomes its
            // own event.
            std::vector<Event>* lastVoice = nullptr;
            for (pugi::xml_node child : measure.children()) {
                std::string name = child.name();
                if (name == "attributes") {
                    if (child.child("divisions"))
                        divisions = Decimal(child.child_value("divisions"));
                } else if (name == "backup" || name == "forward") {
                    Fraction length = Decimal(child.child_value("duration"));
                    // Divides the duration by divisions. Example: divisions 4 and duration 6 give
                    // F(6*1, 1*4), that is 6/4, or one and a half quarters.
                    Fraction quarters = F(length.n * divisions.d, length.d * divisions.n);
                    if (name == "backup") {
                        // A backup only moves the cursor back. It makes no event, and it does not
                        // reset lastVoice.
                        cursor = cursor - quarters;
                        continue;
                    }
                    // A <forward> with a voice becomes a rest in that voice, so the gap shows in
                    // its timeline. Without a voice it only moves the cursor.
                    std::string voice = Trim(child.child_value("voice"));
                    if (!voice.empty()) {
                        Event rest;
                        rest.start = cursor;
                        rest.duration = quarters;
                        rest.rest = true;
                        score.voices[VoiceKey{id, ordinal, voice}].push_back(rest);
                    }
                    cursor = cursor + quarters;
                } else if (name == "note") {
                    std::string voice = Trim(child.child_value("voice"));
                    // A note without a voice goes to voice "1".
                    if (voice.empty()) voice = "1";
                    std::string pitch;
                    if (pugi::xml_node p = child.child("pitch")) {
                        // Builds step/alter/octave. For example, C sharp 4 gives "C/1/4" and C
                        // natural gives "C//4", because a missing alter reads as empty. Unpitched
                        // notes give "u" plus display step and octave, such as "uE4". Rests keep
                        // an empty pitch.
                        pitch = Trim(p.child_value("step")) + "/" + Trim(p.child_value("alter")) +
                                "/" + Trim(p.child_value("octave"));
                    } else if (pugi::xml_node u = child.child("unpitched")) {
                        pitch = "u" + Trim(u.child_value("display-step")) +
                                Trim(u.child_value("display-octave"));
                    }
                    bool tieStart = false, tieStop = false;
                    // A note can carry both tie types; each is ORed in separately.
                    for (pugi::xml_node tie : child.children("tie")) {
                        tieStart |= std::strcmp(tie.attribute("type").value(), "start") == 0;
                        tieStop |= std::strcmp(tie.attribute("type").value(), "stop") == 0;
                    }
                    bool rest = static_cast<bool>(child.child("rest"));
                    // A chord note adds only its pitch, ties and notations to the last stored
                    // event, whatever voice it names. It takes no time, so the cursor stays where
                    // the chord's first note left it.
                    if (child.child("chord") && lastVoice && !lastVoice->empty()) {
                        Event& chord = lastVoice->back();
                        chord.pitches.push_back(pitch);
                        chord.tieStart.push_back(tieStart);
                        chord.tieStop.push_back(tieStop);
                        AddNotations(child, chord);
                        continue;
                    }
                    Event event;
                    event.cue = static_cast<bool>(child.child("cue"));
                    event.tuplet = static_cast<bool>(child.child("time-modification"));
                    AddNotations(child, event);
                    event.rest = rest;
                    event.grace = static_cast<bool>(child.child("grace"));
                    event.start = cursor;
                    // Grace notes take no time. Their duration keeps its default and the cursor
                    // does not move, so they share a start with the note that follows.
                    if (!event.grace) {
                        Fraction length = Decimal(child.child_value("duration"));
                        event.duration = F(length.n * divisions.d, length.d * divisions.n);
                        cursor = cursor + event.duration;
                    }
                    // Rests get no pitches, so pitches, tieStart and tieStop always grow together
                    // and stay the same length.
                    if (!rest) {
                        event.pitches.push_back(pitch);
                        event.tieStart.push_back(tieStart);
                        event.tieStop.push_back(tieStop);
                    }
                    // operator[] creates the voice on first use. The pointer stays valid because
                    // std::map never moves its nodes on insertion.
                    lastVoice = &score.voices[VoiceKey{id, ordinal, voice}];
                    lastVoice->push_back(event);
                }
            }
        }
    }
    return true;
}

// A tie stop extends the first earlier note of the same pitch that ends exactly where this event
// starts. Example: C at 0 for 1 quarter, then a tied C at 1 for 2 quarters, gives one note from 0
// to 3. Grace pitches get the suffix "/grace", so they never join ordinary notes.
std::vector<SoundingNote> Sounding(const std::vector<Event>& events) {
    std::vector<SoundingNote> notes;
    for (const Event& event : events) {
        if (event.rest) continue;
        for (size_t i = 0; i < event.pitches.size(); ++i) {
            bool continued = false;
            if (event.tieStop[i] && !event.grace) {
                for (SoundingNote& note : notes) {
                    if (note.pitch == event.pitches[i] && note.end == event.start) {
                        note.end = event.start + event.duration;
                        continued = true;
                        break;
                    }
                }
            }
            if (!continued)
                notes.push_back(SoundingNote{event.pitches[i] + (event.grace ? "/grace" : ""),
                                             event.start, event.start + event.duration});
        }
    }
    // Sorted by start, then by pitch text. std::sort is not stable, so the order of equal entries
    // is unspecified.
    std::sort(notes.begin(), notes.end(), [](const SoundingNote& a, const SoundingNote& b) {
        if (!(a.start == b.start)) return a.start < b.start;
        return a.pitch < b.pitch;
    });
    return notes;
}

}  // namespace corpus

namespace corpus {

// Scans each level on its own. Problems are joined as "...; " and the result is empty when every
// group is whole. An event with fewer beam entries reads "" at the missing levels. Only level 1
// reports an unbeamed note inside a group; rests are allowed there. Example: level-1 values begin,
// "", end give "level 1 event 1: a note without a beam inside a group; ".
std::string BeamProblems(const std::vector<Event>& events) {
    std::string problems;
    for (size_t level = 1; level <= 8; ++level) {
        bool open = false;
        size_t count = 0;
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i].grace) continue;  // grace notes beam among themselves
            std::string value = events[i].beams.size() >= level ? events[i].beams[level - 1] : "";
            // The index counts grace events too, because it is the position in the vector.
            std::string at = "level " + std::to_string(level) + " event " + std::to_string(i);
            if (value == "begin") {
                if (open) problems += at + ": begin inside a group; ";
                open = true;
                count = 1;
            } else if (value == "continue") {
                if (!open) problems += at + ": continue outside a group; ";
                ++count;
            } else if (value == "end") {
                if (!open) problems += at + ": end outside a group; ";
                open = false;
            } else if (open && level == 1 && !events[i].rest) {
                problems += at + ": a note without a beam inside a group; ";
            }
        }
        // Reported once per level after the scan.
        if (open) problems += "level " + std::to_string(level) + ": a group left open; ";
    }
    return problems;
}

// A start counts as unmatched only if a later non-grace event holds at least one pitch but no
// matching stop. A start in the last pitched event of the measure is treated as a tie across the
// barline and not counted. Stops are checked the same way looking backwards. Example: [C start],
// [D] gives 1; [C start] alone gives 0.
int UnmatchedTies(const std::vector<Event>& events) {
    int unmatched = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        for (size_t p = 0; p < events[i].pitches.size(); ++p) {
            const std::string& pitch = events[i].pitches[p];
            if (events[i].tieStart[p]) {
                bool found = false, later = false;
                for (size_t j = i + 1; j < events.size() && !found; ++j) {
                    if (events[j].grace) continue;
                    for (size_t q = 0; q < events[j].pitches.size(); ++q) {
                        // Rest events have no pitches, so they never set `later` or `earlier`.
                        later = true;
                        if (events[j].pitches[q] == pitch && events[j].tieStop[q]) found = true;
                    }
                }
                if (!found && later) ++unmatched;
            }
            if (events[i].tieStop[p]) {
                bool found = false, earlier = false;
                for (size_t j = 0; j < i && !found; ++j) {
                    if (events[j].grace) continue;
                    for (size_t q = 0; q < events[j].pitches.size(); ++q) {
                        earlier = true;
                        if (events[j].pitches[q] == pitch && events[j].tieStart[q]) found = true;
                    }
                }
                if (!found && earlier) ++unmatched;
            }
        }
    }
    return unmatched;
}

}  // namespace corpus
