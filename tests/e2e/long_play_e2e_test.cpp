// A long stretch of play in the simulated host, everything churning: targets
// switching, health and armour rising, falling and going below zero, kills,
// vehicles driving in and out of range and in and out of the pool, the player
// in and out of vehicles, frames without a player or a device, the device
// lost and reset. Through all of it the process's memory stays flat once the
// plug-in is warm, every frame's call comes back intact, and no device call
// made in the frame hook fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/simhost_run.h"

namespace lumora::e2e {
namespace {

// make test plays this many frames; make long-play as many as
// LUMORA_LONG_PLAY_FRAMES asks (a multiple of kSampleEvery).
constexpr int kFrames = 2000;
constexpr int kSampleEvery = 100;
// The popup fonts and sprite, the popup list's and the vehicle table's
// storage, D3DX's glyphs of every digit in both fonts, and Wine's own
// first-use allocations (a device reset among them) all come in this time.
constexpr int kWarmUpFrames = 500;
// The device is lost, then reset, every kLostEvery frames from frame 250.
constexpr int kLostEvery = 500;
// The committed private memory may move by this much after the warm-up.
// Heaps commit memory in steps of 64 KiB, and Wine's device reset takes one
// now and then; two steps are allowed. What this catches are leaks of the
// device's and D3DX's objects, which the native tests can't see: one state
// block or font left behind a frame adds megabytes over the 1500 frames after
// the warm-up. Smaller leaks of the plug-in's own memory are the native
// tests' to find, by counting allocations.
constexpr long kFlatMarginBytes = 128 * 1024;

// The settings of the long play: numbers without an outline, as each outline
// copy costs a text draw of D3DX under emulation; everything else as shipped.
const char* const kLongPlaySettings = "[DamagePopup]\nOutlineSize = 0\n";

class ChurningGame {
public:
    explicit ChurningGame(unsigned seed) : random_(seed) {}

    std::string Scenario(int frames) {
        out_ << "size 64 48\nload Lumora.asi\nworld off\ncamera 0 0 0 0 90\nrecord off\n";
        // Near, mid-range, fading, beyond the bar's range, behind the camera.
        const float spots[][3] = {
            {0, 8, -1.15f}, {-3, 20, -1}, {4, 42, -1}, {0, 60, -1}, {2, -5, -1}};
        for (int i = 0; i < kPeds; ++i) {
            health_[i] = 100.0;
            out_ << "ped p" << i << " at " << spots[i][0] << " " << spots[i][1] << " "
                 << spots[i][2] << " health 100\n";
        }
        for (int i = 0; i < kVehicles; ++i) {
            PlaceVehicle(i);
        }
        out_ << "target p0\n";
        for (int frame = 0; frame < frames; ++frame) {
            if (frame % kSampleEvery == 0) {
                out_ << "memory\n";
            }
            Churn(frame);
            out_ << "frame\n";
        }
        out_ << "memory\n";
        return out_.str();
    }

private:
    static constexpr int kPeds = 5;
    static constexpr int kVehicles = 12;

    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

    // Anywhere from beside the camera to well past the vehicles' range.
    void PlaceVehicle(int i) {
        vehicleHealth_[i] = 1000.0;
        present_[i] = true;
        out_ << "vehicle v" << i << " at " << Between(-60, 60) << " " << Between(-20, 80)
             << " -1 health 1000\n";
    }

    void Churn(int frame) {
        if (frame % kLostEvery == 250) {
            out_ << "cooperative-level not-reset\n";
        } else if (frame % kLostEvery == 252) {
            out_ << "reset\ncooperative-level ok\n";
        }
        // A frame without a player or without a device, then back.
        out_ << (frame % 97 == 0 ? "player off\n" : frame % 97 == 1 ? "player on\n" : "");
        out_ << (frame % 89 == 0 ? "device off\n" : frame % 89 == 1 ? "device on\n" : "");
        if (Chance(0.04)) {
            target_ = Pick(kPeds + 2);  // a ped, or none, or the player
            out_ << "target "
                 << (target_ < kPeds    ? "p" + std::to_string(target_)
                     : target_ == kPeds ? std::string("none")
                                        : std::string("player"))
                 << "\n";
        }
        ChurnPeds();
        ChurnVehicles();
        if (Chance(0.02)) {
            out_ << "camera 0 0 0 " << Between(-30, 30) << " 90\n";
        }
    }

    void ChurnPeds() {
        static const double kHits[] = {0.3, 0.5, 4, 12.5, 30.5, 75, 160};
        if (target_ < kPeds && Chance(0.15)) {
            health_[target_] -= kHits[Pick(7)];
            out_ << "ped p" << target_ << " health " << health_[target_] << "\n";
        }
        const int ped = Pick(kPeds);
        if (health_[ped] <= 0.0 && Chance(0.2)) {  // back on its feet, sometimes overhealed
            health_[ped] = Between(30, 220);
            out_ << "ped p" << ped << " health " << health_[ped] << " armour " << Between(0, 100)
                 << "\n";
        } else if (Chance(0.03)) {
            out_ << "ped p" << ped << " armour " << Between(0, 150) << "\n";
        }
    }

    void ChurnVehicles() {
        static const double kDamage[] = {0.5, 1, 20, 99.5, 300};
        const int v = Pick(kVehicles);
        if (!present_[v]) {
            if (Chance(0.05)) {
                PlaceVehicle(v);  // back into the pool, in a free slot
            }
        } else if (Chance(0.10)) {
            vehicleHealth_[v] -= kDamage[Pick(5)];
            out_ << "vehicle v" << v << " health " << vehicleHealth_[v] << "\n";
        } else if (Chance(0.03)) {
            out_ << "vehicle v" << v << " at " << Between(-60, 60) << " " << Between(-20, 80)
                 << " -1\n";
        } else if (Chance(0.01)) {
            present_[v] = false;
            out_ << "remove-vehicle v" << v << "\n";
        } else if (Chance(0.01)) {
            out_ << "player-vehicle v" << v << "\n";
        } else if (Chance(0.01)) {
            out_ << "player-vehicle none\n";
        }
    }

    std::mt19937 random_;
    std::ostringstream out_;
    int target_ = 0;
    double health_[kPeds] = {};
    double vehicleHealth_[kVehicles] = {};
    bool present_[kVehicles] = {};
};

// Then one sane frame, recorded, with a hit: the overlay still draws.
const char* const kStillDraws =
    "record on\n"
    "player on\n"
    "device on\n"
    "cooperative-level ok\n"
    "camera 0 0 0 0 90\n"
    "ped p0 at 0 8 -1.15 health 100\n"
    "target p0\n"
    "frame\n"
    "ped p0 health 50\n"
    "frame\n";

int FramesToPlay() {
    const char* asked = std::getenv("LUMORA_LONG_PLAY_FRAMES");
    return asked != nullptr && std::atoi(asked) > kWarmUpFrames ? std::atoi(asked) : kFrames;
}

struct MemorySample {
    int frame = 0;
    long committed = 0;
};

std::vector<MemorySample> MemorySamples(const RunResult& run) {
    std::vector<MemorySample> samples;
    for (const std::string& line : run.LogLines("memory ")) {
        samples.push_back({std::stoi(Field(line, "frame")), std::stol(Field(line, "committed"))});
    }
    return samples;
}

TEST(LongPlay, MemoryStaysFlatAndEveryFrameComesBackIntact) {
    SimHostGame game;
    game.InstallPlugin();
    game.WriteFile("Lumora.ini", kLongPlaySettings);
    const int frames = FramesToPlay();
    // A frame takes 50 to 100 ms under emulation, more on a busy machine.
    const RunResult run =
        game.Run(ChurningGame(20240501).Scenario(frames) + kStillDraws, 120 + frames / 3);
    EXPECT_EQ(ExpectGameWentOn(run), frames + 2);
    // The device came back from each loss; its resets come 252 frames into each stretch.
    EXPECT_EQ(run.LogLines("reset ").size(),
              static_cast<std::size_t>((frames - 253) / kLostEvery + 1));
    for (const std::string& reset : run.LogLines("reset ")) {
        EXPECT_EQ(reset, "reset hr=0x0");
    }

    const std::vector<MemorySample> samples = MemorySamples(run);
    ASSERT_EQ(samples.size(),
              static_cast<std::size_t>((frames + kSampleEvery - 1) / kSampleEvery + 1));
    const auto warm = std::find_if(samples.begin(), samples.end(),
                                   [](const MemorySample& s) { return s.frame >= kWarmUpFrames; });
    ASSERT_NE(warm, samples.end());
    std::string figures;
    for (const MemorySample& s : samples) {
        figures += " " + std::to_string(s.frame) + ":" + std::to_string(s.committed / 1024) + "K";
    }
    std::printf("committed private memory by frame:%s\n", figures.c_str());
    const auto drift = [&](const MemorySample& s) {
        return std::labs(s.committed - warm->committed);
    };
    const auto worst = std::max_element(
        warm, samples.end(), [&](const auto& a, const auto& b) { return drift(a) < drift(b); });
    EXPECT_LE(drift(*worst), kFlatMarginBytes)
        << "at frame " << worst->frame << " against frame " << warm->frame;

    const DeviceFrame* last = run.Frame(frames + 2);
    ASSERT_NE(last, nullptr);
    EXPECT_GE(last->Rects().size(), 3u);
    const std::vector<std::string> texts = last->Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "-50"), texts.end());
}

}  // namespace
}  // namespace lumora::e2e
