// The table of fixture files: each settings file in check/fixtures/ beside
// the exit status and the report lines lumora-check must give for it, run
// through the native program from the fixtures' folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <nlohmann/json.hpp>

#include "check/report.h"
#include "check/run_check.h"
#include "check/text_format.h"

namespace check::test {
namespace {

// The leading exec makes the shell turn into the program instead of starting it as a child, so the
// exit status is the program's own.
std::string Program() { return "exec " + Quoted(LUMORA_CHECK_EXE); }

CheckRun RunFixture(const std::string& name, const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = options;
    args.push_back(name);
    return RunIn(LUMORA_CHECK_FIXTURES_DIR, Program(), args);
}

// Drops the last four characters without looking at them, so default.ini gives default. A name
// with a longer or shorter ending would get a wrong stem.
std::string Stem(const std::string& name) { return name.substr(0, name.size() - 4); }

class Fixture : public testing::TestWithParam<std::string> {};

TEST_P(Fixture, GivesItsReportLinesAndExitStatus) {
    const std::string name = GetParam();
    const Expected expected =
        ReadExpected(std::string(LUMORA_CHECK_FIXTURES_DIR) + "/" + Stem(name) + ".expected");
    ASSERT_GE(expected.exitCode, 0) << Stem(name) << ".expected has no exit line";
    const CheckRun run = RunFixture(name);
    EXPECT_EQ(run.exitCode, expected.exitCode) << name << "\n" << run.out << run.err;
    EXPECT_EQ(FirstMissingLine(expected.lines, SplitLines(run.out)), "")
        << name << ": the report lacks this line, or has it out of order:\n"
        << run.out;
    EXPECT_EQ(run.err, "") << name;
    for (const std::string& line : SplitLines(run.out)) {
        EXPECT_LE(Columns(line), kConsoleColumns) << name << ": " << line;
    }
}

// --json tells the same: the exit status, the values and the findings.
TEST_P(Fixture, JsonTellsTheSame) {
    const std::string name = GetParam();
    const CheckRun text = RunFixture(name);
    const CheckRun json = RunFixture(name, {"--json"});
    EXPECT_EQ(json.exitCode, text.exitCode) << name;
    const nlohmann::json report = nlohmann::json::parse(json.out);
    EXPECT_EQ(report["status"], text.exitCode) << name;
    EXPECT_EQ(report["keys"].size(), 43u) << name;

    // Counts by name of check, so two findings of unknown-key and no others give one entry with
    // the value 2. Comparing the maps then catches a wrong name as well as a wrong number.
    std::map<std::string, int> inJson;
    for (const auto& finding : report["findings"]) {
        ++inJson[finding["check"].get<std::string>()];
    }
    std::map<std::string, int> inText;
    for (const std::string& line : SplitLines(text.out)) {
        // A finding's line ends in the name of its check, in brackets. The last opening bracket is
        // taken because the message before it may hold others, such as [HealthBar]. For "x [ab]",
        // open is 1 and the size 6, so the two characters from position 3 are kept: ab.
        const std::size_t open = line.rfind(" [");
        if (open == std::string::npos || line.back() != ']') {
            continue;
        }
        const std::string check = line.substr(open + 2, line.size() - open - 3);
        for (const CheckKind& kind : CheckKinds()) {
            // Only the name of a known kind counts, since other lines may end in brackets too. The
            // lookup makes an entry even when nothing is added to it.
            inText[check] += check == kind.name ? 1 : 0;
        }
        // An entry left at zero would make the maps differ, as inJson has none for such a name.
        if (inText[check] == 0) {
            inText.erase(check);
        }
    }
    EXPECT_EQ(inJson, inText) << name << "\n" << json.out;

    for (const auto& key : report["keys"]) {
        // Below, a space must follow the key, so it doesn't match the row of a longer key that
        // starts with the same letters. The value is looked for between spaces too, so 80 isn't
        // found in 180.
        const std::string row = "  " + key["key"].get<std::string>();
        bool shown = false;
        for (const std::string& line : SplitLines(text.out)) {
            shown = shown ||
                    (line.rfind(row + " ", 0) == 0 &&
                     line.find(" " + key["value"].get<std::string>() + " ") != std::string::npos);
        }
        // Values of these two types are left out of the comparison; for the others one matching
        // row is enough.
        if (key["type"] != "text" && key["type"] != "colour-list") {
            EXPECT_TRUE(shown) << name << ": " << key.dump();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Check, Fixture, testing::ValuesIn(FixtureNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = Stem(info.param);
                             for (char& c : name) {
                                 // gtest takes only letters, digits and underscores in these names
                                 // and needs each to be unique, so a-b.ini and a_b.ini could not
                                 // both be in the table. The cast keeps isalnum from getting a
                                 // negative char.
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// Every kind of finding in a settings file has a fixture that shows it.
TEST(FixtureTable, ShowsEveryKindOfFinding) {
    // The expected files are searched instead of the program's reports, since the Fixture tests
    // already hold the reports to them.
    std::string everything;
    for (const std::string& name : FixtureNames()) {
        everything += lumora::test::TempDir::Read(std::string(LUMORA_CHECK_FIXTURES_DIR) + "/" +
                                                  Stem(name) + ".expected");
    }
    for (const CheckKind& kind : SettingsCheckKinds()) {
        EXPECT_NE(everything.find(std::string("[") + kind.name + "]"), std::string::npos)
            << kind.name;
    }
}

TEST(DefaultFile, ReadsEveryKeyFromTheFile) {
    const CheckRun run = RunFixture("default.ini", {"--json"});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    ASSERT_EQ(report["keys"].size(), 43u);
    for (const auto& key : report["keys"]) {
        // A key missing from default.ini could still be listed with its default value, so the
        // origin is what tells.
        EXPECT_EQ(key["origin"], "file") << key.dump();
    }
    EXPECT_TRUE(report["findings"].empty()) << run.out;
}

// One run that ends without a report. The name becomes part of the test's name, so it may hold
// letters, digits and underscores only and must not repeat; err leaves out the newline, which the
// test adds.
struct NoReportCase {
    const char* name;
    std::vector<std::string> args;
    const char* err;  // the one line on standard error
};

// gtest calls this to print a case; without it a failure would show the struct's raw bytes.
void PrintTo(const NoReportCase& c, std::ostream* os) { *os << c.name; }

class NoReport : public testing::TestWithParam<NoReportCase> {};

// Exit 2 and one line when there is nothing to report on.
TEST_P(NoReport, ExitsTwoWithOneLine) {
    const lumora::test::TempDir folder;
    std::filesystem::create_directory(folder.File("folder.ini"));
    mkfifo(folder.File("pipe.ini").c_str(), 0644);
    std::filesystem::create_symlink("/dev/zero", folder.File("zero.ini"));
    std::filesystem::create_symlink("loop.ini", folder.File("loop.ini"));
    folder.Write("huge.ini", "[HealthBar]\r\n");
    // 17u << 20 is 17,825,792 bytes, 1 MB more than the limit of 16 MB that the expected message
    // names.
    std::filesystem::resize_file(folder.File("huge.ini"), 17u << 20);
    const CheckRun run = RunIn(folder.File(""), Program(), GetParam().args);
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_EQ(run.err, std::string(GetParam().err) + "\n");
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Check, NoReport,
    testing::Values(
        NoReportCase{"NoLumoraIniHere", {}, "lumora-check: Lumora.ini: no such file"},
        NoReportCase{"MissingFile", {"other.ini"}, "lumora-check: other.ini: no such file"},
        NoReportCase{"Folder", {"folder.ini"}, "lumora-check: folder.ini: is a folder, not a file"},
        // Read, these would hang the checker or feed it without end.
        NoReportCase{
            "Pipe", {"pipe.ini"}, "lumora-check: pipe.ini: is a named pipe (FIFO), not a file"},
        NoReportCase{"Device", {"zero.ini"}, "lumora-check: zero.ini: is a device, not a file"},
        NoReportCase{"LinkLoop",
                     {"loop.ini"},
                     "lumora-check: loop.ini: is a link that leads back to itself (a loop of "
                     "links)"},
        NoReportCase{"Huge",
                     {"huge.ini"},
                     "lumora-check: huge.ini: is 17 MB, more than lumora-check reads of a "
                     "settings file (16 MB)"},
        NoReportCase{"UnknownOption",
                     {"--verbose"},
                     "lumora-check: unknown option --verbose (lumora-check --help lists them)"},
        NoReportCase{"TwoFiles",
                     {"a.ini", "b.ini"},
                     "lumora-check: one settings file at a time: a.ini and b.ini were given"},
        NoReportCase{"StatusFileWithoutFile",
                     {"--status-file"},
                     "lumora-check: --status-file needs a value"}),
    [](const testing::TestParamInfo<NoReportCase>& info) { return info.param.name; });

// With --json the reason goes to standard output as an error field, without the program's name and
// the file's that start the plain line.
TEST(NoReport, JsonSaysWhyToo) {
    const lumora::test::TempDir folder;
    const CheckRun run = RunIn(folder.File(""), Program(), {"--json", "gone.ini"});
    EXPECT_EQ(run.exitCode, 2);
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["status"], 2);
    EXPECT_EQ(report["error"], "no such file");
}

TEST(Options, HelpVersionAndChecksNeedNoFile) {
    // The folder is empty: without one of these options the run would end with status 2, as in
    // NoLumoraIniHere.
    const lumora::test::TempDir folder;
    for (const char* option : {"--help", "--version", "--list-checks", "--defaults"}) {
        const CheckRun run = RunIn(folder.File(""), Program(), {option});
        EXPECT_EQ(run.exitCode, 0) << option << run.err;
        EXPECT_FALSE(run.out.empty()) << option;
        for (const std::string& line : SplitLines(run.out)) {
            EXPECT_LE(Columns(line), kConsoleColumns) << option << ": " << line;
        }
    }
    const CheckRun checks = RunIn(folder.File(""), Program(), {"--list-checks"});
    for (const CheckKind& kind : CheckKinds()) {
        EXPECT_NE(checks.out.find(std::string(kind.name) + " "), std::string::npos) << kind.name;
    }
}

// The kinds of finding as JSON: every name with its explanation, as the
// report's own strings are written.
TEST(Options, ListChecksAsJsonHoldsEveryKind) {
    const lumora::test::TempDir folder;
    const CheckRun run = RunIn(folder.File(""), Program(), {"--list-checks", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json checks = nlohmann::json::parse(run.out);
    // The sizes must match before the loop, which reads CheckKinds() at the positions of the JSON
    // list. The order has to be the same too.
    ASSERT_EQ(checks.size(), CheckKinds().size());
    for (std::size_t i = 0; i < checks.size(); ++i) {
        EXPECT_EQ(checks[i]["check"], CheckKinds()[i].name);
        EXPECT_EQ(checks[i]["explanation"], CheckKinds()[i].explanation);
    }
}

// The player's folder is only read: nothing is written, nothing changes.
TEST(Options, TheFileAndItsFolderStayAsTheyWere) {
    const lumora::test::TempDir folder;
    // The misspelt key gives the run something to report, so exit status 1 shows that the file was
    // really read.
    const std::string bytes = "[HealthBar]\r\nBarWidht = 80\r\n";
    folder.Write("Lumora.ini", bytes);
    const CheckRun run = RunIn(folder.File(""), Program(), {});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(lumora::test::TempDir::Read(folder.File("Lumora.ini")), bytes);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(folder.File(""))) {
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace check::test
