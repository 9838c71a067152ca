// A MusicXML score as the tool reads it: the parsed document, the byte spans of its elements
// in the text it was read from (for in-place export), the entries made from its notes
// (grouped by staff, measure and layer, each keeping its XML elements), and what could not be
// imported, with the reason. The document belongs to this object; xml_node handles point
// into `xml` and stay valid while the object lives; the text is the caller's.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "hostapi/EnigmaLayouts.h"
#include "scorefile/InlineVector.h"
#include "scorefile/ScoreAttributes.h"
#include "scorefile/XmlSpans.h"

namespace scorefile {

// An exact time in duration units: n / d, d > 0, reduced. MusicXML divisions need not map
// onto whole duration units; the tool keeps the exact times and gives the host whole ones.
struct ExactUnits {
    int64_t n = 0;
    int64_t d = 1;
};

// One entry of a layer: a note, a chord, a rest, or a hidden rest made from a <forward>.
struct ImportedEntry {
    uint32_t entryNumber = 0;  // the document's number, known once the document is built
    bool rest = false;
    // Never drawn and naming no note value: a <forward>, or notes or a rest with
    // print-object="no" and no <type>. A new length is written as a new <duration> alone.
    bool hidden = false;
    // Of a <forward> that begins before its voice's end: the divisions of it before the entry
    // starts, which only move the cursor and are kept when the entry's length changes.
    int64_t cursorDivisions = 0;
    bool cue = false;         // a cue note or rest: the command never changes it
    bool joined = false;      // a run of rests made one: its elements follow one another in time
    bool graceAfter = false;  // grace notes stand between it and the next entry
    int tuplets = 0;          // nesting depth of the tuplets it belongs to
    int tupletStarts = 0;     // tuplets that start on it (host tuplet records)
    int piece = 0;            // stretch of its voice between other music
    ExactUnits start, end;    // exact times in the measure, duration units
    int32_t position = 0;     // duration units from the start of the measure
    int32_t duration = 0;     // duration units (written ones for tuplet members)
    int divisions = 0;        // MusicXML divisions per quarter in effect for the entry
    int16_t clef = 0;         // index in the score's clef table (attributes.clefs)
    InlineVector<EXNOTE, 1> notes;       // the note records (none for a rest)
    uint32_t firstNote = kNoNoteSource;  // the first note's index with the AttributeReader
    // Where its elements start in the text (their '<'): the <note>s of all notes of a chord,
    // or the <forward>. Offsets, so that they outlive the parsed document.
    InlineVector<size_t, 1> elements;
};

// The entries of one voice in one measure: one layer of one cell of the document.
struct ImportedLayer {
    int staff = 0;    // 1-based, in score order over all parts
    int measure = 0;  // 1-based ordinal of the measure in its part
    int layer = 0;    // 0-based
    std::string partId;
    std::string voice;
    std::string measureNumber;  // the measure's own number attribute, for reports
    std::vector<ImportedEntry> entries;
};

// Something of the score that was not imported and so stays untouched.
struct SkippedMusic {
    std::string partId;
    int measure = 0;  // 0: the whole part
    int staff = 0;    // 0: not tied to one staff
    std::string voice;
    std::string measureNumber;  // the measure's own number attribute, for messages
    std::string reason;
};

// A measure shorter than its time signature, and where its music was placed: against the end
// of the measure (a pickup, or the rest of a measure split by a repeat) or at its start.
struct ShortMeasure {
    std::string partId;
    int measure = 0;
    std::string measureNumber;
    bool atEnd = false;
};

struct ImportedScore {
    pugi::xml_document xml;
    // The text the document was parsed from (not owned: the caller keeps it alive and
    // unchanged while the score is used); element spans are found in it on demand.
    const char* text = nullptr;
    size_t textSize = 0;

    int staffCount = 0;
    int measureCount = 0;
    // Duration of each measure per staff: durations[staff-1][measure-1], duration units.
    std::vector<std::vector<int32_t>> durations;
    std::vector<std::string> staffParts;  // part id of each staff
    std::vector<ImportedLayer> layers;
    std::vector<SkippedMusic> skipped;
    std::vector<ShortMeasure> shortMeasures;
    int maxVoicesPerStaff = 0;  // the most voices (layers) any staff of a measure needs
    // Keys, times, measure numbers, staff names and transpositions, clefs (ScoreAttributes.h).
    ScoreAttributes attributes;

    // Where an element of the document stands in the text: its start tag's '<' is found from
    // the parser's offset of its name, its end by reading the element.
    ElementSpan Span(pugi::xml_node node) const {
        ElementSpan span;
        span.name = node.name();
        ptrdiff_t offset = node.offset_debug();
        if (offset < 1 || static_cast<size_t>(offset) > textSize) return span;
        span.begin = static_cast<size_t>(offset) - 1;
        span.end = ElementEnd(text, textSize, span.begin);
        return span;
    }
};

}  // namespace scorefile
