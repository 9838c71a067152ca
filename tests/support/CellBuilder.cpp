// The compact cell notation of CellBuilder.h (refhost/CellText.h) for tests: building cells and
// rendering cells, frames and entry arrays.
#include "tests/support/CellBuilder.h"

#include <gtest/gtest.h>

#include "refhost/CellNotation.h"

namespace testsupport {

// No tuplet vector is handed to the parser here, so only the entry records come back; the tuplet
// records that BuildCell needs are left out.
bool ParseCell(const std::string& text, std::vector<EXENTRY>* out, std::string* error) {
    return refhost::ParseCellNotation(text, out, nullptr, error);
}

// Parses with tuplets, then stores entries and tuplets together. Each failure is reported with
// ADD_FAILURE, which does not end the test, so the false answer lets the caller stop on its own.
bool BuildCell(refhost::Document& doc, int staff, int measure, int layer, const std::string& text) {
    std::vector<EXENTRY> entries;
    std::vector<EXTGFTUPLET> tuplets;
    std::string error;
    if (!refhost::ParseCellNotation(text, &entries, &tuplets, &error)) {
        ADD_FAILURE() << "BuildCell: " << error;
        return false;
    }
    // The cell is named by the braced triple (staff, measure, layer); the document may refuse it,
    // for example for a cell that does not exist or an unacceptable entry number.
    if (!doc.SetCellEntries({staff, measure, layer}, entries, tuplets)) {
        ADD_FAILURE() << "BuildCell: the document refuses cell (staff " << staff << ", measure "
                      << measure << ", layer " << layer << ") or an entry number of \"" << text
                      << "\"";
        return false;
    }
    return true;
}

// Of the options, only the numbers flag reaches the renderer.
std::string RenderEntries(const EXENTRY* entries, int count, RenderOptions options) {
    return refhost::RenderCellNotation(entries, count, options.numbers);
}

std::string RenderEntries(const std::vector<EXENTRY>& entries, RenderOptions options) {
    return RenderEntries(entries.data(), static_cast<int>(entries.size()), options);
}

std::string RenderFrame(const EXTGF2005a* frame, RenderOptions options) {
    // The null check comes first so that a missing frame renders as text instead of being
    // dereferenced.
    if (frame == nullptr) return "<null>";
    return RenderEntries(frame->entries, frame->entryCount, options);
}

std::string RenderCell(const refhost::Document& doc, int staff, int measure, int layer,
                       RenderOptions options) {
    // Renders what the document now stores for the cell, so a test can compare it with the text it
    // built.
    return RenderEntries(doc.CellEntries({staff, measure, layer}), options);
}

}  // namespace testsupport
