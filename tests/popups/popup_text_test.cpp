/*
 * Checks the creation of the popup fonts and sprite by EnsurePopupFonts, and the calls
 * DrawOutlinedText makes with them. Fakes stand in for D3DX and the device: FakeD3dx() records
 * creations, releases and calls in order, and can be told to fail. The font tests call
 * EnsurePopupFonts repeatedly and compare the globals PopupFont, VehiclePopupFont and PopupSprite
 * with the recorded objects. The drawing tests create the fonts first, clear the record, draw one
 * text and then read its transform, rectangles and colours from the calls.
 */
#include "popups/popup_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <tuple>
#include <vector>

#include "settings/settings.h"
#include "support/fake_d3dx.h"
#include "support/process_state.h"
#include "support/recording_device.h"

namespace lumora {
namespace {

using test::D3dxCall;
using test::D3dxMethod;
using test::FakeD3dx;
using test::FontCreation;
using test::FreshProcessState;
using test::RecordingDevice;

// Members are destroyed in reverse order, so device_ is gone before state_'s destructor runs.
class PopupFontsTest : public testing::Test {
protected:
    FreshProcessState state_;
    RecordingDevice device_;
};

// Everything D3DXCreateFontA was given, for a single comparison.
auto Arguments(const FontCreation& c) {
    return std::make_tuple(c.device, c.height, c.width, c.weight, c.mipLevels, c.italic, c.charSet,
                           c.outputPrecision, c.quality, c.pitchAndFamily, c.faceName);
}

TEST_F(PopupFontsTest, CreatesBothFontsAndTheSpriteOnceWithTheSettingsArguments) {
    EnsurePopupFonts(&device_);
    EnsurePopupFonts(&device_);  // up to date: nothing more

    const auto& d3dx = FakeD3dx();
    // ASSERTs, because the lines below index into both lists.
    ASSERT_EQ(d3dx.fonts.size(), 2u);
    ASSERT_EQ(d3dx.sprites.size(), 1u);
    // The damage font is created before the vehicle font; the other tests rely on this order when
    // they index fonts.
    EXPECT_EQ(PopupFont.font, d3dx.fonts[0].get());
    EXPECT_EQ(VehiclePopupFont.font, d3dx.fonts[1].get());
    EXPECT_EQ(PopupSprite, d3dx.sprites[0].get());
    EXPECT_EQ(d3dx.sprites[0]->device, &device_);
    // Height, width 0, FW_BOLD, one mip level, upright, DEFAULT_CHARSET,
    // OUT_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE.
    EXPECT_EQ(Arguments(d3dx.fonts[0]->creation),
              Arguments({&device_, 18, 0, 700, 1, 0, 1, 0, 4, 0, "Arial Black"}));
    EXPECT_EQ(Arguments(d3dx.fonts[1]->creation),
              Arguments({&device_, 13, 0, 700, 1, 0, 1, 0, 4, 0, "Arial Black"}));
    // Nothing drawn: each font only lays the replay check's probe out, twice
    // for these fonts, which the check refuses at its first comparison.
    EXPECT_EQ(d3dx.calls.size(), 4u);
    EXPECT_EQ(d3dx.CountOf(D3dxMethod::FontDrawTextIntoOwnSprite), 4);
    EXPECT_TRUE(device_.Calls().empty());
}

TEST_F(PopupFontsTest, WithoutADeviceNothingIsCreated) {
    EnsurePopupFonts(nullptr);
    EXPECT_EQ(FakeD3dx().fontCreations, 0);
    EXPECT_EQ(FakeD3dx().spriteCreations, 0);
    EXPECT_EQ(PopupFont.font, nullptr);
}

// One change that makes the existing objects out of date, with the arguments expected for the new
// ones. Fields after newDevice describe the state after the change, including values that did not
// move.
struct RecreateCase {
    const char* name;
    std::function<void()> change;  // made between the two calls
    bool newDevice;
    INT height;
    INT vehicleHeight;
    UINT weight;
    const char* faceName;
};

void PrintTo(const RecreateCase& c, std::ostream* os) { *os << c.name; }

class PopupFontsRecreateTest : public PopupFontsTest,
                               public testing::WithParamInterface<RecreateCase> {};

// A change to a single font's size still replaces both fonts and the sprite, so the three are made
// and dropped as one set.
TEST_P(PopupFontsRecreateTest, ReleasesAllThreeInOrderAndCreatesThemAgain) {
    const RecreateCase& c = GetParam();
    RecordingDevice other;
    // Makes fonts 0 and 1 and sprite 0, the set that the second call must release.
    EnsurePopupFonts(&device_);
    c.change();
    IDirect3DDevice9* device = c.newDevice ? &other : &device_;
    EnsurePopupFonts(device);

    const auto& d3dx = FakeD3dx();
    // The fake keeps released objects in its lists, so indices 0 and 1 are the old pair and 2 and
    // 3 the new one.
    ASSERT_EQ(d3dx.fonts.size(), 4u);
    ASSERT_EQ(d3dx.sprites.size(), 2u);
    std::vector<std::pair<D3dxMethod, const void*>> released;
    // Keeps only the releases, in call order, so that the comparison below checks sequence as well
    // as identity.
    for (const D3dxCall& call : d3dx.calls) {
        if (call.method == D3dxMethod::FontRelease || call.method == D3dxMethod::SpriteRelease) {
            released.emplace_back(call.method, call.object);
        }
    }
    // Besides the releases, only the new fonts' replay check.
    EXPECT_EQ(d3dx.calls.size(),
              released.size() + d3dx.CountOf(D3dxMethod::FontDrawTextIntoOwnSprite));
    EXPECT_EQ(released, (std::vector<std::pair<D3dxMethod, const void*>>{
                            {D3dxMethod::FontRelease, d3dx.fonts[0].get()},
                            {D3dxMethod::FontRelease, d3dx.fonts[1].get()},
                            {D3dxMethod::SpriteRelease, d3dx.sprites[0].get()}}));
    // Six objects were made and three released, so a leaked or doubly released object would change
    // this count.
    EXPECT_EQ(d3dx.LiveObjects(), 3);
    EXPECT_EQ(PopupFont.font, d3dx.fonts[2].get());
    EXPECT_EQ(VehiclePopupFont.font, d3dx.fonts[3].get());
    EXPECT_EQ(PopupSprite, d3dx.sprites[1].get());
    EXPECT_EQ(d3dx.sprites[1]->device, device);
    EXPECT_EQ(Arguments(d3dx.fonts[2]->creation),
              Arguments({device, c.height, 0, c.weight, 1, 0, 1, 0, 4, 0, c.faceName}));
    EXPECT_EQ(Arguments(d3dx.fonts[3]->creation),
              Arguments({device, c.vehicleHeight, 0, c.weight, 1, 0, 1, 0, 4, 0, c.faceName}));
}

// FontName and Bold are set on the damage popup settings but reach both fonts, while each FontSize
// reaches only its own. Bold off turns weight 700 into 400. NewDevice changes no setting, so only
// the device pointer can trigger the replacement.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopupFontsRecreateTest,
    testing::Values(RecreateCase{"NewDevice", [] {}, true, 18, 13, 700, "Arial Black"},
                    RecreateCase{"FontName", [] { DamagePopupSettings.FontName = "Tahoma"; }, false,
                                 18, 13, 700, "Tahoma"},
                    // The face name is compared exactly, case included.
                    RecreateCase{"FontNameCase",
                                 [] { DamagePopupSettings.FontName = "arial black"; }, false, 18,
                                 13, 700, "arial black"},
                    RecreateCase{"FontSize", [] { DamagePopupSettings.FontSize = 24; }, false, 24,
                                 13, 700, "Arial Black"},
                    RecreateCase{"VehicleFontSize", [] { VehiclePopupSettings.FontSize = 20; },
                                 false, 18, 20, 700, "Arial Black"},
                    RecreateCase{"Bold", [] { DamagePopupSettings.Bold = false; }, false, 18, 13,
                                 400, "Arial Black"}),
    [](const testing::TestParamInfo<RecreateCase>& info) { return info.param.name; });

// Tells which creations fail. failVehicleFont has a default so that rows concerning the other
// objects can leave it out.
struct FailCase {
    const char* name;
    bool failFont;
    bool failSprite;
    bool failVehicleFont = false;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class PopupFontsFailTest : public PopupFontsTest, public testing::WithParamInterface<FailCase> {};

// While any of the three is missing, the fonts that were made are not asked
// about replays: asking lays the probe out with DrawTextA, and a pass without
// all three objects may draw nothing. Once all three exist they are asked once.
TEST_P(PopupFontsFailTest, EveryCallReleasesWhatExistsAndTriesAllThreeAgain) {
    const FailCase& c = GetParam();
    auto& d3dx = FakeD3dx();
    d3dx.failFontCreation = c.failFont;
    // The vehicle font is singled out by its height, 13 against 18 for the damage font with the
    // starting settings; 0 matches neither and turns this failure off.
    d3dx.failFontHeight = c.failVehicleFont ? VehiclePopupSettings.FontSize : 0;
    d3dx.failSpriteCreation = c.failSprite;
    // Objects that survive one attempt: with only the vehicle font failing, one font and the
    // sprite make 2; with everything failing, 0.
    const int made = (c.failFont ? 0 : c.failVehicleFont ? 1 : 2) + (c.failSprite ? 0 : 1);
    for (int call = 1; call <= 3; ++call) {
        EnsurePopupFonts(&device_);
        // Both fonts are attempted on each call, even when the first one fails.
        EXPECT_EQ(d3dx.fontCreations, 2 * call);
        EXPECT_EQ(d3dx.spriteCreations, call);
        // Stays the same after each call, since the leftovers of the call before are released
        // before new ones are made.
        EXPECT_EQ(d3dx.LiveObjects(), made);
        const int releases =
            d3dx.CountOf(D3dxMethod::FontRelease) + d3dx.CountOf(D3dxMethod::SpriteRelease);
        // The first call has nothing to release. With 2 survivors per attempt, the total is 2
        // after the second call and 4 after the third.
        EXPECT_EQ(releases, made * (call - 1));
    }
    EXPECT_EQ(PopupFont.font == nullptr, c.failFont);
    EXPECT_EQ(VehiclePopupFont.font == nullptr, c.failFont || c.failVehicleFont);
    EXPECT_EQ(PopupSprite == nullptr, c.failSprite);
    EXPECT_EQ(d3dx.CountOf(D3dxMethod::FontDrawText), 0);
    EXPECT_EQ(d3dx.CountOf(D3dxMethod::FontDrawTextIntoOwnSprite), 0);
    EXPECT_FALSE(PopupFont.replays);

    // Once creation succeeds, the objects stay, and the fonts are asked.
    d3dx.failFontCreation = false;
    d3dx.failFontHeight = 0;
    d3dx.failSpriteCreation = false;
    // Glyphs under which the replay check succeeds, so that the flags below can turn true.
    d3dx.glyphs = test::FakeGlyphs::kLikeD3dx;
    // The first of these calls replaces the partial set; the second finds all three present and
    // must change nothing.
    EnsurePopupFonts(&device_);
    EnsurePopupFonts(&device_);
    // The counters include failed attempts: three rounds of two fonts plus the successful one make
    // 8, and the sprite gets 3 + 1 = 4.
    EXPECT_EQ(d3dx.fontCreations, 8);
    EXPECT_EQ(d3dx.spriteCreations, 4);
    EXPECT_EQ(d3dx.LiveObjects(), 3);
    // Three layouts for each of two fonts, all from the first successful call. A check refused at
    // its first comparison stops after two.
    EXPECT_EQ(d3dx.CountOf(D3dxMethod::FontDrawTextIntoOwnSprite), 6);
    EXPECT_TRUE(PopupFont.replays);
    EXPECT_TRUE(VehiclePopupFont.replays);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PopupFontsFailTest,
    testing::Values(FailCase{"Fonts", true, false}, FailCase{"VehicleFont", false, false, true},
                    FailCase{"Sprite", false, true}, FailCase{"All", true, true}),
    [](const testing::TestParamInfo<FailCase>& info) { return info.param.name; });

// DrawOutlinedText on fresh fakes; the calls of one text are all there is.
class OutlinedTextTest : public PopupFontsTest {
protected:
    // The base fixture's device_ already exists when this body runs. Without the fonts and the
    // sprite DrawOutlinedText would draw nothing.
    OutlinedTextTest() {
        EnsurePopupFonts(&device_);
        // Clearing also lets the tests count on calls[0] being the transform.
        FakeD3dx().calls.clear();  // the fonts' check when they were made
    }

    // The anchor is fixed at (100, 200). fontSize is passed separately from the font, so a test
    // can vary the estimated box without making a new font.
    void Draw(const char* text, float scale, D3DCOLOR outlineColor, std::int32_t outlineSize,
              std::int32_t fontSize = 18) {
        DrawOutlinedText(PopupSprite, PopupFont, text, 100.0f, 200.0f, scale, kText, outlineColor,
                         outlineSize, fontSize);
    }

    static std::vector<D3dxCall> Texts() { return FakeD3dx().CallsOf(D3dxMethod::FontDrawText); }

    // Different from kOutline, so that the colour alone tells the text from its copies.
    static constexpr D3DCOLOR kText = 0xFFFF3232u;
    static constexpr D3DCOLOR kOutline = 0xDC000000u;
};

struct BoxCase {
    float scale;
    float left;  // the box's top-left corner on screen
    float top;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << "scale " << c.scale; }

class TextBoxTest : public OutlinedTextTest, public testing::WithParamInterface<BoxCase> {};

// "-12" at size 18 is estimated 40 by 24 (3 * 18 * 0.6 = 32.4 -> 32, + 8;
// 18 + 6) and centred on (100, 200) by the transform alone.
TEST_P(TextBoxTest, CentresTheEstimatedBoxThroughTheTransform) {
    const BoxCase& c = GetParam();
    // Outline size 0 leaves just the transform and a single text call.
    Draw("-12", c.scale, kOutline, 0);

    const auto& d3dx = FakeD3dx();
    ASSERT_EQ(d3dx.calls.size(), 2u);
    const D3dxCall& set = d3dx.calls[0];
    EXPECT_EQ(set.method, D3dxMethod::SpriteSetTransform);
    EXPECT_EQ(set.object, PopupSprite);
    const D3DXMATRIX& m = set.transform;
    // Scale sits on the diagonal and the translation in the fourth row, as Direct3D's row vectors
    // need. The corner is the anchor less half the scaled box: at scale 0.5, 100 - 40 * 0.5 / 2 =
    // 90 and 200 - 24 * 0.5 / 2 = 194.
    const std::vector<float> expected = {c.scale, 0, 0, 0, 0,      c.scale, 0, 0,
                                         0,       0, 1, 0, c.left, c.top,   0, 1};
    EXPECT_EQ((std::vector<float>{m._11, m._12, m._13, m._14, m._21, m._22, m._23, m._24, m._31,
                                  m._32, m._33, m._34, m._41, m._42, m._43, m._44}),
              expected);

    const D3dxCall& text = d3dx.calls[1];
    EXPECT_EQ(text.method, D3dxMethod::FontDrawText);
    EXPECT_EQ(text.object, PopupFont.font);
    EXPECT_EQ(text.sprite, PopupSprite);
    EXPECT_STREQ(text.text.data(), "-12");
    // -1 tells DrawTextA to read up to the terminating null.
    EXPECT_EQ(text.count, -1);
    // The rectangle starts at the origin and is unscaled, because position and scale are in the
    // transform already.
    EXPECT_EQ(std::tie(text.rect.left, text.rect.top, text.rect.right, text.rect.bottom),
              std::make_tuple(0, 0, 40, 24));
    // The box is only an estimate; without clipping, glyphs that reach past it are still drawn
    // whole.
    EXPECT_EQ(text.format, 0x100u);  // DT_NOCLIP
    EXPECT_EQ(text.color, kText);
}

// Scale 1: the box spans (80, 188)-(120, 212); scale 0.5: (90, 194)-(110, 206).
INSTANTIATE_TEST_SUITE_P(Cases, TextBoxTest,
                         testing::Values(BoxCase{1.0f, 80.0f, 188.0f},
                                         BoxCase{0.5f, 90.0f, 194.0f}));

// copies is (2 * size + 1) squared minus 1, the full square of offsets without its centre: size 3
// gives 7 * 7 - 1 = 48.
struct OutlineCase {
    std::int32_t size;
    D3DCOLOR color;
    int copies;
};

void PrintTo(const OutlineCase& c, std::ostream* os) {
    *os << "size " << c.size << ", colour 0x" << std::hex << c.color;
}

class OutlineCopiesTest : public OutlinedTextTest,
                          public testing::WithParamInterface<OutlineCase> {};

TEST_P(OutlineCopiesTest, DrawsTheOutlineCopiesThenTheTextOnTop) {
    const OutlineCase& c = GetParam();
    Draw("-7", 1.0f, c.color, c.size);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), static_cast<std::size_t>(c.copies) + 1);
    for (int i = 0; i < c.copies; ++i) {
        EXPECT_EQ(texts[i].color, c.color) << "copy " << i;
        // A copy at the origin would lie exactly under the text and be wasted.
        EXPECT_NE(std::make_pair(texts[i].rect.left, texts[i].rect.top), std::make_pair(0, 0));
    }
    // The text has to come last, or the copies would cover it.
    EXPECT_EQ(texts.back().color, kText);
    EXPECT_EQ(texts.back().rect.left, 0);
    EXPECT_EQ(texts.back().rect.top, 0);
    // One transform serves the whole text, since the copies differ only in their rectangles.
    EXPECT_EQ(FakeD3dx().CountOf(D3dxMethod::SpriteSetTransform), 1);
}

// Alpha alone decides about faintness: 0x05FFFFFF is white yet skipped, while black at alpha 6
// gets all 24 copies. A negative size counts as no outline.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutlineCopiesTest,
    testing::Values(OutlineCase{0, 0xDC000000u, 0}, OutlineCase{1, 0xDC000000u, 8},
                    OutlineCase{2, 0xDC000000u, 24}, OutlineCase{3, 0xDC000000u, 48},
                    OutlineCase{4, 0xDC000000u, 80},
                    // Too faint to be worth drawing: alpha 5 or below.
                    OutlineCase{2, 0x05FFFFFFu, 0}, OutlineCase{2, 0x00000000u, 0},
                    OutlineCase{2, 0x06000000u, 24}, OutlineCase{-1, 0xFF000000u, 0}));

TEST_F(OutlinedTextTest, OutlineOffsetsRunRowByRowInTextSpace) {
    // Drawn at half scale to show that the rectangles still carry whole, unscaled offsets.
    Draw("-12", 0.5f, kOutline, 2);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 25u);
    std::vector<std::pair<std::int32_t, std::int32_t>> offsets;
    // Stops before the last entry, which is the text itself.
    for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
        const RECT& r = texts[i].rect;
        EXPECT_EQ(r.right - r.left, 40);
        EXPECT_EQ(r.bottom - r.top, 24);
        offsets.emplace_back(r.left, r.top);
    }
    // (x, y) of each copy: rows from the top, each from the left, the text's
    // own place left out.
    // clang-format off
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {
        {-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2},
        {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1},
        {-2,  0}, {-1,  0},          {1,  0}, {2,  0},
        {-2,  1}, {-1,  1}, {0,  1}, {1,  1}, {2,  1},
        {-2,  2}, {-1,  2}, {0,  2}, {1,  2}, {2,  2},
    };
    // clang-format on
    EXPECT_EQ(offsets, expected);
    // At scale 0.5 an offset of 2 moves a copy by 1 screen pixel.
    EXPECT_EQ(FakeD3dx().calls[0].transform._11 * static_cast<float>(texts[0].rect.left), -1.0f);
}

TEST_F(OutlinedTextTest, DrawsNothingWithoutAFontOrASprite) {
    DrawOutlinedText(nullptr, PopupFont, "-1", 0.0f, 0.0f, 1.0f, kText, kOutline, 2, 18);
    // A default CheckedFont holds no font, as after a failed creation.
    CheckedFont absent;
    DrawOutlinedText(PopupSprite, absent, "-1", 0.0f, 0.0f, 1.0f, kText, kOutline, 2, 18);
    // The whole record is empty, so not even the sprite's transform was set.
    EXPECT_TRUE(FakeD3dx().calls.empty());
}

// The DamagePopup FontSize has no bound: an absurd one must not overflow the
// box arithmetic (the sanitizers fail the test if it does).
TEST_F(OutlinedTextTest, AnAbsurdFontSizeKeepsTheBoxWithinRange) {
    // Ten characters times this size times 0.6 is about 1.3e10, far past the 32-bit limit of
    // 2147483647.
    Draw("-123456789", 1.0f, kOutline, 1, std::numeric_limits<std::int32_t>::max());
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 9u);
    // Only asks that the box stays large, over 1048576, and leaves the exact limit open.
    EXPECT_GT(texts.back().rect.right, 1 << 20);
    EXPECT_GT(texts.back().rect.bottom, 1 << 20);
    // The first copy is shifted by -1, so this also shows that its width did not wrap round.
    EXPECT_GT(texts.front().rect.right, texts.front().rect.left);
}

}  // namespace
}  // namespace lumora
