// Exact fractions (of a quarter note, mostly) for the tests' own readers of MusicXML scores,
// which must not share the tool's arithmetic. Normalised: lowest terms, positive denominator.
#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

struct Fraction {
    int64_t n = 0;
    int64_t d = 1;
};
Fraction F(int64_t n, int64_t d);
Fraction operator+(Fraction a, Fraction b);
Fraction operator-(Fraction a, Fraction b);
bool operator==(Fraction a, Fraction b);
bool operator<(Fraction a, Fraction b);
std::string ToString(Fraction a);  // "3/2", "0/1"
// A decimal as the score writes it ("12", "0.5", "-1"), read exactly.
Fraction Decimal(const char* text);
// The text without surrounding blanks.
std::string Trim(const char* text);

}  // namespace testsupport
