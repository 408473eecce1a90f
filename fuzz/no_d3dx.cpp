// The popup code links against D3DX, which the native build lacks; the fuzz
// targets never draw, so creating a font or sprite simply fails here.
#include "platform/d3d.h"

HRESULT D3DXCreateFontA(IDirect3DDevice9*, INT, UINT, UINT, UINT, BOOL, DWORD, DWORD, DWORD, DWORD,
                        const char*, ID3DXFont** font) {
    *font = nullptr;
    return E_FAIL;
}

HRESULT D3DXCreateSprite(IDirect3DDevice9*, ID3DXSprite** sprite) {
    *sprite = nullptr;
    return E_FAIL;
}
