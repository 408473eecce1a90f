#pragma once
// What the plug-in's own loader makes of a settings text: every key it reads,
// in its order, with the value it stores and why, and each entry of the damage
// colour list. The loader is the only list of keys there is: the checker asks
// it, so the two can't disagree.
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace check {

struct KeyOutcome {
    std::string section;
    std::string key;
    lumora::SettingType type = lumora::SettingType::Int;
    lumora::SettingOrigin origin = lumora::SettingOrigin::Missing;
    std::string text;          // the file's value text (not Missing)
    std::size_t textRead = 0;  // numbers and colours: how much of text was read
    double read = 0.0;         // Bool, Int, Float
    double used = 0.0;         // Bool, Int, Float
    D3DCOLOR color = 0;        // Color
    std::string stored;        // String
    bool bounded = false;
    double lo = 0.0;
    double hi = 0.0;
};

struct ThresholdOutcome {
    std::string entry;
    lumora::ThresholdVerdict verdict = lumora::ThresholdVerdict::Kept;
    lumora::ColorThreshold kept;
    std::string afterBound;
    std::string afterColor;
};

// Why the loader skipped an entry of the colour list ("no `:`"); "" for one
// it kept.
std::string WhySkipped(lumora::ThresholdVerdict verdict);

struct LoadReport {
    std::vector<KeyOutcome> keys;               // in the loader's order
    std::vector<ThresholdOutcome> thresholds;   // DamageColorThresholds, in the text's order
    std::vector<lumora::ColorThreshold> table;  // the sorted list the plug-in uses
    bool useThresholds = false;                 // UseColorThresholds as stored
};

LoadReport ExplainLoad(const lumora::IniSource& source);

// The keys the loader reads, with their types and bounds, as it reads them
// from a file that has none.
const std::vector<KeyOutcome>& LoaderKeys();

// The keys the loader reads in section, in order; empty for a section it
// doesn't read.
std::vector<std::string> KeysOf(const std::string& section);

// The sections the loader reads, in order.
std::vector<std::string> LoaderSections();

// The sections that read a key of that name, letter case aside, and the
// key's own spelling.
std::vector<std::string> SectionsWithKey(std::string_view key, std::string* spelling = nullptr);

}  // namespace check
