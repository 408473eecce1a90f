#pragma once
// Native stand-ins for D3DX9's font and sprite: D3DXCreateFontA and
// D3DXCreateSprite hand out objects that draw nothing and record their calls
// on one process-wide list, and either creation can be made to fail.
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
    FontRelease,
    FontOnLostDevice,
    FontOnResetDevice,
    SpriteBegin,
    SpriteSetTransform,
    SpriteEnd,
    SpriteRelease,
    SpriteOnLostDevice,
    SpriteOnResetDevice,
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
    explicit FakeFont(FontCreation made) : creation(std::move(made)) {}
    ULONG Release() override;
    INT DrawTextA(ID3DXSprite* sprite, const char* text, INT count, RECT* rect, DWORD format,
                  D3DCOLOR color) override;
    HRESULT OnLostDevice() override;
    HRESULT OnResetDevice() override;

    const FontCreation creation;
    int references = 1;
};

class FakeSprite : public ID3DXSprite {
public:
    explicit FakeSprite(IDirect3DDevice9* device) : device(device) {}
    ULONG Release() override;
    HRESULT SetTransform(const D3DXMATRIX* transform) override;
    HRESULT Begin(DWORD flags) override;
    HRESULT End() override;
    HRESULT OnLostDevice() override;
    HRESULT OnResetDevice() override;

    IDirect3DDevice9* const device;
    int references = 1;
};

struct FakeD3dxState {
    bool failFontCreation = false;    // D3DXCreateFontA fails, font set to null
    bool failSpriteCreation = false;  // D3DXCreateSprite fails, sprite set to null
    int fontCreations = 0;            // attempts, failed ones included
    int spriteCreations = 0;
    std::vector<std::unique_ptr<FakeFont>> fonts;  // in creation order
    std::vector<std::unique_ptr<FakeSprite>> sprites;
    std::vector<D3dxCall> calls;

    int CountOf(D3dxMethod method) const;
    std::vector<D3dxCall> CallsOf(D3dxMethod method) const;
    // Fonts and sprites not yet released as often as they were created.
    int LiveObjects() const;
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
