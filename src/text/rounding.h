#pragma once
// Rounding to whole numbers, exactly as the C library's nearbyint, floor and
// ceil do under the default rounding mode, in plain IEEE arithmetic.
//
// Adding and taking away 2^52 (2^23 for float) leaves a number of smaller
// magnitude rounded to the nearest whole number, ties to even; larger numbers,
// infinities and NaN are whole already and come back as they are. Written
// out here so that the programs need not load the maths library, whose
// loading alone costs more memory than the rest of the program's own pages.
#include <cmath>
#include <limits>

namespace cadencer {
namespace rounding_detail {

template <typename Real>
constexpr Real wholeFrom() {
    static_assert(std::numeric_limits<Real>::radix == 2 && std::numeric_limits<Real>::is_iec559);
    return static_cast<Real>(1ULL << (std::numeric_limits<Real>::digits - 1));
}

// A zero result keeps the sign of the number it came from, as the library's does.
template <typename Real>
Real signedLike(Real result, Real x) {
    return result == 0 && std::signbit(x) ? -Real(0) : result;
}

}  // namespace rounding_detail

// The nearest whole number, ties to even.
template <typename Real>
Real nearestWhole(Real x) {
    constexpr Real big = rounding_detail::wholeFrom<Real>();
    if (!(x > -big && x < big)) return x;
    const Real rounded = x >= 0 ? (x + big) - big : (x - big) + big;
    return rounding_detail::signedLike(rounded, x);
}

// The largest whole number not above x.
// A step down gives zero only from 1, for a positive x; any other zero, and
// its sign, comes from nearestWhole.
template <typename Real>
Real wholeBelow(Real x) {
    const Real whole = nearestWhole(x);
    return whole > x ? whole - 1 : whole;
}

// The smallest whole number not below x.
template <typename Real>
Real wholeAbove(Real x) {
    Real whole = nearestWhole(x);
    if (whole < x) whole += 1;
    return rounding_detail::signedLike(whole, x);
}

}  // namespace cadencer
