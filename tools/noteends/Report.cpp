/*
 * Builds the JSON report of a run from FileOutcome records, and turns one outcome into a flat byte
 * string of length-prefixed fields and back. ReportJson writes the text by hand, escaping strings
 * through Quoted and writing positions through QuarterFraction; WriteReport hands that text to
 * WriteOutput. The byte string carries no field names, so PackOutcome and UnpackOutcome must list
 * the same fields in the same order, each list preceded by its count.
 */
#include "tools/noteends/Report.h"

#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "tools/noteends/OutputFile.h"

namespace noteends {

namespace {

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Appends one entry's location fields without braces. Staff and measure are written only when
// above 0, and number and voice only when non-empty. The short-measure list passes 0 and "", so
// its entries show neither staff nor voice.
void Place(std::string& out, const std::string& part, int staff, int measure,
           const std::string& number, const std::string& voice) {
    out += "\"part\": " + Quoted(part);
    if (staff > 0) out += ", \"staff\": " + std::to_string(staff);
    if (measure > 0) out += ", \"measure\": " + std::to_string(measure);
    if (!number.empty()) out += ", \"number\": " + Quoted(number);
    if (!voice.empty()) out += ", \"voice\": " + Quoted(voice);
}

// Only the three success codes look at the changed flag; any other exit code is reported as
// failed, whatever the flag says.
const char* Status(const FileOutcome& outcome) {
    switch (outcome.code) {
        case kExitDone:
        case kExitPartial:
        case kExitChangesFound:
            return outcome.changed ? "changed" : "unchanged";
        default:
            return "failed";
    }
}

// Length-prefixed fields: "<length>:<bytes>".
void Put(std::string& out, const std::string& field) {
    // For example, "abc" becomes "3:abc" and the empty string becomes "0:". A field may therefore
    // hold colons or any other bytes.
    out += std::to_string(field.size()) + ":" + field;
}
// Numbers travel as their decimal text, so 12 becomes "2:12".
void Put(std::string& out, long value) {
    Put(out, std::to_string(value));
}

// Reads fields back in the order Put wrote them; the referenced bytes must outlive the reader.
// After the first malformed field, ok stays false and every later Next answers "". Number then
// answers 0, and the count loops in UnpackOutcome stop.
struct Reader {
    const std::string& bytes;
    size_t at = 0;
    bool ok = true;
    std::string Next() {
        size_t colon = bytes.find(':', at);
        if (!ok || colon == std::string::npos) {
            ok = false;
            return "";
        }
        // strtoul reads the digits at `at` and stops at the colon; the field is the `length` bytes
        // after that colon.
        size_t length = static_cast<size_t>(std::strtoul(bytes.c_str() + at, nullptr, 10));
        // A length that runs past the end marks a truncated record, and nothing beyond the end is
        // read.
        if (colon + 1 + length > bytes.size()) {
            ok = false;
            return "";
        }
        std::string field = bytes.substr(colon + 1, length);
        at = colon + 1 + length;
        return field;
    }
    long Number() { return std::strtol(Next().c_str(), nullptr, 10); }
};

}  // namespace

// There are 1024 duration units per quarter note, and dividing both numbers by their gcd reduces
// the fraction. 768 gives gcd 256 and "3/4"; 1024 gives "1"; 0 gives gcd 1024 and "0". -512 gives
// "-1/2", because std::gcd answers a non-negative value.
std::string QuarterFraction(int64_t units) {
    const int64_t g = std::gcd(units, int64_t{1024});
    int64_t n = units / g, d = 1024 / g;
    return d == 1 ? std::to_string(n) : std::to_string(n) + "/" + std::to_string(d);
}

// The text is built with fixed indentation, and a comma precedes every element but the first. An
// empty array is written as "[]"; otherwise its closing bracket stands on a line of its own.
std::string ReportJson(const std::string& command, const std::vector<FileOutcome>& outcomes) {
    std::string out = "{\n  \"tool\": \"noteends\",\n  \"version\": " + Quoted(kToolVersion) +
                      ",\n  \"command\": " + Quoted(command) +
                      ",\n  \"units\": \"quarter notes\",\n  \"files\": [";
    for (size_t f = 0; f < outcomes.size(); ++f) {
        const FileOutcome& o = outcomes[f];
        out += f ? ",\n    {" : "\n    {";
        out += "\n      \"input\": " + Quoted(o.input) +
               ",\n      \"output\": " + Quoted(o.output) + ",\n      \"status\": \"" + Status(o) +
               "\",\n      \"exit code\": " + std::to_string(o.code);
        if (!o.error.empty()) out += ",\n      \"error\": " + Quoted(o.error);
        out += ",\n      \"voice-measures\": " + std::to_string(o.voiceMeasures) +
               ",\n      \"lengthened\": " + std::to_string(o.lengthened) +
               ",\n      \"rests shortened\": " + std::to_string(o.shortened) +
               ",\n      \"rests removed\": " + std::to_string(o.removed) +
               ",\n      \"note ends not reached\": {\"rest ends before the grid line\": " +
               std::to_string(o.ragged.restTooShort) +
               ", \"a run of rests would reach it\": " + std::to_string(o.ragged.runWouldReach) +
               "}" + ",\n      \"changes\": [";
        for (size_t i = 0; i < o.changes.size(); ++i) {
            const ChangedEntry& c = o.changes[i];
            out += i ? ",\n        {" : "\n        {";
            Place(out, c.partId, c.staff, c.measure, c.measureNumber, c.voice);
            // The position and both lengths are written as quoted fractions of a quarter note, not
            // as raw units.
            out += std::string(", \"what\": \"") + (c.rest ? "rest" : "note") +
                   "\", \"at\": " + Quoted(QuarterFraction(c.position)) +
                   ", \"from\": " + Quoted(QuarterFraction(c.from)) +
                   ", \"to\": " + Quoted(QuarterFraction(c.to)) + "}";
        }
        out += o.changes.empty() ? "]" : "\n      ]";
        out += ",\n      \"left alone\": [";
        for (size_t i = 0; i < o.leftAlone.size(); ++i) {
            const SkippedMusic& s = o.leftAlone[i];
            out += i ? ",\n        {" : "\n        {";
            Place(out, s.partId, s.staff, s.measure, s.measureNumber, s.voice);
            out += ", \"reason\": " + Quoted(s.reason) + "}";
        }
        out += o.leftAlone.empty() ? "]" : "\n      ]";
        out += ",\n      \"short measures\": [";
        for (size_t i = 0; i < o.shortMeasures.size(); ++i) {
            const ShortMeasure& m = o.shortMeasures[i];
            out += i ? ",\n        {" : "\n        {";
            Place(out, m.partId, 0, m.measure, m.measureNumber, "");
            out +=
                std::string(", \"placed\": \"") + (m.atEnd ? "at the end" : "at the start") + "\"}";
        }
        out += o.shortMeasures.empty() ? "]" : "\n      ]";
        out += "\n    }";
    }
    out += outcomes.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

bool WriteReport(const std::string& path, const std::string& command,
                 const std::vector<FileOutcome>& outcomes, std::string& error) {
    return WriteOutput(path, ReportJson(command, outcomes), error);
}

// The scalar fields come first, then each list as its count followed by its entries. UnpackOutcome
// reads exactly this order, so a field added here must be added there at the same place.
std::string PackOutcome(const FileOutcome& o) {
    std::string out;
    Put(out, o.input);
    Put(out, o.output);
    Put(out, o.code);
    Put(out, o.error);
    Put(out, o.changed ? 1 : 0);
    Put(out, o.lengthened);
    Put(out, o.shortened);
    Put(out, o.removed);
    Put(out, o.voiceMeasures);
    Put(out, o.ragged.restTooShort);
    Put(out, o.ragged.runWouldReach);
    Put(out, o.summary);
    Put(out, static_cast<long>(o.changes.size()));
    for (const ChangedEntry& c : o.changes) {
        Put(out, c.partId);
        Put(out, c.staff);
        Put(out, c.measure);
        Put(out, c.measureNumber);
        Put(out, c.voice);
        Put(out, c.position);
        Put(out, c.rest ? 1 : 0);
        Put(out, c.from);
        Put(out, c.to);
    }
    Put(out, static_cast<long>(o.leftAlone.size()));
    for (const SkippedMusic& s : o.leftAlone) {
        Put(out, s.partId);
        // Skipped-music records carry measure before staff, the same order UnpackOutcome reads
        // them in.
        Put(out, s.measure);
        Put(out, s.staff);
        Put(out, s.voice);
        Put(out, s.measureNumber);
        Put(out, s.reason);
    }
    Put(out, static_cast<long>(o.shortMeasures.size()));
    for (const ShortMeasure& m : o.shortMeasures) {
        Put(out, m.partId);
        Put(out, m.measure);
        Put(out, m.measureNumber);
        Put(out, m.atEnd ? 1 : 0);
    }
    return out;
}

// Resets the outcome first, so no list from an earlier value survives. Answers true only when
// every field parsed and the last one ends exactly at the end of the bytes; trailing or missing
// data fails.
bool UnpackOutcome(const std::string& bytes, FileOutcome& o) {
    Reader r{bytes};
    o = FileOutcome();
    o.input = r.Next();
    o.output = r.Next();
    o.code = static_cast<int>(r.Number());
    o.error = r.Next();
    o.changed = r.Number() != 0;
    o.lengthened = r.Number();
    o.shortened = r.Number();
    o.removed = r.Number();
    o.voiceMeasures = r.Number();
    o.ragged.restTooShort = r.Number();
    o.ragged.runWouldReach = r.Number();
    o.summary = r.Next();
    long changes = r.Number();
    // The loop also stops at the first bad field, so a corrupt count cannot keep it running.
    for (long i = 0; r.ok && i < changes; ++i) {
        ChangedEntry c;
        c.partId = r.Next();
        c.staff = static_cast<int>(r.Number());
        c.measure = static_cast<int>(r.Number());
        c.measureNumber = r.Next();
        c.voice = r.Next();
        c.position = static_cast<int32_t>(r.Number());
        c.rest = r.Number() != 0;
        c.from = static_cast<int32_t>(r.Number());
        c.to = static_cast<int32_t>(r.Number());
        o.changes.push_back(c);
    }
    long left = r.Number();
    for (long i = 0; r.ok && i < left; ++i) {
        SkippedMusic s;
        s.partId = r.Next();
        s.measure = static_cast<int>(r.Number());
        s.staff = static_cast<int>(r.Number());
        s.voice = r.Next();
        s.measureNumber = r.Next();
        s.reason = r.Next();
        o.leftAlone.push_back(s);
    }
    long shortMeasures = r.Number();
    for (long i = 0; r.ok && i < shortMeasures; ++i) {
        ShortMeasure m;
        m.partId = r.Next();
        m.measure = static_cast<int>(r.Number());
        m.measureNumber = r.Next();
        m.atEnd = r.Number() != 0;
        o.shortMeasures.push_back(m);
    }
    return r.ok && r.at == bytes.size();
}

}  // namespace noteends
