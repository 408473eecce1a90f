/*
 * Names the severities, joins the two tables of finding kinds into one list, and turns counted
 * findings into the checker's exit status. Findings are counted by severity, tallies are added up,
 * and the sum decides the status.
 */
#include "check/findings.h"

namespace check {

const char* SeverityName(Severity severity) {
    switch (severity) {
        case Severity::Error:
            return "error";
        case Severity::Warning:
            return "warning";
        case Severity::Info:
            return "info";
    }
    return "";
}

std::span<const CheckKind> SettingsCheckKinds() { return kSettingsCheckKinds; }

std::span<const CheckKind> GameCheckKinds() { return kGameCheckKinds; }

const std::vector<CheckKind>& CheckKinds() {
    // Built once, on the first call. The entries are copies, so compare kinds by name: a pointer
    // from Kind() points into the tables, not into this list.
    static const std::vector<CheckKind> kinds = [] {
        std::vector<CheckKind> all(std::begin(kSettingsCheckKinds), std::end(kSettingsCheckKinds));
        all.insert(all.end(), std::begin(kGameCheckKinds), std::end(kGameCheckKinds));
        return all;
    }();
    return kinds;
}

void Count(Severity severity, Tally& tally) {
    switch (severity) {
        case Severity::Error:
            ++tally.errors;
            return;
        case Severity::Warning:
            ++tally.warnings;
            return;
        case Severity::Info:
            ++tally.infos;
            return;
    }
}

Tally& operator+=(Tally& tally, const Tally& more) {
    tally.errors += more.errors;
    tally.warnings += more.warnings;
    tally.infos += more.infos;
    return tally;
}

// Infos don't count: three infos give 0, one warning gives 1.
int ExitStatus(const Tally& tally) { return tally.errors > 0 || tally.warnings > 0 ? 1 : 0; }

}  // namespace check
