// Exact time arithmetic: MusicXML durations are divisions (decimal numbers) per quarter, and
// the divisions may change within a measure; the import keeps positions as fractions of a
// duration unit (1024 to a quarter) until it knows they are whole.
#pragma once

#include <climits>
#include <cstdint>
#include <numeric>

namespace scorefile {

// n / d, d > 0, reduced.
struct Rational {
    int64_t n = 0;
    int64_t d = 1;
};

// 64-bit division is a library call on a 32-bit machine, and the import divides for every
// note: where the values fit in 32 bits (almost always), these divide in 32 bits.
inline bool Fits32(int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}
// n / d, toward zero; d > 0.
inline int64_t Quotient(int64_t n, int64_t d) {
    if (Fits32(n) && d <= INT32_MAX) return static_cast<int32_t>(n) / static_cast<int32_t>(d);
    return n / d;
}
// The greatest common divisor of |a| and |b| (0 when both are 0).
inline int64_t Gcd(int64_t a, int64_t b) {
    if (Fits32(a) && Fits32(b) && a != INT32_MIN && b != INT32_MIN)
        return std::gcd(static_cast<int32_t>(a), static_cast<int32_t>(b));
    return std::gcd(a, b);
}

inline Rational Make(int64_t n, int64_t d) {
    if (d == 1) return Rational{n, 1};  // the common case: whole units, nothing to reduce
    if (d < 0) {
        n = -n;
        d = -d;
    }
    int64_t g = Gcd(n, d);
    if (g == 0) g = 1;  // 0/0 stays as it is
    return Rational{Quotient(n, g), Quotient(d, g)};
}
inline Rational Add(Rational a, Rational b) {
    if (a.d == 1 && b.d == 1) return Rational{a.n + b.n, 1};
    if (a.d == b.d) return Make(a.n + b.n, a.d);
    return Make(a.n * b.d + b.n * a.d, a.d * b.d);
}
inline Rational Sub(Rational a, Rational b) {
    if (a.d == 1 && b.d == 1) return Rational{a.n - b.n, 1};
    if (a.d == b.d) return Make(a.n - b.n, a.d);
    return Make(a.n * b.d - b.n * a.d, a.d * b.d);
}
inline Rational Abs(Rational a) {
    return Rational{a.n < 0 ? -a.n : a.n, a.d};
}
inline bool Equal(Rational a, Rational b) {
    return a.n == b.n && a.d == b.d;
}
inline bool Whole(Rational a) {
    return a.d == 1;
}
// The sign of a - b: -1, 0 or 1.
inline int Compare(Rational a, Rational b) {
    const int64_t left = a.d == b.d ? a.n : a.n * b.d, right = a.d == b.d ? b.n : b.n * a.d;
    return left < right ? -1 : left > right ? 1 : 0;
}
// The largest whole number not above a.
inline int64_t Floor(Rational a) {
    if (a.d == 1) return a.n;
    const int64_t quotient = Quotient(a.n, a.d);  // toward zero: one less below zero if inexact
    return a.n < 0 && quotient * a.d != a.n ? quotient - 1 : quotient;
}

// A length in divisions as duration units (1024 to a quarter).
inline Rational ToUnits(Rational length, Rational divisions) {
    int64_t n = length.n * 1024 * divisions.d, d = length.d * divisions.n;
    if (d > 0) {
        const int64_t quotient = Quotient(n, d);
        if (quotient * d == n) return Rational{quotient, 1};
    }
    return Make(n, d);
}

// A decimal number as MusicXML writes it ("2", "0.5", " 3 "); false when it is none. Inline:
// the import reads one for every note.
inline bool ParseDecimal(const char* text, Rational& value) {
    // Most are a few plain digits: read at once.
    if (text[0] >= '0' && text[0] <= '9') {
        int32_t n = text[0] - '0';
        int i = 1;
        for (; i < 9 && text[i] >= '0' && text[i] <= '9'; ++i) n = n * 10 + (text[i] - '0');
        if (text[i] == '\0') {
            value = Rational{n, 1};
            return true;
        }
    }
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    int64_t n = 0, d = 1;
    bool digits = false, point = false;
    for (; *text; ++text) {
        char c = *text;
        if (c >= '0' && c <= '9') {
            if (n > 1000000000LL || d > 1000000LL) return false;
            n = n * 10 + (c - '0');
            if (point) d *= 10;
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
    if (!digits || *text) return false;
    value = Make(negative ? -n : n, d);
    return true;
}

// A whole number of at most 100000 either way, written as a decimal; false when it is none.
inline bool ParseInt(const char* text, int& value) {
    Rational r;
    if (!ParseDecimal(text, r) || !Whole(r) || r.n > 100000 || r.n < -100000) return false;
    value = static_cast<int>(r.n);
    return true;
}

}  // namespace scorefile
