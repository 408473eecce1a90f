// The number reads against the C library in the "C" locale the fuzzer runs
// in: ParseIniInt against strtol, ParseIniFloat against strtof. They must
// agree on whether there is a number, on its value and on where it ends; the
// parsers only refuse more (numbers out of their type's range).
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "fuzz_check.h"
#include "settings/settings_file.h"

namespace {

std::uint32_t Bits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool Same(float a, float b) { return std::isnan(a) ? std::isnan(b) : Bits(a) == Bits(b); }

// strtol and strtof stop at the first zero byte, as the parsers do at any
// byte that can't continue a number.
void CheckInt(const std::string& text) {
    std::size_t end = 0;
    const std::optional<std::int32_t> value = lumora::ParseIniInt(text, &end);
    char* after = nullptr;
    errno = 0;
    const long expected = std::strtol(text.c_str(), &after, 10);
    const auto expectedEnd = static_cast<std::size_t>(after - text.c_str());
    if (expectedEnd == 0 || errno == ERANGE || expected < INT32_MIN || expected > INT32_MAX) {
        FUZZ_CHECK(!value, "ParseIniInt reads %d where strtol reads no 32-bit number",
                   value.value_or(0));
        return;
    }
    FUZZ_CHECK(value && *value == expected, "ParseIniInt %s, strtol %ld",
               value ? std::to_string(*value).c_str() : "reads none", expected);
    FUZZ_CHECK(end == expectedEnd, "ParseIniInt took %zu bytes, strtol %zu", end, expectedEnd);
}

void CheckFloat(const std::string& text) {
    std::size_t end = 0;
    const std::optional<float> value = lumora::ParseIniFloat(text, &end);
    char* after = nullptr;
    errno = 0;
    const float expected = std::strtof(text.c_str(), &after);
    const bool outOfRange = errno == ERANGE;
    const auto expectedEnd = static_cast<std::size_t>(after - text.c_str());
    if (expectedEnd == 0) {
        FUZZ_CHECK(!value, "ParseIniFloat reads %a where strtof reads nothing",
                   static_cast<double>(value.value_or(0.0f)));
        return;
    }
    if (!value) {
        // Refusing is right only where strtof says the number is out of range.
        FUZZ_CHECK(outOfRange, "ParseIniFloat reads nothing, strtof reads %a",
                   static_cast<double>(expected));
        return;
    }
    FUZZ_CHECK(Same(*value, expected), "ParseIniFloat %a, strtof %a", static_cast<double>(*value),
               static_cast<double>(expected));
    FUZZ_CHECK(end == expectedEnd, "ParseIniFloat took %zu bytes, strtof %zu", end, expectedEnd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckInt(text);
    CheckFloat(text);
    return 0;
}
