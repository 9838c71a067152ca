// The compact text of a cell's entries, read and written by the reference host's scenario files
// and by the tests: parsing into entry records and rendering records back to the same text.
// Pure functions; nothing is kept.
//
// Notation: entries separated by blanks, in the order given (no sorting):
//     N<pos>:<dur>   a note entry at measure position <pos> lasting <dur> duration units
//     R<pos>:<dur>   a rest
// followed by optional suffixes, in this order:
//     x<k>     a chord of k notes (1..12; default 1); rests never take x
//     @<d>     displacement of the lowest note (default 0); chord notes climb by 2 steps
//     t        tuplet flag (kEntryTupletFlag)
//     ~        every note tied (kNoteTieFlag)
//     #<n>     explicit entry number (default 0: the document gives a fresh one)
// Example: "N0:384x3t R384:128 N512:512@-2~#40".
// Notes get IDs 1..k. Rests are stored with no note record. Rendering writes the same notation
// without entry numbers (CellTextOptions::numbers adds them) and omits defaults.
#pragma once

#include <string>
#include <vector>

#include "hostapi/EnigmaLayouts.h"

namespace refhost {

// Parses the notation into records (entry numbers as written, 0 by default). False with a
// message in *error for a malformed text; *out is then unchanged.
bool ParseCellText(const std::string& text, std::vector<EXENTRY>* out, std::string* error = nullptr);

struct CellTextOptions {
    bool numbers = false;  // append #<entry number>
};

std::string RenderCellText(const EXENTRY* entries, int count, CellTextOptions options = {});

}  // namespace refhost
