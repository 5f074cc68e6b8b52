#pragma once
// Conversions of floating-point results to integers that never have undefined
// behaviour: the value is cut toward zero and saturated to the target's range;
// NaN gives 0. Drawing and hit testing compute in long double, whose 64-bit
// mantissa holds every product of two 32-bit coordinates exactly, and land here.

#include <cmath>
#include <cstdint>
#include <limits>

template <class Int>
Int TruncSat(long double value)
{
    if (std::isnan(value))
        return 0;
    constexpr long double lo = static_cast<long double>(std::numeric_limits<Int>::min());
    constexpr long double hi = static_cast<long double>(std::numeric_limits<Int>::max());
    if (value <= lo)
        return std::numeric_limits<Int>::min();
    if (value >= hi)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

inline int64_t TruncToInt64(long double value) { return TruncSat<int64_t>(value); }
inline int32_t TruncToInt32(long double value) { return TruncSat<int32_t>(value); }

// An integer clamped to the range of a narrower one.
template <class Int, class Wide>
Int ClampTo(Wide value)
{
    if (value < std::numeric_limits<Int>::min())
        return std::numeric_limits<Int>::min();
    if (value > std::numeric_limits<Int>::max())
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

// A 128-bit result clamped to the 64-bit range.
inline int64_t SaturateToInt64(__int128 value) { return ClampTo<int64_t>(value); }

// a * b / c with the product exact in 128 bits, the quotient truncated toward
// zero and saturated to 64 bits; c must not be 0.
inline int64_t MulDiv(int64_t a, int64_t b, int64_t c)
{
    return SaturateToInt64(static_cast<__int128>(a) * b / c);
}

// An int64 result clamped to the 32-bit range.
inline int32_t ClampToInt32(int64_t value) { return ClampTo<int32_t>(value); }
