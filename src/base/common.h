#pragma once
// Small value types and helpers every subsystem shares.
#include <cstdint>

namespace lumora {

// A world point in metres, z up.
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// The squared distance between two points, summed x, y, z in that order.
constexpr float DistanceSquared(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// lo if v < lo, else hi if v > hi, else v. A NaN compares false both ways and
// passes through unchanged; callers that convert the result to an integer must
// rule NaN out themselves.
constexpr float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

constexpr std::int32_t Clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Replaces (never scales) the alpha byte of a 32-bit ARGB colour, such as a
// D3DCOLOR.
constexpr std::uint32_t ColorWithAlpha(std::uint32_t color, std::uint8_t alpha) {
    return (static_cast<std::uint32_t>(alpha) << 24) | (color & 0xFFFFFFu);
}

}  // namespace lumora
