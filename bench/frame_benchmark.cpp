// What one OnFrame costs over a heavy scene: the target's bar, live popups
// with a normal outline, and a full vehicle pool. The device, the fonts and
// the sprite do nothing, so the figures are the overlay's own work: tracking,
// the vehicle poll, the bar's layout and the popups' animation and text.
//
// The heavy scene stays the same from one iteration to the next: the game's
// clock stands still (every frame is 16 ms), no health changes, and the
// popups' ages are put back after each frame, so none expires and none is
// added. Arguments: popups, the number of live popups; vehicles_in_range, how
// many of the pool's 110 vehicles are within the VehiclePopup MaxDist of the
// camera.
//
// Beside the time, each benchmark counts the heap allocations of its frames
// (allocs_per_frame; this binary links the allocation counter). The extra
// benchmarks give what one more popup, or one more vehicle in range, adds to
// a frame (ns_per_popup, ns_per_vehicle), and the busy fight times frames in
// which everything changes at once.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "plugin/frame_driver.h"
#include "popups/popup_store.h"
#include "settings/settings.h"
#include "support/allocation_counter.h"
#include "support/busy_fight.h"
#include "support/fake_host.h"
#include "support/settings_scope.h"
#include "support/tracked_vehicles.h"
#include "vehicles/vehicle_tracker.h"

namespace lumora::bench {
namespace {

using test::StartCountingAllocations;
using test::StopCountingAllocations;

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
    HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return D3D_OK; }
    HRESULT SetPixelShader(IDirect3DPixelShader9*) override { return D3D_OK; }
    HRESULT SetVertexShader(IDirect3DVertexShader9*) override { return D3D_OK; }
    HRESULT SetFVF(DWORD) override { return D3D_OK; }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) override { return D3D_OK; }

private:
    NullStateBlock block_;
};

class NullSprite : public ID3DXSprite {
public:
    HRESULT QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 0; }
    HRESULT GetDevice(IDirect3DDevice9**) override { return D3D_OK; }
    HRESULT GetTransform(D3DXMATRIX*) override { return D3D_OK; }
    HRESULT SetTransform(const D3DXMATRIX*) override { return D3D_OK; }
    HRESULT SetWorldViewRH(const D3DXMATRIX*, const D3DXMATRIX*) override { return D3D_OK; }
    HRESULT SetWorldViewLH(const D3DXMATRIX*, const D3DXMATRIX*) override { return D3D_OK; }
    HRESULT Begin(DWORD) override { return D3D_OK; }
    HRESULT Draw(IDirect3DTexture9*, const RECT*, const D3DXVECTOR3*, const D3DXVECTOR3*,
                 D3DCOLOR) override {
        return D3D_OK;
    }
    HRESULT Flush() override { return D3D_OK; }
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

constexpr std::int32_t kPoolSlots = test::kGamePoolSlots;

// No target, clock sample, popup or vehicle remembered; the popup list keeps
// its room.
void ResetProcessState() {
    TargetTracker = TargetTrackerState{};
    prevTimeMs = 0;
    PopupList.clear();
    LastHealth = VehicleHealthTable{};
    SeenThisFrame.clear();
}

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
            host_.SetVehicleHealth(host_.PoolVehicle(slot), 1000.0f);
        }
        ShowVehicles(vehiclesInRange);

        const float life = DamagePopupSettings.DurationMs * 0.65f;
        for (std::int32_t i = 0; i < popups; ++i) {
            const float n = static_cast<float>(i);
            SpawnPopup(5.0f + n * 0.7f, 100.0f + n * 3.0f, 200.0f + n * 2.0f, 0.8f, false,
                       i % 3 == 0);
            PopupList.back().age = life * n / static_cast<float>(popups);
        }
        popups_ = PopupList;
    }

    ~Scene() { ResetProcessState(); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Leaves the first count of the scene's popups alive, at their ages.
    // Within the list's reserved room, so nothing is allocated.
    void ShowPopups(std::int32_t count) {
        PopupList.assign(popups_.begin(), popups_.begin() + count);
    }

    // Puts the first count of the pool's vehicles in range, 15 to 25 m away
    // and spread across the view, and the rest 60 m and farther.
    void ShowVehicles(std::int32_t count) {
        vehiclesInRange_ = count;
        for (std::int32_t slot = 0; slot < kPoolSlots; ++slot) {
            const float n = static_cast<float>(slot);
            const Vec3 position =
                slot < count ? Vec3{-20.0f + n * 0.35f, 15.0f, 0.0f} : Vec3{0.0f, 60.0f + n, 0.0f};
            host_.SetPosition(host_.PoolVehicle(slot), position);
        }
    }

    // One frame, its allocations added to allocations.
    void Frame() {
        StartCountingAllocations();
        OnFrame();
        allocations += StopCountingAllocations();
        for (std::size_t i = 0; i < PopupList.size(); ++i) {
            PopupList[i].age = popups_[i].age;
        }
    }

    // One frame's wall-clock time in nanoseconds.
    double TimedFrame() {
        const auto start = std::chrono::steady_clock::now();
        Frame();
        const std::chrono::duration<double, std::nano> took =
            std::chrono::steady_clock::now() - start;
        return took.count();
    }

    bool Steady(std::size_t popups) const {
        return PopupList.size() == popups &&
               test::TrackedVehicles().size() == static_cast<std::size_t>(vehiclesInRange_);
    }

    long allocations = 0;

private:
    test::DefaultSettingsScope settings_;
    test::FakeHost host_;
    NullDevice device_;
    std::vector<Popup> popups_;
    std::int32_t vehiclesInRange_ = 0;
};

// Heap allocations per frame, as a counter averaged over the iterations.
benchmark::Counter PerFrame(double count) {
    return benchmark::Counter(count, benchmark::Counter::kAvgIterations);
}

void BM_OnFrame(benchmark::State& state) {
    const auto popups = static_cast<std::int32_t>(state.range(0));
    const auto vehiclesInRange = static_cast<std::int32_t>(state.range(1));
    Scene scene(popups, vehiclesInRange);
    // The first frame creates the fonts and the vehicle table's entries.
    scene.Frame();
    scene.allocations = 0;
    for (auto _ : state) {
        scene.Frame();
    }
    state.counters["allocs_per_frame"] = PerFrame(static_cast<double>(scene.allocations));
    if (!scene.Steady(static_cast<std::size_t>(popups))) {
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

// What each extra thing costs a frame: frames with base and with more of
// them in turn, in one scene, so that a machine busy with other work slows
// both alike. The time is that of both frames; the figure is the counter
// named, their difference over the extra ones.
template <typename Show>
void MeasureExtra(benchmark::State& state, Scene& scene, Show show, std::int32_t base,
                  std::int32_t more, const char* counter, std::size_t steadyPopups) {
    scene.Frame();
    scene.allocations = 0;
    double extraNs = 0.0;
    for (auto _ : state) {
        show(scene, base);
        const double baseNs = scene.TimedFrame();
        show(scene, more);
        extraNs += scene.TimedFrame() - baseNs;
    }
    state.counters[counter] = PerFrame(extraNs / (more - base));
    state.counters["allocs_per_frame"] = PerFrame(static_cast<double>(scene.allocations) / 2.0);
    if (!scene.Steady(steadyPopups)) {
        state.SkipWithError("the scene changed between frames");
    }
}

// Each popup beyond the heavy scene's 50, up to 150.
void BM_ExtraPopups(benchmark::State& state) {
    Scene scene(150, 30);
    MeasureExtra(
        state, scene, [](Scene& s, std::int32_t n) { s.ShowPopups(n); }, 50, 150, "ns_per_popup",
        150);
}

BENCHMARK(BM_ExtraPopups)->Unit(benchmark::kMicrosecond);

// Each vehicle in range beyond the heavy scene's 30, up to all of the pool.
// Vehicles that come into range are first sightings, which cost what a
// tracked vehicle does short of comparing its health.
void BM_ExtraVehicles(benchmark::State& state) {
    Scene scene(50, 30);
    MeasureExtra(
        state, scene, [](Scene& s, std::int32_t n) { s.ShowVehicles(n); }, 30, kPoolSlots,
        "ns_per_vehicle", 50);
}

BENCHMARK(BM_ExtraVehicles)->Unit(benchmark::kMicrosecond);

// Frames of a busy fight, where everything changes at once: a hit on the
// target every frame, switches and kills, popups spawning and expiring
// (about 150 alive), vehicles damaged, leaving the range and coming back,
// pool slots emptying and filling. The counters give the allocations and
// the popups alive per frame.
void BM_BusyFight(benchmark::State& state) {
    ResetProcessState();
    test::DefaultSettingsScope settings;
    test::FakeHost host;
    NullDevice device;
    host.SetDevice(&device);
    Ped* player = host.AddPed({0.0f, 0.0f, 0.0f}, 100.0f);
    host.SetPlayer(player);
    test::BusyFight fight(host, player);
    std::uint32_t clockMs = 1000;
    int frame = 0;
    auto step = [&] {
        fight.Step(++frame);
        clockMs += 16;
        host.SetClock(clockMs);
    };
    // The first frames make the fonts and the vehicle tables; then the
    // popups build up to their steady number.
    while (frame < 150) {
        step();
        OnFrame();
    }
    long allocations = 0;
    double popups = 0.0;
    for (auto _ : state) {
        step();
        StartCountingAllocations();
        OnFrame();
        allocations += StopCountingAllocations();
        popups += static_cast<double>(PopupList.size());
    }
    state.counters["allocs_per_frame"] = PerFrame(static_cast<double>(allocations));
    state.counters["popups_alive"] = PerFrame(popups);
    ResetProcessState();
}

BENCHMARK(BM_BusyFight)->Unit(benchmark::kMicrosecond);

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
