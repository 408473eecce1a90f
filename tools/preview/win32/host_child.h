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
#include "preview/host_result.h"

namespace preview {

inline constexpr const char* kHostRunFlag = "--host-run";
inline constexpr const char* kFramesFile = "frames.bin";
inline constexpr const char* kHostResultFile = "result.txt";

// Plays the scene; the exit code is the result file's.
HostExit RunHostProcess(int argc, char** argv);

}  // namespace preview
