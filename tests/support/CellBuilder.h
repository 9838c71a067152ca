// Builds the entries of a reference-host cell from a compact text and renders cells, frames and
// entry arrays back to the same text, so that a test shows its case, and compares "before"
// and "after", at a glance. Pure helpers over refhost::Document; nothing is kept.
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
// Notes get IDs 1..k. Rests are stored with no note record. Render writes the same notation
// without entry numbers (RenderOptions::numbers adds them) and omits defaults.
#pragma once

#include <string>
#include <vector>

#include "hostapi/EnigmaLayouts.h"
#include "refhost/Document.h"

namespace testsupport {

// Parses the notation into records (entry numbers as written, 0 by default). False with a
// message in *error for a malformed text; *out is then unchanged.
bool ParseCell(const std::string& text, std::vector<EXENTRY>* out, std::string* error = nullptr);

// Replaces the entries of (staff, measure, layer) with the parsed text. On a malformed text or
// a cell the document refuses, reports a test failure and answers false.
bool BuildCell(refhost::Document& doc, int staff, int measure, int layer, const std::string& text);

struct RenderOptions {
    bool numbers = false;  // append #<entry number>
};

std::string RenderEntries(const EXENTRY* entries, int count, RenderOptions options = {});
std::string RenderEntries(const std::vector<EXENTRY>& entries, RenderOptions options = {});
// A loaded frame's records (in memory, saved or not); "<null>" for a null frame.
std::string RenderFrame(const EXTGF2005a* frame, RenderOptions options = {});
// The stored entries of a cell.
std::string RenderCell(const refhost::Document& doc, int staff, int measure, int layer,
                       RenderOptions options = {});

}  // namespace testsupport
