/*
 * Captures the sprite draws a D3DX font makes for a text, so they can be repeated at another place
 * and in another colour without asking the font again. RecordGlyphs binds the one shared recording
 * sprite, lets the font draw into it and unbinds it; ReplayGlyphs sends the stored draws to a real
 * sprite. CheckGlyphReplay tests whether a font suits this, by comparing recordings made at
 * shifted places with one made at the origin. Recordings own references to their textures until
 * ClearGlyphs. The shared sprite and the probe recordings have no lock, so recording and probing
 * belong on one thread at a time.
 */
#include "popups/glyph_replay.h"

#include <bit>
#include <cstring>

namespace lumora {
namespace {

// The published identities of the interfaces the recording sprite is.
constexpr IID kUnknownInterface = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr IID kSpriteInterface = {
    0xBA0B762D, 0x7D28, 0x43EC, {0xB9, 0xDC, 0x2F, 0x84, 0x44, 0x3B, 0x06, 0x14}};

bool SameInterface(REFIID a, const IID& b) { return std::memcmp(&a, &b, sizeof b) == 0; }

// The colour the probe is drawn in: every byte different, alpha neither 0
// nor 255, so that a font that drops, swaps or premultiplies any of them shows.
constexpr D3DCOLOR kProbeColor = 0xB4E1A33Cu;

// An ID3DXSprite that D3DX's text code can draw into. Draw goes into the
// bound recording. Every call that reads or changes the sprite's state goes
// on to the real sprite, so a font that makes one still draws as it would,
// but the recording is marked: such a font's draws may depend on that state,
// which a replay doesn't vary. It lives as long as the process; references
// are counted for the callers' sake only.
class RecordingSprite final : public ID3DXSprite {
public:
    // Both pointers are borrowed, without a reference taken: they must stay valid until Unbind.
    void Bind(ID3DXSprite* real, GlyphRecording* recording) {
        real_ = real;
        recording_ = recording;
    }
    // From here on Draw and the forwarded calls answer D3DERR_INVALIDCALL, so a late call can't
    // write into a recording that is gone.
    void Unbind() { Bind(nullptr, nullptr); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        if (SameInterface(riid, kUnknownInterface) || SameInterface(riid, kSpriteInterface)) {
            *object = static_cast<ID3DXSprite*>(this);
            // COM's rule: a pointer handed out carries its own reference, which the caller
            // releases.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // Stays at 1 or above, so one Release too many can't wrap the unsigned count; nothing is
        // deleted at any count.
        references_ = references_ > 1 ? references_ - 1 : 1;
        return references_;
    }

    // Which device the sprite draws on changes nothing a font lays out.
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) override {
        return real_ != nullptr ? real_->GetDevice(device) : D3DERR_INVALIDCALL;
    }

    HRESULT STDMETHODCALLTYPE GetTransform(D3DXMATRIX* transform) override {
        return Touched() ? real_->GetTransform(transform) : D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE SetTransform(const D3DXMATRIX* transform) override {
        return Touched() ? real_->SetTransform(transform) : D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE SetWorldViewRH(const D3DXMATRIX* world,
                                             const D3DXMATRIX* view) override {
        return Touched() ? real_->SetWorldViewRH(world, view) : D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE SetWorldViewLH(const D3DXMATRIX* world,
                                             const D3DXMATRIX* view) override {
        return Touched() ? real_->SetWorldViewLH(world, view) : D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE Begin(DWORD flags) override {
        return Touched() ? real_->Begin(flags) : D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE Flush() override {
        return Touched() ? real_->Flush() : D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE End() override {
        return Touched() ? real_->End() : D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE OnLostDevice() override {
        return Touched() ? real_->OnLostDevice() : D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE OnResetDevice() override {
        return Touched() ? real_->OnResetDevice() : D3DERR_INVALIDCALL;
    }

    HRESULT STDMETHODCALLTYPE Draw(IDirect3DTexture9* texture, const RECT* source,
                                   const D3DXVECTOR3* center, const D3DXVECTOR3* position,
                                   D3DCOLOR color) override {
        if (recording_ == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        GlyphRecording& r = *recording_;
        // A full recording drops further draws but still reports success, so the font carries on
        // as usual. The flag then makes IsReplayable and CompareRecordings turn the recording
        // down.
        if (r.count == r.draws.size()) {
            r.overflowed = true;
            return D3D_OK;
        }
        GlyphDraw& draw = r.draws[r.count++];
        // ClearGlyphs resets only the texture of a used slot, so the other fields may still hold
        // an earlier recording's values.
        draw = GlyphDraw{};
        draw.texture = texture;
        if (texture != nullptr) {
            // This reference keeps the texture alive for replays even if the font lets go of it;
            // ClearGlyphs gives it back.
            texture->AddRef();
        }
        // The structures behind the pointers are the caller's and need not outlive this call, so
        // they are copied. The has flags remember which pointers were null, and ReplayGlyphs
        // passes null again for those.
        draw.hasSource = source != nullptr;
        if (draw.hasSource) {
            draw.source = *source;
        }
        draw.hasCenter = center != nullptr;
        if (draw.hasCenter) {
            draw.center = GlyphPoint{center->x, center->y, center->z};
        }
        draw.hasPosition = position != nullptr;
        if (draw.hasPosition) {
            draw.position = GlyphPoint{position->x, position->y, position->z};
        }
        draw.color = color;
        return D3D_OK;
    }

private:
    // Marks the recording; true when there is a real sprite to go on to.
    bool Touched() {
        // Marked before the sprite is looked at, so the mark is set even when no real sprite was
        // bound.
        if (recording_ != nullptr) {
            recording_->touchedSprite = true;
        }
        return real_ != nullptr;
    }

    ID3DXSprite* real_ = nullptr;
    GlyphRecording* recording_ = nullptr;
    ULONG references_ = 1;
};

// One object serves all recordings, so a second RecordGlyphs can't start while another is still
// drawing.
constinit RecordingSprite TheRecordingSprite;

// The probe's recordings: the one at the origin and each shifted one in
// turn; too large for a stack the game lends us.
constinit GlyphRecording ProbeAtOrigin;
constinit GlyphRecording ProbeShifted;

// Compares bit patterns, not values: 0.0f and -0.0f differ here, and a NaN equals a NaN with the
// same bits.
bool SameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool SamePoint(const GlyphPoint& a, const GlyphPoint& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A draw of the recording shifted by shift against its twin at the origin.
GlyphReplayCheck CompareDraws(const GlyphDraw& atOrigin, const GlyphDraw& shifted,
                              const ProbeShift& shift) {
    // Checked against the probe colour itself, not just each other: a font that alters the colour
    // the same way both times would otherwise pass.
    if (atOrigin.color != kProbeColor || shifted.color != kProbeColor) {
        return GlyphReplayCheck::kColorChanged;
    }
    // The expected place comes from ShiftGlyph, which ReplayGlyphs uses too, so an exact match is
    // a fair demand: x 10.5 at the origin with dx 7 must be recorded as 17.5.
    if (!atOrigin.hasPosition || !shifted.hasPosition ||
        !SamePoint(ShiftGlyph(atOrigin.position, shift.dx, shift.dy), shifted.position)) {
        return GlyphReplayCheck::kNotShifted;
    }
    // A rectangle or centre counts as the same when both draws lack it, or when both have it with
    // equal contents.
    const bool sameSource = atOrigin.hasSource == shifted.hasSource &&
                            (!atOrigin.hasSource || SameRect(atOrigin.source, shifted.source));
    const bool sameCenter = atOrigin.hasCenter == shifted.hasCenter &&
                            (!atOrigin.hasCenter || SamePoint(atOrigin.center, shifted.center));
    // Comparing texture addresses is enough: both recordings hold references, so neither address
    // can have been freed and reused by another texture.
    if (atOrigin.texture != shifted.texture || !sameSource || !sameCenter) {
        return GlyphReplayCheck::kFieldChanged;
    }
    return GlyphReplayCheck::kPassed;
}

GlyphReplayCheck CompareRecordings(const GlyphRecording& atOrigin, const GlyphRecording& shifted,
                                   const ProbeShift& shift) {
    // The flags come before the draws, because a marked recording may depend on sprite state and
    // an overflowed one is incomplete; matching draws would prove nothing.
    if (atOrigin.touchedSprite || shifted.touchedSprite) {
        return GlyphReplayCheck::kSpriteTouched;
    }
    if (atOrigin.overflowed || shifted.overflowed) {
        return GlyphReplayCheck::kTooManyDraws;
    }
    // Two empty recordings would pass the loop below without a single comparison, so they get
    // their own verdict. If just one is empty, the count check catches it.
    if (atOrigin.count == 0 && shifted.count == 0) {
        return GlyphReplayCheck::kNoDraws;
    }
    if (atOrigin.count != shifted.count) {
        return GlyphReplayCheck::kCountsDiffer;
    }
    for (std::size_t i = 0; i < atOrigin.count; ++i) {
        const GlyphReplayCheck verdict = CompareDraws(atOrigin.draws[i], shifted.draws[i], shift);
        if (verdict != GlyphReplayCheck::kPassed) {
            return verdict;
        }
    }
    return GlyphReplayCheck::kPassed;
}

}  // namespace

void RecordGlyphs(ID3DXFont* font, ID3DXSprite* sprite, const char* text, const RECT& rect,
                  D3DCOLOR color, GlyphRecording& recording) {
    // Gives back the textures of the recording's previous use before its slots are filled again.
    ClearGlyphs(recording);
    // DrawTextA takes a pointer to a rectangle it may change, so it gets a copy.
    RECT box = rect;
    TheRecordingSprite.Bind(sprite, &recording);
    // The -1 means the text ends at its zero. The result is ignored: a call that fails early just
    // leaves fewer draws, or none, in the recording.
    font->DrawTextA(&TheRecordingSprite, text, -1, &box, DT_NOCLIP, color);
    TheRecordingSprite.Unbind();
}

GlyphPoint ShiftGlyph(const GlyphPoint& position, std::int32_t dx, std::int32_t dy) {
    GlyphPoint moved = position;
    // A zero shift skips the addition, since -0.0f + 0.0f gives 0.0f and would change the bits
    // SamePoint compares. z is never moved.
    if (dx != 0) {
        moved.x = position.x + static_cast<float>(dx);
    }
    if (dy != 0) {
        moved.y = position.y + static_cast<float>(dy);
    }
    return moved;
}

// Calls neither Begin nor End, so the caller must have the sprite between the two. The given
// colour replaces the recorded one in every draw.
void ReplayGlyphs(ID3DXSprite* sprite, const GlyphRecording& recording, std::int32_t dx,
                  std::int32_t dy, D3DCOLOR color) {
    for (std::size_t i = 0; i < recording.count; ++i) {
        const GlyphDraw& draw = recording.draws[i];
        const GlyphPoint moved = ShiftGlyph(draw.position, dx, dy);
        const D3DXVECTOR3 position{moved.x, moved.y, moved.z};
        const D3DXVECTOR3 center{draw.center.x, draw.center.y, draw.center.z};
        // A draw recorded without a position gets null again and so ignores dx and dy, which is
        // why IsReplayable refuses such recordings.
        sprite->Draw(draw.texture, draw.hasSource ? &draw.source : nullptr,
                     draw.hasCenter ? &center : nullptr, draw.hasPosition ? &position : nullptr,
                     color);
    }
}

void ClearGlyphs(GlyphRecording& recording) {
    // Only the first count slots can hold references. As count then drops to 0, clearing twice
    // releases nothing twice.
    for (std::size_t i = 0; i < recording.count; ++i) {
        GlyphDraw& draw = recording.draws[i];
        if (draw.texture != nullptr) {
            draw.texture->Release();
            draw.texture = nullptr;
        }
    }
    recording.count = 0;
    recording.overflowed = false;
    recording.touchedSprite = false;
}

// Records the probe text once at the origin and once for each shift, and gives the first verdict
// that isn't kPassed. Both calls use the same text, box size and colour, so the place is the only
// input that varies.
GlyphReplayCheck CheckGlyphReplay(ID3DXFont* font, ID3DXSprite* sprite, std::int32_t width,
                                  std::int32_t height) {
    RecordGlyphs(font, sprite, kGlyphProbeText, RECT{0, 0, width, height}, kProbeColor,
                 ProbeAtOrigin);
    GlyphReplayCheck verdict = GlyphReplayCheck::kPassed;
    for (const ProbeShift& shift : kProbeShifts) {
        // Both corners move, so the box keeps its size: a shift of 7, 3 with a 100 by 20 box gives
        // 7, 3, 107, 23.
        const RECT shifted{shift.dx, shift.dy, shift.dx + width, shift.dy + height};
        RecordGlyphs(font, sprite, kGlyphProbeText, shifted, kProbeColor, ProbeShifted);
        verdict = CompareRecordings(ProbeAtOrigin, ProbeShifted, shift);
        if (verdict != GlyphReplayCheck::kPassed) {
            break;
        }
    }
    // Reached after a failed comparison as well; without this the static recordings would hold on
    // to the font's textures until the next probe.
    ClearGlyphs(ProbeAtOrigin);
    ClearGlyphs(ProbeShifted);
    return verdict;
}

bool IsProbedText(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        // strchr would also find the terminating zero, but the loop ends before testing it. An
        // empty text passes.
        if (std::strchr(kPopupTextCharacters, *c) == nullptr) {
            return false;
        }
    }
    return true;
}

// ReplayGlyphs gives all draws one colour, so a recording where the font chose another for some
// draw would not be repeated faithfully. An empty recording passes.
bool KeptColor(const GlyphRecording& recording, D3DCOLOR color) {
    for (std::size_t i = 0; i < recording.count; ++i) {
        if (recording.draws[i].color != color) {
            return false;
        }
    }
    return true;
}

// Judges a single recording by its flags and positions, without comparing it to another; one with
// no draws passes and replays as nothing.
bool IsReplayable(const GlyphRecording& recording) {
    if (recording.overflowed || recording.touchedSprite) {
        return false;
    }
    for (std::size_t i = 0; i < recording.count; ++i) {
        if (!recording.draws[i].hasPosition) {
            return false;
        }
    }
    return true;
}

}  // namespace lumora
