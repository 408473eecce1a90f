#pragma once
// The preview on Windows without --out: a window that plays the scene in a
// loop in real time, and renders it again and starts over whenever the
// settings file is saved.
#include <string>

#include "preview/player_files.h"
#include "preview/win32/canvas.h"
#include "preview/win32/render_job.h"

namespace preview {

// Plays request, whose settings were read from watch's file (named by the
// player or not); returns the exit code once the window is closed.
int PlayInWindow(Canvas& canvas, RenderRequest request, SaveWatch watch, bool iniNamed);

}  // namespace preview
