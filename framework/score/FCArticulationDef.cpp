#include "framework/score/FCArticulationDef.h"

#include <cstring>
#include <initializer_list>

#include "framework/entries/FCArticulation.h"
#include "framework/text/FCFontInfo.h"
#include "hostapi/FXWrappers.h"

namespace {

// Whether `bit` is set in both words or clear in both.
bool SameBit(uint16_t a, uint16_t b, uint16_t bit) {
    return ((a & bit) != 0) == ((b & bit) != 0);
}

// The character of a symbol, read as 0 where the symbol is a shape.
int SymbolChar(uint8_t character, uint16_t flags, uint16_t shapeBit) {
    return (flags & shapeBit) != 0 ? 0 : character;
}

// A font description's name (at most 255 bytes) into a terminated name array.
void CopyName(const char* from, char (*to)[256]) {
    const size_t length = strnlen(from, sizeof *to - 1);
    std::memcpy(*to, from, length);
    (*to)[length] = '\0';
}

}  // namespace

FCArticulationDef* FCArticulation::CreateArticulationDef() {
    FCArticulationDef* definition = new FCArticulationDef();
    (void)definition->Load(static_cast<unsigned short>(GetID()));
    return definition;
}

FCArticulationDef::FCArticulationDef() {
    std::memset(&_record, 0, sizeof _record);
}

void FCArticulationDef::CloneMemoryFrom(__FCBaseData* other) {
    _CloneFixedRecord(other, &_record, static_cast<int32_t>(sizeof _record));
}

void FCArticulationDef::GetMainSymbolFont(char (*name)[256]) {
    if (name == nullptr) return;
    // Cleared first: a failed lookup leaves an empty name, never a stale one.
    std::memset(*name, 0, kFontNameSize);
    // The name belongs to the font number byte, whether a load or a setter wrote it.
    if ((_record.symbolFlags & kMainIsShapeBit) != 0) return;
    char found[kFontNameSize] = {};
    if (FX_FontNumToName(_record.mainFont, found, kHostVersionWord) == 0) return;
    found[kFontNameSize - 1] = '\0';  // the host may fill the whole array
    std::memcpy(*name, found, kFontNameSize);
}

bool FCArticulationDef::IsMainSymbolFont(char const (*name)[256]) {
    if (name == nullptr) return false;
    char own[kFontNameSize];
    GetMainSymbolFont(&own);
    return std::strncmp(own, *name, kFontNameSize) == 0;
}

int FCArticulationDef::_FontNumber(char const (*name)[256]) {
    // The host reads a terminated name: one that fills the array is cut at 255 bytes.
    char terminated[kFontNameSize];
    std::memcpy(terminated, *name, kFontNameSize);
    terminated[kFontNameSize - 1] = '\0';
    return FX_FontNameToNum(terminated, kHostVersionWord);
}

void FCArticulationDef::SetMainSymbolFont(char const (*name)[256]) {
    if (name == nullptr) return;
    _record.mainFont = static_cast<uint8_t>(_FontNumber(name));
}

void FCArticulationDef::SetMainSymbolSize(short size) {
    _record.mainSize = static_cast<uint8_t>(size);
}

void FCArticulationDef::SetMainSymbolFontInfo(FCFontInfo* font) {
    if (font == nullptr) return;
    char name[kFontNameSize] = {};
    CopyName(font->GetName(), &name);
    SetMainSymbolFont(&name);
    _record.mainEffects = static_cast<uint8_t>(font->GetEffects());
    SetMainSymbolSize(font->GetSize());
}

void FCArticulationDef::SetFlippedSymbolFont(char const (*name)[256]) {
    if (name == nullptr) return;
    _record.flippedFont = static_cast<uint8_t>(_FontNumber(name));
}

void FCArticulationDef::SetFlippedSymbolSize(short size) {
    _record.flippedSize = static_cast<uint8_t>(size);
}

void FCArticulationDef::SetFlippedSymbolFontInfo(FCFontInfo* font) {
    if (font == nullptr) return;
    char name[kFontNameSize] = {};
    CopyName(font->GetName(), &name);
    SetFlippedSymbolFont(&name);
    _record.flippedEffects = static_cast<uint8_t>(font->GetEffects());
    SetFlippedSymbolSize(font->GetSize());
}

FCFontInfo* FCArticulationDef::CreateMainSymbolFontInfo() {
    FCFontInfo* font = new FCFontInfo();
    char name[kFontNameSize];
    GetMainSymbolFont(&name);
    font->SetName(name);
    font->SetEffects(_record.mainEffects);
    font->SetSize(_record.mainSize);
    return font;
}

int FCArticulationDef::GetAutoPosSide() const {
    if ((_record.placement & kAutoPlacementBit) == 0) return 0;
    static const int kSides[8] = {2, 3, 5, 4, 1, 0, 0, 0};
    return kSides[_record.placement & kAutoSideMask];
}

bool FCArticulationDef::IsIdenticalTo(FCArticulationDef* other) {
    if (other == this) return true;
    if (other == nullptr) return false;
    const EDTArticulationDef& a = _record;
    const EDTArticulationDef& b = other->_record;

    // 1-3: placement bit 0x0100, then each symbol: shape or not, then its character.
    if (!SameBit(a.placement, b.placement, 0x0100)) return false;
    if (!SameBit(a.symbolFlags, b.symbolFlags, kMainIsShapeBit)) return false;
    if (SymbolChar(a.mainChar, a.symbolFlags, kMainIsShapeBit) !=
        SymbolChar(b.mainChar, b.symbolFlags, kMainIsShapeBit))
        return false;
    if (!SameBit(a.symbolFlags, b.symbolFlags, kFlippedIsShapeBit)) return false;
    if (SymbolChar(a.flippedChar, a.symbolFlags, kFlippedIsShapeBit) !=
        SymbolChar(b.flippedChar, b.symbolFlags, kFlippedIsShapeBit))
        return false;

    // 4: the main symbols' font descriptions.
    FCFontInfo* ownFont = CreateMainSymbolFontInfo();
    FCFontInfo* otherFont = other->CreateMainSymbolFontInfo();
    const bool sameFont = ownFont->IsIdenticalTo(otherFont);
    delete ownFont;
    delete otherFont;
    if (!sameFont) return false;

    // 5-9: placement bits, symbol flags and words, in the comparison's order.
    for (uint16_t bit : {0x2000, 0x4000, 0x0040, 0x0020})
        if (!SameBit(a.placement, b.placement, bit)) return false;
    for (uint16_t bit : {0x0040, 0x0010})
        if (!SameBit(a.symbolFlags, b.symbolFlags, bit)) return false;
    if (a.word36 != b.word36 || a.word38 != b.word38) return false;
    if (!SameBit(a.symbolFlags, b.symbolFlags, 0x0020)) return false;
    if (a.word40 != b.word40 || a.word42 != b.word42) return false;
    if (!SameBit(a.symbolFlags, b.symbolFlags, 0x0008)) return false;
    if (a.word44 != b.word44 || a.word46 != b.word46) return false;
    if (!SameBit(a.symbolFlags, b.symbolFlags, 0x0001)) return false;
    for (uint16_t bit : {0x1000, 0x0080, 0x0010, 0x0200})
        if (!SameBit(a.placement, b.placement, bit)) return false;

    // 10-11: the automatic side and the remaining words.
    if (GetAutoPosSide() != other->GetAutoPosSide()) return false;
    return a.word20 == b.word20 && a.word16 == b.word16 && a.word18 == b.word18 &&
           a.word28 == b.word28 && a.word30 == b.word30;
}
