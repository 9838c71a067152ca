// The compact cell notation of CellText.h: parsing into entry records and rendering back.
#include "refhost/CellText.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace refhost {

namespace {

// Reads a signed decimal number at text[*at]; false when there is none or it does not fit.
bool ReadNumber(const std::string& text, size_t* at, long long low, long long high,
                long long* value) {
    // strtoll skips leading blanks and accepts a sign, but tokens come from splitting on
    // whitespace, so only a sign can come before the digits.
    const char* start = text.c_str() + *at;
    char* end = nullptr;
    // Cleared so that only this call can set ERANGE on overflow. On failure, *at and *value are
    // left as they were.
    errno = 0;
    long long parsed = std::strtoll(start, &end, 10);
    if (end == start || errno != 0 || parsed < low || parsed > high) return false;
    *at += static_cast<size_t>(end - start);
    *value = parsed;
    return true;
}

// Fills *entry from one token: position, then ':' and duration, then suffixes. The loop accepts
// the suffixes in any order, each at most once. The record is zeroed first, so every field the
// notation does not set is 0.
bool ParseToken(const std::string& token, EXENTRY* entry, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = "\"" + token + "\": " + why;
        return false;
    };
    std::memset(entry, 0, sizeof *entry);
    if (token.empty() || (token[0] != 'N' && token[0] != 'R')) return fail("starts with N or R");
    bool note = token[0] == 'N';
    size_t at = 1;
    long long position = 0, duration = 0;
    if (!ReadNumber(token, &at, INT32_MIN, INT32_MAX, &position))
        return fail("needs a measure position");
    if (at >= token.size() || token[at] != ':') return fail("needs ':' before the duration");
    ++at;
    if (!ReadNumber(token, &at, INT16_MIN, INT16_MAX, &duration))
        return fail("needs a 16-bit duration");
    // A note without x is a single note; a rest keeps 0 notes.
    long long notes = note ? 1 : 0, displacement = 0, number = 0;
    bool tuplet = false, tied = false, seenX = false, seenAt = false, seenNumber = false;
    while (at < token.size()) {
        char suffix = token[at++];
        // x, @ and ~ are taken only by notes; on a rest they fall through to the unknown-suffix
        // failure.
        if (suffix == 'x' && note && !seenX) {
            seenX = true;
            if (!ReadNumber(token, &at, 0, kMaxNotesPerEntry, &notes))
                return fail("x takes a note count 0..12");
        } else if (suffix == '@' && note && !seenAt) {
            seenAt = true;
            if (!ReadNumber(token, &at, INT16_MIN, INT16_MAX, &displacement))
                return fail("@ takes a displacement");
        } else if (suffix == 't' && !tuplet) {
            tuplet = true;
        } else if (suffix == '~' && note && !tied) {
            tied = true;
        } else if (suffix == '#' && !seenNumber) {
            seenNumber = true;
            // Range 1 to UINT32_MAX: #0 is refused, since 0 means the entry has no number.
            if (!ReadNumber(token, &at, 1, UINT32_MAX, &number))
                return fail("# takes an entry number above 0");
        } else {
            return fail("unknown or repeated suffix");
        }
    }
    entry->entryNumber = static_cast<uint32_t>(number);
    entry->duration = static_cast<int16_t>(duration);
    entry->measurePos = static_cast<int32_t>(position);
    entry->flags = (note ? kEntryNoteFlag : 0) | (tuplet ? kEntryTupletFlag : 0);
    entry->noteCount = static_cast<int16_t>(notes);
    // Chord notes climb by 2 from the given displacement: x3@-2 gives -2, 0 and 2, with IDs 1, 2
    // and 3. Each note's ID is also shifted 16 bits up into its flags, under kNoteIdMirrorMask.
    for (int i = 0; i < notes; ++i) {
        EXNOTE& n = entry->notes[i];
        n.displacement = static_cast<int16_t>(displacement + 2 * i);
        n.noteID = static_cast<int16_t>(i + 1);
        n.flags = (static_cast<uint32_t>(i + 1) << 16) & kNoteIdMirrorMask;
        if (tied) n.flags |= kNoteTieFlag;
    }
    return true;
}

}  // namespace

// Parses every blank-separated token into a local list and assigns *out only after all of them
// succeed, so a bad token leaves *out as it was. An empty or all-blank text yields an empty list.
bool ParseCellText(const std::string& text, std::vector<EXENTRY>* out, std::string* error) {
    std::istringstream words(text);
    std::vector<EXENTRY> entries;
    std::string token;
    while (words >> token) {
        EXENTRY entry;
        if (!ParseToken(token, &entry, error)) return false;
        entries.push_back(entry);
    }
    if (out) *out = std::move(entries);
    return true;
}

// Writes each entry in the parse notation and leaves out any value equal to its parse default.
// Entries are separated by single blanks.
std::string RenderCellText(const EXENTRY* entries, int count, CellTextOptions options) {
    std::ostringstream out;
    for (int i = 0; i < count; ++i) {
        const EXENTRY& entry = entries[i];
        bool note = (entry.flags & kEntryNoteFlag) != 0;
        if (i > 0) out << ' ';
        out << (note ? 'N' : 'R') << entry.measurePos << ':' << entry.duration;
        // A note with any count other than 1, including 0, writes x.
        if (note && entry.noteCount != 1) out << 'x' << entry.noteCount;
        // The count is checked against kMaxNotesPerEntry before notes[0] is read.
        if (note && entry.noteCount > 0 && entry.noteCount <= kMaxNotesPerEntry &&
            entry.notes[0].displacement != 0)
            out << '@' << entry.notes[0].displacement;
        if (entry.flags & kEntryTupletFlag) out << 't';
        // ~ is written only when the entry has notes and each of them carries kNoteTieFlag. The
        // loop stops at the first untied note.
        bool tied = note && entry.noteCount > 0 && entry.noteCount <= kMaxNotesPerEntry;
        for (int n = 0; tied && n < entry.noteCount; ++n)
            tied = (entry.notes[n].flags & kNoteTieFlag) != 0;
        if (tied) out << '~';
        if (options.numbers) out << '#' << entry.entryNumber;
    }
    return out.str();
}

}  // namespace refhost
