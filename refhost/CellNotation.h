// The compact text notation of a cell's entries, shared by the tests and the validator, so
// that a case shows at a glance and a failing document can be printed and rebuilt:
//     N<pos>:<dur>   a note entry at measure position <pos> lasting <dur> duration units
//     R<pos>:<dur>   a rest
// followed by optional suffixes, in this order:
//     x<k>     a chord of k notes (1..12; default 1); rests never take x
//     @<d>     displacement of the lowest note (default 0); chord notes climb by 2 steps
//     t        a tuplet starts here: the tuplet flag (kEntryTupletFlag), and a frame tuplet
//              record (tuplet number 0) attached to the entry
//     ~        every note tied (kNoteTieFlag)
//     #<n>     explicit entry number (default 0: the document gives a fresh one)
// Entries stand in the order given (no sorting). As in the host's own data, only the first
// entry of a tuplet is marked; positions are real time and durations are the written ones, so
// an eighth-note triplet reads "N0:512t N341:512 N683:512". Example:
// "N0:384x3t R384:128 N512:512@-2~#40". Notes get IDs 1..k; rests are stored with no note
// record. Rendering writes the same notation without entry numbers (unless asked) and omits
// defaults. Pure functions; nothing is kept.
#pragma once

#include <string>
#include <vector>

#include "hostapi/EnigmaLayouts.h"

namespace refhost {

// Parses the notation into records (entry numbers as written, 0 by default) and, when
// `tuplets` is given, one frame tuplet record per tuplet start (entryIndex into *out, tuplet
// number 0, a zero definition). False with a message in *error for a malformed text; the
// outputs are then unchanged.
bool ParseCellNotation(const std::string& text, std::vector<EXENTRY>* out,
                       std::vector<EXTGFTUPLET>* tuplets = nullptr, std::string* error = nullptr);

// `numbers` appends #<entry number> to every entry.
std::string RenderCellNotation(const EXENTRY* entries, int count, bool numbers = false);

}  // namespace refhost
