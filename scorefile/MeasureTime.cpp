/*
 * Reads notated lengths and tuplet spans from MusicXML elements, and tracks the time of one
 * measure: a cursor, the furthest point reached (content), the rounding gathered so far (slack)
 * and each voice's end. Start resets all of it for a new measure. Advance moves over notes and
 * adds any gap between written and exact lengths to the slack. Landing uses that slack to snap a
 * <backup> or <forward> onto the measure's start, nominal end, content or a voice's end.
 * EndTupletGroupAt counts a tuplet group's rounding the same way.
 */
#include "scorefile/MeasureTime.h"

#include "scorefile/MusicXmlImport.h"
#include "scorefile/NoteValues.h"

namespace scorefile {

Rational NotatedLength(pugi::xml_node type, int dots, pugi::xml_node timeModification) {
    const char* begin;
    const char* end;
    TrimmedRange(type.child_value(), begin, end);
    const int32_t units = UnitsOfType(begin, static_cast<size_t>(end - begin));
    // An unknown <type> or a dot count outside 0..8 gives zero, which callers read as "no notated
    // length".
    if (units == 0 || dots < 0 || dots > 8) return Rational{};
    // Each dot adds half of what the last one added: (2^(dots+1) - 1) / 2^dots of the value.
    Rational length =
        Make(static_cast<int64_t>(units) * ((int64_t{2} << dots) - 1), int64_t{1} << dots);
    if (timeModification) {
        int actual = 0, normal = 0;
        if (!ParseInt(timeModification.child_value("actual-notes"), actual) ||
            !ParseInt(timeModification.child_value("normal-notes"), normal) || actual <= 0 ||
            normal <= 0)
            return Rational{};
        // A tuplet scales by normal/actual: in a 3-in-2 tuplet, a note of length L lasts L*2/3.
        length = Make(length.n * normal, length.d * actual);
    }
    return length;
}

Rational TupletSpan(pugi::xml_node timeModification, pugi::xml_node type) {
    int normal = 0;
    if (!ParseInt(timeModification.child_value("normal-notes"), normal) || normal <= 0)
        return Rational{};
    pugi::xml_node normalType = timeModification.child("normal-type");
    int dots = 0;
    for (pugi::xml_node dot = timeModification.child("normal-dot"); dot;
         dot = dot.next_sibling("normal-dot"))
        ++dots;
    // Without <normal-type>, the note's own type is used, and <normal-dot>s are ignored.
    const Rational value =
        NotatedLength(normalType ? normalType : type, normalType ? dots : 0, pugi::xml_node());
    return Make(value.n * normal, value.d);
}

void MeasureTime::Start(int32_t nominal) {
    cursor_ = content_ = slack_ = Rational{};
    nominal_ = Rational{nominal > 0 ? nominal : 0, 1};
    voices_.clear();
}

Rational ExactLength(Rational written, Rational notated, Rational division) {
    // The notated length wins only within one division: written 341, notated 1024/3, division 256
    // gives 1024/3.
    if (notated.n <= 0 || Equal(written, notated)) return written;
    return Compare(Abs(Sub(written, notated)), division) < 0 ? notated : written;
}

Rational MeasureTime::Advance(Rational length, Rational written) {
    if (!Equal(length, written)) slack_ = Add(slack_, Abs(Sub(written, length)));
    const Rational start = cursor_;
    MoveTo(Add(cursor_, length));
    return start;
}

Rational MeasureTime::Landing(Rational distance) const {
    const Rational plain = Add(cursor_, distance);
    if (slack_.n == 0) return plain;
    Rational best = plain, nearest = slack_;
    bool found = false;
    auto consider = [&](Rational point) {
        const Rational away = Abs(Sub(plain, point));
        // A point exactly the slack away is accepted, but a later point at the same distance never
        // replaces an earlier one, so the order below sets the preference.
        if (Compare(away, nearest) > 0 || (found && Compare(away, nearest) == 0)) return;
        best = point;
        nearest = away;
        found = true;
    };
    consider(Rational{});
    if (nominal_.n > 0) consider(nominal_);
    consider(content_);
    for (const Voice& voice : voices_)
        if (voice.started) consider(voice.end);
    return best;
}

void MeasureTime::MoveTo(Rational at) {
    cursor_ = at;
    if (Compare(cursor_, content_) > 0) content_ = cursor_;
}

void MeasureTime::EndTupletGroupAt(Rational at) {
    slack_ = Add(slack_, Abs(Sub(at, cursor_)));
    // Content that the cursor was standing at follows it, even backwards.
    if (Equal(content_, cursor_)) content_ = at;
    MoveTo(at);
}

int MeasureTime::AddVoice() {
    voices_.push_back(Voice{});
    return static_cast<int>(voices_.size()) - 1;
}

void MeasureTime::EndVoiceAt(int voice, Rational end) {
    // The voice must be an index returned by AddVoice since the last Start.
    Voice& state = voices_[static_cast<size_t>(voice)];
    state.started = true;
    state.end = end;
}

}  // namespace scorefile
