// lumora-preview: plays a scene with the real Lumora.asi and the player's
// settings in the simulated game, and writes (or shows) what it looks like.
// See kUsage in options.cpp, and the README's "Preview your settings".
//
// The program is a simulated game host too (it is laid out at the game's
// addresses): every render starts it again as a fresh host process, since
// the plug-in reads its settings once, when it is loaded.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "check/game_folder.h"
#include "preview/options.h"
#include "preview/player_files.h"
#include "preview/scene_script.h"
#include "preview/win32/canvas.h"
#include "preview/win32/editor_window.h"
#include "preview/win32/host_child.h"
#include "preview/win32/outputs.h"
#include "preview/win32/render_job.h"
#include "preview/win32/selftest.h"
#include "preview/win32/selftest_host.h"
#include "simhost/host_exit.h"

namespace preview {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitBadInput = 2;

int Finish(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    return code;
}

int BadInput(const std::string& reason) {
    std::fprintf(stderr, "lumora-preview: %s\n", reason.c_str());
    return Finish(kExitBadInput);
}

std::string ProgramPath() {
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Built-in scenes: NAME.txt in the scenes folder beside the program.
std::vector<std::string> BuiltInScenes(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::filesystem::path& path = entry->path();
        if (path.extension() == ".txt" && path.filename() != "README.txt") {
            names.push_back(path.stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
    return joined.empty() ? "none (the scenes folder is missing)" : joined;
}

// The settings file the plug-in of the game folder here really reads (the
// rule lumora-check --game follows), else Lumora.ini of this folder.
std::string SettingsFileHere() {
    check::GameReport report;
    std::string whyNot;
    if (check::HoldsGameExecutable(".") &&
        check::ExamineGame({".", std::nullopt}, report, whyNot)) {
        for (const check::PluginCopy& copy : report.copies) {
            if (copy.loaded && copy.state == check::CopyState::Lumora) {
                return check::ShownPath(report, copy.settings);
            }
        }
    }
    return "Lumora.ini";
}

int ListScenes(const std::string& folder) {
    const std::vector<std::string> names = BuiltInScenes(folder);
    if (names.empty()) {
        std::fprintf(stderr, "lumora-preview: no scenes in %s\n", folder.c_str());
        return Finish(kExitFailed);
    }
    for (const std::string& name : names) {
        std::string text;
        ReadWholeFile(folder + "\\" + name + ".txt", text);
        std::printf("%-10s %s\n", name.c_str(), SceneSummary(text).c_str());
    }
    return Finish(kExitOk);
}

// Everything a render needs that the command line decides once.
struct Session {
    Options options;
    std::string programPath;
    std::string iniPath;  // the file to read, and to watch
    bool iniGiven = false;
    RenderRequest request;
    std::string sceneName;  // as shown in messages
    SaveWatch watch;        // the settings file's saves
};

bool stderrIsTerminal = false;

void ShowProgress(const std::string& what, int done, int total) {
    if (!stderrIsTerminal || total <= 0) {
        return;
    }
    std::fprintf(stderr, "\rrendering %s: %d/%d frames (%d%%)   ", what.c_str(),
                 std::min(done, total), total, std::min(done, total) * 100 / total);
    std::fflush(stderr);
}

void EndProgress() {
    if (stderrIsTerminal) {
        std::fprintf(stderr, "\r%70s\r", "");
        std::fflush(stderr);
    }
}

// One render into the output folder; prints what was written. The exit code.
int RenderToFolder(Session& session, Canvas& canvas, const std::string& cause = "") {
    const auto start = std::chrono::steady_clock::now();
    const Options& options = session.options;
    const std::string what = session.sceneName + " at " + std::to_string(options.width) + "x" +
                             std::to_string(options.height);
    if (!stderrIsTerminal) {
        // Without a terminal to count frames on, one line to say what is going on.
        std::printf("%srendering %s...\n", cause.c_str(), what.c_str());
        std::fflush(stdout);
    }
    Render render;
    RenderFailure failure = RenderFailure::kNone;
    std::string whyNot;
    bool ok = RunRender(
        session.request, [&](int done, int total) { ShowProgress(what, done, total); }, render,
        failure, whyNot);
    EndProgress();
    Outputs outputs;
    if (ok) {
        FrameSource source;
        ok = OpenFrameSource(canvas, render, source, whyNot) &&
             WriteOutputs(canvas, source, options.outDir, outputs, whyNot);
        CloseFrameSource(source);
        failure = ok ? RenderFailure::kNone : RenderFailure::kHost;
    }
    RemoveRender(render);
    if (!ok) {
        std::fprintf(stderr, "lumora-preview: %s\n", whyNot.c_str());
        return failure == RenderFailure::kHost ? kExitFailed : kExitBadInput;
    }
    std::string list;
    for (std::size_t i = 0; i < outputs.files.size(); ++i) {
        list += (i == 0 ? "" : ", ") + outputs.files[i];
        if (i == 0) list += " (" + std::to_string(outputs.animationFrames) + " frames)";
    }
    std::printf("%srendered %s in %.1f s: %s\n", cause.c_str(), what.c_str(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                list.c_str());
    std::fflush(stdout);
    return kExitOk;
}

// Renders again after every save of the settings file, until stopped.
int Watch(Session& session, Canvas& canvas) {
    std::printf("watching %s: save it to render again (Ctrl+C stops)\n", session.iniPath.c_str());
    std::fflush(stdout);
    for (;;) {
        Sleep(100);
        if (!SaveSettled(session.watch, std::chrono::steady_clock::now())) {
            continue;
        }
        std::string whyNot;
        if (!ReadSettingsText(session.iniPath, session.iniGiven, session.request.settings,
                              whyNot)) {
            std::fprintf(stderr, "lumora-preview: %s; waiting for the next save\n", whyNot.c_str());
            continue;
        }
        RenderToFolder(session, canvas, session.iniPath + " changed: ");
    }
}

BOOL WINAPI OnConsoleStop(DWORD) {
    AbortRender();
    simhost::EndHostProcess(Finish(130));
}

int Run(const std::vector<std::string>& args) {
    Session session;
    Options& options = session.options;
    std::string whyNot;
    if (!ParseOptions(args, options, whyNot)) {
        return BadInput(whyNot);
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return Finish(kExitOk);
    }
    if (options.version) {
        std::puts("lumora-preview " LUMORA_VERSION);
        return Finish(kExitOk);
    }
    session.programPath = ProgramPath();
    const std::string programFolder = FolderOf(session.programPath);
    const std::string scenesFolder = programFolder + "\\scenes";
    if (options.listScenes) {
        return ListScenes(scenesFolder);
    }

    // The settings: the file named, else the one the plug-in in this game
    // folder really reads, else Lumora.ini here.
    session.iniGiven = !options.iniPath.empty();
    session.iniPath = session.iniGiven ? options.iniPath : SettingsFileHere();
    const bool inWindow = options.outDir.empty() && !options.selftest;
    session.watch = WatchFile(session.iniPath);
    if (!inWindow &&
        !ReadSettingsText(session.iniPath, session.iniGiven, session.request.settings, whyNot)) {
        return BadInput(whyNot);
    }

    // The plug-in. The editor opens without it, and says why the scene can't play.
    RenderRequest& request = session.request;
    request.asiPath = options.asiPath.empty() ? programFolder + "\\Lumora.asi" : options.asiPath;
    std::string asiProblem;
    std::error_code error;
    if (!std::filesystem::is_regular_file(request.asiPath, error)) {
        asiProblem = options.asiPath.empty() ? "no Lumora.asi beside the program (" +
                                                   request.asiPath + "); name one with --asi FILE"
                                             : "no plug-in at " + request.asiPath;
        if (!inWindow) return BadInput(asiProblem);
    }
    if (options.selftest) {
        return Finish(
            RunSelfTest({session.programPath, request.asiPath, request.settings, session.iniPath,
                         options.width, options.height, options.outDir}));
    }

    // The scene: a file when the name looks like one, else a built-in scene.
    const bool looksLikeFile = options.scene.find_first_of("\\/.") != std::string::npos;
    std::string sceneText;
    if (looksLikeFile) {
        request.scenePath = options.scene;
        if (!ReadWholeFile(options.scene, sceneText)) {
            return BadInput("can't read the scene file " + options.scene);
        }
    } else {
        request.scenePath = scenesFolder + "\\" + options.scene + ".txt";
        if (!ReadWholeFile(request.scenePath, sceneText)) {
            return BadInput("unknown scene \"" + options.scene + "\"; the built-in scenes are " +
                            JoinNames(BuiltInScenes(scenesFolder)) + " (or name a scene file)");
        }
    }
    session.sceneName = options.scene;
    if (!ReadSceneScript(sceneText, request.scenePath, request.scene, whyNot)) {
        return BadInput(whyNot);
    }
    request.programPath = session.programPath;
    request.width = options.width;
    request.height = options.height;

    if (!inWindow && !request.settings.present) {
        std::printf("no %s here: previewing the settings Lumora.asi writes for itself\n",
                    session.iniPath.c_str());
        std::fflush(stdout);
    }
    SetConsoleCtrlHandler(&OnConsoleStop, TRUE);
    Canvas canvas;
    if (!OpenCanvas(canvas, whyNot)) {
        std::fprintf(stderr, "lumora-preview: no Direct3D 9 device: %s\n", whyNot.c_str());
        return Finish(kExitFailed);
    }
    int code = kExitOk;
    if (inWindow) {
        EditorStart start;
        start.iniPath = session.iniPath;
        start.request = session.request;
        start.asiProblem = asiProblem;
        start.scenesFolder = scenesFolder;
        start.scenes = BuiltInScenes(scenesFolder);
        start.sceneName = session.sceneName;
        start.sceneSummary = SceneSummary(sceneText);
        code = RunEditor(canvas, start);
    } else {
        code = RenderToFolder(session, canvas);
        if (code == kExitOk && options.watch) {
            code = Watch(session, canvas);
        }
    }
    CloseCanvas(canvas);
    return Finish(code);
}

}  // namespace
}  // namespace preview

// Both ways through end with EndHostProcess: the program holds a Direct3D
// device to the end, as every simulated host does.
int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == preview::kHostRunFlag) {
        simhost::EndHostProcess(preview::RunHostProcess(argc, argv));
    }
    if (argc > 1 && std::string(argv[1]) == preview::kSelfTestHostFlag) {
        simhost::EndHostProcess(preview::RunSelfTestHost(argc, argv));
    }
    preview::stderrIsTerminal = _isatty(_fileno(stderr)) != 0;
    // Lines end in "\n" alone: a Windows console shows them the same, and
    // scripts reading the output (under Wine too) get no stray "\r".
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    simhost::EndHostProcess(preview::Run(std::vector<std::string>(argv + 1, argv + argc)));
}
