/*
 * Reads a scenario file line by line into a ScenarioFile. Top-level "menu" lines give menu
 * expectations, and each "scenario <name>" … "end" block gives one scenario built from keyword
 * lines. A Reader keeps the scenario being filled and whether it has had its invoke.
 * ReadScenarioFile feeds the Reader the lines in order, numbered from 1, and stops at the first
 * line it refuses. It then calls Finish so that an unclosed last scenario fails, and an error
 * reads "path:line: reason".
 */
#include "refhost/program/ScenarioFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "refhost/CellNotation.h"

namespace hostprogram {

namespace {

// Carriage returns are stripped as well, because the file is read in binary and CRLF lines keep
// their '\r'. A text that is all blanks gives an empty string.
std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A whole word as a decimal number within [low, high].
bool ToNumber(const std::string& word, long low, long high, long* value) {
    // Checked first because strtol parses nothing from an empty word yet leaves end on the
    // terminator, so the check below would pass.
    if (word.empty()) return false;
    char* end = nullptr;
    // Cleared so that errno reports only this strtol call's overflow (ERANGE), not something left
    // from earlier.
    errno = 0;
    long parsed = std::strtol(word.c_str(), &end, 10);
    // The word must be used up completely, so "12x" and "1.5" are refused, and values outside
    // [low, high] are refused too.
    if (*end != '\0' || errno != 0 || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

// While a scenario is open, current_ points at the last element of file_->scenarios. The pointer
// stays valid because a new scenario is added only when current_ is null.
class Reader {
public:
    Reader(const std::string& path, ScenarioFile* file) : path_(path), file_(file) {}

    bool Line(int number, const std::string& raw) {
        line_ = number;
        // Everything from the first '#' on is ignored, so "measures 4 # two bars" reads as
        // "measures 4".
        std::string text = Trim(raw.substr(0, raw.find('#')));
        if (text.empty()) return true;
        std::istringstream words(text);
        std::string keyword;
        words >> keyword;
        // Accepted inside or outside a scenario. The text is trimmed and starts with the keyword,
        // so substr(4) drops "menu".
        if (keyword == "menu") return Menu(text.substr(4));
        if (keyword == "scenario") {
            if (current_ != nullptr) return Fail("scenario inside a scenario (missing end)");
            std::string name;
            if (!(words >> name)) return Fail("scenario needs a name");
            file_->scenarios.emplace_back();
            current_ = &file_->scenarios.back();
            current_->name = name;
            current_->line = number;
            // Each scenario needs its own invoke line, so the flag starts over here.
            invoked_ = false;
            return true;
        }
        // Every keyword other than menu and scenario belongs inside an open scenario.
        if (current_ == nullptr) return Fail("\"" + keyword + "\" outside a scenario");
        if (keyword == "end") return End();
        return ScenarioLine(keyword, words);
    }

    bool Finish() {
        if (current_ != nullptr) return Fail("the last scenario has no end");
        return true;
    }

    const std::string& Error() const { return error_; }

private:
    bool Fail(const std::string& why) {
        // line_ holds the last line fed to the Reader, so an error from Finish names the file's
        // last line.
        error_ = path_ + ":" + std::to_string(line_) + ": " + why;
        return false;
    }

    // Appends rather than replaces, so a second call can continue the same vector, as the tuplet
    // line does. Any bad or missing word fails the whole call.
    bool Numbers(std::istringstream& words, std::vector<long>* values, size_t count, long low,
                 long high) {
        for (size_t i = 0; i < count; ++i) {
            std::string word;
            long value = 0;
            if (!(words >> word) || !ToNumber(word, low, high, &value)) return false;
            values->push_back(value);
        }
        return true;
    }

    // "<index> | <name> | <description> | <path>" or "<index> | none".
    bool Menu(const std::string& rest) {
        std::vector<std::string> fields;
        std::string field;
        std::istringstream parts(rest);
        while (std::getline(parts, field, '|')) fields.push_back(Trim(field));
        MenuExpectation menu;
        long index = 0;
        // The index is any 16-bit signed value, so negative indexes can be probed as well.
        if (fields.empty() || !ToNumber(fields[0], SHRT_MIN, SHRT_MAX, &index))
            return Fail("menu needs a command index");
        menu.index = static_cast<int>(index);
        // Expects the module to answer 0 and to leave the menu record untouched.
        if (fields.size() == 2 && fields[1] == "none") {
            menu.filled = false;
        } else if (fields.size() == 4) {
            menu.filled = true;
            menu.name = fields[1];
            menu.description = fields[2];
            menu.menuPath = fields[3];
            // 63 characters leave room for a zero in the 64-byte name and path fields. The
            // description has no limit, because only its first 64 bytes are compared.
            if (menu.name.size() > 63 || menu.menuPath.size() > 63)
                return Fail("a menu name or path holds at most 63 characters");
        } else {
            return Fail("menu: <index> | <name> | <description> | <path>, or <index> | none");
        }
        file_->menus.push_back(menu);
        return true;
    }

    bool Cell(std::istringstream& words, const std::string& keyword, CellSpec* cell) {
        std::vector<long> place;
        // Staff, measure and layer are each 0..32767. The rest of the line is cell notation, and
        // the notation parser's error becomes this line's error.
        if (!Numbers(words, &place, 3, 0, SHRT_MAX))
            return Fail(keyword + " <staff> <measure> <layer> <entries>");
        cell->staff = static_cast<int>(place[0]);
        cell->measure = static_cast<int>(place[1]);
        cell->layer = static_cast<int>(place[2]);
        std::string rest;
        std::getline(words, rest);
        std::string error;
        if (!refhost::ParseCellNotation(rest, &cell->entries, nullptr, &error)) return Fail(error);
        return true;
    }

    bool ScenarioLine(const std::string& keyword, std::istringstream& words) {
        Scenario& scenario = *current_;
        std::vector<long> values;
        if (keyword == "staves") {
            std::string word;
            long staff = 0;
            while (words >> word) {
                // A repeated staff is accepted here; the document refuses it when the scenario is
                // built.
                if (!ToNumber(word, 1, SHRT_MAX, &staff)) return Fail("staff numbers are 1..32767");
                scenario.staves.push_back(static_cast<int>(staff));
            }
            if (scenario.staves.empty()) return Fail("staves needs at least one staff");
            return true;
        }
        if (keyword == "measures") {
            if (!Numbers(words, &values, 1, 1, SHRT_MAX)) return Fail("measures <count>");
            scenario.measures = static_cast<int>(values[0]);
            return true;
        }
        if (keyword == "duration") {
            // Kept in file order, so a later duration for the same measure is applied after an
            // earlier one.
            if (!Numbers(words, &values, 2, 1, INT32_MAX)) return Fail("duration <measure> <units>");
            scenario.durations.push_back({static_cast<int>(values[0]), static_cast<int32_t>(values[1])});
            return true;
        }
        if (keyword == "layers") {
            if (!Numbers(words, &values, 1, 1, 100)) return Fail("layers <count 1..100>");
            scenario.layers = static_cast<int>(values[0]);
            return true;
        }
        if (keyword == "hidden") {
            std::string word;
            long layer = 0;
            while (words >> word) {
                if (!ToNumber(word, 0, 99, &layer)) return Fail("hidden layers are 0..99");
                scenario.hidden.push_back(static_cast<int>(layer));
            }
            return true;
        }
        if (keyword == "cell") {
            CellSpec cell;
            if (!Cell(words, "cell", &cell)) return false;
            scenario.cells.push_back(cell);
            return true;
        }
        if (keyword == "tuplet") {
            // Both calls fill the same vector: elements 0..3 are the place and entry index
            // (0..32767), and elements 4..7 are the tuplet values (−32768..32767).
            if (!Numbers(words, &values, 4, 0, SHRT_MAX) || !Numbers(words, &values, 4, SHRT_MIN, SHRT_MAX))
                return Fail("tuplet <staff> <measure> <layer> <entry index> <v1> <v2> <v3> <v4>");
            TupletSpec tuplet;
            tuplet.staff = static_cast<int>(values[0]);
            tuplet.measure = static_cast<int>(values[1]);
            tuplet.layer = static_cast<int>(values[2]);
            tuplet.entryIndex = static_cast<int>(values[3]);
            for (int i = 0; i < 4; ++i) tuplet.values[i] = static_cast<int16_t>(values[4 + i]);
            scenario.tuplets.push_back(tuplet);
            return true;
        }
        if (keyword == "region") {
            std::vector<std::string> fields;
            std::string word;
            while (words >> word) fields.push_back(word);
            if (fields.size() == 1 && fields[0] == "none") {
                scenario.hasRegion = false;
                return true;
            }
            long number[6] = {0, 0, 0, 0, 0, 0};
            bool good = fields.size() == 6;
            for (size_t i = 0; good && i < 6; ++i) {
                // Only the final field may be "end", which stands for kRegionToMeasureEnd. The
                // positions (fields 2 and 5) take 32-bit values, while slots and measures take
                // 16-bit values.
                if (i == 5 && fields[i] == "end") {
                    number[i] = kRegionToMeasureEnd;
                    continue;
                }
                long low = (i == 2 || i == 5) ? INT32_MIN : SHRT_MIN;
                long high = (i == 2 || i == 5) ? INT32_MAX : SHRT_MAX;
                good = ToNumber(fields[i], low, high, &number[i]);
            }
            if (!good) return Fail("region <slot> <measure> <position> <slot> <measure> <position|end>, or region none");
            scenario.hasRegion = true;
            // Value-initialised, so any member of the record not set below is zero.
            scenario.region = EREGION{};
            scenario.region.start.slot = static_cast<int16_t>(number[0]);
            scenario.region.start.measure = static_cast<int16_t>(number[1]);
            scenario.region.start.position = static_cast<int32_t>(number[2]);
            scenario.region.end.slot = static_cast<int16_t>(number[3]);
            scenario.region.end.measure = static_cast<int16_t>(number[4]);
            scenario.region.end.position = static_cast<int32_t>(number[5]);
            return true;
        }
        if (keyword == "invoke") {
            // A second invoke is refused, so each scenario runs exactly one command.
            if (invoked_) return Fail("one invoke per scenario");
            if (!Numbers(words, &values, 1, SHRT_MIN, SHRT_MAX)) return Fail("invoke <command index>");
            scenario.command = static_cast<int>(values[0]);
            invoked_ = true;
            return true;
        }
        if (keyword == "expect") {
            CellSpec cell;
            if (!Cell(words, "expect", &cell)) return false;
            scenario.expected.push_back(cell);
            return true;
        }
        return Fail("unknown line \"" + keyword + "\"");
    }

    bool End() {
        // A scenario with no staves line, or with measures still 0, is refused.
        if (current_->staves.empty() || current_->measures == 0)
            return Fail("a scenario needs staves and measures");
        if (!invoked_) return Fail("a scenario needs an invoke");
        current_ = nullptr;
        return true;
    }

    std::string path_;
    ScenarioFile* file_;
    Scenario* current_ = nullptr;
    bool invoked_ = false;
    int line_ = 0;
    std::string error_;
};

}  // namespace

bool ReadScenarioFile(const std::string& path, ScenarioFile* out, std::string* error) {
    // Read in binary so the text is the same on every system; line ends are removed by Trim.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot read the scenario file";
        return false;
    }
    ScenarioFile file;
    Reader reader(path, &file);
    std::string line;
    int number = 0;
    bool good = true;
    while (good && std::getline(in, line)) good = reader.Line(++number, line);
    if (good) good = reader.Finish();
    if (!good) {
        if (error) *error = reader.Error();
        return false;
    }
    *out = std::move(file);
    return true;
}

}  // namespace hostprogram
