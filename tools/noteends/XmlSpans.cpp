/*
 * Finds each element's byte span in an XML text without building a tree: a stack of indices of
 * open start tags is matched against end tags by name, and comments, CDATA sections, processing
 * instructions and declarations are skipped whole. Spans come out in the order of their start
 * tags, each ending one past its own '>' when empty or one past its end tag's '>'. A mismatched or
 * unclosed tag answers false with a message.
 */
#include "tools/noteends/XmlSpans.h"

#include <cstring>

namespace noteends {

namespace {

// A name ends at whitespace, '>', '/' or a NUL, so "<br/>" gives the name "br".
bool IsNameChar(char c) {
    return !(c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/' || c == '\0');
}

// Skips a document type declaration, whose internal subset may hold '<' and '>'.
size_t SkipDoctype(const std::string& text, size_t at) {
    // Brackets count the internal subset's depth and quotes hide their contents, so in <!DOCTYPE a
    // [<!ENTITY x "y>">]> only the last '>' ends the declaration.
    int depth = 0;
    char quote = 0;
    for (size_t i = at; i < text.size(); ++i) {
        char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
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

}  // namespace

bool ScanElementSpans(const std::string& text, std::vector<ElementSpan>& spans,
                      std::string& error) {
    // On failure, spans keeps what was found up to that point.
    spans.clear();
    std::vector<size_t> open;
    size_t at = 0;
    while (true) {
        at = text.find('<', at);
        if (at == std::string::npos) break;
        if (text.compare(at, 4, "<!--") == 0) {
            size_t close = text.find("-->", at + 4);
            // An unterminated comment stops the scan here, as the other unterminated constructs
            // below do; any element still open is reported after the loop.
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
            size_t close = text.find('>', at);
            if (close == std::string::npos || open.empty()) {
                error = "unbalanced end tag";
                return false;
            }
            size_t nameStart = at + 2, nameEnd = nameStart;
            while (nameEnd < close && IsNameChar(text[nameEnd])) ++nameEnd;
            // The end tag must close the innermost open element.
            ElementSpan& span = spans[open.back()];
            if (text.compare(nameStart, nameEnd - nameStart, span.name) != 0 ||
                nameEnd - nameStart != span.name.size()) {
                error = "end tag does not match <" + span.name + ">";
                return false;
            }
            span.end = close + 1;
            open.pop_back();
            at = close + 1;
        } else {
            // A start tag; attribute values may hold '>' and '/'.
            size_t nameStart = at + 1, nameEnd = nameStart;
            while (nameEnd < text.size() && IsNameChar(text[nameEnd])) ++nameEnd;
            char quote = 0;
            size_t i = nameEnd;
            for (; i < text.size(); ++i) {
                char c = text[i];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (i >= text.size()) break;
            ElementSpan span;
            span.begin = at;
            span.name = text.substr(nameStart, nameEnd - nameStart);
            // Here i is at least at + 1, so i - 1 is inside the tag; "<a/>" has '/' just before
            // '>', so it opens nothing, while a '/' inside a quoted value is followed by the
            // quote, not by '>'.
            bool empty = text[i - 1] == '/';
            if (empty) {
                span.end = i + 1;
                spans.push_back(std::move(span));
            } else {
                // open keeps an index rather than a reference because push_back may move the
                // vector's elements.
                open.push_back(spans.size());
                spans.push_back(std::move(span));
            }
            at = i + 1;
        }
    }
    // Names the innermost element left open.
    if (!open.empty()) {
        error = "unclosed element <" + spans[open.back()].name + ">";
        return false;
    }
    return true;
}

}  // namespace noteends
