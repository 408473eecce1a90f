// The native lumora-check over the table of game folders (check/game_cases.h):
// each gives its report lines, findings and exit status, as text and as
// JSON. Every folder is compared byte for byte before and after: nothing is
// ever written there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "check/findings.h"
#include "check/game_cases.h"
#include "check/run_check.h"
#include "check/text_format.h"
#include "settings/settings_file.h"

namespace check::test {
namespace {

namespace fs = std::filesystem;

class GameFixture : public testing::TestWithParam<GameCase> {
protected:
    // Runs after the test body and before the members are destroyed, so the folder still exists to
    // be compared with the snapshot game_ holds.
    void TearDown() override {
        EXPECT_EQ(FolderSnapshot(game_.Root()), game_.Before()) << "the fixture folder changed";
    }

    std::string Filled(const std::string& text) const { return game_.Filled(text); }

    // Builds one shell command from words that each end in a space: exec, then the environment,
    // then setpriv if needed, then the quoted program. The order matters, as env starts what
    // follows it and setpriv starts the program.
    CheckRun Run(const std::vector<std::string>& extra = {}) const {
        const GameCase& c = GetParam();
        std::string command = "exec " + game_.Environment();
        std::string program = LUMORA_CHECK_EXE;
        // Giving up root takes root, so setpriv is used only when the tests themselves run as
        // root. Otherwise the case runs as the current user, who is already held to the file
        // permissions.
        if (RunsUnprivileged(c) && geteuid() == 0) {
            command += "setpriv --reuid=65534 --regid=65534 --clear-groups ";
            program = UnprivilegedCopy();
        }
        std::vector<std::string> args = c.args;
        // The extra words go after the case's own, so with the default args Run({"--json"}) gives
        // --game --json.
        args.insert(args.end(), extra.begin(), extra.end());
        return RunIn(game_.Game().string(), command + Quoted(program), args);
    }

    // The program where another user may run it, wherever the build is.
    std::string UnprivilegedCopy() const {
        // Mode 0755: the owner may do everything, others may read and execute.
        const fs::perms open = fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec;
        const std::string copy = tools_.File("lumora-check");
        // A test calls Run twice, as text and as JSON; the second call finds the copy and uses it
        // again.
        if (!fs::exists(copy)) {
            // The folder needs the same rights as the file in it, because another user must be
            // able to pass through the folder to reach the program.
            fs::permissions(tools_.File(""), open);
            fs::copy_file(LUMORA_CHECK_EXE, copy);
            fs::permissions(copy, open);
        }
        return copy;
    }

    // GetParam() is static and so can be used while the fixture is being built. LaidOutGame keeps
    // a reference to the case, which has to outlive it; GoogleTest holds the parameter for the
    // whole test.
    const LaidOutGame game_{GetParam()};
    lumora::test::TempDir tools_;
};

// Runs the program twice on the same folder. The text run is checked for exit status, silence on
// stderr, lines and width; the JSON run for status and findings. At the end the two are compared
// with each other.
TEST_P(GameFixture, GivesItsLinesFindingsAndExitStatus) {
    const GameCase& c = GetParam();
    const CheckRun text = Run();
    EXPECT_EQ(text.exitCode, c.exitCode) << text.out << text.err;
    EXPECT_EQ(text.err, "");
    std::vector<std::string> lines;
    for (const std::string& line : c.lines) {
        lines.push_back(Filled(line));
    }
    // Other lines may stand between the expected ones; only their presence and order count. An
    // empty result means that none is missing.
    EXPECT_EQ(FirstMissingLine(lines, SplitLines(text.out)), "")
        << "the report lacks this line, or has it out of order:\n"
        << text.out;
    for (const std::string& line : SplitLines(text.out)) {
        // Only a path of this machine's may run past the console's width.
        if (line.find(game_.RootText()) == std::string::npos) {
            EXPECT_LE(Columns(line), kConsoleColumns) << line;
        }
    }

    const CheckRun json = Run({"--json"});
    EXPECT_EQ(json.exitCode, c.exitCode);
    const nlohmann::json report = nlohmann::json::parse(json.out);
    EXPECT_EQ(report["status"], c.exitCode);
    std::vector<std::pair<std::string, std::string>> findings;
    std::string said;
    for (const auto& finding : report["findings"]) {
        findings.emplace_back(finding["check"], finding["file"]);
        // A finding may have no note, hence the default. The line break after each text keeps a
        // mention from matching across the end of one and the start of the next.
        said += finding["message"].get<std::string>() + "\n" + finding.value("note", "") + "\n";
    }
    std::vector<std::pair<std::string, std::string>> expected;
    for (const auto& [check, file] : c.findings) {
        expected.emplace_back(check, Filled(file));
    }
    // Whole vectors are compared, so an extra finding, a repeated one or another order fails too.
    EXPECT_EQ(findings, expected) << json.out;
    for (const std::string& mention : c.mentions) {
        EXPECT_NE(said.find(Filled(mention)), std::string::npos) << Filled(mention) << "\n" << said;
    }
    // The text tells the same findings.
    for (const CheckKind& kind : GameCheckKinds()) {
        const std::string tag = std::string(" [") + kind.name + "]";
        std::size_t inText = 0;
        for (const std::string& line : SplitLines(text.out)) {
            // The size is tested first because the subtraction is unsigned: for a line shorter
            // than the tag it would wrap round, and compare would throw. The tag counts only at
            // the end of a line, and each match adds 1.
            inText += line.size() >= tag.size() &&
                      line.compare(line.size() - tag.size(), tag.size(), tag) == 0;
        }
        const auto inJson = std::count_if(findings.begin(), findings.end(),
                                          [&](const auto& f) { return f.first == kind.name; });
        // Kinds without a finding are compared too: 0 in the JSON asks for no tagged line in the
        // text.
        EXPECT_EQ(inText, static_cast<std::size_t>(inJson)) << kind.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Check, GameFixture, testing::ValuesIn(GameCases()),
                         [](const testing::TestParamInfo<GameCase>& info) {
                             // The case's name becomes part of the test's name, so it must be
                             // unique in the table and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// Every kind of finding in a game folder has a row that shows it, but the
// DLL that can't be loaded: only Windows tells, and the Windows program's
// end-to-end test shows it.
TEST(GameFixtureTable, ShowsEveryKindOfFinding) {
    for (const CheckKind& kind : GameCheckKinds()) {
        const bool shown =
            std::any_of(GameCases().begin(), GameCases().end(), [&](const GameCase& c) {
                return std::any_of(c.findings.begin(), c.findings.end(),
                                   [&](const auto& f) { return f.first == kind.name; });
            });
        // The comparison works both ways: a new kind without a row fails, and so does a row added
        // for missing-dll.
        EXPECT_EQ(shown, std::string(kind.name) != "missing-dll") << kind.name;
    }
}

// As a player on Linux runs it: scripts/lumora-check, from elsewhere, naming
// the game folder.
TEST(GameFixtureScript, ExaminesTheFolderItIsGiven) {
    const lumora::test::TempDir game;
    // Only path and bytes are handed on, not kind or size, so this way of laying out suits plain
    // files alone.
    for (const FixtureFile& file : WellInstalledGame()) {
        game.Write(file.path, file.bytes);
    }
    const lumora::test::TempDir elsewhere;
    // The assignment before exec passes the program's path to the script through the environment.
    // LUMORA_SOURCE_DIR must be a string literal, since it is joined to the text after it at
    // compile time.
    const CheckRun run = RunIn(elsewhere.File(""),
                               "LUMORA_CHECK_EXE=" + Quoted(LUMORA_CHECK_EXE) + " exec " +
                                   Quoted(LUMORA_SOURCE_DIR "/scripts/lumora-check"),
                               {"--game", game.File("")});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // For a path that ends in '/', parent_path() only drops that '/': "/tmp/x/" becomes "/tmp/x",
    // the form the report's lines are expected to use.
    const fs::path folder = fs::path(game.File("")).parent_path();
    EXPECT_EQ(SplitLines(run.out).front(), "Lumora in the game folder " + folder.string());
    EXPECT_EQ(SplitLines(run.out).back(),
              folder.string() + ": everything is in place: Lumora should show in the game");
}

struct NoGameCase {
    const char* name;
    std::vector<std::string> args;
    // The whole of stderr without its final line break, which the test adds.
    const char* err;
};

void PrintTo(const NoGameCase& c, std::ostream* os) { *os << c.name; }

class NoGame : public testing::TestWithParam<NoGameCase> {};

// Exit 2 and one line when there is no folder to examine.
TEST_P(NoGame, ExitsTwoWithOneLine) {
    const lumora::test::TempDir folder;
    // Written for every case, though only AFileForTheFolder names it, as a file given where a
    // folder belongs.
    folder.Write("Lumora.ini", std::string(lumora::DefaultSettingsText));
    const CheckRun run =
        RunIn(folder.File(""), "exec " + Quoted(LUMORA_CHECK_EXE), GetParam().args);
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_EQ(run.err, std::string(GetParam().err) + "\n");
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Check, NoGame,
    testing::Values(
        NoGameCase{"MissingFolder", {"--game", "nowhere"}, "lumora-check: nowhere: no such folder"},
        NoGameCase{"AFileForTheFolder",
                   {"--game", "Lumora.ini"},
                   "lumora-check: Lumora.ini: is not a folder (--game takes the game folder)"},
        NoGameCase{"MissingSettingsFile",
                   {"--game", ".", "gone.ini"},
                   "lumora-check: gone.ini: no such file"},
        NoGameCase{"ThreeNames",
                   {"--game", "a", "b", "c"},
                   "lumora-check: --game takes a folder and a settings file at most: c is one "
                   "too many"}),
    [](const testing::TestParamInfo<NoGameCase>& info) { return info.param.name; });

// With --json the reason is expected in the report on stdout, under "error", and "status" repeats
// the exit status.
TEST(NoGame, JsonSaysWhyToo) {
    const lumora::test::TempDir folder;
    const CheckRun run =
        RunIn(folder.File(""), "exec " + Quoted(LUMORA_CHECK_EXE), {"--json", "--game", "gone"});
    EXPECT_EQ(run.exitCode, 2);
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["status"], 2);
    EXPECT_EQ(report["game"], "gone");
    EXPECT_EQ(report["error"], "no such folder");
}

}  // namespace
}  // namespace check::test
