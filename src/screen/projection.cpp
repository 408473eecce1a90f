#include "screen/projection.h"

#include "game/host.h"

namespace lumora {

bool WorldToScreen(const Vec3& world, float& screenX, float& screenY) {
    // The game's routine takes non-const pointers: hand it copies.
    Vec3 point = world;
    Vec3 screen{};
    float outW = 0.0f;
    float outH = 0.0f;
    if (!HostWorldToScreen(point, screen, outW, outH)) {
        return false;
    }
    screenX = screen.x;
    screenY = screen.y;
    return true;
}

}  // namespace lumora
