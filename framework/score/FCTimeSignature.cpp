#include "framework/score/FCTimeSignature.h"

#include "framework/text/FCString.h"

namespace {
// Duration units of a whole note: the denominator is this over the beat duration.
constexpr int kWholeNote = 4096;
}  // namespace

void FCTimeSignature::MakeString(FCString* text) const {
    if (text == nullptr) return;
    text->Clear();
    int beats = _beats;
    int duration = _beatDuration;
    // A dotted beat is written as three of the next smaller value.
    if (duration % 3 == 0) {
        beats *= 3;
        duration /= 3;
    }
    if (beats == 0 || duration == 0) {
        text->Append("???");
        return;
    }
    text->AppendInteger(beats);
    text->Append("/");
    text->AppendInteger(kWholeNote / duration);
}
