#pragma once
// From a render's frames to what the player looks at: the frames composed
// (the compared settings side by side, each titled), the animation, the
// contact sheet and the scene's named frames.
#include <cstdio>
#include <string>
#include <vector>

#include "preview/frame_stream.h"
#include "preview/win32/canvas.h"
#include "preview/win32/render_job.h"

namespace preview {

struct FrameSource {
    const Render* render = nullptr;
    std::vector<std::FILE*> files;  // one per variant
    std::vector<FrameIndex> indexes;
    std::vector<Image> labels;          // the tiles' titles
    std::size_t count = 0;              // frames every variant has
    std::vector<std::uint32_t> clocks;  // of the first variant's frames
    std::vector<int> numbers;
};

// The frames of a finished render; false when it left none.
bool OpenFrameSource(Canvas& canvas, const Render& render, FrameSource& source,
                     std::string& whyNot);

// The frames of a render under way: FollowFrames opens nothing yet, and each
// RefreshFrameSource takes in the frames every variant has written by then.
// Gives the number of frames there are.
void FollowFrames(Canvas& canvas, const Render& render, FrameSource& source);
std::size_t RefreshFrameSource(FrameSource& source);
void CloseFrameSource(FrameSource& source);

// Frame index as the outputs show it.
bool ComposeFrame(FrameSource& source, std::size_t index, Image& frame);

struct Outputs {
    std::vector<std::string> files;  // as written, preview.png first
    int animationFrames = 0;
};

// Writes DIR/preview.png, DIR/sheet.png and the named frames. Everything is
// made in the render's private folder first and moved into outDir (created
// if need be) only once all of it is there.
bool WriteOutputs(Canvas& canvas, FrameSource& source, const std::string& outDir, Outputs& outputs,
                  std::string& whyNot);

}  // namespace preview
