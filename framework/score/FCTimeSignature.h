// A time signature as two values: the number of beats and the beat duration in duration units
// (1024 to a quarter note). Nothing loads or saves it; it writes itself as a fraction.
// Host thread only.
#pragma once

#include <cstdint>

#include "framework/core/__FCBase.h"

class FCString;

class FCTimeSignature : public __FCBase {
public:
    FCTimeSignature(int16_t beats = 4, int16_t beatDuration = 1024)
        : _beats(beats), _beatDuration(beatDuration) {}

    const char* ClassName() override { return "FCTimeSignature"; }

    int16_t GetBeats() const { return _beats; }
    void SetBeats(int16_t beats) { _beats = beats; }
    int16_t GetBeatDuration() const { return _beatDuration; }
    void SetBeatDuration(int16_t duration) { _beatDuration = duration; }

    // "6/8" for two dotted quarters, "4/4", "3/2"; "???" when beats or duration come to 0.
    void MakeString(FCString* text) const;

private:
    int16_t _beats;
    int16_t _beatDuration;
};
