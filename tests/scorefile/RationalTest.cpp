// Exact time arithmetic takes 32-bit shortcuts where its values fit: each result must be the
// one the general 64-bit arithmetic gives, on both sides of the 32-bit bounds.
#include <gtest/gtest.h>

#include <cstdint>

#include "scorefile/Rational.h"

namespace {

using scorefile::Rational;

// The general forms, reduced the slow way, for comparison.
Rational Reduced(int64_t n, int64_t d) {
    // The sign moves onto the numerator so the denominator stays positive: 6/-4 becomes -6/4
    // before Euclid's algorithm runs on |n| and d.
    if (d < 0) n = -n, d = -d;
    int64_t a = n < 0 ? -n : n, b = d;
    while (b != 0) {
        const int64_t t = a % b;
        a = b;
        b = t;
    }
    // Only 0/0 leaves the gcd at zero, and it comes back as given. 0/7 has gcd 7 and reduces to
    // 0/1, and -6/4 reduces to -3/2.
    return a == 0 ? Rational{n, d} : Rational{n / a, d / a};
}

// 2^40 is past the 32-bit range, so each test pairs small cases with cases that must take the
// 64-bit path.
constexpr int64_t kBig = int64_t{1} << 40;

TEST(RationalTest, MakeReducesAlikeWithinAndBeyond32Bits) {
    // The cases sit around the 32-bit bounds. INT32_MIN/4 reduces to -536870912/1, and
    // INT32_MAX/-1 only fits after its sign moves to the numerator.
    const int64_t cases[][2] = {{6, 4},         {-6, 4},        {6, -4},        {0, 7},
                                {0, 0},         {3, 1},         {1024, 3072},   {-1024, 3},
                                {INT32_MAX, 2}, {INT32_MIN, 2}, {INT32_MIN, 4}, {INT32_MAX, -1},
                                {kBig, 6},      {-kBig * 3, 9}, {5, kBig},      {kBig, -kBig * 2}};
    for (const auto& c : cases) {
        const Rational made = scorefile::Make(c[0], c[1]);
        const Rational expected = Reduced(c[0], c[1]);
        EXPECT_EQ(made.n, expected.n) << c[0] << "/" << c[1];
        EXPECT_EQ(made.d, expected.d) << c[0] << "/" << c[1];
    }
}

// Floor must round toward negative infinity, not toward zero: -7/2 gives -4 where truncation would
// give -3, and -1/3 gives -1.
TEST(RationalTest, FloorRoundsDownOnBothSidesOfZero) {
    const struct {
        Rational value;
        int64_t floor;
    } cases[] = {{{7, 2}, 3},
                 {{-7, 2}, -4},
                 {{-8, 2}, -4},
                 {{-1, 3}, -1},
                 {{1, 3}, 0},
                 {{0, 5}, 0},
                 {{-5, 1}, -5},
                 {{INT32_MIN, 1}, INT32_MIN},
                 {{INT32_MIN + 1, 2}, -1073741824},
                 {{-kBig - 1, 2}, -kBig / 2 - 1},
                 {{kBig + 1, 2}, kBig / 2}};
    for (const auto& c : cases)
        EXPECT_EQ(scorefile::Floor(c.value), c.floor) << c.value.n << "/" << c.value.d;
}

TEST(RationalTest, SumsDifferencesAndOrderMatchTheGeneralForm) {
    const Rational values[] = {{0, 1}, {1, 3},  {2, 3},        {-1, 3},        {5, 6},
                               {7, 1}, {-7, 4}, {kBig + 1, 3}, {INT32_MAX, 5}, {-kBig, 7}};
    for (const Rational& a : values) {
        for (const Rational& b : values) {
            // The expected results come from plain cross-multiplication, which stays within 64
            // bits for these values: (2^40+1)*7 is near 2^43.
            const Rational sum = Reduced(a.n * b.d + b.n * a.d, a.d * b.d);
            const Rational difference = Reduced(a.n * b.d - b.n * a.d, a.d * b.d);
            EXPECT_TRUE(scorefile::Equal(scorefile::Add(a, b), sum));
            EXPECT_TRUE(scorefile::Equal(scorefile::Sub(a, b), difference));
            // Compare must return the sign of a - b: -1, 0 or 1.
            const int sign = difference.n < 0 ? -1 : difference.n > 0 ? 1 : 0;
            EXPECT_EQ(scorefile::Compare(a, b), sign)
                << a.n << "/" << a.d << " " << b.n << "/" << b.d;
        }
    }
}

// The expected units are length * 1024 / divisions, reduced. For example, 1 over 3 divisions gives
// 1024/3, and 7 over 2^40 divisions gives 7/2^30.
TEST(RationalTest, UnitsOfALengthInDivisions) {
    const struct {
        Rational length, divisions, units;
    } cases[] = {
        {{1, 1}, {1, 1}, {1024, 1}},      // a quarter at one division
        {{1, 1}, {3, 1}, {1024, 3}},      // an eighth-note triplet's division
        {{480, 1}, {480, 1}, {1024, 1}},  // 480 divisions to the quarter
        {{1, 2}, {1, 1}, {512, 1}},       // a decimal length
        {{kBig, 1}, {1, 1}, {kBig * 1024, 1}},
        {{7, 1}, {kBig, 1}, {7, kBig / 1024}},
    };
    for (const auto& c : cases) {
        const Rational units = scorefile::ToUnits(c.length, c.divisions);
        EXPECT_EQ(units.n, c.units.n);
        EXPECT_EQ(units.d, c.units.d);
    }
}

}  // namespace
