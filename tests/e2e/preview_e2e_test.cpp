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

// The channels are signed ints, so CountNear can subtract one from another and take the absolute
// value.
struct Rgb {
    int r, g, b;
};
// The settings give alpha first, so 255,35,185,35 is an opaque 35,185,35 here; the alpha is
// dropped because CountNear doesn't look at it.
const Rgb kDefaultHpHigh = {35, 185, 35};  // ColorHpHigh = 255,35,185,35
const Rgb kChangedHpHigh = {0, 0, 255};    // ColorHpHigh = 255,0,0,255
const Rgb kWhite = {255, 255, 255};        // numbers up to 30
const Rgb kOrange = {255, 140, 0};         // up to 80
const Rgb kRed = {220, 20, 20};            // above, and the kill

// Counts the pixels whose red, green and blue each lie within tolerance of color, both ends
// included. With kDefaultHpHigh and a tolerance of 12, red and blue may be 23 to 47 and green 173
// to 197. The top byte of a pixel is ignored.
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

// What one finished run left: its exit code, or -1 if it didn't end by exiting, and its two output
// streams kept apart so a test can compare standard error alone.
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

    // An environment variable for the runs from now on, "NAME=VALUE".
    void SetEnv(const std::string& assignment) { env_ += Quoted(assignment) + " "; }

    // Builds one shell line that enters the player's folder first, so relative names in args are
    // found from there as they would be for a player. The exec makes the wrapper take the shell's
    // place instead of running as its child. What SetEnv collected comes before the two fixed
    // variables, which tell the wrapper which Wine session and which built program to use.
    std::string Command(const std::vector<std::string>& args) const {
        std::string command = "cd " + Quoted(folder_.File("")) + " && exec env " + env_ +
                              "LUMORA_WINE_SESSION=" + Quoted(LUMORA_WINE_SESSION_DIR) +
                              " LUMORA_PREVIEW_EXE=" +
                              Quoted(LUMORA_WIN32_BUILD_DIR "/lumora-preview/lumora-preview.exe") +
                              " " + Quoted(LUMORA_SOURCE_DIR "/scripts/lumora-preview");
        for (const std::string& arg : args) command += " " + Quoted(arg);
        return command;
    }

    // Runs the preview to its end and collects what it printed. Both streams go to files in logs_,
    // outside the player's folder, so they never show up in a Snapshot. Each run overwrites the
    // files of the one before, which is why their text is read into the result at once.
    PreviewResult Run(const std::vector<std::string>& args) const {
        const std::string out = logs_.File("out.txt");
        const std::string err = logs_.File("err.txt");
        const int status = std::system(
            ("timeout 900 sh -c " + Quoted(Command(args)) + " >" + out + " 2>" + err).c_str());
        // std::system gives a wait status, not an exit code, so it has to be unpacked. A run that
        // timeout had to stop shows up as timeout's own exit code, 124, which no test here
        // expects.
        return PreviewResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                             lumora::test::TempDir::Read(out), lumora::test::TempDir::Read(err)};
    }

    // Every file under the folder with its bytes, but for the output folder.
    std::map<std::string, std::string> Snapshot(const std::string& except = "preview") const {
        // A map keyed by relative path compares equal whatever order the directory walk takes, so
        // two snapshots can be checked with a plain ==.
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder_.File(""))) {
            const std::string relative = fs::relative(entry.path(), folder_.File("")).string();
            // Leaves out the folder itself and what is under it, but not a neighbour: with
            // "preview", both preview and preview/aim.png are skipped while preview.txt is kept.
            // An empty except skips nothing, since a relative path is neither empty nor starts
            // with a slash; tests pass it to show that not even an output folder was made.
            if (relative == except || relative.rfind(except + "/", 0) == 0) continue;
            // A folder is recorded as "/", so a new empty folder also makes two snapshots differ.
            files[relative] =
                entry.is_regular_file() ? lumora::test::TempDir::Read(entry.path().string()) : "/";
        }
        return files;
    }

    const lumora::test::TempDir& Logs() const { return logs_; }

private:
    // The player's folder and the captured output are separate, so that capturing a run doesn't
    // change the folder under test.
    lumora::test::TempDir folder_;
    lumora::test::TempDir logs_;
    // Quoted assignments, each followed by a space, so Command can put the next variable straight
    // after them.
    std::string env_;
};

// Decodes a PNG for a test to look at. A failure is recorded with EXPECT, because ASSERT can't be
// used in a function that returns a value; the caller goes on with whatever image holds, and the
// test fails all the same.
Image ReadPicture(const std::string& path) {
    Image image;
    std::string whyNot;
    EXPECT_TRUE(DecodePng(lumora::test::TempDir::Read(path), image, whyNot))
        << path << ": " << whyNot;
    return image;
}

// Returns the default settings with only the ColorHpHigh value replaced. The value runs from the
// end of the key to the end of its line, so color is the whole list, such as "255,0,0,255".
std::string WithHpHigh(const std::string& color) {
    std::string text(lumora::DefaultSettingsText);
    // The padding before the equals sign is part of the search text, so it has to match the layout
    // of the default settings exactly.
    const std::string key = "ColorHpHigh         = ";
    const std::size_t at = text.find(key) + key.size();
    text.replace(at, text.find('\n', at) - at, color);
    // As the plug-in writes it on Windows.
    std::string crlf;
    for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

// Runs with no settings file and no scene named, so it covers what a player gets from the
// program's own defaults. The sheet is then searched for the bar's colour and for the number
// colours of small, medium and large hits.
TEST(Preview, DefaultSettingsMakeAnAnimationAndASheetWithTheBarAndNumbers) {
    PlayerFolder player;
    const PreviewResult result = player.Run({"--size", "320x180"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("no Lumora.ini here: previewing the settings Lumora.asi writes "
                              "for itself"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("rendered shootout at 320x180 in "), std::string::npos) << result.out;
    // The default snapshot leaves out preview, so empty means the run added nothing beside its
    // output folder, not even the Lumora.ini that the plug-in writes for itself.
    EXPECT_TRUE(player.Snapshot().empty()) << "the plug-in's settings file stays private";

    Apng apng;
    std::string whyNot;
    ASSERT_TRUE(
        DecodeApng(lumora::test::TempDir::Read(player.Path("preview/preview.png")), apng, whyNot))
        << whyNot;
    EXPECT_TRUE(apng.hasActl);
    // The count announced in the animation header has to match the frames really decoded; a player
    // of the file trusts the header.
    EXPECT_EQ(apng.declaredFrames, apng.frames.size());
    EXPECT_GE(apng.frames.size(), 30u);
    EXPECT_EQ(apng.width, 320);
    EXPECT_EQ(apng.height, 180);
    for (const auto& frame : apng.frames) {
        // Cross-multiplied so that any fraction equal to 1/30 passes: 1/30 gives 30 == 30, and
        // 2/60 gives 60 == 60.
        ASSERT_EQ(frame.delayNum * 30, frame.delayDen) << "30 frames a second";
    }

    const Image sheet = ReadPicture(player.Path("preview/sheet.png"));
    EXPECT_GT(CountNear(sheet, kDefaultHpHigh, 12), 100) << "the bar's health fill";
    // The wider tolerance leaves room for blended edges of the glyphs, yet the three number
    // colours stay apart: at 30, orange needs a green of at least 110, while red allows 50 at most
    // and white needs 225.
    EXPECT_GT(CountNear(sheet, kWhite, 30), 10) << "a small hit's number";
    EXPECT_GT(CountNear(sheet, kOrange, 30), 10) << "a medium hit's number";
    EXPECT_GT(CountNear(sheet, kRed, 30), 10) << "a large hit's and the kill's numbers";
    // One picture for each save in the scene; the width shows that --size reached these files as
    // well as the animation.
    for (const char* name : {"aim", "small-hit", "medium-hit", "large-hit", "kill"}) {
        EXPECT_EQ(ReadPicture(player.Path("preview/" + std::string(name) + ".png")).width, 320)
            << name;
    }
}

// Plays the same scene with two settings files that differ only in ColorHpHigh, so a difference in
// the bar's colour can come only from the setting. The two runs also cover both ways of naming a
// file, relative and absolute, and both spellings, "--size 320x180" and "--size=320x180".
TEST(Preview, AChangedColourChangesTheBar) {
    PlayerFolder player;
    player.Write("short.txt", kShortScene);
    const std::string changed = WithHpHigh("255,0,0,255");
    player.Write("changed.ini", changed);
    player.Write("default.ini", WithHpHigh("255,35,185,35"));
    // Taken after the input files are written and before the first run. Both runs write below
    // preview, which Snapshot skips, so the comparison at the end covers the player's own files.
    const auto before = player.Snapshot();

    const PreviewResult asIs = player.Run({"--ini", "default.ini", "--scene", "short.txt", "--size",
                                           "320x180", "--out", "preview/default"});
    ASSERT_EQ(asIs.exitCode, 0) << asIs.out << asIs.err;
    const PreviewResult blue =
        player.Run({"--ini", player.Path("changed.ini"), "--scene", "short.txt", "--size=320x180",
                    "--out", "preview/changed"});
    ASSERT_EQ(blue.exitCode, 0) << blue.out << blue.err;

    // The aim picture is saved before the scene lowers the target's health to 80, so the bar is
    // seen at the full 100.
    const Image defaultBar = ReadPicture(player.Path("preview/default/aim.png"));
    const Image changedBar = ReadPicture(player.Path("preview/changed/aim.png"));
    EXPECT_GT(CountNear(defaultBar, kDefaultHpHigh, 12), 200);
    // The zero counts matter as much as the large ones: they show that the other colour is gone,
    // not just that the expected one was added. The two ranges can't overlap, as blue has to be
    // 243 or more for one and 47 or less for the other.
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
            // Both streams go to one file, which WaitFor and Output read while the preview is
            // still writing to it.
            execl("/bin/sh", "sh", "-c", (command + " >" + outPath + " 2>&1").c_str(), nullptr);
            // Reached only if execl fails. _exit ends the child without running the exit handlers
            // and stream flushes it inherited from the test program.
            _exit(127);
        }
    }
    ~Background() {
        // A negative id signals the whole process group, which has the child's own id because of
        // setsid. Killing only the shell would leave the processes it started running after the
        // test.
        kill(-pid_, SIGKILL);
        // Collects the killed child, so it doesn't stay behind as a zombie while the other tests
        // run.
        waitpid(pid_, nullptr, 0);
    }

    // Waits, within a generous bound, until the output holds text count times.
    bool WaitFor(const std::string& text, int count, std::chrono::seconds bound) {
        // The steady clock isn't moved by changes to the system time, so the bound stays a true
        // length of time.
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            // The whole file is read again each round and counted from the start, so text that was
            // only half written last time is found once it is complete.
            const std::string out = lumora::test::TempDir::Read(outPath_);
            int seen = 0;
            for (std::size_t at = out.find(text); at != std::string::npos;
                 at = out.find(text, at + 1)) {
                ++seen;
            }
            if (seen >= count) return true;
            // With WNOHANG this returns 0 at once while the preview runs. Once it has ended there
            // is nothing to wait for, so the test fails early instead of sitting out a bound of
            // minutes.
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return false;
    }

    std::string Output() const { return lumora::test::TempDir::Read(outPath_); }

private:
    // The id of the child and, after setsid, of its process group.
    pid_t pid_ = -1;
    std::string outPath_;
};

// Keeps one preview running across a save of the settings and checks the same picture before and
// after it. The watcher is declared after player, so it is destroyed first, and the preview is
// stopped before the folder it works in goes away.
TEST(Preview, WatchRendersAgainWhenTheSettingsAreSaved) {
    PlayerFolder player;
    player.Write("short.txt", kShortScene);
    player.Write("Lumora.ini", WithHpHigh("255,35,185,35"));
    Background watcher(player.Command({"--scene", "short.txt", "--size", "320x180", "--watch"}),
                       player.Logs().File("watch.txt"));
    // Serves as the sign that the first render is complete; aim.png is read straight afterwards.
    ASSERT_TRUE(watcher.WaitFor("watching Lumora.ini", 1, std::chrono::seconds(600)))
        << watcher.Output();
    EXPECT_GT(CountNear(ReadPicture(player.Path("preview/aim.png")), kDefaultHpHigh, 12), 200);

    player.Write("Lumora.ini", WithHpHigh("255,0,0,255"));
    // The text starts with "Lumora.ini changed", so output from the first render can't satisfy it.
    // Only after this line does aim.png have to show the new colour.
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
    // Also the suffix of the test's name, so it may hold only letters, digits and underscores, and
    // has to differ from case to case.
    const char* name;
    std::vector<std::string> args;
    // Only the part between the program's name and the line's end; the test adds "lumora-preview:
    // " and the newline.
    std::string message;
};

// Names the case in test listings, in place of its bytes.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class PreviewBadInput : public ::testing::TestWithParam<BadInput> {};

// Every case runs in the same folder, which holds a good settings file and one bad file of each
// kind. A case therefore fails for the reason it names and not because something else is missing.
TEST_P(PreviewBadInput, OneLineANonZeroExitAndNothingWritten) {
    PlayerFolder player;
    player.Write("Lumora.ini", WithHpHigh("255,35,185,35"));
    // The unknown command is on the fourth line, with the comment line counted, which is the 4 in
    // the expected "bad-scene.txt:4".
    player.Write("bad-scene.txt", "# a scene\nload Lumora.asi\nframe 2\nexplode target\n");
    player.Write("not-a-dll.asi", "this is a text file\n");
    // A folder with a settings file's name: it exists but can't be read as a file, unlike
    // missing.ini, which isn't there at all.
    fs::create_directory(player.Path("a-folder.ini"));
    const auto before = player.Snapshot("");

    const PreviewResult result = player.Run(GetParam().args);
    EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
    // Compares all of standard error, so an extra line, such as one from Wine or the wrapper,
    // fails the case too.
    EXPECT_EQ(result.err, "lumora-preview: " + GetParam().message + "\n");
    EXPECT_EQ(player.Snapshot(""), before);
}

// Each case is a name, the arguments and the message expected. In size_out_of_range only the width
// is wrong: 8000 is over 7680, while 4320 is just the largest height allowed. The function at the
// end turns the case's name into the test's name in place of a number.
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
                 "Lumora.asi failed to load: not a 32-bit Windows DLL"},
        BadInput{"selftest_with_a_plugin_that_fails_to_load",
                 {"--selftest", "--asi", "not-a-dll.asi", "--size", "64x64"},
                 "Lumora.asi failed to load: not a 32-bit Windows DLL"},
        BadInput{"selftest_with_a_scene",
                 {"--selftest", "--scene", "modes"},
                 "--selftest plays a scene of its own: it takes only --asi, --ini, --size and "
                 "--out"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return info.param.name; });

// The crash is in the simulated game's own code, on purpose; one in the
// plug-in's code ends the same way. Wine reports the fault on its own first,
// on the same standard error: the preview's line comes last.
TEST(Preview, ASimulatedGameThatCrashesDuringTheSceneIsReported) {
    PlayerFolder player;
    // The two frames before the fault let the scene get going, so the crash comes during play and
    // not while loading.
    player.Write("crash.txt", "# crash\nload Lumora.asi\nframe 2\nfault\nframe\n");
    const auto before = player.Snapshot("");

    const PreviewResult result = player.Run({"--scene", "crash.txt", "--size", "64x64"});
    // A game that stops during the scene gives 1, which a caller can tell from the 2 for bad
    // input.
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    // 0xc0000005 is the Windows status for an access violation, and the quoted text is the last
    // thing the simulated game was doing.
    const std::string reported =
        "lumora-preview: the simulated game stopped (exit code 0xc0000005) after \"fault: writing "
        "to a page that allows no access\"; the plug-in may have crashed it\n";
    // Has to stop the test when the output is shorter than the message, because the unsigned
    // subtraction below would wrap and substr would throw.
    ASSERT_GE(result.err.size(), reported.size()) << result.err;
    EXPECT_EQ(result.err.substr(result.err.size() - reported.size()), reported) << result.err;
    EXPECT_EQ(player.Snapshot(""), before);
}

TEST(Preview, ListsTheBuiltInScenes) {
    PlayerFolder player;
    const PreviewResult result = player.Run({"--list-scenes"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Checks that each scene is listed with its description, not the order. The names are the same
    // five that the unknown_scene case expects in its message.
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
        // A match at position 0 means the output starts with the usage; a usage printed after some
        // complaint would not do.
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
    // The tile arithmetic below relies on this width; with a narrower picture it would read pixels
    // outside the image.
    ASSERT_EQ(hits.width, 384);
    // Cuts out one tile, counted along the rows: index 4 is column 1 of row 1, so its pixels start
    // at x 128 and y 108. The mask drops the top byte, so tiles count as different only if their
    // visible colours differ.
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
    // Compares each pair once, 15 in all for six tiles.
    for (int a = 0; a < 6; ++a) {
        for (int b = a + 1; b < 6; ++b) {
            EXPECT_NE(tile(a).pixels, tile(b).pixels) << "tiles " << a << " and " << b;
        }
    }
}

// --selftest's private folders in Wine's temporary folder that hold a
// settings file with marker in it: the runs of one self-test, told apart
// from those of other tests running beside it.
int SelfTestFoldersLeft(const std::string& marker) {
    int left = 0;
    const fs::path users = fs::path(LUMORA_WINE_SESSION_DIR) / "prefix/drive_c/users";
    std::error_code error;
    // The error_code forms keep the walk from throwing. Other tests may remove their folders while
    // it runs, and an error simply ends the walk with the count so far.
    for (fs::recursive_directory_iterator entry(users, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename() == "Lumora.ini" &&
            lumora::test::TempDir::Read(entry->path().string()).find(marker) != std::string::npos) {
            ++left;
        }
    }
    return left;
}

// The default settings, marked as this test's.
std::string MarkedSettings(const std::string& marker) {
    // The marker follows a semicolon, as a comment in the settings, so it can be searched for
    // without changing any setting.
    return std::string(lumora::DefaultSettingsText) + "; " + marker + "\n";
}

bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The built plug-in with Wine's d3dx9_43: both fonts pass their check, their
// numbers are replayed in the first run and drawn a DrawTextA per copy in the
// second, and the two runs' pixels are the same. Only selftest.txt is left.
TEST(PreviewSelfTest, ReplaysBothFontsWithIdenticalPixelsAndLeavesOnlyItsReport) {
    PlayerFolder player;
    // The process id tells this run from test programs running beside it, and the ending tells it
    // from the other self-test in the same process.
    const std::string marker = "self-test e2e " + std::to_string(getpid()) + " as it is";
    player.Write("Lumora.ini", MarkedSettings(marker));
    const PreviewResult result = player.Run({"--selftest", "--size", "160x90"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(Holds(result.out,
                      "self-test: identical pixels in all 60 frames; numbers replayed "
                      "in run 1; frame call "))
        << result.out;
    EXPECT_TRUE(Holds(result.out, " with a DrawTextA per copy (")) << result.out;
    EXPECT_TRUE(Holds(result.out, "; report in selftest.txt\n")) << result.out;

    const std::string report = lumora::test::TempDir::Read(player.Path("selftest.txt"));
    // Most parts start with a newline, which ties them to the start of a line in the report. What
    // varies between machines and runs, such as versions and timings, is cut off at the end of a
    // part.
    for (const char* part :
         {"\nplug-in:       Z:\\", "\\lumora-preview\\Lumora.asi, file version ",
          "\nd3dx9_43.dll:  C:\\windows\\system32\\d3dx9_43.dll, file version ",
          "\nsettings:      Lumora.ini\n",
          "\nscene:         a fight at 160x90, 60 frames, played twice with the same random "
          "numbers; OutlineSize 2\n",
          "\nRun 1: the plug-in as it is\n"
          "  damage numbers (Arial Black 18 bold): replayed: ",
          "\n  vehicle numbers (Arial Black 13 bold): replayed: ",
          "\nRun 2: every outline copy a DrawTextA of its own",
          "\n  damage numbers (Arial Black 18 bold): one DrawTextA per copy: ",
          "\n  vehicle numbers (Arial Black 13 bold): one DrawTextA per copy: ",
          "    why: the check refused the font: the font called more than Draw on the sprite "
          "(the self-test's font wrapper, as this run means)\n",
          "\nPixels: all 60 frames of the two runs are identical.\n",
          "\nCost: the plug-in's frame call, median of frames 25 to 60\n"
          "  run 1 (replayed): ",
          "\n  run 2 (a DrawTextA per copy): ", "\n  run 1 / run 2: ",
          "\nResult: the two runs drew the same pixels (exit 0)\n"}) {
        EXPECT_TRUE(Holds(report, part)) << part << "\n" << report;
    }
    EXPECT_FALSE(Holds(report, "\nadapter:       unknown\n")) << report;

    auto files = player.Snapshot("");
    // Counted with an empty except, so a preview folder would show here too. The count comes
    // before files["Lumora.ini"], which would add an entry if the file were missing.
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(files.count("selftest.txt"), 1u);
    EXPECT_EQ(files["Lumora.ini"], MarkedSettings(marker));
    EXPECT_EQ(SelfTestFoldersLeft(marker), 0);
}

// With the host's font wrapper on in the first run too, both runs draw every
// copy with DrawTextA, and the report says so, and why, for each font.
TEST(PreviewSelfTest, WithTheWrapperInBothRunsEachFontIsDrawnPerCopyAndTheReportSaysWhy) {
    PlayerFolder player;
    // Stays in force for every later run of this player; here there is only one.
    player.SetEnv("LUMORA_SELFTEST_FORCE_BOTH=1");
    const std::string marker = "self-test e2e " + std::to_string(getpid()) + " forced";
    player.Write("marked.ini", MarkedSettings(marker));
    const PreviewResult result =
        player.Run({"--selftest", "--ini", "marked.ini", "--size", "160x90", "--out", "report"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(Holds(result.out,
                      "self-test: identical pixels in all 60 frames; numbers a "
                      "DrawTextA per copy in run 1; "))
        << result.out;

    const std::string report = lumora::test::TempDir::Read(player.Path("report/selftest.txt"));
    const std::string why =
        "    why: the check refused the font: the font called more than Draw on the sprite "
        "(the self-test's font wrapper, as this run means)\n";
    const std::string run1 =
        "\nRun 1: the plug-in with the self-test's font wrapper on too "
        "(LUMORA_SELFTEST_FORCE_BOTH)\n"
        "  damage numbers (Arial Black 18 bold): one DrawTextA per copy: ";
    ASSERT_TRUE(Holds(report, run1)) << report;
    // Starts at the heading of run 1, so the searches below can't match anything printed earlier
    // in the report.
    const std::string afterRun1 = report.substr(report.find(run1));
    // The first reason has to begin on the line right after the damage numbers. Searching for the
    // newline from run1.size() skips those inside the heading and finds the end of that font's
    // line. A reason that appears only under the second font or in run 2 would sit further on and
    // fail.
    EXPECT_EQ(afterRun1.find(why), afterRun1.find('\n', run1.size()) + 1) << report;
    EXPECT_TRUE(Holds(afterRun1,
                      "\n  vehicle numbers (Arial Black 13 bold): one DrawTextA per "
                      "copy: "))
        << report;
    // The colon matters: it is how the report marks a font whose numbers were replayed, so neither
    // run may contain it.
    EXPECT_FALSE(Holds(report, "replayed:")) << report;
    EXPECT_TRUE(Holds(report, "\nPixels: all 60 frames of the two runs are identical.\n"))
        << report;
    EXPECT_EQ(SelfTestFoldersLeft(marker), 0);
}

}  // namespace
}  // namespace preview
