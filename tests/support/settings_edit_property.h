#pragma once
// What every change of a setting must keep, for any file and any change: the
// plug-in's reader finds the new value for the key changed and the same text
// as before for every key it reads; the bytes differ only within one line, or
// by one added line, or by one added section block, in the file's own line
// ends; and nothing from the first Ctrl-Z byte on changes. Shared by the
// writer's table of cases and its fuzz target.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "common/settings_edit.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

namespace lumora::test {

// The keys the loader reads, with their types.
inline const std::vector<SettingRead>& LoaderKeyTypes() {
    static const std::vector<SettingRead> keys = [] {
        static std::vector<std::string> names;  // the views below point here
        std::vector<SettingRead> found;
        const SettingsObserver observer{
            [](void* context, const SettingRead& read) {
                static_cast<std::vector<SettingRead>*>(context)->push_back(read);
            },
            [](void*, const ThresholdRead&) {}, &found};
        HealthBarConfig healthBar;
        DamagePopupConfig damagePopup;
        VehiclePopupConfig vehiclePopup;
        LoadSettingsFrom(IniTextSource(""), healthBar, damagePopup, vehiclePopup, &observer);
        names.reserve(found.size() * 2);
        for (SettingRead& read : found) {
            names.emplace_back(read.section);
            read.section = names.back();
            names.emplace_back(read.key);
            read.key = names.back();
            read.text = {};
            read.stored = {};
        }
        return found;
    }();
    return keys;
}

// A lookup in what the plug-in reads of a file (its text-mode text).
inline std::optional<std::string> Lookup(std::string_view readText, std::string_view section,
                                         std::string_view key) {
    const IniSource source = IniTextSource(readText);
    return source.lookup(source.origin, section, key);
}

// The number a typed key's text reads as, as bits, and how much it read.
inline std::optional<std::pair<std::uint64_t, std::size_t>> Converted(SettingType type,
                                                                      std::string_view text) {
    std::size_t end = 0;
    if (type == SettingType::Int || type == SettingType::Bool) {
        const auto value = ParseIniInt(text, &end);
        return value ? std::optional(std::pair(static_cast<std::uint64_t>(*value), end))
                     : std::nullopt;
    }
    if (type == SettingType::Float) {
        const auto value = ParseIniFloat(text, &end);
        std::uint32_t bits = 0;
        if (value) {
            std::memcpy(&bits, &*value, sizeof bits);
        }
        return value ? std::optional(std::pair(std::uint64_t{bits}, end)) : std::nullopt;
    }
    const auto value = ParseIniColor(text, &end);
    return value ? std::optional(std::pair(std::uint64_t{*value}, end)) : std::nullopt;
}

inline std::size_t Count(std::string_view text, std::string_view what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// Line feeds without a carriage return before them.
inline std::size_t LoneFeeds(std::string_view text) {
    return Count(text, "\n") - Count(text, "\r\n");
}

// What the change broke; empty when it kept everything.
inline std::string EditPropertyBroken(std::string_view before, const tools::SettingChange& change,
                                      const tools::SettingsEdit& edit) {
    if (!edit.ok) {
        return "refused: " + edit.whyNot;
    }
    const std::string_view after = edit.text;
    const std::string readBefore = tools::AsWindowsTextMode(before);
    const std::string readAfter = tools::AsWindowsTextMode(after);
    // The value the plug-in finds for the key changed.
    const std::optional<std::string> found = Lookup(readAfter, change.section, change.key);
    if (!found) {
        return "the key changed isn't found";
    }
    std::optional<SettingType> type;
    for (const SettingRead& key : LoaderKeyTypes()) {
        if (key.section == change.section && key.key == change.key) {
            type = key.type;
        }
    }
    const bool typed = type && (*type == SettingType::Bool || *type == SettingType::Int ||
                                *type == SettingType::Float || *type == SettingType::Color);
    if (typed) {
        if (found->compare(0, change.value.size(), change.value) != 0 ||
            Converted(*type, *found) != Converted(*type, change.value)) {
            return "the key reads `" + *found + "`, not `" + change.value + "`";
        }
    } else if (*found != change.value) {
        return "the key reads `" + *found + "`, not `" + change.value + "`";
    }
    // Every other key the same, text for text.
    for (const SettingRead& key : LoaderKeyTypes()) {
        if ((key.section != change.section || key.key != change.key) &&
            Lookup(readBefore, key.section, key.key) != Lookup(readAfter, key.section, key.key)) {
            std::string changed = "[";
            changed.append(key.section).append("] ").append(key.key).append(" changed");
            return changed;
        }
    }
    // One stretch of bytes changed, and how.
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) {
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    const std::string_view removed = before.substr(prefix, before.size() - prefix - suffix);
    const std::string_view added = after.substr(prefix, after.size() - prefix - suffix);
    const std::size_t feedsAdded = Count(added, "\n");
    switch (edit.kind) {
        case tools::EditKind::Unchanged:
            if (after != before) {
                return "unchanged, but the text differs";
            }
            break;
        case tools::EditKind::Replaced:
            if (Count(removed, "\n") != 0 || feedsAdded != 0) {
                return "the change spans more than one line";
            }
            break;
        case tools::EditKind::AddedLine:
            if (!removed.empty() || feedsAdded != 1) {
                return "more than one line added";
            }
            break;
        case tools::EditKind::AddedSection:
            if (!removed.empty() || feedsAdded < 2 || feedsAdded > 4 ||
                after.find("[" + change.section + "]") == std::string_view::npos) {
                return "more than one section block added";
            }
            break;
    }
    const bool crlf = tools::LineEnding(before) == "\r\n";
    if (crlf ? LoneFeeds(after) != LoneFeeds(before)
             : Count(after, "\r\n") != Count(before, "\r\n")) {
        return "a line end not of the file's kind was added";
    }
    const std::size_t endOfFile = before.find('\x1A');
    if (endOfFile != std::string_view::npos &&
        after.substr(after.find('\x1A')) != before.substr(endOfFile)) {
        return "something changed after the Ctrl-Z byte";
    }
    // The line the edit names holds the entry.
    const std::vector<tools::SettingsLine> lines = tools::ReadSettingsLines(after);
    if (edit.line < 1 || static_cast<std::size_t>(edit.line) > lines.size()) {
        return std::string("the edit names line ").append(std::to_string(edit.line)) +
               ", which isn't read";
    }
    const tools::SettingsLine line = lines[static_cast<std::size_t>(edit.line) - 1];
    const IniLine entry = ClassifyIniLine(after.substr(line.begin, line.end - line.begin));
    if (entry.kind != IniLineKind::Entry || entry.name != change.key) {
        return std::string("line ").append(std::to_string(edit.line)) + " doesn't hold the entry";
    }
    return {};
}

}  // namespace lumora::test
