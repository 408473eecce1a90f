// A whole settings file, as a player might have edited it, and three changes
// drawn from its bytes, each made on the text the last one gave: a key the
// plug-in reads, a key its section doesn't have, or a section of its own,
// with a value of the key's type written as the tools write it (a text value
// taken from the file's bytes). Each change must keep the writer's promise
// (support/settings_edit_property.h), and making it again must change
// nothing. The writer may refuse only a text value the plug-in couldn't read
// back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/settings_edit.h"
#include "fuzz_check.h"
#include "settings/settings_file.h"
#include "support/settings_edit_property.h"

namespace {

using lumora::SettingType;

// FNV-1a: the changes follow from the bytes, so a mutated file also tries
// other changes.
std::uint64_t Hash(std::string_view bytes, std::uint64_t seed) {
    std::uint64_t hash = 14695981039346656037ull ^ seed;
    for (const char c : bytes) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return hash;
}

std::string ValueOf(SettingType type, std::uint64_t bits, std::string_view file) {
    const auto low = static_cast<std::uint32_t>(bits);
    switch (type) {
        case SettingType::Bool:
            return tools::BoolValueText((bits & 1) != 0);
        case SettingType::Int:
            return tools::IntValueText(static_cast<std::int32_t>(low));
        case SettingType::Float: {
            float value = 0.0f;
            std::memcpy(&value, &low, sizeof value);
            return tools::FloatValueText(value);
        }
        case SettingType::Color:
            return tools::ColorValueText(low);
        case SettingType::ColorList: {
            std::vector<lumora::ColorThreshold> list;
            for (std::uint64_t n = bits % 4, b = bits; n > 0; --n, b = b * 31 + 7) {
                float bound = 0.0f;
                const auto boundBits = static_cast<std::uint32_t>(b >> 16);
                std::memcpy(&bound, &boundBits, sizeof bound);
                if (bound == bound) {  // a NaN bound is skipped on reading
                    list.push_back({bound, static_cast<std::uint32_t>(b)});
                }
            }
            return tools::ColorListValueText(list);
        }
        default: {
            const std::size_t from = file.empty() ? 0 : (bits >> 32) % file.size();
            return std::string(file.substr(from, low % 40));
        }
    }
}

// A text value is refused only when the reader can't give it back.
bool RefusalIsRight(const tools::SettingChange& change) {
    if (change.value.find('\n') != std::string::npos ||
        change.value.find('\x1A') != std::string::npos) {
        return true;
    }
    const std::string line = change.key + " = " + change.value;
    return lumora::ClassifyIniLine(line).value != change.value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const std::vector<lumora::SettingRead>& keys = lumora::test::LoaderKeyTypes();
    std::string text(file);
    for (std::uint64_t round = 0; round < 3; ++round) {
        const std::uint64_t bits = Hash(file, round);
        const std::size_t pick = (bits >> 40) % (keys.size() + 2);
        tools::SettingChange change;
        SettingType type = SettingType::String;
        if (pick < keys.size()) {
            change.section = keys[pick].section;
            change.key = keys[pick].key;
            type = keys[pick].type;
        } else {
            change.section = pick == keys.size() ? "HealthBar" : "Extra";
            change.key = "Shadow";
        }
        change.value = ValueOf(type, Hash(file, round + 100), file);

        const tools::SettingsEdit edit = tools::ChangeSetting(text, change);
        if (!edit.ok) {
            FUZZ_CHECK(type == SettingType::String && RefusalIsRight(change),
                       "[%s] %s = `%s` refused: %s", change.section.c_str(), change.key.c_str(),
                       change.value.c_str(), edit.whyNot.c_str());
            continue;
        }
        const std::string broken = lumora::test::EditPropertyBroken(text, change, edit);
        FUZZ_CHECK(broken.empty(), "[%s] %s = `%s`: %s", change.section.c_str(), change.key.c_str(),
                   change.value.c_str(), broken.c_str());
        const tools::SettingsEdit again = tools::ChangeSetting(edit.text, change);
        FUZZ_CHECK(again.ok && again.kind == tools::EditKind::Unchanged,
                   "[%s] %s = `%s` changed the text again", change.section.c_str(),
                   change.key.c_str(), change.value.c_str());
        text = edit.text;
    }
    return 0;
}
