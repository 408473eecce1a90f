#pragma once
// The simulated host's own drawing: a hidden window with a real Direct3D 9
// device, a flat world of sky, ground, pedestrians and vehicles, and frames
// read back from the render target.
#include <cstdint>
#include <string>
#include <vector>

#include <d3d9.h>

#include "scene.h"

namespace simhost {

struct Renderer {
    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DSurface9* readback = nullptr;
    D3DPRESENT_PARAMETERS presentParameters = {};
    int width = 0;
    int height = 0;
};

bool CreateRenderer(Renderer& renderer, int width, int height, std::string& whyNot);

// Releases what CreateRenderer made (a device that others still hold lives on
// for them) and leaves an empty Renderer. A host process doesn't need to: it
// ends with its device (host_exit.h). The preview's own canvas does.
void DestroyRenderer(Renderer& renderer);

// BeginScene, clear to the sky and draw the world.
void DrawWorld(Renderer& renderer, const Scene& scene);

// Resets the device with the parameters it was created with, as the game does
// after a display mode change. Fails while default-pool resources are alive.
HRESULT ResetDevice(Renderer& renderer);

// EndScene; copies the frame into pixels (0xAARRGGBB, row by row); Present.
void FinishFrame(Renderer& renderer, std::vector<std::uint32_t>& pixels);

}  // namespace simhost
