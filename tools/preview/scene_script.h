#pragma once
// Scene files, as the preview reads them before any host runs: the
// simulated host's scenario language (see scenes/README.txt), read by the
// host's own reader (simhost/scenario_language.h), plus one line for the
// preview alone:
//
//   compare SECTION KEY VALUE[=LABEL] ...
//
// which plays the scene once for each value of that setting, side by side.
// The preview then asks what its outputs need: the plug-in loaded, frames
// rendered, and frames saved under plain names that aren't its own files.
#include <string>
#include <vector>

namespace preview {

struct SceneCompare {
    std::string section;
    std::string key;
    std::vector<std::string> values;
    std::vector<std::string> labels;  // what each tile is titled
};

struct SceneScript {
    std::vector<std::string> lines;  // the file's lines, line ends dropped
    std::string summary;             // its first comment, for --list-scenes
    int frames = 0;                  // frames the scene renders
    std::vector<std::string> saves;  // the frames it names, "NAME.png", in order
    bool hasCompare = false;
    SceneCompare compare;
};

// Checks the scene and learns what the preview needs from it. False with
// "PATH:LINE: reason" (or "PATH: reason" for the scene as a whole).
bool ReadSceneScript(const std::string& text, const std::string& path, SceneScript& scene,
                     std::string& whyNot);

// The scene as the host plays it: the lines the preview reads itself
// ("compare", and "size", since the preview sets the frame size) turned into
// comments, so that line n of the scene is line n here.
std::string HostScript(const SceneScript& scene);

// The summary line of a scene file: its first comment, without a leading
// "NAME:" or "NAME -".
std::string SceneSummary(const std::string& text);

}  // namespace preview
