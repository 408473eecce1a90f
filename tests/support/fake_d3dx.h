#pragma once
// Native stand-ins for D3DX9's font and sprite: D3DXCreateFontA and
// D3DXCreateSprite hand out objects that draw nothing and record their calls
// on one process-wide list, and either creation can be made to fail. A font
// lays its text out through a sprite of its own by default; it can be made
// to queue its glyphs on the sprite it is given, as D3DX does, or to do so
// while breaking one of the rules the plug-in's replay check asks about.
//
// The objects stay alive, owned here, after their last Release, so a test can
// still look at them; FakeD3dxScope frees them all.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d.h"

namespace lumora::test {

enum class D3dxMethod {
    FontDrawText,
    // DrawTextA given a sprite that D3DXCreateSprite didn't make: the
    // plug-in's own recording sprite, which lays text out without drawing it.
    FontDrawTextIntoOwnSprite,
    FontRelease,
    FontOnLostDevice,
    FontOnResetDevice,
    SpriteBegin,
    SpriteSetTransform,
    SpriteGetTransform,
    SpriteSetWorldView,
    SpriteDraw,
    SpriteFlush,
    SpriteEnd,
    SpriteRelease,
    SpriteOnLostDevice,
    SpriteOnResetDevice,
};

// What a FakeFont's DrawTextA does with the sprite it is given.
enum class FakeGlyphs {
    kOwnSprite,  // nothing: its glyphs go through a sprite of its own
    kLikeD3dx,   // one Draw per glyph, positions from the rectangle's origin
    // As kLikeD3dx, but:
    kClipsLeft,           // drops glyphs that would start left of x = 0
    kClipsTop,            // drops glyphs that would start above y = 0
    kIgnoresTop,          // puts every glyph at the same height, whatever the top
    kNoPosition,          // passes no position, only the source rectangle
    kNewTexturePerCall,   // takes its glyphs from another page on every call
    kSourceFollowsTop,    // moves the source rectangle with the rectangle's top
    kCenterCountsCalls,   // passes a centre that changes from call to call
    kPremultipliesColor,  // scales the colour by its alpha
    kDarkensFaintText,    // draws text fainter than alpha 0x80 in black
    kSetsTransform,       // sets the sprite's transform before drawing
    kReadsTransform,      // reads the sprite's transform before drawing
    kFlushes,             // flushes the sprite after drawing
    kShadowed,            // draws every glyph twice, once as a shadow
};

// One call on a font or a sprite. Only the fields of its method are set.
struct D3dxCall {
    D3dxMethod method{};
    const void* object = nullptr;  // the font or sprite called
    // DrawTextA. The text goes into a fixed buffer, so recording a frame's
    // text allocates nothing; longer texts are cut.
    ID3DXSprite* sprite = nullptr;
    std::array<char, 64> text{};
    INT count = 0;
    RECT rect{};
    DWORD format = 0;
    D3DCOLOR color = 0;
    DWORD flags = 0;         // Begin
    D3DXMATRIX transform{};  // SetTransform
    // Draw: each pointer argument's value, or has* false where it was null.
    const void* texture = nullptr;
    RECT source{};
    D3DXVECTOR3 center{};
    D3DXVECTOR3 position{};
    bool hasSource = false;
    bool hasCenter = false;
    bool hasPosition = false;
};

// A glyph page of a FakeFont, counting its references.
class FakeTexture : public IDirect3DTexture9 {
public:
    ULONG AddRef() override { return static_cast<ULONG>(++references); }
    ULONG Release() override;

    int references = 1;  // the font's own
};

// The arguments D3DXCreateFontA was given.
struct FontCreation {
    IDirect3DDevice9* device = nullptr;
    INT height = 0;
    UINT width = 0;
    UINT weight = 0;
    UINT mipLevels = 0;
    BOOL italic = 0;
    DWORD charSet = 0;
    DWORD outputPrecision = 0;
    DWORD quality = 0;
    DWORD pitchAndFamily = 0;
    std::string faceName;
};

class FakeFont : public ID3DXFont {
public:
    FakeFont(FontCreation made, FakeGlyphs glyphs) : creation(std::move(made)), glyphs(glyphs) {}
    ULONG Release() override;
    INT DrawTextA(ID3DXSprite* sprite, const char* text, INT count, RECT* rect, DWORD format,
                  D3DCOLOR color) override;
    HRESULT OnLostDevice() override;
    HRESULT OnResetDevice() override;

    const FontCreation creation;
    FakeGlyphs glyphs;  // may change after the font is made
    int references = 1;
    int textsDrawn = 0;
    // Digits on the first page, the other characters on the second.
    std::array<FakeTexture, 2> pages;

private:
    void DrawGlyphs(ID3DXSprite* sprite, const char* text, std::size_t length, const RECT& rect,
                    D3DCOLOR color);
};

class FakeSprite : public ID3DXSprite {
public:
    explicit FakeSprite(IDirect3DDevice9* device) : device(device) {}
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetTransform(D3DXMATRIX* transform) override;
    HRESULT SetTransform(const D3DXMATRIX* transform) override;
    HRESULT SetWorldViewRH(const D3DXMATRIX* world, const D3DXMATRIX* view) override;
    HRESULT SetWorldViewLH(const D3DXMATRIX* world, const D3DXMATRIX* view) override;
    HRESULT Begin(DWORD flags) override;
    HRESULT Draw(IDirect3DTexture9* texture, const RECT* source, const D3DXVECTOR3* center,
                 const D3DXVECTOR3* position, D3DCOLOR color) override;
    HRESULT Flush() override;
    HRESULT End() override;
    HRESULT OnLostDevice() override;
    HRESULT OnResetDevice() override;

    IDirect3DDevice9* const device;
    int references = 1;
    bool begun = false;
    D3DXMATRIX transformSet{};  // the last SetTransform's
};

struct FakeD3dxState {
    bool failFontCreation = false;    // D3DXCreateFontA fails, font set to null
    INT failFontHeight = 0;           // ... and so it does for fonts of this height
    bool failSpriteCreation = false;  // D3DXCreateSprite fails, sprite set to null
    int fontCreations = 0;            // attempts, failed ones included
    int spriteCreations = 0;
    FakeGlyphs glyphs = FakeGlyphs::kOwnSprite;  // for the fonts made from now on
    // Whether sprite Draws go on the list of calls; they are counted either way.
    bool recordDraws = true;
    long draws = 0;
    long strayDraws = 0;                           // made on a sprite that wasn't begun
    std::vector<std::unique_ptr<FakeFont>> fonts;  // in creation order
    std::vector<std::unique_ptr<FakeSprite>> sprites;
    std::vector<D3dxCall> calls;

    int CountOf(D3dxMethod method) const;
    std::vector<D3dxCall> CallsOf(D3dxMethod method) const;
    // Fonts and sprites not yet released as often as they were created.
    int LiveObjects() const;
    // Whether sprite is one that D3DXCreateSprite handed out.
    bool MadeSprite(const ID3DXSprite* sprite) const;
};

FakeD3dxState& FakeD3dx();

// A fresh FakeD3dx state for the test's span; every object is freed on both
// ends, and the plug-in's popup fonts, sprite and their key are reset with
// them, so the plug-in never points to a freed object.
class FakeD3dxScope {
public:
    FakeD3dxScope() { Reset(); }
    ~FakeD3dxScope() { Reset(); }
    FakeD3dxScope(const FakeD3dxScope&) = delete;
    FakeD3dxScope& operator=(const FakeD3dxScope&) = delete;

    static void Reset();
};

}  // namespace lumora::test
