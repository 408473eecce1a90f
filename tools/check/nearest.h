#pragma once
// Suggestions for names the plug-in doesn't know.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace check {

// The letters of a transposition, insertion, deletion or substitution apart,
// counted without regard to letter case (optimal string alignment distance).
std::size_t EditDistance(std::string_view a, std::string_view b);

// The candidate name is most likely meant to be: the same name in other
// letter case, else the nearest within a typo or two; nothing when none is
// near enough to be a good guess.
std::optional<std::string> NearestName(std::string_view name,
                                       const std::vector<std::string>& candidates);

// Every candidate as near as the nearest, within the same reach: one name
// when the guess is clear, two or more when it isn't, none when no name is
// near enough.
std::vector<std::string> NearestNames(std::string_view name,
                                      const std::vector<std::string>& candidates);

}  // namespace check
