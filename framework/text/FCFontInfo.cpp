#include "framework/text/FCFontInfo.h"

#include <cstring>

#include "framework/text/FCString.h"
#include "hostapi/FXWrappers.h"

namespace {
constexpr const char* kDefaultFontName = "Times New Roman";
}

FCFontInfo::FCFontInfo() {
    SetName(kDefaultFontName);
}

void FCFontInfo::SetName(const char* name) {
    if (name == nullptr) return;
    // Longer names are cut at the field's 255 bytes. The name may be this object's own
    // (SetName(GetName())): moved, not copied.
    size_t length = 0;
    while (length < static_cast<size_t>(kNameSize - 1) && name[length] != '\0') ++length;
    std::memmove(_name, name, length);
    _name[length] = '\0';
}

void FCFontInfo::SetNameByID(short fontID) {
    char buffer[kNameSize] = {};
    const int32_t found = FX_FontNumToName(fontID, buffer, kHostVersionWord);
    buffer[kNameSize - 1] = '\0';  // the host may fill the whole buffer
    SetName(found != 0 ? buffer : kDefaultFontName);
}

void FCFontInfo::MakeEnigmaString(FCString* text) const {
    if (text == nullptr) return;
    text->SetCString("^font(");
    text->Append(_name);
    text->Append(",4096)^size(");
    text->AppendInteger(_size);
    text->Append(")^nfx(");
    text->AppendInteger(_effects);  // unsigned 16-bit: always non-negative as an int
    text->Append(")");
}

bool FCFontInfo::IsIdenticalTo(FCFontInfo* other) const {
    if (other == nullptr) return false;
    if (((_effects ^ other->_effects) & kComparedEffects) != 0) return false;
    if (_size != other->_size) return false;
    return std::strcmp(_name, other->_name) == 0;
}
