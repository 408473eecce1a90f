/*
 * Explains what the plug-in makes of its settings by running the plug-in's own loader with an
 * observer and recording what it reports. ExplainLoad does this for a given source; the lists of
 * known keys and sections come from one such run, so they follow the loader and need no table of
 * their own.
 */
#include "check/load_report.h"

#include "check/nearest.h"

namespace check {
namespace {

// context is the LoadReport that ExplainLoad put in the observer, and must be nothing else, as the
// cast can't check it. Outcomes are appended in the order the loader reads its keys, which
// LoaderSections relies on.
void OnKey(void* context, const lumora::SettingRead& read) {
    KeyOutcome outcome;
    outcome.section = read.section;
    outcome.key = read.key;
    outcome.type = read.type;
    outcome.origin = read.origin;
    outcome.text = read.text;
    outcome.textRead = read.textRead;
    outcome.read = read.read;
    outcome.used = read.used;
    outcome.color = read.color;
    outcome.stored = read.stored;
    outcome.bounded = read.bounded;
    outcome.lo = read.lo;
    outcome.hi = read.hi;
    static_cast<LoadReport*>(context)->keys.push_back(std::move(outcome));
}

void OnThreshold(void* context, const lumora::ThresholdRead& read) {
    // Nothing between two '|' is no entry to tell of.
    if (read.verdict == lumora::ThresholdVerdict::Empty) {
        return;
    }
    ThresholdOutcome outcome;
    outcome.entry = read.entry;
    outcome.verdict = read.verdict;
    outcome.kept = read.kept;
    outcome.afterBound = read.afterBound;
    outcome.afterColor = read.afterColor;
    static_cast<LoadReport*>(context)->thresholds.push_back(std::move(outcome));
}

}  // namespace

LoadReport ExplainLoad(const lumora::IniSource& source) {
    LoadReport report;
    lumora::HealthBarConfig healthBar;
    lumora::DamagePopupConfig damagePopup;
    lumora::VehiclePopupConfig vehiclePopup;
    // Points into the local report, so it may serve only during the call below.
    const lumora::SettingsObserver observer{&OnKey, &OnThreshold, &report};
    lumora::LoadSettingsFrom(source, healthBar, damagePopup, vehiclePopup, &observer);
    // Taken after the load, when damagePopup holds the loader's results.
    report.table = damagePopup.DamageColorThresholds;
    report.useThresholds = damagePopup.UseColorThresholds;
    return report;
}

const std::vector<KeyOutcome>& LoaderKeys() {
    // Built at the first call and kept until the program ends, so the reference returned stays
    // valid.
    static const std::vector<KeyOutcome> keys = ExplainLoad(lumora::IniTextSource("")).keys;
    return keys;
}

std::vector<std::string> KeysOf(const std::string& section) {
    std::vector<std::string> keys;
    for (const KeyOutcome& key : LoaderKeys()) {
        if (key.section == section) {
            keys.push_back(key.key);
        }
    }
    return keys;
}

std::vector<std::string> LoaderSections() {
    std::vector<std::string> sections;
    for (const KeyOutcome& key : LoaderKeys()) {
        // Compares with the last section only, which is enough while the loader reads each
        // section's keys together. Keys from A, A, B give A, B; keys from A, B, A would list A
        // twice.
        if (sections.empty() || sections.back() != key.section) {
            sections.push_back(key.section);
        }
    }
    return sections;
}

std::string WhySkipped(lumora::ThresholdVerdict verdict) {
    switch (verdict) {
        case lumora::ThresholdVerdict::Kept:
            // An empty answer means that the entry was not skipped.
            return "";
        case lumora::ThresholdVerdict::Empty:
            return "empty";
        case lumora::ThresholdVerdict::NoColon:
            return "no `:`";
        case lumora::ThresholdVerdict::BoundUnreadable:
            return "the damage is not a number";
        case lumora::ThresholdVerdict::BoundNaN:
            return "the damage is NaN";
        case lumora::ThresholdVerdict::ColorUnreadable:
            return "the colour is not A,R,G,B";
    }
    return "";
}

std::vector<std::string> SectionsWithKey(std::string_view key, std::string* spelling) {
    std::vector<std::string> sections;
    for (const std::string& section : LoaderSections()) {
        for (const std::string& known : KeysOf(section)) {
            // The lengths are compared first, so the distance is worked out only for keys of equal
            // length. spelling ends up with the loader's form from the last match, and stays
            // untouched when nothing matches.
            if (known.size() == key.size() && EditDistance(known, key) == 0) {
                sections.push_back(section);
                if (spelling != nullptr) {
                    *spelling = known;
                }
            }
        }
    }
    return sections;
}

}  // namespace check
