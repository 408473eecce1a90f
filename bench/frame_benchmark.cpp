// What one OnFrame costs over a heavy scene: the target's bar, live popups
// with a normal outline, and a full vehicle pool. The device, the fonts and
// the sprite do nothing, so the figures are the overlay's own work: tracking,
// the vehicle poll, the bar's layout and the popups' animation and text.
//
// The scene stays the same from one iteration to the next: the game's clock
// stands still (every frame is 16 ms), no health changes, and the popups'
// ages are put back after each frame, so none expires and none is added.
//
// Arguments: popups, the number of live popups; vehicles_in_range, how many of
// the pool's 110 vehicles are within the VehiclePopup MaxDist of the camera.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/frame_driver.h"
#include "popups/popup_store.h"
#include "settings/settings.h"
#include "support/fake_host.h"
#include "support/settings_scope.h"
#include "support/tracked_vehicles.h"
#include "vehicles/vehicle_tracker.h"

namespace lumora::bench {
namespace {

class NullStateBlock : public IDirect3DStateBlock9 {
public:
    ULONG Release() override { return 0; }
    HRESULT Apply() override { return D3D_OK; }
};

class NullDevice : public IDirect3DDevice9 {
public:
    HRESULT TestCooperativeLevel() override { return D3D_OK; }
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE, IDirect3DStateBlock9** block) override {
        *block = &block_;
        return D3D_OK;
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return D3D_OK; }
    HRESULT SetTexture(DWORD, IDirect3DBaseTexture9*) override { return D3D_OK; }
    HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override {
        return D3D_OK;
    }
    HRESULT SetPixelShader(IDirect3DPixelShader9*) override { return D3D_OK; }
    HRESULT SetVertexShader(IDirect3DVertexShader9*) override { return D3D_OK; }
    HRESULT SetFVF(DWORD) override { return D3D_OK; }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) override {
        return D3D_OK;
    }

private:
    NullStateBlock block_;
};

class NullSprite : public ID3DXSprite {
public:
    ULONG Release() override { return 0; }
    HRESULT SetTransform(const D3DXMATRIX*) override { return D3D_OK; }
    HRESULT Begin(DWORD) override { return D3D_OK; }
    HRESULT End() override { return D3D_OK; }
    HRESULT OnLostDevice() override { return D3D_OK; }
    HRESULT OnResetDevice() override { return D3D_OK; }
};

class NullFont : public ID3DXFont {
public:
    ULONG Release() override { return 0; }
    INT DrawTextA(ID3DXSprite*, const char*, INT, RECT*, DWORD, D3DCOLOR) override { return 0; }
    HRESULT OnLostDevice() override { return D3D_OK; }
    HRESULT OnResetDevice() override { return D3D_OK; }
};

NullFont nullFont;
NullSprite nullSprite;

constexpr std::int32_t kPoolSlots = 110;

// The heavy scene: camera and player at the origin, the target 10 m ahead
// with overheal and armour (all three rows of its bar), the pool full, and
// popups of both kinds spread over the screen and over the first 65 % of
// their life, so every one of them is drawn.
class Scene {
public:
    Scene(std::int32_t popups, std::int32_t vehiclesInRange) {
        ResetProcessState();
        DamagePopupSettings.OutlineSize = 2;
        host_.SetDevice(&device_);
        host_.SetClock(100000);
        host_.SetCameraPosition({0.0f, 0.0f, 0.0f});
        Ped* player = host_.AddPed({0.0f, 0.0f, 0.0f}, 100.0f);
        host_.SetPlayer(player);
        Ped* target = host_.AddPed({0.0f, 10.0f, 0.0f}, 150.0f, 50.0f);
        host_.SetTarget(player, target);

        host_.AddVehiclePool(kPoolSlots);
        for (std::int32_t slot = 0; slot < kPoolSlots; ++slot) {
            const float n = static_cast<float>(slot);
            // In range: 15 to 25 m away, spread across the view; the rest
            // 60 m and farther.
            const Vec3 position = slot < vehiclesInRange ? Vec3{-20.0f + n * 0.35f, 15.0f, 0.0f}
                                                         : Vec3{0.0f, 60.0f + n, 0.0f};
            Vehicle* vehicle = host_.PoolVehicle(slot);
            host_.SetPosition(vehicle, position);
            host_.SetVehicleHealth(vehicle, 1000.0f);
        }

        const float life = DamagePopupSettings.DurationMs * 0.65f;
        for (std::int32_t i = 0; i < popups; ++i) {
            const float n = static_cast<float>(i);
            SpawnPopup(5.0f + n * 0.7f, 100.0f + n * 3.0f, 200.0f + n * 2.0f, 0.8f, false,
                       i % 3 == 0);
            PopupList.back().age = life * n / static_cast<float>(popups);
            ages_.push_back(PopupList.back().age);
        }
    }

    ~Scene() { ResetProcessState(); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void Frame() {
        OnFrame();
        for (std::size_t i = 0; i < ages_.size(); ++i) {
            PopupList[i].age = ages_[i];
        }
    }

    bool Steady(std::int32_t vehiclesInRange) const {
        return PopupList.size() == ages_.size() &&
               test::TrackedVehicles().size() == static_cast<std::size_t>(vehiclesInRange);
    }

private:
    static void ResetProcessState() {
        TargetTracker = TargetTrackerState{};
        prevTimeMs = 0;
        PopupList.clear();
        LastHealth = VehicleHealthTable{};
        SeenThisFrame.clear();
    }

    test::DefaultSettingsScope settings_;
    test::FakeHost host_;
    NullDevice device_;
    std::vector<float> ages_;
};

void BM_OnFrame(benchmark::State& state) {
    const auto popups = static_cast<std::int32_t>(state.range(0));
    const auto vehiclesInRange = static_cast<std::int32_t>(state.range(1));
    Scene scene(popups, vehiclesInRange);
    // The first frame creates the fonts and the vehicle table's entries.
    scene.Frame();
    for (auto _ : state) {
        scene.Frame();
    }
    if (!scene.Steady(vehiclesInRange)) {
        state.SkipWithError("the scene changed between frames");
    }
}

BENCHMARK(BM_OnFrame)
    ->ArgNames({"popups", "vehicles_in_range"})
    ->Args({50, 30})  // the heavy scene
    ->Args({0, 30})
    ->Args({10, 30})
    ->Args({200, 30})
    ->Args({50, 0})
    ->Args({50, 110})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumora::bench

// D3DX's two creation functions, handing out the null font and sprite.
HRESULT D3DXCreateFontA(IDirect3DDevice9*, INT, UINT, UINT, UINT, BOOL, DWORD, DWORD, DWORD, DWORD,
                        const char*, ID3DXFont** font) {
    *font = &lumora::bench::nullFont;
    return D3D_OK;
}

HRESULT D3DXCreateSprite(IDirect3DDevice9*, ID3DXSprite** sprite) {
    *sprite = &lumora::bench::nullSprite;
    return D3D_OK;
}

BENCHMARK_MAIN();
