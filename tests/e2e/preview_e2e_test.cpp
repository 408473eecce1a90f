// lumora-preview as a player runs it on Linux: scripts/lumora-preview, the
// Windows program under Wine (in the test suite's Wine session), the real
// Lumora.asi. Each test works in a player's folder of its own and checks
// that nothing there changes but the output folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "preview/apng_decode.h"
#include "settings/settings_file.h"
#include "support/temp_dir.h"

namespace preview {
namespace {

namespace fs = std::filesystem;
using testing::Apng;
using testing::DecodeApng;
using testing::DecodePng;

// A hit that the bar and the numbers show; 32 frames at 33 ms.
const char* const kShortScene =
    "# short: one hit\n"
    "load Lumora.asi\n"
    "scenery on\n"
    "clock-step 33\n"
    "camera 0 0 1.6 0 70\n"
    "ped target at 0.8 9 1 health 100\n"
    "target target\n"
    "frame 20\n"
    "save aim\n"
    "ped target health 80\n"
    "frame 12\n"
    "save hit\n";

struct Rgb {
    int r, g, b;
};
const Rgb kDefaultHpHigh = {35, 185, 35};  // ColorHpHigh = 255,35,185,35
const Rgb kChangedHpHigh = {0, 0, 255};    // ColorHpHigh = 255,0,0,255
const Rgb kWhite = {255, 255, 255};        // numbers up to 30
const Rgb kOrange = {255, 140, 0};         // up to 80
const Rgb kRed = {220, 20, 20};            // above, and the kill

int CountNear(const Image& image, Rgb color, int tolerance) {
    int count = 0;
    for (const std::uint32_t pixel : image.pixels) {
        const int r = (pixel >> 16) & 0xFF;
        const int g = (pixel >> 8) & 0xFF;
        const int b = pixel & 0xFF;
        count += std::abs(r - color.r) <= tolerance && std::abs(g - color.g) <= tolerance &&
                         std::abs(b - color.b) <= tolerance
                     ? 1
                     : 0;
    }
    return count;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

struct PreviewResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A player's folder, with the preview run from inside it.
class PlayerFolder {
public:
    std::string Write(const std::string& name, const std::string& bytes) const {
        return folder_.Write(name, bytes);
    }
    std::string Path(const std::string& name) const { return folder_.File(name); }

    std::string Command(const std::vector<std::string>& args) const {
        std::string command =
            "cd " + Quoted(folder_.File("")) +
            " && exec env LUMORA_WINE_SESSION=" + Quoted(LUMORA_WINE_SESSION_DIR) +
            " LUMORA_PREVIEW_EXE=" +
            Quoted(LUMORA_WIN32_BUILD_DIR "/lumora-preview/lumora-preview.exe") + " " +
            Quoted(LUMORA_SOURCE_DIR "/scripts/lumora-preview");
        for (const std::string& arg : args) command += " " + Quoted(arg);
        return command;
    }

    PreviewResult Run(const std::vector<std::string>& args) const {
        const std::string out = logs_.File("out.txt");
        const std::string err = logs_.File("err.txt");
        const int status = std::system(
            ("timeout 900 sh -c " + Quoted(Command(args)) + " >" + out + " 2>" + err).c_str());
        return PreviewResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                             lumora::test::TempDir::Read(out), lumora::test::TempDir::Read(err)};
    }

    // Every file under the folder with its bytes, but for the output folder.
    std::map<std::string, std::string> Snapshot(const std::string& except = "preview") const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder_.File(""))) {
            const std::string relative = fs::relative(entry.path(), folder_.File("")).string();
            if (relative == except || relative.rfind(except + "/", 0) == 0) continue;
            files[relative] =
                entry.is_regular_file() ? lumora::test::TempDir::Read(entry.path().string()) : "/";
        }
        return files;
    }

    const lumora::test::TempDir& Logs() const { return logs_; }

private:
    lumora::test::TempDir folder_;
    lumora::test::TempDir logs_;
};

Image ReadPicture(const std::string& path) {
    Image image;
    std::string whyNot;
    EXPECT_TRUE(DecodePng(lumora::test::TempDir::Read(path), image, whyNot))
        << path << ": " << whyNot;
    return image;
}

std::string WithHpHigh(const std::string& color) {
    std::string text(lumora::DefaultSettingsText);
    const std::string key = "ColorHpHigh         = ";
    const std::size_t at = text.find(key) + key.size();
    text.replace(at, text.find('\n', at) - at, color);
    // As the plug-in writes it on Windows.
    std::string crlf;
    for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

TEST(Preview, DefaultSettingsMakeAnAnimationAndASheetWithTheBarAndNumbers) {
    PlayerFolder player;
    const PreviewResult result = player.Run({"--size", "320x180"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("no Lumora.ini here: previewing the settings Lumora.asi writes "
                              "for itself"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("rendered shootout at 320x180 in "), std::string::npos) << result.out;
    EXPECT_TRUE(player.Snapshot().empty()) << "the plug-in's settings file stays private";

    Apng apng;
    std::string whyNot;
    ASSERT_TRUE(
        DecodeApng(lumora::test::TempDir::Read(player.Path("preview/preview.png")), apng, whyNot))
        << whyNot;
    EXPECT_TRUE(apng.hasActl);
    EXPECT_EQ(apng.declaredFrames, apng.frames.size());
    EXPECT_GE(apng.frames.size(), 30u);
    EXPECT_EQ(apng.width, 320);
    EXPECT_EQ(apng.height, 180);
    for (const auto& frame : apng.frames) {
        ASSERT_EQ(frame.delayNum * 30, frame.delayDen) << "30 frames a second";
    }

    const Image sheet = ReadPicture(player.Path("preview/sheet.png"));
    EXPECT_GT(CountNear(sheet, kDefaultHpHigh, 12), 100) << "the bar's health fill";
    EXPECT_GT(CountNear(sheet, kWhite, 30), 10) << "a small hit's number";
    EXPECT_GT(CountNear(sheet, kOrange, 30), 10) << "a medium hit's number";
    EXPECT_GT(CountNear(sheet, kRed, 30), 10) << "a large hit's and the kill's numbers";
    for (const char* name : {"aim", "small-hit", "medium-hit", "large-hit", "kill"}) {
        EXPECT_EQ(ReadPicture(player.Path("preview/" + std::string(name) + ".png")).width, 320)
            << name;
    }
}

TEST(Preview, AChangedColourChangesTheBar) {
    PlayerFolder player;
    player.Write("short.txt", kShortScene);
    const std::string changed = WithHpHigh("255,0,0,255");
    player.Write("changed.ini", changed);
    player.Write("default.ini", WithHpHigh("255,35,185,35"));
    const auto before = player.Snapshot();

    const PreviewResult asIs = player.Run({"--ini", "default.ini", "--scene", "short.txt", "--size",
                                           "320x180", "--out", "preview/default"});
    ASSERT_EQ(asIs.exitCode, 0) << asIs.out << asIs.err;
    const PreviewResult blue =
        player.Run({"--ini", player.Path("changed.ini"), "--scene", "short.txt", "--size=320x180",
                    "--out", "preview/changed"});
    ASSERT_EQ(blue.exitCode, 0) << blue.out << blue.err;

    const Image defaultBar = ReadPicture(player.Path("preview/default/aim.png"));
    const Image changedBar = ReadPicture(player.Path("preview/changed/aim.png"));
    EXPECT_GT(CountNear(defaultBar, kDefaultHpHigh, 12), 200);
    EXPECT_EQ(CountNear(defaultBar, kChangedHpHigh, 12), 0);
    EXPECT_GT(CountNear(changedBar, kChangedHpHigh, 12), 200);
    EXPECT_EQ(CountNear(changedBar, kDefaultHpHigh, 12), 0);
    EXPECT_EQ(player.Snapshot(), before) << "the player's files are left as they were";
}

// Starts the preview in the background and reads its output as it comes.
class Background {
public:
    Background(const std::string& command, const std::string& outPath) : outPath_(outPath) {
        pid_ = fork();
        if (pid_ == 0) {
            setsid();  // its own process group: Wine and the hosts go with it
            execl("/bin/sh", "sh", "-c", (command + " >" + outPath + " 2>&1").c_str(), nullptr);
            _exit(127);
        }
    }
    ~Background() {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

    // Waits, within a generous bound, until the output holds text count times.
    bool WaitFor(const std::string& text, int count, std::chrono::seconds bound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string out = lumora::test::TempDir::Read(outPath_);
            int seen = 0;
            for (std::size_t at = out.find(text); at != std::string::npos;
                 at = out.find(text, at + 1)) {
                ++seen;
            }
            if (seen >= count) return true;
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return false;
    }

    std::string Output() const { return lumora::test::TempDir::Read(outPath_); }

private:
    pid_t pid_ = -1;
    std::string outPath_;
};

TEST(Preview, WatchRendersAgainWhenTheSettingsAreSaved) {
    PlayerFolder player;
    player.Write("short.txt", kShortScene);
    player.Write("Lumora.ini", WithHpHigh("255,35,185,35"));
    Background watcher(player.Command({"--scene", "short.txt", "--size", "320x180", "--watch"}),
                       player.Logs().File("watch.txt"));
    ASSERT_TRUE(watcher.WaitFor("watching Lumora.ini", 1, std::chrono::seconds(600)))
        << watcher.Output();
    EXPECT_GT(CountNear(ReadPicture(player.Path("preview/aim.png")), kDefaultHpHigh, 12), 200);

    player.Write("Lumora.ini", WithHpHigh("255,0,0,255"));
    ASSERT_TRUE(watcher.WaitFor("Lumora.ini changed: rendered short.txt at 320x180 in ", 1,
                                std::chrono::seconds(600)))
        << watcher.Output();
    EXPECT_GT(CountNear(ReadPicture(player.Path("preview/aim.png")), kChangedHpHigh, 12), 200)
        << watcher.Output();
}

// Without --out, on Windows, the program plays in a window. The Linux wrapper
// always writes files, so this runs the program under Wine itself: its window
// opens on the session's X display and plays, a save starts it over, and a
// save that leaves the named settings file unreadable says why.
struct BadInput {
    const char* name;
    std::vector<std::string> args;
    std::string message;
};

// Names the case in test listings, in place of its bytes.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class PreviewBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(PreviewBadInput, OneLineANonZeroExitAndNothingWritten) {
    PlayerFolder player;
    player.Write("Lumora.ini", WithHpHigh("255,35,185,35"));
    player.Write("bad-scene.txt", "# a scene\nload Lumora.asi\nframe 2\nexplode target\n");
    player.Write("not-a-dll.asi", "this is a text file\n");
    fs::create_directory(player.Path("a-folder.ini"));
    const auto before = player.Snapshot("");

    const PreviewResult result = player.Run(GetParam().args);
    EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
    EXPECT_EQ(result.err, "lumora-preview: " + GetParam().message + "\n");
    EXPECT_EQ(player.Snapshot(""), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewBadInput,
    ::testing::Values(
        BadInput{"missing_settings",
                 {"--ini", "missing.ini"},
                 "can't read the settings file missing.ini"},
        BadInput{"unreadable_settings",
                 {"--ini", "a-folder.ini"},
                 "can't read the settings file a-folder.ini"},
        BadInput{"unknown_scene",
                 {"--scene", "duel"},
                 "unknown scene \"duel\"; the built-in scenes are armour, distance, modes, "
                 "shootout, vehicles (or name a scene file)"},
        BadInput{"scene_that_does_not_parse",
                 {"--scene", "bad-scene.txt"},
                 "bad-scene.txt:4: unknown command \"explode\""},
        BadInput{"size_not_wxh",
                 {"--size", "1280*720"},
                 "--size 1280*720: expected WIDTHxHEIGHT, for example 1280x720"},
        BadInput{"size_out_of_range",
                 {"--size", "8000x4320"},
                 "--size 8000x4320: the width must be 64 to 7680 and the height 64 to 4320"},
        BadInput{
            "missing_plugin", {"--asi", "nowhere/Lumora.asi"}, "no plug-in at nowhere/Lumora.asi"},
        BadInput{"plugin_that_fails_to_load",
                 {"--asi", "not-a-dll.asi", "--size", "64x64"},
                 "Lumora.asi failed to load: not a 32-bit Windows DLL"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return info.param.name; });

// The crash is in the simulated game's own code, on purpose; one in the
// plug-in's code ends the same way. Wine reports the fault on its own first,
// on the same standard error: the preview's line comes last.
TEST(Preview, ASimulatedGameThatCrashesDuringTheSceneIsReported) {
    PlayerFolder player;
    player.Write("crash.txt", "# crash\nload Lumora.asi\nframe 2\nfault\nframe\n");
    const auto before = player.Snapshot("");

    const PreviewResult result = player.Run({"--scene", "crash.txt", "--size", "64x64"});
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    const std::string reported =
        "lumora-preview: the simulated game stopped (exit code 0xc0000005) after \"fault: writing "
        "to a page that allows no access\"; the plug-in may have crashed it\n";
    ASSERT_GE(result.err.size(), reported.size()) << result.err;
    EXPECT_EQ(result.err.substr(result.err.size() - reported.size()), reported) << result.err;
    EXPECT_EQ(player.Snapshot(""), before);
}

TEST(Preview, ListsTheBuiltInScenes) {
    PlayerFolder player;
    const PreviewResult result = player.Run({"--list-scenes"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    for (const char* line :
         {"armour     overheal up to 150 health, and armour",
          "distance   a target walking from 5 m to 60 m",
          "modes      the same hits in each of the six animation modes, side by side",
          "shootout   one target taking small, medium and large hits across the colour "
          "thresholds, then a kill",
          "vehicles   cars at several ranges taking damage"}) {
        EXPECT_NE(result.out.find(line), std::string::npos) << result.out;
    }
}

// --help, -h and Windows' own /? all show the usage, --version the version
// players quote, and none writes anything.
TEST(Preview, ShowsItsUsageForEachWayOfAskingForHelp) {
    PlayerFolder player;
    for (const char* ask : {"--help", "-h", "/?"}) {
        const PreviewResult result = player.Run({ask});
        EXPECT_EQ(result.exitCode, 0) << ask << result.err;
        EXPECT_EQ(result.out.rfind("usage: lumora-preview", 0), 0u) << ask << result.out;
    }
    const PreviewResult version = player.Run({"--version"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, "lumora-preview " LUMORA_VERSION "\n");
    EXPECT_FALSE(fs::exists(player.Path("preview")));
}

// The modes scene: six hosts, one for each AnimMode, in one animation.
TEST(Preview, ModesShowsTheSixAnimationModesSideBySide) {
    PlayerFolder player;
    const PreviewResult result = player.Run({"--scene", "modes", "--size", "384x216"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    Apng apng;
    std::string whyNot;
    ASSERT_TRUE(
        DecodeApng(lumora::test::TempDir::Read(player.Path("preview/preview.png")), apng, whyNot))
        << whyNot;
    EXPECT_GE(apng.frames.size(), 30u);

    // Tiles of 128x108 in three columns and two rows; the numbers of each
    // mode take their own ways, so no two tiles are alike.
    const Image hits = ReadPicture(player.Path("preview/big-hit.png"));
    ASSERT_EQ(hits.width, 384);
    auto tile = [&](int index) {
        Image part = MakeImage(128, 108, 0);
        for (int y = 0; y < 108; ++y) {
            for (int x = 0; x < 128; ++x) {
                part.pixels[static_cast<std::size_t>(y) * 128 + x] =
                    hits.At(index % 3 * 128 + x, index / 3 * 108 + y) & 0xFFFFFF;
            }
        }
        return part;
    };
    for (int a = 0; a < 6; ++a) {
        for (int b = a + 1; b < 6; ++b) {
            EXPECT_NE(tile(a).pixels, tile(b).pixels) << "tiles " << a << " and " << b;
        }
    }
}

}  // namespace
}  // namespace preview
