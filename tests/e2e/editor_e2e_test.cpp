// The settings editor as a player meets it: lumora-preview.exe without --out
// under Wine and Xvfb, its window worked through its controls by a driver
// program of ours (win32/editor_driver.cpp) with window messages, each
// control found by its ID, and the picture read back from the screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "preview/editor_controls.h"
#include "settings/settings_file.h"
#include "support/temp_dir.h"

namespace preview {
namespace {

namespace fs = std::filesystem;
using lumora::test::TempDir;

constexpr int kRunMs = 600000;  // a render under the emulator may take minutes on a busy machine

// A target aimed at, standing still: every frame shows its bar at full health.
const char* const kStillScene =
    "# still: a target aimed at\n"
    "load Lumora.asi\n"
    "scenery on\n"
    "clock-step 33\n"
    "camera 0 0 1.6 0 70\n"
    "ped target at 0.8 9 1 health 100\n"
    "target target\n"
    "frame 30\n";

// The default file as the plug-in writes it on Windows.
std::string DefaultFile() {
    std::string text;
    for (const char c : lumora::DefaultSettingsText) text += c == '\n' ? "\r\n" : std::string(1, c);
    return text;
}

// A Linux path as Wine's programs name it: on drive Z:.
std::string WindowsPath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// A command in the test suite's Wine session, run from folder.
std::string InWine(const std::string& folder, const std::string& program,
                   const std::vector<std::string>& args) {
    std::string command = ". " + Quoted(LUMORA_WINE_SESSION_DIR "/env") + " && cd " +
                          Quoted(folder) + " && exec wine " + Quoted(program);
    for (const std::string& arg : args) command += " " + Quoted(arg);
    return command;
}

pid_t Start(const std::string& command, int in, int out, int err) {
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Waits for a process for at most seconds; false when it is still running.
bool WaitFor(pid_t pid, int seconds) {
    for (int tenths = 0; tenths < seconds * 10; ++tenths) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

struct Reply {
    bool ok = false;
    std::vector<std::string> lines;  // before "ok" or "fail ..."
    std::string failure;

    std::string Text() const {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return text + failure;
    }
};

// The editor, started in a player's folder, and the driver that works it.
class EditorSession {
public:
    explicit EditorSession(const std::string& settings, mode_t mode = 0644) {
        ini_ = folder_.Write("Lumora.ini", settings);
        chmod(ini_.c_str(), mode);
        folder_.Write("still.txt", kStillScene);
        // The driver starts the editor; both write their messages to the log.
        const std::string log = logs_.File("editor.txt");
        const int logFile = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int toDriver[2];
        int fromDriver[2];
        if (pipe(toDriver) != 0 || pipe(fromDriver) != 0) ADD_FAILURE() << "no pipes";
        driver_ = Start(
            InWine(folder_.File(""), LUMORA_WIN32_BUILD_DIR "/tests/e2e/win32/editor-driver.exe",
                   {WindowsPath(LUMORA_WIN32_BUILD_DIR "/lumora-preview/lumora-preview.exe"),
                    "--scene", "still.txt", "--size", "640x360"}),
            toDriver[0], fromDriver[1], logFile);
        close(logFile);
        close(toDriver[0]);
        close(fromDriver[1]);
        in_ = fdopen(toDriver[1], "w");
        out_ = fdopen(fromDriver[0], "r");
        const Reply found = Ask("find 300000");
        EXPECT_TRUE(found.ok) << found.Text() << TempDir::Read(log);
        title_ = found.lines.empty() ? "" : found.lines[0];
    }

    // The window closed as a player closes it, and the editor ended cleanly.
    ~EditorSession() {
        const Reply closed = Ask("close");
        EXPECT_EQ(closed.Text(), "exit 0\n") << TempDir::Read(logs_.File("editor.txt"));
        fclose(in_);
        if (!WaitFor(driver_, 60)) kill(-driver_, SIGKILL);
        fclose(out_);
        chmod(ini_.c_str(), 0644);
    }

    Reply Ask(const std::string& command) {
        std::fprintf(in_, "%s\n", command.c_str());
        std::fflush(in_);
        Reply reply;
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, out_) != nullptr) {
            std::string line(buffer);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            if (line == "ok") {
                reply.ok = true;
                return reply;
            }
            if (line.rfind("fail", 0) == 0) {
                reply.failure = line;
                return reply;
            }
            reply.lines.push_back(line);
        }
        reply.failure = "the driver ended";
        return reply;
    }

    // The longest run of the colour's pixels in a row of the picture, once
    // it is at least least pixels long, and how long that took.
    bool WaitForRun(const char* rgb, int least, int& run, int& ms) {
        const Reply reply = Ask(std::string("wait-run ") + rgb + " " + std::to_string(least) + " " +
                                std::to_string(kRunMs));
        std::istringstream(reply.lines.empty() ? "" : reply.lines[0]) >> run >> ms;
        EXPECT_TRUE(reply.ok) << reply.Text();
        return reply.ok;
    }

    std::string Ini() const { return TempDir::Read(ini_); }
    const std::string& Title() const { return title_; }

    // The files in the player's folder.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.File(""))) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    const TempDir& Folder() const { return folder_; }

private:
    TempDir folder_;
    TempDir logs_;
    std::string ini_;
    std::string title_;
    pid_t driver_ = -1;
    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
};

std::string Id(const char* section, const char* key, int part = kPartMain) {
    return std::to_string(FindControl(section, key)->id + part);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines where two texts of the same length in lines differ.
std::vector<std::string> ChangedLines(const std::string& before, const std::string& after) {
    const std::vector<std::string> a = Lines(before);
    const std::vector<std::string> b = Lines(after);
    std::vector<std::string> changed;
    EXPECT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i]) changed.push_back(b[i]);
    }
    return changed;
}

// Polls the file until it holds bytes, for at most a minute.
bool FileBecomes(const EditorSession& session, const std::string& bytes) {
    for (int tenths = 0; tenths < 600; ++tenths) {
        if (session.Ini() == bytes) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TEST(Editor, ChangesShowInTheNextFramesAndUndoGivesTheFileBackByteForByte) {
    const std::string original = DefaultFile();
    EditorSession session(original);
    EXPECT_EQ(session.Title(), "Lumora settings - Lumora.ini");
    const std::string barWidth = Id("HealthBar", "BarWidth");
    EXPECT_EQ(session.Ask("text " + barWidth).Text(), "60\n");

    // The bar at BarWidth 60, then 120: twice as wide in the next frames.
    int before = 0;
    int ms = 0;
    ASSERT_TRUE(session.WaitForRun("35 185 35", 20, before, ms));
    ASSERT_TRUE(session.Ask("set " + barWidth + " 120").ok);
    ASSERT_TRUE(session.Ask("key " + barWidth + " return").ok);
    int after = 0;
    ASSERT_TRUE(session.WaitForRun("35 185 35", before * 3 / 2, after, ms));
    std::printf("BarWidth 60 -> 120: the first new frame on screen %.1f s after the change\n",
                ms / 1000.0);
    RecordProperty("change_to_frame_ms", ms);
    EXPECT_NEAR(static_cast<double>(after) / before, 2.0, 0.15) << before << " -> " << after;
    EXPECT_EQ(ChangedLines(original, session.Ini()),
              std::vector<std::string>{"BarWidth            = 120\r"});

    // A colour through the colour dialog: the health fill turns blue.
    ASSERT_TRUE(session.Ask("click " + Id("HealthBar", "ColorHpHigh")).ok);
    ASSERT_TRUE(session.Ask("color 0 0 255").ok);
    int blue = 0;
    ASSERT_TRUE(session.WaitForRun("0 0 255", after * 9 / 10, blue, ms));
    std::printf("ColorHpHigh to blue: the first new frame on screen %.1f s after the change\n",
                ms / 1000.0);
    EXPECT_EQ(session.Ask("text " + Id("HealthBar", "ColorHpHigh", kPartText)).Text(),
              "255,0,0,255\n");
    EXPECT_EQ(ChangedLines(original, session.Ini()),
              (std::vector<std::string>{"BarWidth            = 120\r",
                                        "ColorHpHigh         = 255,0,0,255\r"}));

    // Undo twice: the file as it was, byte for byte; its backup too, and no other file.
    ASSERT_TRUE(session.Ask("click 109").ok);
    ASSERT_TRUE(session.Ask("click 109").ok);
    EXPECT_TRUE(FileBecomes(session, original));
    EXPECT_EQ(session.Ask("text " + barWidth).Text(), "60\n");
    EXPECT_EQ(session.Files(),
              (std::vector<std::string>{"Lumora.ini", "Lumora.ini.bak", "still.txt"}));
    EXPECT_EQ(TempDir::Read(session.Folder().File("Lumora.ini.bak")), original);

    // Saved from outside: the control follows, and the scene plays again with it.
    std::string theirs = original;
    theirs.replace(theirs.find("BarWidth            = 60"), 24, "BarWidth            = 77");
    session.Folder().Write("Lumora.ini.tmp", theirs);
    fs::rename(session.Folder().File("Lumora.ini.tmp"), session.Folder().File("Lumora.ini"));
    EXPECT_TRUE(session.Ask("wait-text " + barWidth + " 60000 77").ok);
    int outside = 0;
    EXPECT_TRUE(session.WaitForRun("35 185 35", before * 6 / 5, outside, ms));
    EXPECT_NEAR(static_cast<double>(outside) / before, 77.0 / 60.0, 0.15) << outside;
}

TEST(Editor, AReadOnlyFileIsShownNotChangedAndTheStatusSaysWhy) {
    const std::string original = DefaultFile();
    EditorSession session(original, 0444);
    const Reply status = session.Ask("wait-status 60000 is read-only");
    EXPECT_TRUE(status.ok) << status.Text();
    const std::string barWidth = Id("HealthBar", "BarWidth");
    EXPECT_EQ(session.Ask("enabled " + barWidth).Text(), "0\n");
    EXPECT_EQ(session.Ask("text " + barWidth).Text(), "60\n");
    // Text forced into the disabled control goes back, and nothing is written.
    ASSERT_TRUE(session.Ask("set " + barWidth + " 120").ok);
    ASSERT_TRUE(session.Ask("key " + barWidth + " return").ok);
    EXPECT_TRUE(session.Ask("wait-text " + barWidth + " 10000 60").ok);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(session.Ini(), original);
    EXPECT_EQ(session.Files(), (std::vector<std::string>{"Lumora.ini", "still.txt"}));
}

}  // namespace
}  // namespace preview
