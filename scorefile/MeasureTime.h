// The time of one measure of one part as notation programs read it: the cursor that notes,
// <backup>s and <forward>s move, the exact length of every note and rest, and where each of
// the measure's voices has got to. All times are exact duration units (1024 to a quarter)
// from the start of the measure.
//
// Exporters round the durations of tuplet members (and of the shortest values) to whole
// divisions, so a voice can sum to a division more or less than its notes' notated lengths, and
// the <backup> after it overshoots or falls short by as much. Like the programs that read such
// files, the measure takes the notated length where a <duration> differs from it by less than a
// division, and lets a <backup> or <forward> that lands within the rounding gathered so far
// land on the point it was meant for: the measure's start or end, or a voice's end.
#pragma once

#include <cstdint>
#include <pugixml.hpp>
#include <vector>

#include "scorefile/Rational.h"

namespace scorefile {

// The notated length of a note or rest in duration units: its <type>, dots and
// <time-modification>. Zero when it names no note value it can be read from.
Rational NotatedLength(pugi::xml_node type, int dots, pugi::xml_node timeModification);

// The length a tuplet's <time-modification> spans: its normal notes of its normal type (the
// note's own <type> when it names none); zero when it cannot be read.
Rational TupletSpan(pugi::xml_node timeModification, pugi::xml_node type);

// The exact length of a note or rest: its <duration> (`written`, in units), or its notated
// length where the two differ by less than one division (`division`, in units).
Rational ExactLength(Rational written, Rational notated, Rational division);

class MeasureTime {
public:
    // A new measure whose time signature lasts `nominal` units (0: none known).
    void Start(int32_t nominal);

    Rational Cursor() const { return cursor_; }
    // The furthest the cursor has been: the measure's content.
    Rational Content() const { return content_; }

    // Takes the cursor over a note, rest or filled <forward> of exact `length`, written as
    // `written`; answers its start.
    Rational Advance(Rational length, Rational written);

    // Where a <backup> (negative `distance`) or <forward> (positive) takes the cursor: the
    // measure's start, its end (the time signature's, or the content's) or a voice's end when
    // that lies within the rounding gathered in the measure; otherwise the plain sum.
    Rational Landing(Rational distance) const;
    // Puts the cursor there (a <backup>, or a <forward> that is no voice's content).
    void MoveTo(Rational at);
    // Puts the cursor, which stands at the end of a tuplet group, where the group's span says it
    // ends: the difference is rounding, as a rounded <duration>'s is.
    void EndTupletGroupAt(Rational at);

    // The measure's voices, numbered in order of appearance from 0: where each ends so far.
    int AddVoice();
    Rational VoiceEnd(int voice) const { return voices_[static_cast<size_t>(voice)].end; }
    void EndVoiceAt(int voice, Rational end);

private:
    struct Voice {
        bool started = false;
        Rational end;
    };
    Rational cursor_, content_;
    Rational nominal_;  // 0: unknown
    Rational slack_;    // the rounding of every <duration> read in the measure, added up
    std::vector<Voice> voices_;
};

}  // namespace scorefile
