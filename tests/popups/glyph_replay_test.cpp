// Outline copies replayed from one layout: they must reach the sprite as the
// very draws that a DrawTextA per copy would queue, and a font that doesn't
// lay text out as the replay assumes must keep its DrawTextA per copy.
#include "popups/glyph_replay.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/common.h"
#include "popups/popup_text.h"
#include "settings/settings.h"
#include "support/fake_d3dx.h"
#include "support/process_state.h"
#include "support/recording_device.h"

namespace lumora {
namespace {

using test::D3dxCall;
using test::D3dxMethod;
using test::FakeD3dx;
using test::FakeGlyphs;
using test::FreshProcessState;
using test::RecordingDevice;

// Slides a two-character window over the probe and gathers the distinct pairs. With n characters
// there are n * n ordered pairs, so equal counts mean that none is missing, as long as no foreign
// character made up the number. The IsProbedText check on the probe itself rules that out.
TEST(GlyphProbe, HoldsEveryOrderedPairOfThePopupCharactersAndNothingElse) {
    const std::string probe = kGlyphProbeText;
    const std::string characters = kPopupTextCharacters;
    std::set<std::string> pairs;
    // Written as i + 1 < size() because size() - 1 would wrap around to a huge value if the probe
    // were empty.
    for (std::size_t i = 0; i + 1 < probe.size(); ++i) {
        pairs.insert(probe.substr(i, 2));
    }
    EXPECT_EQ(pairs.size(), characters.size() * characters.size());
    EXPECT_TRUE(IsProbedText(kGlyphProbeText));
    EXPECT_LE(probe.size(), kMaxRecordedGlyphs);
    // The empty text passes too: it has no character or pair that the probe could lack.
    for (const char* text : {"-12", "-12.5", "-2147483648", ""}) {
        EXPECT_TRUE(IsProbedText(text)) << text;
    }
    // FormatPopupAmount turns an infinite amount into "-inf", so a refusal here can come from
    // formatted text and not just from a made-up string.
    for (const char* text : {"-inf", "-nan", "-1 2", "-1,5"}) {
        EXPECT_FALSE(IsProbedText(text)) << text;
    }
}

// A sprite Draw as it arrived, floats as their bits, for exact comparison.
struct SeenDraw {
    const void* sprite;
    // Kept as a bare address for comparison. No reference is taken, so a SeenDraw doesn't disturb
    // the counts that ExpectTexturesLetGo checks.
    const void* texture;
    bool hasSource;
    std::int32_t source[4];
    bool hasCenter;
    std::uint32_t center[3];
    bool hasPosition;
    std::uint32_t position[3];
    D3DCOLOR color;

    // Compares bits, so 0.0f and -0.0f differ while a NaN equals another with the same pattern.
    // Padding takes part as well, so the result is meaningful only for objects built by Seen,
    // which clears the whole struct first.
    bool operator==(const SeenDraw& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails. Two draws that print
// alike may still differ in what is left out: the sprite, the right and bottom of the source, the
// centre, z and the three flags.
void PrintTo(const SeenDraw& d, std::ostream* os) {
    *os << "texture " << d.texture << " source " << d.source[0] << "," << d.source[1] << " at "
        << std::bit_cast<float>(d.position[0]) << "," << std::bit_cast<float>(d.position[1])
        << " colour 0x" << std::hex << d.color << std::dec;
}

// Source, centre and position are copied even when their flags are false, so whatever the call
// record holds for an absent argument is compared as well.
SeenDraw Seen(const D3dxCall& call) {
    SeenDraw d;
    std::memset(&d, 0, sizeof d);  // padding too, for memcmp
    d.sprite = call.object;
    d.texture = call.texture;
    d.hasSource = call.hasSource;
    d.source[0] = call.source.left;
    d.source[1] = call.source.top;
    d.source[2] = call.source.right;
    d.source[3] = call.source.bottom;
    d.hasCenter = call.hasCenter;
    // bit_cast keeps the exact pattern, 0x3F000000 for 0.5f, where a plain conversion to an
    // integer would drop the fraction and give 0.
    d.center[0] = std::bit_cast<std::uint32_t>(call.center.x);
    d.center[1] = std::bit_cast<std::uint32_t>(call.center.y);
    d.center[2] = std::bit_cast<std::uint32_t>(call.center.z);
    d.hasPosition = call.hasPosition;
    d.position[0] = std::bit_cast<std::uint32_t>(call.position.x);
    d.position[1] = std::bit_cast<std::uint32_t>(call.position.y);
    d.position[2] = std::bit_cast<std::uint32_t>(call.position.z);
    d.color = call.color;
    return d;
}

// What reached the real sprite, in order: its draws and transforms.
struct SpriteTraffic {
    std::vector<SeenDraw> draws;
    std::vector<std::vector<float>> transforms;
    int textsOnSprite = 0;  // DrawTextA calls given the real sprite
    int textsElsewhere = 0;
};

// Reads the shared call log from the given index to its end. Draws keep their order among
// themselves and so do transforms, but how the two were interleaved is not recorded.
SpriteTraffic TrafficSince(std::size_t first) {
    SpriteTraffic traffic;
    const auto& calls = FakeD3dx().calls;
    for (std::size_t i = first; i < calls.size(); ++i) {
        const D3dxCall& call = calls[i];
        if (call.method == D3dxMethod::SpriteDraw) {
            traffic.draws.push_back(Seen(call));
        } else if (call.method == D3dxMethod::SpriteSetTransform) {
            const D3DXMATRIX& m = call.transform;
            // The scale sits in _11 and _22 and the translation in _41 and _42, since D3DX
            // matrices multiply row vectors. The other twelve elements are not compared.
            traffic.transforms.push_back({m._11, m._22, m._41, m._42});
        } else if (call.method == D3dxMethod::FontDrawText) {
            // This has to be an EXPECT: a fatal ASSERT returns without a value and would not
            // compile in a function that returns one.
            EXPECT_EQ(call.sprite, PopupSprite);
            ++traffic.textsOnSprite;
        } else if (call.method == D3dxMethod::FontDrawTextIntoOwnSprite) {
            ++traffic.textsElsewhere;
        }
    }
    return traffic;
}

class GlyphReplayTest : public testing::Test {
protected:
    // Fonts made with glyphs, asked by EnsurePopupFonts, inside a begun batch.
    void MakeFonts(FakeGlyphs glyphs) {
        // The behaviour must be chosen before EnsurePopupFonts, which both creates the fonts and
        // settles whether they replay.
        FakeD3dx().glyphs = glyphs;
        EnsurePopupFonts(&device_);
        PopupSprite->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE);
    }

    // The calls of one DrawOutlinedText.
    static SpriteTraffic Draw(CheckedFont& font, const char* text, float x, float y, float scale,
                              std::int32_t outlineSize, std::int32_t fontSize,
                              D3DCOLOR outline = kOutline, D3DCOLOR textColor = kText) {
        // Taken before the draw, so the recordings made while the fonts were checked don't count
        // as traffic of this text.
        const std::size_t first = FakeD3dx().calls.size();
        // Mind the order: this helper takes the outline colour before the text colour so that the
        // outline can be given alone, while DrawOutlinedText takes the text colour first.
        DrawOutlinedText(PopupSprite, font, text, x, y, scale, textColor, outline, outlineSize,
                         fontSize);
        return TrafficSince(first);
    }

    // Every page of every font holds only the font's own reference.
    static void ExpectTexturesLetGo() {
        for (const auto& font : FakeD3dx().fonts) {
            for (const auto& page : font->pages) {
                // A higher count would mean that a recorded draw still holds the page's texture,
                // which would keep it alive after the font released it.
                EXPECT_EQ(page.references, 1);
            }
        }
    }

    // Both colours have alpha 0xF0, which is also the default of FallbackCase, so the cases there
    // that don't name an alpha draw with exactly these values.
    static constexpr D3DCOLOR kText = 0xF0FFD700u;
    static constexpr D3DCOLOR kOutline = 0xF0000000u;

    // Declared ahead of the device, so it is constructed first and destroyed last.
    FreshProcessState state_;
    RecordingDevice device_;
};

struct ReplayCase {
    const char* name;
    const char* text;
    std::int32_t outlineSize;
    float x;
    float y;
    float scale;
    // Chooses VehiclePopupFont at size 13 instead of PopupFont at size 18.
    bool vehicle;
};

void PrintTo(const ReplayCase& c, std::ostream* os) {
    *os << c.text << " outline " << c.outlineSize << " scale " << c.scale
        << (c.vehicle ? " vehicle" : "");
}

class ReplayMatchesTest : public GlyphReplayTest, public testing::WithParamInterface<ReplayCase> {};

// The same popup drawn both ways on fonts that lay text out as D3DX does: the
// replay's draws are the prescribed path's, field for field and bit for bit,
// in the same order, under the same transform.
TEST_P(ReplayMatchesTest, QueuesTheDrawsOfADrawTextAPerCopy) {
    const ReplayCase& c = GetParam();
    MakeFonts(FakeGlyphs::kLikeD3dx);
    // Fatal, because a font that doesn't replay would take the same path in both drawings and the
    // comparison below would pass without showing anything.
    ASSERT_TRUE(PopupFont.replays);
    ASSERT_TRUE(VehiclePopupFont.replays);
    CheckedFont& font = c.vehicle ? VehiclePopupFont : PopupFont;
    const std::int32_t fontSize = c.vehicle ? 13 : 18;

    const SpriteTraffic replayed = Draw(font, c.text, c.x, c.y, c.scale, c.outlineSize, fontSize);
    // Clearing the flag sends the same font down the other path. Using one font for both drawings
    // keeps the texture addresses comparable.
    font.replays = false;
    const SpriteTraffic prescribed = Draw(font, c.text, c.x, c.y, c.scale, c.outlineSize, fontSize);

    // An outline of n covers a square of 2n + 1 offsets a side, whose centre is the text itself.
    // Size 1 gives 9 copies, size 4 gives 81.
    const auto copies = static_cast<std::size_t>((2 * c.outlineSize + 1) * (2 * c.outlineSize + 1));
    EXPECT_EQ(prescribed.textsOnSprite, static_cast<int>(copies));
    EXPECT_EQ(replayed.textsOnSprite, 0);
    EXPECT_EQ(replayed.textsElsewhere, 1);  // the one layout
    // One draw per character and copy: "-7" with outline 1 makes 2 * 9 = 18, "-2147483648" with
    // outline 4 makes 11 * 81 = 891. It also keeps two empty lists from comparing equal.
    ASSERT_EQ(prescribed.draws.size(), copies * std::strlen(c.text));
    EXPECT_EQ(replayed.draws, prescribed.draws);
    EXPECT_EQ(replayed.transforms, prescribed.transforms);
    ExpectTexturesLetGo();
}

// Fractional and negative positions and scales on both sides of 1 exercise the float arithmetic,
// which has to agree to the last bit. The texts stay within the probed characters, since otherwise
// the first drawing would not be a replay.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayMatchesTest,
    testing::Values(ReplayCase{"Thin", "-7", 1, 400.0f, 300.0f, 1.0f, false},
                    ReplayCase{"NormalSmall", "-12", 2, 123.4f, 56.7f, 0.35f, false},
                    ReplayCase{"ThickLarge", "-12.5", 3, -20.0f, 900.5f, 1.2f, false},
                    ReplayCase{"VeryThickLong", "-2147483648", 4, 640.0f, 360.0f, 0.8f, false},
                    ReplayCase{"Vehicle", "-450", 2, 10.0f, 10.0f, 0.55f, true}),
    [](const testing::TestParamInfo<ReplayCase>& info) { return info.param.name; });

TEST_F(GlyphReplayTest, WithoutAVisibleOutlineTheTextIsOnePlainDrawTextA) {
    MakeFonts(FakeGlyphs::kLikeD3dx);
    // An outline is left out either because its size is 0 or because its alpha is too low. Alpha 5
    // counts as invisible here, while a later test still gets its 25 copies at alpha 6.
    for (const auto& [size, outline] : {std::pair{0, kOutline}, std::pair{2, 0x05000000u}}) {
        const SpriteTraffic t = Draw(PopupFont, "-12", 100.0f, 100.0f, 1.0f, size, 18, outline);
        EXPECT_EQ(t.textsOnSprite, 1);
        EXPECT_EQ(t.textsElsewhere, 0);
        EXPECT_EQ(t.draws.size(), 3u);
    }
}

TEST_F(GlyphReplayTest, TextOutsideThePopupCharactersIsDrawnCopyByCopy) {
    MakeFonts(FakeGlyphs::kLikeD3dx);
    // Outline 1 makes nine copies. No layout is recorded first, because the text is refused before
    // the font is asked.
    const SpriteTraffic t = Draw(PopupFont, "-inf", 100.0f, 100.0f, 1.0f, 1, 18);
    EXPECT_EQ(t.textsOnSprite, 9);
    EXPECT_EQ(t.textsElsewhere, 0);
    EXPECT_TRUE(PopupFont.replays);  // it was never asked about these
}

TEST_F(GlyphReplayTest, EachFontFollowsItsOwnVerdict) {
    MakeFonts(FakeGlyphs::kLikeD3dx);
    // Cleared by hand, as this font passed its check too. The same text then makes no direct call
    // with one font and nine with the other.
    VehiclePopupFont.replays = false;
    EXPECT_EQ(Draw(PopupFont, "-12", 100.0f, 100.0f, 1.0f, 1, 18).textsOnSprite, 0);
    EXPECT_EQ(Draw(VehiclePopupFont, "-12", 100.0f, 100.0f, 1.0f, 1, 13).textsOnSprite, 9);
}

TEST_F(GlyphReplayTest, FontsAreAskedOnceWhenMadeAndAgainWhenMadeAfresh) {
    FakeD3dx().glyphs = FakeGlyphs::kLikeD3dx;
    EnsurePopupFonts(&device_);
    // The second call finds the fonts already made for the current settings and must not check
    // them again.
    EnsurePopupFonts(&device_);
    // Three recordings of the probe for each font, and nothing drawn on the sprite.
    EXPECT_EQ(FakeD3dx().CountOf(D3dxMethod::FontDrawTextIntoOwnSprite), 6);
    EXPECT_EQ(FakeD3dx().CountOf(D3dxMethod::FontDrawText), 0);
    EXPECT_EQ(FakeD3dx().CountOf(D3dxMethod::SpriteDraw), 0);
    ExpectTexturesLetGo();

    // Changing just this size makes both fonts afresh, and each is recorded three times again: 6 +
    // 2 * 3 = 12.
    DamagePopupSettings.FontSize = 24;
    EnsurePopupFonts(&device_);
    EXPECT_EQ(FakeD3dx().CountOf(D3dxMethod::FontDrawTextIntoOwnSprite), 12);
    EXPECT_TRUE(PopupFont.replays);
    EXPECT_TRUE(VehiclePopupFont.replays);
}

TEST_F(GlyphReplayTest, AFontThatStopsLayingTextOutAsItShowedIsNotTrustedAgain) {
    MakeFonts(FakeGlyphs::kLikeD3dx);
    // The first font created is the one behind PopupFont. It already passed its check, so the
    // change can only be noticed when the next number is laid out.
    FakeD3dx().fonts[0]->glyphs = FakeGlyphs::kSetsTransform;
    // The layout touched the sprite: every copy is drawn with DrawTextA.
    EXPECT_EQ(Draw(PopupFont, "-12", 100.0f, 100.0f, 1.0f, 1, 18).textsOnSprite, 9);
    EXPECT_FALSE(PopupFont.replays);
    // The font behaves well again, yet the lost verdict stays. That textsElsewhere is 0 shows that
    // not even a layout is attempted any more.
    FakeD3dx().fonts[0]->glyphs = FakeGlyphs::kLikeD3dx;
    const SpriteTraffic after = Draw(PopupFont, "-12", 100.0f, 100.0f, 1.0f, 1, 18);
    EXPECT_EQ(after.textsOnSprite, 9);
    EXPECT_EQ(after.textsElsewhere, 0);
    ExpectTexturesLetGo();
}

struct FallbackCase {
    const char* name;
    FakeGlyphs glyphs;
    // What CheckGlyphReplay returns for the font. kPassed marks a font that is accepted when made
    // and falls back only for the colour being drawn.
    GlyphReplayCheck verdict;
    std::uint8_t alpha = 0xF0;  // of the number drawn with the font
};

void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

class FallbackTest : public GlyphReplayTest, public testing::WithParamInterface<FallbackCase> {};

// Each font breaks one rule of the check, at its creation or in the number
// drawn: the popups drawn with it end in the prescribed calls, a DrawTextA
// per copy on the real sprite at each offset, in order, the text last.
TEST_P(FallbackTest, AFontThatBreaksARuleDrawsEveryCopyWithDrawTextA) {
    const FallbackCase& c = GetParam();
    FakeD3dx().glyphs = c.glyphs;
    // A font and sprite of the test's own are checked directly, because PopupFont keeps only a yes
    // or no and not the rule that was broken.
    RecordingDevice device;
    ID3DXSprite* sprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(&device, &sprite), D3D_OK);
    ID3DXFont* font = nullptr;
    ASSERT_EQ(D3DXCreateFontA(&device, 18, 0, 700, 1, 0, 1, 0, 4, 0, "Arial", &font), D3D_OK);
    EXPECT_EQ(CheckGlyphReplay(font, sprite, 400, 24), c.verdict);
    ExpectTexturesLetGo();

    MakeFonts(c.glyphs);
    const bool passed = c.verdict == GlyphReplayCheck::kPassed;
    EXPECT_EQ(PopupFont.replays, passed);
    EXPECT_EQ(VehiclePopupFont.replays, passed);
    // Replaces just the alpha byte: 0x40 turns 0xF0FFD700 into 0x40FFD700.
    const D3DCOLOR text = ColorWithAlpha(kText, c.alpha);
    const D3DCOLOR outline = ColorWithAlpha(kOutline, c.alpha);
    const std::size_t first = FakeD3dx().calls.size();
    DrawOutlinedText(PopupSprite, PopupFont, "-12", 100.0f, 200.0f, 1.0f, text, outline, 1, 18);
    std::vector<std::tuple<std::int32_t, std::int32_t, D3DCOLOR>> copies;
    // Picks out the direct text calls. A font that passed its check first lays the number out
    // elsewhere, and that call must not be taken for a copy.
    for (std::size_t i = first; i < FakeD3dx().calls.size(); ++i) {
        const D3dxCall& call = FakeD3dx().calls[i];
        if (call.method == D3dxMethod::FontDrawText) {
            EXPECT_EQ(call.sprite, PopupSprite);
            // The estimated width of "-12" at size 18: 3 * 18 * 0.6 = 32.4, cut to 32, plus 8.
            EXPECT_EQ(call.rect.right - call.rect.left, 40);
            // The rectangles hold the bare offsets of the copies although the text is drawn at
            // (100, 200); the position travels in the sprite's transform.
            copies.emplace_back(call.rect.left, call.rect.top, call.color);
        }
    }
    // Row by row from the top left, skipping the centre. The text comes last so that it lies over
    // its outline.
    EXPECT_EQ(copies,
              (std::vector<std::tuple<std::int32_t, std::int32_t, D3DCOLOR>>{{-1, -1, outline},
                                                                             {0, -1, outline},
                                                                             {1, -1, outline},
                                                                             {-1, 0, outline},
                                                                             {1, 0, outline},
                                                                             {-1, 1, outline},
                                                                             {0, 1, outline},
                                                                             {1, 1, outline},
                                                                             {0, 0, text}}));
    // A colour it doesn't keep costs that number its replay, not the font.
    EXPECT_EQ(PopupFont.replays, passed);
    ExpectTexturesLetGo();
}

// Only the faint-text case passes the check and falls back while drawing. The others must already
// be refused when the font is made.
INSTANTIATE_TEST_SUITE_P(
    Cases, FallbackTest,
    testing::Values(
        FallbackCase{"DrawsThroughItsOwnSprite", FakeGlyphs::kOwnSprite,
                     GlyphReplayCheck::kNoDraws},
        FallbackCase{"ClipsAtTheLeft", FakeGlyphs::kClipsLeft, GlyphReplayCheck::kCountsDiffer},
        FallbackCase{"ClipsAtTheTop", FakeGlyphs::kClipsTop, GlyphReplayCheck::kCountsDiffer},
        FallbackCase{"IgnoresTheTop", FakeGlyphs::kIgnoresTop, GlyphReplayCheck::kNotShifted},
        FallbackCase{"PassesNoPosition", FakeGlyphs::kNoPosition, GlyphReplayCheck::kNotShifted},
        FallbackCase{"ChangesTexture", FakeGlyphs::kNewTexturePerCall,
                     GlyphReplayCheck::kFieldChanged},
        FallbackCase{"MovesTheSource", FakeGlyphs::kSourceFollowsTop,
                     GlyphReplayCheck::kFieldChanged},
        FallbackCase{"ChangesTheCentre", FakeGlyphs::kCenterCountsCalls,
                     GlyphReplayCheck::kFieldChanged},
        FallbackCase{"PremultipliesTheColour", FakeGlyphs::kPremultipliesColor,
                     GlyphReplayCheck::kColorChanged},
        // The probe's colour comes through; a fading number's does not.
        FallbackCase{"DarkensFaintText", FakeGlyphs::kDarkensFaintText, GlyphReplayCheck::kPassed,
                     0x40},
        FallbackCase{"SetsTheTransform", FakeGlyphs::kSetsTransform,
                     GlyphReplayCheck::kSpriteTouched},
        FallbackCase{"ReadsTheTransform", FakeGlyphs::kReadsTransform,
                     GlyphReplayCheck::kSpriteTouched},
        FallbackCase{"Flushes", FakeGlyphs::kFlushes, GlyphReplayCheck::kSpriteTouched},
        FallbackCase{"DrawsAShadowTooMany", FakeGlyphs::kShadowed,
                     GlyphReplayCheck::kTooManyDraws}),
    [](const testing::TestParamInfo<FallbackCase>& info) { return info.param.name; });

// Each number's own colours are asked about: the fading ones a font changes
// fall back, the ones it keeps are still replayed.
TEST_F(GlyphReplayTest, EachNumberIsReplayedOnlyInAColourItsLayoutKept) {
    MakeFonts(FakeGlyphs::kDarkensFaintText);
    // Kept and changed colours alternate, so the replay at 0x80 also shows that the refusal at
    // 0x7F just before it did not stick to the font.
    for (const auto& [alpha, replayed] : {std::pair{0xFFu, true}, std::pair{0x7Fu, false},
                                          std::pair{0x80u, true}, std::pair{0x06u, false}}) {
        const D3DCOLOR text = ColorWithAlpha(kText, static_cast<std::uint8_t>(alpha));
        const D3DCOLOR outline = ColorWithAlpha(kOutline, static_cast<std::uint8_t>(alpha));
        const SpriteTraffic t = Draw(PopupFont, "-12", 100.0f, 100.0f, 1.0f, 2, 18, outline, text);
        // Outline 2 makes 5 * 5 = 25 copies when the layout can't be used.
        EXPECT_EQ(t.textsOnSprite, replayed ? 0 : 25) << "alpha " << alpha;
        EXPECT_EQ(t.textsElsewhere, 1) << "alpha " << alpha;  // the layout, kept or not
    }
    EXPECT_TRUE(PopupFont.replays);
    ExpectTexturesLetGo();
}

}  // namespace
}  // namespace lumora
