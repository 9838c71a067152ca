// The framework's string: a growable array of 16-bit code units, with conversions to and from
// the host's 8-bit C strings (a byte becomes a unit by sign extension, a unit becomes its low
// byte), comparisons, searches, integer formatting, string resources and the host's inline
// text tags (^word(arguments)). The string owns its unit buffer and the C-string copy made by
// GetCString; that copy stays valid until the next GetCString call on the same string or its
// destruction. Objects returned by Create... belong to the caller. Host thread only.
#pragma once

#include "framework/core/__FCBase.h"

class FCStrings;
class FCFontInfo;

class FCString : public __FCBase {
public:
    // Longest text a string holds (units). Longer results are refused and leave the string as
    // it was: no host text comes near it, and it keeps sizes far from overflow.
    static constexpr int kMaxLength = 0x00FFFFFF;

    FCString() = default;
    explicit FCString(const char* text) { SetCString(text); }
    FCString(const FCString&) = delete;
    FCString& operator=(const FCString&) = delete;
    ~FCString() override;

    const char* ClassName() override { return "FCString"; }

    // Setting. An empty text releases the unit buffer (capacity 0).
    void SetCString(const char* text);
    void SetUnicodeString(const short* units);
    void SetString(FCString* other);
    void SetInteger(int value);
    void Clear() { SetCString(""); }
    // Loads string resource `id`: from the module named `moduleName` (remembered for later
    // calls), or from the module named last when it is null. False and the text
    // "Resource String Error" when there is no such resource.
    bool LoadResource(int id, const char* moduleName);

    // Appending and inserting.
    void Append(short unit);
    void Append(FCString* other);
    void Append(const char* text);
    void AppendInteger(int value);
    // Inserts the text before unit `position`; a position beyond the end fills the gap with
    // units of value 0. A negative position changes nothing.
    void Insert(const char* text, int position);

    // Reading.
    int GetLength() const { return _length; }
    int GetCapacity() const { return _capacity; }
    short GetItemAt(int index) const;
    // The 8-bit form, 0-terminated; owned by the string (see above).
    const char* GetCString();
    // Writes the units and one unit 0; the buffer must hold GetLength() + 1 units.
    void GetUnicodeString(short* buffer) const;
    // The integer that the C function atoi reads from the 8-bit form, `start` bytes in; 0 when
    // the start is outside 0..length. Values beyond 32 bits are clamped.
    int GetInteger(int start) const;

    // Comparing and searching. Comparisons through the 8-bit form see the text up to the first
    // unit whose low byte is 0; they do not touch the GetCString copy.
    bool IsEqual(const char* text) const;
    bool IsEqual(FCString* other) const;
    bool StartsWith(const char* prefix) const;
    bool Contains(FCString* other) const;
    bool IsCharacter(int index, short unit) const;
    bool IsCharacter(int index, const char* set) const;

    // The host's inline text tags.
    // Removes every tag and turns each ^^ into ^; true when the text held a tag.
    bool TrimEnigmaTags();
    // Removes only the font tags (font, size and effect tags) and turns each ^^ into ^; true
    // when a tag was removed.
    bool TrimEnigmaFontTags();
    // Each tag of the text as its own string, in text order; never null.
    FCStrings* CreateEnigmaStrings() const;
    // The components of a tag (word, then arguments); null unless the string starts with ^
    // and holds at least 2 units.
    FCStrings* CreateEnigmaComponents() const;
    // The font in force at the end of the text.
    FCFontInfo* CreateLastFontInfo() const;

protected:
    // Makes room for `needed` units plus one, in steps of 10. False (nothing changed) when
    // the need is out of range or the memory cannot be had.
    bool _ExpandStorageIfNecessary(int needed);

private:
    void _ReleaseUnits();
    // Byte i of the 8-bit form (the unit's low byte); the form ends at the first 0 byte.
    static char _LowByte(short unit) { return static_cast<char>(unit & 0xFF); }
    static short _UnitOf(char byte) { return static_cast<short>(static_cast<signed char>(byte)); }
    // Length of the 8-bit form: units up to the first one whose low byte is 0.
    int _CLength() const;

    int _length = 0;
    int _capacity = 0;
    short* _units = nullptr;   // owned; null while the capacity is 0; not terminated
    char* _cString = nullptr;  // owned; the copy made by the last GetCString
};
