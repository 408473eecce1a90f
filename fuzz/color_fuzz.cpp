// The colour parser against the C library: four strtol calls, separated by
// single commas, in the "C" locale the fuzzer runs in. They must agree on
// whether the text is a colour, on the colour and on how much text it took.
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz_check.h"
#include "settings/settings_file.h"

namespace {

struct Reference {
    std::optional<std::uint32_t> color;
    std::size_t end = 0;
};

// strtol stops at the first zero byte, as the parser does at any byte that is
// no digit, so the text is cut there.
Reference ReferenceColor(const std::string& text) {
    const char* const start = text.c_str();
    const char* at = start;
    std::uint32_t packed = 0;
    for (int component = 0; component < 4; ++component) {
        if (component > 0) {
            if (*at != ',') {
                return {};
            }
            ++at;
        }
        char* after = nullptr;
        errno = 0;
        const long value = std::strtol(at, &after, 10);
        if (after == at || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
            return {};
        }
        packed = (packed << 8) | (static_cast<std::uint32_t>(value) & 0xFFu);
        at = after;
    }
    return {packed, static_cast<std::size_t>(at - start)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t end = 0;
    const std::optional<D3DCOLOR> color = lumora::ParseIniColor(text, &end);
    const Reference expected = ReferenceColor(text);
    FUZZ_CHECK(color.has_value() == expected.color.has_value(), "parser %s, strtol %s",
               color ? "reads a colour" : "reads none",
               expected.color ? "reads one" : "reads none");
    if (color) {
        FUZZ_CHECK(*color == *expected.color, "parser 0x%08X, strtol 0x%08X",
                   static_cast<unsigned>(*color), static_cast<unsigned>(*expected.color));
        FUZZ_CHECK(end == expected.end, "parser took %zu bytes, strtol %zu", end, expected.end);
        // What follows the colour plays no part in it.
        std::size_t prefixEnd = 0;
        FUZZ_CHECK(
            lumora::ParseIniColor(text.substr(0, end), &prefixEnd) == color && prefixEnd == end,
            "the %zu bytes read give another colour on their own", end);
    }
    return 0;
}
