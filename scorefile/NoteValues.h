// The note values MusicXML names, in duration units (1024 to a quarter), for reading a note's
// notated length and for writing a new one.
#pragma once

#include <cstdint>
#include <cstring>

namespace scorefile {

struct ValueName {
    int32_t units;
    const char* type;
    int beams;  // beams a note of the value carries
};

// Plain values from the longest a 16-bit duration can hold down to the shortest MusicXML names.
inline constexpr ValueName kValues[] = {
    {16384, "long", 0},   {8192, "breve", 0}, {4096, "whole", 0}, {2048, "half", 0},
    {1024, "quarter", 0}, {512, "eighth", 1}, {256, "16th", 2},   {128, "32nd", 3},
    {64, "64th", 4},      {32, "128th", 5},   {16, "256th", 6},   {8, "512th", 7},
    {4, "1024th", 8},
};

// The units of a <type>'s value; 0 for a name it is not. A maxima, longer than any duration the
// host holds, is read too.
inline int32_t UnitsOfType(const char* type, size_t length) {
    if (length == 6 && std::strncmp(type, "maxima", 6) == 0) return 32768;
    for (const ValueName& value : kValues)
        if (std::strlen(value.type) == length && std::strncmp(type, value.type, length) == 0)
            return value.units;
    return 0;
}

}  // namespace scorefile
