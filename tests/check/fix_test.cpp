// lumora-check --fix over the table of broken files in check/fixes/: each
// NAME.ini beside the text it must become (NAME.fixed) and the exit status
// and lines the program must print for it (NAME.expected): the repairs made,
// the findings left and why. The native program runs on a copy in a folder
// of its own, as a player runs it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "check/game_cases.h"
#include "check/run_check.h"
#include "support/folder_lock.h"
#include "support/temp_dir.h"

namespace check::test {
namespace {

namespace fs = std::filesystem;
using lumora::test::TempDir;

std::string Program() { return "exec " + Quoted(LUMORA_CHECK_EXE); }

std::string FixesFile(const std::string& name) {
    return std::string(LUMORA_CHECK_FIXES_DIR) + "/" + name;
}

std::vector<std::string> FixNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(LUMORA_CHECK_FIXES_DIR)) {
        if (entry.path().extension() == ".ini") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class Fix : public testing::TestWithParam<std::string> {};

TEST_P(Fix, RepairsWhatIsCertainKeepsABackupAndSaysWhyNotTheRest) {
    const std::string stem = GetParam();
    const std::string file = stem + ".ini";
    const std::string original = TempDir::Read(FixesFile(file));
    const std::string fixed = TempDir::Read(FixesFile(stem + ".fixed"));
    const Expected expected = ReadExpected(FixesFile(stem + ".expected"));
    ASSERT_GE(expected.exitCode, 0) << stem << ".expected has no exit line";
    const TempDir folder;
    folder.Write(file, original);

    const CheckRun run = RunIn(folder.File(""), Program(), {"--fix", file});
    EXPECT_EQ(run.exitCode, expected.exitCode) << run.out << run.err;
    EXPECT_EQ(FirstMissingLine(expected.lines, SplitLines(run.out)), "")
        << stem << ": the output lacks this line, or has it out of order:\n"
        << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(TempDir::Read(folder.File(file)), fixed);
    const bool changed = fixed != original;
    if (changed) {
        EXPECT_EQ(Names(folder.File("")), (std::vector<std::string>{file, file + ".bak"}));
        EXPECT_EQ(TempDir::Read(folder.File(file + ".bak")), original);
    } else {
        EXPECT_EQ(Names(folder.File("")), std::vector<std::string>{file});
    }

    // A second run finds nothing more to do, and writes nothing.
    const auto before = FolderSnapshot(folder.File(""));
    const CheckRun again = RunIn(folder.File(""), Program(), {"--fix", file});
    EXPECT_EQ(again.exitCode, expected.exitCode);
    EXPECT_NE(again.out.find(file + ": nothing to fix for certain; the file is unchanged\n"),
              std::string::npos)
        << again.out;
    EXPECT_EQ(FolderSnapshot(folder.File("")), before);
}

// --diff shows the same repairs, as a unified diff, and writes nothing.
TEST_P(Fix, DiffShowsTheRepairsAndWritesNothing) {
    const std::string file = GetParam() + ".ini";
    const std::string fixed = TempDir::Read(FixesFile(GetParam() + ".fixed"));
    const TempDir folder;
    const std::string original = TempDir::Read(FixesFile(file));
    folder.Write(file, original);
    const auto before = FolderSnapshot(folder.File(""));

    const CheckRun run = RunIn(folder.File(""), Program(), {"--fix", "--diff", file});
    EXPECT_EQ(FolderSnapshot(folder.File("")), before);
    EXPECT_EQ(run.err, "");
    if (fixed == original) {
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, "");
        return;
    }
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.out.rfind("--- " + file + "\n+++ " + file + "\n@@ -", 0), 0u) << run.out;
    // Every line taken out is a line of the file, every line put in one of
    // the repaired file.
    const std::string shownBefore =
        original.rfind("\xFF\xFE", 0) == 0 ? std::string() : "\n" + original;
    for (const std::string& line : SplitLines(run.out)) {
        if (line.rfind("+++", 0) == 0 || line.rfind("---", 0) == 0) {
            continue;
        }
        if (line[0] == '+') {
            EXPECT_NE(("\n" + fixed).find("\n" + line.substr(1)), std::string::npos) << line;
        } else if (line[0] == '-' && !shownBefore.empty()) {
            EXPECT_NE(shownBefore.find("\n" + line.substr(1)), std::string::npos) << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Check, Fix, testing::ValuesIn(FixNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A file that can't be saved: one line, the original byte for byte, no
// file left behind, and no report.
TEST(FixCantSave, ReadOnlyFileOrFolderLeavesTheOriginal) {
    const std::string original = TempDir::Read(FixesFile("readme-example.ini"));
    for (const bool lockFolder : {false, true}) {
        const TempDir folder;
        const std::string path = folder.Write("Lumora.ini", original);
        std::optional<lumora::test::FolderLock> lock;
        if (lockFolder) {
            lock.emplace(folder.File(""));
            ASSERT_TRUE(lock->held());
        } else {
            chmod(path.c_str(), 0444);
        }
        const CheckRun run = RunIn(folder.File(""), Program(), {"--fix"});
        EXPECT_EQ(run.exitCode, 2) << run.out;
        // The system's reason follows: "Permission denied", or for the
        // super-user "Operation not permitted".
        const std::string why =
            lockFolder ? "can't create a new file in its folder: " : "the file is read-only\n";
        EXPECT_EQ(run.err.rfind("lumora-check: Lumora.ini: can't be saved: " + why, 0), 0u)
            << run.err;
        EXPECT_EQ(SplitLines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(TempDir::Read(path), original);
        EXPECT_EQ(Names(folder.File("")), std::vector<std::string>{"Lumora.ini"});
    }
}

TEST(FixOptions, DiffGoesWithFixAndFixWithoutJson) {
    const TempDir folder;
    folder.Write("Lumora.ini", "[HealthBar]\n");
    const CheckRun diff = RunIn(folder.File(""), Program(), {"--diff"});
    EXPECT_EQ(diff.exitCode, 2);
    EXPECT_EQ(diff.err, "lumora-check: --diff shows what --fix would do: use it with --fix\n");
    const CheckRun json = RunIn(folder.File(""), Program(), {"--fix", "--json"});
    EXPECT_EQ(json.exitCode, 2);
    EXPECT_EQ(json.err,
              "lumora-check: --fix and --json don't go together: run --json after --fix\n");
}

// With --game, the file the plug-in really reads is repaired; a file that no
// copy reads is not moved, but the command to move it is given.
TEST(FixGame, RepairsTheFileReadAndTellsHowToMoveTheOther) {
    GameCase c{"Fix", WellInstalledGame(), {}, {}, 1};
    for (FixtureFile& file : c.files) {
        if (file.path == "Lumora.ini") {
            file.bytes = "[HealthBar]\r\nBarWidht = 80\r\n";
        }
    }
    const LaidOutGame game(c);
    const CheckRun run = RunIn(game.Game().string(), Program(), {"--game", "--fix"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(TempDir::Read((game.Game() / "Lumora.ini").string()),
              "[HealthBar]\r\nBarWidth = 80\r\n");
    EXPECT_EQ(FirstMissingLine({"Lumora.ini:2: fixed: `BarWidht` becomes `BarWidth` [unknown-key]",
                                "Lumora.ini: no problems: the plug-in reads the file as written"},
                               SplitLines(run.out)),
              "")
        << run.out;

    const GameCase* moved = nullptr;
    for (const GameCase& row : GameCases()) {
        moved = std::string(row.name) == "SettingsBesideTheGameNotThePlugin" ? &row : moved;
    }
    ASSERT_NE(moved, nullptr);
    const LaidOutGame other(*moved);
    const auto before = FolderSnapshot(other.Root());
    const CheckRun told = RunIn(other.Game().string(), Program(), {"--game", "--fix"});
    EXPECT_EQ(FolderSnapshot(other.Root()), before);
    EXPECT_NE(told.out.find("Lumora.ini: not fixed: --fix moves no file [settings-not-read]; to "
                            "have Lumora read it, move it yourself:\n  mv '" +
                            (other.Game() / "Lumora.ini").string() + "' '" +
                            (other.Game() / "scripts/Lumora.ini").string() + "'\n"),
              std::string::npos)
        << told.out;
}

}  // namespace
}  // namespace check::test
