/*
 * Draws a simple world as coloured quads already in screen coordinates, and hands back each
 * frame's pixels. DrawWorld opens the Direct3D scene and FinishFrame closes it, so whatever else
 * belongs in the frame is drawn between the two. No depth test is used: later quads cover earlier
 * ones, which is why the drawing order runs from far to near. World points go through
 * ProjectToScreen, and a shape with a point it rejects is left out. CreateRenderer has to succeed
 * before the rest can be used.
 */
#include "renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace simhost {
namespace {

// The field order has to match kWorldFvf: position with rhw, then the diffuse colour.
struct WorldVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};

// XYZRHW marks the vertices as already transformed, so the device takes x and y as pixels.
constexpr DWORD kWorldFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

void DrawQuad(IDirect3DDevice9* device, float left, float top, float right, float bottom,
              D3DCOLOR color) {
    // Strip order: the two triangles share the top right and bottom left corners. An rhw of 1
    // means no perspective.
    const WorldVertex quad[4] = {
        {left, top, 0.0f, 1.0f, color},
        {right, top, 0.0f, 1.0f, color},
        {left, bottom, 0.0f, 1.0f, color},
        {right, bottom, 0.0f, 1.0f, color},
    };
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(WorldVertex));
}

// A thing standing in the world, drawn as boxes facing the camera.
struct Figure {
    // From the projection of base; the larger, the farther away, and the earlier it is drawn.
    float depth;
    Point3 base;  // the point on the ground under its middle
    bool person;
    D3DCOLOR color;
};

// Draws a box of width x height metres standing at base, lifted by lift metres.
void DrawBox(IDirect3DDevice9* device, const Point3& base, float lift, float width, float height,
             D3DCOLOR color) {
    Point3 bottom;
    Point3 top;
    // Only the middle line of the box is projected. If either end of it can't be, the whole box is
    // left out.
    if (!ProjectToScreen(Point3{base.x, base.y, base.z + lift}, bottom) ||
        !ProjectToScreen(Point3{base.x, base.y, base.z + lift + height}, top)) {
        return;
    }
    // Pixels per metre come from the box's own height on screen, so height must not be 0. Legs 0.9
    // m tall that span 90 pixels give 100 pixels to the metre: 0.42 m wide becomes 42 pixels, 21
    // on each side.
    const float halfWidth = (bottom.y - top.y) * width / height * 0.5f;
    DrawQuad(device, bottom.x - halfWidth, top.y, bottom.x + halfWidth, bottom.y, color);
}

void DrawFigure(IDirect3DDevice9* device, const Figure& figure) {
    if (figure.person) {
        DrawBox(device, figure.base, 0.0f, 0.42f, 0.9f, 0xFF2E3A55);    // legs
        DrawBox(device, figure.base, 0.9f, 0.55f, 0.6f, figure.color);  // body
        DrawBox(device, figure.base, 1.52f, 0.24f, 0.26f, 0xFFD9A77F);  // head
    } else {
        // The body spans 0.25 to 1.0 m and the wheels 0 to 0.3 m, so the wheels, drawn last, cover
        // the body's lowest 5 cm.
        DrawBox(device, figure.base, 0.25f, 4.2f, 0.75f, figure.color);  // body
        DrawBox(device, figure.base, 1.0f, 2.4f, 0.5f, 0xFF2B3440);      // cabin
        DrawBox(device, figure.base, 0.0f, 3.2f, 0.3f, 0xFF161616);      // wheels
    }
}

// Any four points on screen, in strip order, each with its own colour.
void DrawShadedQuad(IDirect3DDevice9* device, const Point3 (&corners)[4],
                    const D3DCOLOR (&colors)[4]) {
    WorldVertex quad[4];
    for (int i = 0; i < 4; ++i) {
        // The projected depth is dropped, as nothing tests it.
        quad[i] = WorldVertex{corners[i].x, corners[i].y, 0.0f, 1.0f, colors[i]};
    }
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(WorldVertex));
}

void DrawGradient(IDirect3DDevice9* device, float top, float bottom, float width, D3DCOLOR upper,
                  D3DCOLOR lower) {
    DrawShadedQuad(device, {{0, top, 0}, {width, top, 0}, {0, bottom, 0}, {width, bottom, 0}},
                   {upper, upper, lower, lower});
}

// A flat strip on the ground from x0 to x1 across, y0 to y1 along the world's
// y axis; skipped where it reaches behind the camera.
void DrawGroundStrip(IDirect3DDevice9* device, float x0, float x1, float y0, float y1,
                     D3DCOLOR color) {
    Point3 corners[4];
    // Far corners first, then near ones, to give the strip its order. All lie at height 0.
    const Point3 world[4] = {{x0, y1, 0}, {x1, y1, 0}, {x0, y0, 0}, {x1, y0, 0}};
    for (int i = 0; i < 4; ++i) {
        if (!ProjectToScreen(world[i], corners[i])) {
            return;
        }
    }
    DrawShadedQuad(device, corners, {color, color, color, color});
}

// A street running away from the camera along +y, with pavements, and a
// skyline of blocks behind it: enough of a place to judge the overlay in.
void DrawScenery(IDirect3DDevice9* device, const Scene& scene) {
    const float width = static_cast<float>(scene.width);
    const float height = static_cast<float>(scene.height);
    const float horizon = height * 0.5f;
    // Together the two gradients fill the screen, so with scenery on, the scene's own sky and
    // ground colours don't show.
    DrawGradient(device, 0.0f, horizon, width, 0xFF3F6E9E, 0xFFB9D0E0);
    DrawGradient(device, horizon, height, width, 0xFF6B7A58, 0xFF46563A);

    struct Block {
        float x, y, width, height;
        D3DCOLOR color;
    };
    static const Block kSkyline[] = {
        {-95, 170, 30, 46, 0xFF7D8BA0}, {-60, 190, 24, 70, 0xFF8A96A8},
        {-30, 210, 20, 38, 0xFF76849A}, {25, 200, 26, 58, 0xFF8693A6},
        {60, 180, 34, 40, 0xFF7A889D},  {100, 160, 28, 64, 0xFF8390A4},
        {-48, 95, 18, 22, 0xFF9A8777},  {-30, 70, 12, 14, 0xFFA58E78},
        {32, 80, 16, 18, 0xFF8E7E72},   {52, 105, 22, 28, 0xFF98866F},
    };
    // The table is const, so pointers to it are sorted instead. Descending y stands for distance
    // because the view runs along +y: the block at 210 comes first and the one at 70 last.
    std::vector<const Block*> blocks;
    for (const Block& block : kSkyline) blocks.push_back(&block);
    std::sort(blocks.begin(), blocks.end(),
              [](const Block* a, const Block* b) { return a->y > b->y; });
    for (const Block* block : blocks) {
        DrawBox(device, Point3{block->x, block->y, 0.0f}, 0.0f, block->width, block->height,
                block->color);
    }

    // Starting 1 m ahead keeps the near corners in front of a camera that looks along +y; a strip
    // with one corner behind it would vanish whole.
    const float nearY = scene.camera.position.y + 1.0f;
    const float farY = scene.camera.position.y + 400.0f;
    DrawGroundStrip(device, -9.0f, 9.0f, nearY, farY, 0xFF9A9890);  // pavements
    // Painted over the middle of the wider strip, which leaves 3 m of pavement on either side.
    DrawGroundStrip(device, -6.0f, 6.0f, nearY, farY, 0xFF4A4C50);  // road
    // Dashes start at multiples of 6 in world coordinates, so they stay put on the road as the
    // camera moves. With nearY at 7 the first one starts at 12. Each is 3 m long with a 3 m gap
    // after it.
    for (float y = std::ceil(nearY / 6.0f) * 6.0f; y < farY; y += 6.0f) {
        DrawGroundStrip(device, -0.1f, 0.1f, y, y + 3.0f, 0xFFE0DCCB);  // centre line
    }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

// On failure whyNot names the step, and what was made so far stays in renderer, where
// DestroyRenderer can release it.
bool CreateRenderer(Renderer& renderer, int width, int height, std::string& whyNot) {
    renderer.width = width;
    renderer.height = height;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "LumoraSimulatedHost";
    // The result isn't needed: a second renderer in the process finds the class registered
    // already, and CreateWindowA shows whether it can be used.
    RegisterClassA(&windowClass);
    // Without WS_VISIBLE the window stays hidden. Its size includes the frame, so the back buffer
    // gets its own size below.
    renderer.window =
        CreateWindowA(windowClass.lpszClassName, "Lumora simulated host", WS_OVERLAPPEDWINDOW, 0, 0,
                      width, height, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (renderer.window == nullptr) {
        whyNot = "no window";
        return false;
    }
    renderer.d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (renderer.d3d == nullptr) {
        whyNot = "Direct3DCreate9 failed";
        return false;
    }
    D3DPRESENT_PARAMETERS present = {};
    present.Windowed = TRUE;
    present.SwapEffect = D3DSWAPEFFECT_DISCARD;
    present.BackBufferFormat = D3DFMT_X8R8G8B8;
    present.BackBufferWidth = static_cast<UINT>(width);
    present.BackBufferHeight = static_cast<UINT>(height);
    present.hDeviceWindow = renderer.window;
    // Present doesn't wait for the display's refresh, so frames run as fast as they can be drawn.
    present.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    // Saved before CreateDevice, which may write to the structure it is given.
    renderer.presentParameters = present;
    // Without D3DCREATE_FPU_PRESERVE, Direct3D 9 would switch the thread's x87 unit to single
    // precision, which changes double arithmetic in the whole thread.
    const HRESULT created = renderer.d3d->CreateDevice(
        D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, renderer.window,
        D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, &present, &renderer.device);
    if (FAILED(created) || renderer.device == nullptr) {
        whyNot = "CreateDevice failed";
        return false;
    }
    // GetRenderTargetData needs a system-memory surface of the same size and format as the back
    // buffer. That pool also survives a device reset, so the surface needn't be made again.
    if (FAILED(renderer.device->CreateOffscreenPlainSurface(
            static_cast<UINT>(width), static_cast<UINT>(height), D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
            &renderer.readback, nullptr))) {
        whyNot = "no read-back surface";
        return false;
    }
    return true;
}

void DestroyRenderer(Renderer& renderer) {
    // Released in the reverse order of creation. The null checks let it take a renderer that was
    // only partly made.
    if (renderer.readback != nullptr) renderer.readback->Release();
    if (renderer.device != nullptr) renderer.device->Release();
    if (renderer.d3d != nullptr) renderer.d3d->Release();
    if (renderer.window != nullptr) DestroyWindow(renderer.window);
    renderer = Renderer{};
}

HRESULT ResetDevice(Renderer& renderer) {
    // Reset may write to its argument too, so it gets a copy and the saved parameters stay as they
    // were.
    D3DPRESENT_PARAMETERS present = renderer.presentParameters;
    return renderer.device->Reset(&present);
}

void DrawWorld(Renderer& renderer, const Scene& scene) {
    IDirect3DDevice9* device = renderer.device;
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, scene.skyColor, 1.0f, 0);
    // Set again for each frame, since other code drawing on the same device can leave its own
    // states behind.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTexture(0, nullptr);
    device->SetFVF(kWorldFvf);

    // The horizon of a level camera lies across the middle of the screen.
    const float horizon = static_cast<float>(scene.height) * 0.5f;
    DrawQuad(device, 0.0f, horizon, static_cast<float>(scene.width),
             static_cast<float>(scene.height), scene.groundColor);
    if (scene.scenery) {
        DrawScenery(device, scene);
    }
    // Sky, ground and scenery are drawn even so; only people and vehicles are left out.
    if (!scene.drawWorld) {
        return;
    }

    std::vector<Figure> figures;
    // Leaves out figures whose ground point can't be projected, and keeps the depth of the rest
    // for sorting.
    auto add = [&](const Point3& base, bool person, D3DCOLOR color) {
        Point3 screen;
        if (ProjectToScreen(base, screen)) {
            figures.push_back(Figure{screen.z, base, person, color});
        }
    };
    for (const PedState& ped : scene.peds) {
        // Peds stand with their position at the pelvis, 1 m above their feet.
        const D3DCOLOR color = ped.health > 0.0f ? 0xFFB0483A : 0xFF4A2A26;
        add(Point3{ped.position.x, ped.position.y, ped.position.z - 1.0f}, true, color);
    }
    for (const VehicleState& vehicle : scene.vehicles) {
        // Vehicles' positions are at their middle, 0.5 m above the ground.
        add(Point3{vehicle.position.x, vehicle.position.y, vehicle.position.z - 0.5f}, false,
            0xFF6F7F94);
    }
    // Far things first, so nearer ones cover them.
    std::sort(figures.begin(), figures.end(),
              [](const Figure& a, const Figure& b) { return a.depth > b.depth; });
    for (const Figure& figure : figures) {
        DrawFigure(device, figure);
    }
}

void FinishFrame(Renderer& renderer, std::vector<std::uint32_t>& pixels) {
    IDirect3DDevice9* device = renderer.device;
    device->EndScene();
    // Zeroed first, so that a failed read-back gives a blank frame of the right size and not the
    // previous picture.
    pixels.assign(static_cast<std::size_t>(renderer.width) * renderer.height, 0);
    IDirect3DSurface9* backBuffer = nullptr;
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
        if (SUCCEEDED(device->GetRenderTargetData(backBuffer, renderer.readback))) {
            D3DLOCKED_RECT locked = {};
            if (SUCCEEDED(renderer.readback->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
                for (int y = 0; y < renderer.height; ++y) {
                    // Pitch is in bytes and may be more than width * 4, so rows are copied one at
                    // a time.
                    const auto* row = static_cast<const std::uint8_t*>(locked.pBits) +
                                      static_cast<std::size_t>(y) * locked.Pitch;
                    std::memcpy(&pixels[static_cast<std::size_t>(y) * renderer.width], row,
                                static_cast<std::size_t>(renderer.width) * 4);
                }
                renderer.readback->UnlockRect();
            }
        }
        // GetBackBuffer added a reference; if it were kept, a later Reset would fail.
        backBuffer->Release();
    }
    // The back buffer's contents are undefined after Present: read them first.
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

}  // namespace simhost
