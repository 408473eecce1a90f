#pragma once
// Which rendered frames the outputs show: the animation's frames at 30 per
// second of game time, and the key frames of the contact sheet.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace preview {

inline constexpr int kFramesPerSecond = 30;

// clocks: the game clock of each rendered frame, in order. The animation
// starts with the first one; its frame k, at k/30 s, is the index of the
// latest rendered frame drawn by then.
std::vector<std::size_t> PlanAnimation(const std::vector<std::uint32_t>& clocks);

struct KeyFrame {
    std::size_t source = 0;
    std::string name;  // the scene's name for it ("hit.png"), or "" when picked by time
};

// The frames the scene named (numbers[i] is the host's number of rendered
// frame i), or, when it named none, six frames spread over the scene.
std::vector<KeyFrame> PickKeyFrames(const std::vector<int>& numbers,
                                    const std::vector<std::pair<std::string, int>>& named);

// "1.25 s" for a frame 1250 ms after the first.
std::string TimeLabel(std::uint32_t sinceStartMs);

}  // namespace preview
