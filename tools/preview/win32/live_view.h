#pragma once
// The editor's picture: the scene rendered with the settings as they are
// now, shown frame by frame as the hosts render it and then played in a
// loop. A newer render cancels the one in flight; until its first frame
// arrives, the last picture stays, marked as being updated.
#include <windows.h>

#include <string>

#include "preview/edit_pacing.h"
#include "preview/image.h"
#include "preview/win32/canvas.h"
#include "preview/win32/outputs.h"
#include "preview/win32/render_job.h"

namespace preview {

struct LiveView {
    HWND picture = nullptr;  // the child window it paints
    RenderTurns turns;
    RenderJob job;               // the render in flight, when turns.running
    Render playing;              // the render whose frames are shown
    FrameSource source;          // its frames, read as they come
    bool playingDone = false;    // all of its frames are there
    bool newFramesShown = true;  // the render in flight has shown a frame
    Image shown;                 // what the picture holds now
    double positionMs = 0;       // game time of the scene shown
    std::size_t shownIndex = 0;  // the frame shown
    LARGE_INTEGER lastTick{};
    std::string failure;  // why the latest render failed, or ""
    int framesDone = 0;   // of the render in flight
    int framesTotal = 0;
    // For the status: when the latest turn began, and how long it took to
    // the first frame of its render on screen.
    LARGE_INTEGER turnStart{};
    double lastChangeToFrameMs = -1;
};

// The picture's window class; register before creating it.
void RegisterPictureClass();
HWND CreatePicture(HWND parent, int id, LiveView& view);

// New settings (or scene, or size): renders them as soon as Tick may.
void RequestRender(LiveView& view);

// Starts, cancels, follows and plays renders; call it often. request is
// what to render for the latest turn. Gives true when the picture or the
// state the window shows changed.
bool TickLiveView(LiveView& view, Canvas& canvas, const RenderRequest& request);

// Whether a render is under way.
bool Updating(const LiveView& view);

// Ends the render in flight and lets the frames go.
void CloseLiveView(LiveView& view);

}  // namespace preview
