#pragma once
// The scene lumora-preview --selftest plays twice: a fight in front of the
// camera, busy with damage numbers over the target and over vehicles, with
// the random numbers seeded alike in both runs.
#include <string>

namespace preview {

// Frames the scene renders (two seconds of the game), and the first of
// those whose frame calls are timed: by then the fonts were made (and asked
// about) long before, and a number lives 36 frames, so the air soon holds
// as many as it will.
inline constexpr int kSelfTestFrames = 60;
inline constexpr int kSelfTestFirstTimedFrame = 25;

// The scene in the simulated host's scenario language.
std::string SelfTestScene();

}  // namespace preview
