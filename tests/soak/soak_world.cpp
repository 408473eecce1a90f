#include "soak/soak_world.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "settings/settings.h"
#include "support/fake_d3dx.h"
#include "support/process_state.h"

namespace lumora::soak {
namespace {

// The default file's colour list.
const ColorThreshold kThresholds[] = {
    {30.0f, 0xFFFFFFFF}, {80.0f, 0xFFFFC800}, {999.0f, 0xFFFF0000}};

struct Profile {
    const char* name;
    void (*apply)();
    int minFrames;
    int maxFrames;
};

const Profile kProfiles[] = {
    {"defaults", [] {}, 1000, 6000},
    // Fonts made in it lay text out through a sprite of their own, so their
    // outlines are drawn a DrawTextA per copy; elsewhere they are replayed.
    {"outline 4, largest font sizes, thresholds on",
     [] {
         test::FakeD3dx().glyphs = test::FakeGlyphs::kOwnSprite;
         DamagePopupConfig& s = DamagePopupSettings;
         s.OutlineSize = 4;
         s.FontSize = std::numeric_limits<std::int32_t>::max();
         VehiclePopupSettings.FontSize = 72;
         s.UseColorThresholds = true;
         s.DamageColorThresholds.assign(std::begin(kThresholds), std::end(kThresholds));
         s.AnimMode = 4;
     },
     1000, 6000},
    {"tiny duration, thresholds off",
     [] {
         DamagePopupSettings.DurationMs = 1.0f;  // Duration=0.001
         DamagePopupSettings.AnimMode = 2;
         DamagePopupSettings.DamageColorThresholds.assign(std::begin(kThresholds),
                                                          std::end(kThresholds));
     },
     1000, 6000},
    {"zero duration, no scaling windows",
     [] {
         DamagePopupSettings.DurationMs = 0.0f;
         DamagePopupSettings.AnimMode = 5;
         DamagePopupSettings.PopupScaleIn = 0.0f;
         DamagePopupSettings.PopupScaleOut = 0.0f;
     },
     1000, 6000},
    // Nothing expires while it lasts, so popups pile up past the reserved room.
    {"huge duration, thresholds on with an empty list",
     [] {
         DamagePopupSettings.DurationMs = 3.6e6f;  // an hour
         DamagePopupSettings.AnimMode = 1;
         DamagePopupSettings.OutlineSize = 1;
         DamagePopupSettings.UseColorThresholds = true;
     },
     2000, 3500},
    {"everything off",
     [] {
         HealthBarSettings.Enabled = false;
         DamagePopupSettings.Enabled = false;
         VehiclePopupSettings.Enabled = false;
     },
     1000, 6000},
    {"another font, smallest sizes, no bar, no outline",
     [] {
         HealthBarSettings.Enabled = false;
         DamagePopupConfig& s = DamagePopupSettings;
         s.FontName = "Courier New";
         s.Bold = false;
         s.FontSize = 6;
         VehiclePopupSettings.FontSize = 6;
         s.OutlineSize = 0;
         s.AnimMode = 3;
         s.DistanceScale = false;
         VehiclePopupSettings.MinDamage = 0.0f;
         VehiclePopupSettings.MaxDist = 80.0f;
     },
     1000, 6000},
    {"far bar, faint outline, vehicles only at the camera, widest scaling",
     [] {
         HealthBarSettings.MaxDist = 1000.0f;
         HealthBarSettings.FadeStart = 0.0f;
         DamagePopupConfig& s = DamagePopupSettings;
         s.OutlineColor = 0x05000000;
         s.AnimMode = 0;
         s.PopupScaleIn = 1.0f;
         s.PopupScaleOut = 1.0f;
         s.PopupScaleStartSize = 4.0f;
         s.PopupScaleEndSize = 0.01f;
         VehiclePopupSettings.MaxDist = 0.0f;
     },
     1000, 6000},
};

bool Chance(SoakWorld& w, double p) { return std::bernoulli_distribution(p)(w.random); }

int Int(SoakWorld& w, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(w.random);
}

float Uniform(SoakWorld& w, float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(w.random);
}

Vec3 SomewhereNear(SoakWorld& w, float extent) {
    return {Uniform(w, -extent, extent), Uniform(w, -extent, extent), Uniform(w, -3.0f, 3.0f)};
}

void ApplyProfile(SoakWorld& w, int profile) {
    HealthBarSettings = HealthBarConfig{};
    DamagePopupSettings = DamagePopupConfig{};
    VehiclePopupSettings = VehiclePopupConfig{};
    test::FakeD3dx().glyphs = test::FakeGlyphs::kLikeD3dx;
    kProfiles[profile].apply();
    w.glyphs = test::FakeD3dx().glyphs;
    w.profile = profile;
    w.profileFrames = Int(w, kProfiles[profile].minFrames, kProfiles[profile].maxFrames);
}

// Every profile once per round, in a new order each round, so that a short
// run meets them all.
void StepProfile(SoakWorld& w) {
    if (--w.profileFrames > 0) {
        return;
    }
    if (w.profileRound.empty()) {
        for (int p = 0; p < ProfileCount(); ++p) {
            w.profileRound.push_back(p);
        }
        std::shuffle(w.profileRound.begin(), w.profileRound.end(), w.random);
        if (w.profileRound.back() == w.profile) {
            std::swap(w.profileRound.front(), w.profileRound.back());
        }
    }
    ApplyProfile(w, w.profileRound.back());
    w.profileRound.pop_back();
    ++w.profileSwitches;
}

// Mostly 60 frames a second; sometimes a clock that stands still, a hitch
// of seconds, or a jump to just before the wrap past 2^32 - 1.
void StepClock(SoakWorld& w) {
    const float r = Uniform(w, 0.0f, 1.0f);
    if (r < 0.90f) {
        w.clockMs += 16;
    } else if (r < 0.95f) {
        w.clockMs += static_cast<std::uint32_t>(Int(w, 1, 40));
    } else if (r < 0.98f) {
        // paused
    } else if (r < 0.9995f) {
        w.clockMs += static_cast<std::uint32_t>(Int(w, 200, 6000));
    } else {
        w.clockMs = 0xFFFFFF00u + static_cast<std::uint32_t>(Int(w, 0, 200));
    }
    w.host.SetClock(w.clockMs);
}

// Lost for a while (an alt-tab), then lost and ready for the game's reset,
// then back; now and then another failure, or a device the game made anew.
void StepDevice(SoakWorld& w) {
    if (w.levelFrames > 0 && --w.levelFrames == 0) {
        if (w.level == D3DERR_DEVICELOST) {
            w.level = D3DERR_DEVICENOTRESET;
            w.levelFrames = Int(w, 1, 10);
        } else {
            if (w.level == D3DERR_DEVICENOTRESET && Chance(w, 0.2)) {
                w.currentDevice = 1 - w.currentDevice;
                ++w.deviceSwaps;
            }
            w.level = D3D_OK;
        }
    } else if (w.level == D3D_OK) {
        if (Chance(w, 0.002)) {
            w.level = Chance(w, 0.8) ? D3DERR_DEVICELOST : D3DERR_DEVICENOTRESET;
            w.levelFrames = Int(w, 1, 40);
            ++w.deviceLossCycles;
        } else if (Chance(w, 0.0005)) {
            w.level = D3DERR_DRIVERINTERNALERROR;
            w.levelFrames = Int(w, 1, 3);
        } else if (Chance(w, 0.0002)) {
            w.currentDevice = 1 - w.currentDevice;
            ++w.deviceSwaps;
        }
    }
    test::RecordingDevice& device = CurrentDevice(w);
    device.cooperativeLevel = w.level;
    device.failCreateStateBlock = Chance(w, 0.001);

    w.frame.devicePresent = !Chance(w, 0.002);
    w.frame.playerPresent = !Chance(w, 0.002);
    w.frame.level = w.level;
    w.host.SetDevice(w.frame.devicePresent ? &device : nullptr);
    w.host.SetPlayer(w.frame.playerPresent ? w.player : nullptr);

    // D3DX that can't make fonts for a while: the popup pass retries each frame.
    test::FakeD3dxState& d3dx = test::FakeD3dx();
    if (w.fontFailureFrames > 0) {
        --w.fontFailureFrames;
    } else if (Chance(w, 0.0005)) {
        w.fontFailureFrames = Int(w, 1, 20);
    }
    // Both fonts, the vehicle font alone, or the sprite, in turn.
    const int failing = w.fontFailureFrames > 0 ? w.fontFailureFrames % 3 : -1;
    d3dx.failFontCreation = failing == 0;
    d3dx.failFontHeight = failing == 1 ? VehiclePopupSettings.FontSize : 0;
    d3dx.failSpriteCreation = failing == 2;
    // For the fonts made from now on, whatever a restart reset. Their glyph
    // draws are counted, not listed: too many to keep.
    d3dx.glyphs = w.glyphs;
    d3dx.recordDraws = false;

    w.host.projection.accept = !Chance(w, 0.01);
}

void Hurt(SoakWorld& w, Ped* ped, float amount) {
    const float before = PedHealth(ped);
    const float after = before - amount;
    w.host.SetHealth(ped, after);
    if (before > 0.0f && !(after > 0.0f)) {
        ++w.kills;
    }
}

// Targets switch now and then (to nothing, or to the player now and again);
// the target takes hits, some of them fatal, heals a little, and its armour
// comes and goes. The dead get up again after a while.
void StepPeds(SoakWorld& w) {
    if (Chance(w, 0.01)) {
        const float r = Uniform(w, 0.0f, 1.0f);
        if (r < 0.75f) {
            w.target = w.peds[static_cast<std::size_t>(Int(w, 0, kPeds - 1))];
        } else if (r < 0.95f) {
            w.target = nullptr;
        } else {
            w.target = w.player;
        }
        w.host.SetTarget(w.player, w.target);
    }
    for (Ped* ped : w.peds) {
        const bool targeted = ped == w.target;
        if (Chance(w, targeted ? 0.3 : 0.01)) {
            Hurt(w, ped, Chance(w, 0.1) ? Uniform(w, 100.0f, 400.0f) : Uniform(w, 0.1f, 40.0f));
        }
        if (Chance(w, 0.01)) {
            w.host.SetHealth(ped, PedHealth(ped) + Uniform(w, 0.1f, 60.0f));
        }
        if (!(PedHealth(ped) > 0.0f) && Chance(w, 0.01)) {
            w.host.SetHealth(ped, Uniform(w, 1.0f, 300.0f));
        }
        if (Chance(w, 0.02)) {
            w.host.SetArmour(ped, std::fmax(0.0f, PedArmour(ped) + Uniform(w, -60.0f, 40.0f)));
        }
        if (Chance(w, 0.005)) {
            w.host.SetPosition(ped, SomewhereNear(w, 60.0f));
        }
    }
    if (Chance(w, 0.002)) {
        w.camera = SomewhereNear(w, 10.0f);
        w.host.SetCameraPosition(w.camera);
    }
}

std::int32_t AnySlot(SoakWorld& w) { return Int(w, 0, kPoolSlots - 1); }

void PlaceVehicle(SoakWorld& w, std::int32_t slot, const Vec3& position) {
    w.slots[static_cast<std::size_t>(slot)].position = position;
    w.host.SetPosition(w.host.PoolVehicle(slot), position);
}

void SetVehicleHealth(SoakWorld& w, std::int32_t slot, float health) {
    w.slots[static_cast<std::size_t>(slot)].health = health;
    w.host.SetVehicleHealth(w.host.PoolVehicle(slot), health);
}

void SetSlotEmpty(SoakWorld& w, std::int32_t slot, bool empty) {
    w.slots[static_cast<std::size_t>(slot)].empty = empty;
    w.host.SetSlotEmpty(slot, empty);
}

// Vehicles leave the pool and new ones take their records; they drive in
// and out of range and take damage, now and then a repair; the player gets
// in and out; the pool's slot count changes, and for single frames the pool
// can't be walked at all.
void StepVehicles(SoakWorld& w) {
    if (Chance(w, 0.2)) {
        const std::int32_t slot = AnySlot(w);
        const bool empty = !w.slots[static_cast<std::size_t>(slot)].empty;
        if (!empty) {
            PlaceVehicle(w, slot, SomewhereNear(w, 70.0f));
            SetVehicleHealth(w, slot, Uniform(w, 200.0f, 1000.0f));
        }
        SetSlotEmpty(w, slot, empty);
    }
    if (Chance(w, 0.5)) {
        PlaceVehicle(w, AnySlot(w), SomewhereNear(w, 70.0f));
    }
    for (int hits = Int(w, 0, 3); hits > 0; --hits) {
        const std::int32_t slot = AnySlot(w);
        const float drop = Chance(w, 0.2) ? Uniform(w, 0.1f, 1.5f) : Uniform(w, 1.0f, 150.0f);
        SetVehicleHealth(w, slot, w.slots[static_cast<std::size_t>(slot)].health - drop);
    }
    if (Chance(w, 0.01)) {
        const std::int32_t slot = AnySlot(w);
        SetVehicleHealth(w, slot, w.slots[static_cast<std::size_t>(slot)].health + 300.0f);
    }
    if (Chance(w, 0.002)) {
        w.playerVehicle = w.playerVehicle == nullptr ? w.host.PoolVehicle(AnySlot(w)) : nullptr;
        w.host.SetPedVehicle(w.player, w.playerVehicle);
    }
    if (Chance(w, 0.0005)) {
        w.slotCount = Int(w, 1, kPoolSlots);
    }

    w.frame.poolUsable = true;
    w.host.SetPoolInCell(true);
    w.host.SetPoolRecords(true);
    w.host.SetPoolFlags(true);
    w.host.SetSlotCount(w.slotCount);
    if (Chance(w, 0.001)) {
        w.frame.poolUsable = false;
        switch (Int(w, 0, 4)) {
            case 0:
                w.host.SetPoolInCell(false);
                break;
            case 1:
                w.host.SetPoolRecords(false);
                break;
            case 2:
                w.host.SetPoolFlags(false);
                break;
            case 3:
                w.host.SetSlotCount(0);
                break;
            default:
                w.host.SetSlotCount(-3);
                break;
        }
    }
}

// The game started again with the plug-in freshly loaded: no popups, no
// tracking, no popup objects; often while the game is minimised, so the
// device is lost before any popup object exists.
void Restart(SoakWorld& w) {
    test::FreshProcessState::Reset();
    test::FakeD3dxScope::Reset();
    test::FakeD3dx().calls.reserve(kReservedD3dxCalls);
    ++w.restarts;
    if (w.level == D3D_OK && Chance(w, 0.5)) {
        w.level = D3DERR_DEVICELOST;
        w.levelFrames = Int(w, 1, 40);
        ++w.deviceLossCycles;
    }
}

}  // namespace

SoakWorld::SoakWorld(std::uint32_t seed) : random(seed) {
    camera = Vec3{};
    host.SetCameraPosition(camera);
    player = host.AddPed({0.0f, 0.0f, 0.0f}, 100.0f);
    for (Ped*& ped : peds) {
        ped = host.AddPed(SomewhereNear(*this, 60.0f), Uniform(*this, 1.0f, 300.0f));
    }
    host.AddVehiclePool(kPoolSlots);
    for (std::int32_t slot = 0; slot < kPoolSlots; ++slot) {
        PlaceVehicle(*this, slot, SomewhereNear(*this, 70.0f));
        SetVehicleHealth(*this, slot, Uniform(*this, 200.0f, 1000.0f));
        SetSlotEmpty(*this, slot, Chance(*this, 0.3));
    }
    // A pool that grows later on makes the tracker's tables grow too.
    slotCount = Int(*this, 20, kPoolSlots);
    ApplyProfile(*this, 0);
}

int ProfileCount() { return static_cast<int>(std::size(kProfiles)); }

const char* ProfileName(int profile) { return kProfiles[profile].name; }

void StepWorld(SoakWorld& world) {
    world.frame.restarted = Chance(world, 1.0 / 15000.0);
    if (world.frame.restarted) {
        Restart(world);
    }
    StepProfile(world);
    StepClock(world);
    StepDevice(world);
    StepPeds(world);
    StepVehicles(world);
}

test::RecordingDevice& CurrentDevice(SoakWorld& world) {
    return world.devices[static_cast<std::size_t>(world.currentDevice)];
}

test::RecordingDevice& OtherDevice(SoakWorld& world) {
    return world.devices[static_cast<std::size_t>(1 - world.currentDevice)];
}

}  // namespace lumora::soak
