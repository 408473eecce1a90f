/*
 * Creates a window and plays an animation in it from a single loop, which handles messages,
 * renders when asked, composes the next frame when it is due and polls the settings file for a
 * save. ComposeFrame writes each frame into the Player's image and invalidates the window; the
 * paint message then stretches that image over the client area. A save that reads well only sets a
 * flag, and the next pass renders from it. The old render is replaced only once the new one has
 * rendered and opened, so a failed attempt leaves the previous animation playing.
 */
#include "preview/win32/window_player.h"

#include <windows.h>

#include <chrono>
#include <cstdio>

#include "preview/timeline.h"
#include "preview/win32/outputs.h"

namespace preview {
namespace {

constexpr const char* kTitle = "Lumora preview";

struct Player {
    HWND window = nullptr;
    // Set by WM_CLOSE and never cleared, so a close handled during a render still ends the main
    // loop at its next Pump.
    bool closed = false;
    Image shown;
};

// PlayerProc is given no Player, so it finds it here; this must be set before messages for the
// window are dispatched.
Player* thePlayer = nullptr;

// BeginPaint and EndPaint run even with no image, because they validate the window; otherwise
// WM_PAINT would keep coming. The class has no background brush, so black is filled in here until
// a first frame exists.
void Paint(HWND window, const Image& image) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    if (!image.pixels.empty()) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = image.width;
        info.bmiHeader.biHeight = -image.height;  // top row first
        info.bmiHeader.biPlanes = 1;
        // At 32 bits a row is exactly width * 4 bytes, so it needs no padding to meet the DIB's
        // four-byte row alignment.
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetStretchBltMode(dc, HALFTONE);
        StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, image.width, image.height,
                      image.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    } else {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    EndPaint(window, &paint);
}

LRESULT CALLBACK PlayerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            Paint(window, thePlayer->shown);
            return 0;
        case WM_CLOSE:
            thePlayer->closed = true;
            DestroyWindow(window);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool OpenWindow(Player& player, int width, int height) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &PlayerProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = "LumoraPreview";
    RegisterClassA(&windowClass);
    // The client area at the frame's size, as far as the screen allows.
    RECT area = {0, 0, width, height};
    // Grows the rectangle by the frame and title bar, which makes left and top negative. If
    // 640x480 becomes {-8, -31, 648, 488}, the window is created 656 by 519.
    AdjustWindowRect(&area, WS_OVERLAPPEDWINDOW, FALSE);
    player.window =
        CreateWindowA(windowClass.lpszClassName, kTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                      CW_USEDEFAULT, area.right - area.left, area.bottom - area.top, nullptr,
                      nullptr, windowClass.hInstance, nullptr);
    if (player.window == nullptr) {
        return false;
    }
    ShowWindow(player.window, SW_SHOWNORMAL);
    return true;
}

// Handles the window's messages; false once it is closed.
bool Pump(Player& player) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return !player.closed;
}

void SetTitle(Player& player, const std::string& status) {
    SetWindowTextA(player.window, (std::string(kTitle) + " - " + status).c_str());
}

}  // namespace

int PlayInWindow(Canvas& canvas, RenderRequest request, SaveWatch watch, bool iniNamed) {
    const std::string& iniPath = watch.path;
    Player player;
    thePlayer = &player;
    if (!OpenWindow(player, request.width, request.height)) {
        std::fprintf(stderr, "lumora-preview: can't open a window\n");
        return 1;
    }

    Render render;
    FrameSource source;
    std::vector<std::size_t> plan;
    bool renderWanted = true;
    std::size_t step = 0;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER due;
    QueryPerformanceCounter(&due);
    while (Pump(player)) {
        if (renderWanted) {
            // Cleared before the attempt, so a failed render is not retried until another save.
            renderWanted = false;
            SetTitle(player, "rendering...");
            Render next;
            RenderFailure failure = RenderFailure::kNone;
            std::string whyNot;
            const bool rendered = RunRender(
                request,
                [&](int done, int total) {
                    // Keeps the window painting and responsive while RunRender holds up the main
                    // loop.
                    Pump(player);
                    SetTitle(player,
                             "rendering " + std::to_string(done) + "/" + std::to_string(total));
                },
                next, failure, whyNot);
            FrameSource nextSource;
            if (rendered && OpenFrameSource(canvas, next, nextSource, whyNot)) {
                // On the first pass both are still default-constructed, so closing and removing
                // must accept that.
                CloseFrameSource(source);
                RemoveRender(render);
                render = next;
                source = nextSource;
                // next ends with this block, so the source is pointed at the copy that outlives
                // it.
                source.render = &render;
                plan = PlanAnimation(source.clocks);
                step = 0;
                // Restarts the clock, or the time spent rendering would count as overdue frames
                // and be rushed through.
                QueryPerformanceCounter(&due);
                SetTitle(player, iniPath);
                std::printf(
                    "playing in a window; save %s to play it again with the changes "
                    "(close the window to stop)\n",
                    iniPath.c_str());
                std::fflush(stdout);
            } else {
                CloseFrameSource(nextSource);
                RemoveRender(next);
                std::fprintf(stderr, "lumora-preview: %s\n", whyNot.c_str());
                SetTitle(player, "failed: " + whyNot);
            }
        }
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        // The empty check also guards plan[step] and the modulo below when no render has succeeded
        // yet.
        if (!plan.empty() && now.QuadPart >= due.QuadPart) {
            ComposeFrame(source, plan[step], player.shown);
            InvalidateRect(player.window, nullptr, FALSE);
            // Advances from the previous due time, not from now, so a late frame doesn't slow the
            // average rate.
            due.QuadPart += frequency.QuadPart / kFramesPerSecond;
            step = (step + 1) % plan.size();
        }
        if (SaveSettled(watch, std::chrono::steady_clock::now())) {
            std::string whyNot;
            if (ReadSettingsText(iniPath, iniNamed, request.settings, whyNot)) {
                renderWanted = true;
            } else {
                std::fprintf(stderr, "lumora-preview: %s; waiting for the next save\n",
                             whyNot.c_str());
                SetTitle(player, "failed: " + whyNot);
            }
        }
        Sleep(5);
    }
    CloseFrameSource(source);
    RemoveRender(render);
    thePlayer = nullptr;
    return 0;
}

}  // namespace preview
