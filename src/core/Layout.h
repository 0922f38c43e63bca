#pragma once

#include <cmath>

namespace kestrel {

// Rounds to the nearest integer; an exact half goes to the even neighbour (37.5 -> 38,
// 40.5 -> 40, -2.5 -> -2). Expects a finite value within the range of int.
inline int roundHalfEven(double value) {
    const double lower = std::floor(value);
    const double fraction = value - lower;
    const int base = static_cast<int>(lower);
    if (fraction > 0.5)
        return base + 1;
    if (fraction < 0.5)
        return base;
    return (base % 2 == 0) ? base : base + 1;
}

// 1.5 times a height, rounded half to even: the margin the layouts keep below a button
// (height 25 -> 38, 26 -> 39, 27 -> 40).
inline int threeHalves(int height) {
    return roundHalfEven(1.5 * height);
}

} // namespace kestrel

namespace kestrel {

// The left (or top) of a window of `window` pixels centred on a screen of `screen` pixels:
// the difference halved with truncation toward zero; a negative result becomes 0.
inline int centredOrigin(int screen, int window) {
    const int origin = (screen - window) / 2;
    return origin < 0 ? 0 : origin;
}

} // namespace kestrel
