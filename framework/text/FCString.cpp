#include "framework/text/FCString.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "framework/text/FCFontInfo.h"
#include "framework/text/FCStrings.h"
#include "platform/Win32.h"

namespace {

constexpr int kGrowthStep = 10;           // units added at a time
constexpr int kResourceBufferSize = 500;  // bytes handed to LoadStringA
constexpr short kCaret = '^';
constexpr short kTagEnd = ')';
constexpr const char* kComponentSeparators = ",()";
constexpr const char* kResourceError = "Resource String Error";

// The module whose string resources LoadResource reads when it is given no module name: the
// module named last, shared by every string of this module.
HMODULE resourceModule = nullptr;

bool IsSpaceByte(unsigned char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' ||
           byte == '\r';
}

// Numbers of font tags are kept as 16-bit fields: their low 16 bits, as the host reads them.
short Low16(int value) {
    return static_cast<short>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

// Tags whose removal TrimEnigmaFontTags is for, tested in this order on the tag's text.
bool IsFontTag(const FCString& tag) {
    static const char* const kFontTagPrefixes[] = {"^font",    "^Font", "^fontMus", "^fontTxt",
                                                   "^fontNum", "^nfx",  "^size"};
    for (const char* prefix : kFontTagPrefixes) {
        if (tag.StartsWith(prefix)) return true;
    }
    return false;
}

}  // namespace

FCString::~FCString() {
    delete[] _units;
    delete[] _cString;
}

// ---- storage

bool FCString::_ExpandStorageIfNecessary(int needed) {
    if (needed < 0 || needed > kMaxLength) return false;
    if (needed < _capacity) return true;
    const int newCapacity = (needed + kGrowthStep) / kGrowthStep * kGrowthStep;
    short* grown = new (std::nothrow) short[newCapacity];
    if (grown == nullptr) return false;
    if (_length > 0) std::memcpy(grown, _units, static_cast<size_t>(_length) * sizeof(short));
    delete[] _units;
    _units = grown;
    _capacity = newCapacity;
    return true;
}

void FCString::_ReleaseUnits() {
    delete[] _units;
    _units = nullptr;
    _length = 0;
    _capacity = 0;
}

int FCString::_CLength() const {
    int length = 0;
    while (length < _length && _LowByte(_units[length]) != 0) ++length;
    return length;
}

// ---- setting

void FCString::SetCString(const char* text) {
    const size_t count = text == nullptr ? 0 : std::strlen(text);
    if (count == 0) {
        _ReleaseUnits();
        return;
    }
    if (count > static_cast<size_t>(kMaxLength)) return;
    if (!_ExpandStorageIfNecessary(static_cast<int>(count))) return;
    for (size_t i = 0; i < count; ++i) _units[i] = _UnitOf(text[i]);
    _length = static_cast<int>(count);
}

void FCString::SetUnicodeString(const short* units) {
    int count = 0;
    if (units != nullptr) {
        while (count <= kMaxLength && units[count] != 0) ++count;
    }
    if (count == 0) {
        _ReleaseUnits();
        return;
    }
    if (!_ExpandStorageIfNecessary(count)) return;
    std::memcpy(_units, units, static_cast<size_t>(count) * sizeof(short));
    _length = count;
}

void FCString::SetString(FCString* other) {
    // Setting a string to itself keeps its text (emptying it first would lose it).
    if (other == this) return;
    _ReleaseUnits();
    if (other == nullptr || other->_length == 0) return;
    if (!_ExpandStorageIfNecessary(other->_length)) return;
    std::memcpy(_units, other->_units, static_cast<size_t>(other->_length) * sizeof(short));
    _length = other->_length;
}

void FCString::SetInteger(int value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    SetCString(digits);
}

bool FCString::LoadResource(int id, const char* moduleName) {
    if (moduleName != nullptr) resourceModule = GetModuleHandleA(moduleName);
    char buffer[kResourceBufferSize] = {};
    const int loaded =
        LoadStringA(resourceModule, static_cast<UINT>(id), buffer, kResourceBufferSize);
    buffer[kResourceBufferSize - 1] = '\0';  // whatever the loader wrote, the text ends here
    if (loaded > 0) {
        SetCString(buffer);
        return true;
    }
    SetCString(kResourceError);
    return false;
}

// ---- appending and inserting

void FCString::Append(short unit) {
    if (_length >= kMaxLength || !_ExpandStorageIfNecessary(_length + 1)) return;
    _units[_length++] = unit;
}

void FCString::Append(FCString* other) {
    if (other == nullptr) return;
    // Read the count first: appending a string to itself doubles it.
    const int count = other->_length;
    if (count == 0) return;
    if (count > kMaxLength - _length || !_ExpandStorageIfNecessary(_length + count)) return;
    // After growth `other->_units` is read again: it is this buffer when other is this string.
    std::memcpy(_units + _length, other->_units, static_cast<size_t>(count) * sizeof(short));
    _length += count;
}

void FCString::Append(const char* text) {
    if (text == nullptr) return;
    const size_t count = std::strlen(text);
    if (count == 0) return;
    if (count > static_cast<size_t>(kMaxLength - _length)) return;
    if (!_ExpandStorageIfNecessary(_length + static_cast<int>(count))) return;
    for (size_t i = 0; i < count; ++i) _units[_length + i] = _UnitOf(text[i]);
    _length += static_cast<int>(count);
}

void FCString::AppendInteger(int value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    Append(digits);
}

void FCString::Insert(const char* text, int position) {
    if (text == nullptr || position < 0) return;
    const size_t textCount = std::strlen(text);
    const int tail = position < _length ? _length - position : 0;
    // The result: `position` units (0 beyond the end), the text, then the rest of this string.
    const long long total = static_cast<long long>(position) + static_cast<long long>(textCount) +
                            static_cast<long long>(tail);
    if (total > kMaxLength) return;
    FCString result;
    if (total == 0 || !result._ExpandStorageIfNecessary(static_cast<int>(total))) return;
    for (int i = 0; i < position; ++i) result._units[result._length++] = GetItemAt(i);
    for (size_t i = 0; i < textCount; ++i) result._units[result._length++] = _UnitOf(text[i]);
    for (int i = position; i < _length; ++i) result._units[result._length++] = _units[i];
    SetString(&result);
}

// ---- reading

short FCString::GetItemAt(int index) const {
    if (index < 0 || index >= _length) return 0;
    return _units[index];
}

const char* FCString::GetCString() {
    delete[] _cString;
    _cString = new (std::nothrow) char[static_cast<size_t>(_length) + 1];
    if (_cString == nullptr) return "";
    for (int i = 0; i < _length; ++i) _cString[i] = _LowByte(_units[i]);
    _cString[_length] = '\0';
    return _cString;
}

void FCString::GetUnicodeString(short* buffer) const {
    if (buffer == nullptr) return;
    if (_length > 0) std::memcpy(buffer, _units, static_cast<size_t>(_length) * sizeof(short));
    buffer[_length] = 0;
}

int FCString::GetInteger(int start) const {
    if (start < 0 || start > _length) return 0;
    // atoi over the 8-bit form from `start` on; it ends at the first 0 byte or the text's end.
    int index = start;
    auto byteAt = [this](int i) -> unsigned char {
        return i < _length ? static_cast<unsigned char>(_LowByte(_units[i])) : 0;
    };
    while (byteAt(index) != 0 && IsSpaceByte(byteAt(index))) ++index;
    bool negative = false;
    if (byteAt(index) == '+' || byteAt(index) == '-') {
        negative = byteAt(index) == '-';
        ++index;
    }
    long long value = 0;
    for (; byteAt(index) >= '0' && byteAt(index) <= '9'; ++index) {
        value = value * 10 + (byteAt(index) - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// ---- comparing and searching

bool FCString::IsEqual(const char* text) const {
    if (text == nullptr) return false;
    const int length = _CLength();
    for (int i = 0; i < length; ++i) {
        if (text[i] != _LowByte(_units[i])) return false;  // also stops at the text's end
    }
    return text[length] == '\0';
}

bool FCString::IsEqual(FCString* other) const {
    if (other == nullptr) return false;
    const int length = _CLength();
    if (other->_CLength() != length) return false;
    for (int i = 0; i < length; ++i) {
        if (_LowByte(_units[i]) != _LowByte(other->_units[i])) return false;
    }
    return true;
}

bool FCString::StartsWith(const char* prefix) const {
    if (prefix == nullptr) return false;
    const size_t count = std::strlen(prefix);
    if (count > static_cast<size_t>(_length)) return false;
    // The prefix's bytes are not 0, so a 0 byte (the end of the 8-bit form) never matches.
    for (size_t i = 0; i < count; ++i) {
        if (_LowByte(_units[i]) != prefix[i]) return false;
    }
    return true;
}

bool FCString::Contains(FCString* other) const {
    if (other == nullptr) return false;
    const int count = other->_length;
    if (count == 0) return true;
    if (count > _length) return false;
    const short* pattern = other->_units;
    // Knuth-Morris-Pratt: linear in both lengths, so that a long text that nearly repeats the
    // searched one (many units alike, a different last one) is not compared over and over.
    // border[i]: the length of the longest proper prefix of pattern[0..i] that also ends it.
    int* border = new (std::nothrow) int[static_cast<size_t>(count)];
    if (border == nullptr) {
        // Without room for the table, compare at every start.
        for (int start = 0; start + count <= _length; ++start) {
            if (std::memcmp(_units + start, pattern, static_cast<size_t>(count) * sizeof(short)) ==
                0) {
                return true;
            }
        }
        return false;
    }
    border[0] = 0;
    for (int i = 1, k = 0; i < count; ++i) {
        while (k > 0 && pattern[i] != pattern[k]) k = border[k - 1];
        if (pattern[i] == pattern[k]) ++k;
        border[i] = k;
    }
    bool found = false;
    for (int i = 0, matched = 0; i < _length && !found; ++i) {
        while (matched > 0 && _units[i] != pattern[matched]) matched = border[matched - 1];
        if (_units[i] == pattern[matched]) ++matched;
        found = matched == count;
    }
    delete[] border;
    return found;
}

bool FCString::IsCharacter(int index, short unit) const {
    return index >= 0 && index < _length && _units[index] == unit;
}

bool FCString::IsCharacter(int index, const char* set) const {
    if (set == nullptr || index < 0 || index >= _length) return false;
    for (const char* byte = set; *byte != '\0'; ++byte) {
        if (_units[index] == _UnitOf(*byte)) return true;
    }
    return false;
}

// ---- text tags: a tag runs from a '^' not followed by '^' up to and including the next ')',
// or to the end of the text; "^^" outside a tag is one literal caret.

bool FCString::TrimEnigmaTags() {
    bool found = false;
    bool inTag = false;
    int write = 0;
    for (int read = 0; read < _length; ++read) {
        const short unit = _units[read];
        if (inTag) {
            if (unit == kTagEnd) inTag = false;
        } else if (unit != kCaret) {
            _units[write++] = unit;
        } else if (read + 1 < _length && _units[read + 1] == kCaret) {
            _units[write++] = kCaret;
            ++read;
        } else {
            inTag = true;
            found = true;
        }
    }
    _length = write;
    return found;
}

bool FCString::TrimEnigmaFontTags() {
    FCString result;
    FCString tag;
    bool inTag = false;
    bool removed = false;
    for (int read = 0; read < _length; ++read) {
        const short unit = _units[read];
        if (inTag) {
            tag.Append(unit);
            if (unit != kTagEnd) continue;
            inTag = false;
            if (IsFontTag(tag)) {
                removed = true;
            } else {
                result.Append(&tag);
            }
        } else if (unit != kCaret) {
            result.Append(unit);
        } else if (read + 1 < _length && _units[read + 1] == kCaret) {
            result.Append(kCaret);
            ++read;
        } else {
            tag.SetCString("^");
            inTag = true;
        }
    }
    // A tag still open at the end is dropped and does not count as removed.
    SetString(&result);
    return removed;
}

FCStrings* FCString::CreateEnigmaStrings() const {
    auto* strings = new FCStrings;
    FCString* current = nullptr;
    bool inTag = false;
    for (int read = 0; read < _length; ++read) {
        const short unit = _units[read];
        if (inTag) {
            current->Append(unit);
            if (unit == kTagEnd) inTag = false;
        } else if (unit == kCaret) {
            if (read + 1 < _length && _units[read + 1] == kCaret) {
                ++read;
                continue;
            }
            current = new FCString("^");
            strings->Add(current);
            inTag = true;
        }
    }
    return strings;
}

FCStrings* FCString::CreateEnigmaComponents() const {
    if (_length < 2 || _units[0] != kCaret) return nullptr;
    auto* components = new FCStrings;
    FCString* current = nullptr;
    for (int read = 1; read < _length; ++read) {
        if (IsCharacter(read, kComponentSeparators)) {
            current = nullptr;
            continue;
        }
        if (current == nullptr) {
            current = new FCString;
            components->Add(current);
        }
        current->Append(_units[read]);
    }
    return components;
}

FCFontInfo* FCString::CreateLastFontInfo() const {
    auto* info = new FCFontInfo;
    FCStrings* tags = CreateEnigmaStrings();
    for (int i = 0; i < tags->GetCount(); ++i) {
        auto* tag = static_cast<FCString*>(tags->GetItemAt(i));
        FCStrings* components = tag->CreateEnigmaComponents();
        if (components == nullptr) continue;  // a lone '^'
        auto* word = static_cast<FCString*>(components->GetItemAt(0));
        auto* argument = static_cast<FCString*>(components->GetItemAt(1));
        // A tag without an argument sets nothing.
        if (word != nullptr && argument != nullptr) {
            if (word->IsEqual("fontMus") || word->IsEqual("fontTxt") || word->IsEqual("fontNum") ||
                word->IsEqual("font")) {
                if (argument->StartsWith("Font")) {
                    info->SetNameByID(Low16(argument->GetInteger(4)));
                } else {
                    info->SetName(argument->GetCString());
                }
            } else if (word->IsEqual("nfx")) {
                info->SetEffects(static_cast<unsigned short>(Low16(argument->GetInteger(0))));
            } else if (word->IsEqual("size")) {
                info->SetSize(Low16(argument->GetInteger(0)));
            }
        }
        delete components;
    }
    delete tags;
    return info;
}
