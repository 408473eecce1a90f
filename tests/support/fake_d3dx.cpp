#include "support/fake_d3dx.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "popups/popup_text.h"

namespace lumora::test {
namespace {

constexpr std::size_t kReservedCalls = 4096;

D3dxCall Call(D3dxMethod method, const void* object) {
    D3dxCall call;
    call.method = method;
    call.object = object;
    return call;
}

void Record(const D3dxCall& call) { FakeD3dx().calls.push_back(call); }

}  // namespace

FakeD3dxState& FakeD3dx() {
    static FakeD3dxState state;
    return state;
}

void FakeD3dxScope::Reset() {
    // The plug-in's objects are about to be freed: it must not keep them.
    PopupFont = nullptr;
    VehiclePopupFont = nullptr;
    PopupSprite = nullptr;
    PopupFontKey = PopupFontParams{};
    PopupObjectsLost = false;
    FakeD3dxState& state = FakeD3dx();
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

ULONG FakeFont::Release() {
    Record(Call(D3dxMethod::FontRelease, this));
    references = std::max(references - 1, 0);
    return static_cast<ULONG>(references);
}

INT FakeFont::DrawTextA(ID3DXSprite* sprite, const char* text, INT count, RECT* rect, DWORD format,
                        D3DCOLOR color) {
    D3dxCall call = Call(D3dxMethod::FontDrawText, this);
    call.sprite = sprite;
    if (text != nullptr) {
        const std::size_t length = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
        std::memcpy(call.text.data(), text, std::min(length, call.text.size() - 1));
    }
    call.count = count;
    if (rect != nullptr) {
        call.rect = *rect;
    }
    call.format = format;
    call.color = color;
    Record(call);
    return creation.height;
}

HRESULT FakeFont::OnLostDevice() {
    Record(Call(D3dxMethod::FontOnLostDevice, this));
    return D3D_OK;
}

HRESULT FakeFont::OnResetDevice() {
    Record(Call(D3dxMethod::FontOnResetDevice, this));
    return D3D_OK;
}

ULONG FakeSprite::Release() {
    Record(Call(D3dxMethod::SpriteRelease, this));
    references = std::max(references - 1, 0);
    return static_cast<ULONG>(references);
}

HRESULT FakeSprite::SetTransform(const D3DXMATRIX* transform) {
    D3dxCall call = Call(D3dxMethod::SpriteSetTransform, this);
    if (transform != nullptr) {
        call.transform = *transform;
    }
    Record(call);
    return D3D_OK;
}

HRESULT FakeSprite::Begin(DWORD flags) {
    D3dxCall call = Call(D3dxMethod::SpriteBegin, this);
    call.flags = flags;
    Record(call);
    return D3D_OK;
}

HRESULT FakeSprite::End() {
    Record(Call(D3dxMethod::SpriteEnd, this));
    return D3D_OK;
}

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
    if (state.failFontCreation) {
        return E_FAIL;
    }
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
    state.fonts.push_back(std::make_unique<FakeFont>(std::move(creation)));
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
    state.sprites.push_back(std::make_unique<FakeSprite>(device));
    *sprite = state.sprites.back().get();
    return D3D_OK;
}
