/*
 * Implements the fake font and sprite and the two D3DX creation functions, which store each object
 * they make in one process-wide state and hand out a raw pointer to it. Draw, device-loss and
 * release calls on fonts and sprites go onto that state's list in the order they happen. DrawTextA
 * records itself first and then, in glyph modes other than kOwnSprite, issues Draw calls on the
 * given sprite, so a text precedes its glyphs on the list. Release just lowers a count; the memory
 * goes when Reset replaces the state's contents.
 */
#include "support/fake_d3dx.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "popups/popup_text.h"

namespace lumora::test {
namespace {

// Room taken up front, so recording the first 4096 calls after a Reset doesn't grow the list and
// add heap allocations to a test that counts them.
constexpr std::size_t kReservedCalls = 4096;

D3dxCall Call(D3dxMethod method, const void* object) {
    D3dxCall call;
    call.method = method;
    call.object = object;
    return call;
}

void Record(const D3dxCall& call) { FakeD3dx().calls.push_back(call); }

}  // namespace

// Reset assigns to this one object, so a reference to it stays valid across a Reset, while
// pointers to its fonts, sprites and calls do not.
FakeD3dxState& FakeD3dx() {
    static FakeD3dxState state;
    return state;
}

void FakeD3dxScope::Reset() {
    // The plug-in's objects are about to be freed: it must not keep them.
    PopupFont = CheckedFont{};
    VehiclePopupFont = CheckedFont{};
    PopupSprite = nullptr;
    PopupFontKey = PopupFontParams{};
    PopupObjectsLost = false;
    FakeD3dxState& state = FakeD3dx();
    // The assignment frees the fake fonts and sprites and puts failure switches, glyph mode and
    // counters back to their defaults. It replaces the call list as well, so the reserve has to
    // come after it.
    state = FakeD3dxState{};
    state.calls.reserve(kReservedCalls);
}

int FakeD3dxState::CountOf(D3dxMethod method) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const D3dxCall& c) { return c.method == method; }));
}

std::vector<D3dxCall> FakeD3dxState::CallsOf(D3dxMethod method) const {
    std::vector<D3dxCall> found;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
                 [&](const D3dxCall& c) { return c.method == method; });
    return found;
}

// Released objects stay in the lists, so the reference counts decide: two fonts, one of them
// released, give 1.
int FakeD3dxState::LiveObjects() const {
    int live = 0;
    for (const auto& font : fonts) {
        live += font->references > 0 ? 1 : 0;
    }
    for (const auto& sprite : sprites) {
        live += sprite->references > 0 ? 1 : 0;
    }
    return live;
}

// The count stops at 0, so one Release too many doesn't show in it; the call is recorded all the
// same.
ULONG FakeFont::Release() {
    Record(Call(D3dxMethod::FontRelease, this));
    references = std::max(references - 1, 0);
    return static_cast<ULONG>(references);
}

// Compares addresses with the sprites made since the last Reset, released ones included.
bool FakeD3dxState::MadeSprite(const ID3DXSprite* sprite) const {
    return std::any_of(sprites.begin(), sprites.end(),
                       [&](const auto& made) { return made.get() == sprite; });
}

ULONG FakeTexture::Release() {
    references = std::max(references - 1, 0);
    return static_cast<ULONG>(references);
}

// The result is the height the font was created with, whatever the text or rectangle.
INT FakeFont::DrawTextA(ID3DXSprite* sprite, const char* text, INT count, RECT* rect, DWORD format,
                        D3DCOLOR color) {
    // A null sprite counts as plain FontDrawText; just a non-null one that D3DXCreateSprite didn't
    // make is taken for the plug-in's own.
    const bool ownSprite = sprite != nullptr && !FakeD3dx().MadeSprite(sprite);
    D3dxCall call =
        Call(ownSprite ? D3dxMethod::FontDrawTextIntoOwnSprite : D3dxMethod::FontDrawText, this);
    call.sprite = sprite;
    std::size_t length = 0;
    if (text != nullptr) {
        // A negative count means that the text ends at its null character. At most 63 characters
        // are copied, which leaves the zeroed last byte as terminator; the glyphs below still use
        // the full length.
        length = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
        std::memcpy(call.text.data(), text, std::min(length, call.text.size() - 1));
    }
    call.count = count;
    if (rect != nullptr) {
        call.rect = *rect;
    }
    call.format = format;
    call.color = color;
    Record(call);
    // Raised before the glyphs are drawn, so the first text sees 1; the page swap and the changing
    // centre in DrawGlyphs depend on this number.
    ++textsDrawn;
    if (glyphs != FakeGlyphs::kOwnSprite && sprite != nullptr && text != nullptr &&
        rect != nullptr) {
        DrawGlyphs(sprite, text, length, *rect, color);
    }
    return creation.height;
}

// A layout of whole pixels, as D3DX's: each glyph's place is the rectangle's
// origin plus the pen and the glyph's bearing, worked out in integers and
// handed over as floats. Advances, bearings and cells differ per character.
void FakeFont::DrawGlyphs(ID3DXSprite* sprite, const char* text, std::size_t length,
                          const RECT& rect, D3DCOLOR color) {
    // Either transform call comes before the first glyph, and is made even when the text is empty.
    if (glyphs == FakeGlyphs::kSetsTransform) {
        const D3DXMATRIX identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        sprite->SetTransform(&identity);
    } else if (glyphs == FakeGlyphs::kReadsTransform) {
        D3DXMATRIX seen{};
        sprite->GetTransform(&seen);
    }
    if (glyphs == FakeGlyphs::kPremultipliesColor) {
        const DWORD alpha = color >> 24;
        // Integer scaling per channel, with alpha in the top byte: 0x80FF8000 has alpha 128, so
        // red 255 becomes 128, green 128 becomes 64 and the result is 0x80804000.
        const auto scaled = [&](int shift) { return ((color >> shift) & 0xFFu) * alpha / 255u; };
        color = (alpha << 24) | (scaled(16) << 16) | (scaled(8) << 8) | scaled(0);
    } else if (glyphs == FakeGlyphs::kDarkensFaintText && (color >> 24) < 0x80u) {
        color &= 0xFF000000u;
    }
    std::int32_t pen = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool digit = c >= '0' && c <= '9';
        // For 'A' (65) the advance is 8, the bearing 2 and the cell 16, so its source runs from 16
        // to 24. With rect.left at 100 it lands at x = 102, and a following 'B' (bearing 0) at
        // 108.
        const std::int32_t advance = 7 + c % 4;
        const auto bearing = static_cast<std::int32_t>(c % 3);
        const std::int32_t cell = (c % 16) * 16;
        RECT source{cell, 0, cell + advance, 20};
        if (glyphs == FakeGlyphs::kSourceFollowsTop) {
            source.top += rect.top;
            source.bottom += rect.top;
        }
        const std::int32_t x = rect.left + pen + bearing;
        const std::int32_t y = glyphs == FakeGlyphs::kIgnoresTop ? 3 : rect.top + 3;
        // The pen moves before the clipping test, so a dropped glyph still takes up its room and
        // the ones after it keep their places.
        pen += advance;
        if ((glyphs == FakeGlyphs::kClipsLeft && x < 0) ||
            (glyphs == FakeGlyphs::kClipsTop && y < 0)) {
            continue;
        }
        // On every second text of this font the two pages trade places: a digit then comes from
        // page 1 instead of page 0.
        const bool otherPage = glyphs == FakeGlyphs::kNewTexturePerCall && textsDrawn % 2 == 0;
        FakeTexture* page = &pages[(digit ? 0 : 1) ^ (otherPage ? 1 : 0)];
        const D3DXVECTOR3 position{static_cast<float>(x), static_cast<float>(y), 0.0f};
        const D3DXVECTOR3 center{0.0f, 0.0f, static_cast<float>(textsDrawn)};
        const bool withCenter = glyphs == FakeGlyphs::kCenterCountsCalls;
        const bool withPosition = glyphs != FakeGlyphs::kNoPosition;
        // The shadow goes first, one pixel right and down, in black with the text's alpha, so each
        // glyph gives two Draws.
        if (glyphs == FakeGlyphs::kShadowed) {
            const D3DXVECTOR3 shadow{position.x + 1.0f, position.y + 1.0f, 0.0f};
            sprite->Draw(page, &source, nullptr, &shadow, color & 0xFF000000u);
        }
        sprite->Draw(page, &source, withCenter ? &center : nullptr,
                     withPosition ? &position : nullptr, color);
    }
    if (glyphs == FakeGlyphs::kFlushes) {
        sprite->Flush();
    }
}

HRESULT FakeFont::OnLostDevice() {
    Record(Call(D3dxMethod::FontOnLostDevice, this));
    return D3D_OK;
}

HRESULT FakeFont::OnResetDevice() {
    Record(Call(D3dxMethod::FontOnResetDevice, this));
    return D3D_OK;
}

// Refuses each interface asked for, and leaves the reference count alone.
HRESULT FakeSprite::QueryInterface(REFIID, void** object) {
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG FakeSprite::AddRef() { return static_cast<ULONG>(++references); }

HRESULT FakeSprite::GetDevice(IDirect3DDevice9** made) {
    *made = device;
    return D3D_OK;
}

// Gives back the last non-null matrix SetTransform received; Begin, End and the device calls don't
// clear it.
HRESULT FakeSprite::GetTransform(D3DXMATRIX* seen) {
    Record(Call(D3dxMethod::SpriteGetTransform, this));
    *seen = transformSet;
    return D3D_OK;
}

// Both handednesses are recorded as the same method and the matrices are dropped, so a test can
// tell that a call was made but not with what.
HRESULT FakeSprite::SetWorldViewRH(const D3DXMATRIX*, const D3DXMATRIX*) {
    Record(Call(D3dxMethod::SpriteSetWorldView, this));
    return D3D_OK;
}

HRESULT FakeSprite::SetWorldViewLH(const D3DXMATRIX*, const D3DXMATRIX*) {
    Record(Call(D3dxMethod::SpriteSetWorldView, this));
    return D3D_OK;
}

HRESULT FakeSprite::Draw(IDirect3DTexture9* texture, const RECT* source, const D3DXVECTOR3* center,
                         const D3DXVECTOR3* position, D3DCOLOR color) {
    FakeD3dxState& state = FakeD3dx();
    ++state.draws;
    // A Draw is stray when the sprite is outside Begin and End; it is counted even while
    // recordDraws is off.
    state.strayDraws += begun ? 0 : 1;
    if (!state.recordDraws) {
        return D3D_OK;
    }
    D3dxCall call = Call(D3dxMethod::SpriteDraw, this);
    call.texture = texture;
    call.hasSource = source != nullptr;
    call.hasCenter = center != nullptr;
    call.hasPosition = position != nullptr;
    // The structs are copied because the caller's may not outlive the call: DrawGlyphs passes its
    // own locals.
    call.source = source != nullptr ? *source : RECT{};
    call.center = center != nullptr ? *center : D3DXVECTOR3{};
    call.position = position != nullptr ? *position : D3DXVECTOR3{};
    call.color = color;
    Record(call);
    return D3D_OK;
}

// Leaves begun set, so Draws after a Flush aren't stray.
HRESULT FakeSprite::Flush() {
    Record(Call(D3dxMethod::SpriteFlush, this));
    return D3D_OK;
}

ULONG FakeSprite::Release() {
    Record(Call(D3dxMethod::SpriteRelease, this));
    references = std::max(references - 1, 0);
    return static_cast<ULONG>(references);
}

HRESULT FakeSprite::SetTransform(const D3DXMATRIX* transform) {
    D3dxCall call = Call(D3dxMethod::SpriteSetTransform, this);
    // A null matrix is still recorded, but the transform that GetTransform reports stays as it
    // was.
    if (transform != nullptr) {
        call.transform = *transform;
        transformSet = *transform;
    }
    Record(call);
    return D3D_OK;
}

HRESULT FakeSprite::Begin(DWORD flags) {
    // A flag and not a depth: one End closes the sprite however often Begin was called.
    begun = true;
    D3dxCall call = Call(D3dxMethod::SpriteBegin, this);
    call.flags = flags;
    Record(call);
    return D3D_OK;
}

HRESULT FakeSprite::End() {
    begun = false;
    Record(Call(D3dxMethod::SpriteEnd, this));
    return D3D_OK;
}

// Recorded without touching begun or the transform; tests read the order of the loss and reset
// calls from the list.
HRESULT FakeSprite::OnLostDevice() {
    Record(Call(D3dxMethod::SpriteOnLostDevice, this));
    return D3D_OK;
}

HRESULT FakeSprite::OnResetDevice() {
    Record(Call(D3dxMethod::SpriteOnResetDevice, this));
    return D3D_OK;
}

}  // namespace lumora::test

// The two D3DX creation functions the plug-in links against, outside our
// namespace as D3DX declares them.
HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT width, UINT weight,
                        UINT mipLevels, BOOL italic, DWORD charSet, DWORD outputPrecision,
                        DWORD quality, DWORD pitchAndFamily, const char* faceName,
                        ID3DXFont** font) {
    using namespace lumora::test;
    FakeD3dxState& state = FakeD3dx();
    ++state.fontCreations;
    *font = nullptr;
    // A failFontHeight of 0 switches this off. The match is exact and signed, so 20 doesn't fail a
    // font of height -20.
    if (state.failFontCreation || (state.failFontHeight != 0 && height == state.failFontHeight)) {
        return E_FAIL;
    }
    // Filled by position, so the order here must follow FontCreation's members. The face name is
    // copied, and a null one becomes empty.
    FontCreation creation{device,
                          height,
                          width,
                          weight,
                          mipLevels,
                          italic,
                          charSet,
                          outputPrecision,
                          quality,
                          pitchAndFamily,
                          faceName != nullptr ? faceName : ""};
    // The font takes the glyph mode in force now; a later change to state.glyphs doesn't reach it.
    // Since the list holds unique_ptrs, the address handed out survives the list's growth.
    state.fonts.push_back(std::make_unique<FakeFont>(std::move(creation), state.glyphs));
    *font = state.fonts.back().get();
    return D3D_OK;
}

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
    using namespace lumora::test;
    FakeD3dxState& state = FakeD3dx();
    ++state.spriteCreations;
    *sprite = nullptr;
    if (state.failSpriteCreation) {
        return E_FAIL;
    }
    // Being on this list is what makes MadeSprite recognise the sprite and DrawTextA record
    // FontDrawText for it.
    state.sprites.push_back(std::make_unique<FakeSprite>(device));
    *sprite = state.sprites.back().get();
    return D3D_OK;
}
