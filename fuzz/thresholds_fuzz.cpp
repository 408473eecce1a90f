// The damage colour list. Whatever the text: the list is sorted, holds no NaN
// bound and no more entries than the text has, and written back out as
// "bound:A,R,G,B | ..." it reads back as the same entries.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "fuzz_check.h"
#include "settings/settings.h"

namespace {

using lumora::ColorThreshold;

std::string WriteBack(const std::vector<ColorThreshold>& list) {
    std::string text;
    for (const ColorThreshold& entry : list) {
        char bound[64];
        const auto written = std::to_chars(bound, bound + sizeof bound, entry.MaxDamage);
        const auto color = static_cast<std::uint32_t>(entry.Color);
        text += std::string(bound, written.ptr) + ":" + std::to_string(color >> 24) + "," +
                std::to_string((color >> 16) & 0xFFu) + "," + std::to_string((color >> 8) & 0xFFu) +
                "," + std::to_string(color & 0xFFu) + " | ";
    }
    return text;
}

// Equal bounds keep no defined order, so entries are compared as a set.
std::vector<std::tuple<std::uint32_t, std::uint32_t>> AsSet(
    const std::vector<ColorThreshold>& list) {
    std::vector<std::tuple<std::uint32_t, std::uint32_t>> set;
    for (const ColorThreshold& entry : list) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &entry.MaxDamage, sizeof bits);
        set.emplace_back(bits, static_cast<std::uint32_t>(entry.Color));
    }
    std::sort(set.begin(), set.end());
    return set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ColorThreshold> list = {{1.0f, 0}};
    lumora::ParseColorThresholds(text, list);

    const auto entries = static_cast<std::size_t>(std::count(text.begin(), text.end(), '|')) + 1;
    FUZZ_CHECK(list.size() <= entries, "%zu entries from a text of %zu", list.size(), entries);
    for (std::size_t i = 0; i < list.size(); ++i) {
        FUZZ_CHECK(!std::isnan(list[i].MaxDamage), "entry %zu has a NaN bound", i);
        FUZZ_CHECK(i == 0 || !(list[i].MaxDamage < list[i - 1].MaxDamage),
                   "entry %zu sorts before entry %zu", i, i - 1);
    }

    std::vector<ColorThreshold> again;
    lumora::ParseColorThresholds(WriteBack(list), again);
    FUZZ_CHECK(AsSet(again) == AsSet(list), "\"%s\" reads back as %zu entries, not %zu",
               WriteBack(list).c_str(), again.size(), list.size());
    return 0;
}
