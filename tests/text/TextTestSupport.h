// Helpers of the text tests: strings from and to unit vectors, collections to text lists.
#pragma once

#include <string>
#include <vector>

#include "framework/text/FCString.h"
#include "framework/text/FCStrings.h"

namespace texttest {

using Units = std::vector<short>;

inline Units UnitsOf(const FCString& text) {
    Units units;
    for (int i = 0; i < text.GetLength(); ++i) units.push_back(text.GetItemAt(i));
    return units;
}

// Units of an 8-bit text as the string stores them (bytes sign-extended).
inline Units UnitsOf(const std::string& bytes) {
    Units units;
    for (char byte : bytes) units.push_back(static_cast<short>(static_cast<signed char>(byte)));
    return units;
}

inline void SetUnits(FCString& text, const Units& units) {
    text.Clear();
    for (short unit : units) text.Append(unit);
}

// The elements' 8-bit forms; "<null>" for a null collection.
inline std::vector<std::string> TextsOf(FCStrings* strings) {
    if (strings == nullptr) return {"<null>"};
    std::vector<std::string> texts;
    for (int i = 0; i < strings->GetCount(); ++i) {
        texts.push_back(static_cast<FCString*>(strings->GetItemAt(i))->GetCString());
    }
    return texts;
}

}  // namespace texttest
