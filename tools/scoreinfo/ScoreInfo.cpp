/*
 * Runs the scoreinfo tool. RunScoreInfo parses the arguments, reads and imports the score, and
 * builds it into the reference host's document; WriteScoreInfo then reads that document back
 * through the framework classes. Output starts with every staff line. Then, for each part and each
 * of its measures, comes one measure line followed by the note lines of each of the part's staves.
 * The one piece of data carried from the import into the output is a map from (staff, measure,
 * layer) to the voice label. Every line is put together by JsonLine, with strings escaped by
 * JsonString.
 */
#include "tools/scoreinfo/ScoreInfo.h"

#include <map>
#include <memory>
#include <numeric>
#include <ostream>
#include <tuple>

#include "framework/entries/FCNote.h"
#include "framework/entries/FCNoteEntry.h"
#include "framework/entries/FCNoteEntryCell.h"
#include "framework/regions/FCCell.h"
#include "framework/score/FCKeySignature.h"
#include "framework/score/FCMeasure.h"
#include "framework/score/FCMeasureNumberRegion.h"
#include "framework/score/FCStaff.h"
#include "framework/score/FCTimeSignature.h"
#include "framework/text/FCString.h"
#include "refhost/ReferenceHost.h"
#include "scorefile/MusicXmlImport.h"
#include "scorefile/ScoreAttributes.h"
#include "scorefile/ScoreFile.h"

namespace scoreinfo {

namespace {

// Printed on the output stream for a help request, and after every usage error on the error
// stream.
const char kUsage[] =
    "usage: scoreinfo SCORE\n"
    "       scoreinfo --help\n"
    "\n"
    "Imports a MusicXML score (.xml, .musicxml or .mxl) as noteends does and writes what the\n"
    "framework reads of it, one JSON object per line:\n"
    "  {\"kind\":\"staff\",\"part\":ID,\"staff\":N,\"name\":TEXT,\"transposition\":STEPS}\n"
    "  {\"kind\":\"measure\",\"part\":ID,\"measure\":M,\"number\":TEXT,\"key\":TEXT,"
    "\"time\":TEXT}\n"
    "  {\"kind\":\"note\",\"part\":ID,\"measure\":M,\"staff\":N,\"voice\":V,\"onset\":\"P/Q\","
    "\"pitch\":NAME,\"position\":STEPS}\n"
    "Staves are counted from 1 in score order over all parts, measures from 1 in each part;\n"
    "a voice is the score's voice label (a number when it is one); onsets are quarter notes\n"
    "from the measure's start; pitch names are concert pitches (\"F#4\", \"Bb3\", \"C##5\"),\n"
    "empty in a key the host cannot hold; positions are staff steps from the top line.\n"
    "Music the import leaves out and what the host cannot hold are listed on the error\n"
    "stream. Exit codes: 0 done, 1 usage, 2 input unreadable.\n";

// The text of a string the framework made; the caller's copy.
std::string Text(FCString& text) {
    return text.GetCString();
}
// Takes ownership of a string the framework created and deletes it on return; a null pointer gives
// the empty string.
std::string Owned(FCString* made) {
    std::unique_ptr<FCString> owned(made);
    return owned ? Text(*owned) : "";
}

// Duration units (1024 to a quarter) as an exact fraction of quarter notes: "3/2".
std::string Quarters(int32_t units) {
    // Reduced by the gcd with 1024; e.g. 1536 units has gcd 512 and gives "3/2", and 0 has gcd
    // 1024 and gives "0/1".
    const int32_t g = std::gcd(units, int32_t{1024});
    return std::to_string(units / g) + "/" + std::to_string(1024 / g);
}

// A voice label as a JSON value: a number when it is one written plainly, else a string.
std::string VoiceValue(const std::string& label) {
    // JSON allows no leading zero, so only "0" itself may start with one, and at most nine digits
    // keep the value within a 32-bit int. So "12" becomes 12, while "07" and "" stay strings.
    bool number = !label.empty() && label.size() <= 9 && (label == "0" || label[0] != '0');
    for (char c : label) number = number && c >= '0' && c <= '9';
    return number ? label : JsonString(label);
}

// One JSON object, its fields in the order they are added.
class JsonLine {
public:
    // Every object opens with its kind; fields follow in call order, and WriteTo closes the object
    // and ends the line.
    explicit JsonLine(const char* kind) { text_ = "{\"kind\":" + JsonString(kind); }
    // value must already be JSON; the field name is written unescaped, so it must not need
    // escaping.
    JsonLine& Raw(const char* name, const std::string& value) {
        text_ += ",\"" + std::string(name) + "\":" + value;
        return *this;
    }
    JsonLine& String(const char* name, const std::string& value) {
        return Raw(name, JsonString(value));
    }
    JsonLine& Number(const char* name, long value) { return Raw(name, std::to_string(value)); }
    void WriteTo(std::ostream& out) const { out << text_ << "}\n"; }

private:
    std::string text_;
};

// Names only the parts of the place that are known: measure and staff when above 0, voice when not
// empty.
std::string Describe(const scorefile::SkippedMusic& skipped) {
    std::string where = "part " + skipped.partId;
    if (skipped.measure > 0) where += ", measure " + std::to_string(skipped.measure);
    if (skipped.staff > 0) where += ", staff " + std::to_string(skipped.staff);
    if (!skipped.voice.empty()) where += ", voice " + skipped.voice;
    return where + ": " + skipped.reason;
}

std::string Describe(const scorefile::ScoreProblem& problem) {
    // A problem without a part id concerns the whole score.
    std::string where = problem.partId.empty() ? "score" : "part " + problem.partId;
    if (problem.measure > 0) where += ", measure " + std::to_string(problem.measure);
    if (problem.staff > 0) where += ", staff " + std::to_string(problem.staff);
    return where + ": " + problem.what;
}

// One line per staff of each part, for staff numbers firstStaff to firstStaff+staves-1. A staff
// that does not load still gets a line, with an empty name and transposition 0.
void WriteStaves(const scorefile::ImportedScore& score, std::ostream& out) {
    for (const scorefile::ImportedPart& part : score.attributes.parts) {
        for (int staff = part.firstStaff; staff < part.firstStaff + part.staves; ++staff) {
            FCStaff record;
            bool loaded = record.Load(static_cast<unsigned short>(staff));
            std::string name = loaded ? Owned(record.CreateTrimmedFullNameString()) : "";
            JsonLine("staff")
                .String("part", part.id)
                .Number("staff", staff)
                .String("name", name)
                .Number("transposition", loaded ? record.GetTransposeInterval() : 0)
                .WriteTo(out);
        }
    }
}

// The displayed number comes from the first measure number region that contains the measure, or
// from CalcMeasureNumber when none does. Key and time stay empty when the measure record does not
// load.
void WriteMeasure(const std::string& partId, int measure, FCMeasureNumberRegions& regions,
                  std::ostream& out) {
    FCString number;
    bool shown = false;
    for (int i = 0; i < regions.GetCount() && !shown; ++i) {
        FCMeasureNumberRegion* region = regions.GetItemAt(i);
        if (!region->ContainsMeasure(measure)) continue;
        std::unique_ptr<FCString> displayed(region->CreateDisplayedString(measure));
        // A containing region that creates no string still counts as found, so the number stays
        // empty instead of falling back to CalcMeasureNumber.
        if (displayed) number.SetString(displayed.get());
        shown = true;
    }
    if (!shown) regions.CalcMeasureNumber(measure, &number);
    FCMeasure record;
    FCString key, time;
    if (record.Load(static_cast<unsigned short>(measure))) {
        if (FCKeySignature* signature = record.GetKeySignature()) signature->MakeString(&key);
        // The time text comes from a temporary signature built from the measure's beats and beat
        // duration.
        FCTimeSignature(record.GetBeats(), record.GetBeatDuration()).MakeString(&time);
    }
    JsonLine("measure")
        .String("part", partId)
        .Number("measure", measure)
        .String("number", Text(number))
        .String("key", Text(key))
        .String("time", Text(time))
        .WriteTo(out);
}

// Writes one line for every note of every chord in the cell and skips rests; each entry's voice
// label is looked up by its own layer index.
void WriteNotes(const std::string& partId, int staff, int measure,
                const std::map<std::tuple<int, int, int>, std::string>& voices, std::ostream& out) {
    FCNoteEntryCell cell(measure, staff);
    cell.SetLayerSetting(-1);
    // A cell that does not load writes nothing.
    if (!cell.Load()) return;
    FCCell place(measure, staff);
    // The key in effect at this cell, used to spell each note's name.
    FCKeySignature* key = place.GetKeySignature();
    FCString name;
    for (int i = 0; i < cell.GetCount(); ++i) {
        FCNoteEntry* entry = cell.GetItemAt(i);
        if (entry->IsRest()) continue;
        // An entry in a layer the import did not record gets the empty label, written as the JSON
        // string "".
        auto voice = voices.find(std::make_tuple(staff, measure, entry->GetLayerIndex()));
        std::string label = voice != voices.end() ? voice->second : "";
        for (int n = 0; n < entry->GetCount(); ++n) {
            FCNote* note = entry->GetItemAt(n);
            note->GetString(&name, key, false);
            JsonLine("note")
                .String("part", partId)
                .Number("measure", measure)
                .Number("staff", staff)
                .Raw("voice", VoiceValue(label))
                .String("onset", Quarters(entry->GetMeasurePos()))
                .String("pitch", Text(name))
                .Number("position", note->CalcActualDisplacement())
                .WriteTo(out);
        }
    }
}

}  // namespace

std::string JsonString(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string text = "\"";
    for (char c : bytes) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '\t') {
            text += "\\t";
        } else if (c == '\r') {
            text += "\\r";
        } else if (u < 0x20 || u == 0x7F) {
            text += "\\u00";
            text += kHex[u >> 4];
            text += kHex[u & 15];
        } else {
            text += c;
        }
    }
    return text + "\"";
}

// The voice map is built before any output because every WriteNotes call needs it. The measure
// number regions are loaded once and shared by every measure.
void WriteScoreInfo(const scorefile::ImportedScore& score, std::ostream& out) {
    // The voice label of each layer the import made: (staff, measure, layer index).
    std::map<std::tuple<int, int, int>, std::string> voices;
    for (const scorefile::ImportedLayer& layer : score.layers)
        voices[std::make_tuple(layer.staff, layer.measure, layer.layer)] = layer.voice;
    WriteStaves(score, out);
    FCMeasureNumberRegions regions;
    regions.LoadAll();
    for (const scorefile::ImportedPart& part : score.attributes.parts) {
        // Measures count from 1 within each part, so the same measure numbers repeat once per
        // part.
        for (int measure = 1; measure <= part.measures; ++measure) {
            WriteMeasure(part.id, measure, regions, out);
            for (int staff = part.firstStaff; staff < part.firstStaff + part.staves; ++staff)
                WriteNotes(part.id, staff, measure, voices, out);
        }
    }
}

// A help flag anywhere ends the run at once with exit 0, even after other arguments; a lone "-" is
// taken as a file name, not an option.
int RunScoreInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string input;
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h" || arg == "help") {
            out << kUsage;
            return kExitDone;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            err << "scoreinfo: unknown option '" << arg << "'\n" << kUsage;
            return kExitUsage;
        }
        if (!input.empty()) {
            err << "scoreinfo: one score at a time\n" << kUsage;
            return kExitUsage;
        }
        input = arg;
    }
    if (input.empty()) {
        err << "scoreinfo: no score given\n" << kUsage;
        return kExitUsage;
    }
    scorefile::ScoreFile file;
    std::string error;
    // A file that cannot be read, and an import that fails, both give the input exit code.
    if (!scorefile::ReadScoreFile(input, file, error)) {
        err << "scoreinfo: " << error << "\n";
        return kExitInput;
    }
    scorefile::ImportedScore score;
    if (scorefile::ImportMusicXml(file.xml, score, error) != scorefile::ImportResult::Ok) {
        err << "scoreinfo: " << input << ": " << error << "\n";
        return kExitInput;
    }
    // The host is installed once per process and reset for this document. BuildDocument must run
    // before WriteScoreInfo, which reads only what the host now holds.
    refhost::ReferenceHost& host = refhost::Host();
    if (!host.IsInstalled()) host.Install("FINALE.EXE");
    scorefile::BuildDocument(score, host.Reset());
    WriteScoreInfo(score, out);
    // Diagnostics follow the JSON lines and never change the exit code: a score with skipped music
    // or problems still answers 0.
    for (const scorefile::SkippedMusic& skipped : score.skipped)
        err << "scoreinfo: " << input << ": not imported: " << Describe(skipped) << "\n";
    for (const scorefile::ScoreProblem& problem : score.attributes.problems)
        err << "scoreinfo: " << input << ": " << Describe(problem) << "\n";
    return kExitDone;
}

}  // namespace scoreinfo
