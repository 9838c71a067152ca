/*
 * Derives every answer from the low byte, read as a signed accidental count, with arithmetic
 * modulo 7 over letter indices. Sharps and flats share that one count, so at most one is nonzero.
 * Each derived query checks IsStandard first.
 */
#include "framework/score/FCKeySignature.h"

#include "framework/text/FCString.h"

namespace {

constexpr int kLetters = 7;
// Tonic letter index by row (sharps mod 7, or 7 - flats mod 7).
constexpr int kMajorRoots[8] = {2, 6, 3, 0, 4, 1, 5, 2};
// Row 7 serves seven flats only (7 - 0). Two flats give row 5: B major, G minor.
constexpr int kMinorRoots[8] = {0, 4, 1, 5, 2, 6, 3, 0};

// A place in the order of accidentals: 1 to 7 (0 read as 7).
int Place(int value) {
    // For example, 7 % 7 = 0 is read as 7, the last accidental.
    const int place = value % kLetters;
    return place == 0 ? kLetters : place;
}

}  // namespace

void FCKeySignature::CloneMemoryFrom(__FCBaseData* other) {
    if (other == nullptr) return;
    if (auto* key = dynamic_cast<FCKeySignature*>(other)) {
        _keyValue = key->_keyValue;
    } else {
        // Other data lends its first two bytes as the key value only when it holds at least that
        // many.
        if (other->GetDataSize() < DataSizeLoad() || other->GetDataPointer() == nullptr) return;
        _keyValue = *static_cast<const uint16_t*>(other->GetDataPointer());
    }
    // The data now names this object's own key value, not the source's.
    _SetData(&_keyValue, DataSizeLoad());
}

int FCKeySignature::CalcSharps() const {
    if (!IsStandard()) return -1;
    const int count = _AccidentalCount();
    return count > 0 ? count : 0;
}

int FCKeySignature::CalcFlats() const {
    if (!IsStandard()) return -1;
    const int count = _AccidentalCount();
    return count < 0 ? -count : 0;
}

int FCKeySignature::CalcScaleRootIndex() const {
    if (!IsStandard()) return -1;
    const int flats = CalcFlats();
    // Two flats give row 7 - 2 = 5. Seven sharps give row 0, the same letter as no accidentals.
    const int row = flats == 0 ? CalcSharps() % kLetters : kLetters - flats % kLetters;
    return IsMinor() ? kMinorRoots[row] : kMajorRoots[row];
}

int FCKeySignature::CalcRootRelationIndex() const {
    if (!IsStandard()) return -1;
    const int sharps = CalcSharps();
    const int flats = CalcFlats();
    // Each sharp moves the tonic four steps up: two sharps give 8 % 7 = 1, D.
    if (sharps > 0) return (4 * sharps) % kLetters;
    // Two flats give 7 - 8 % 7 = 6, B. Seven flats give 7 - 0 = 7.
    if (flats > 0) return kLetters - (4 * flats) % kLetters;
    return 0;
}

int FCKeySignature::CalcRootRelationAbsoluteIndex() const {
    if (!IsStandard()) return -1;
    int index = CalcRootRelationIndex();
    // A minor key with no accidentals gives 0 - 2 = -2, wrapped to 5, A.
    if (IsMinor()) index -= 2;
    if (index < 0) index += kLetters;
    return index;
}

bool FCKeySignature::IsSharpNote(int letter) const {
    const int sharps = CalcSharps();
    if (sharps <= 0 || letter < 0 || letter >= kLetters) return false;
    // Sharps fall in the order F C G D A E B: F (5) gives 15, place 1; B (1) gives 7, place 7.
    return sharps >= Place(2 * letter + 5);
}

bool FCKeySignature::IsFlatNote(int letter) const {
    const int flats = CalcFlats();
    if (flats <= 0 || letter < 0 || letter >= kLetters) return false;
    // Flats fall in the order B E A D G C F: B (1) gives 15, place 1; F (5) gives 7, place 7.
    return flats >= Place(17 - 2 * letter);
}

bool FCKeySignature::IsIdentical(FCKeySignature* other) {
    if (other == nullptr) return false;
    return IsMinor() == other->IsMinor() && IsMajor() == other->IsMajor() &&
           CalcScaleRootIndex() == other->CalcScaleRootIndex() &&
           CalcFlats() == other->CalcFlats() && CalcSharps() == other->CalcSharps();
}

void FCKeySignature::MakeString(FCString* text) const {
    if (text == nullptr) return;
    text->Clear();
    if (!IsStandard()) return;
    const int root = CalcScaleRootIndex();
    // Three sharps minor gives root 5, 'f'. F is the first sharp, so the name becomes "f sharp
    // minor".
    text->Append(static_cast<short>((IsMinor() ? 'a' : 'A') + root));
    if (IsSharpNote(root)) text->Append(" sharp");
    if (IsFlatNote(root)) text->Append(" flat");
    text->Append(IsMinor() ? " minor" : " major");
}
