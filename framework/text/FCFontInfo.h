// A font description: name (at most 255 bytes), point size and effect bits, as the host's
// font tags carry them (^font(name,4096)^size(12)^nfx(0)). A plain value object owned by
// whoever created it; GetName's pointer lives as long as the object. Its class name is the
// root's. Host thread only.
#pragma once

#include "framework/core/__FCBase.h"

class FCString;

class FCFontInfo : public __FCBase {
public:
    static constexpr int kNameSize = 256;  // bytes of the name field, terminating 0 included
    static constexpr unsigned short kComparedEffects = 0x01 | 0x02 | 0x04 | 0x20 | 0x40 | 0x80;

    FCFontInfo();

    const char* GetName() const { return _name; }
    // Takes at most 255 bytes of the name; a null name changes nothing.
    void SetName(const char* name);
    short GetSize() const { return _size; }
    void SetSize(short size) { _size = size; }
    unsigned short GetEffects() const { return _effects; }
    void SetEffects(unsigned short effects) { _effects = effects; }

    // Sets the name to the host's name of font number `fontID`, or "Times New Roman" when the
    // host knows none.
    void SetNameByID(short fontID);
    // Writes the description as font, size and effect tags into `text`.
    void MakeEnigmaString(FCString* text) const;
    // Same name (case matters), size and compared effect bits; false for null.
    bool IsIdenticalTo(FCFontInfo* other) const;

private:
    char _name[kNameSize];
    short _size = 12;             // points
    unsigned short _effects = 0;  // effect bit flags
};
