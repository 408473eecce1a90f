/*
 * Checks how SpawnPopup turns a hit into an entry at the back of PopupList, and how
 * PopupColorForDamage picks a colour. A test writes the global settings first, spawns, then reads
 * the list back. Randomness is checked by seeding rand(), noting the numbers it gives, seeding it
 * again with the same value and spawning: what the spawn took is then missing from the front of
 * the sequence. The parameterized fixtures derive from one base fixture and run a single body over
 * a table of cases.
 */
#include "popups/popup_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "settings/settings.h"
#include "support/process_state.h"

namespace lumora {
namespace {

using test::FreshProcessState;

constexpr D3DCOLOR kFirst = 0xFF010101u;
constexpr D3DCOLOR kSecond = 0xFF020202u;
constexpr D3DCOLOR kThird = 0xFF030303u;

// GoogleTest builds a new fixture object for each test, so state_ is constructed before the body
// runs and destroyed after it. The tests count on an empty PopupList at the start.
class PopupStoreTest : public testing::Test {
protected:
    // The default file's bounds, with colours that tell the entries apart.
    void UseDefaultFileThresholds() {
        // With the switch off the bounds below would be ignored and the plain colour returned.
        DamagePopupSettings.UseColorThresholds = true;
        // Bounds ascend, because the first entry at or above the amount wins: 50 passes 30 and
        // stops at 80, giving kSecond.
        DamagePopupSettings.DamageColorThresholds = {
            {30.0f, kFirst}, {80.0f, kSecond}, {999.0f, kThird}};
    }

    FreshProcessState state_;
};

TEST_F(PopupStoreTest, SpawnFillsTheAnchorAndTheProducersValues) {
    DamagePopupSettings.OffsetY = 20.0f;
    // The setting holds a plain integer, hence the cast.
    DamagePopupSettings.AnimMode = static_cast<std::int32_t>(AnimMode::UP);
    SpawnPopup(12.5f, 100.0f, 200.0f, 0.75f, false, false);
    SpawnPopup(3.0f, 10.0f, 20.0f, 1.0f, false, false);

    // An ASSERT, so that a short list ends the test before it is indexed.
    ASSERT_EQ(PopupList.size(), 2u);
    // Bound after both spawns, so no later append can invalidate the reference.
    const Popup& p = PopupList[0];
    EXPECT_EQ(p.amount, 12.5f);
    EXPECT_EQ(p.x, 100.0f);
    EXPECT_EQ(p.y, 180.0f);  // 20 pixels above the projected point
    EXPECT_EQ(p.age, 0.0f);
    EXPECT_EQ(p.scale, 0.75f);
    // The test sets no thresholds, so this relies on the starting settings giving a hit of 12.5
    // the plain colour.
    EXPECT_EQ(p.color, DamagePopupSettings.Color);
    EXPECT_EQ(p.mode, AnimMode::UP);
    EXPECT_FALSE(p.vehicle);
    // Appended at the back: oldest first.
    EXPECT_EQ(PopupList[1].amount, 3.0f);
}

struct RejectCase {
    const char* name;
    bool enabled;
    float amount;
    bool vehicle;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of the
// struct's raw bytes.
void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }

class SpawnRejectTest : public PopupStoreTest, public testing::WithParamInterface<RejectCase> {};

TEST_P(SpawnRejectTest, CreatesNoPopupAndDrawsNoRandomNumber) {
    const RejectCase& c = GetParam();
    DamagePopupSettings.Enabled = c.enabled;
    // EXPLODE takes one number per spawn, so a draw made before the rejection would show. In a
    // mode without draws the last check would prove nothing.
    DamagePopupSettings.AnimMode = static_cast<std::int32_t>(AnimMode::EXPLODE);
    std::srand(7);
    // The number a spawn must leave in place: after the second srand(7) the test's own rand() has
    // to return it again.
    const int next = std::rand();
    std::srand(7);
    SpawnPopup(c.amount, 100.0f, 100.0f, 1.0f, false, c.vehicle);
    EXPECT_TRUE(PopupList.empty());
    EXPECT_EQ(std::rand(), next);
}

// NaN needs its own row: each ordered comparison with it is false, so a test for amount <= 0 alone
// would let it through.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpawnRejectTest,
    testing::Values(RejectCase{"Disabled", false, 10.0f, false},
                    // The DamagePopup switch silences vehicle popups too.
                    RejectCase{"DisabledVehicle", false, 10.0f, true},
                    RejectCase{"ZeroAmount", true, 0.0f, false},
                    RejectCase{"NegativeAmount", true, -3.0f, false},
                    RejectCase{"NaNAmount", true, std::numeric_limits<float>::quiet_NaN(), false}),
    [](const testing::TestParamInfo<RejectCase>& info) { return info.param.name; });

struct ColorCase {
    float amount;
    D3DCOLOR expected;
};

void PrintTo(const ColorCase& c, std::ostream* os) { *os << c.amount; }

class PopupColorTest : public PopupStoreTest, public testing::WithParamInterface<ColorCase> {};

// A hit on a bound takes that entry; past the last bound, the last entry.
TEST_P(PopupColorTest, TakesTheFirstThresholdAtOrAboveTheAmount) {
    UseDefaultFileThresholds();
    EXPECT_EQ(PopupColorForDamage(GetParam().amount), GetParam().expected);
}

// Amounts lie on the bounds and just past them: a strict comparison would move 30 from kFirst to
// kSecond, and 1000 has no bound at or above it.
INSTANTIATE_TEST_SUITE_P(Cases, PopupColorTest,
                         testing::Values(ColorCase{0.5f, kFirst}, ColorCase{30.0f, kFirst},
                                         ColorCase{30.5f, kSecond}, ColorCase{80.0f, kSecond},
                                         ColorCase{999.0f, kThird}, ColorCase{1000.0f, kThird}));

TEST_F(PopupStoreTest, WithoutThresholdsEveryHitTakesThePlainColor) {
    DamagePopupSettings.Color = 0xFF123456u;
    // 10 lies under this bound, so kFirst would come back if the list were consulted while the
    // switch is off.
    DamagePopupSettings.DamageColorThresholds = {{30.0f, kFirst}};
    DamagePopupSettings.UseColorThresholds = false;
    EXPECT_EQ(PopupColorForDamage(10.0f), 0xFF123456u);
    DamagePopupSettings.UseColorThresholds = true;
    // With the switch on, an empty list has no last entry to fall back on, so the plain colour
    // must be returned.
    DamagePopupSettings.DamageColorThresholds.clear();
    EXPECT_EQ(PopupColorForDamage(10.0f), 0xFF123456u);
}

struct KindCase {
    const char* name;
    bool kill;
    bool vehicle;
    D3DCOLOR expected;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class PopupKindColorTest : public PopupStoreTest, public testing::WithParamInterface<KindCase> {};

// First match wins: vehicle, then kill, then the thresholds.
TEST_P(PopupKindColorTest, ChoosesTheColourByKind) {
    const KindCase& c = GetParam();
    UseDefaultFileThresholds();
    DamagePopupSettings.KillColor = 0xFFAA0000u;
    VehiclePopupSettings.Color = 0xDC00BB00u;
    // 50 falls between the bounds 30 and 80, so a plain hit gets kSecond, a colour distinct from
    // both the kill and the vehicle colour.
    SpawnPopup(50.0f, 0.0f, 0.0f, 1.0f, c.kill, c.vehicle);
    ASSERT_EQ(PopupList.size(), 1u);
    EXPECT_EQ(PopupList[0].color, c.expected);
    EXPECT_EQ(PopupList[0].vehicle, c.vehicle);
}

INSTANTIATE_TEST_SUITE_P(Cases, PopupKindColorTest,
                         testing::Values(KindCase{"Hit", false, false, kSecond},
                                         KindCase{"KillOverThresholds", true, false, 0xFFAA0000u},
                                         KindCase{"Vehicle", false, true, 0xDC00BB00u},
                                         KindCase{"VehicleEvenWithKill", true, true, 0xDC00BB00u}),
                         [](const testing::TestParamInfo<KindCase>& info) {
                             return info.param.name;
                         });

// Spawns one popup in mode after seeding rand() with seed, and tells how many
// numbers of the seeded sequence the spawn took.
int SpawnAndCountDraws(AnimMode mode, unsigned seed, Popup& popup) {
    std::srand(seed);
    int sequence[4];
    for (int& r : sequence) {
        r = std::rand();
    }
    DamagePopupSettings.AnimMode = static_cast<std::int32_t>(mode);
    std::srand(seed);
    SpawnPopup(10.0f, 0.0f, 0.0f, 1.0f, false, false);
    // The newest entry, since the list keeps growing when a test calls this repeatedly.
    popup = PopupList.back();
    const int next = std::rand();
    for (int taken = 0; taken < 4; ++taken) {
        if (sequence[taken] == next) {
            return taken;
        }
    }
    return -1;
}

struct DrawCase {
    const char* name;
    AnimMode mode;
    int draws;
    float arcDir;
};

void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class SpawnDrawTest : public PopupStoreTest, public testing::WithParamInterface<DrawCase> {};

TEST_P(SpawnDrawTest, ConsumesTheModesDrawsOnly) {
    const DrawCase& c = GetParam();
    // Several seeds, so that the count does not hang on one particular sequence.
    for (unsigned seed : {1u, 2u, 3u, 42u}) {
        Popup popup;
        EXPECT_EQ(SpawnAndCountDraws(c.mode, seed, popup), c.draws) << "seed " << seed;
        EXPECT_EQ(popup.mode, c.mode);
        EXPECT_EQ(popup.arcDir, c.arcDir);
        // Fields that belong to another mode must stay at zero.
        if (c.mode != AnimMode::UP_WOBBLE) {
            EXPECT_EQ(popup.wobbleFreq, 0.0f);
            EXPECT_EQ(popup.wobbleAmp, 0.0f);
        }
        if (c.mode != AnimMode::EXPLODE) {
            EXPECT_EQ(popup.dirX, 0.0f);
            EXPECT_EQ(popup.dirY, 0.0f);
        }
    }
}

// The arcs take their side from the mode, -1 for left and 1 for right, without a draw.
INSTANTIATE_TEST_SUITE_P(Cases, SpawnDrawTest,
                         testing::Values(DrawCase{"Up", AnimMode::UP, 0, 0.0f},
                                         DrawCase{"UpWobble", AnimMode::UP_WOBBLE, 2, 0.0f},
                                         DrawCase{"ArcLeft", AnimMode::ARC_LEFT, 0, -1.0f},
                                         DrawCase{"ArcRight", AnimMode::ARC_RIGHT, 0, 1.0f},
                                         DrawCase{"Explode", AnimMode::EXPLODE, 1, 0.0f},
                                         DrawCase{"RisingFade", AnimMode::RISING_FADE, 0, 0.0f}),
                         [](const testing::TestParamInfo<DrawCase>& info) {
                             return info.param.name;
                         });

// Swapping the two draws would break this test. For draws 7 and 30: 7 % 5 = 2 gives frequency
// 0.008, and 30 % 12 + 5 gives amplitude 11.
TEST_F(PopupStoreTest, WobbleTakesFrequencyFromTheFirstDrawAndAmplitudeFromTheSecond) {
    for (unsigned seed = 1; seed <= 50; ++seed) {
        std::srand(seed);
        const int first = std::rand();
        const int second = std::rand();
        Popup popup;
        SpawnAndCountDraws(AnimMode::UP_WOBBLE, seed, popup);
        // Compared for exact equality, so this expression has to round just as the spawn's own
        // does.
        EXPECT_EQ(popup.wobbleFreq, static_cast<float>(first % 5) * 0.001f + 0.006f);
        EXPECT_EQ(popup.wobbleAmp, static_cast<float>(second % 12 + 5));
        // The slack absorbs float rounding at both ends of the range, where the remainder is 0 or
        // 4.
        EXPECT_GE(popup.wobbleFreq, 0.006f - 1e-6f);
        EXPECT_LE(popup.wobbleFreq, 0.010f + 1e-6f);
        EXPECT_EQ(popup.wobbleAmp, std::floor(popup.wobbleAmp));
    }
}

// A seed whose first rand() % 360 is degrees.
unsigned SeedForDegrees(int degrees) {
    for (unsigned seed = 1; seed < 1000000; ++seed) {
        std::srand(seed);
        if (std::rand() % 360 == degrees) {
            return seed;
        }
    }
    ADD_FAILURE() << "no seed gives " << degrees << " degrees";
    return 0;
}

// The direction is (cos, -|sin| * 0.6), with y growing downward on screen, so a negative dirY
// means up.
TEST_F(PopupStoreTest, ExplodeFliesAlongTheDrawnAngleNeverDownward) {
    Popup popup;
    SpawnAndCountDraws(AnimMode::EXPLODE, SeedForDegrees(0), popup);
    EXPECT_EQ(popup.dirX, 1.0f);  // straight to the right
    EXPECT_EQ(popup.dirY, 0.0f);

    SpawnAndCountDraws(AnimMode::EXPLODE, SeedForDegrees(90), popup);
    // 3.14159 is slightly below pi, so the cosine at 90 degrees is about 1e-6 instead of zero.
    EXPECT_NEAR(popup.dirX, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(popup.dirY, -0.6f);

    // Below the horizon the vertical part is folded back up.
    SpawnAndCountDraws(AnimMode::EXPLODE, SeedForDegrees(270), popup);
    EXPECT_NEAR(popup.dirX, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(popup.dirY, -0.6f);

    // 3.14159 falls short of pi, which leaves a trace at 180 degrees.
    SpawnAndCountDraws(AnimMode::EXPLODE, SeedForDegrees(180), popup);
    EXPECT_FLOAT_EQ(popup.dirX, -1.0f);
    // EXPECT_FLOAT_EQ allows only a few units in the last place, so comparing this tiny value with
    // 0 would fail; the expectation repeats the formula instead.
    EXPECT_FLOAT_EQ(popup.dirY, -std::fabs(std::sin(180.0f * 3.14159f / 180.0f)) * 0.6f);
}

}  // namespace
}  // namespace lumora
