// Deterministic random-input fuzzing of the text tag parser and the string conversions.
// A fixed-seed generator mutates a small seed set of texts (units, not just bytes) and every
// input goes through the tag operations and conversions, checked against simple reference
// models and invariants. Runs for FX_FUZZ_SECONDS seconds (or --fuzz-seconds=N), default 5;
// FX_FUZZ_SEED changes the seed. Matters most in the sanitizer build, where any read or write
// past a buffer stops the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/text/FCFontInfo.h"
#include "framework/text/FCString.h"
#include "framework/text/FCStrings.h"

namespace {

using Units = std::vector<short>;

constexpr double kDefaultSeconds = 5.0;
constexpr uint64_t kDefaultSeed = 0x5EED0F7E47u;
// Mutate cuts every input back to this many units after its edits, so no input grows without bound
// and each check stays short.
constexpr size_t kMaxInputUnits = 400;
// Once the corpus holds this many inputs, a kept input overwrites a non-seed entry instead of
// being added.
constexpr size_t kMaxCorpus = 256;
// '^' opens a tag and "^^" stands for one literal '^' in the reference models; a tag runs through
// the next ')'.
constexpr short kCaret = '^';
constexpr short kTagEnd = ')';

// ---- settings

double FuzzSeconds() {
    // The command-line flag is checked before the environment variable, so it wins when both are
    // set.
    for (const std::string& argument : ::testing::internal::GetArgvs()) {
        const std::string flag = "--fuzz-seconds=";
        // This is a prefix test; atof gives 0 for a non-number, which puts the deadline at the
        // start so only the unmutated seeds get checked.
        if (argument.compare(0, flag.size(), flag) == 0)
            return std::atof(argument.c_str() + flag.size());
    }
    // A value of 0 or below has the same effect: no mutated input runs.
    if (const char* value = std::getenv("FX_FUZZ_SECONDS")) return std::atof(value);
    return kDefaultSeconds;
}

uint64_t FuzzSeed() {
    // Base 0 lets the seed be written in decimal, in hex with 0x or in octal with a leading 0.
    if (const char* value = std::getenv("FX_FUZZ_SEED")) return std::strtoull(value, nullptr, 0);
    return kDefaultSeed;
}

// splitmix64: small, fixed, the same sequence on every machine.
class Random {
public:
    explicit Random(uint64_t seed) : _state(seed) {}
    // The state moves by a fixed odd step per call, then shifts and multiplies mix it; the output
    // depends only on the state, so a seed always yields the same sequence.
    uint64_t Next() {
        uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Plain modulo, with a slight bias toward small values; n == 0 answers 0 rather than dividing
    // by zero.
    size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }
    // Inclusive on both ends: Between(-3, 5) draws Below(9), giving 0..8, then adds -3 to give
    // -3..5.
    int Between(int low, int high) { return low + static_cast<int>(Below(high - low + 1)); }
    // True about once in n calls, e.g. n = 8 keeps roughly one input in eight.
    bool OneIn(size_t n) { return Below(n) == 0; }

private:
    uint64_t _state;
};

Units UnitsOfBytes(const std::string& bytes) {
    Units units;
    // Going through signed char sign-extends bytes of 0x80 and up, so "\xE9" becomes unit 0xFFE9,
    // not 0x00E9.
    for (char byte : bytes) units.push_back(static_cast<short>(static_cast<signed char>(byte)));
    return units;
}

// Reads the text back one unit at a time, so it compares the stored units and not any 8-bit form.
Units UnitsOf(const FCString& text) {
    Units units;
    for (int i = 0; i < text.GetLength(); ++i) units.push_back(text.GetItemAt(i));
    return units;
}

// Builds the text by appending single units; CheckConversions checks that this reproduces the
// input exactly.
void SetUnits(FCString& text, const Units& units) {
    text.Clear();
    for (short unit : units) text.Append(unit);
}

std::string Hex(const Units& units) {
    std::ostringstream out;
    out << std::hex;
    // The cast to uint16_t prints a negative unit as four hex digits, e.g. -1 as ffff.
    for (short unit : units) out << static_cast<uint16_t>(unit) << ' ';
    return out.str();
}

// ---- seeds and mutations

const char* const kSeeds[] = {
    "",
    "plain text",
    "^font(Times New Roman,4096)^size(12)^nfx(0)Staff",
    "abc^^def",
    "a^size(10)b^^c^nfx(2)",
    "ab^size(1",
    "^font(Font3,4096)",
    "^fontMus(Maestro,8192)^size(24)",
    "^value(3)x^Font(y)^fontTxt(z)^fontNum(w)",
    "^",
    "^^^",
    "^(,)",
    "^a((b,,c)d",
    "^size(99999999999999999999)^nfx(-70000)",
    "Caf\xE9 ^font(\xE9t\xE9)",
    "^nfx( -42x)^size(\t7)",
};

// Fragments inserted whole by Mutate and by CheckEditing: tag openers, separators, and numbers
// just past the 16-bit and signed 32-bit ranges.
const char* const kTokens[] = {
    "^",           "^^",         "(",           ")",     ",",  "^font(",  "^size(",    "^nfx(",
    "Font",        "4096",       "-",           "+",     " ",  "fontMus", "^fontTxt(", "^fontNum(",
    "99999999999", "2147483648", "-2147483649", "65536", "\t", "^Font(",  "32768",
};

// Syntax characters, digits, signs, the letters of "Font", 0, the short extremes, and units whose
// low byte is a syntax character or 0 but whose high byte is not (0xFF5E and 0x015E end in 0x5E,
// 0x0129 in 0x29, 0x0100 in 0x00).
const short kInterestingUnits[] = {
    '^',
    '(',
    ')',
    ',',
    '0',
    '9',
    '-',
    '+',
    ' ',
    'F',
    'o',
    'n',
    't',
    0,
    static_cast<short>(0xFF5E),
    0x015E,
    0x0100,
    static_cast<short>(0xFFE9),
    0x0129,
    static_cast<short>(0x8000),
    0x7FFF,
    0x263A,
    '\t',
};

// Applies one to four random edits in place; each edit picks its own kind, and corpus only
// supplies material to splice.
void Mutate(Units& input, const std::vector<Units>& corpus, Random& random) {
    const int steps = random.Between(1, 4);
    for (int step = 0; step < steps; ++step) {
        // Drawn from 0..size, so an insert can also land at the very end; the delete and overwrite
        // cases ignore it.
        const size_t at = random.Below(input.size() + 1);
        // Seven outcomes: cases 0 to 5, and the default takes 6.
        switch (random.Below(7)) {
            case 0: {  // insert an interesting unit
                const size_t count = sizeof kInterestingUnits / sizeof kInterestingUnits[0];
                input.insert(input.begin() + at, kInterestingUnits[random.Below(count)]);
                break;
            }
            case 1:  // insert any unit
                input.insert(input.begin() + at, static_cast<short>(random.Next() & 0xFFFF));
                break;
            case 2: {  // insert a token
                const size_t count = sizeof kTokens / sizeof kTokens[0];
                Units token = UnitsOfBytes(kTokens[random.Below(count)]);
                input.insert(input.begin() + at, token.begin(), token.end());
                break;
            }
            case 3:  // delete a run
                if (!input.empty()) {
                    const size_t from = random.Below(input.size());
                    const size_t length =
                        1 + random.Below(std::min<size_t>(8, input.size() - from));
                    input.erase(input.begin() + from, input.begin() + from + length);
                }
                break;
            case 4:  // overwrite a unit
                if (!input.empty()) {
                    const size_t count = sizeof kInterestingUnits / sizeof kInterestingUnits[0];
                    input[random.Below(input.size())] = kInterestingUnits[random.Below(count)];
                }
                break;
            case 5: {  // splice a run of another input
                // input is a copy, never a corpus element, so inserting from other does not read a
                // vector that is being changed.
                const Units& other = corpus[random.Below(corpus.size())];
                if (!other.empty()) {
                    const size_t from = random.Below(other.size());
                    const size_t length = 1 + random.Below(other.size() - from);
                    input.insert(input.begin() + at, other.begin() + from,
                                 other.begin() + from + length);
                }
                break;
            }
            default:  // duplicate a run of itself
                if (!input.empty()) {
                    const size_t from = random.Below(input.size());
                    const size_t length =
                        1 + random.Below(std::min<size_t>(16, input.size() - from));
                    // The run is copied out first, because inserting a vector's own range into it
                    // can invalidate the source iterators.
                    Units run(input.begin() + from, input.begin() + from + length);
                    input.insert(input.begin() + at, run.begin(), run.end());
                }
                break;
        }
    }
    if (input.size() > kMaxInputUnits) input.resize(kMaxInputUnits);
}

// ---- reference models, written straight from the tag rules

struct TrimResult {
    // The text the real operation should leave, and whether it should report having removed
    // something.
    Units units;
    bool found = false;
};

// Example "a^size(10)b^^c": 'a' is kept, "^size(10)" is skipped and sets found, 'b' is kept, "^^"
// gives '^', then 'c', so the result is "ab^c". A lone '^' at the end also sets found and leaves
// nothing.
TrimResult ReferenceTrimAll(const Units& in) {
    TrimResult out;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != kCaret) {
            out.units.push_back(in[i]);
        } else if (i + 1 < in.size() && in[i + 1] == kCaret) {
            out.units.push_back(kCaret);
            ++i;
        } else {
            out.found = true;
            while (i < in.size() && in[i] != kTagEnd) ++i;  // skip to the ')' (or the end)
        }
    }
    return out;
}

// Each tag runs from its '^' through its ')', or to the end if it is never closed; "^^" yields no
// tag. Example "a^size(10)b^^c^nfx(2)" gives "^size(10)" and "^nfx(2)", and a trailing "^" gives
// the tag "^".
std::vector<Units> ReferenceTags(const Units& in) {
    std::vector<Units> tags;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != kCaret) continue;
        if (i + 1 < in.size() && in[i + 1] == kCaret) {
            ++i;
            continue;
        }
        Units tag{kCaret};
        for (++i; i < in.size(); ++i) {
            tag.push_back(in[i]);
            if (in[i] == kTagEnd) break;
        }
        tags.push_back(tag);
    }
    return tags;
}

bool StartsWithBytes(const Units& units, const char* prefix) {
    const size_t count = std::strlen(prefix);
    if (units.size() < count) return false;
    for (size_t i = 0; i < count; ++i) {
        // Only the low byte of each unit is compared, so 0x015E matches '^' here.
        if (static_cast<char>(units[i] & 0xFF) != prefix[i]) return false;
    }
    return true;
}

// Like ReferenceTrimAll, except that only closed tags with a font prefix are removed; other closed
// tags stay verbatim. Example "^value(3)x^Font(y)" gives "^value(3)x" with found set; "ab^size(1"
// gives "ab" with found clear.
TrimResult ReferenceTrimFont(const Units& in) {
    TrimResult out;
    const char* const fontPrefixes[] = {"^font", "^Font", "^nfx", "^size"};
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != kCaret) {
            out.units.push_back(in[i]);
        } else if (i + 1 < in.size() && in[i + 1] == kCaret) {
            out.units.push_back(kCaret);
            ++i;
        } else {
            Units tag{kCaret};
            bool closed = false;
            for (++i; i < in.size(); ++i) {
                tag.push_back(in[i]);
                if (in[i] == kTagEnd) {
                    closed = true;
                    break;
                }
            }
            if (!closed) break;  // an open tag at the end is dropped, not counted
            bool font = false;
            // "^font" also covers "^fontMus(", "^fontTxt(" and "^fontNum(".
            for (const char* prefix : fontPrefixes) font = font || StartsWithBytes(tag, prefix);
            if (font) {
                out.found = true;
            } else {
                out.units.insert(out.units.end(), tag.begin(), tag.end());
            }
        }
    }
    return out;
}

// ---- one input through every operation

class Checker {
public:
    // The checks draw their own choices from the test's generator, so a seed repeats them too; the
    // generator must outlive the Checker.
    explicit Checker(Random& random) : _random(random) {}

    // Answers an empty text when every check holds, else what went wrong.
    std::string Check(const Units& input) {
        // Cleared for each input so that a failure names only that input's problem.
        _problem.clear();
        CheckConversions(input);
        CheckTrimming(input);
        CheckSplitting(input);
        CheckFontInfo(input);
        CheckEditing(input);
        return _problem;
    }

private:
    // Keeps only the first failed check, so the report names the earliest thing that went wrong.
    void Expect(bool condition, const char* what) {
        if (!condition && _problem.empty()) _problem = what;
    }

    void CheckConversions(const Units& input) {
        FCString text;
        SetUnits(text, input);
        Expect(UnitsOf(text) == input, "units survive appending one by one");
        const char* bytes = text.GetCString();
        size_t cLength = 0;
        while (cLength < input.size() && (input[cLength] & 0xFF) != 0) ++cLength;
        Expect(std::strlen(bytes) == cLength, "the 8-bit form ends at the first 0 low byte");
        for (size_t i = 0; i < cLength; ++i) {
            Expect(static_cast<char>(input[i] & 0xFF) == bytes[i], "bytes are low bytes");
        }
        Expect(text.IsEqual(bytes), "a string equals its own 8-bit form");
        FCString copy(bytes);
        Expect(copy.IsEqual(&text) && text.IsEqual(&copy), "the 8-bit form reads back equal");
        // A prefix of random length from 0 up to the whole 8-bit form, the empty prefix included.
        const std::string prefix(bytes, _random.Below(cLength + 1));
        Expect(text.StartsWith(prefix.c_str()), "a string starts with its own prefix");

        // GetInteger against the C library on the 8-bit form (32-bit long: strtol clamps).
        const int start = _random.Between(-3, static_cast<int>(input.size()) + 3);
        int expected = 0;
        if (start >= 0 && start <= static_cast<int>(input.size())) {
            std::vector<char> full(input.size() + 1, '\0');
            // Every unit's low byte goes in, even those past a zero low byte, so a start beyond
            // the first 0 is expected to read the later text.
            for (size_t i = 0; i < input.size(); ++i) full[i] = static_cast<char>(input[i] & 0xFF);
            expected = static_cast<int>(std::strtol(full.data() + start, nullptr, 10));
        }
        Expect(text.GetInteger(start) == expected, "GetInteger reads as atoi does");

        // Out-of-range indexes must answer 0 from GetItemAt and false from IsCharacter.
        const int index = _random.Between(-3, static_cast<int>(input.size()) + 3);
        const bool inside = index >= 0 && index < static_cast<int>(input.size());
        Expect(text.GetItemAt(index) == (inside ? input[index] : 0), "GetItemAt");
        Expect(text.IsCharacter(index, ",()") ==
                   (inside && (input[index] == ',' || input[index] == '(' || input[index] == ')')),
               "IsCharacter with a set");

        // Units up to the first 0 unit through the 16-bit array form.
        Units terminated = input;
        // The added 0 gives SetUnicodeString an end even when the input has no 0 unit.
        terminated.push_back(0);
        FCString wide;
        wide.SetUnicodeString(terminated.data());
        Units prefixUnits;
        for (short unit : input) {
            if (unit == 0) break;
            prefixUnits.push_back(unit);
        }
        Expect(UnitsOf(wide) == prefixUnits, "SetUnicodeString stops at unit 0");
        // Filled with 1, so the last slot stays 1 unless GetUnicodeString writes its 0 at index
        // GetLength.
        std::vector<short> out(wide.GetLength() + 1, 1);
        wide.GetUnicodeString(out.data());
        Expect(out.back() == 0, "GetUnicodeString terminates");

        if (!input.empty()) {
            const size_t from = _random.Below(input.size());
            // The length can be 0, so Contains must also accept the empty string.
            const size_t length = _random.Below(input.size() - from + 1);
            FCString part;
            SetUnits(part, Units(input.begin() + from, input.begin() + from + length));
            Expect(text.Contains(&part), "a string contains its own runs");
        }
    }

    void CheckTrimming(const Units& input) {
        FCString all;
        SetUnits(all, input);
        // Each trim works on its own copy, since trimming changes the text.
        const bool found = all.TrimEnigmaTags();
        const TrimResult expectAll = ReferenceTrimAll(input);
        Expect(found == expectAll.found && UnitsOf(all) == expectAll.units, "TrimEnigmaTags");

        FCString fonts;
        SetUnits(fonts, input);
        const bool removed = fonts.TrimEnigmaFontTags();
        const TrimResult expectFonts = ReferenceTrimFont(input);
        Expect(removed == expectFonts.found && UnitsOf(fonts) == expectFonts.units,
               "TrimEnigmaFontTags");
    }

    void CheckSplitting(const Units& input) {
        FCString text;
        SetUnits(text, input);
        // The caller owns the returned collection; unique_ptr deletes it on every path.
        std::unique_ptr<FCStrings> tags(text.CreateEnigmaStrings());
        const std::vector<Units> expected = ReferenceTags(input);
        Expect(tags != nullptr && tags->GetCount() == static_cast<int>(expected.size()),
               "CreateEnigmaStrings count");
        if (tags == nullptr) return;
        // Bounded by both counts, so a count mismatch, already reported, does not read past either
        // list.
        for (int i = 0; i < tags->GetCount() && i < static_cast<int>(expected.size()); ++i) {
            auto* tag = static_cast<FCString*>(tags->GetItemAt(i));
            Expect(UnitsOf(*tag) == expected[i], "CreateEnigmaStrings tag");
            std::unique_ptr<FCStrings> components(tag->CreateEnigmaComponents());
            // Only a lone "^" tag is shorter than 2 units and must give null.
            Expect((components != nullptr) == (tag->GetLength() >= 2), "components or null");
            if (components == nullptr) continue;
            // The components are the tag after its '^' without the separators, in order.
            Units joined;
            for (int j = 0; j < components->GetCount(); ++j) {
                auto* component = static_cast<FCString*>(components->GetItemAt(j));
                Expect(component->GetLength() > 0, "no empty component");
                const Units units = UnitsOf(*component);
                joined.insert(joined.end(), units.begin(), units.end());
            }
            Units rest;
            // Starts at 1 to skip the '^'. Example "^font(Times,4096)" must join to
            // "fontTimes4096"; with no empty components, "^(,)" must give none.
            for (size_t k = 1; k < expected[i].size(); ++k) {
                const short unit = expected[i][k];
                if (unit != ',' && unit != '(' && unit != ')') rest.push_back(unit);
            }
            Expect(joined == rest, "components hold the tag's text");
        }
    }

    void CheckFontInfo(const Units& input) {
        FCString text;
        SetUnits(text, input);
        // Any input, even one with no font tag, must yield a description.
        std::unique_ptr<FCFontInfo> info(text.CreateLastFontInfo());
        Expect(info != nullptr, "CreateLastFontInfo answers a description");
        if (info == nullptr) return;
        const size_t nameLength = std::strlen(info->GetName());
        // A name shorter than its field proves the terminator lies inside it.
        Expect(nameLength < FCFontInfo::kNameSize, "the name fits its field");
        Expect(info->IsIdenticalTo(info.get()), "a description is identical to itself");

        // Written as tags and read back, a description comes back the same, unless its name
        // could not stand in a tag (separators, empty) or reads as a host font number.
        FCString written;
        info->MakeEnigmaString(&written);
        std::unique_ptr<FCFontInfo> back(written.CreateLastFontInfo());
        const std::string name = info->GetName();
        const bool writable = !name.empty() && name.find_first_of(",()") == std::string::npos &&
                              name.compare(0, 4, "Font") != 0;
        if (writable) Expect(info->IsIdenticalTo(back.get()), "font tags round-trip");
    }

    void CheckEditing(const Units& input) {
        FCString text;
        SetUnits(text, input);
        // The position runs from -2 to size + 5, so inserts before the start, in the middle and
        // past the end are all tried.
        const int position = _random.Between(-2, static_cast<int>(input.size()) + 5);
        const char* inserted = kTokens[_random.Below(sizeof kTokens / sizeof kTokens[0])];
        text.Insert(inserted, position);
        const size_t insertedLength = std::strlen(inserted);
        if (position < 0) {
            Expect(UnitsOf(text) == input, "a negative insert position changes nothing");
        } else {
            // Past the end the text is first padded out to the position. Example: 3 units,
            // position 5 and token "^^" give length 7, with '^' at 5.
            const size_t expectedLength = std::max<size_t>(position, input.size()) + insertedLength;
            Expect(static_cast<size_t>(text.GetLength()) == expectedLength, "Insert length");
            const short first = static_cast<short>(static_cast<signed char>(inserted[0]));
            Expect(text.GetItemAt(position) == first, "Insert places the text at the position");
        }

        FCString doubled;
        SetUnits(doubled, input);
        // Self-append must copy the original length once: "ab" becomes "abab".
        doubled.Append(&doubled);
        Units twice = input;
        twice.insert(twice.end(), input.begin(), input.end());
        Expect(UnitsOf(doubled) == twice, "appending a string to itself doubles it");

        FCString self;
        SetUnits(self, input);
        // Setting a string from itself must leave its units unchanged.
        self.SetString(&self);
        Expect(UnitsOf(self) == input, "setting a string to itself keeps it");
    }

    // A reference to the test's generator, shared with the mutations.
    Random& _random;
    std::string _problem;
};

// ASSERT stops at the first failing input and prints its units in hex with the seed, so the run
// can be replayed.
TEST(FuzzTextTest, TagParsingAndConversionsHoldOnRandomInputs) {
    const double seconds = FuzzSeconds();
    const uint64_t seed = FuzzSeed();
    Random random(seed);
    std::vector<Units> corpus;
    for (const char* seed_text : kSeeds) corpus.push_back(UnitsOfBytes(seed_text));
    Checker checker(random);

    // Every seed once, unmutated.
    for (const Units& input : corpus) {
        const std::string problem = checker.Check(input);
        ASSERT_TRUE(problem.empty()) << problem << " on seed input: " << Hex(input);
    }

    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    long long runs = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        // The clock is read only once per 32 inputs; runs counts every input checked.
        for (int batch = 0; batch < 32; ++batch, ++runs) {
            Units input = corpus[random.Below(corpus.size())];
            Mutate(input, corpus, random);
            const std::string problem = checker.Check(input);
            ASSERT_TRUE(problem.empty()) << problem << " after " << runs << " runs (seed " << seed
                                         << "), input units: " << Hex(input);
            // Keep some inputs to mutate further; the seeds stay.
            if (random.OneIn(8)) {
                if (corpus.size() < kMaxCorpus) {
                    corpus.push_back(input);
                } else {
                    // The 16 seeds hold indexes 0..15; Below(256 - 16) picks 16..255, so a seed is
                    // never replaced.
                    const size_t keep = sizeof kSeeds / sizeof kSeeds[0];
                    corpus[keep + random.Below(kMaxCorpus - keep)] = input;
                }
            }
        }
    }
    // The count is narrowed to int for gtest's property.
    RecordProperty("runs", static_cast<int>(runs));
    std::printf("fuzz_text: %lld inputs in %.1f s (seed %llu)\n", runs, seconds,
                static_cast<unsigned long long>(seed));
}

}  // namespace
