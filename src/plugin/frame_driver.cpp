#include "plugin/frame_driver.h"

#include <cmath>

#include "popups/popup_pass.h"
#include "popups/popup_store.h"
#include "popups/popup_text.h"
#include "render/draw2d.h"
#include "render/health_bar.h"
#include "screen/projection.h"
#include "settings/settings.h"
#include "vehicles/vehicle_tracker.h"

namespace lumora {

// Constant-initialised, headPoint included: ready before any static
// initialisation code runs, so it needs no place in the init order.
constinit TargetTrackerState TargetTracker;
std::uint32_t prevTimeMs = 0;

namespace {

// The bar is drawn only while its fade leaves an alpha of at least 10.
constexpr std::uint8_t kMinBarAlpha = 10;
// Only losses from this size up are shown; smaller ones are dropped, not summed.
constexpr float kMinShownLoss = 0.5f;
// The target's popups start this much higher than its bar.
constexpr float kPopupHeadLift = 0.5f;
// The target's popups shrink with the distance down to this. The upper bound
// only matters for a negative MaxDist, which makes them grow.
constexpr float kMinTargetScale = 0.4f;
constexpr float kMaxTargetScale = 1.2f;

// The game puts pedestrians in the player's target field; their health and
// armour are read as Ped fields without asking.
const Ped* AsPed(const Entity* entity) { return static_cast<const Ped*>(entity); }

float DistanceFromCamera(const Vec3& p) {
    return std::sqrt(DistanceSquared(p, GetEntityPosition(GetCameraObject())));
}

// Where the target's popups start, and how large they are at its distance.
void RefreshHeadPoint(const Entity* target) {
    const Vec3 p = GetEntityPosition(target);
    TargetTracker.headPoint = Vec3{p.x, p.y, (HealthBarSettings.HeadZ + kPopupHeadLift) + p.z};
    const float d = DistanceFromCamera(p);
    // Sized by the bar's MaxDist, not the vehicles'.
    TargetTracker.distanceScale =
        PopupDistanceScale(d, HealthBarSettings.MaxDist, kMinTargetScale, kMaxTargetScale);
}

void SpawnLossPopup(float health, bool alive) {
    TargetTrackerState& t = TargetTracker;
    // A loss is never shown larger than the health that was left.
    const float amount = t.prevHealth - Clamp(health, 0.0f, t.prevHealth);
    if (!(amount >= kMinShownLoss)) {
        return;
    }
    float x = 0.0f;
    float y = 0.0f;
    if (WorldToScreen(t.headPoint, x, y)) {
        SpawnPopup(amount, x, y, t.distanceScale, t.wasAlive && !alive, false);
    }
}

// Follows the player's target and spawns a popup for a health loss. Gives the
// target, or null when there is none (or the player targets itself).
const Entity* TrackTarget(const Ped* player) {
    TargetTrackerState& t = TargetTracker;
    const Entity* target = GetPlayerTarget();
    if (target == nullptr || target == player) {
        t.lastTarget = nullptr;
        t.wasAlive = false;
        return nullptr;
    }
    const float health = PedHealth(AsPed(target));
    const bool alive = health > 0.0f;
    if (target != t.lastTarget) {
        // A new target's health is the reference: switching never spawns.
        t.prevHealth = health;
        t.wasAlive = alive;
        t.lastTarget = target;
        RefreshHeadPoint(target);
    }
    // A dead target keeps the head point of its last living frame, so a
    // fatal hit's popup starts where the pedestrian stood, not where it fell.
    if (alive) {
        RefreshHeadPoint(target);
    }
    if (t.prevHealth > health || (t.wasAlive && !alive)) {
        SpawnLossPopup(health, alive);
    }
    // Consumed whether shown or not: a loss missed in its frame is never shown.
    t.prevHealth = health;
    t.wasAlive = alive;
    return target;
}

// The distance fade as an 8-bit alpha, or false when there is nothing to draw.
// Past FadeStart the bar fades linearly to nothing at MaxDist. Only a finite
// fade is turned into an integer: a NaN distance, or a MaxDist/FadeStart pair
// that makes the division NaN, would otherwise reach the conversion as NaN,
// so those draw no bar. Normal inputs give 255 up to FadeStart, 127 half-way.
bool BarAlphaAtDistance(float d, std::uint8_t& alpha) {
    const HealthBarConfig& s = HealthBarSettings;
    if (std::isnan(d) || d > s.MaxDist) {
        return false;
    }
    float fade = 1.0f;
    if (d > s.FadeStart) {
        fade = 1.0f - (d - s.FadeStart) / (s.MaxDist - s.FadeStart);
    }
    if (!std::isfinite(fade)) {
        return false;
    }
    alpha = static_cast<std::uint8_t>(Clamp(fade, 0.0f, 1.0f) * 255.0f);
    return alpha >= kMinBarAlpha;
}

bool OnBarScreen(float x, float y) {
    return x >= 0.0f && x <= kMaxScreenCoord && y >= 0.0f && y <= kMaxScreenCoord;
}

// Brackets one overlay pass with a full device state block, so the game finds
// its device as it left it. A block that can't be created skips the pass and
// leaves the device untouched.
template <typename Draw>
void RunOverlayPass(IDirect3DDevice9* device, const Draw& draw) {
    IDirect3DStateBlock9* block = nullptr;
    if (FAILED(device->CreateStateBlock(D3DSBT_ALL, &block)) || block == nullptr) {
        return;
    }
    SetupOverlayRenderState(device);
    draw();
    block->Apply();
    block->Release();
}

void HealthBarPass(IDirect3DDevice9* device, const Entity* target) {
    if (!HealthBarSettings.Enabled || target == nullptr) {
        return;
    }
    const Ped* ped = AsPed(target);
    const float health = PedHealth(ped);
    if (!(health > 0.0f)) {
        return;
    }
    // Unlike the popups' head point, the bar's gets no extra lift.
    const Vec3 p = GetEntityPosition(target);
    const Vec3 q{p.x, p.y, p.z + HealthBarSettings.HeadZ};
    float x = 0.0f;
    float y = 0.0f;
    if (!WorldToScreen(q, x, y) || !OnBarScreen(x, y)) {
        return;
    }
    std::uint8_t alpha = 0;
    if (!BarAlphaAtDistance(DistanceFromCamera(p), alpha)) {
        return;
    }
    const float armour = PedArmour(ped);
    RunOverlayPass(device, [&] { DrawHealthBar(device, x, y, health, armour, alpha); });
}

void PopupPass(IDirect3DDevice9* device, float frameMs) {
    if (!DamagePopupSettings.Enabled || PopupList.empty()) {
        return;
    }
    RunOverlayPass(device, [&] { UpdateAndDrawPopups(device, frameMs); });
}

// Asks the device, once per frame and before anything is drawn, whether it
// can be drawn on. While it is lost (an alt-tab, a change of resolution) the
// popup objects let go of their device resources, so that the game's Reset
// can succeed, and take them back once the device answers D3D_OK. Any other
// answer draws as usual, unless the popup objects still await their reset.
bool DeviceReadyToDraw(IDirect3DDevice9* device) {
    const HRESULT level = device->TestCooperativeLevel();
    if (level == D3DERR_DEVICELOST || level == D3DERR_DEVICENOTRESET) {
        ReleasePopupDeviceResources();
        return false;
    }
    if (level == D3D_OK) {
        RestorePopupDeviceResources(device);
        return true;
    }
    return !PopupObjectsAwaitReset(device);
}

}  // namespace

float FrameTimeMs(std::uint32_t previousMs, std::uint32_t nowMs) {
    float frameMs = 16.0f;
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
    const Ped* player = GetPlayerPed();
    if (player == nullptr) {
        return;
    }
    const std::uint32_t now = GetHostTimeMs();
    const float frameMs = FrameTimeMs(prevTimeMs, now);
    prevTimeMs = now;
    // While the device can't be drawn on nothing is drawn and popups don't
    // age; health is still followed, so the references stay current.
    const bool drawable = DeviceReadyToDraw(device);

    // The vehicle poll spawns its popups before the target is tracked, so
    // both reach this frame's popup pass.
    PollVehicleDamage(player);

    const Entity* target = TrackTarget(player);
    if (drawable) {
        HealthBarPass(device, target);
        PopupPass(device, frameMs);
    }
}

}  // namespace lumora
