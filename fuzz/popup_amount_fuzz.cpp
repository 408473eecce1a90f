// The popup's number against the printf formatting it replaced, in the "C"
// locale the fuzzer runs in: the same text for every float and every buffer
// size. Input: four bytes of a float, then one byte of buffer size.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz_check.h"
#include "popups/popup_pass.h"

namespace {

void PrintfAmount(float amount, char* buf, std::size_t size) {
    const float v = std::round(amount * 10.0f) / 10.0f;
    if (v != std::floor(v)) {
        std::snprintf(buf, size, "-%.1f", static_cast<double>(v));
    } else if (v >= -2147483648.0f && v < 2147483648.0f) {
        std::snprintf(buf, size, "-%d", static_cast<int>(v));
    } else {
        std::snprintf(buf, size, "-%.0f", static_cast<double>(v));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    float amount = 0.0f;
    std::memcpy(&amount, data, sizeof amount);
    const std::size_t bufferSize = size > 4 ? data[4] % 64 : 32;

    char ours[64];
    char theirs[64];
    std::memset(ours, 'x', sizeof ours);
    std::memset(theirs, 'x', sizeof theirs);
    lumora::FormatPopupAmount(amount, ours, bufferSize);
    PrintfAmount(amount, theirs, bufferSize);
    FUZZ_CHECK(std::memcmp(ours, theirs, sizeof ours) == 0,
               "amount %a, buffer of %zu: \"%.*s\", printf \"%.*s\"", static_cast<double>(amount),
               bufferSize, static_cast<int>(bufferSize), ours, static_cast<int>(bufferSize),
               theirs);
    return 0;
}
