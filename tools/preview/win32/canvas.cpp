/*
 * Draws a label by rendering text into a surface of its own and reading the pixels back into an
 * Image. OpenCanvas must succeed before DrawLabel is called. The font is made when a label first
 * needs it, kept for labels of the same height, and released by CloseCanvas together with the
 * device. A failed step in drawing isn't reported: the caller gets the plain ground without text.
 */
#include "preview/win32/canvas.h"

#include <d3dx9.h>

#include <cstring>

namespace preview {
namespace {

constexpr D3DCOLOR kLabelGround = 0xFF1C1F24;
constexpr D3DCOLOR kLabelText = 0xFFF2F2F2;

// Row by row, because a locked surface's rows are Pitch bytes apart, which can be more than width
// * 4.
void CopyOut(const D3DLOCKED_RECT& locked, Image& image) {
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(&image.pixels[static_cast<std::size_t>(y) * image.width],
                    static_cast<const std::uint8_t*>(locked.pBits) +
                        static_cast<std::size_t>(y) * locked.Pitch,
                    static_cast<std::size_t>(image.width) * 4);
    }
}

bool UseFont(Canvas& canvas, int height) {
    if (canvas.font != nullptr && canvas.fontHeight == height) {
        return true;
    }
    if (canvas.font != nullptr) {
        canvas.font->Release();
        canvas.font = nullptr;
    }
    canvas.fontHeight = height;
    return SUCCEEDED(D3DXCreateFontA(canvas.renderer.device, height, 0, FW_BOLD, 1, FALSE,
                                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                                     DEFAULT_PITCH | FF_SWISS, "Arial", &canvas.font));
}

}  // namespace

bool OpenCanvas(Canvas& canvas, std::string& whyNot) {
    // Labels are drawn into targets of their own size, so the renderer's can be small.
    return simhost::CreateRenderer(canvas.renderer, 64, 64, whyNot);
}

void CloseCanvas(Canvas& canvas) {
    if (canvas.font != nullptr) {
        // The font was made on the device, so it goes first.
        canvas.font->Release();
        canvas.font = nullptr;
    }
    simhost::DestroyRenderer(canvas.renderer);
}

Image DrawLabel(Canvas& canvas, const std::string& text, int width, int height) {
    Image label = MakeImage(width, height, kLabelGround);
    IDirect3DDevice9* device = canvas.renderer.device;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* copy = nullptr;
    IDirect3DSurface9* previous = nullptr;
    // The chain stops at the first failure and leaves the later pointers null, which the release
    // loop below allows for.
    const bool ready =
        UseFont(canvas, height * 2 / 3) &&
        SUCCEEDED(device->CreateRenderTarget(width, height, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0,
                                             FALSE, &target, nullptr)) &&
        SUCCEEDED(device->CreateOffscreenPlainSurface(width, height, D3DFMT_X8R8G8B8,
                                                      D3DPOOL_SYSTEMMEM, &copy, nullptr)) &&
        SUCCEEDED(device->GetRenderTarget(0, &previous));
    if (ready) {
        device->SetRenderTarget(0, target);
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kLabelGround, 1.0f, 0);
        RECT area = {4, 0, width - 4, height};
        canvas.font->DrawTextA(nullptr, text.c_str(), -1, &area,
                               DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS,
                               kLabelText);
        device->EndScene();
        // The device gets its own target back before the label's is released.
        device->SetRenderTarget(0, previous);
        D3DLOCKED_RECT locked = {};
        // The target was made without the right to lock it, so its pixels go through a copy in
        // system memory.
        if (SUCCEEDED(device->GetRenderTargetData(target, copy)) &&
            SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            CopyOut(locked, label);
            copy->UnlockRect();
        }
    }
    for (IDirect3DSurface9* surface : {target, copy, previous}) {
        if (surface != nullptr) surface->Release();
    }
    return label;
}

}  // namespace preview
