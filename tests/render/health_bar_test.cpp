/*
 * Checks the health bar by the rectangles it draws: which rows appear, where they stand, how far
 * they are filled, and in which colour. The fixture draws at (400, 300) into a recording device
 * and returns the rectangles in drawing order. RowsRects builds the expected list from short row
 * descriptions. Settings are globals that a test changes before it draws, and the fake host's
 * clock decides the blink phase, so both must be set before the draw call.
 */
#include "render/health_bar.h"

#include <gtest/gtest.h>

#include <vector>

#include "settings/settings.h"
#include "support/fake_host.h"
#include "support/process_state.h"
#include "support/recording_device.h"

namespace lumora {
namespace {

using test::DrawnRect;
using test::FakeHost;
using test::FreshProcessState;
using test::RecordingDevice;

// The expected colours carry alpha FF because the draws that use them pass alpha 255.
constexpr D3DCOLOR kBorder = 0xFF000000u;
constexpr D3DCOLOR kBackground = 0xFF141414u;  // 0xB4141414 drawn at the pass alpha
constexpr D3DCOLOR kHigh = 0xFF23B923u;
constexpr D3DCOLOR kMed = 0xFFDCB900u;
constexpr D3DCOLOR kLow = 0xFFC8190Au;
constexpr D3DCOLOR kOverheal = 0xFFFFFFFFu;
constexpr D3DCOLOR kArmor = 0xFFC8DCFFu;

// One row of the default bar (W 60, H 7, B 2, OffsetX 0) drawn at full alpha,
// its inner rectangle's top at top: the border from (368, top - 2) 64 x 11,
// the background from (370, top) 60 x 7, and the fill from the left edge.
struct Row {
    float top;
    // The share of the 60 pixel inner width: 0.4 gives a fill 24 pixels wide.
    float fraction;  // < 0: no fill drawn
    D3DCOLOR fill;
};

// Lists border, background and fill for each row, in that order. The order is part of the check,
// since later rectangles are painted over earlier ones.
std::vector<DrawnRect> RowsRects(const std::vector<Row>& rows) {
    std::vector<DrawnRect> rects;
    for (const Row& row : rows) {
        rects.push_back(DrawnRect::Of(368.0f, row.top - 2.0f, 64.0f, 11.0f, kBorder));
        rects.push_back(DrawnRect::Of(370.0f, row.top, 60.0f, 7.0f, kBackground));
        // An empty bar has no fill rectangle at all, rather than one of zero width. A fraction of
        // 0 would still add one here, so rows without a fill use -1.
        if (row.fraction >= 0.0f) {
            rects.push_back(DrawnRect::Of(370.0f, row.top, 60.0f * row.fraction, 7.0f, row.fill));
        }
    }
    return rects;
}

class HealthBarTest : public testing::Test {
protected:
    // At clock 0 the blink phase is 0, which is even, so low health shows its fill unless a test
    // moves the clock.
    HealthBarTest() { host_.SetClock(0); }

    std::vector<DrawnRect> Draw(float health, float armour, std::uint8_t alpha = 255) {
        // Drops the calls of an earlier draw, so the result holds this draw alone.
        device_.ClearCalls();
        DrawHealthBar(&device_, 400.0f, 300.0f, health, armour, alpha);
        return device_.DrawnRects();
    }

    // Members are built in this order and destroyed in reverse, so state_ spans the lifetime of
    // the host and the device.
    FreshProcessState state_;
    FakeHost host_;
    RecordingDevice device_;
};

struct LayoutCase {
    const char* name;
    float health;
    float armour;
    std::vector<Row> rows;
};

// GoogleTest finds this by argument lookup and prints the case's name in messages instead of its
// raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class HealthBarLayoutTest : public HealthBarTest, public testing::WithParamInterface<LayoutCase> {};

// At (400, 300) with the defaults: left 370, top 277, and each further row one
// step of 14 higher, 3 pixels between the borders.
TEST_P(HealthBarLayoutTest, DrawsTheRowsOfTheDefaultLayout) {
    const LayoutCase& c = GetParam();
    // The row step is 2 * 2 + 7 + 3 = 14. Armour takes the next free row: top 263 without
    // overheal, 249 above it. Health 150 fills the first row and puts (150 - 100) / 100 = 0.5 in
    // the overheal row. Both upper rows stop at 1.0. The colour limits belong to the lower band:
    // exactly 50 is kMed and exactly 25 is kLow.
    EXPECT_EQ(Draw(c.health, c.armour), RowsRects(c.rows));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HealthBarLayoutTest,
    testing::Values(
        LayoutCase{"FullHealthNoOverheal", 100.0f, 0.0f, {{277.0f, 1.0f, kHigh}}},
        LayoutCase{"FortyPercentTakesMed", 40.0f, 0.0f, {{277.0f, 0.4f, kMed}}},
        LayoutCase{"HalfIsMed", 50.0f, 0.0f, {{277.0f, 0.5f, kMed}}},
        LayoutCase{"JustAboveHalfIsHigh", 50.01f, 0.0f, {{277.0f, 50.01f / 100.0f, kHigh}}},
        LayoutCase{"QuarterIsLow", 25.0f, 0.0f, {{277.0f, 0.25f, kLow}}},
        LayoutCase{"ZeroHealthHasNoFill", 0.0f, 0.0f, {{277.0f, -1.0f, 0}}},
        LayoutCase{"NegativeHealthHasNoFill", -20.0f, 0.0f, {{277.0f, -1.0f, 0}}},
        LayoutCase{
            "OverhealHalf", 150.0f, 0.0f, {{277.0f, 1.0f, kHigh}, {263.0f, 0.5f, kOverheal}}},
        LayoutCase{
            "OverhealFull", 250.0f, 0.0f, {{277.0f, 1.0f, kHigh}, {263.0f, 1.0f, kOverheal}}},
        LayoutCase{"ArmourZeroHasNoRow", 80.0f, 0.0f, {{277.0f, 0.8f, kHigh}}},
        LayoutCase{"NegativeArmourHasNoRow", 80.0f, -5.0f, {{277.0f, 0.8f, kHigh}}},
        LayoutCase{"TinyArmourShowsATinyFill",
                   80.0f,
                   0.5f,
                   {{277.0f, 0.8f, kHigh}, {263.0f, 0.5f / 100.0f, kArmor}}},
        LayoutCase{"ArmourAboveHundredIsFull",
                   80.0f,
                   150.0f,
                   {{277.0f, 0.8f, kHigh}, {263.0f, 1.0f, kArmor}}},
        LayoutCase{"ArmourSitsAboveOverheal",
                   150.0f,
                   50.0f,
                   {{277.0f, 1.0f, kHigh}, {263.0f, 0.5f, kOverheal}, {249.0f, 0.5f, kArmor}}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST_F(HealthBarTest, SettingsShapeTheLayout) {
    HealthBarSettings.BarWidth = 100.0f;
    HealthBarSettings.BarHeight = 10.0f;
    HealthBarSettings.Border = 1.0f;
    HealthBarSettings.BarGap = 5.0f;
    HealthBarSettings.OffsetX = 5.0f;
    HealthBarSettings.OffsetY = 20.0f;
    device_.ClearCalls();
    // Health 150 brings up a second row, so BarGap takes part in the result.
    DrawHealthBar(&device_, 200.0f, 100.0f, 150.0f, 0.0f, 255);

    // left = 200 - 50 + 5, top = 100 - 20 - 10; step = 1 * 2 + 10 + 5.
    const std::vector<DrawnRect> expected = {
        DrawnRect::Of(154.0f, 69.0f, 102.0f, 12.0f, kBorder),
        DrawnRect::Of(155.0f, 70.0f, 100.0f, 10.0f, kBackground),
        DrawnRect::Of(155.0f, 70.0f, 100.0f, 10.0f, kHigh),
        DrawnRect::Of(154.0f, 52.0f, 102.0f, 12.0f, kBorder),
        DrawnRect::Of(155.0f, 53.0f, 100.0f, 10.0f, kBackground),
        DrawnRect::Of(155.0f, 53.0f, 50.0f, 10.0f, kOverheal),
    };
    EXPECT_EQ(device_.DrawnRects(), expected);
}

TEST_F(HealthBarTest, PassAlphaReplacesTheColoursOwnAlpha) {
    HealthBarSettings.ColorBorder = 0x00102030u;  // alpha 0 in the file has no effect
    // 128 is 0x80, which must replace the top byte of all three colours and leave the other bytes
    // alone.
    const std::vector<DrawnRect> rects = Draw(80.0f, 0.0f, 128);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0].color, 0x80102030u);
    EXPECT_EQ(rects[1].color, 0x80141414u);  // not 180, not 180 scaled
    EXPECT_EQ(rects[2].color, 0x8023B923u);
}

struct BlinkCase {
    const char* name;
    float health;
    std::uint32_t clockMs;
    std::int32_t periodMs;
    bool fillShown;
    // Blinking rows are at or below the low threshold, so only the row just above it names another
    // colour.
    D3DCOLOR fill = kLow;
};

void PrintTo(const BlinkCase& c, std::ostream* os) { *os << c.name; }

class HealthBarBlinkTest : public HealthBarTest, public testing::WithParamInterface<BlinkCase> {};

TEST_P(HealthBarBlinkTest, HidesOnlyTheHealthFillOnOddPhases) {
    const BlinkCase& c = GetParam();
    // The phase is clock / period in whole numbers: 399 / 400 is 0 and shown, 400 / 400 is 1 and
    // hidden, 800 / 400 is 2 and shown, 1234 / 400 is 3 and hidden. A period of zero or less means
    // no blinking, so no phase is worked out from it. Read as signed, 0xFFFFFFFF would be -1, and
    // -1 / 2 is 0, an even phase.
    HealthBarSettings.BlinkPeriodMs = c.periodMs;
    host_.SetClock(c.clockMs);
    const float fraction = c.health / 100.0f;
    // The armour row's fill never blinks.
    const Row health{277.0f, c.fillShown ? fraction : -1.0f, c.fill};
    // Border and background stay in a hidden phase; the health row merely loses its third
    // rectangle. Armour 40 is there to show that its own fill remains.
    EXPECT_EQ(Draw(c.health, 40.0f), RowsRects({health, {263.0f, 0.4f, kArmor}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HealthBarBlinkTest,
    testing::Values(BlinkCase{"AtThresholdEvenPhase", 25.0f, 399, 400, true},
                    BlinkCase{"AtThresholdOddPhase", 25.0f, 400, 400, false},
                    BlinkCase{"AtThresholdNextEvenPhase", 25.0f, 800, 400, true},
                    BlinkCase{"BelowThresholdOddPhase", 5.0f, 1234, 400, false},
                    BlinkCase{"ATenthAboveNeverBlinks", 25.1f, 400, 400, true, kMed},
                    // The clock is divided as unsigned: 0xFFFFFFFF / 2 is odd.
                    BlinkCase{"LateClockOddPhase", 25.0f, 0xFFFFFFFFu, 2, false},
                    BlinkCase{"PeriodZeroNeverBlinks", 10.0f, 400, 0, true},
                    BlinkCase{"NegativePeriodNeverBlinks", 10.0f, 400, -400, true}),
    [](const testing::TestParamInfo<BlinkCase>& info) { return info.param.name; });

}  // namespace
}  // namespace lumora
