#include "scorefile/MusicXmlExport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "scorefile/NoteValues.h"

namespace scorefile {

namespace {

constexpr int kMaxDots = 2;

int BeamsOf(const std::string& type) {
    for (const ValueName& value : kValues)
        if (type == value.type) return value.beams;
    return 0;
}

using Edit = TextEdit;

// Edits in the order they apply: by where they begin, an insertion at a point before a
// removal that starts there; one that would overlap an earlier edit is never made, and is
// dropped to be safe.
void SortEdits(std::vector<Edit>& edits) {
    auto before = [](const Edit& a, const Edit& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
    };
    // Edits mostly come in order already; sorting them would move every text.
    if (!std::is_sorted(edits.begin(), edits.end(), before))
        std::stable_sort(edits.begin(), edits.end(), before);
    size_t kept = 0, at = 0;
    for (Edit& edit : edits) {
        if (edit.begin < at) continue;
        at = edit.end;
        if (&edits[kept] != &edit) edits[kept] = std::move(edit);
        ++kept;
    }
    edits.resize(kept);
}

// The bytes [from, to) of `text` with sorted edits that lie within them applied.
std::string Apply(const std::string& text, size_t from, size_t to, std::vector<Edit> edits) {
    SortEdits(edits);
    std::string out;
    out.reserve(to - from + 256);
    size_t at = from;
    for (const Edit& edit : edits) {
        out.append(text, at, edit.begin - at);
        out += edit.text;
        at = edit.end;
    }
    out.append(text, at, to - at);
    return out;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Start of the whitespace run before `at`, when only whitespace separates it from a tag.
size_t WhitespaceBefore(const std::string& text, size_t at) {
    size_t begin = at;
    while (begin > 0 && IsSpace(text[begin - 1])) --begin;
    if (begin > 0 && text[begin - 1] == '>') return begin;
    return at;
}

// End of an element's start tag (just past '>'), honouring quoted attribute values.
size_t StartTagEnd(const std::string& text, const ElementSpan& span) {
    char quote = 0;
    for (size_t i = span.begin + 1; i < span.end; ++i) {
        char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return span.end;
}

// The edit that replaces the content of an element with `content`, keeping its start tag.
Edit ReplaceContent(const std::string& text, const ElementSpan& span, const std::string& content) {
    size_t open = StartTagEnd(text, span);
    if (text[open - 2] == '/') {  // an empty-element tag: write it out whole
        std::string start = text.substr(span.begin, open - 2 - span.begin);
        while (!start.empty() && IsSpace(start.back())) start.pop_back();
        return Edit{span.begin, span.end, start + ">" + content + "</" + span.name + ">"};
    }
    size_t close = text.rfind('<', span.end - 1);
    return Edit{open, close, content};
}

// The edit that takes attribute `name` (with the blanks before it) out of an element's start
// tag; false when the tag has no such attribute.
bool RemoveAttribute(const std::string& text, const ElementSpan& span, const std::string& name,
                     Edit& edit) {
    size_t end = StartTagEnd(text, span);
    size_t at = span.begin + 1 + span.name.size();
    while (at < end) {
        size_t blanks = at;
        while (at < end && IsSpace(text[at])) ++at;
        size_t nameStart = at;
        while (at < end && !IsSpace(text[at]) && text[at] != '=' && text[at] != '>' &&
               text[at] != '/')
            ++at;
        size_t nameEnd = at;
        while (at < end && IsSpace(text[at])) ++at;
        if (nameEnd == nameStart || at >= end || text[at] != '=') return false;
        ++at;
        while (at < end && IsSpace(text[at])) ++at;
        if (at >= end || (text[at] != '"' && text[at] != '\'')) return false;
        size_t close = text.find(text[at], at + 1);
        if (close == std::string::npos || close >= end) return false;
        at = close + 1;
        if (text.compare(nameStart, nameEnd - nameStart, name) == 0 &&
            nameEnd - nameStart == name.size()) {
            edit = Edit{blanks, at, ""};
            return true;
        }
    }
    return false;
}

// What one written element (a note of an entry, or a piece of it) must say.
struct Piece {
    int32_t units = 0;
    int64_t divisions = 0;  // the <duration> value: 64 bits, as divisions may be large
    std::string type;
    int dots = 0;
    bool tieStop = false;   // pieces after the first: tied from the one before
    bool tieStart = false;  // pieces before the last: tied to the one after
};

const char* const kNoteChildOrder[] = {
    "grace",         "chord", "pitch",      "unpitched",         "rest",  "cue",
    "duration",      "tie",   "instrument", "footnote",          "level", "voice",
    "type",          "dot",   "accidental", "time-modification", "stem",  "notehead",
    "notehead-text", "staff", "beam",       "notations",         "lyric", "play",
    "listen"};

int ChildRank(const char* name) {
    for (size_t i = 0; i < sizeof kNoteChildOrder / sizeof kNoteChildOrder[0]; ++i)
        if (std::strcmp(kNoteChildOrder[i], name) == 0) return static_cast<int>(i);
    return 100;
}

// The elements of one layer (the <note>s and <forward>s of its entries) parsed together into
// one document, which is reused from layer to layer: the export reads and rewrites the
// elements it changes after the score's document is gone. The document is parsed from a copy
// of the stretch of text from the layer's first element to the end of its last, a run of
// whole sibling elements (other voices' music between them comes along), so that a node's
// offset there is its offset in the text. Elements other than those to be rewritten are read
// only for their <beam>s: those before or after the rewritten ones are left out when none of
// them has any. The bounds of the elements to be rewritten, and of every element inside
// them, are found in one reading; other ends are found on demand. The text must outlive the
// object; nodes and spans stay valid until the next Load.
class LayerElements {
public:
    explicit LayerElements(const std::string& text) : text_(text) {}

    // Parses the layer's elements, dropping those of the layer before. `rewritten`: the
    // entries (indices, ascending) whose elements are read whole.
    void Load(const ImportedLayer& layer, const std::vector<size_t>& rewritten) {
        bounds_.clear();
        roots_.clear();
        size_t first = text_.size(), last = 0;
        for (const ImportedEntry& entry : layer.entries)
            for (size_t begin : entry.elements) {
                first = std::min(first, begin);
                last = std::max(last, begin);
            }
        if (first > last) {
            doc_.reset();
            return;
        }
        size_t rewrittenFirst = text_.size(), rewrittenEnd = 0;
        for (size_t k : rewritten)
            for (size_t begin : layer.entries[k].elements) {
                rewrittenFirst = std::min(rewrittenFirst, begin);
                rewrittenEnd = std::max(
                    rewrittenEnd, ElementBoundsFrom(text_.data(), text_.size(), begin, bounds_));
            }
        // A chord's notes out of the order of the text would break the order of the bounds.
        if (!std::is_sorted(bounds_.begin(), bounds_.end(), BeginsBefore))
            std::stable_sort(bounds_.begin(), bounds_.end(), BeginsBefore);
        // The elements before and after the stretch of the rewritten ones are read only for
        // their <beam>s: a side with no "<beam" anywhere in its text (not even in a comment)
        // is left out. (memmem skips through the text; a search from '<' to '<' stops at
        // every tag.)
        auto hasBeam = [this](size_t from, size_t to) {
            return memmem(text_.data() + from, to - from, "<beam", 5) != nullptr;
        };
        size_t end = End(last);
        if (rewrittenFirst < rewrittenEnd) {
            if (!hasBeam(first, rewrittenFirst)) first = rewrittenFirst;
            if (!hasBeam(rewrittenEnd, end)) end = rewrittenEnd;
        }
        base_ = first;
        buffer_.assign(text_, first, end - first);
        doc_.load_buffer_inplace(
            &buffer_[0], buffer_.size(),
            pugi::parse_default | pugi::parse_embed_pcdata | pugi::parse_fragment,
            pugi::encoding_utf8);
        for (pugi::xml_node node : doc_.children())
            if (node.type() == pugi::node_element) roots_.push_back(node);
    }

    // The element that starts at `begin` (one of the layer's); empty when it did not parse,
    // or was not parsed (one without beams, not to be rewritten).
    // The document's top elements are in the order of the text.
    pugi::xml_node Element(size_t begin) const {
        auto it =
            std::lower_bound(roots_.begin(), roots_.end(), begin,
                             [this](pugi::xml_node root, size_t at) { return Begin(root) < at; });
        return it != roots_.end() && Begin(*it) == begin ? *it : pugi::xml_node();
    }

    // Where an element of the document starts in the text (its '<').
    size_t Begin(pugi::xml_node node) const {
        return base_ + static_cast<size_t>(node.offset_debug()) - 1;
    }

    // Where an element of the document stands in the text, and its name.
    ElementSpan Span(pugi::xml_node node) const {
        ElementSpan span;
        span.begin = Begin(node);
        span.name = node.name();
        span.end = End(span.begin);
        return span;
    }

    // The end in the text of an element of the document.
    size_t End(pugi::xml_node node) const { return End(Begin(node)); }

    // The end of the element that starts at `begin` in the text, one of the layer's elements
    // or inside one.
    size_t End(size_t begin) const {
        auto it =
            std::lower_bound(bounds_.begin(), bounds_.end(), ElementBounds{begin, 0}, BeginsBefore);
        if (it != bounds_.end() && it->begin == begin) return it->end;
        return ElementEnd(text_.data(), text_.size(), begin);
    }

private:
    static bool BeginsBefore(const ElementBounds& a, const ElementBounds& b) {
        return a.begin < b.begin;
    }

    const std::string& text_;
    std::vector<ElementBounds> bounds_;  // the rewritten elements and those in them, by offset
    size_t base_ = 0;                    // offset in the text of the buffer's first byte
    std::string buffer_;                 // the parsed copy, which the document points into
    pugi::xml_document doc_;
    std::vector<pugi::xml_node> roots_;  // the document's top elements
};

class NoteWriter {
public:
    // The writes are given nodes of `elements`, which must outlive the writer.
    NoteWriter(const std::string& text, const LayerElements& elements)
        : text_(text), elements_(elements) {}

    // The element rewritten for a piece. `first`: the original note (keeps everything it
    // has); otherwise a continuation copy (lyrics, notations, beams, accidentals dropped).
    std::string Write(pugi::xml_node element, const Piece& piece, bool first, bool isNote) const {
        const ElementSpan span = elements_.Span(element);
        std::vector<Edit> edits;
        std::string indent = ChildIndent(element);
        // Where new children go: after the last existing child that precedes them in order.
        auto insertAfter = [&](int rank) -> size_t {
            size_t at = StartTagEnd(text_, span);
            for (pugi::xml_node child : element.children()) {
                if (child.type() != pugi::node_element) continue;
                if (ChildRank(child.name()) > rank) break;
                if (Dropped(child, first, piece)) continue;
                at = elements_.End(child);
            }
            return at;
        };
        // A copy must not repeat the note's unique id: the document would hold it twice.
        Edit noId;
        if (!first && RemoveAttribute(text_, span, "id", noId)) edits.push_back(noId);
        bool typeWritten = false;
        for (pugi::xml_node child : element.children()) {
            if (child.type() != pugi::node_element) continue;
            // The child's span is looked up only for the children that change.
            const char* name = child.name();
            const bool beam = std::strcmp(name, "beam") == 0;
            const std::string* planned = beam ? PlannedBeam(child) : nullptr;
            if (Dropped(child, first, piece) || std::strcmp(name, "dot") == 0 ||
                (beam && BeamNumber(child) > BeamsOf(piece.type)) ||
                (planned && planned->empty())) {
                const size_t begin = elements_.Begin(child);
                edits.push_back(Edit{WhitespaceBefore(text_, begin), elements_.End(begin), ""});
            } else if (planned) {
                edits.push_back(ReplaceContent(text_, elements_.Span(child), *planned));
            } else if (std::strcmp(name, "rest") == 0) {
                // A rest that gave up time no longer fills its measure: it stops being a
                // measure rest, which readers would draw and time as the whole measure.
                Edit edit;
                if (RemoveAttribute(text_, elements_.Span(child), "measure", edit))
                    edits.push_back(edit);
            } else if (std::strcmp(name, "duration") == 0) {
                edits.push_back(
                    ReplaceContent(text_, elements_.Span(child), std::to_string(piece.divisions)));
            } else if (std::strcmp(name, "type") == 0 && !typeWritten) {
                const ElementSpan childSpan = elements_.Span(child);
                edits.push_back(ReplaceContent(text_, childSpan, piece.type));
                typeWritten = true;
                std::string dots;
                for (int d = 0; d < piece.dots; ++d) dots += indent + "<dot/>";
                if (!dots.empty()) edits.push_back(Edit{childSpan.end, childSpan.end, dots});
            }
        }
        if (!typeWritten) {
            size_t at = insertAfter(ChildRank("voice"));
            std::string added = indent + "<type>" + piece.type + "</type>";
            for (int d = 0; d < piece.dots; ++d) added += indent + "<dot/>";
            edits.push_back(Edit{at, at, added});
        }
        if (isNote) AddTies(element, piece, first, indent, insertAfter, edits);
        return Apply(text_, span.begin, span.end, std::move(edits));
    }

    // The whitespace that stands before the element's first child (its children's indent).
    std::string ChildIndent(pugi::xml_node element) const {
        for (pugi::xml_node child : element.children()) {
            if (child.type() != pugi::node_element) continue;
            size_t begin = elements_.Begin(child);
            return text_.substr(WhitespaceBefore(text_, begin),
                                begin - WhitespaceBefore(text_, begin));
        }
        return "";
    }

private:
    static int BeamNumber(pugi::xml_node beam) {
        int number = atoi(beam.attribute("number").value());
        return number > 0 ? number : 1;
    }

    // Children a continuation copy leaves out, and ties it regenerates.
    static bool Dropped(pugi::xml_node child, bool first, const Piece&) {
        if (first) return false;
        static const char* const kDropped[] = {"tie",        "notations", "lyric",  "beam",
                                               "accidental", "play",      "listen", "footnote"};
        for (const char* name : kDropped)
            if (std::strcmp(child.name(), name) == 0) return true;
        return false;
    }

    template <typename InsertAfter>
    void AddTies(pugi::xml_node element, const Piece& piece, bool first, const std::string& indent,
                 InsertAfter insertAfter, std::vector<Edit>& edits) const {
        bool hasStart = false, hasStop = false, tiedStart = false, tiedStop = false;
        if (first) {
            for (pugi::xml_node tie : element.children("tie")) {
                hasStart |= std::strcmp(tie.attribute("type").value(), "start") == 0;
                hasStop |= std::strcmp(tie.attribute("type").value(), "stop") == 0;
            }
            for (pugi::xml_node notations : element.children("notations"))
                for (pugi::xml_node tied : notations.children("tied")) {
                    tiedStart |= std::strcmp(tied.attribute("type").value(), "start") == 0;
                    tiedStop |= std::strcmp(tied.attribute("type").value(), "stop") == 0;
                }
        }
        std::string ties, tieds;
        if (piece.tieStop && !hasStop) {
            ties += indent + "<tie type=\"stop\"/>";
        }
        if (piece.tieStart && !hasStart) ties += indent + "<tie type=\"start\"/>";
        if (piece.tieStop && !tiedStop) tieds += "<tied type=\"stop\"/>";
        if (piece.tieStart && !tiedStart) tieds += "<tied type=\"start\"/>";
        if (!ties.empty()) {
            size_t at = insertAfter(ChildRank("tie"));
            edits.push_back(Edit{at, at, ties});
        }
        if (tieds.empty()) return;
        pugi::xml_node notations = first ? element.child("notations") : pugi::xml_node();
        if (notations) {
            size_t at = StartTagEnd(text_, elements_.Span(notations));
            if (text_[at - 2] == '/') {  // <notations/>: write it out with the ties in it
                const ElementSpan span = elements_.Span(notations);
                edits.push_back(Edit{span.begin, span.end, "<notations>" + tieds + "</notations>"});
            } else {
                // Each new <tied> on a line of its own, indented like the notations there.
                std::string inner = ChildIndent(notations);
                std::string lines;
                for (size_t from = 0; from < tieds.size();) {
                    size_t next = tieds.find("/>", from) + 2;
                    lines += inner + tieds.substr(from, next - from);
                    from = next;
                }
                edits.push_back(Edit{at, at, lines});
            }
        } else {
            size_t at = insertAfter(ChildRank("notations"));
            std::string inner = indent.find('\n') == std::string::npos ? "" : indent + "  ";
            std::string lines = inner.empty() ? tieds : "";
            if (!inner.empty()) {
                for (size_t from = 0; from < tieds.size();) {
                    size_t next = tieds.find("/>", from) + 2;
                    lines += inner + tieds.substr(from, next - from);
                    from = next;
                }
            }
            edits.push_back(Edit{at, at, indent + "<notations>" + lines + indent + "</notations>"});
        }
    }

public:
    // New values of <beam> elements of the layer being written, by the offset of each ("" to
    // remove one); elements absent from the plan keep theirs. The plan must outlive the writes
    // that use it.
    void SetBeamPlan(const std::map<size_t, std::string>* plan) { beamPlan_ = plan; }
    const std::string* PlannedBeam(pugi::xml_node beam) const {
        if (!beamPlan_) return nullptr;
        auto it = beamPlan_->find(elements_.Begin(beam));
        return it == beamPlan_->end() ? nullptr : &it->second;
    }

private:
    const std::string& text_;
    const LayerElements& elements_;
    const std::map<size_t, std::string>* beamPlan_ = nullptr;
};

}  // namespace

bool NoteValueName(int32_t units, std::string& type, int& dots) {
    for (const ValueName& value : kValues) {
        int32_t total = 0;
        for (int d = 0; d <= kMaxDots; ++d) {
            int32_t part = value.units >> d;
            if (part < 4 || (value.units % (1 << d)) != 0) break;
            total += part;
            if (total == units) {
                type = value.type;
                dots = d;
                return true;
            }
        }
    }
    return false;
}

std::vector<int32_t> SplitIntoNoteValues(int32_t units) {
    std::vector<int32_t> pieces;
    if (units <= 0 || units % 4 != 0) return pieces;
    int32_t remaining = units;
    while (remaining > 0) {
        // The longest plain value that fits, dotted as far as still fits: any shorter value,
        // even twice dotted, is shorter than it is plain.
        int32_t best = 0;
        for (const ValueName& value : kValues) {
            if (value.units > remaining) continue;
            int32_t total = 0;
            for (int d = 0; d <= kMaxDots; ++d) {
                int32_t part = value.units >> d;
                if (part < 4) break;
                total += part;
                if (total <= remaining) best = total;
            }
            break;
        }
        if (best == 0) return {};
        pieces.push_back(best);
        remaining -= best;
    }
    return pieces;
}

namespace {

// The note values a new length of an entry is written as, longest first; with `keepValue`, the
// entry's own value first and then the time it gains (so that it keeps its beams). Empty when
// the length cannot be written so.
std::vector<int32_t> NoteLengths(const ImportedEntry& entry, int32_t units, bool keepValue) {
    if (!keepValue) return SplitIntoNoteValues(units);
    std::string type;
    int dots = 0;
    if (entry.duration <= 0 || units <= entry.duration ||
        !NoteValueName(entry.duration, type, dots))
        return {};
    std::vector<int32_t> lengths = SplitIntoNoteValues(units - entry.duration);
    if (lengths.empty()) return {};
    lengths.insert(lengths.begin(), entry.duration);
    for (int32_t length : lengths)
        if ((static_cast<int64_t>(length) * entry.divisions) % 1024 != 0) return {};
    return lengths;
}

// Writes one changed entry: a rest used up disappears; a note or rest of a new length gets
// new <duration>, <type> and <dot>s, split into tied notes (or consecutive rests) where one
// value cannot hold it (with `keepValue`, a note keeps its value and is tied to the time it
// gains); a <forward>, or notes or a rest never drawn that name no note value, get a new
// <duration> alone.
void WriteEntry(NoteWriter& writer, const std::string& text, const ImportedLayer& layer,
                const ImportedEntry& entry, const LayerElements& elements, const EXENTRY* record,
                bool keepValue, std::vector<Edit>& edits, ChangeSummary& summary) {
    ChangedEntry detail;
    detail.partId = layer.partId;
    detail.staff = layer.staff;
    detail.measure = layer.measure;
    detail.measureNumber = layer.measureNumber;
    detail.voice = layer.voice;
    detail.position = entry.position;
    detail.rest = entry.rest;
    detail.from = entry.duration;
    detail.to = record ? record->duration : 0;
    summary.details.push_back(detail);
    if (!record) {
        ++summary.removed;
        for (size_t begin : entry.elements)
            edits.push_back(Edit{WhitespaceBefore(text, begin), elements.End(begin), ""});
        return;
    }
    if (entry.rest)
        ++summary.shortened;
    else
        ++summary.lengthened;
    if (entry.hidden) {
        int64_t divisions =
            static_cast<int64_t>(record->duration) * entry.divisions / 1024 + entry.cursorDivisions;
        for (size_t begin : entry.elements) {
            pugi::xml_node element = elements.Element(begin);
            edits.push_back(ReplaceContent(text, elements.Span(element.child("duration")),
                                           std::to_string(divisions)));
            // A rest that gave up time no longer fills its measure, seen or not.
            Edit notWhole;
            if (pugi::xml_node rest = element.child("rest"))
                if (RemoveAttribute(text, elements.Span(rest), "measure", notWhole))
                    edits.push_back(notWhole);
        }
        return;
    }
    std::vector<int32_t> lengths = NoteLengths(entry, record->duration, keepValue);
    std::vector<Piece> pieces;
    for (size_t p = 0; p < lengths.size(); ++p) {
        Piece piece;
        piece.units = lengths[p];
        piece.divisions = static_cast<int64_t>(lengths[p]) * entry.divisions / 1024;
        NoteValueName(lengths[p], piece.type, piece.dots);
        piece.tieStop = p > 0;
        piece.tieStart = p + 1 < lengths.size();
        pieces.push_back(piece);
    }
    bool isNote = !entry.rest;
    // The notes of a chord are written alike; a joined run of rests is written from its first
    // rest, and the others go.
    const size_t written = entry.joined ? 1 : entry.elements.size();
    for (size_t e = 0; e < entry.elements.size(); ++e) {
        const size_t begin = entry.elements[e];
        if (e >= written) {
            edits.push_back(Edit{WhitespaceBefore(text, begin), elements.End(begin), ""});
            continue;
        }
        pugi::xml_node element = elements.Element(begin);
        edits.push_back(
            Edit{begin, elements.End(begin), writer.Write(element, pieces[0], true, isNote)});
    }
    if (pieces.size() > 1) {
        size_t first = entry.elements.front();
        std::string separator =
            text.substr(WhitespaceBefore(text, first), first - WhitespaceBefore(text, first));
        std::string copies;
        for (size_t p = 1; p < pieces.size(); ++p) {
            for (size_t e = 0; e < written; ++e) {
                pugi::xml_node element = elements.Element(entry.elements[e]);
                Piece piece = pieces[p];
                // A note tied onward in the input is tied onward from its last piece.
                if (p + 1 == pieces.size() && isNote) {
                    for (pugi::xml_node tie : element.children("tie"))
                        if (std::strcmp(tie.attribute("type").value(), "start") == 0)
                            piece.tieStart = true;
                }
                copies += separator + writer.Write(element, piece, false, isNote);
            }
        }
        size_t at = elements.End(entry.elements[written - 1]);
        edits.push_back(Edit{at, at, copies});
    }
}

// Beam levels a note value carries (an 8th 1, a 16th 2...); -1 for an entry that is gone.
constexpr int kAllBeams = 8;

// The <beam> elements whose values change, and whether any of them is a tuplet or cue note's.
struct BeamPlan {
    std::map<size_t, std::string> values;  // new value of each <beam> by its offset
    bool rewritesKeptNote = false;
};

// The <beam> values of a layer after its changes: each level's groups still read begin,
// continue ... end. An entry whose new value carries fewer beams leaves the groups of the
// levels it lost, splitting them; an entry that is gone (a rest used up) leaves no gap; a group
// left with one note becomes none. `levels` holds per entry the beam levels it keeps
// (kAllBeams when unchanged, -1 when gone). Only elements whose value changes are planned.
BeamPlan PlanBeams(const ImportedLayer& layer, const LayerElements& elements,
                   const std::vector<int>& levels) {
    BeamPlan plan;
    const size_t count = layer.entries.size();
    // Every <beam> of the layer, read once: its entry, level, offset and value.
    struct Beam {
        size_t entry;
        int level;
        size_t begin;
        std::string value;
    };
    std::vector<Beam> all;
    for (size_t k = 0; k < count; ++k)
        for (size_t begin : layer.entries[k].elements)
            for (pugi::xml_node beam : elements.Element(begin).children("beam")) {
                const int number = std::atoi(beam.attribute("number").value());
                std::string value = beam.child_value();
                const size_t first = value.find_first_not_of(" \t\r\n");
                value = first == std::string::npos
                            ? ""
                            : value.substr(first, value.find_last_not_of(" \t\r\n") - first + 1);
                // Only the start of a <beam> is needed: its own offset in the text.
                all.push_back(Beam{k, number > 0 ? number : 1, elements.Begin(beam), value});
            }
    for (int level = 1; level <= kAllBeams; ++level) {
        // Most layers have beams on a level or two, and many none.
        if (std::none_of(all.begin(), all.end(),
                         [level](const Beam& beam) { return beam.level == level; }))
            continue;
        // The beam elements of each entry at this level (all notes of a chord, by offset) and
        // their value (the first note's).
        std::vector<std::vector<size_t>> beams(count);
        std::vector<std::string> values(count);
        for (const Beam& beam : all) {
            if (beam.level != level) continue;
            if (beams[beam.entry].empty() || values[beam.entry].empty())
                values[beam.entry] = beam.value;
            beams[beam.entry].push_back(beam.begin);
        }
        std::vector<size_t> run;
        auto flush = [&] {
            for (size_t r = 0; r < run.size(); ++r) {
                std::string value = run.size() == 1       ? ""
                                    : r == 0              ? "begin"
                                    : r + 1 == run.size() ? "end"
                                                          : "continue";
                if (value == values[run[r]]) continue;
                const ImportedEntry& entry = layer.entries[run[r]];
                if (entry.tuplets > 0 || entry.cue) plan.rewritesKeptNote = true;
                for (size_t beam : beams[run[r]]) plan.values[beam] = value;
            }
            run.clear();
        };
        for (size_t k = 0; k < count; ++k) {
            if (levels[k] < 0) continue;
            const std::string& value = values[k];
            bool grouped = value == "begin" || value == "continue" || value == "end";
            if (!grouped) {
                flush();
                continue;
            }
            if (value == "begin") flush();
            if (levels[k] >= level)
                run.push_back(k);
            else
                flush();
            if (value == "end") flush();
        }
        flush();
    }
    return plan;
}

// Why one change of the command (a note lengthened into the rest after it) is not written:
// empty when it is written; kByRule when the tool's own rules keep the note as it is (the
// command never changes grace-bound, cue or tuplet notes, and never takes time from a cue or
// tuplet rest); a reason to report otherwise.
const char kByRule[] = "-";

// The length from `start` (exact) to the whole position `to`, when it is whole units.
bool WholeLength(const ExactUnits& start, int64_t to, int64_t& length) {
    int64_t numerator = to * start.d - start.n;
    if (numerator % start.d != 0) return false;
    length = numerator / start.d;
    return true;
}
bool WholeLength(int64_t from, const ExactUnits& end, int64_t& length) {
    int64_t numerator = end.n - from * end.d;
    if (numerator % end.d != 0) return false;
    length = numerator / end.d;
    return true;
}

// Whether a new length can be written in the entry's divisions: as note values (for a note or
// a visible rest) whose <duration>s are all whole.
std::string Expressible(int64_t units, const ImportedEntry& entry) {
    auto divisions = [&] { return " (divisions " + std::to_string(entry.divisions) + ")"; };
    if (units <= 0 || units > 32767) return "a new length outside what a note can hold";
    if ((units * entry.divisions) % 1024 != 0)
        return "a new length that the measure's divisions cannot express" + divisions();
    if (entry.hidden) return "";
    std::vector<int32_t> pieces = SplitIntoNoteValues(static_cast<int32_t>(units));
    if (pieces.empty()) return "a new length that no note values can express";
    for (int32_t piece : pieces)
        if ((static_cast<int64_t>(piece) * entry.divisions) % 1024 != 0)
            return "a new length whose note values the measure's divisions cannot express" +
                   divisions();
    return "";
}

std::string PairProblem(const ImportedEntry& note, const EXENTRY& noteAfter,
                        const ImportedEntry& rest, const EXENTRY* restAfter) {
    if (note.cue || rest.cue || note.graceAfter || note.tuplets > 0 || rest.tuplets > 0)
        return kByRule;
    if (note.piece != rest.piece)
        return "the rest after the note lies past other voices' music (a <backup>), so the time "
               "cannot move between them in place";
    int64_t target = static_cast<int64_t>(noteAfter.measurePos) + noteAfter.duration;
    int64_t noteLength = 0, restLength = 0;
    if (!WholeLength(note.start, target, noteLength))
        return "the note starts between duration units, so its new length is not whole";
    std::string problem = Expressible(noteLength, note);
    if (!problem.empty()) return problem;
    if (!restAfter) return "";
    if (!WholeLength(target, rest.end, restLength))
        return "the rest ends between duration units, so its new length is not whole";
    return Expressible(restLength, rest);
}

// Whether the document holds a layer's entries as they were imported: the same ones in the
// same places with the same lengths. Most layers are; they need no further look.
bool Unchanged(const ImportedLayer& layer, const std::vector<EXENTRY>& now) {
    if (now.size() != layer.entries.size()) return false;
    for (size_t i = 0; i < now.size(); ++i) {
        const ImportedEntry& entry = layer.entries[i];
        if (entry.entryNumber == 0 ||
            static_cast<uint32_t>(now[i].entryNumber) != entry.entryNumber ||
            now[i].duration != entry.duration || now[i].measurePos != entry.position)
            return false;
    }
    return true;
}

}  // namespace

void ExportChanges(const ImportedScore& score, const refhost::Document& document,
                   const std::string& text, ChangedText& result, ChangeSummary& summary) {
    std::vector<Edit> edits;
    LayerElements elements(text);
    NoteWriter writer(text, elements);
    // What is known of each changed layer, kept from layer to layer so that their memory is
    // taken once: the document's record of each entry (null for one gone), the lengthened
    // notes, the entries written, and the beam levels each keeps.
    std::vector<const EXENTRY*> after;
    std::vector<size_t> pairs, written, keepValue;
    std::vector<int> levels;
    for (const ImportedLayer& layer : score.layers) {
        refhost::CellAddress cell{layer.staff, layer.measure, layer.layer};
        static const std::vector<EXENTRY> kNone;
        const std::vector<EXENTRY>* stored = document.Entries(cell);
        const std::vector<EXENTRY>& now = stored ? *stored : kNone;
        if (Unchanged(layer, now)) continue;
        auto where = [&](const std::string& reason) {
            SkippedMusic skipped;
            skipped.partId = layer.partId;
            skipped.measure = layer.measure;
            skipped.measureNumber = layer.measureNumber;
            skipped.staff = layer.staff;
            skipped.voice = layer.voice;
            skipped.reason = reason;
            return skipped;
        };

        // The same entries in the same order, less some rests, and no change but the
        // command's own: a note lengthened by taking time from the rest right after it. The
        // entries are matched in order by their numbers: a rest missing from its place is
        // gone; anything else out of its place is a change the text cannot hold.
        const size_t count = layer.entries.size();
        std::string problem;
        size_t matched = 0;
        after.assign(count, nullptr);
        for (size_t i = 0; i < count && problem.empty(); ++i) {
            const ImportedEntry& entry = layer.entries[i];
            if (entry.entryNumber == 0) {
                problem = "an entry that never reached the document";
                continue;
            }
            uint32_t numberThere =
                matched < now.size() ? static_cast<uint32_t>(now[matched].entryNumber) : 0;
            if (numberThere == entry.entryNumber) {
                after[i] = &now[matched++];
            } else if (!entry.rest) {
                problem = "a note was removed, or entries were reordered";
            }
        }
        if (problem.empty() && matched != now.size()) problem = "entries were added or reordered";
        pairs.clear();  // index of each lengthened note; its rest follows it
        for (size_t i = 0; i < count && problem.empty(); ++i) {
            const ImportedEntry& entry = layer.entries[i];
            const EXENTRY* record = after[i];
            bool changed = !record || record->duration != entry.duration ||
                           record->measurePos != entry.position;
            if (!changed) continue;
            if (entry.rest || !record || record->measurePos != entry.position ||
                record->duration <= entry.duration || i + 1 >= count ||
                !layer.entries[i + 1].rest) {
                problem = "a change other than a note taking time from the rest after it";
                break;
            }
            int32_t delta = record->duration - entry.duration;
            const ImportedEntry& rest = layer.entries[i + 1];
            const EXENTRY* restRecord = after[i + 1];
            bool fits = restRecord ? restRecord->measurePos == rest.position + delta &&
                                         restRecord->duration == rest.duration - delta
                                   : rest.duration == delta;
            if (!fits) {
                problem = "a rest did not give exactly the time its note took";
                break;
            }
            pairs.push_back(i);
            ++i;  // the rest is accounted for
        }
        if (!problem.empty()) {
            summary.unwritten.push_back(
                where("the module's change could not be written (" + problem + ")"));
            continue;
        }

        written.clear();
        for (size_t i : pairs) {
            std::string why =
                PairProblem(layer.entries[i], *after[i], layer.entries[i + 1], after[i + 1]);
            if (why == kByRule) continue;
            if (!why.empty()) {
                summary.unwritten.push_back(where("a note at " +
                                                  std::to_string(layer.entries[i].position) +
                                                  " units left as it is: " + why));
                continue;
            }
            written.push_back(i);
            written.push_back(i + 1);
        }
        if (written.empty()) continue;

        // Beam groups around the changed notes are rewritten to stay whole, but never in a
        // tuplet or cue note, whose bytes the command leaves as they are. Where a change would
        // need that (its group runs on through one), the note keeps its own value and beams and
        // is tied to the time it gains; failing that, the change is left with its reason. The
        // layer's other changes are written.
        keepValue.clear();  // notes written as their own value tied to the time gained
        auto keepsValue = [&](size_t k) {
            return std::binary_search(keepValue.begin(), keepValue.end(), k);
        };
        auto planFor = [&](const std::vector<size_t>& changed) {
            levels.assign(count, kAllBeams);
            for (size_t k : changed) {
                if (!after[k]) {
                    levels[k] = -1;
                    continue;
                }
                // Names no note value, or keeps its own: keeps its beams.
                if (layer.entries[k].hidden || keepsValue(k)) continue;
                std::vector<int32_t> values = SplitIntoNoteValues(after[k]->duration);
                std::string type;
                int dots = 0;
                levels[k] =
                    !values.empty() && NoteValueName(values[0], type, dots) ? BeamsOf(type) : 0;
            }
            return PlanBeams(layer, elements, levels);
        };
        // The elements of the layer parsed once, for the beam plan and the rewriting.
        elements.Load(layer, written);
        BeamPlan beamPlan = planFor(written);
        if (beamPlan.rewritesKeptNote) {
            std::vector<size_t> pair(2), kept;
            for (size_t p = 0; p + 1 < written.size(); p += 2) {
                pair[0] = written[p];
                pair[1] = written[p + 1];
                if (planFor(pair).rewritesKeptNote) {
                    const ImportedEntry& note = layer.entries[pair[0]];
                    if (NoteLengths(note, after[pair[0]]->duration, true).empty()) continue;
                    keepValue.insert(
                        std::upper_bound(keepValue.begin(), keepValue.end(), pair[0]), pair[0]);
                    if (planFor(pair).rewritesKeptNote) {
                        keepValue.erase(
                            std::lower_bound(keepValue.begin(), keepValue.end(), pair[0]));
                        continue;
                    }
                }
                kept.insert(kept.end(), pair.begin(), pair.end());
            }
            if (!kept.empty()) {
                elements.Load(layer, kept);
                beamPlan = planFor(kept);
                // Changes that pass one by one but not together are all left.
                if (beamPlan.rewritesKeptNote) kept.clear();
            }
            for (size_t p = 0; p + 1 < written.size(); p += 2)
                if (!std::binary_search(kept.begin(), kept.end(), written[p]))
                    summary.unwritten.push_back(
                        where("a note at " + std::to_string(layer.entries[written[p]].position) +
                              " units left as it is: its beam group runs on through a tuplet or "
                              "cue note, whose beams would have to change"));
            written.swap(kept);
            if (written.empty()) continue;
        }
        writer.SetBeamPlan(&beamPlan.values);
        for (size_t k : written)
            WriteEntry(writer, text, layer, layer.entries[k], elements, after[k], keepsValue(k),
                       edits, summary);
        writer.SetBeamPlan(nullptr);
        for (size_t k = 0; k < count && !beamPlan.values.empty(); ++k) {
            // A written entry is rewritten whole, beams included, or gone; one that keeps its
            // bytes but the <duration> takes its beams' new values here.
            if (std::binary_search(written.begin(), written.end(), k) &&
                !(layer.entries[k].hidden && after[k]))
                continue;
            for (size_t begin : layer.entries[k].elements) {
                for (pugi::xml_node beam : elements.Element(begin).children("beam")) {
                    auto it = beamPlan.values.find(elements.Begin(beam));
                    if (it == beamPlan.values.end()) continue;
                    const ElementSpan span = elements.Span(beam);
                    if (it->second.empty())
                        edits.push_back(Edit{WhitespaceBefore(text, span.begin), span.end, ""});
                    else
                        edits.push_back(ReplaceContent(text, span, it->second));
                }
            }
        }
    }
    result = ChangedText(text, std::move(edits));
}

void ExportChanges(const ImportedScore& score, const refhost::Document& document,
                   const std::string& text, std::string& result, ChangeSummary& summary) {
    ChangedText changed;
    ExportChanges(score, document, text, changed, summary);
    result = changed.Join();
}

ChangedText::ChangedText(const std::string& original, std::vector<TextEdit> edits)
    : original_(&original), edits_(std::move(edits)) {
    SortEdits(edits_);
}

std::vector<std::string_view> ChangedText::Pieces() const {
    std::vector<std::string_view> pieces;
    if (!original_) return pieces;
    const std::string_view whole(*original_);
    pieces.reserve(2 * edits_.size() + 1);
    size_t at = 0;
    for (const TextEdit& edit : edits_) {
        pieces.push_back(whole.substr(at, edit.begin - at));
        pieces.push_back(edit.text);
        at = edit.end;
    }
    pieces.push_back(whole.substr(at));
    return pieces;
}

std::string ChangedText::Join() const {
    if (!original_) return std::string();
    return Apply(*original_, 0, original_->size(), edits_);
}

}  // namespace scorefile
