/*
 * Gives a test a game folder of its own, runs the simulated host on it under Wine and turns what
 * the host leaves behind into data to check. A test fills the folder through SimHostGame and calls
 * Run, which writes the scenario, starts the host by script and builds a RunResult from the exit
 * code, the console output, the log and the device calls. The calls are grouped by frame as lines
 * of text and decoded into rectangles or texts only when asked. Saved pictures are also read late,
 * from the run's output folder, so the SimHostGame has to outlive those reads.
 */
#include "e2e/simhost_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings/settings_file.h"
#include "simhost/scenario.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"

namespace lumora::e2e {
namespace {

namespace fs = std::filesystem;

// The game folder's name inside the run's own folder.
constexpr const char* kGameFolder = "game";

std::string FirstWord(const std::string& line) { return line.substr(0, line.find(' ')); }

// A "frame N" line opens a new frame and the lines after it belong to that frame. Calls logged
// before the first such line are dropped.
std::vector<DeviceFrame> ParseDeviceCalls(const std::string& text) {
    std::vector<DeviceFrame> frames;
    for (const std::string& line : test::SplitLines(text)) {
        if (line.rfind("frame ", 0) == 0) {
            frames.push_back(DeviceFrame{std::atoi(line.c_str() + 6), {}});
        } else if (!frames.empty()) {
            frames.back().calls.push_back(line);
        }
    }
    return frames;
}

// Only the presence of the variable counts; an empty value keeps the folders too.
bool KeepFolders() { return std::getenv("LUMORA_KEEP_E2E") != nullptr; }

// Where a host that failed was when it stopped: a crash leaves no message of
// its own, but the log is written through line by line.
std::string HostEnding(const RunResult& run) {
    return "the host exited with status " + std::to_string(run.exitCode) +
           "; the last line of its log: \"" + (run.log.empty() ? "" : run.log.back()) + "\"\n";
}

}  // namespace

// Compares the whole first word, so counting DrawPrimitive doesn't also count DrawPrimitiveUP.
int DeviceFrame::Count(const std::string& callName) const {
    int count = 0;
    for (const std::string& call : calls) {
        count += FirstWord(call) == callName ? 1 : 0;
    }
    return count;
}

// Rebuilds rectangles from the four vertices logged after " | ". The first and fourth vertices are
// taken as opposite corners, and DrawPrimitiveUP lines without vertices are skipped.
std::vector<DrawnRect> DeviceFrame::Rects() const {
    std::vector<DrawnRect> rects;
    for (const std::string& call : calls) {
        const std::size_t bar = call.find(" | ");
        if (FirstWord(call) != "DrawPrimitiveUP" || bar == std::string::npos) {
            continue;
        }
        std::istringstream vertices(call.substr(bar + 3));
        float x[4];
        float y[4];
        float z = 0.0f;
        float rhw = 0.0f;
        std::string color;
        std::string separator;
        // color is overwritten on each pass, so the rectangle gets the fourth vertex's colour,
        // read as hexadecimal below.
        for (int i = 0; i < 4; ++i) {
            vertices >> x[i] >> y[i] >> z >> rhw >> color >> separator;
        }
        rects.push_back(DrawnRect{x[0], y[0], x[3], y[3],
                                  static_cast<std::uint32_t>(std::stoul(color, nullptr, 16))});
    }
    return rects;
}

std::vector<std::string> DeviceFrame::Texts() const {
    std::vector<std::string> texts;
    for (const std::string& call : calls) {
        if (FirstWord(call) != "DrawTextA") {
            continue;
        }
        // DrawTextA LEFT TOP RIGHT BOTTOM COLOR TEXT
        std::size_t at = 0;
        // Steps over six spaces, those after the call's name and its five numbers, so spaces in
        // the text itself survive. A line with fewer gives an empty string, which keeps one entry
        // per call.
        for (int word = 0; word < 6 && at != std::string::npos; ++word) {
            at = call.find(' ', at + 1);
        }
        texts.push_back(at == std::string::npos ? std::string() : call.substr(at + 1));
    }
    return texts;
}

std::vector<std::string> RunResult::LogLines(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : log) {
        if (line.rfind(prefix, 0) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

// The pointer leads into this result's own frames, so it is good only while the result lives; it
// is null if no frame has that number.
const DeviceFrame* RunResult::Frame(int number) const {
    for (const DeviceFrame& frame : frames) {
        if (frame.number == number) {
            return &frame;
        }
    }
    return nullptr;
}

Image RunResult::SavedFrame(const std::string& name) const {
    Image image;
    std::string whyNot;
    EXPECT_TRUE(ReadPng(outDir + "/" + name, image, whyNot)) << whyNot;
    return image;
}

SimHostGame::SimHostGame() {
    std::string pattern = (fs::temp_directory_path() / "lumora-e2e-XXXXXX").string();
    // mkdtemp writes the real name over the X's, so it needs a buffer it can change.
    root_ = mkdtemp(pattern.data());
    gameDir_ = root_ + "/" + kGameFolder;
    fs::create_directories(gameDir_);
}

SimHostGame::~SimHostGame() {
    if (KeepFolders()) {
        std::printf("kept %s\n", root_.c_str());
        return;
    }
    // With an error_code, a folder that can't be removed doesn't throw out of the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void SimHostGame::InstallPlugin(const std::string& name) const {
    fs::copy_file(LUMORA_WIN32_BUILD_DIR "/src/Lumora.asi", Path(name),
                  fs::copy_options::overwrite_existing);
}

void SimHostGame::InstallPrescribedPlugin(const std::string& name) const {
    fs::copy_file(LUMORA_PRESCRIBED_BUILD_DIR "/src/Lumora.asi", Path(name),
                  fs::copy_options::overwrite_existing);
}

void SimHostGame::InstallStandIn(const std::string& name) const {
    fs::copy_file(LUMORA_WIN32_BUILD_DIR "/simhost/standin-hook.dll", Path(name),
                  fs::copy_options::overwrite_existing);
}

// Only the game folder goes; root_ stays, so Run can still enter it and make its output folder.
void SimHostGame::RemoveGameFolder() const { fs::remove_all(gameDir_); }

std::string SimHostGame::Path(const std::string& name) const { return gameDir_ + "/" + name; }

void SimHostGame::WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
}

std::string SimHostGame::ReadFile(const std::string& name) const {
    return test::TempDir::Read(Path(name));
}

bool SimHostGame::Exists(const std::string& name) const { return fs::exists(Path(name)); }

RunResult SimHostGame::Run(const std::string& scenario, int timeoutSeconds, HostPaths paths) const {
    // Shared by all games in the process, so each run gets a fresh output folder and earlier
    // results keep their files.
    static int runs = 0;
    RunResult result;
    const std::string outName = "out" + std::to_string(++runs);
    result.outDir = root_ + "/" + outName;
    fs::create_directories(result.outDir);
    const std::string scenarioPath = result.outDir + "/scenario.txt";
    std::ofstream(scenarioPath, std::ios::binary) << scenario;

    // Relative paths work because the command first enters root_, the parent of both the game
    // folder and the output folder.
    const bool relative = paths == HostPaths::kRelative;
    const std::string hostPaths =
        relative
            ? "'" + std::string(kGameFolder) + "' '" + outName + "/scenario.txt' '" + outName + "'"
            : "'" + gameDir_ + "' '" + scenarioPath + "' '" + result.outDir + "'";
    const std::string command = "cd '" + root_ + "' && timeout " + std::to_string(timeoutSeconds) +
                                " env LUMORA_WIN32_BUILD_DIR='" LUMORA_WIN32_BUILD_DIR
                                "' '" LUMORA_SOURCE_DIR
                                "/scripts/run-simhost.sh' '" LUMORA_WINE_SESSION_DIR "' " +
                                hostPaths + " > '" + result.outDir + "/output.txt' 2>&1";
    const int status = std::system(command.c_str());
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = test::TempDir::Read(result.outDir + "/output.txt");
    result.log = test::SplitLines(test::TempDir::Read(result.outDir + "/" + simhost::kHostLogFile));
    result.frames =
        ParseDeviceCalls(test::TempDir::Read(result.outDir + "/" + simhost::kDeviceCallsFile));
    if (result.exitCode != 0) {
        // Comes last because HostEnding needs the exit code and the log already filled in.
        result.output += HostEnding(result);
    }
    return result;
}

// Puts each new value into the default settings, found by its section and key. The search starts
// at the section, so the same key in an earlier one isn't touched, and the newline before and
// space after the key rule out longer names. Each section and key must exist in the defaults.
std::string SettingsWith(
    const std::map<std::pair<std::string, std::string>, std::string>& changes) {
    std::string text(DefaultSettingsText);
    for (const auto& [where, value] : changes) {
        const std::size_t section = text.find("[" + where.first + "]");
        const std::size_t line = text.find("\n" + where.second + " ", section);
        const std::size_t equals = text.find("= ", line);
        const std::size_t end = text.find('\n', equals);
        text.replace(equals + 2, end - equals - 2, value);
    }
    return text;
}

// The key has to start the line or follow a space, so "result" isn't found inside "lastresult=".
// From "frame 3 result=ok registers=ok" it gives "ok". A missing key and an empty value both give
// an empty string.
std::string Field(const std::string& line, const std::string& key) {
    const std::string marker = key + "=";
    std::size_t at = line.find(" " + marker);
    at = at == std::string::npos ? (line.rfind(marker, 0) == 0 ? 0 : std::string::npos) : at + 1;
    if (at == std::string::npos) {
        return std::string();
    }
    const std::size_t start = at + marker.size();
    return line.substr(start, line.find(' ', start) - start);
}

// Uses checks that don't stop the test, and returns the number of frames logged so the caller can
// check that as well.
int ExpectGameWentOn(const RunResult& run) {
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(run.LogLines("end").empty()) << "the host never reached the scenario's end\n"
                                              << run.output;
    const std::vector<std::string> frames = run.LogLines("frame ");
    // The host's own routine has to have run once for every frame.
    EXPECT_EQ(run.LogLines("host-frame-routine").size(), frames.size());
    // The first frame that went wrong says it all; a long run shouldn't print thousands.
    for (const std::string& line : frames) {
        if (Field(line, "result") != "ok" || Field(line, "registers") != "ok") {
            ADD_FAILURE() << line;
            break;
        }
    }
    for (const std::string& failed : run.LogLines("device-call-failed")) {
        ADD_FAILURE() << failed;
    }
    return static_cast<int>(frames.size());
}

}  // namespace lumora::e2e
