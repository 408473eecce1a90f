// The table of game folders: each made here of tiny files (check/tiny_pe.h),
// beside the report lines, the findings and the exit status that
// `lumora-check --game` must give for it, run through the native program.
// Every folder is compared byte for byte before and after: nothing is ever
// written there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "check/findings.h"
#include "check/run_check.h"
#include "check/text_format.h"
#include "check/tiny_pe.h"
#include "platform/host_events.h"
#include "settings/settings_file.h"

namespace check::test {
namespace {

namespace fs = std::filesystem;

// A file of a fixture: its path from the fixture's root, with '/' between
// folders, and its bytes. A path that ends in '/' is a folder.
struct FixtureFile {
    std::string path;
    std::string bytes;
};
using Files = std::vector<FixtureFile>;

const std::uint32_t kFirstBuild = lumora::kHostBuildWords[0];
const std::uint32_t kSecondBuild = lumora::kHostBuildWords[1];
constexpr std::uint32_t kOtherBuild = 0x12345678;

// A loader names the files it loads.
std::string LoaderDll() {
    TinyPe pe;
    pe.dll = true;
    pe.sections.push_back({0x1000, 0x1000, std::string("scripts\\*.asi\0*.asi\0", 20)});
    return BuildPe(pe);
}

// A DLL that loads no plug-ins: the game's own vorbisFile.dll, a graphics
// wrapper.
std::string OtherDll() {
    TinyPe pe;
    pe.dll = true;
    pe.sections.push_back({0x1000, 0x1000, std::string("ov_open_callbacks\0asinf\0", 24)});
    return BuildPe(pe);
}

// Another mod's plug-in, with a version resource of its own.
std::string OtherModAsi() {
    TinyPe pe;
    pe.dll = true;
    pe.sections.push_back({0x1000, 0x1000, "\xC3"});
    pe.versionStrings = {
        {"FileVersion", "2.0"}, {"OriginalFilename", "Other.asi"}, {"ProductName", "Other"}};
    return BuildPe(pe);
}

// A build of the plug-in from before it had a version resource.
std::string UnversionedPlugin() {
    TinyPe pe;
    pe.dll = true;
    pe.sections.push_back({0x1000, 0x1000, "\xC3"});
    pe.imports = {"KERNEL32.dll", "d3dx9_43.dll"};
    return BuildPe(pe);
}

std::string ExecutableWith(std::uint32_t imageBase, TinySection section) {
    TinyPe pe;
    pe.imageBase = imageBase;
    pe.sections.push_back(std::move(section));
    return BuildPe(pe);
}

const std::string kDefaultIni(lumora::DefaultSettingsText);

// A game folder where all is well, with files left out and others added
// or put in their place.
Files Game(const Files& extra = {}, const std::vector<std::string>& without = {}) {
    Files files = {{"gta_sa.exe", GameExecutable(kFirstBuild)},
                   {"vorbisFile.dll", LoaderDll()},
                   {"vorbisHooked.dll", OtherDll()},
                   {"Lumora.asi", PluginDll("1.2.3")},
                   {"Lumora.ini", kDefaultIni}};
    std::erase_if(files, [&](const FixtureFile& file) {
        return std::find(without.begin(), without.end(), file.path) != without.end() ||
               std::any_of(extra.begin(), extra.end(),
                           [&](const FixtureFile& added) { return added.path == file.path; });
    });
    files.insert(files.end(), extra.begin(), extra.end());
    return files;
}

// files moved into folder.
Files Under(const std::string& folder, Files files) {
    for (FixtureFile& file : files) {
        file.path = folder + "/" + file.path;
    }
    return files;
}

Files operator+(Files a, const Files& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Where a game under Program Files is, and where Windows keeps its copy of
// the settings file; "{root}" is the fixture's own path without its first '/'.
const std::string kProgramGame = "pf/Games/SA";
const std::string kStoredIni = "local/VirtualStore/{root}/pf/Games/SA/Lumora.ini";

struct GameCase {
    const char* name;
    Files files;
    // Lines the report holds, in order; "{game}" is the game folder's path.
    std::vector<std::string> lines;
    // (check, file) of each finding, in order.
    std::vector<std::pair<std::string, std::string>> findings;
    int exitCode = 0;
    std::vector<std::string> args = {"--game"};
    std::string gameFolder = ".";         // from the fixture's root
    std::vector<std::string> mentions{};  // texts some message or note holds
    std::string readOnly{};               // a folder made read-only
    bool programFiles = false;            // the environment names pf/ and local/
};

void PrintTo(const GameCase& c, std::ostream* os) { *os << c.name; }

const std::pair<std::string, std::string> kDllsNotChecked = {"dlls-not-checked", "Lumora.asi"};

const std::vector<GameCase>& Cases() {
    static const std::vector<GameCase> cases = {
        {"FirstBuild",
         Game(),
         {"Lumora in the game folder {game}",
          "  gta_sa.exe    GTA San Andreas 1.0 (word 0x53EC8B55 at 0x401000): Lumora hooks into it",
          "  ASI loader    vorbisFile.dll", "  Lumora        Lumora.asi, version 1.2.3",
          "    settings    Lumora.ini",
          "    needs       KERNEL32.dll, msvcrt.dll, d3d9.dll, d3dx9_43.dll: not checked here",
          "Lumora.ini: the settings Lumora will use",
          "Lumora.ini: no problems: the plug-in reads the file as written",
          "{game}: everything is in place: Lumora should show in the game"},
         {kDllsNotChecked},
         0},
        {"SecondBuild",
         Game({{"gta_sa.exe", GameExecutable(kSecondBuild)}}),
         {"  gta_sa.exe    GTA San Andreas 1.0 (word 0x16197BE9 at 0x401000): Lumora hooks into "
          "it"},
         {kDllsNotChecked},
         0},
        {"OtherBuild",
         Game({{"gta_sa.exe", GameExecutable(kOtherBuild)}}),
         {"  gta_sa.exe    word 0x12345678 at 0x401000: not a build Lumora hooks into"},
         {{"unsupported-build", "gta_sa.exe"}, kDllsNotChecked},
         1,
         {"--game"},
         ".",
         {"is 0x12345678", "0x53EC8B55 or 0x16197BE9"}},
        {"AddressInNoSection",
         Game({{"gta_sa.exe", ExecutableWith(0x400000, {0x2000, 0x1000, "\xC3"})}}),
         {"  gta_sa.exe    build unknown: no section of it holds 0x401000"},
         {{"build-unknown", "gta_sa.exe"}, kDllsNotChecked},
         1},
        {"SectionWithoutFileData",
         Game({{"gta_sa.exe", ExecutableWith(0x400000, {0x1000, 0x1000, ""})}}),
         {"  gta_sa.exe    build unknown: the section that holds 0x401000 has no data for it in "
          "the file"},
         {{"build-unknown", "gta_sa.exe"}, kDllsNotChecked},
         1},
        {"NotAProgram",
         Game({{"gta_sa.exe", "not a program\r\n"}}),
         {"  gta_sa.exe    build unknown: not a Windows program (no MZ header)"},
         {{"build-unknown", "gta_sa.exe"}, kDllsNotChecked},
         1},
        {"LoadedAboveTheAddress",
         Game({{"gta_sa.exe", ExecutableWith(0x10000000, {0x1000, 0x1000, "\xC3"})}}),
         {"  gta_sa.exe    build unknown: it is loaded above 0x401000"},
         {{"build-unknown", "gta_sa.exe"}, kDllsNotChecked},
         1},
        {"AnotherExecutable",
         Game({{"gta-sa.exe", GameExecutable(kOtherBuild)}}, {"gta_sa.exe"}),
         {"  gta-sa.exe    word 0x12345678 at 0x401000: not a build Lumora hooks into"},
         {{"other-executable", "gta-sa.exe"}, kDllsNotChecked},
         1,
         {"--game"},
         ".",
         {"there is no gta_sa.exe here, only gta-sa.exe"}},
        {"RenamedExecutable",
         Game({{"gta-sa.exe", GameExecutable(kFirstBuild)}}, {"gta_sa.exe"}),
         {"  gta-sa.exe    GTA San Andreas 1.0, renamed (word 0x53EC8B55 at 0x401000): Lumora "
          "hooks into it"},
         {kDllsNotChecked},
         0},
        {"NoExecutable",
         Game({}, {"gta_sa.exe"}),
         {"  gta_sa.exe    not here"},
         {{"no-game-executable", "{game}"}, kDllsNotChecked},
         1},
        {"NoLoader",
         Game({}, {"vorbisFile.dll", "vorbisHooked.dll"}),
         {"  ASI loader    none found"},
         {{"no-asi-loader", "{game}"}, kDllsNotChecked},
         1},
        {"LoaderAsDinput8",
         Game({{"dinput8.dll", LoaderDll()}}, {"vorbisFile.dll", "vorbisHooked.dll"}),
         {"  ASI loader    dinput8.dll"},
         {kDllsNotChecked},
         0},
        {"TheGamesOwnVorbisFile",
         Game({{"vorbisFile.dll", OtherDll()}}, {"vorbisHooked.dll"}),
         {"  ASI loader    none found"},
         {{"no-asi-loader", "{game}"}, kDllsNotChecked},
         1},
        {"GraphicsWrapperIsNoLoader",
         Game({{"d3d9.dll", OtherDll()}}, {"vorbisFile.dll", "vorbisHooked.dll"}),
         {"  ASI loader    none found"},
         {{"no-asi-loader", "{game}"}, kDllsNotChecked},
         1},
        {"PluginInScripts",
         Game({{"scripts/Lumora.asi", PluginDll("1.2.3")}, {"scripts/Lumora.ini", kDefaultIni}},
              {"Lumora.asi", "Lumora.ini"}),
         {"  Lumora        scripts/Lumora.asi, version 1.2.3", "    settings    scripts/Lumora.ini",
          "scripts/Lumora.ini: no problems: the plug-in reads the file as written"},
         {{"dlls-not-checked", "scripts/Lumora.asi"}},
         0},
        {"SettingsBesideTheGameNotThePlugin",
         Game({{"scripts/Lumora.asi", PluginDll("1.2.3")}}, {"Lumora.asi"}),
         {"    settings    scripts/Lumora.ini, not there yet"},
         {{"settings-missing", "scripts/Lumora.ini"},
          {"settings-not-read", "Lumora.ini"},
          {"dlls-not-checked", "scripts/Lumora.asi"}},
         1,
         {"--game"},
         ".",
         {"Lumora reads scripts/Lumora.ini", "move this file to scripts/Lumora.ini"}},
        {"RenamedPlugin",
         Game({{"Bars.asi", PluginDll("1.2.3")}, {"Bars.ini", kDefaultIni}}, {"Lumora.asi"}),
         {"  Lumora        Bars.asi, version 1.2.3", "    settings    Bars.ini",
          "Bars.ini: no problems: the plug-in reads the file as written"},
         {{"settings-not-read", "Lumora.ini"}, {"dlls-not-checked", "Bars.asi"}},
         1,
         {"--game"},
         ".",
         {"make your changes in Bars.ini"}},
        {"PluginTwice",
         Game({{"scripts/Lumora.asi", PluginDll("1.2.4")}, {"scripts/Lumora.ini", kDefaultIni}}),
         {"  Lumora        Lumora.asi, version 1.2.3", "    settings    Lumora.ini",
          "  Lumora        scripts/Lumora.asi, version 1.2.4",
          "    settings    scripts/Lumora.ini"},
         {{"plugin-twice", "scripts/Lumora.asi"}, kDllsNotChecked},
         1,
         {"--game"},
         ".",
         {"twice, as Lumora.asi and scripts/Lumora.asi"}},
        {"PluginsFolderBesideAnotherMod",
         Game({{"plugins/Lumora.asi", PluginDll("1.2.3")},
               {"plugins/Lumora.ini", kDefaultIni},
               {"scripts/Other.asi", OtherModAsi()}},
              {"Lumora.asi", "Lumora.ini"}),
         {"  Lumora        plugins/Lumora.asi, version 1.2.3",
          "    settings    plugins/Lumora.ini"},
         {{"dlls-not-checked", "plugins/Lumora.asi"}},
         0},
        {"DisabledCopyOnly",
         Game({{"Lumora.asi.bak", PluginDll("1.2.3")}}, {"Lumora.asi"}),
         {"  Lumora        Lumora.asi.bak, version 1.2.3: not loaded, its name doesn't end in .asi",
          "  Lumora        not found in the game folder, scripts or plugins"},
         {{"copy-not-loaded", "Lumora.asi.bak"}, {"no-plugin", "{game}"}},
         1},
        {"NoPlugin",
         Game({}, {"Lumora.asi"}),
         {"  Lumora        not found in the game folder, scripts or plugins"},
         {{"no-plugin", "{game}"}},
         1},
        {"BuildWithoutVersionResource",
         Game({{"Lumora.asi", UnversionedPlugin()}}),
         {"  Lumora        Lumora.asi, version unknown",
          "    needs       KERNEL32.dll, d3dx9_43.dll: not checked here"},
         {kDllsNotChecked},
         0},
        {"NoSettingsYet",
         Game({}, {"Lumora.ini"}),
         {"    settings    Lumora.ini, not there yet",
          "{game}: everything is in place: Lumora should show in the game"},
         {{"settings-missing", "Lumora.ini"}, kDllsNotChecked},
         0},
        {"SettingsWithAProblem",
         Game({{"Lumora.ini", "[HealthBar]\r\nBarWidht = 80\r\n"}}),
         {"Lumora.ini:2: warning: [HealthBar] has no key `BarWidht`; the line is ignored "
          "[unknown-key]",
          "Lumora.ini: 1 warning, 0 infos: the plug-in doesn't do all that the file says"},
         {kDllsNotChecked},
         1},
        {"SettingsFileIsAFolder",
         Game({{"Lumora.ini/", ""}}, {"Lumora.ini"}),
         {"    settings    Lumora.ini"},
         {{"settings-unreadable", "Lumora.ini"}, kDllsNotChecked},
         1,
         {"--game"},
         ".",
         {"it is a folder, not a file"}},
        {"ReadOnlyFolder",
         Game({{"scripts/Lumora.asi", PluginDll("1.2.3")}}, {"Lumora.asi", "Lumora.ini"}),
         {"    settings    scripts/Lumora.ini, not there yet"},
         {{"folder-read-only", "scripts"}, {"dlls-not-checked", "scripts/Lumora.asi"}},
         1,
         {"--game"},
         ".",
         {"it uses its defaults", "put a Lumora.ini beside Lumora.asi"},
         "scripts"},
        {"VirtualStoreHidesTheGamesFile",
         Under(kProgramGame, Game()) + Files{{kStoredIni, "[HealthBar]\r\nBarWidth = 80\r\n"}},
         {"    settings    /{root}/" + kStoredIni,
          "/{root}/" + kStoredIni + ": the settings Lumora will use"},
         {{"virtual-store", "Lumora.ini"}, kDllsNotChecked},
         1,
         {"--game"},
         kProgramGame,
         {"in VirtualStore, /{root}/" + kStoredIni, "make your changes in /{root}/" + kStoredIni},
         "",
         true},
        {"VirtualStoreOnly",
         Under(kProgramGame, Game({}, {"Lumora.ini"})) + Files{{kStoredIni, kDefaultIni}},
         {"    settings    /{root}/" + kStoredIni},
         {{"virtual-store", "/{root}/" + kStoredIni}, kDllsNotChecked},
         0,
         {"--game"},
         kProgramGame,
         {},
         "",
         true},
        {"ProgramFilesWithoutSettings",
         Under(kProgramGame, Game({}, {"Lumora.ini"})),
         {"    settings    Lumora.ini, not there yet"},
         {{"settings-missing", "Lumora.ini"}, kDllsNotChecked},
         0,
         {"--game"},
         kProgramGame,
         {"Windows puts the one Lumora writes at the game's first start in /{root}/" + kStoredIni},
         kProgramGame,
         true},
        {"NamedSettingsFileNotRead",
         Game({{"mine/Lumora.ini", kDefaultIni}}),
         {},
         {{"settings-not-read", "mine/Lumora.ini"}, kDllsNotChecked},
         1,
         {"--game", ".", "mine/Lumora.ini"},
         ".",
         {"make your changes in Lumora.ini"}},
        {"NoArgumentsInTheGameFolder",
         Game(),
         {"Lumora in the game folder {game}",
          "{game}: everything is in place: Lumora should show in the game"},
         {kDllsNotChecked},
         0,
         {}},
    };
    return cases;
}

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

class GameFixture : public testing::TestWithParam<GameCase> {
protected:
    void SetUp() override {
        const GameCase& c = GetParam();
        root_ = fs::path(folder_.File(""));
        rootText_ = root_.relative_path().lexically_normal().string();
        if (!rootText_.empty() && rootText_.back() == '/') {
            rootText_.pop_back();
        }
        for (const FixtureFile& file : c.files) {
            const fs::path path = root_ / Replaced(file.path, "{root}", rootText_);
            if (file.path.back() == '/') {
                fs::create_directories(path);
            } else {
                fs::create_directories(path.parent_path());
                std::ofstream(path, std::ios::binary) << file.bytes;
            }
        }
        game_ = (root_ / c.gameFolder).lexically_normal();
        if (game_.filename().empty()) {
            game_ = game_.parent_path();
        }
        if (!c.readOnly.empty()) {
            // The fixture is read by another user, for whom the folder is
            // read-only: root may write anywhere.
            fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
            fs::permissions(
                root_ / c.readOnly,
                fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                fs::perm_options::remove);
        }
        before_ = FolderSnapshot(root_);
    }

    void TearDown() override {
        EXPECT_EQ(FolderSnapshot(root_), before_) << "the fixture folder changed";
        if (!GetParam().readOnly.empty()) {
            fs::permissions(root_ / GetParam().readOnly, fs::perms::owner_write,
                            fs::perm_options::add);
        }
    }

    std::string Filled(const std::string& text) const {
        return Replaced(Replaced(text, "{game}", game_.string()), "{root}", rootText_);
    }

    CheckRun Run(const std::vector<std::string>& extra = {}) const {
        const GameCase& c = GetParam();
        std::string command = "exec ";
        if (c.programFiles) {
            command += "env " + Quoted("ProgramFiles(x86)=" + (root_ / "pf").string()) + " " +
                       Quoted("LOCALAPPDATA=" + (root_ / "local").string()) + " ";
        }
        std::string program = LUMORA_CHECK_EXE;
        if (!c.readOnly.empty() && geteuid() == 0) {
            command += "setpriv --reuid=65534 --regid=65534 --clear-groups ";
            program = UnprivilegedCopy();
        }
        std::vector<std::string> args = c.args;
        args.insert(args.end(), extra.begin(), extra.end());
        return RunIn(game_.string(), command + Quoted(program), args);
    }

    // The program where another user may run it, wherever the build is.
    std::string UnprivilegedCopy() const {
        const fs::perms open = fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec;
        const std::string copy = tools_.File("lumora-check");
        if (!fs::exists(copy)) {
            fs::permissions(tools_.File(""), open);
            fs::copy_file(LUMORA_CHECK_EXE, copy);
            fs::permissions(copy, open);
        }
        return copy;
    }

    lumora::test::TempDir folder_;
    lumora::test::TempDir tools_;
    fs::path root_;
    std::string rootText_;
    fs::path game_;
    std::map<std::string, std::string> before_;
};

TEST_P(GameFixture, GivesItsLinesFindingsAndExitStatus) {
    const GameCase& c = GetParam();
    const CheckRun text = Run();
    EXPECT_EQ(text.exitCode, c.exitCode) << text.out << text.err;
    EXPECT_EQ(text.err, "");
    std::vector<std::string> lines;
    for (const std::string& line : c.lines) {
        lines.push_back(Filled(line));
    }
    EXPECT_EQ(FirstMissingLine(lines, SplitLines(text.out)), "")
        << "the report lacks this line, or has it out of order:\n"
        << text.out;
    for (const std::string& line : SplitLines(text.out)) {
        // Only a path of this machine's may run past the console's width.
        if (line.find(rootText_) == std::string::npos) {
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
        said += finding["message"].get<std::string>() + "\n" + finding.value("note", "") + "\n";
    }
    std::vector<std::pair<std::string, std::string>> expected;
    for (const auto& [check, file] : c.findings) {
        expected.emplace_back(check, Filled(file));
    }
    EXPECT_EQ(findings, expected) << json.out;
    for (const std::string& mention : c.mentions) {
        EXPECT_NE(said.find(Filled(mention)), std::string::npos) << Filled(mention) << "\n" << said;
    }
    // The text tells the same findings.
    for (const CheckKind& kind : GameCheckKinds()) {
        const std::string tag = std::string(" [") + kind.name + "]";
        std::size_t inText = 0;
        for (const std::string& line : SplitLines(text.out)) {
            inText += line.size() >= tag.size() &&
                      line.compare(line.size() - tag.size(), tag.size(), tag) == 0;
        }
        const auto inJson = std::count_if(findings.begin(), findings.end(),
                                          [&](const auto& f) { return f.first == kind.name; });
        EXPECT_EQ(inText, static_cast<std::size_t>(inJson)) << kind.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Check, GameFixture, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<GameCase>& info) {
                             return std::string(info.param.name);
                         });

// Every kind of finding in a game folder has a row that shows it, but the
// DLL that can't be loaded: only Windows tells, and the Windows program's
// end-to-end test shows it.
TEST(GameFixtureTable, ShowsEveryKindOfFinding) {
    for (const CheckKind& kind : GameCheckKinds()) {
        const bool shown = std::any_of(Cases().begin(), Cases().end(), [&](const GameCase& c) {
            return std::any_of(c.findings.begin(), c.findings.end(),
                               [&](const auto& f) { return f.first == kind.name; });
        });
        EXPECT_EQ(shown, std::string(kind.name) != "missing-dll") << kind.name;
    }
}

// As a player on Linux runs it: scripts/lumora-check, from elsewhere, naming
// the game folder.
TEST(GameFixtureScript, ExaminesTheFolderItIsGiven) {
    const lumora::test::TempDir game;
    for (const FixtureFile& file : Game()) {
        game.Write(file.path, file.bytes);
    }
    const lumora::test::TempDir elsewhere;
    const CheckRun run = RunIn(elsewhere.File(""),
                               "LUMORA_CHECK_EXE=" + Quoted(LUMORA_CHECK_EXE) + " exec " +
                                   Quoted(LUMORA_SOURCE_DIR "/scripts/lumora-check"),
                               {"--game", game.File("")});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const fs::path folder = fs::path(game.File("")).parent_path();
    EXPECT_EQ(SplitLines(run.out).front(), "Lumora in the game folder " + folder.string());
    EXPECT_EQ(SplitLines(run.out).back(),
              folder.string() + ": everything is in place: Lumora should show in the game");
}

struct NoGameCase {
    const char* name;
    std::vector<std::string> args;
    const char* err;
};

void PrintTo(const NoGameCase& c, std::ostream* os) { *os << c.name; }

class NoGame : public testing::TestWithParam<NoGameCase> {};

// Exit 2 and one line when there is no folder to examine.
TEST_P(NoGame, ExitsTwoWithOneLine) {
    const lumora::test::TempDir folder;
    folder.Write("Lumora.ini", kDefaultIni);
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
