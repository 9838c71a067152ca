// A host that knows a few font numbers, for the text tests: installs FX_FontNumToName in the
// module "FINALE.EXE" and records the arguments of every call. Install it before the first
// font lookup of the process (the binding layer keeps the first address it finds).
#pragma once

#include <cstdint>
#include <string>

namespace texttest {

constexpr int kArialFont = 3;
constexpr int kLongNameFont = 7;   // answers a name that fills the whole 256-byte buffer
constexpr int kNegativeFont = -2;  // answers "Minus Two": checks the 16-bit sign extension

struct FontCall {
    uint32_t number = 0;
    uint32_t version = 0;
    int count = 0;
};

void InstallFakeFontHost();
FontCall& LastFontCall();
std::string LongFontName();  // what kLongNameFont fills the buffer with (256 bytes)

}  // namespace texttest
