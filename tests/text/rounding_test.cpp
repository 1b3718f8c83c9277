/*
 * Compares nearestWhole(), wholeBelow() and wholeAbove() with std::nearbyint, std::floor and
 * std::ceil, for double and float alike. edgeCases() supplies borderline and random values, and
 * bitsOf() makes the comparison exact.
 */
#include "text/rounding.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace cadencer {
namespace {

// Bit for bit, so that a zero's sign and a NaN count too.
template <typename Real>
auto bitsOf(Real x) {
    // The branch has to be chosen at compile time: bit_cast demands equal sizes, and the two
    // returns differ in type.
    if constexpr (sizeof(Real) == 8) return std::bit_cast<std::uint64_t>(x);
    else return std::bit_cast<std::uint32_t>(x);
}

template <typename Real>
std::vector<Real> edgeCases() {
    // 2^52 for double and 2^23 for float: from here up every value is whole, and big - 0.5 is the
    // last one below with a fraction.
    const Real big = Real(1ULL << (std::numeric_limits<Real>::digits - 1));
    const Real inf = std::numeric_limits<Real>::infinity();
    std::vector<Real> cases{Real(0), -Real(0), Real(0.5), Real(-0.5), Real(1.5), Real(-1.5), Real(2.5), Real(-2.5),
                            Real(0.49999997), Real(-0.49999997), Real(0.3), Real(-0.3), Real(0.7), Real(-0.7),
                            Real(1994), Real(1993.75), Real(-1e30), Real(1e30), std::numeric_limits<Real>::max(),
                            std::numeric_limits<Real>::lowest(), std::numeric_limits<Real>::denorm_min(),
                            -std::numeric_limits<Real>::denorm_min(), inf, -inf, std::numeric_limits<Real>::quiet_NaN(),
                            big, -big, big - Real(0.5), -big + Real(0.5), big / 2 + Real(0.5), -(big / 2 + Real(0.5)),
                            std::nextafter(big, Real(0)), std::nextafter(-big, Real(0)), big * 2, Real(728001.5)};
    std::mt19937_64 random(20261221);
    std::uniform_real_distribution<double> wide(-1e7, 1e7);
    std::uniform_int_distribution<int> halves(-4000000, 4000000);
    for (int i = 0; i < 20000; ++i) {
        cases.push_back(static_cast<Real>(wide(random)));
        // Halving is exact here, so odd draws give ties: 5 / 2 = 2.5, which rounds to the even 2.
        cases.push_back(static_cast<Real>(halves(random)) / 2);
    }
    return cases;
}

template <typename Real>
void expectSameAsTheLibrary() {
    // std::nearbyint follows the current rounding mode, so the reference results hold only under
    // round-to-nearest.
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    for (const Real x : edgeCases<Real>()) {
        EXPECT_EQ(bitsOf(nearestWhole(x)), bitsOf(std::nearbyint(x))) << x;
        EXPECT_EQ(bitsOf(wholeBelow(x)), bitsOf(std::floor(x))) << x;
        EXPECT_EQ(bitsOf(wholeAbove(x)), bitsOf(std::ceil(x))) << x;
    }
}

TEST(Rounding, DoublesRoundAsTheMathsLibraryRoundsThem) { expectSameAsTheLibrary<double>(); }

TEST(Rounding, FloatsRoundAsTheMathsLibraryRoundsThem) { expectSameAsTheLibrary<float>(); }

}  // namespace
}  // namespace cadencer
