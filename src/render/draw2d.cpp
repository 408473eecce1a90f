/*
 * Sets up Direct3D 9's fixed-function pipeline for flat coloured quads and draws them.
 * SetupOverlayRenderState has to run before FillRect, which sets nothing but the vertex format and
 * otherwise relies on the blending, stage and shader state left on the device. Neither function
 * saves or restores what it overwrites.
 */
#include "render/draw2d.h"

namespace lumora {

void SetupOverlayRenderState(IDirect3DDevice9* device) {
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);

    // The game may leave textures bound on any stage; a disabled stage ends
    // the cascade, so stage 0 alone decides below.
    for (DWORD stage = 0; stage < 4; ++stage) {
        device->SetTexture(stage, nullptr);
        device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    // Has to follow the loop, which disabled stage 0 as well. Selecting argument 1 passes the
    // vertex diffuse through, so the alpha byte of a FillRect colour becomes the source alpha of
    // the blend.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);

    device->SetPixelShader(nullptr);
    device->SetVertexShader(nullptr);
}

void FillRect(IDirect3DDevice9* device, float x, float y, float width, float height,
              D3DCOLOR color) {
    const float right = x + width;
    const float bottom = y + height;
    // Triangle-strip order: top-left, top-right, bottom-left, bottom-right.
    const ScreenVertex vertices[4] = {
        {x, y, 0.0f, 1.0f, color},
        {right, y, 0.0f, 1.0f, color},
        {x, bottom, 0.0f, 1.0f, color},
        {right, bottom, 0.0f, 1.0f, color},
    };
    device->SetFVF(kScreenVertexFvf);
    // Four strip vertices make two triangles. The vertices are read during the call, so an array
    // on the stack is enough.
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(ScreenVertex));
}

}  // namespace lumora
