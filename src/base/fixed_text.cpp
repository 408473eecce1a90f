#include "base/fixed_text.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace lumora {
namespace {

// The largest float times 10^9 is below 2^158: five 32-bit limbs hold it.
constexpr std::size_t kLimbs = 5;
// 2^158 has 48 decimal digits.
constexpr std::size_t kMaxDigits = 48;

// An unsigned integer wide enough for any float scaled by 10^decimals, least
// significant limb first.
struct WideUnsigned {
    std::uint32_t limbs[kLimbs] = {};
};

void MultiplyBy(WideUnsigned& n, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : n.limbs) {
        const std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
}

// Divides n in place and gives the remainder.
std::uint32_t DivideBy(WideUnsigned& n, std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (std::size_t i = kLimbs; i-- > 0;) {
        const std::uint64_t current = (remainder << 32) | n.limbs[i];
        n.limbs[i] = static_cast<std::uint32_t>(current / divisor);
        remainder = current % divisor;
    }
    return static_cast<std::uint32_t>(remainder);
}

bool IsZero(const WideUnsigned& n) {
    for (const std::uint32_t limb : n.limbs) {
        if (limb != 0) {
            return false;
        }
    }
    return true;
}

std::uint64_t PowerOfTen(std::int32_t exponent) {
    std::uint64_t power = 1;
    for (std::int32_t i = 0; i < exponent; ++i) {
        power *= 10;
    }
    return power;
}

// mantissa * 2^exponent * 10^decimals, rounded to the nearest whole number,
// ties to even. A float's mantissa has 24 bits and 10^9 fewer than 30, so
// the product before the binary exponent fits 64 bits.
WideUnsigned ScaledMagnitude(std::uint32_t mantissa, std::int32_t exponent, std::int32_t decimals) {
    const std::uint64_t scaled = std::uint64_t{mantissa} * PowerOfTen(decimals);
    WideUnsigned n;
    if (exponent >= 0) {
        n.limbs[0] = static_cast<std::uint32_t>(scaled);
        n.limbs[1] = static_cast<std::uint32_t>(scaled >> 32);
        for (std::int32_t i = 0; i < exponent; ++i) {
            MultiplyBy(n, 2);
        }
        return n;
    }
    // Shifted out entirely, the value is below half of one (scaled < 2^63).
    const std::int32_t shift = -exponent;
    if (shift >= 64) {
        return n;
    }
    std::uint64_t whole = scaled >> shift;
    const std::uint64_t remainder = scaled & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (remainder > half || (remainder == half && (whole & 1) != 0)) {
        ++whole;
    }
    n.limbs[0] = static_cast<std::uint32_t>(whole);
    n.limbs[1] = static_cast<std::uint32_t>(whole >> 32);
    return n;
}

char* WriteText(char* first, char* last, std::string_view text) {
    if (static_cast<std::size_t>(last - first) < text.size()) {
        return nullptr;
    }
    std::memcpy(first, text.data(), text.size());
    return first + text.size();
}

}  // namespace

char* WriteFixed(char* first, char* last, float value, std::int32_t decimals) {
    if (decimals < 0 || decimals > kMaxFixedDecimals || first == nullptr || last < first) {
        return nullptr;
    }
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const bool negative = (bits >> 31) != 0;
    const auto biasedExponent = static_cast<std::int32_t>((bits >> 23) & 0xFFu);
    const std::uint32_t fraction = bits & 0x7FFFFFu;

    char* out = first;
    if (negative && (out = WriteText(out, last, "-")) == nullptr) {
        return nullptr;
    }
    if (biasedExponent == 0xFF) {
        return WriteText(out, last, fraction == 0 ? "inf" : "nan");
    }
    // value = mantissa * 2^exponent exactly; subnormals have no hidden bit.
    const std::uint32_t mantissa = biasedExponent == 0 ? fraction : fraction | 0x800000u;
    const std::int32_t exponent = (biasedExponent == 0 ? 1 : biasedExponent) - 150;
    WideUnsigned n = ScaledMagnitude(mantissa, exponent, decimals);

    // Digits come out least significant first; at least one before the point.
    char digits[kMaxDigits];
    std::size_t count = 0;
    const auto minDigits = static_cast<std::size_t>(decimals) + 1;
    while (count < minDigits || !IsZero(n)) {
        digits[count++] = static_cast<char>('0' + DivideBy(n, 10));
    }
    const std::size_t length = count + (decimals > 0 ? 1 : 0);
    if (static_cast<std::size_t>(last - out) < length) {
        return nullptr;
    }
    for (std::size_t i = count; i-- > 0;) {
        *out++ = digits[i];
        if (i == static_cast<std::size_t>(decimals) && decimals > 0) {
            *out++ = '.';
        }
    }
    return out;
}

}  // namespace lumora
