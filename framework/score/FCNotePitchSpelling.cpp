// Pitch spelling: the pitch methods of FCNote and the key signature of FCCell. Both classes
// sit below the score classes (entries, regions); their methods that read measures, clef
// definitions, staff specs and preferences are defined here, with those classes.
//
// A note's displacement counts diatonic steps from the key's tonic in the octave of middle C,
// so the tonic's letter and its C-based step place the note. Seven flats major (C flat major)
// has the C-based step 7 from CalcRootRelationAbsoluteIndex; a C flat sits on the staff line
// of C in the same octave, so the staff position takes that step modulo 7, as the octave
// number and the name already do: displacement 0 there is "Cb4" on the line of C4.
#include <cstdint>

#include "framework/entries/FCNote.h"
#include "framework/entries/FCNoteEntry.h"
#include "framework/regions/FCCell.h"
#include "framework/score/FCClefDef.h"
#include "framework/score/FCGeneralPrefs.h"
#include "framework/score/FCKeySignature.h"
#include "framework/score/FCMeasure.h"
#include "framework/score/FCStaff.h"
#include "framework/text/FCString.h"

namespace {

constexpr int kLetters = 7;
constexpr int kMiddleCOctave = 4;
constexpr int kLowestOctave = -5;
constexpr int kHighestOctave = 15;
constexpr int kSemitonesPerOctave = 12;

int Mod7(int value) {
    const int rest = value % kLetters;
    return rest < 0 ? rest + kLetters : rest;
}

int FloorDiv7(int value) {
    return value >= 0 ? value / kLetters : -((-value + kLetters - 1) / kLetters);
}

// Whole octaves of the document's octave offset value (0 when the preferences do not load).
int OctaveShift() {
    FCGeneralPrefs prefs;
    if (!prefs.Load(1)) return 0;
    return prefs.GetOctaveOffsetValue() / kSemitonesPerOctave;
}

bool IsStandardKey(const FCKeySignature* key) {
    return key != nullptr && key->CalcScaleRootIndex() >= 0;
}

// The key's alteration of a letter: +1 sharped, -1 flatted, 0 otherwise.
int KeyAlteration(const FCKeySignature& key, int letter) {
    if (key.IsSharpNote(letter)) return 1;
    if (key.IsFlatNote(letter)) return -1;
    return 0;
}

bool Fits16(long value) {
    return value >= INT16_MIN && value <= INT16_MAX;
}

}  // namespace

// ---- FCCell ------------------------------------------------------------------------------------

FCKeySignature* FCCell::GetKeySignature() {
    if (_keySignature == nullptr) _keySignature = new FCKeySignature(0);
    auto* key = static_cast<FCKeySignature*>(_keySignature);
    uint16_t value = 0;
    FCMeasure measure;
    if (_measure >= 0 && _measure <= 0xFFFF &&
        measure.Load(static_cast<unsigned short>(_measure))) {
        if (FCKeySignature* measureKey = measure.GetKeySignature())
            value = measureKey->GetKeyValue();
    }
    // A measure that does not load leaves no key of an earlier call behind.
    key->SetKeyValue(value);
    return key;
}

// ---- FCNote ------------------------------------------------------------------------------------

char FCNote::CalcPitchChar() {
    if (_entry == nullptr || !_entry->IsNote()) return 0;
    FCCell cell(_entry->GetMeasure(), _entry->GetStaff());
    const int root = cell.GetKeySignature()->CalcScaleRootIndex();
    if (root < 0) return 0;
    return static_cast<char>('A' + Mod7(root + GetDisplacement()));
}

int FCNote::CalcPitchRaiseLower() {
    const char pitch = CalcPitchChar();
    if (pitch == 0) return 0;
    FCCell cell(_entry->GetMeasure(), _entry->GetStaff());
    const FCKeySignature* key = cell.GetKeySignature();
    if (!IsStandardKey(key)) return 0;
    const int letter = pitch - 'A';
    int result = GetRaiseLower();
    // Walk the order of sharps (F C G D A E B) or of flats (B E A D G C F).
    const int sharps = key->CalcSharps();
    const int flats = key->CalcFlats();
    if (sharps > 0) {
        for (int i = 0; i < sharps; ++i)
            if (letter == (5 + 4 * i) % kLetters) ++result;
    } else {
        for (int i = 0; i < flats; ++i)
            if (letter == (1 + 3 * i) % kLetters) --result;
    }
    return static_cast<int16_t>(result);
}

int FCNote::CalcActualDisplacement() {
    int position = GetDisplacement();
    if (_entry == nullptr) return static_cast<int16_t>(position);
    FCClefDef clef;
    if (clef.Load(_entry->GetClefIndex())) position += clef.GetClefOffset();
    FCCurrentStaffSpec spec;
    if (spec.Load(_entry)) position += spec.GetTransposeInterval();
    FCCell cell(_entry->GetMeasure(), _entry->GetStaff());
    const int tonic = cell.GetKeySignature()->CalcRootRelationAbsoluteIndex();
    if (tonic >= 0) position += tonic % kLetters;
    return static_cast<int16_t>(position);
}

int FCNote::GetOctave(FCKeySignature* key) {
    const int shift = OctaveShift();
    if (!IsStandardKey(key)) return FloorDiv7(GetDisplacement()) + kMiddleCOctave + shift;
    const int root = key->CalcScaleRootIndex();
    int octave = FloorDiv7(GetDisplacement() + root - 2) + kMiddleCOctave + shift;
    // A tonic A or B lies above the C of its octave.
    if (root <= 1) ++octave;
    return octave;
}

void FCNote::GetString(FCString* text, FCKeySignature* key, bool useDoubleSharpSign) {
    if (text == nullptr) return;
    text->Clear();
    if (!IsStandardKey(key)) return;
    const int letter = Mod7(GetDisplacement() + key->CalcScaleRootIndex());
    text->Append(static_cast<short>('A' + letter));
    const int total = GetRaiseLower() + KeyAlteration(*key, letter);
    if (total == 2 && useDoubleSharpSign) {
        text->Append("x");
    } else {
        for (int i = 0; i < total; ++i) text->Append(static_cast<short>('#'));
        for (int i = 0; i > total; --i) text->Append(static_cast<short>('b'));
    }
    text->AppendInteger(GetOctave(key));
}

bool FCNote::SetString(FCString* text, FCKeySignature* key) {
    if (text == nullptr || !IsStandardKey(key) || text->GetLength() < 1) return false;
    const short first = text->GetItemAt(0);
    if (first < 'A' || first > 'G') return false;
    const int letter = first - 'A';

    // The written alteration and where the octave starts.
    long written = 0;
    int octaveStart = 1;
    const short second = text->GetLength() > 1 ? text->GetItemAt(1) : 0;
    if (second == 'b' || second == '#') {
        int run = 0;
        while (1 + run < text->GetLength() && text->GetItemAt(1 + run) == second) ++run;
        written = second == 'b' ? -run : run;
        octaveStart = 1 + run;
    } else if (second == 'x') {
        written = 2;
        octaveStart = 2;
    }

    const int octave = text->GetInteger(octaveStart);
    if (octave > kHighestOctave || octave < kLowestOctave) return false;

    const int root = key->CalcScaleRootIndex();
    const int letterStep = Mod7(letter - 2);  // C-based step of the written letter
    const int tonicStep = Mod7(root - 2);     // C-based step of the tonic
    const long displacement =
        static_cast<long>(kLetters) * (octave - OctaveShift() - kMiddleCOctave) + letterStep -
        tonicStep;
    const long raiseLower =
        written + (key->IsFlatNote(letter) ? 1 : 0) - (key->IsSharpNote(letter) ? 1 : 0);
    if (!Fits16(displacement) || !Fits16(raiseLower)) return false;
    SetDisplacement(static_cast<int16_t>(displacement));
    SetRaiseLower(static_cast<int16_t>(raiseLower));
    return true;
}
