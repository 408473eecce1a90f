/*
 * Measures the time between counted frames from two host clock samples. A frame without a device
 * or player leaves before the clock is read, so the next counted one spans the gap.
 */
#include "core/frame_driver.h"

#include "core/common.h"
#include "core/host.h"

namespace lumora {

std::uint32_t prevTimeMs = 0;

float FrameTimeMs(std::uint32_t previousMs, std::uint32_t nowMs) {
    float frameMs = 16.0f;
    // Unsigned subtraction would turn a clock that stepped back into a huge span. Samples 1000 and
    // 1500 give 500, clamped to 200.
    if (previousMs != 0 && nowMs > previousMs) {
        frameMs = static_cast<float>(nowMs - previousMs);
    }
    return Clamp(frameMs, 0.0f, 200.0f);
}

void OnFrame() {
    IDirect3DDevice9* device = GetHostDevice();
    if (device == nullptr) {
        return;
    }
    Ped* player = GetPlayerPed();
    if (player == nullptr) {
        return;
    }
    const std::uint32_t now = GetHostTimeMs();
    const float frameMs = FrameTimeMs(prevTimeMs, now);
    prevTimeMs = now;
    (void)frameMs;
}

}  // namespace lumora
