/*
 * Checks WriteFixed, which turns a float into decimal text, through a helper that makes its result
 * a string. A table pins chosen values, rounding ties and non-finite ones among them, and a sweep
 * of bit patterns compares the text with snprintf's. Other tests cover a decimal comma locale,
 * tight buffers and precisions out of range.
 */
#include "base/fixed_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "support/decimal_comma_locale.h"

namespace lumora {
namespace {

using test::DecimalCommaLocale;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The text, or "(no room)" when WriteFixed refused.
std::string Fixed(float value, std::int32_t decimals, std::size_t room = 64) {
    // room must not exceed these 64 characters, since it sets the end pointer handed to
    // WriteFixed. The longest float at nine decimals takes 50: a sign, 39 digits, the point and 9
    // more.
    char buffer[64];
    char* end = WriteFixed(buffer, buffer + room, value, decimals);
    return end == nullptr ? "(no room)" : std::string(buffer, end);
}

std::string Printf(float value, std::int32_t decimals) {
    char buffer[96];
    // Widening to double is exact, so a tie in the float is still a tie for printf.
    std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(decimals),
                  static_cast<double>(value));
    return buffer;
}

struct FixedCase {
    float value;
    std::int32_t decimals;
    const char* text;
};

const FixedCase kFixedCases[] = {
    {12.5f, 1, "12.5"},
    {1.15f, 6, "1.150000"},  // the HeadZ default as the reader writes it
    {0.0f, 0, "0"},
    {-0.0f, 1, "-0.0"},
    {-2.25f, 1, "-2.2"},  // an exact tie goes to the even digit
    {2.75f, 1, "2.8"},
    {0.5f, 0, "0"},
    {1.5f, 0, "2"},
    {2.5f, 0, "2"},
    {0.35f, 1, "0.3"},  // 0.3499999940...: no tie, just below
    {0.15f, 1, "0.2"},  // 0.1500000059...: just above
    {16777216.0f, 0, "16777216"},
    {1e30f, 0, "1000000015047466219876688855040"},
    {std::numeric_limits<float>::max(), 1, "340282346638528859811704183484516925440.0"},
    {std::numeric_limits<float>::denorm_min(), 9, "0.000000000"},
    {1e-9f, 9, "0.000000001"},
    {5e-10f, 9, "0.000000000"},  // 4.9999998...e-10: just below the tie
    {kInf, 1, "inf"},
    {-kInf, 0, "-inf"},
    {kNaN, 6, "nan"},
    {-kNaN, 6, "-nan"},
};

TEST(WriteFixed, WritesTheTableOfValues) {
    for (const FixedCase& c : kFixedCases) {
        EXPECT_EQ(Fixed(c.value, c.decimals), c.text)
            << std::hexfloat << c.value << " with " << c.decimals << " decimals";
    }
}

TEST(WriteFixed, IgnoresADecimalCommaLocale) {
    DecimalCommaLocale comma;
    // Without the comma in effect, the lines below would pass and prove nothing.
    ASSERT_TRUE(comma.TookEffect()) << comma.Problem();
    EXPECT_EQ(Fixed(12.5f, 1), "12.5");
    EXPECT_EQ(Fixed(1.15f, 6), "1.150000");
}

// printf in the "C" locale is the reference: floats of every exponent and
// sign, at every precision WriteFixed takes.
TEST(WriteFixed, AgreesWithPrintfAcrossAllFloats) {
    int mismatches = 0;
    // The step repeats the low 16 bits in the high 16 (0, 0x00010001, up to 0xFFFFFFFF), so each
    // upper half comes up once. A 32-bit counter would wrap and never end the loop.
    for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu && mismatches < 10; bits += 0x10001) {
        const auto value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        for (std::int32_t decimals = 0; decimals <= kMaxFixedDecimals; ++decimals) {
            const std::string theirs = Printf(value, decimals);
            const std::string ours = Fixed(value, decimals);
            if (ours != theirs) {
                ++mismatches;
                ADD_FAILURE() << std::hexfloat << value << " with " << decimals << " decimals: \""
                              << ours << "\", printf \"" << theirs << "\"";
            }
        }
    }
}

TEST(WriteFixed, RefusesTooLittleRoomAndOtherPrecisions) {
    // Four characters fit exactly, so no room is needed for a terminating zero.
    EXPECT_EQ(Fixed(12.5f, 1, 4), "12.5");
    EXPECT_EQ(Fixed(12.5f, 1, 3), "(no room)");
    EXPECT_EQ(Fixed(-kInf, 0, 3), "(no room)");
    EXPECT_EQ(Fixed(-1.0f, 0, 1), "(no room)");
    // Here the room is the full 64, so only the precision can cause the refusal.
    EXPECT_EQ(Fixed(1.0f, -1), "(no room)");
    EXPECT_EQ(Fixed(1.0f, kMaxFixedDecimals + 1), "(no room)");
}

}  // namespace
}  // namespace lumora
