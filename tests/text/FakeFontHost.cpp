/*
 * Stands in for the host's font-number-to-name export. InstallFakeFontHost registers
 * FakeFontNumToName, and each call records its number and version and bumps a count in lastCall,
 * which LastFontCall exposes for tests to reset and read. Known numbers write their name and
 * answer 1; any other number writes junk and answers 0.
 */
#include "tests/text/FakeFontHost.h"

#include <cstring>

#include "platform/Registry.h"

namespace texttest {

namespace {

FontCall lastCall;

int32_t FXCALL FakeFontNumToName(uint32_t number, uint32_t buffer, uint32_t version) {
    lastCall.number = number;
    lastCall.version = version;
    ++lastCall.count;
    char* name = reinterpret_cast<char*>(static_cast<uintptr_t>(buffer));
    // Only the low 16 bits count, read as signed, so -2 passed as 0xFFFE still reaches
    // kNegativeFont.
    switch (static_cast<int16_t>(number & 0xFFFF)) {
        case kArialFont:
            std::strcpy(name, "Arial");
            return 1;
        case kLongNameFont:
            std::memcpy(name, LongFontName().data(), 256);  // no terminating 0
            return 1;
        case kNegativeFont:
            std::strcpy(name, "Minus Two");
            return 1;
        default:
            std::strcpy(name, "garbage the caller must not take");
            return 0;
    }
}

}  // namespace

void InstallFakeFontHost() {
    HMODULE host = platform::RegisterModule("FINALE.EXE");
    platform::SetExport(host, "FX_FontNumToName", reinterpret_cast<void*>(&FakeFontNumToName));
}

FontCall& LastFontCall() {
    return lastCall;
}

std::string LongFontName() {
    std::string name;
    for (int i = 0; i < 256; ++i) name.push_back(static_cast<char>('a' + i % 26));
    return name;
}

}  // namespace texttest
