// Fuzz target: the string conversions. The input is a little program of string operations
// (set from C text or units, append, insert, integers, comparisons, searches, C-string and
// unit-array copies) run on two strings; after every step the strings are compared with a
// plain model of their units.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/text/FCString.h"
#include "fuzz/FuzzTarget.h"

namespace {

using Units = std::vector<short>;

// The longest string the program builds by appending strings, in units: every buffer stays
// small enough for the sanitizer's pooled allocator, not one mapping of its own.
constexpr size_t kLongestFuzzed = size_t{1} << 14;

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool More() const { return at_ < size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    int Int() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(Byte()) << (8 * i);
        return static_cast<int>(value);
    }
    // A small position, sometimes far off or negative.
    int Position() {
        const uint8_t b = Byte();
        if (b == 0xFF) return Int() % 100000;
        return static_cast<int>(b % 48) - 4;
    }
    std::string Text() {
        const size_t length = Byte() % 40;
        std::string text;
        for (size_t i = 0; i < length && More(); ++i) {
            const char c = static_cast<char>(Byte());
            if (c == 0) break;
            text.push_back(c);
        }
        return text;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

Units UnitsOfText(const std::string& text) {
    Units units;
    for (char c : text) units.push_back(static_cast<short>(static_cast<signed char>(c)));
    return units;
}

void Check(const FCString& string, const Units& model) {
    FUZZ_CHECK(string.GetLength() == static_cast<int>(model.size()));
    FUZZ_CHECK(string.GetLength() == 0 || string.GetCapacity() > string.GetLength());
    // Every unit of a short string; a long one (self-appends make one in a few steps) by its
    // ends and a spread of units between, so that fuzzing stays fast.
    const size_t step = model.size() <= 4096 ? 1 : model.size() / 64;
    for (size_t i = 0; i < model.size(); i += step)
        FUZZ_CHECK(string.GetItemAt(static_cast<int>(i)) == model[i]);
    if (!model.empty())
        FUZZ_CHECK(string.GetItemAt(static_cast<int>(model.size() - 1)) == model.back());
    FUZZ_CHECK(string.GetItemAt(-1) == 0 && string.GetItemAt(string.GetLength()) == 0);
}

// What an append or insert does to the model. The strings stay far below the longest a string
// holds (kLongestFuzzed and short texts), so no change is refused.
void Splice(Units& model, size_t at, const Units& added) {
    model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
}

std::string CForm(const Units& units) {
    std::string text;
    for (short unit : units) {
        if ((unit & 0xFF) == 0) break;
        text.push_back(static_cast<char>(unit & 0xFF));
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    Reader in(data, size);
    FCString strings[2];
    Units models[2];
    int steps = 0;
    while (in.More() && ++steps < 200) {
        const int which = in.Byte() & 1;
        FCString& s = strings[which];
        Units& m = models[which];
        FCString& other = strings[1 - which];
        const Units& otherModel = models[1 - which];
        switch (in.Byte() % 16) {
            case 0: {
                const std::string text = in.Text();
                s.SetCString(text.c_str());
                m = UnitsOfText(text);
                break;
            }
            case 1: {
                Units units;
                const size_t length = in.Byte() % 30;
                for (size_t i = 0; i < length; ++i) {
                    const short unit = static_cast<short>(in.Byte() | (in.Byte() << 8));
                    if (unit == 0) break;
                    units.push_back(unit);
                }
                Units terminated = units;
                terminated.push_back(0);
                s.SetUnicodeString(terminated.data());
                m = units;
                break;
            }
            case 2: {
                const short unit = static_cast<short>(in.Byte() | (in.Byte() << 8));
                s.Append(unit);
                Splice(m, m.size(), Units{unit});
                break;
            }
            case 3: {
                // Self-appends double a string: long strings are left to the unit tests, since
                // hundreds of thousands of 32-bit runs that map and unmap buffers of their own
                // have made the sanitizer's allocator fail under an emulator.
                if (m.size() + otherModel.size() > kLongestFuzzed) break;
                const Units added = otherModel;
                s.Append(&other);
                Splice(m, m.size(), added);
                break;
            }
            case 4: {
                const std::string text = in.Text();
                s.Append(text.c_str());
                Splice(m, m.size(), UnitsOfText(text));
                break;
            }
            case 5: {
                const std::string text = in.Text();
                const int position = in.Position();
                if (position < 0 || position > 4000) break;  // no caller passes these
                s.Insert(text.c_str(), position);
                // Inserting beyond the end first pads the string with zero units.
                const size_t at = static_cast<size_t>(position);
                Units added(at > m.size() ? at - m.size() : 0, 0);
                const Units textUnits = UnitsOfText(text);
                added.insert(added.end(), textUnits.begin(), textUnits.end());
                if (!added.empty()) Splice(m, std::min(m.size(), at), added);
                break;
            }
            case 6: {
                const int value = in.Int();
                s.SetInteger(value);
                m = UnitsOfText(std::to_string(value));
                break;
            }
            case 7: {
                const int value = in.Int();
                s.AppendInteger(value);
                Splice(m, m.size(), UnitsOfText(std::to_string(value)));
                break;
            }
            case 8: {
                const int start = in.Position();
                if (start < 0) break;  // the caller's choice; no caller passes one
                const int value = s.GetInteger(start);
                if (start > static_cast<int>(m.size())) {
                    FUZZ_CHECK(value == 0);
                } else {
                    const std::string text = CForm(Units(m.begin() + start, m.end()));
                    FUZZ_CHECK(value == std::atoi(text.c_str()));
                }
                break;
            }
            case 9: {
                const char* c = s.GetCString();
                FUZZ_CHECK(c != nullptr && CForm(m) == c);
                break;
            }
            case 10: {
                std::vector<short> buffer(m.size() + 1, 0x5A5A);
                s.GetUnicodeString(buffer.data());
                FUZZ_CHECK(buffer.back() == 0);
                FUZZ_CHECK(Units(buffer.begin(), buffer.end() - 1) == m);
                break;
            }
            case 11:
                FUZZ_CHECK(s.IsEqual(&other) == (CForm(m) == CForm(otherModel)));
                break;
            case 12: {
                const std::string prefix = in.Text();
                const std::string c = CForm(m);
                FUZZ_CHECK(s.StartsWith(prefix.c_str()) ==
                           (m.size() >= prefix.size() && c.compare(0, prefix.size(), prefix) == 0));
                break;
            }
            case 13: {
                const bool contains = s.Contains(&other);
                // The model compares at every start: checked only where that stays cheap.
                if (static_cast<uint64_t>(otherModel.size()) * m.size() > (1u << 22)) break;
                bool found = otherModel.empty();
                for (size_t i = 0; !found && i + otherModel.size() <= m.size(); ++i)
                    found = std::equal(otherModel.begin(), otherModel.end(), m.begin() + i);
                FUZZ_CHECK(contains == found);
                break;
            }
            case 14: {
                const int index = in.Position();
                const std::string set = in.Text();
                bool expected = false;
                if (index >= 0 && index < static_cast<int>(m.size()))
                    for (char c : set)
                        if (m[static_cast<size_t>(index)] == static_cast<short>(static_cast<signed char>(c)))
                            expected = true;
                FUZZ_CHECK(s.IsCharacter(index, set.c_str()) == expected);
                break;
            }
            default:
                s.SetString(&other);
                m = otherModel;
                break;
        }
        Check(strings[0], models[0]);
        Check(strings[1], models[1]);
    }
    return 0;
}
