#pragma once
// The preview's host process: the program started again as the simulated
// game, with the plug-in in a private game folder, streaming every frame it
// renders to the preview.
//
//   lumora-preview.exe --host-run GAME_DIR SCENE_FILE OUT_DIR WIDTH HEIGHT
//
// It writes OUT_DIR/kFramesFile (see frame_stream.h) and the host's own log
// (simhost::kHostLogFile), and last of all OUT_DIR/kHostResultFile (see
// host_result.h).
#include <functional>
#include <string>

#include <d3d9.h>

#include "preview/host_result.h"
#include "simhost/scenario.h"

namespace preview {

inline constexpr const char* kHostRunFlag = "--host-run";
inline constexpr const char* kFramesFile = "frames.bin";
inline constexpr const char* kHostResultFile = "result.txt";

// What a host of another kind (the self-test's) adds to the preview's: see
// simhost::RunOptions for the first two. beforeResult runs once the scene
// has played and its frames are written; false, with a reason, makes the run
// a broken one.
struct HostAdditions {
    std::function<void(IDirect3DDevice9*)> afterDevice;
    std::function<void(const simhost::FrameView&)> afterFrame;
    std::function<bool(const std::string& outDir, std::string& whyNot)> beforeResult;
};

// Plays the scene; the exit code is the result file's.
HostExit RunHostProcess(int argc, char** argv, const HostAdditions& additions = {});

}  // namespace preview
