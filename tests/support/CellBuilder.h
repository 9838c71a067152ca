// Builds the entries of a reference-host cell from a compact text and renders cells, frames and
// entry arrays back to the same text, so that a test shows its case, and compares "before"
// and "after", at a glance. Pure helpers over refhost::Document; nothing is kept.
//
// The notation is refhost/CellNotation.h: "N0:384 R384:128", with only the first entry of a
// tuplet marked ("t"), real-time positions and written durations, as the host keeps them.
#pragma once

#include <string>
#include <vector>

#include "hostapi/EnigmaLayouts.h"
#include "refhost/Document.h"

namespace testsupport {

// Parses the notation into records (entry numbers as written, 0 by default). False with a
// message in *error for a malformed text; *out is then unchanged.
bool ParseCell(const std::string& text, std::vector<EXENTRY>* out, std::string* error = nullptr);

// Replaces the entries of (staff, measure, layer) with the parsed text, a tuplet record attached
// to every tuplet start. On a malformed text or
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
