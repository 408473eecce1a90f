/*
 * Plays a rendered scene in a child window and swaps in a newer render as soon as that one has
 * frames to show. RequestRender only marks a new turn; the work happens in TickLiveView, which has
 * to be called again and again: it starts or cancels the render, polls it, moves playback on and
 * invalidates the window. Painting changes nothing and draws what the last tick left in the
 * LiveView. RegisterPictureClass comes before CreatePicture, and CloseLiveView ends the render and
 * the playback.
 */
#include "preview/win32/live_view.h"

#include <algorithm>

#include "preview/timeline.h"

namespace preview {
namespace {

constexpr const char* kPictureClass = "LumoraPicture";
constexpr COLORREF kGround = RGB(0x15, 0x17, 0x1A);

// Holds the pointer CreatePicture stores after the window exists, so it is null for messages sent
// during creation; only painting uses it.
LiveView* ViewOf(HWND window) {
    return reinterpret_cast<LiveView*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

double MsBetween(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now;
}

// The largest rectangle of the image's shape inside area, centred.
RECT Fit(const RECT& area, int width, int height) {
    const int areaWidth = area.right - area.left;
    const int areaHeight = area.bottom - area.top;
    int w = areaWidth;
    // Full width is tried first, then full height if that is too tall. An image of 1920 x 1080 in
    // an area of 800 x 600 gives h = 450 and y = 75; in 800 x 300, 450 is too tall, so h = 300, w
    // = 533 and x = 133. The products are taken as long long so they can't overflow an int, and a
    // zero size gives an empty rectangle instead of a division by zero.
    int h = width > 0 ? static_cast<int>(static_cast<long long>(areaWidth) * height / width) : 0;
    if (h > areaHeight) {
        h = areaHeight;
        w = height > 0 ? static_cast<int>(static_cast<long long>(areaHeight) * width / height) : 0;
    }
    const int x = area.left + (areaWidth - w) / 2;
    const int y = area.top + (areaHeight - h) / 2;
    return RECT{x, y, x + w, y + h};
}

void DrawImage(HDC dc, const RECT& client, const Image& image) {
    const RECT fit = Fit(client, image.width, image.height);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -image.height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetStretchBltMode(dc, HALFTONE);
    // GDI asks for the brush origin to be set again after HALFTONE is chosen, or brushes can come
    // out misaligned.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchDIBits(dc, fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top, 0, 0,
                  image.width, image.height, image.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

// A small label in the top right corner: the picture is being updated.
void DrawUpdatingMark(HDC dc, const RECT& client) {
    const char* const text = "updating...";
    SIZE size;
    GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
    // The box is the text plus one pad on each side, set one pad in from the corner: text of 60 x
    // 15 gives pad 5 and a box of 70 x 25.
    const int pad = size.cy / 3;
    RECT box = {client.right - size.cx - 3 * pad, client.top + pad, client.right - pad,
                client.top + size.cy + 3 * pad};
    HBRUSH brush = CreateSolidBrush(RGB(0xF0, 0xB0, 0x30));
    FillRect(dc, &box, brush);
    DeleteObject(brush);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    DrawTextA(dc, text, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void DrawMessage(HDC dc, const RECT& client, const std::string& text) {
    RECT box = client;
    InflateRect(&box, -16, -16);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xE0, 0xE0, 0xE0));
    DrawTextA(dc, text.c_str(), -1, &box, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
}

void PaintPicture(HWND window, HDC target) {
    const LiveView& view = *ViewOf(window);
    RECT client;
    GetClientRect(window, &client);
    // Drawn off screen first, so the picture doesn't flicker at 30 frames a second.
    HDC dc = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, client.right, client.bottom);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    // The font is borrowed from the parent, so it is put back below but not deleted.
    HGDIOBJ oldFont = SelectObject(
        dc, reinterpret_cast<HFONT>(SendMessageA(GetParent(window), WM_GETFONT, 0, 0)));
    HBRUSH ground = CreateSolidBrush(kGround);
    FillRect(dc, &client, ground);
    DeleteObject(ground);
    // A picture wins over a failure: when a later render fails, the frames already playing stay on
    // screen and the message isn't drawn.
    if (!view.shown.pixels.empty()) {
        DrawImage(dc, client, view.shown);
    } else if (!view.failure.empty()) {
        DrawMessage(dc, client, "The scene can't play: " + view.failure);
    } else {
        DrawMessage(dc, client, "Rendering the scene...");
    }
    if (Updating(view)) {
        DrawUpdatingMark(dc, client);
    }
    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    // The old objects go back first, because a bitmap can't be deleted while it is selected into a
    // device context.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            PaintPicture(window, dc);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_PRINTCLIENT:
            PaintPicture(window, reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_ERASEBKGND:
            // Says the background is done: PaintPicture covers the whole client area, and an erase
            // before it would flicker.
            return 1;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// The render in flight's frames become the ones played.
void PlayTheNewRender(LiveView& view, Canvas& canvas) {
    // The source still follows the old render, so it is closed before that render is removed.
    CloseFrameSource(view.source);
    RemoveRender(view.playing);
    view.playing = view.job.render;
    view.job.render.workDir.clear();  // the folder is the played render's now
    FollowFrames(canvas, view.playing, view.source);
    view.playingDone = false;
    view.positionMs = 0;
    // With no picture, Play can't take its "same frame" exit and composes the new render's first
    // frame, even if its index equals the old one.
    view.shown = Image{};
    view.newFramesShown = true;
}

void StartLatest(LiveView& view, const RenderRequest& request) {
    RenderStarted(view.turns);
    RenderFailure failure = RenderFailure::kNone;
    std::string whyNot;
    view.newFramesShown = false;
    if (!StartRender(request, view.job, failure, whyNot)) {
        // Undoes the RenderStarted above, so the turns don't count a render that never ran.
        CancelRender(view.job);
        RenderEnded(view.turns);
        view.failure = whyNot;
    }
}

// Whether the render in flight has a frame of every variant yet.
bool HasFirstFrame(const RenderJob& job) {
    for (const HostRun& run : job.runs) {
        if (run.index.entries.empty()) return false;
    }
    // A job without runs has no frame to show, though the loop above finds nothing missing.
    return !job.runs.empty();
}

void FollowTheJob(LiveView& view, Canvas& canvas) {
    int done = 0;
    int total = 0;
    RenderFailure failure = RenderFailure::kNone;
    std::string whyNot;
    const RenderState state = PollRender(view.job, 0, done, total, failure, whyNot);
    view.framesDone = done;
    view.framesTotal = total;
    // A render that fails before this point never replaces the one playing, which goes on from its
    // own folder.
    if (!view.newFramesShown && (state == RenderState::Done || HasFirstFrame(view.job))) {
        PlayTheNewRender(view, canvas);
        // Negative means not measured yet; Play fills it in when the first new frame is composed,
        // counting from RequestRender.
        view.lastChangeToFrameMs = -1;
    }
    if (state == RenderState::Running) {
        return;
    }
    RenderEnded(view.turns);
    view.playingDone = true;
    view.failure = state == RenderState::Failed ? whyNot : std::string();
    CancelRender(view.job);  // its folder, unless it is being played
}

// Moves the scene on by the time since the last tick; true when the frame
// to show changed.
bool Play(LiveView& view) {
    const LARGE_INTEGER now = Now();
    const double elapsed = view.lastTick.QuadPart != 0 ? MsBetween(view.lastTick, now) : 0;
    // Set even when there are no frames yet, so the time spent waiting for the first one isn't
    // added to the position later.
    view.lastTick = now;
    const std::size_t before = view.source.count;
    const std::size_t count = view.playing.variants.empty() ? 0 : RefreshFrameSource(view.source);
    if (count == 0) {
        return false;
    }
    const double first = view.source.clocks[0];
    const double last = view.source.clocks[count - 1] - first;
    view.positionMs += elapsed;
    // The last frame keeps its own duration before anything happens: with last = 1000 at 30 frames
    // a second, the limit is 1033.3 ms. Holding the position at last during a render keeps it from
    // running ahead and skipping the frames that arrive next.
    if (view.positionMs > last + 1000.0 / kFramesPerSecond) {
        // Rendered to the end: start over; still rendering: wait at the newest frame.
        view.positionMs = view.playingDone ? 0 : last;
    }
    // Finds the newest frame whose clock isn't past the position, which needs ascending clocks.
    // With clocks 5000, 5033 and 5066 and a position of 40, the first clock above 5040 is 5066, so
    // index 1 is shown. The position is never negative, so the first frame always qualifies and
    // the index can't drop below 0.
    const auto later = std::upper_bound(view.source.clocks.begin(), view.source.clocks.end(),
                                        static_cast<std::uint32_t>(first + view.positionMs));
    const std::size_t index = static_cast<std::size_t>(later - view.source.clocks.begin()) - 1;
    if (!view.shown.pixels.empty() && before == count && index == view.shownIndex) {
        return false;
    }
    if (!ComposeFrame(view.source, index, view.shown)) {
        return false;
    }
    if (view.lastChangeToFrameMs < 0) {
        view.lastChangeToFrameMs = MsBetween(view.turnStart, now);
    }
    view.shownIndex = index;
    return true;
}

}  // namespace

void RegisterPictureClass() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &PictureProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kPictureClass;
    RegisterClassA(&windowClass);
}

HWND CreatePicture(HWND parent, int id, LiveView& view) {
    view.picture = CreateWindowExA(0, kPictureClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleA(nullptr), nullptr);
    // The window keeps this address, so the view must not move or be destroyed while the window
    // can still paint.
    SetWindowLongPtrA(view.picture, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&view));
    return view.picture;
}

void RequestRender(LiveView& view) {
    NewTurn(view.turns);
    view.turnStart = Now();
}

bool TickLiveView(LiveView& view, Canvas& canvas, const RenderRequest& request) {
    bool changed = false;
    switch (NextRenderAction(view.turns)) {
        case RenderAction::None:
            break;
        case RenderAction::CancelThenStart:
            CancelRender(view.job);
            RenderEnded(view.turns);
            // If the cancelled render is the one playing, no more frames will come, so playback
            // has to loop instead of waiting at the newest frame.
            view.playingDone = true;
            [[fallthrough]];
        case RenderAction::Start:
            view.failure.clear();
            StartLatest(view, request);
            changed = true;
            break;
    }
    if (view.turns.running != 0) {
        FollowTheJob(view, canvas);
        // True on the tick the render ends, so the updating mark is wiped even if the frame stays
        // the same.
        changed = changed || !Updating(view);
    }
    if (Play(view)) {
        InvalidateRect(view.picture, nullptr, FALSE);
        changed = true;
    } else if (changed) {
        InvalidateRect(view.picture, nullptr, FALSE);
    }
    return changed;
}

bool Updating(const LiveView& view) { return view.turns.running != 0; }

void CloseLiveView(LiveView& view) {
    // The job goes first, then the source, then the render the source was reading. A folder
    // already handed to the played render is no longer the job's, so it is left to RemoveRender.
    CancelRender(view.job);
    CloseFrameSource(view.source);
    RemoveRender(view.playing);
}

}  // namespace preview
