// Where each element of an XML text starts and ends, in bytes: the map that lets the export
// splice rewritten notes into the original text instead of serialising the whole tree again.
// Elements are listed in document order (the order of their start tags), which is also the
// order in which a depth-first walk of a parsed tree meets them.
#pragma once

#include <string>
#include <vector>

namespace scorefile {

struct ElementSpan {
    size_t begin = 0;  // offset of '<' of the start tag
    size_t end = 0;    // offset just past '>' of the end tag (or of the empty-element tag)
    std::string name;
};

// Where an element starts and ends, in bytes, as ElementSpan without the name.
struct ElementBounds {
    size_t begin = 0;  // offset of '<' of the start tag
    size_t end = 0;    // offset just past '>' of the end tag (or of the empty-element tag)
};

// Scans the text; false with a reason when its tag structure is broken.
bool ScanElementSpans(const std::string& text, std::vector<ElementSpan>& spans, std::string& error);

// The end of the element whose start tag begins at `begin` (its '<') in a well-formed text:
// just past the '>' of its end tag, or of its empty-element tag. Reads only the element.
size_t ElementEnd(const char* text, size_t size, size_t begin);

// The bounds of the element whose start tag begins at `begin` and of every element inside it,
// appended to `bounds` in document order; returns the element's end. Each end is the one
// ElementEnd finds for that element, but the element is read only once.
size_t ElementBoundsFrom(const char* text, size_t size, size_t begin,
                         std::vector<ElementBounds>& bounds);

}  // namespace scorefile
