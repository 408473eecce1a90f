/*
 * Tests popups from the amount they show to the calls they cause on the fake D3DX objects.
 * Formatting, motion and the scale curve are checked as plain functions against tables of worked
 * values. The pass itself is checked by filling the shared PopupList, running UpdateAndDrawPopups
 * and reading back both the list and the call log. Settings are globals, so a test changes them
 * before its pass. A pass first drops popups whose time was up, then ages the rest and draws those
 * still visible, which is why many tests start a popup one frame before the age they examine.
 */
#include "popups/popup_pass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "popups/popup_store.h"
#include "popups/popup_text.h"
#include "settings/settings.h"
#include "support/decimal_comma_locale.h"
#include "support/fake_d3dx.h"
#include "support/process_state.h"
#include "support/recording_device.h"

namespace lumora {
namespace {

using test::D3dxCall;
using test::D3dxMethod;
using test::DecimalCommaLocale;
using test::FakeD3dx;
using test::FreshProcessState;
using test::RecordingDevice;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct FormatCase {
    float amount;
    const char* text;
};

// 12.46 is 124.6 tenths, rounds to 125 and shows "-12.5"; 12.96 rounds to 130 tenths and shows
// "-13" without a ".0". 12.25 is exact in binary, so its 122.5 tenths are a true tie and go up to
// 123. The float 1e30 needs a minus sign and 31 digits, so the buffer cuts off its last digit, a
// 0.
const FormatCase kFormatCases[] = {{12.0f, "-12"},
                                   {12.46f, "-12.5"},
                                   {12.96f, "-13"},
                                   {0.5f, "-0.5"},
                                   {12.25f, "-12.3"},
                                   {99.95f, "-100"},
                                   // Whole numbers either side of the int range (tenths of a float
                                   // this large are coarse: 2147483392 comes back).
                                   {2147483392.0f, "-2147483392"},
                                   {2147483648.0f, "-2147483648"},
                                   // Never converted to an int; cut to the 32-byte buffer.
                                   {1e30f, "-100000001504746621987668885504"},
                                   {kInf, "-inf"}};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.amount << " -> " << c.text; }

class PopupFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(PopupFormatTest, ShowsTenthsRoundedHalfAwayFromZero) {
    // The size matters to the 1e30 case, whose expected text is exactly 31 characters and the
    // terminator.
    char buf[32];
    FormatPopupAmount(GetParam().amount, buf, sizeof buf);
    EXPECT_STREQ(buf, GetParam().text);
}

// Another module of the game's process may set a C locale with a decimal
// comma: a hit of 12.5 still shows "-12.5".
TEST(PopupFormat, IgnoresADecimalCommaLocale) {
    // Lives until the end of the test, so each amount in the loop is formatted under the changed
    // locale.
    DecimalCommaLocale comma;
    // Fatal, because without a decimal comma in force the loop would pass and prove nothing.
    ASSERT_TRUE(comma.TookEffect()) << comma.Problem();
    for (const FormatCase& c : kFormatCases) {
        char buf[32];
        FormatPopupAmount(c.amount, buf, sizeof buf);
        EXPECT_STREQ(buf, c.text) << c.amount;
    }
}

TEST(PopupFormat, CutsTheTextToTheBuffer) {
    // A buffer of n bytes keeps n - 1 characters and the terminator. The cut is made on the
    // finished text, so 5 bytes leave "-12." with its point; from 6 bytes on the text is whole.
    const std::vector<std::pair<std::size_t, const char*>> cases = {
        {1, ""}, {2, "-"}, {4, "-12"}, {5, "-12."}, {6, "-12.5"}, {7, "-12.5"}};
    for (const auto& [size, text] : cases) {
        // Filled with x so that a missing terminator shows up in the comparison. The eighth byte
        // is a terminator of its own, which lies beyond the largest size tried and keeps the
        // comparison inside the array.
        char buf[8] = "xxxxxxx";
        FormatPopupAmount(12.5f, buf, size);
        EXPECT_STREQ(buf, text) << "buffer of " << size;
    }
    // With a size of 0 there is no room even for a terminator, so nothing at all may be written.
    char untouched = 'x';
    FormatPopupAmount(12.5f, &untouched, 0);
    EXPECT_EQ(untouched, 'x');
}

INSTANTIATE_TEST_SUITE_P(Cases, PopupFormatTest, testing::ValuesIn(kFormatCases));

// The popup pass on a recording device and fresh D3DX fakes, with the
// compiled-in settings.
class PopupPassTest : public testing::Test {
protected:
    // A popup at full size, anchored at (100, 200), that stays put (FloatSpeed 0).
    static Popup At(float age, AnimMode mode = AnimMode::UP) {
        // Fields not set below keep their value-initialised state. Tests of modes that need a
        // direction or a wobble set those themselves.
        Popup p{};
        p.amount = 12.0f;
        p.x = 100.0f;
        p.y = 200.0f;
        p.age = age;
        p.scale = 1.0f;
        p.color = 0xFFFF3232u;
        p.mode = mode;
        return p;
    }

    void Pass(float frameMs) {
        // Emptying the log first lets each test count the calls of its latest pass alone. The
        // popup list is left as it is, so passes can follow one another.
        FakeD3dx().calls.clear();
        UpdateAndDrawPopups(&device_, frameMs);
    }

    // The main text of every popup drawn in the last pass, in drawing order
    // (without an outline, each popup draws one text).
    static std::vector<D3dxCall> Texts() { return FakeD3dx().CallsOf(D3dxMethod::FontDrawText); }

    FreshProcessState state_;
    RecordingDevice device_;
};

struct MotionCase {
    const char* name;
    Popup popup;  // anchor (100, 500) unless set otherwise
    // The expected centre in pixels, with y growing downwards: a rising popup has a smaller cy
    // than its anchor and may end above the screen with a negative one.
    float cx;
    float cy;
    float alpha01;
};

void PrintTo(const MotionCase& c, std::ostream* os) { *os << c.name; }

// The amount and scale stay at their initial values, since these cases look only at position and
// opacity.
Popup Moving(AnimMode mode, float age) {
    Popup p{};
    p.x = 100.0f;
    p.y = 500.0f;
    p.mode = mode;
    p.age = age;
    return p;
}

// The frequency is in radians per millisecond: 0.008 at age 100 gives sin(0.8), times an amplitude
// of 10 pixels. The rise is that of UP, 100 * 0.35 = 35, from 500 to 465.
Popup Wobbling(float age, float freq, float amp) {
    Popup p = Moving(AnimMode::UP_WOBBLE, age);
    p.wobbleFreq = freq;
    p.wobbleAmp = amp;
    return p;
}

// The direction is the sign of the sideways travel, 1 to the right and -1 to the left. At age 700
// the expected path is 318.5 sideways, 392 up and 98 back down, which puts cy at 500 - 294 = 206.
Popup Arcing(AnimMode mode, float dir, float age) {
    Popup p = Moving(mode, age);
    p.arcDir = dir;
    return p;
}

// The direction scales the travel on each axis and a fall is added on top. At age 500 the distance
// is 490: x moves by 0.5 * 490 = 245, and y by -0.6 * 490 + 87.5 = -206.5, from 500 to 293.5.
Popup Exploding(float dirX, float dirY, float age) {
    Popup p = Moving(AnimMode::EXPLODE, age);
    p.dirX = dirX;
    p.dirY = dirY;
    return p;
}

class PopupMotionTest : public testing::TestWithParam<MotionCase> {
protected:
    // A fresh state for each case. The expected positions and opacities are worked out from the
    // two settings named here, so changing either default changes the tables below.
    FreshProcessState state_;  // DurationMs 1200, FloatSpeed 0.35
};

// Positions may be off by a thousandth of a pixel, because the products of age and speed are
// rounded. The opacity lies between 0 and 1 and gets a tighter limit.
TEST_P(PopupMotionTest, MovesAndFadesByMode) {
    const MotionCase& c = GetParam();
    const PopupPose pose = PopupMotion(c.popup);
    EXPECT_NEAR(pose.cx, c.cx, 1e-3f);
    EXPECT_NEAR(pose.cy, c.cy, 1e-3f);
    EXPECT_NEAR(pose.alpha01, c.alpha01, 1e-5f);
}

// UP fades over the last 30 percent of its life, the arcs over 40 and EXPLODE over 55, while
// RISING_FADE fades throughout. UP at 1000 of 1200 has a sixth of its life left, so 0.1667 / 0.3 =
// 0.556. Past the end the popup still moves on, but its opacity stops at 0. RISING_FADE climbs
// three times as fast as UP: 600 * 1.05 = 630, from 500 to -130.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopupMotionTest,
    testing::Values(MotionCase{"UpHolds", Moving(AnimMode::UP, 600.0f), 100.0f, 290.0f, 1.0f},
                    MotionCase{"UpFades", Moving(AnimMode::UP, 1000.0f), 100.0f, 150.0f,
                               (1.0f - 1000.0f / 1200.0f) / 0.3f},
                    MotionCase{"UpAtTheEnd", Moving(AnimMode::UP, 1200.0f), 100.0f, 80.0f, 0.0f},
                    MotionCase{"UpPastTheEnd", Moving(AnimMode::UP, 1500.0f), 100.0f, -25.0f, 0.0f},
                    MotionCase{"Wobble", Wobbling(100.0f, 0.008f, 10.0f),
                               std::sin(0.8f) * 10.0f + 100.0f, 465.0f, 1.0f},
                    MotionCase{"WobbleFades", Wobbling(900.0f, 0.006f, 5.0f),
                               std::sin(5.4f) * 5.0f + 100.0f, 185.0f, (1.0f - 0.75f) / 0.3f},
                    // 455 right, 560 up and 200 back down: 360 up.
                    MotionCase{"ArcRightAt1000", Arcing(AnimMode::ARC_RIGHT, 1.0f, 1000.0f), 555.0f,
                               140.0f, (1.0f - 1000.0f / 1200.0f) / 0.4f},
                    MotionCase{"ArcLeftAt1000", Arcing(AnimMode::ARC_LEFT, -1.0f, 1000.0f), -355.0f,
                               140.0f, (1.0f - 1000.0f / 1200.0f) / 0.4f},
                    MotionCase{"ArcHolds", Arcing(AnimMode::ARC_RIGHT, 1.0f, 700.0f), 418.5f,
                               206.0f, 1.0f},
                    MotionCase{"Explode", Exploding(0.5f, -0.6f, 500.0f), 345.0f, 293.5f, 1.0f},
                    MotionCase{"ExplodeFades", Exploding(-1.0f, 0.0f, 900.0f), -782.0f, 783.5f,
                               (1.0f - 0.75f) / 0.55f},
                    MotionCase{"RisingFadeAtHalfLife", Moving(AnimMode::RISING_FADE, 600.0f),
                               100.0f, -130.0f, 0.5f},
                    MotionCase{"RisingFadeFromTheStart", Moving(AnimMode::RISING_FADE, 12.0f),
                               100.0f, 487.4f, 0.99f},
                    MotionCase{"RisingFadeAtTheEnd", Moving(AnimMode::RISING_FADE, 1200.0f), 100.0f,
                               -760.0f, 0.0f}),
    [](const testing::TestParamInfo<MotionCase>& info) { return info.param.name; });

struct ScaleCase {
    // Both windows are fractions of the lifetime: 0.12 of 1200 ms is 144 ms at the start, 0.55 is
    // 660 ms at the end.
    float scaleIn;
    float scaleOut;
    float age;
    float expected;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << "in " << c.scaleIn << ", out " << c.scaleOut << ", age " << c.age;
}

class PopupScaleCurveTest : public testing::TestWithParam<ScaleCase> {
protected:
    FreshProcessState state_;  // 1200 ms, sizes 0.35 -> 1 -> 0.55
};

TEST_P(PopupScaleCurveTest, GrowsHoldsAndShrinks) {
    const ScaleCase& c = GetParam();
    // Set before the call, as PopupScaleAt takes nothing but the age and reads the rest from the
    // settings.
    DamagePopupSettings.PopupScaleIn = c.scaleIn;
    DamagePopupSettings.PopupScaleOut = c.scaleOut;
    EXPECT_NEAR(PopupScaleAt(c.age), c.expected, 1e-6f);
}

// Both ramps are linear. At 72 ms growth is half done: 0.35 + 0.65 / 2 = 0.675. At 870 ms half of
// the 660 ms window has gone: 1 - 0.45 / 2 = 0.775. Past the end the final size is held. When the
// two windows meet without a hold between them, the expected curve has no shrinking at all, so 900
// and 1200 ms both give 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopupScaleCurveTest,
    testing::Values(
        // The defaults: grows over 144 ms, holds until 540, shrinks until 1200.
        ScaleCase{0.12f, 0.55f, 0.0f, 0.35f}, ScaleCase{0.12f, 0.55f, 72.0f, 0.675f},
        ScaleCase{0.12f, 0.55f, 144.0f, 1.0f}, ScaleCase{0.12f, 0.55f, 540.0f, 1.0f},
        ScaleCase{0.12f, 0.55f, 870.0f, 0.775f}, ScaleCase{0.12f, 0.55f, 1200.0f, 0.55f},
        ScaleCase{0.12f, 0.55f, 1500.0f, 0.55f},
        // No scale-in: full size from the start. A NaN window is none either.
        ScaleCase{0.0f, 0.55f, 0.0f, 1.0f}, ScaleCase{0.0f, 0.55f, 1200.0f, 0.55f},
        ScaleCase{std::numeric_limits<float>::quiet_NaN(), 0.55f, 0.0f, 1.0f},
        ScaleCase{std::numeric_limits<float>::quiet_NaN(), 0.55f, 1200.0f, 0.55f},
        // No scale-out: never shrinks while visible.
        ScaleCase{0.12f, 0.0f, 1199.0f, 1.0f}, ScaleCase{0.12f, 0.0f, 1200.0f, 1.0f},
        ScaleCase{0.0f, 0.0f, 0.0f, 1.0f}, ScaleCase{0.0f, 0.0f, 1200.0f, 1.0f},
        // Windows that meet: grows over the first half, then holds.
        ScaleCase{0.5f, 0.5f, 300.0f, 0.675f}, ScaleCase{0.5f, 0.5f, 600.0f, 1.0f},
        ScaleCase{0.5f, 0.5f, 900.0f, 1.0f}, ScaleCase{0.5f, 0.5f, 1200.0f, 1.0f}));

struct OpacityCase {
    const char* name;
    float age;  // after the pass
    int alpha;  // -1: not drawn
};

void PrintTo(const OpacityCase& c, std::ostream* os) { *os << c.name; }

class PopupOpacityByteTest : public PopupPassTest,
                             public testing::WithParamInterface<OpacityCase> {};

// RISING_FADE over 255 ms: the byte is 255 - age, truncated.
TEST_P(PopupOpacityByteTest, DrawsFromAnAlphaByteOfFour) {
    const OpacityCase& c = GetParam();
    // With a lifetime of 255 ms the opacity drops by one step of the byte per millisecond.
    DamagePopupSettings.DurationMs = 255.0f;
    DamagePopupSettings.OutlineSize = 0;
    // Starts one millisecond early, because the pass ages a popup before it computes the opacity.
    PopupList.push_back(At(c.age - 1.0f, AnimMode::RISING_FADE));
    Pass(1.0f);
    ASSERT_EQ(PopupList.size(), 1u);  // drawn or not, it stays
    // An exact comparison works here because halves of this size have exact float values.
    EXPECT_EQ(PopupList[0].age, c.age);
    const auto texts = Texts();
    if (c.alpha < 0) {
        EXPECT_TRUE(texts.empty());
        return;
    }
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].color >> 24, static_cast<D3DCOLOR>(c.alpha));
}

// The ages end in a half to stay clear of whole bytes, where a rounding error could tip the
// truncation. 251.5 leaves 3.5, cut to 3 and not drawn; 250.5 leaves 4.5, cut to 4 and drawn.
INSTANTIATE_TEST_SUITE_P(Cases, PopupOpacityByteTest,
                         testing::Values(OpacityCase{"Byte3", 251.5f, -1},
                                         OpacityCase{"Byte4", 250.5f, 4},
                                         OpacityCase{"Byte127", 127.5f, 127}),
                         [](const testing::TestParamInfo<OpacityCase>& info) {
                             return info.param.name;
                         });

struct KindCase {
    const char* name;
    bool vehicle;
    D3DCOLOR color;     // the popup's own
    float age;          // after the pass; UP fades from 840 ms
    std::uint32_t rgb;  // drawn colour without alpha
    int alpha;          // text and outline alike
    bool vehicleFont;
    std::int32_t w;  // the estimated box of "-12"
    std::int32_t h;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class PopupKindTest : public PopupPassTest, public testing::WithParamInterface<KindCase> {};

TEST_P(PopupKindTest, DrawsWithTheFontSizeAndAlphaOfItsKind) {
    const KindCase& c = GetParam();
    // The alpha of vehicle popups comes from this setting. The case whose own colour has alpha
    // 0x10 still has to be drawn with 220.
    VehiclePopupSettings.Color = 0xDCC8C8C8u;  // alpha 220
    Popup p = At(c.age - 16.0f);
    p.vehicle = c.vehicle;
    p.color = c.color;
    PopupList.push_back(p);
    Pass(16.0f);

    const auto texts = Texts();
    // Five by five copies. The text itself is queued last and the first call belongs to the
    // outline, which is what back() and front() below rely on.
    ASSERT_EQ(texts.size(), 25u);  // OutlineSize 2
    const D3dxCall& main = texts.back();
    EXPECT_EQ(main.object, c.vehicleFont ? VehiclePopupFont.font : PopupFont.font);
    EXPECT_EQ(main.sprite, PopupSprite);
    EXPECT_STREQ(main.text.data(), "-12");
    // The main text's rectangle starts at (0, 0), so right and bottom are the width and height of
    // the estimated box.
    EXPECT_EQ(main.rect.right, c.w);
    EXPECT_EQ(main.rect.bottom, c.h);
    EXPECT_EQ(main.color, (static_cast<D3DCOLOR>(c.alpha) << 24) | c.rgb);
    // The outline is black, so only its alpha byte is left, and it fades together with the text.
    EXPECT_EQ(texts.front().color, static_cast<D3DCOLOR>(c.alpha) << 24);  // OutlineColor
    EXPECT_EQ(texts.front().object, main.object);
}

// At 900 of 1200 ms the fade is 0.25 / 0.3 = 0.8333. A pedestrian popup gets 255 * 0.8333 = 212.5,
// cut to 212, and a vehicle one 220 * 0.8333 = 183.3, cut to 183.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopupKindTest,
    testing::Values(
        // The popup's own alpha byte plays no part.
        KindCase{"Pedestrian", false, 0x80FF3232u, 300.0f, 0xFF3232u, 255, false, 40, 24},
        KindCase{"PedestrianFading", false, 0xFFFF3232u, 900.0f, 0xFF3232u, 212, false, 40, 24},
        // Size 13: 3 * 13 * 0.6 = 23.4 -> 23, + 8; 13 + 6.
        KindCase{"Vehicle", true, 0xDCC8C8C8u, 300.0f, 0xC8C8C8u, 220, true, 31, 19},
        KindCase{"VehicleOwnAlphaIgnored", true, 0x10C8C8C8u, 300.0f, 0xC8C8C8u, 220, true, 31, 19},
        KindCase{"VehicleFading", true, 0xDCC8C8C8u, 900.0f, 0xC8C8C8u, 183, true, 31, 19}),
    [](const testing::TestParamInfo<KindCase>& info) { return info.param.name; });

TEST_F(PopupPassTest, DrawScaleIsTheCurveTimesThePopupsScale) {
    // Without the rise the anchor stays at (100, 200), so the translation depends on the scale
    // alone.
    DamagePopupSettings.FloatSpeed = 0.0f;
    DamagePopupSettings.OutlineSize = 0;
    Popup half = At(300.0f);  // holding size 1
    half.scale = 0.5f;
    Popup growing = At(56.0f);  // 72 ms after the pass: 0.675
    growing.scale = 0.8f;
    PopupList = {half, growing};
    Pass(16.0f);

    const auto transforms = FakeD3dx().CallsOf(D3dxMethod::SpriteSetTransform);
    // Exactly one transform per popup, in list order, so the indices below match the list.
    ASSERT_EQ(transforms.size(), 2u);
    // "-12" is 40 by 24, centred on the anchor (100, 200).
    EXPECT_EQ(transforms[0].transform._11, 0.5f);
    EXPECT_EQ(transforms[0].transform._22, 0.5f);
    // Half of the scaled box is taken off the anchor: 100 - 40 * 0.5 / 2 = 90, and below 200 - 24
    // * 0.5 / 2 = 194.
    EXPECT_EQ(transforms[0].transform._41, 90.0f);
    EXPECT_EQ(transforms[0].transform._42, 194.0f);
    // 0.675 * 0.8 = 0.54, which puts the left edge at 100 - 20 * 0.54 = 89.2.
    EXPECT_NEAR(transforms[1].transform._11, 0.675f * 0.8f, 1e-6f);
    EXPECT_NEAR(transforms[1].transform._41, 100.0f - 20.0f * 0.675f * 0.8f, 1e-4f);
}

TEST_F(PopupPassTest, OneSpriteBatchPerPassAroundEveryPopupOldestFirst) {
    DamagePopupSettings.OutlineSize = 0;
    // The three have the same age, so the order expected below is that of the list, where new
    // popups are appended. The amounts only serve to tell them apart.
    for (float amount : {1.0f, 2.0f, 3.0f}) {
        Popup p = At(100.0f);
        p.amount = amount;
        PopupList.push_back(p);
    }
    Pass(16.0f);

    std::vector<std::string> seen;
    for (const D3dxCall& call : FakeD3dx().calls) {
        switch (call.method) {
            case D3dxMethod::SpriteBegin:
                EXPECT_EQ(call.flags, 0x30u);  // ALPHABLEND | SORT_TEXTURE
                seen.emplace_back("Begin");
                break;
            case D3dxMethod::SpriteEnd:
                seen.emplace_back("End");
                break;
            case D3dxMethod::FontDrawText:
                seen.emplace_back(call.text.data());
                break;
            // Transforms and other calls are passed over, since only the nesting of the texts in
            // the batch matters here.
            default:
                break;
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Begin", "-1", "-2", "-3", "End"}));
}

// UP over 1200 ms in 16 ms frames: opaque below 840 ms, then fading linearly,
// invisible in the pass that reaches 1200 and gone in the next.
TEST_F(PopupPassTest, FadesOverTheLastThirtyPercentAndExpiresThePassAfterItsEnd) {
    DamagePopupSettings.OutlineSize = 0;
    PopupList.push_back(At(0.0f));
    int previous = 255;
    // 75 frames of 16 ms end exactly at 1200. The last opaque one is frame 52 at 832 ms, and frame
    // 53 at 848 ms is the first to fade, to about 249.
    for (int frame = 1; frame <= 75; ++frame) {
        Pass(16.0f);
        const float age = 16.0f * static_cast<float>(frame);
        ASSERT_EQ(PopupList.size(), 1u) << age;
        // Multiples of 16 add up without rounding in a float, so the age can be compared exactly.
        ASSERT_EQ(PopupList[0].age, age);
        const auto texts = Texts();
        const float fade = (1.0f - age / 1200.0f) / 0.3f * 255.0f;
        if (age < 840.0f) {
            ASSERT_EQ(texts.size(), 1u) << age;
            EXPECT_EQ(texts[0].color >> 24, 255u) << age;
        } else if (fade >= 4.0f) {
            ASSERT_EQ(texts.size(), 1u) << age;
            const int alpha = static_cast<int>(texts[0].color >> 24);
            // The drawn byte is truncated, so it may lie up to one below the computed value.
            EXPECT_NEAR(alpha, fade, 1.0f) << age;
            EXPECT_LT(alpha, previous) << age;
            previous = alpha;
        } else {
            EXPECT_TRUE(texts.empty()) << age;
        }
    }
    // The popup enters this pass at age 1200. Expiry is judged on the age before the frame is
    // added, which is why the previous pass still kept it.
    Pass(16.0f);
    EXPECT_TRUE(PopupList.empty());
    EXPECT_TRUE(Texts().empty());
    // The batch is still opened and closed, once.
    EXPECT_EQ(FakeD3dx().CountOf(D3dxMethod::SpriteBegin), 1);
    EXPECT_EQ(FakeD3dx().CountOf(D3dxMethod::SpriteEnd), 1);
}

TEST_F(PopupPassTest, RemovesTheExpiredInPlaceKeepingTheOthersOrder) {
    DamagePopupSettings.OutlineSize = 0;
    // Three of the six have reached 1200, at the start, in the middle and at the end of the list,
    // so the removal has to close gaps at each of these places.
    const std::vector<float> ages = {1200.0f, 10.0f, 5000.0f, 1199.0f, 20.0f, 1200.0f};
    for (std::size_t i = 0; i < ages.size(); ++i) {
        Popup p = At(ages[i]);
        p.amount = static_cast<float>(i);
        PopupList.push_back(p);
    }
    // The same address after the pass shows that the survivors were moved within the vector's own
    // storage and not copied to a new one.
    const Popup* storage = PopupList.data();
    Pass(0.5f);

    std::vector<float> kept;
    for (const Popup& p : PopupList) {
        kept.push_back(p.amount);
    }
    EXPECT_EQ(kept, (std::vector<float>{1.0f, 3.0f, 4.0f}));
    EXPECT_EQ(PopupList.data(), storage);
    EXPECT_EQ(PopupList[1].age, 1199.5f);  // aged after the removal
    // With half a millisecond left its alpha is 0.5 / 360 * 255 = 0.35, cut to 0.
    EXPECT_EQ(Texts().size(), 2u);         // the 1199.5 one is invisible
}

struct MissingObjectCase {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing. Passing true
    // makes the creation fail, passing false lets it succeed again.
    void (*fail)(test::FakeD3dxState& d3dx, bool on);
};

void PrintTo(const MissingObjectCase& c, std::ostream* os) { *os << c.name; }

class PopupMissingObjectTest : public PopupPassTest,
                               public testing::WithParamInterface<MissingObjectCase> {};

// Nothing may be drawn in that frame: no popup, and no text laid out to ask a
// font about replays either, which a font drawing through a sprite of its
// own (the fakes' default) would put on the screen.
TEST_P(PopupMissingObjectTest, WithoutAllThreeObjectsThePassChangesAndDrawsNothing) {
    GetParam().fail(FakeD3dx(), true);
    // The first popup is already due for removal. That both are still there after the pass shows
    // that the pass stopped before the removal, not merely before the drawing.
    PopupList = {At(1200.0f), At(100.0f)};
    Pass(16.0f);
    ASSERT_EQ(PopupList.size(), 2u);
    EXPECT_EQ(PopupList[1].age, 100.0f);
    EXPECT_EQ(FakeD3dx().CountOf(D3dxMethod::SpriteBegin), 0);
    EXPECT_EQ(FakeD3dx().CountOf(D3dxMethod::FontDrawText), 0);
    EXPECT_EQ(FakeD3dx().CountOf(D3dxMethod::FontDrawTextIntoOwnSprite), 0);

    // Tried again on the next pass.
    GetParam().fail(FakeD3dx(), false);
    Pass(16.0f);
    // The expired popup goes now and the other ages by a single frame, from 100 to 116; the time
    // of the failed pass is not made up.
    ASSERT_EQ(PopupList.size(), 1u);
    EXPECT_EQ(PopupList[0].age, 116.0f);
    EXPECT_EQ(FakeD3dx().CountOf(D3dxMethod::SpriteBegin), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PopupMissingObjectTest,
    testing::Values(MissingObjectCase{"Fonts", [](test::FakeD3dxState& d,
                                                  bool on) { d.failFontCreation = on; }},
                    MissingObjectCase{"VehicleFont",
                                      [](test::FakeD3dxState& d, bool on) {
                                          // Fails just the font created with this height, so the
                                          // pedestrian font is still made. The height is read from
                                          // the settings when the case runs, and 0 ends the
                                          // failure.
                                          d.failFontHeight = on ? VehiclePopupSettings.FontSize : 0;
                                      }},
                    MissingObjectCase{"Sprite", [](test::FakeD3dxState& d,
                                                   bool on) { d.failSpriteCreation = on; }}),
    [](const testing::TestParamInfo<MissingObjectCase>& info) { return info.param.name; });

TEST_F(PopupPassTest, SwitchedOffOrEmptyTheresNoPassAtAll) {
    Pass(16.0f);  // empty
    // Switched off only after the empty pass, so the two reasons for skipping are tried one at a
    // time. The second pass has a popup waiting, whose age must not move.
    DamagePopupSettings.Enabled = false;
    PopupList.push_back(At(100.0f));
    Pass(16.0f);
    EXPECT_EQ(PopupList[0].age, 100.0f);
    EXPECT_EQ(FakeD3dx().fontCreations, 0);
    EXPECT_EQ(FakeD3dx().spriteCreations, 0);
}

struct LifetimeCase {
    const char* name;
    float durationMs;
    float age;  // before the pass
    // Out of the six popups the test adds, one for each mode it lists.
    std::size_t kept;
};

void PrintTo(const LifetimeCase& c, std::ostream* os) { *os << c.name; }

class PopupLifetimeEdgeTest : public PopupPassTest,
                              public testing::WithParamInterface<LifetimeCase> {};

// None of these may crash or reach an integer conversion with a NaN or an
// out-of-range value; none of them draws.
TEST_P(PopupLifetimeEdgeTest, OddLifetimesDrawNothingAndNeverCrash) {
    const LifetimeCase& c = GetParam();
    DamagePopupSettings.DurationMs = c.durationMs;
    // The modes compute position and opacity in different ways, so each must cope with the odd
    // lifetime by itself.
    for (AnimMode mode : {AnimMode::UP, AnimMode::UP_WOBBLE, AnimMode::ARC_LEFT,
                          AnimMode::ARC_RIGHT, AnimMode::EXPLODE, AnimMode::RISING_FADE}) {
        PopupList.push_back(At(c.age, mode));
    }
    Pass(16.0f);
    EXPECT_EQ(PopupList.size(), c.kept);
    // This matters most for popups that stay in the list: their opacity is NaN, and they must be
    // skipped before it becomes an alpha byte.
    EXPECT_TRUE(Texts().empty());
}

// The counts fit a rule that keeps a popup only while age < lifetime. A comparison with NaN is
// false, so that popup goes, whereas a test for age >= lifetime would keep it for good. In the
// last case -16 < 0 holds, and adding the frame then brings the age to 0.
INSTANTIATE_TEST_SUITE_P(Cases, PopupLifetimeEdgeTest,
                         testing::Values(LifetimeCase{"ZeroIsOverAtOnce", 0.0f, 0.0f, 0u},
                                         LifetimeCase{"NegativeIsOverAtOnce", -100.0f, 0.0f, 0u},
                                         // Never drawable, so never kept.
                                         LifetimeCase{"NaN", kNaN, 0.0f, 0u},
                                         // Reaches age 0 with a lifetime of 0: a life fraction of
                                         // 0 / 0, an opacity that is not a number.
                                         LifetimeCase{"ZeroOverZero", 0.0f, -16.0f, 6u}),
                         [](const testing::TestParamInfo<LifetimeCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace lumora
