#include "scorefile/XmlSpans.h"

#include <algorithm>
#include <cstring>

namespace scorefile {

namespace {

bool IsNameChar(char c) {
    return !(c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/' || c == '\0');
}

// Skips a document type declaration, whose internal subset may hold '<' and '>' and whose
// comments and processing instructions may hold anything, quotes and brackets included.
size_t SkipDoctype(const std::string& text, size_t at) {
    int depth = 0;
    char quote = 0;
    for (size_t i = at + 2; i < text.size(); ++i) {
        char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (text.compare(i, 4, "<!--") == 0) {
            size_t close = text.find("-->", i + 4);
            if (close == std::string::npos) return close;
            i = close + 2;
        } else if (text.compare(i, 2, "<?") == 0) {
            size_t close = text.find("?>", i + 2);
            if (close == std::string::npos) return close;
            i = close + 1;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        } else if (c == '>' && depth <= 0) {
            return i + 1;
        }
    }
    return std::string::npos;
}

// Plain loops rather than the library's vectorised searches: the emulator that runs the i386
// build here executes simple byte loops several times faster than vector instructions.
size_t Find(const std::string& text, char c, size_t from) {
    const char* data = text.data();
    for (size_t i = from, n = text.size(); i < n; ++i)
        if (data[i] == c) return i;
    return std::string::npos;
}

// The '>' that ends a tag whose name ends at `from`, skipping quoted attribute values.
size_t TagEnd(const std::string& text, size_t from) {
    const char* data = text.data();
    char quote = 0;
    for (size_t i = from, n = text.size(); i < n; ++i) {
        char c = data[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string::npos;
}

// The '>' closing a tag that starts at `from`, skipping quoted attribute values.
size_t TagClose(const char* text, size_t size, size_t from) {
    char quote = 0;
    for (size_t i = from; i < size; ++i) {
        char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return size;
}

size_t Skip(const char* text, size_t size, size_t from, const char* close) {
    size_t length = std::strlen(close);
    for (size_t i = from; i + length <= size; ++i)
        if (std::memcmp(text + i, close, length) == 0) return i + length;
    return size;
}

// Reads the element whose start tag begins at `begin` (its '<') up to its end and returns that
// end; on the way, `onStart(at)` hears of every element that starts inside it (its '<') and
// `onEnd(end)` of the end of the innermost one still open (just past its '>'). Comments, CDATA
// sections and processing instructions are skipped whole; a text cut short ends at `size`.
// ElementEnd and ElementBoundsFrom share this reading, so that the ends they find agree.
template <typename OnStart, typename OnEnd>
size_t ReadElement(const char* text, size_t size, size_t begin, OnStart onStart, OnEnd onEnd) {
    size_t at = TagClose(text, size, begin + 1);
    if (at >= size) return size;
    if (text[at - 1] == '/') return at + 1;
    int depth = 0;
    for (++at; at < size;) {
        if (text[at] != '<') {
            const void* next = std::memchr(text + at, '<', size - at);
            if (next == nullptr) return size;
            at = static_cast<size_t>(static_cast<const char*>(next) - text);
        }
        if (at + 3 < size && std::memcmp(text + at, "<!--", 4) == 0) {
            at = Skip(text, size, at + 4, "-->");
        } else if (at + 8 < size && std::memcmp(text + at, "<![CDATA[", 9) == 0) {
            at = Skip(text, size, at + 9, "]]>");
        } else if (at + 1 < size && text[at + 1] == '?') {
            at = Skip(text, size, at + 2, "?>");
        } else if (at + 1 < size && text[at + 1] == '/') {
            size_t close = TagClose(text, size, at + 2);
            if (depth == 0) return close < size ? close + 1 : size;
            --depth;
            onEnd(close < size ? close + 1 : size);
            at = close + 1;
        } else {
            size_t close = TagClose(text, size, at + 1);
            onStart(at);
            if (close < size && text[close - 1] != '/')
                ++depth;
            else  // an empty-element tag, or one the text cuts short
                onEnd(close < size ? close + 1 : size);
            at = close + 1;
        }
    }
    return size;
}

}  // namespace

size_t ElementEnd(const char* text, size_t size, size_t begin) {
    return ReadElement(
        text, size, begin, [](size_t) {}, [](size_t) {});
}

size_t ElementBoundsFrom(const char* text, size_t size, size_t begin,
                         std::vector<ElementBounds>& bounds) {
    // An element still open has end 0 (no element ends there); an end belongs to the last
    // element still open, the innermost.
    const size_t first = bounds.size();
    bounds.push_back(ElementBounds{begin, 0});
    size_t end = ReadElement(
        text, size, begin,
        [&](size_t at) {
            bounds.push_back(ElementBounds{at, 0});
        },
        [&](size_t at) {
            size_t open = bounds.size() - 1;
            while (bounds[open].end != 0) --open;
            bounds[open].end = at;
        });
    bounds[first].end = end;
    // Elements that a text cut short leaves open end where the text does, as for ElementEnd.
    for (size_t i = first + 1; i < bounds.size(); ++i)
        if (bounds[i].end == 0) bounds[i].end = size;
    return end;
}

bool ScanElementSpans(const std::string& text, std::vector<ElementSpan>& spans,
                      std::string& error) {
    spans.clear();
    // A first size: MusicXML averages well over 64 bytes per element.
    spans.reserve(text.size() / 64 + 16);
    std::vector<size_t> open;
    size_t at = 0;
    while (true) {
        at = Find(text, '<', at);
        if (at == std::string::npos) break;
        char next = at + 1 < text.size() ? text[at + 1] : '\0';
        if (next != '!' && next != '?' && next != '/') {
            // A start tag; attribute values may hold '>' and '/'.
            size_t nameStart = at + 1, nameEnd = nameStart;
            while (nameEnd < text.size() && IsNameChar(text[nameEnd])) ++nameEnd;
            size_t i = TagEnd(text, nameEnd);
            if (i == std::string::npos) break;
            spans.emplace_back();
            ElementSpan& span = spans.back();
            span.begin = at;
            span.name.assign(text, nameStart, nameEnd - nameStart);
            if (text[i - 1] == '/')
                span.end = i + 1;
            else
                open.push_back(spans.size() - 1);
            at = i + 1;
        } else if (text.compare(at, 4, "<!--") == 0) {
            size_t close = text.find("-->", at + 4);
            if (close == std::string::npos) break;
            at = close + 3;
        } else if (text.compare(at, 9, "<![CDATA[") == 0) {
            size_t close = text.find("]]>", at + 9);
            if (close == std::string::npos) break;
            at = close + 3;
        } else if (text.compare(at, 2, "<?") == 0) {
            size_t close = text.find("?>", at + 2);
            if (close == std::string::npos) break;
            at = close + 2;
        } else if (text.compare(at, 2, "<!") == 0) {
            at = SkipDoctype(text, at);
            if (at == std::string::npos) break;
        } else if (text.compare(at, 2, "</") == 0) {
            size_t close = Find(text, '>', at);
            if (close == std::string::npos || open.empty()) {
                error = "unbalanced end tag";
                return false;
            }
            size_t nameStart = at + 2, nameEnd = nameStart;
            while (nameEnd < close && IsNameChar(text[nameEnd])) ++nameEnd;
            ElementSpan& span = spans[open.back()];
            if (text.compare(nameStart, nameEnd - nameStart, span.name) != 0 ||
                nameEnd - nameStart != span.name.size()) {
                error = "end tag does not match <" + span.name + ">";
                return false;
            }
            span.end = close + 1;
            open.pop_back();
            at = close + 1;
        }
    }
    if (!open.empty()) {
        error = "unclosed element <" + spans[open.back()].name + ">";
        return false;
    }
    return true;
}

}  // namespace scorefile
