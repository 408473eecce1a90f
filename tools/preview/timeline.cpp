/*
 * Turns the clocks of rendered frames into an even 30 per second, and chooses and labels the
 * stills of a contact sheet. PlanAnimation and PickKeyFrames both answer with indices into the
 * caller's list of rendered frames, and with an empty list when there are no frames. The functions
 * share no state and can be called in any order.
 */
#include "preview/timeline.h"

#include <algorithm>
#include <cstdio>

namespace preview {

std::vector<std::size_t> PlanAnimation(const std::vector<std::uint32_t>& clocks) {
    std::vector<std::size_t> plan;
    if (clocks.empty()) {
        return plan;
    }
    const std::uint32_t start = clocks.front();
    // The last frame stays up as long as the one before it did.
    const std::uint32_t lastStep =
        clocks.size() > 1 ? clocks.back() - clocks[clocks.size() - 2] : 1000 / kFramesPerSecond;
    const double duration = static_cast<double>(clocks.back() - start) + lastStep;
    // Clocks 0, 33 and 66 last 66 + 33 = 99 ms, which is 2.97 ticks, rounded to 3.
    const int ticks = std::max(1, static_cast<int>(duration * kFramesPerSecond / 1000.0 + 0.5));
    std::size_t source = 0;
    for (int tick = 0; tick < ticks; ++tick) {
        // Half a millisecond of slack: the host's clock counts whole ones.
        const double time = tick * 1000.0 / kFramesPerSecond + 0.5;
        // A frame at 67 ms is in time for tick 2, at 66.67 + 0.5 = 67.17 ms.
        while (source + 1 < clocks.size() && clocks[source + 1] - start <= time) {
            ++source;
        }
        plan.push_back(source);
    }
    return plan;
}

std::vector<KeyFrame> PickKeyFrames(const std::vector<int>& numbers,
                                    const std::vector<std::pair<std::string, int>>& named) {
    std::vector<KeyFrame> keys;
    for (const auto& [name, number] : named) {
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            if (numbers[i] == number) {
                keys.push_back(KeyFrame{i, name});
                break;
            }
        }
    }
    // Names that match no rendered frame lead to the spread as well.
    if (!keys.empty() || numbers.empty()) {
        return keys;
    }
    constexpr std::size_t kSpread = 6;
    const std::size_t count = std::min(kSpread, numbers.size());
    for (std::size_t k = 0; k < count; ++k) {
        // 60 frames give 0, 11, 23, 35, 47 and 59; a lone frame would divide by zero.
        const std::size_t index = count == 1 ? 0 : (numbers.size() - 1) * k / (count - 1);
        keys.push_back(KeyFrame{index, ""});
    }
    return keys;
}

std::string TimeLabel(std::uint32_t sinceStartMs) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", sinceStartMs / 1000.0);
    return text;
}

}  // namespace preview
