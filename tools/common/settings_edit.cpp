#include "common/settings_edit.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

#include "settings/settings_file.h"

namespace tools {
namespace {

using lumora::IniLine;
using lumora::IniLineKind;
using lumora::SettingType;

constexpr char kEndOfFile = '\x1A';
// The default file's entries: the key padded to this width, then "= ".
constexpr std::size_t kKeyWidth = 20;

// The type the loader reads each key as, learnt from the loader itself by
// loading a text without entries.
const std::map<std::pair<std::string, std::string>, SettingType>& LoaderTypes() {
    static const std::map<std::pair<std::string, std::string>, SettingType> types = [] {
        std::map<std::pair<std::string, std::string>, SettingType> found;
        const lumora::SettingsObserver observer{
            [](void* context, const lumora::SettingRead& read) {
                (*static_cast<decltype(found)*>(
                    context))[{std::string(read.section), std::string(read.key)}] = read.type;
            },
            [](void*, const lumora::ThresholdRead&) {}, &found};
        lumora::HealthBarConfig healthBar;
        lumora::DamagePopupConfig damagePopup;
        lumora::VehiclePopupConfig vehiclePopup;
        lumora::LoadSettingsFrom(lumora::IniTextSource(""), healthBar, damagePopup, vehiclePopup,
                                 &observer);
        return found;
    }();
    return types;
}

std::optional<SettingType> TypeOf(std::string_view section, std::string_view key) {
    const auto found = LoaderTypes().find({std::string(section), std::string(key)});
    return found == LoaderTypes().end() ? std::nullopt : std::optional(found->second);
}

// What the loader's conversion for type makes of text: whether it read a
// value, which one (as its bits), and how much of the text it took.
struct Conversion {
    bool read = false;
    std::uint32_t bits = 0;
    std::size_t length = 0;
    bool operator==(const Conversion&) const = default;
};

std::optional<Conversion> Convert(SettingType type, std::string_view text) {
    Conversion conversion;
    switch (type) {
        case SettingType::Bool:
        case SettingType::Int:
            if (const auto value = lumora::ParseIniInt(text, &conversion.length)) {
                conversion = {true, static_cast<std::uint32_t>(*value), conversion.length};
            }
            return conversion;
        case SettingType::Float:
            if (const auto value = lumora::ParseIniFloat(text, &conversion.length)) {
                std::uint32_t bits = 0;
                static_assert(sizeof bits == sizeof *value);
                std::memcpy(&bits, &*value, sizeof bits);
                conversion = {true, bits, conversion.length};
            }
            return conversion;
        case SettingType::Color:
            if (const auto value = lumora::ParseIniColor(text, &conversion.length)) {
                conversion = {true, *value, conversion.length};
            }
            return conversion;
        default:
            return std::nullopt;  // the whole text is the value
    }
}

// The part of the old value text to keep after a new value: text that a blank
// sets apart from the old value's number and that the loader still ignores
// after the new one ("60 ; wide" keeps " ; wide"). Text values, the colour
// list and keys the loader doesn't read keep nothing.
std::string_view KeptTail(std::string_view section, std::string_view key, std::string_view oldValue,
                          std::string_view newValue) {
    const std::optional<SettingType> type = TypeOf(section, key);
    if (!type) {
        return {};
    }
    const std::optional<Conversion> old = Convert(*type, oldValue);
    if (!old || !old->read) {
        return {};
    }
    const std::string_view tail = oldValue.substr(old->length);
    if (tail.empty() || (tail.front() != ' ' && tail.front() != '\t')) {
        return {};
    }
    const std::optional<Conversion> alone = Convert(*type, newValue);
    if (!alone->read || alone->length != newValue.size()) {
        return {};
    }
    const std::string joined = std::string(newValue) + std::string(tail);
    return Convert(*type, joined) == alone ? tail : std::string_view{};
}

// Why the plug-in would not read the entry line back as this section, key
// and value; empty when it would.
std::string WhyUnreadable(const SettingChange& change) {
    for (const std::string* part : {&change.section, &change.key, &change.value}) {
        if (part->find('\n') != std::string::npos) {
            return "a line feed would split the line";
        }
        if (part->find(kEndOfFile) != std::string::npos) {
            return "a Ctrl-Z byte would end the file";
        }
    }
    const std::string headerLine = "[" + change.section + "]";
    const IniLine header = lumora::ClassifyIniLine(headerLine);
    if (header.kind != IniLineKind::Header || !header.closed || header.name != change.section) {
        return "the section name `" + change.section + "` can't be written as a header";
    }
    const std::string line = change.key + " = " + change.value;
    const IniLine entry = lumora::ClassifyIniLine(line);
    if (entry.kind != IniLineKind::Entry || entry.name != change.key) {
        return "the key `" + change.key + "` can't be written as a key";
    }
    if (entry.value != change.value) {
        return "a value can't begin with a space or end in a blank";
    }
    return {};
}

std::string EntryLine(const SettingChange& change) {
    std::string line = change.key;
    line.resize(std::max(line.size() + 1, kKeyWidth), ' ');
    return line + "= " + change.value;
}

// What a pass over the lines found for a change.
struct Places {
    std::optional<std::size_t> entry;  // the line of the entry the plug-in reads
    std::optional<std::size_t> after;  // the line to add a missing key after
};

Places FindPlaces(std::string_view text, const std::vector<SettingsLine>& lines,
                  const SettingChange& change) {
    Places places;
    std::string section;
    bool inFirstBlock = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const IniLine parsed =
            lumora::ClassifyIniLine(text.substr(lines[i].begin, lines[i].end - lines[i].begin));
        if (parsed.kind == IniLineKind::Header) {
            section.assign(parsed.name);
            inFirstBlock = !places.after && section == change.section;
            if (inFirstBlock) {
                places.after = i;
            }
        } else if (parsed.kind == IniLineKind::Entry && section == change.section) {
            if (parsed.name == change.key) {
                places.entry = i;
                return places;
            }
            if (inFirstBlock) {
                places.after = i;
            }
        }
    }
    return places;
}

// Where a line after this one begins with a new line end: before the line
// end it has, so a last line without a line feed, or one a Ctrl-Z cuts,
// stays so; and before the carriage returns that end its text, which a line
// feed after them would make a CR LF in a file of LF lines.
std::size_t LineEnd(std::string_view text, const SettingsLine& line) {
    return line.begin +
           lumora::TrimRight(text.substr(line.begin, line.end - line.begin), "\r").size();
}

int LineOf(std::string_view text, std::size_t offset) {
    int line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        line += text[i] == '\n' ? 1 : 0;
    }
    return line;
}

SettingsEdit Inserted(std::string_view text, std::size_t at, const std::string& insert,
                      EditKind kind, std::size_t entryOffset) {
    SettingsEdit edit;
    edit.ok = true;
    edit.kind = kind;
    edit.text.reserve(text.size() + insert.size());
    edit.text.append(text.substr(0, at)).append(insert).append(text.substr(at));
    edit.line = LineOf(edit.text, at + entryOffset);
    return edit;
}

SettingsEdit Replaced(std::string_view text, const SettingsLine& line, const SettingChange& change,
                      int lineNumber) {
    const std::string_view content = text.substr(line.begin, line.end - line.begin);
    // The value as the reader takes it: after the first '=' and the spaces
    // that follow it, up to the blanks and carriage returns that end the line.
    const std::size_t equals = content.find('=');
    const std::size_t valueEnd = lumora::TrimRight(content, " \t\r").size();
    std::size_t valueBegin = equals + 1;
    while (valueBegin < content.size() && content[valueBegin] == ' ') {
        ++valueBegin;
    }
    const std::string_view oldValue =
        valueBegin < valueEnd ? content.substr(valueBegin, valueEnd - valueBegin) : "";
    const std::size_t replaceEnd = std::max(valueBegin, valueEnd);
    const std::string_view tail = KeptTail(change.section, change.key, oldValue, change.value);

    SettingsEdit edit;
    edit.ok = true;
    edit.line = lineNumber;
    if (oldValue == change.value + std::string(tail)) {
        edit.kind = EditKind::Unchanged;
        edit.text.assign(text);
        return edit;
    }
    edit.kind = EditKind::Replaced;
    edit.text.reserve(text.size() + change.value.size());
    edit.text.append(text.substr(0, line.begin + valueBegin))
        .append(change.value)
        .append(tail)
        .append(text.substr(line.begin + replaceEnd));
    return edit;
}

}  // namespace

std::size_t ReadEnd(std::string_view text) {
    const std::size_t end = text.find(kEndOfFile);
    return end == std::string_view::npos ? text.size() : end;
}

std::string AsWindowsTextMode(std::string_view raw) {
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size() && raw[i] != kEndOfFile; ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
            continue;
        }
        text += raw[i];
    }
    return text;
}

std::vector<SettingsLine> ReadSettingsLines(std::string_view text) {
    const std::size_t readEnd = ReadEnd(text);
    std::vector<SettingsLine> lines;
    std::size_t begin = 0;
    while (begin < readEnd) {
        const std::size_t feed = text.substr(0, readEnd).find('\n', begin);
        if (feed == std::string_view::npos) {
            lines.push_back({begin, readEnd});
            break;
        }
        // Text mode drops the one carriage return before a line feed.
        const std::size_t end = feed > begin && text[feed - 1] == '\r' ? feed - 1 : feed;
        lines.push_back({begin, end});
        begin = feed + 1;
    }
    return lines;
}

std::string_view LineEnding(std::string_view text) {
    const std::size_t feed = text.find('\n');
    return feed != std::string_view::npos && (feed == 0 || text[feed - 1] != '\r') ? "\n" : "\r\n";
}

SettingsEdit ChangeSetting(std::string_view text, const SettingChange& change) {
    if (std::string whyNot = WhyUnreadable(change); !whyNot.empty()) {
        SettingsEdit refused;
        refused.whyNot = std::move(whyNot);
        return refused;
    }
    const std::vector<SettingsLine> lines = ReadSettingsLines(text);
    const Places places = FindPlaces(text, lines, change);
    const std::string eol(LineEnding(text));
    if (places.entry) {
        return Replaced(text, lines[*places.entry], change, static_cast<int>(*places.entry) + 1);
    }
    if (places.after) {
        return Inserted(text, LineEnd(text, lines[*places.after]), eol + EntryLine(change),
                        EditKind::AddedLine, eol.size());
    }
    // A new block at the end of what the plug-in reads, after a blank line.
    const std::size_t readEnd = ReadEnd(text);
    const bool endsInFeed = readEnd > 0 && text[readEnd - 1] == '\n';
    const std::size_t at = endsInFeed || lines.empty() ? readEnd : LineEnd(text, lines.back());
    const bool lastBlank =
        lines.empty() ||
        lumora::TrimIniLine(text.substr(lines.back().begin, lines.back().end - lines.back().begin))
            .empty();
    std::string block = endsInFeed || lines.empty() ? "" : eol;
    block += lastBlank ? "" : eol;
    const std::size_t headerOffset = block.size();
    block += "[" + change.section + "]" + eol + EntryLine(change);
    block += endsInFeed || lines.empty() ? eol : "";
    return Inserted(text, at, block, EditKind::AddedSection,
                    headerOffset + change.section.size() + 2 + eol.size());
}

std::string IntValueText(std::int32_t value) { return std::to_string(value); }

std::string BoolValueText(bool value) { return value ? "1" : "0"; }

std::string FloatValueText(float value) {
    // to_chars without a format is the shortest text that reads back as
    // the same float, in any locale.
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string ColorValueText(D3DCOLOR color) {
    return std::to_string(color >> 24) + "," + std::to_string((color >> 16) & 0xFFu) + "," +
           std::to_string((color >> 8) & 0xFFu) + "," + std::to_string(color & 0xFFu);
}

std::string ColorListValueText(const std::vector<lumora::ColorThreshold>& list) {
    std::string text;
    for (const lumora::ColorThreshold& entry : list) {
        text += (text.empty() ? "" : " | ") + FloatValueText(entry.MaxDamage) + ":" +
                ColorValueText(entry.Color);
    }
    return text;
}

}  // namespace tools
