/*
 * Exact fraction arithmetic in which F normalises every value: the sign moves to the numerator and
 * both terms are divided by their gcd. The + and - operators cross-multiply and pass the result
 * back through F, so == can compare fields directly and < can cross-multiply over positive
 * denominators. Decimal reads a decimal string as digits over a power of ten, and Trim strips
 * surrounding blanks.
 */
#include "tests/support/Fraction.h"

namespace testsupport {

namespace {

// Euclid's algorithm on the absolute values. It answers 1 when both inputs are 0, so F never
// divides by zero. For F(0, 5), the loop gives 5 and the result is 0/1.
int64_t Gcd(int64_t a, int64_t b) {
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    while (b) {
        int64_t t = a % b;
        a = b;
        b = t;
    }
    return a ? a : 1;
}

}  // namespace

Fraction F(int64_t n, int64_t d) {
    // The sign moves to the numerator so the denominator is always positive. For example, F(6, -4)
    // becomes -6/4, the gcd is 2, and the result is -3/2.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    int64_t g = Gcd(n, d);
    return Fraction{n / g, d / g};
}
Fraction operator+(Fraction a, Fraction b) {
    return F(a.n * b.d + b.n * a.d, a.d * b.d);
}
Fraction operator-(Fraction a, Fraction b) {
    return F(a.n * b.d - b.n * a.d, a.d * b.d);
}
// Field equality is value equality only because every Fraction reaching here came through F and is
// in lowest terms.
bool operator==(Fraction a, Fraction b) {
    return a.n == b.n && a.d == b.d;
}
// Cross-multiplying keeps the order only because both denominators are positive.
bool operator<(Fraction a, Fraction b) {
    return a.n * b.d < b.n * a.d;
}
std::string ToString(Fraction a) {
    return std::to_string(a.n) + "/" + std::to_string(a.d);
}

// Every digit extends the numerator; digits after the point also multiply d by 10. For example,
// "-1.25" gives n 125 and d 100, so the result is -125/100, which normalises to -5/4.
Fraction Decimal(const char* text) {
    int64_t n = 0, d = 1;
    bool point = false, negative = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '-') negative = true;
        if (*p == '.') point = true;
        if (*p >= '0' && *p <= '9') {
            n = n * 10 + (*p - '0');
            if (point) d *= 10;
        }
    }
    return F(negative ? -n : n, d);
}

std::string Trim(const char* text) {
    std::string s(text);
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    // The length runs from the first to the last non-blank character inclusive, hence the +1.
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

}  // namespace testsupport
