#pragma once
// One render of a scene: a private game folder for each host process, the
// host processes themselves, and what they left behind. The player's files
// are only read; everything is written under a fresh folder in %TEMP%, which
// RemoveRender deletes again.
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "preview/frame_stream.h"
#include "preview/layout.h"
#include "preview/player_files.h"
#include "preview/scene_script.h"

namespace preview {

struct RenderRequest {
    std::string programPath;  // this program, started again as the host
    // The kind of host: the preview's (host_child.h) unless another is named,
    // with what it takes after the preview host's arguments.
    std::string hostFlag;
    std::vector<std::string> hostArguments;
    std::string asiPath;
    SettingsText settings;  // none: the plug-in writes its defaults
    SceneScript scene;
    std::string scenePath;  // as the player named it, for messages
    int width = 0;
    int height = 0;
};

struct RenderedVariant {
    std::string framesPath;
    std::string label;  // the tile's title when a setting is compared, else ""
    std::vector<std::pair<std::string, int>> saved;  // "NAME.png" -> frame number
};

struct Render {
    std::string workDir;
    int width = 0;  // of the whole frame
    int height = 0;
    TileLayout tiles;  // when there are several variants
    std::vector<RenderedVariant> variants;
};

enum class RenderFailure {
    kNone,
    kPlugin,  // the plug-in is missing or failed to load: bad input
    kScene,   // a scene line could not be played: bad input
    kHost,    // the host broke
};

// Called about four times a second while the hosts run.
using RenderProgress = std::function<void(int framesDone, int framesTotal)>;

// Renders the whole scene, waiting for it.
bool RunRender(const RenderRequest& request, const RenderProgress& progress, Render& render,
               RenderFailure& failure, std::string& whyNot);
void RemoveRender(Render& render);

// For a Ctrl+C: ends the hosts of the render under way and deletes its folder.
void AbortRender();

// A render that runs while its caller goes on: the hosts write their frames
// to render.variants' files as they play, so they can be shown at once.
// One host process and its private folder.
struct HostRun {
    std::string dir;
    std::string scriptPath;
    int width = 0;  // of the frames it renders
    int height = 0;
    PROCESS_INFORMATION process = {};
    bool started = false;
    bool finished = false;
    DWORD exitCode = 0;
    std::FILE* frames = nullptr;  // read while the host writes it, for progress
    FrameIndex index;
};

struct RenderJob {
    RenderRequest request;
    Render render;
    std::vector<HostRun> runs;
    HANDLE job = nullptr;  // the hosts die with it, even when the preview is killed
    std::size_t nextRun = 0;
    int framesEach = 0;
    bool ended = true;
};

enum class RenderState { Running, Done, Failed };

// Prepares the private folders and starts the first hosts. False, with the
// reason, when the render can't start; the job is then already ended.
bool StartRender(const RenderRequest& request, RenderJob& job, RenderFailure& failure,
                 std::string& whyNot);

// Waits at most waitMs for the hosts, starts the next ones, and says where
// the render is. Done: render.variants are complete; Failed: failure and
// whyNot say why. Either way the hosts are gone, and the folder stays for
// the caller to show and remove (RemoveRender).
RenderState PollRender(RenderJob& job, unsigned long waitMs, int& framesDone, int& framesTotal,
                       RenderFailure& failure, std::string& whyNot);

// Ends the hosts at once and deletes the render's folder.
void CancelRender(RenderJob& job);

// Deletes a folder and everything in it.
void RemoveTree(const std::string& path);

}  // namespace preview
