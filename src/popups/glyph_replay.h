#pragma once
// Outlined text for the cost of one layout. D3DX draws a text through a
// sprite by queuing one sprite Draw per glyph: texture, source rectangle,
// centre, position and colour. Between the copies of one outlined popup only
// the rectangle's whole-number origin and the colour change, so the glyph
// draws of one DrawTextA, each moved by the origin's shift and given the
// copy's colour, are the draws every copy would make.
//
// A sprite of our own records the draws of one DrawTextA; they are then
// replayed on the real sprite at every offset. Whether a font lays text out
// that way is not taken on trust: CheckGlyphReplay asks it once, and a font
// that fails keeps drawing every copy with DrawTextA.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/d3d.h"
#include "settings/settings.h"

namespace lumora {

// A point as D3DX's Draw takes it, kept as plain floats so that a recording
// is a plain record on both builds.
struct GlyphPoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// One sprite Draw as the font made it. A null rectangle, centre or position
// is kept as null.
struct GlyphDraw {
    IDirect3DTexture9* texture = nullptr;  // one reference held while recorded
    RECT source{};
    GlyphPoint center;
    GlyphPoint position;
    D3DCOLOR color = 0;
    bool hasSource = false;
    bool hasCenter = false;
    bool hasPosition = false;
};

// The probe holds 145 characters; a popup's text at most 31.
inline constexpr std::size_t kMaxRecordedGlyphs = 192;

// The draws of one DrawTextA, in the order the font made them.
struct GlyphRecording {
    std::array<GlyphDraw, kMaxRecordedGlyphs> draws{};
    std::size_t count = 0;
    bool overflowed = false;     // more draws than fit; those beyond were dropped
    bool touchedSprite = false;  // the font called more than Draw on the sprite
};

// Lays text out once: DrawTextA on font, through a recording sprite, with rect,
// DT_NOCLIP and color, its draws going into recording (emptied first). Any
// other call the font makes on the sprite goes on to sprite, the real one,
// and marks the recording. Each recorded texture is held by one reference
// until ClearGlyphs.
void RecordGlyphs(ID3DXFont* font, ID3DXSprite* sprite, const char* text, const RECT& rect,
                  D3DCOLOR color, GlyphRecording& recording);

// Queues the recorded draws on sprite, in their order, each position moved by
// (dx, dy) and each in color.
void ReplayGlyphs(ID3DXSprite* sprite, const GlyphRecording& recording, std::int32_t dx,
                  std::int32_t dy, D3DCOLOR color);

// Releases the recording's texture references and empties it.
void ClearGlyphs(GlyphRecording& recording);

// Where a glyph drawn at an origin (dx, dy) away lands, as D3DX turns a
// rectangle into positions: whole numbers added to the position. An axis
// that doesn't move keeps its value as recorded, bit for bit.
GlyphPoint ShiftGlyph(const GlyphPoint& position, std::int32_t dx, std::int32_t dy);

// What asking a font showed. Anything but kPassed rules replay out for it.
enum class GlyphReplayCheck {
    kPassed,
    kNoDraws,        // no Draw reached the sprite we gave
    kCountsDiffer,   // the two origins gave different numbers of draws
    kNotShifted,     // a position missing, or not moved by exactly the shift
    kFieldChanged,   // a texture, source rectangle or centre differed
    kColorChanged,   // a draw's colour was not the one given to DrawTextA
    kSpriteTouched,  // the font called more than Draw on the sprite
    kTooManyDraws,   // more draws than a recording holds
};

// The characters a popup's number is made of.
inline constexpr char kPopupTextCharacters[] = "-0123456789.";

// Every ordered pair of kPopupTextCharacters, once.
inline constexpr char kGlyphProbeText[] =
    "--0-1-2-3-4-5-6-7-8-9-.00102030405060708090.112131415161718191.2232425262728292."
    "33435363738393.445464748494.5565758595.66768696.778797.8898.99..-";

struct ProbeShift {
    std::int32_t dx;
    std::int32_t dy;
};

// The origins of the probe's later recordings, each held against the one at
// (0, 0). Each axis is moved once by the farthest an outline copy reaches
// left or up, so a font that drops glyphs past the left or the top edge
// shows it, and once by an odd amount, so one that snaps glyphs to even
// pixels shows it.
inline constexpr std::array<ProbeShift, 2> kProbeShifts = {{
    {-kMaxOutlineSize, 3},
    {3, -kMaxOutlineSize},
}};

// Records the probe text with font at (0, 0) and at each of kProbeShifts, in
// a box of width by height, and compares: the draws must reach the sprite we
// gave, in equal numbers, each at exactly the shifted position, with the
// same texture, source rectangle and centre and the colour given to
// DrawTextA, and the font must call nothing else on the sprite. sprite is
// the real sprite, which gets whatever else the font calls. Queues nothing
// on it.
GlyphReplayCheck CheckGlyphReplay(ID3DXFont* font, ID3DXSprite* sprite, std::int32_t width,
                                  std::int32_t height);

// Whether every character of text is one the probe asked the font about.
bool IsProbedText(const char* text);

// Whether a recording can stand for the copies: every draw was kept, each
// has a position to move, and the font called nothing else on the sprite.
bool IsReplayable(const GlyphRecording& recording);

// Whether every recorded draw is in color. The probe shows that one colour
// reaches the sprite unchanged; a number fades through every alpha, and a
// font may treat some colours otherwise, so each layout is asked again.
bool KeptColor(const GlyphRecording& recording, D3DCOLOR color);

}  // namespace lumora
