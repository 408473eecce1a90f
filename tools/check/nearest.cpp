/*
 * Finds the names closest to a mistyped one by counting the edits between them. NearestNames
 * measures every candidate with EditDistance and keeps those tied for the lowest count within
 * reach, and NearestName takes the first of these, so candidate order settles a tie.
 */
#include "check/nearest.h"

#include <algorithm>

#include "common/letter_case.h"

namespace check {

using tools::Lower;

std::size_t EditDistance(std::string_view a, std::string_view b) {
    // Three rows of the table: two back, one back and the current one.
    std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
    // Row zero: making the first j letters of b from nothing takes j insertions.
    for (std::size_t j = 0; j <= b.size(); ++j) {
        last[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + change});
            // A swapped pair counts as one edit, not two substitutions: "ab" to "ba" gives 1. The
            // i and j guards keep the look two back inside the table.
            if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) &&
                Lower(a[i - 2]) == Lower(b[j - 1])) {
                row[j] = std::min(row[j], before[j - 2] + 1);
            }
        }
        // After both swaps last holds the row just filled and before the one above it; row gets
        // the oldest, to be overwritten.
        std::swap(before, last);
        std::swap(last, row);
    }
    return last[b.size()];
}

std::vector<std::string> NearestNames(std::string_view name,
                                      const std::vector<std::string>& candidates) {
    // Short names are near every other short name; allow them less.
    const std::size_t allowed = name.size() < 4 ? 0 : name.size() < 7 ? 1 : 2;
    std::vector<std::string> nearest;
    // One past the reach, so a candidate at exactly this distance needs the second test below to
    // be refused.
    std::size_t bestDistance = allowed + 1;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = EditDistance(name, candidate);
        if (distance < bestDistance) {
            nearest.clear();
            bestDistance = distance;
        }
        if (distance == bestDistance && distance <= allowed) {
            nearest.push_back(candidate);
        }
    }
    return nearest;
}

std::optional<std::string> NearestName(std::string_view name,
                                       const std::vector<std::string>& candidates) {
    const std::vector<std::string> nearest = NearestNames(name, candidates);
    return nearest.empty() ? std::nullopt : std::optional(nearest.front());
}

}  // namespace check
