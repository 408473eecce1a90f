/*
 * Makes the game folders that lumora-check is tried on and says what it must report for each.
 * Small programs and DLLs are built in memory from TinyPe, and Game() lists them as a good
 * installation but for what a case changes. GameCases() sets such lists beside the expected lines,
 * findings and exit status. LaidOutGame writes one case to a temporary folder, then takes away
 * permissions, then records a snapshot; its destructor gives the permissions back. The folder's
 * path isn't known before that, so paths and expected texts hold {root} and {game} until they are
 * filled in.
 */
#include "check/game_cases.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "check/run_check.h"
#include "check/tiny_pe.h"
#include "game/game_facts.h"
#include "settings/settings_file.h"

namespace check::test {
namespace {

namespace fs = std::filesystem;

// The cases spell these words out, 0x53EC8B55 for the first and 0x16197BE9 for the second, so they
// depend on the order in kHostBuildWords.
const std::uint32_t kFirstBuild = lumora::kHostBuildWords[0];
const std::uint32_t kSecondBuild = lumora::kHostBuildWords[1];
constexpr std::uint32_t kOtherBuild = 0x12345678;

std::string LoaderDll() { return AsiLoaderDll(); }

// A DLL that names .asi files, as a loader does, but none lumora-check knows.
std::string UnknownLoaderDll() {
    TinyPe pe;
    pe.dll = true;
    // The length is given because a string made from the literal alone would end before the zero:
    // ten characters and the zero make 11.
    pe.sections.push_back({0x1000, 0x1000, std::string("mods\\*.asi\0", 11)});
    return BuildPe(pe);
}

// A build of the plug-in whose headers are followed by nothing but zeros.
std::string PluginOfZeros() {
    std::string bytes = PluginDll("1.2.3");
    // The size stays the same, so the case expects a broken import table and not a file that ends
    // too soon. PluginDll's bytes must reach at least to 0x200, or the range would start past
    // their end.
    std::fill(bytes.begin() + 0x200, bytes.end(), '\0');
    return bytes;
}

// The plug-in with 2,000 sections and 900 imports of long names: costly to
// read when each byte of a name looks through every section.
std::string PluginOfManySections() {
    TinyPe pe;
    pe.imageBase = 0x10000000;
    pe.dll = true;
    for (std::uint32_t i = 0; i < 2000; ++i) {
        pe.sections.push_back({0x1000 + i * 0x10, 0x10, ""});
    }
    for (int i = 0; i < 900; ++i) {
        // Counting from 1000 keeps the number at four digits, so the names differ but are all 78
        // characters long. 900 of them are 70,200 characters; looking through 2,000 sections for
        // each would take 140.4 million steps.
        pe.imports.push_back(std::string(70, 'x') + std::to_string(1000 + i) + ".dll");
    }
    pe.versionStrings = {{"FileVersion", "1.2.3"}, {"OriginalFilename", "Lumora.asi"}};
    return BuildPe(pe);
}

FixtureFile Pipe(const std::string& path) { return {path, "", FixtureKind::Pipe}; }

// The target travels in the bytes field, which LayOut hands to create_symlink. It is used as it
// stands: {root} is filled in for paths only, and a relative target counts from the link's own
// folder.
FixtureFile Link(const std::string& path, const std::string& to) {
    return {path, to, FixtureKind::Link};
}

// The size is the whole length, not an addition to the bytes; one smaller than the bytes would cut
// them off. 20u << 20 is 20,971,520 bytes, which the report gives as 20 MB.
FixtureFile Large(const std::string& path, const std::string& bytes, std::uint64_t size) {
    return {path, bytes, FixtureKind::Large, size};
}

// A DLL that loads no plug-ins: the game's own vorbisFile.dll, a graphics
// wrapper.
std::string OtherDll() {
    // Under the name vorbisFile.dll this counts as the game's own library when no vorbisHooked.dll
    // is there, as in TheGamesOwnVorbisFile, and as Silent's ASI Loader when one is, as in
    // SilentsLoaderDoesntReadPlugins.
    TinyPe pe;
    pe.dll = true;
    // The word asinf holds the letters asi but not the ending .asi, so a search for the bare
    // letters would take this for a loader. The length of 24 is 17 + 1 + 5 + 1, both zeros
    // included.
    pe.sections.push_back({0x1000, 0x1000, std::string("ov_open_callbacks\0asinf\0", 24)});
    return BuildPe(pe);
}

// Another mod's plug-in, with a version resource of its own.
std::string OtherModAsi() {
    TinyPe pe;
    pe.dll = true;
    pe.sections.push_back({0x1000, 0x1000, "\xC3"});
    // The resource names another program, so in the place of Lumora.asi the file must give
    // plugin-other-dll, while as scripts/Other.asi it must bring no finding.
    pe.versionStrings = {
        {"FileVersion", "2.0"}, {"OriginalFilename", "Other.asi"}, {"ProductName", "Other"}};
    return BuildPe(pe);
}

// A build of the plug-in from before it had a version resource.
std::string UnversionedPlugin() {
    TinyPe pe;
    pe.dll = true;
    pe.sections.push_back({0x1000, 0x1000, "\xC3"});
    // No versionStrings are set, so nothing names the program and the case expects
    // plugin-unidentified, not plugin-other-dll. The imports come back in the report's line of
    // needed DLLs.
    pe.imports = {"KERNEL32.dll", "d3dx9_43.dll"};
    return BuildPe(pe);
}

// The section's address counts from imageBase. With 0x400000, a section at 0x1000 begins at
// 0x401000, where the build word is read; one at 0x2000 begins at 0x402000 and misses it. A base
// of 0x10000000 puts the whole program above that address.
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
    // A file goes when without names it or when extra brings one of the same path, so that extra
    // replaces it. Paths are compared letter by letter: GTA_SA.EXE doesn't displace gta_sa.exe,
    // nor the folder Lumora.ini/ the file Lumora.ini, so those cases name the old file in without.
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
    // With pf/Games/SA, Lumora.asi becomes pf/Games/SA/Lumora.asi. Files outside the game, such as
    // kStoredIni, are added afterwards so that they keep their path from the root.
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
// With the fixture in /tmp/x, {root} is tmp/x and the file lies at
// /tmp/x/local/VirtualStore/tmp/x/pf/Games/SA/Lumora.ini: the store repeats the game's full path
// below itself. The end must therefore stay the same as kProgramGame.
const std::string kStoredIni = "local/VirtualStore/{root}/pf/Games/SA/Lumora.ini";

// Cases with the plug-in under another path write this pair out with that path. The finding alone
// doesn't raise the exit status: FirstBuild has it and expects 0, while SettingsWithAProblem gets
// its 1 from the warning in Lumora.ini.
const std::pair<std::string, std::string> kDllsNotChecked = {"dlls-not-checked", "Lumora.asi"};

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    // The search goes on behind the inserted text, so a replacement that itself holds the searched
    // text isn't replaced again and the loop ends. The searched text must not be empty, as an
    // empty string is found at every position.
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

}  // namespace

// gtest finds this through the namespace of GameCase, so it stands outside the unnamed one;
// failures then show the case's name and not its bytes.
void PrintTo(const GameCase& c, std::ostream* os) { *os << c.name; }

Files WellInstalledGame() { return Game(); }

// Each case is filled by position: name, files, report lines, findings with their files, exit
// status, arguments, game folder, further texts, read-only path, Program Files or not, unreadable
// path. To reach a late field a case has to write out those before it, as PluginUnreadable does,
// and a field put in the middle of GameCase would shift the values after it.
const std::vector<GameCase>& GameCases() {
    // Built at the first call and then shared. It uses kDefaultIni, kProgramGame and other strings
    // that are set up at program start, so a static initialiser in another file must not call
    // this: those strings might not exist yet.
    static const std::vector<GameCase> cases = {
        {"FirstBuild",
         Game(),
         {"Lumora in the game folder {game}",
          "  gta_sa.exe    GTA San Andreas 1.0 (word 0x53EC8B55 at 0x401000): Lumora hooks into it",
          "  ASI loader    vorbisFile.dll, Ultimate ASI Loader: reads the game folder, scripts and "
          "plugins",
          "  Lumora        Lumora.asi, version 1.2.3", "    settings    Lumora.ini",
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
         Game({{"GTA-SA.EXE", GameExecutable(kFirstBuild)}}, {"gta_sa.exe"}),
         {"  GTA-SA.EXE    GTA San Andreas 1.0, renamed (word 0x53EC8B55 at 0x401000): Lumora "
          "hooks into it"},
         {kDllsNotChecked},
         0},
        {"ExecutableInCapitals",
         Game({{"GTA_SA.EXE", GameExecutable(kFirstBuild)}}, {"gta_sa.exe"}),
         {"  GTA_SA.EXE    GTA San Andreas 1.0 (word 0x53EC8B55 at 0x401000): Lumora hooks into "
          "it"},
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
         {"  ASI loader    dinput8.dll, Ultimate ASI Loader: reads the game folder, scripts and "
          "plugins"},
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
          "  Lumora        none loaded from the game folder, scripts or plugins"},
         {{"copy-not-loaded", "Lumora.asi.bak"}, {"no-plugin", "{game}"}},
         1},
        {"NoPlugin",
         Game({}, {"Lumora.asi"}),
         {"  Lumora        none loaded from the game folder, scripts or plugins"},
         {{"no-plugin", "{game}"}},
         1},
        {"BuildWithoutVersionResource",
         Game({{"Lumora.asi", UnversionedPlugin()}}),
         {"  Lumora        Lumora.asi, version unknown, can't be told to be Lumora",
          "    needs       KERNEL32.dll, d3dx9_43.dll: not checked here"},
         {{"plugin-unidentified", "Lumora.asi"}, kDllsNotChecked},
         1,
         {"--game"},
         ".",
         {"can't be told to be Lumora"}},
        {"PluginCutShort",
         Game({{"Lumora.asi", PluginDll("1.2.3").substr(0, 0x900)}}),
         {"  Lumora        Lumora.asi: damaged or incomplete",
          "  Lumora        none loaded from the game folder, scripts or plugins"},
         {{"plugin-damaged", "Lumora.asi"}},
         1,
         {"--game"},
         ".",
         {"ends 256 bytes before the end of its data", "download Lumora again"}},
        {"PluginOfZerosAfterItsHeaders",
         Game({{"Lumora.asi", PluginOfZeros()}}),
         {"  Lumora        Lumora.asi: damaged or incomplete"},
         {{"plugin-damaged", "Lumora.asi"}},
         1,
         {"--game"},
         ".",
         {"its import table is missing or broken"}},
        {"WebPageAsThePlugin",
         Game({{"Lumora.asi", "<!DOCTYPE html>\n<html><head><title>404 Not Found</title>"}}),
         {"  Lumora        Lumora.asi: not a Windows DLL"},
         {{"plugin-not-a-dll", "Lumora.asi"}},
         1,
         {"--game"},
         ".",
         {"it is a web page", "download Lumora again"}},
        {"AnotherProgramAsThePlugin",
         Game({{"Lumora.asi", OtherModAsi()}}),
         {"  Lumora        Lumora.asi: not Lumora"},
         {{"plugin-other-dll", "Lumora.asi"}},
         1,
         {"--game"},
         ".",
         {"another program's DLL: Other"}},
        {"PluginOfManySections",
         Game({{"Lumora.asi", PluginOfManySections()}}),
         {"  Lumora        Lumora.asi, version 1.2.3"},
         {kDllsNotChecked},
         0},
        {"PluginUnreadable",
         Game(),
         {"  Lumora        Lumora.asi: can't be read (permission denied)"},
         {{"plugin-unreadable", "Lumora.asi"}},
         1,
         {"--game"},
         ".",
         {"Lumora is here, but Lumora.asi can't be read (permission denied)"},
         "",
         false,
         "Lumora.asi"},
        {"ScriptsUnreadable",
         Game({{"scripts/Lumora.asi", PluginDll("1.2.3")}, {"scripts/Lumora.ini", kDefaultIni}},
              {"Lumora.asi", "Lumora.ini"}),
         {"  Lumora        none loaded from the game folder, scripts or plugins"},
         {{"folder-unreadable", "scripts"}, {"no-plugin", "{game}"}},
         1,
         {"--game"},
         ".",
         {"this folder can't be read (permission denied)"},
         "",
         false,
         "scripts"},
        {"PluginsLinkToTheGameFolder",
         Game({Link("plugins", ".")}),
         {"  Lumora        Lumora.asi, version 1.2.3",
          "{game}: everything is in place: Lumora should show in the game"},
         {kDllsNotChecked},
         0},
        {"LongExecutableName",
         Game({{"gta_sa_compact.exe", GameExecutable(kFirstBuild)}}, {"gta_sa.exe"}),
         {"  gta_sa_compact.exe",
          "                GTA San Andreas 1.0, renamed (word 0x53EC8B55 at 0x401000): Lumora "
          "hooks into it"},
         {kDllsNotChecked},
         0},
        {"SilentsLoaderDoesntReadPlugins",
         Game({{"vorbisFile.dll", OtherDll()},
               {"plugins/Lumora.asi", PluginDll("1.2.3")},
               {"plugins/Lumora.ini", kDefaultIni}},
              {"Lumora.asi", "Lumora.ini"}),
         {"  ASI loader    vorbisFile.dll, Silent's ASI Loader: reads the game folder and scripts",
          "  Lumora        plugins/Lumora.asi, version 1.2.3: not loaded, Silent's ASI Loader "
          "(vorbisFile.dll)"},
         {{"copy-not-loaded", "plugins/Lumora.asi"}, {"no-plugin", "{game}"}},
         1,
         {"--game"},
         ".",
         {"loads plug-ins from the game folder and scripts, not from plugins"}},
        {"UnknownLoader",
         Game({{"dinput8.dll", UnknownLoaderDll()}}, {"vorbisFile.dll", "vorbisHooked.dll"}),
         {"  ASI loader    dinput8.dll, a loader lumora-check doesn't know"},
         {{"loader-unknown", "dinput8.dll"}, kDllsNotChecked},
         1,
         {"--game"},
         ".",
         {"which folders it loads plug-ins from isn't known"}},
        {"HugeExecutable",
         Game({Large("gta_sa.exe", GameExecutable(kFirstBuild), 300u << 20)}),
         {"  gta_sa.exe    GTA San Andreas 1.0 (word 0x53EC8B55 at 0x401000): Lumora hooks into it",
          "{game}: everything is in place: Lumora should show in the game"},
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
        {"SettingsSavedByNotepad",
         Game({{"Lumora.ini.txt", kDefaultIni}}, {"Lumora.ini"}),
         {"    settings    Lumora.ini, not there yet"},
         {{"settings-missing", "Lumora.ini"},
          {"settings-as-txt", "Lumora.ini.txt"},
          kDllsNotChecked},
         1,
         {"--game"},
         ".",
         {"Lumora reads Lumora.ini", "rename this file to Lumora.ini"}},
        {"SettingsOfARenamedCopyAsTxt",
         Game({{"Bars.asi", PluginDll("1.2.3")},
               {"Bars.ini", kDefaultIni},
               {"Bars.txt", kDefaultIni}},
              {"Lumora.asi", "Lumora.ini"}),
         {"    settings    Bars.ini"},
         {{"settings-as-txt", "Bars.txt"}, {"dlls-not-checked", "Bars.asi"}},
         1,
         {"--game"},
         ".",
         {"make your changes in Bars.ini, which Lumora reads"}},
        {"SettingsArePipe",
         Game({Pipe("Lumora.ini")}),
         {"    settings    Lumora.ini"},
         {{"settings-unreadable", "Lumora.ini"}, kDllsNotChecked},
         1,
         {"--game"},
         ".",
         {"it is a named pipe (FIFO), not a file"}},
        {"SettingsAreADevice",
         Game({Link("Lumora.ini", "/dev/zero")}),
         {"    settings    Lumora.ini"},
         {{"settings-unreadable", "Lumora.ini"}, kDllsNotChecked},
         1,
         {"--game"},
         ".",
         {"it is a device, not a file"}},
        {"SettingsAreALinkLoop",
         Game({Link("Lumora.ini", "Lumora.ini")}),
         {"    settings    Lumora.ini"},
         {{"settings-unreadable", "Lumora.ini"}, kDllsNotChecked},
         1,
         {"--game"},
         ".",
         {"a loop of links"}},
        {"HugeSettings",
         Game({Large("Lumora.ini", kDefaultIni, 20u << 20)}),
         {"    settings    Lumora.ini"},
         {{"settings-too-large", "Lumora.ini"}, kDllsNotChecked},
         1,
         {"--game"},
         ".",
         {"this settings file is 20 MB"}},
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
         {{"settings-in-virtual-store", "/{root}/" + kStoredIni}, kDllsNotChecked},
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

void LayOut(const fs::path& path, const FixtureFile& file) {
    // Folders such as scripts need no entry of their own in the list; one that is there already is
    // no error.
    fs::create_directories(path.parent_path());
    switch (file.kind) {
        case FixtureKind::File:
            std::ofstream(path, std::ios::binary) << file.bytes;
            break;
        case FixtureKind::Pipe:
            mkfifo(path.c_str(), 0644);
            break;
        case FixtureKind::Link:
            // Creating a link doesn't follow it, so a target that is the link itself works too.
            fs::create_symlink(file.bytes, path);
            break;
        case FixtureKind::Large:
            // A hole after the bytes: the size without the disk space.
            std::ofstream(path, std::ios::binary) << file.bytes;
            // Has to come after the stream is opened and closed: opening it empties the file, and
            // a length set before would be lost.
            fs::resize_file(path, file.size);
            break;
    }
}

// These cases depend on permission bits, which don't hold root back, so they show their findings
// only when the program runs as another user.
bool RunsUnprivileged(const GameCase& c) { return !c.readOnly.empty() || !c.unreadable.empty(); }

LaidOutGame::LaidOutGame(const GameCase& c) : case_(c) {
    root_ = fs::path(folder_.File(""));
    // The path without its first slash, and below without a last one: /tmp/x/ gives tmp/x. A slash
    // left at the end would double the one that follows {root} in the texts.
    rootText_ = root_.relative_path().lexically_normal().string();
    if (!rootText_.empty() && rootText_.back() == '/') {
        rootText_.pop_back();
    }
    for (const FixtureFile& file : c.files) {
        const fs::path path = root_ / Replaced(file.path, "{root}", rootText_);
        // A last slash marks a folder: Lumora.ini/ makes a folder with the settings file's name.
        // The path must not be empty, as back() needs a character.
        if (file.path.back() == '/') {
            fs::create_directories(path);
        } else {
            LayOut(path, file);
        }
    }
    // For the game folder "." the normal form ends in a slash and has no file name: /tmp/x/.
    // becomes /tmp/x/, and its parent path is /tmp/x. pf/Games/SA ends in a name and stays as it
    // is. The text for {game} must have no slash at its end, as some expected lines go on with a
    // colon right after it.
    game_ = (root_ / c.gameFolder).lexically_normal();
    if (game_.filename().empty()) {
        game_ = game_.parent_path();
    }
    if (RunsUnprivileged(c)) {
        // Another user reads the fixture, for whom the folder is read-only
        // or the file unreadable: root may read and write anywhere.
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
    }
    if (!c.readOnly.empty()) {
        // Only the write bits go, so 0755 becomes 0555: the folder can still be listed and its
        // files read.
        fs::permissions(root_ / c.readOnly,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    if (!c.unreadable.empty()) {
        // No bits are left. On a folder such as scripts this stops both listing and entering it.
        fs::permissions(root_ / c.unreadable, fs::perms::none);
    }
    // Taken when the files and modes are as the program will find them, so the steps above can't
    // pass for changes it made.
    before_ = FolderSnapshot(root_);
}

// The body runs before the members are destroyed, so the modes are back by the time folder_ goes.
LaidOutGame::~LaidOutGame() {
    if (!case_.readOnly.empty()) {
        // Entries can be removed only from a folder that may be written to; the other bits were
        // left alone in the constructor.
        fs::permissions(root_ / case_.readOnly, fs::perms::owner_write, fs::perm_options::add);
    }
    if (!case_.unreadable.empty()) {
        // Here nothing was left, so the owner gets all three bits back; a folder needs them before
        // its content can be listed and deleted.
        fs::permissions(root_ / case_.unreadable, fs::perms::owner_all);
    }
}

// For the game in /tmp/x/pf/Games/SA, {game} becomes that path with its first slash, while {root}
// becomes tmp/x; that is why the texts write /{root}/ with a slash of their own. A text with
// neither comes back unchanged.
std::string LaidOutGame::Filled(const std::string& text) const {
    return Replaced(Replaced(text, "{game}", game_.string()), "{root}", rootText_);
}

// A prefix for a command, empty or with a space at its end. What follows must be a program, since
// env can't run a shell's builtin.
std::string LaidOutGame::Environment() const {
    if (!case_.programFiles) {
        return "";
    }
    // env is used because the brackets in ProgramFiles(x86) aren't allowed in the name of a shell
    // variable. The folders pf and local are those that kProgramGame and kStoredIni start with.
    return "env " + Quoted("ProgramFiles(x86)=" + (root_ / "pf").string()) + " " +
           Quoted("LOCALAPPDATA=" + (root_ / "local").string()) + " ";
}

}  // namespace check::test
