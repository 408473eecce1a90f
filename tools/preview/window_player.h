#pragma once
// The preview on Windows without --out: a window that plays the scene in a
// loop in real time, and renders it again and starts over whenever the
// settings file is saved.
#include <string>

#include "canvas.h"
#include "render_job.h"

namespace preview {

// Returns the exit code once the window is closed.
int PlayInWindow(Canvas& canvas, RenderRequest request, const std::string& iniPath, bool iniGiven);

}  // namespace preview
