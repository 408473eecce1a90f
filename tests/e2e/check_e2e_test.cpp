// lumora-check.exe under Wine against the native lumora-check: the same
// fixture gives the same report, byte for byte, and the same exit status.
// Under Wine the program reads the file through the C library's own text
// mode, as the plug-in does in the game, while the native program takes CR LF
// and Ctrl-Z as that mode does; the fixture with both shows they agree.
//
// Then both programs on a game folder holding the real Lumora.asi of the
// win32 build: the native one recognises it by its version resource, and the
// Windows one asks Wine whether the DLLs it imports load, d3dx9_43.dll among
// them, with that DLL there and switched off. And the Windows program on rows
// of the game table gives the findings the table asks for.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "check/game_cases.h"
#include "check/run_check.h"
#include "check/tiny_pe.h"
#include "game/game_facts.h"
#include "settings/settings_file.h"
#include "support/folder_lock.h"

namespace check::test {
namespace {

std::string WithoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

// lumora-check.exe run in folder with args; extraOverrides are added to
// Wine's DLL overrides for this run alone; shellFirst runs in the shell
// before Wine starts.
CheckRun RunUnderWine(const std::string& folder, const std::vector<std::string>& args,
                      const std::string& extraOverrides = "", const std::string& shellFirst = "") {
    const lumora::test::TempDir status;
    std::string command =
        shellFirst + ". " + Quoted(std::string(LUMORA_WINE_SESSION_DIR) + "/env") + " && ";
    if (!extraOverrides.empty()) {
        command += "WINEDLLOVERRIDES=\"$WINEDLLOVERRIDES;" + extraOverrides + "\" ";
    }
    command += "exec wine " + Quoted(LUMORA_WIN32_BUILD_DIR "/tools/check/lumora-check.exe") +
               " --status-file " + Quoted(status.File("status"));
    CheckRun run = RunIn(folder, command, args);
    // Under an i386 emulator Wine may kill a program that has already
    // ended; the program left its exit status in the file.
    const std::string written = lumora::test::TempDir::Read(status.File("status"));
    if (!written.empty()) {
        run.exitCode = std::stoi(written);
    }
    run.out = WithoutCarriageReturns(run.out);
    return run;
}

// Windows' own way to ask for help, beside --help.
TEST(WindowsProgramHelp, SlashQuestionMarkShowsTheUsage) {
    const lumora::test::TempDir folder;
    const CheckRun run = RunUnderWine(folder.File(""), {"/?"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("usage: lumora-check", 0), 0u) << run.out;
}

// MinGW's getopt_long is not glibc's: the Windows program names the same
// option in the same one-line error, for a letter in a group, a start of a
// name and a value given to a flag. Every run here also passes --status-file
// with its value apart.
TEST(WindowsProgramCommandLine, RefusesAsTheNativeOneDoes) {
    const lumora::test::TempDir folder;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--json", "-xy"}, {"--jso", "a.ini"}, {"--game=yes"}}) {
        const CheckRun native = RunIn(folder.File(""), "exec " + Quoted(LUMORA_CHECK_EXE), args);
        const CheckRun windows = RunUnderWine(folder.File(""), args);
        EXPECT_EQ(windows.exitCode, 2) << args[0];
        EXPECT_EQ(WithoutCarriageReturns(windows.err), native.err) << args[0];
    }
}

class WindowsProgram : public testing::TestWithParam<const char*> {};

TEST_P(WindowsProgram, GivesTheNativeReport) {
    const CheckRun native =
        RunIn(LUMORA_CHECK_FIXTURES_DIR, "exec " + Quoted(LUMORA_CHECK_EXE), {GetParam()});
    const CheckRun windows = RunUnderWine(LUMORA_CHECK_FIXTURES_DIR, {GetParam()});
    EXPECT_EQ(windows.exitCode, native.exitCode) << GetParam() << "\n" << windows.err;
    EXPECT_EQ(windows.out, native.out) << GetParam();
    const Expected expected = ReadExpected(
        std::string(LUMORA_CHECK_FIXTURES_DIR) + "/" +
        std::string(GetParam()).substr(0, std::string(GetParam()).size() - 4) + ".expected");
    EXPECT_EQ(windows.exitCode, expected.exitCode) << GetParam();
    EXPECT_EQ(FirstMissingLine(expected.lines, SplitLines(windows.out)), "") << windows.out;
}

// The default file, a faulty one, and one whose reading depends on text mode.
INSTANTIATE_TEST_SUITE_P(Check, WindowsProgram,
                         testing::Values("default.ini", "unknown-key.ini", "end-of-file-byte.ini"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name = name.substr(0, name.find('.'));
                             for (char& c : name) {
                                 c = c == '-' ? '_' : c;
                             }
                             return name;
                         });

// A game folder with the 1.0 executable, an ASI loader and the real plug-in
// with its settings file, where all is well.
class GameFolder : public testing::Test {
protected:
    void SetUp() override {
        folder_.Write("gta_sa.exe", GameExecutable(lumora::kHostBuildWords[0]));
        folder_.Write("vorbisFile.dll", AsiLoaderDll());
        folder_.Write("Lumora.asi",
                      lumora::test::TempDir::Read(LUMORA_WIN32_BUILD_DIR "/src/Lumora.asi"));
        folder_.Write("Lumora.ini", std::string(lumora::DefaultSettingsText));
        before_ = FolderSnapshot(folder_.File(""));
    }

    void TearDown() override {
        EXPECT_EQ(FolderSnapshot(folder_.File("")), before_) << "the game folder changed";
    }

    static std::string RowOf(const std::string& out, const std::string& label) {
        for (const std::string& line : SplitLines(out)) {
            if (line.rfind(label, 0) == 0) {
                return line;
            }
        }
        return {};
    }

    lumora::test::TempDir folder_;
    std::map<std::string, std::string> before_;
};

// The file version the win32 build gave Lumora.asi: its resource script's.
std::string BuiltVersion() {
    const std::string script =
        lumora::test::TempDir::Read(LUMORA_WIN32_BUILD_DIR "/version/Lumora.rc");
    const std::string key = "VALUE \"FileVersion\",";
    const std::size_t start = script.find('"', script.find(key) + key.size()) + 1;
    return script.substr(start, script.find('"', start) - start);
}

// The real plug-in is known by its version resource, which holds the
// build's version, and its import table is read.
TEST_F(GameFolder, NativeProgramKnowsTheRealPlugin) {
    const CheckRun run = RunIn(folder_.File(""), "exec " + Quoted(LUMORA_CHECK_EXE), {"--game"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(RowOf(run.out, "  Lumora  "),
              "  Lumora        Lumora.asi, version " + BuiltVersion());
    const std::string needs = RowOf(run.out, "    needs  ");
    EXPECT_NE(needs.find("d3dx9_43.dll"), std::string::npos) << needs;
    EXPECT_NE(needs.find("KERNEL32.dll"), std::string::npos) << needs;
    EXPECT_TRUE(needs.ends_with(": not checked here")) << needs;
}

TEST_F(GameFolder, WindowsProgramFindsEveryImportedDll) {
    const CheckRun run = RunUnderWine(folder_.File(""), {"--game"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string needs = RowOf(run.out, "    needs  ");
    EXPECT_NE(needs.find("d3dx9_43.dll"), std::string::npos) << run.out;
    EXPECT_TRUE(needs.ends_with(": each one loads")) << run.out;
    EXPECT_NE(run.out.find("everything is in place: Lumora should show in the game"),
              std::string::npos)
        << run.out;
}

TEST_F(GameFolder, WindowsProgramTellsOfD3dxSwitchedOff) {
    const CheckRun run = RunUnderWine(folder_.File(""), {"--game"}, "d3dx9_43=");
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(RowOf(run.out, "    needs  ").find("d3dx9_43.dll is missing"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Lumora.asi: error: Lumora.asi needs d3dx9_43.dll"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("[missing-dll]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("DirectX End-User Runtime"), std::string::npos) << run.out;
}

// Started with no arguments in the game folder, as from Explorer.
TEST_F(GameFolder, WindowsProgramExaminesTheFolderItStartsIn) {
    const CheckRun run = RunUnderWine(folder_.File(""), {});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out.rfind("Lumora in the game folder ", 0), 0u) << run.out;
    EXPECT_NE(RowOf(run.out, "  gta_sa.exe  ").find("GTA San Andreas 1.0"), std::string::npos)
        << run.out;
}

// A path as the native program shows it: "Z:\\tmp\\x" is /tmp/x to Wine.
std::string AsNativePath(std::string path) {
    if (path.rfind("Z:", 0) == 0) {
        path.erase(0, 2);
    }
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

class WindowsGameFixture : public testing::TestWithParam<const char*> {};

// What the Windows program finds in the game folders that the native one is
// tested on, but that the DLLs aren't left unchecked: they load under Wine.
TEST_P(WindowsGameFixture, FindsWhatTheTableSays) {
    const auto c = std::find_if(GameCases().begin(), GameCases().end(), [](const GameCase& row) {
        return row.name == std::string(GetParam());
    });
    ASSERT_NE(c, GameCases().end()) << GetParam();
    const LaidOutGame game(*c);
    std::vector<std::string> args = c->args;
    args.push_back("--json");
    const CheckRun run = RunUnderWine(game.Game().string(), args);
    EXPECT_EQ(run.exitCode, c->exitCode) << run.out << run.err;
    std::vector<std::pair<std::string, std::string>> found;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    for (const auto& finding : report["findings"]) {
        found.emplace_back(finding["check"], AsNativePath(finding["file"]));
    }
    std::vector<std::pair<std::string, std::string>> expected;
    for (const auto& [check, file] : c->findings) {
        if (check != "dlls-not-checked") {
            expected.emplace_back(check, game.Filled(file));
        }
    }
    EXPECT_EQ(found, expected) << run.out;
    EXPECT_EQ(FolderSnapshot(game.Root()), game.Before()) << "the game folder changed";
}

// A build the plug-in doesn't hook into, two copies, a settings file beside
// the game while the plug-in is in scripts, a folder Wine finds read-only
// from its access list, a plug-in cut short, a web page by its name, and a
// settings file Notepad named.
INSTANTIATE_TEST_SUITE_P(Check, WindowsGameFixture,
                         testing::Values("OtherBuild", "PluginTwice",
                                         "SettingsBesideTheGameNotThePlugin", "ReadOnlyFolder",
                                         "PluginCutShort", "WebPageAsThePlugin",
                                         "SettingsSavedByNotepad"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// --fix under Wine: the repairs the native program makes, saved through
// MoveFileExW beside a backup; a second run changes nothing.
TEST(WindowsProgramFix, RepairsAsTheNativeProgramDoes) {
    const lumora::test::TempDir folder;
    const std::string original =
        lumora::test::TempDir::Read(LUMORA_CHECK_FIXES_DIR "/readme-example.ini");
    folder.Write("Lumora.ini", original);
    const CheckRun run = RunUnderWine(folder.File(""), {"--fix"});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_EQ(lumora::test::TempDir::Read(folder.File("Lumora.ini")),
              lumora::test::TempDir::Read(LUMORA_CHECK_FIXES_DIR "/readme-example.fixed"));
    EXPECT_EQ(lumora::test::TempDir::Read(folder.File("Lumora.ini.bak")), original);
    EXPECT_NE(run.out.find("Lumora.ini: saved with 4 fixes; the original is in Lumora.ini.bak\n"),
              std::string::npos)
        << run.out;

    const auto before = FolderSnapshot(folder.File(""));
    const CheckRun again = RunUnderWine(folder.File(""), {"--fix"});
    EXPECT_EQ(again.exitCode, 1) << again.err;
    EXPECT_NE(again.out.find("nothing to fix for certain; the file is unchanged"),
              std::string::npos)
        << again.out;
    EXPECT_EQ(FolderSnapshot(folder.File("")), before);
}

enum class SaveBlock { kReadOnlyFile, kReadOnlyFolder, kDiskFillsUp };

class WindowsProgramCantSave : public testing::TestWithParam<SaveBlock> {};

// The original byte for byte, no file left behind, one line and exit 2.
TEST_P(WindowsProgramCantSave, LeavesTheOriginalAsItWas) {
    const lumora::test::TempDir folder;
    // Longer than the file size the disk allows below.
    const std::string original =
        lumora::test::TempDir::Read(LUMORA_CHECK_FIXES_DIR "/readme-example.ini") + "; " +
        std::string(4000, '-') + "\r\n";
    const std::string path = folder.Write("Lumora.ini", original);
    std::optional<lumora::test::FolderLock> lock;
    std::string shellFirst;
    switch (GetParam()) {
        case SaveBlock::kReadOnlyFile:
            chmod(path.c_str(), 0444);
            break;
        case SaveBlock::kReadOnlyFolder:
            lock.emplace(folder.File(""));
            ASSERT_TRUE(lock->held());
            break;
        case SaveBlock::kDiskFillsUp:
            // Files may grow to 2 KiB: the write fails part of the way.
            shellFirst = "trap '' XFSZ; ulimit -f 4; ";
            break;
    }
    const CheckRun run = RunUnderWine(folder.File(""), {"--fix"}, "", shellFirst);
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    const std::string why = GetParam() == SaveBlock::kReadOnlyFile ? "the file is read-only"
                            : GetParam() == SaveBlock::kReadOnlyFolder
                                ? "can't create a new file"
                                : "writing a new file failed";
    EXPECT_EQ(run.err.rfind("lumora-check: Lumora.ini: can't be saved: " + why, 0), 0u) << run.err;
    EXPECT_EQ(SplitLines(WithoutCarriageReturns(run.err)).size(), 1u) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(lumora::test::TempDir::Read(path), original);
    EXPECT_EQ(FolderSnapshot(folder.File("")).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Check, WindowsProgramCantSave,
                         testing::Values(SaveBlock::kReadOnlyFile, SaveBlock::kReadOnlyFolder,
                                         SaveBlock::kDiskFillsUp),
                         [](const testing::TestParamInfo<SaveBlock>& info) {
                             return info.param == SaveBlock::kReadOnlyFile     ? "ReadOnlyFile"
                                    : info.param == SaveBlock::kReadOnlyFolder ? "ReadOnlyFolder"
                                                                               : "DiskFillsUp";
                         });

}  // namespace
}  // namespace check::test
