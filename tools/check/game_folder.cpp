#include "check/game_folder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "check/pe_image.h"
#include "check/settings_bytes.h"
#include "game/game_facts.h"
#include "settings/settings_path.h"

namespace check {
namespace {

namespace fs = std::filesystem;

// Larger files are none of the game's programs, loaders or plug-ins.
constexpr std::uintmax_t kMaxProgramBytes = 256u << 20;

constexpr const char* kGameExecutable = "gta_sa.exe";
// The folders loaders read plug-ins from, besides the game folder itself.
constexpr const char* kPluginFolders[] = {"scripts", "plugins"};
// The DLLs the common ASI loaders install themselves as: each is one the game
// loads at its start, replaced by a loader that then loads the .asi files.
constexpr const char* kLoaderDlls[] = {"vorbisFile.dll", "dinput8.dll", "d3d9.dll", "dsound.dll",
                                       "winmm.dll"};
// A loader installed as vorbisFile.dll keeps the game's own under this name.
constexpr const char* kReplacedVorbisFile = "vorbisHooked.dll";
// The environment's names of the folders Windows redirects an old program's
// writes from, and of the folder that holds VirtualStore.
constexpr const char* kProgramFilesVariables[] = {"ProgramFiles", "ProgramFiles(x86)",
                                                  "ProgramW6432"};
constexpr const char* kLocalAppDataVariable = "LOCALAPPDATA";

std::string Lower(std::string text) {
    for (char& c : text) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return text;
}

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string NameOf(const fs::path& path) { return Utf8(path.filename()); }

// The settings file beside a copy of the plug-in, by the plug-in's own rule.
fs::path SettingsFileOf(const fs::path& plugin) {
    const std::string file = lumora::SettingsPathForModule(Utf8(plugin));
    return fs::path(std::u8string(file.begin(), file.end()));
}

bool NamedAs(const fs::path& path, std::string_view name) {
    return Lower(NameOf(path)) == Lower(std::string(name));
}

std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

std::string AcceptedWordsText() {
    std::string text;
    const std::size_t count = std::size(lumora::kHostBuildWords);
    for (std::size_t i = 0; i < count; ++i) {
        text += (i == 0           ? ""
                 : i + 1 == count ? " or "
                                  : ", ") +
                BuildWordText(lumora::kHostBuildWords[i]);
    }
    return text;
}

std::string ListText(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return text;
}

// The folder's entries, sorted by name; none when it can't be listed.
std::vector<fs::directory_entry> Entries(const fs::path& folder) {
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path() < b.path(); });
    return entries;
}

bool IsFile(const fs::directory_entry& entry) {
    std::error_code error;
    return entry.is_regular_file(error);
}

bool IsFolder(const fs::directory_entry& entry) {
    std::error_code error;
    return entry.is_directory(error);
}

// name in folder, found as Windows finds it: whatever the letter case.
std::optional<fs::path> Find(const fs::path& folder, std::string_view name,
                             bool (*kind)(const fs::directory_entry&)) {
    std::optional<fs::path> found;
    for (const fs::directory_entry& entry : Entries(folder)) {
        if (NamedAs(entry.path(), name) && kind(entry)) {
            if (NameOf(entry.path()) == name) {
                return entry.path();
            }
            found = found ? found : entry.path();
        }
    }
    return found;
}

// The bytes of a file no larger than a program of the game's can be; with
// onlyPrograms, only of one that begins as a Windows program does ("MZ").
bool ReadProgram(const fs::path& path, std::string& bytes, bool onlyPrograms = true) {
    std::ifstream in(path, std::ios::binary);
    char magic[2] = {};
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (!in || error || size > kMaxProgramBytes) {
        return false;
    }
    if (onlyPrograms && (!in.read(magic, 2) || magic[0] != 'M' || magic[1] != 'Z')) {
        return false;
    }
    in.seekg(0);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool IsAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether the file names .asi files, as a loader must to find them: ".asi"
// as a word of its own, in 8-bit or UTF-16 text, in any letter case.
bool MentionsAsiFiles(std::string_view bytes) {
    const std::string lower = Lower(std::string(bytes));
    for (const std::string_view pattern :
         {std::string_view(".asi"), std::string_view(".\0a\0s\0i\0", 8)}) {
        for (std::size_t at = lower.find(pattern); at != std::string::npos;
             at = lower.find(pattern, at + 1)) {
            const std::size_t after = at + pattern.size();
            if (after >= lower.size() || !IsAlphanumeric(lower[after])) {
                return true;
            }
        }
    }
    return false;
}

Executable ExamineExecutable(const fs::path& path) {
    Executable executable;
    executable.path = path;
    std::string bytes;
    PeImage image;
    if (!ReadProgram(path, bytes, false)) {
        executable.whyUnknown = "it can't be read";
        return executable;
    }
    if (!ReadPeHeaders(bytes, image, executable.whyUnknown)) {
        return executable;
    }
    const std::uint64_t address = lumora::kHostBuildWordAddress;
    if (address < image.imageBase) {
        executable.whyUnknown = "it is loaded above " + BuildAddressText();
        return executable;
    }
    std::uint64_t offset = 0;
    switch (FileOffsetOf(image, address - image.imageBase, 4, offset)) {
        case PePlace::OutsideSections:
            executable.whyUnknown = "no section of it holds " + BuildAddressText();
            return executable;
        case PePlace::NoFileData:
            executable.whyUnknown =
                "the section that holds " + BuildAddressText() + " has no data for it in the file";
            return executable;
        case PePlace::InFile:
            break;
    }
    if (offset + 4 > bytes.size()) {
        executable.whyUnknown = "the file ends before the data of " + BuildAddressText();
        return executable;
    }
    executable.word = WordAt(bytes, offset);
    executable.verdict = lumora::IsSupportedHostBuildWord(executable.word) ? BuildVerdict::Accepted
                                                                           : BuildVerdict::Other;
    return executable;
}

class Examination {
public:
    Examination(const GameQuery& query, GameReport& report) : query_(query), report_(report) {}

    void Run() {
        CheckExecutable();
        CheckLoader();
        FindCopies();
        CheckCopies();
        for (PluginCopy& copy : report_.copies) {
            if (copy.loaded) {
                ExamineSettings(copy);
            }
        }
        CheckUnreadSettings();
        CheckDlls();
    }

private:
    void Add(const char* check, Severity severity, const fs::path& file, std::string message,
             std::string note = "") {
        GameFinding finding;
        finding.check = check;
        finding.severity = severity;
        finding.file = ShownPath(report_, file);
        finding.message = std::move(message);
        finding.note = std::move(note);
        report_.findings.push_back(std::move(finding));
    }

    void CheckExecutable() {
        const fs::path& folder = report_.folder;
        if (const std::optional<fs::path> game = Find(folder, kGameExecutable, IsFile)) {
            Executable& executable = report_.executable = ExamineExecutable(*game);
            if (executable.verdict == BuildVerdict::Other) {
                Add("unsupported-build", Severity::Error, *game,
                    "this gta_sa.exe is no 1.0 build that Lumora hooks into: its word at " +
                        BuildAddressText() + " is " + BuildWordText(executable.word) +
                        ", so Lumora places no hook and nothing shows",
                    "Lumora needs the 1.0 gta_sa.exe, whose word at " + BuildAddressText() +
                        " is " + AcceptedWordsText());
            } else if (executable.verdict == BuildVerdict::Unknown) {
                Add("build-unknown", Severity::Warning, *game,
                    "the build of this gta_sa.exe can't be told from the file: " +
                        executable.whyUnknown,
                    "Lumora hooks into the game only if its word at " + BuildAddressText() +
                        " is " + AcceptedWordsText() + "; if nothing shows, use a 1.0 gta_sa.exe");
            }
            return;
        }
        // Another of the game's executables, such as a later version's.
        std::vector<Executable> others;
        for (const fs::directory_entry& entry : Entries(folder)) {
            const std::string name = Lower(NameOf(entry.path()));
            if (IsFile(entry) && name.rfind("gta", 0) == 0 && name.ends_with(".exe")) {
                others.push_back(ExamineExecutable(entry.path()));
            }
        }
        if (others.empty()) {
            Add("no-game-executable", Severity::Warning, folder,
                "there is no gta_sa.exe here: this may not be the game folder",
                "run lumora-check where gta_sa.exe is, or name that folder: lumora-check "
                "--game FOLDER");
            return;
        }
        const auto accepted = std::find_if(others.begin(), others.end(), [](const Executable& e) {
            return e.verdict == BuildVerdict::Accepted;
        });
        report_.executable = accepted != others.end() ? *accepted : others.front();
        const Executable& other = report_.executable;
        if (other.verdict != BuildVerdict::Accepted) {
            const std::string name = NameOf(other.path);
            Add("other-executable", Severity::Error, other.path,
                "there is no gta_sa.exe here, only " + name +
                    ", which is not the executable Lumora was made for: " +
                    (other.verdict == BuildVerdict::Other
                         ? "its word at " + BuildAddressText() + " is " + BuildWordText(other.word)
                         : "its build can't be told (" + other.whyUnknown + ")"),
                "Lumora works only with GTA San Andreas 1.0, gta_sa.exe, whose word at " +
                    BuildAddressText() + " is " + AcceptedWordsText());
        }
    }

    void CheckLoader() {
        const fs::path& folder = report_.folder;
        for (const char* name : kLoaderDlls) {
            const std::optional<fs::path> dll = Find(folder, name, IsFile);
            if (!dll) {
                continue;
            }
            std::string bytes;
            const bool replacedVorbis = NamedAs(*dll, "vorbisFile.dll") &&
                                        Find(folder, kReplacedVorbisFile, IsFile).has_value();
            if (replacedVorbis || (ReadProgram(*dll, bytes) && MentionsAsiFiles(bytes))) {
                report_.loader = NameOf(*dll);
                return;
            }
        }
        Add("no-asi-loader", Severity::Warning, folder,
            "no ASI loader found: nothing loads a .asi file without one, so Lumora may never "
            "start",
            "install an ASI loader for GTA San Andreas into the game folder (it comes as a DLL "
            "such as vorbisFile.dll or dinput8.dll); a loader lumora-check doesn't know may "
            "still be here");
    }

    // The game folder and those of its folders that loaders read.
    std::vector<fs::path> PluginFolders() const {
        std::vector<fs::path> folders = {report_.folder};
        for (const char* name : kPluginFolders) {
            if (const std::optional<fs::path> folder = Find(report_.folder, name, IsFolder)) {
                folders.push_back(*folder);
            }
        }
        return folders;
    }

    void FindCopies() {
        for (const fs::path& folder : PluginFolders()) {
            for (const fs::directory_entry& entry : Entries(folder)) {
                if (IsFile(entry) && Lower(Utf8(entry.path().extension())) != ".exe") {
                    ExamineCopy(entry.path());
                }
            }
        }
    }

    // A copy of the plug-in is known by its version resource, whatever its
    // name; a build without one by its name.
    void ExamineCopy(const fs::path& path) {
        std::string bytes;
        PeImage image;
        std::string whyNot;
        if (!ReadProgram(path, bytes) || !ReadPeHeaders(bytes, image, whyNot)) {
            return;
        }
        const VersionResource resource = ReadVersionResource(image, bytes);
        const auto original = resource.strings.find("OriginalFilename");
        const bool ours = original != resource.strings.end()
                              ? Lower(original->second) == Lower(kPluginOriginalName)
                              : !resource.found && NamedAs(path, kPluginOriginalName);
        if (!ours) {
            return;
        }
        PluginCopy copy;
        copy.path = path;
        const auto version = resource.strings.find("FileVersion");
        copy.version = version != resource.strings.end() ? version->second : "";
        copy.loaded = Lower(Utf8(path.extension())) == ".asi";
        copy.imports = ImportedDlls(image, bytes);
        report_.copies.push_back(std::move(copy));
    }

    void CheckCopies() {
        std::vector<std::string> loaded;
        const PluginCopy* second = nullptr;
        for (const PluginCopy& copy : report_.copies) {
            if (!copy.loaded) {
                Add("copy-not-loaded", Severity::Info, copy.path,
                    "this is a copy of Lumora, but no loader loads it: its name doesn't end in "
                    ".asi",
                    "to use it, give it a name that ends in .asi (and keep one copy only); else "
                    "delete it");
                continue;
            }
            loaded.push_back(ShownPath(report_, copy.path));
            second = loaded.size() == 2 ? &copy : second;
        }
        if (loaded.empty()) {
            Add("no-plugin", Severity::Warning, report_.folder,
                "Lumora is not here: no copy of Lumora.asi in the game folder, scripts or plugins",
                "copy Lumora.asi into the game folder, beside gta_sa.exe");
        } else if (second != nullptr) {
            Add("plugin-twice", Severity::Error, second->path,
                "Lumora is here " +
                    (loaded.size() == 2 ? std::string("twice")
                                        : std::to_string(loaded.size()) + " times") +
                    ", as " + ListText(loaded) +
                    ": the loader loads every copy, and each draws everything once more",
                "keep one copy and delete the others");
        }
    }

    // Where Windows keeps the game's copy of file while the game folder is
    // under Program Files: an old 32-bit program's writes there go to the
    // user's VirtualStore folder, and its reads find that copy first.
    std::optional<fs::path> VirtualStoreOf(const fs::path& file) const {
        const std::optional<fs::path> local = FolderFromEnvironment(kLocalAppDataVariable);
        if (!local) {
            return std::nullopt;
        }
        for (const char* variable : kProgramFilesVariables) {
            const std::optional<fs::path> programs = FolderFromEnvironment(variable);
            if (programs && IsInside(file, *programs)) {
                return *local / "VirtualStore" / file.relative_path();
            }
        }
        return std::nullopt;
    }

    static bool IsInside(const fs::path& file, const fs::path& folder) {
        const fs::path normal = fs::absolute(folder).lexically_normal();
        auto part = file.begin();
        for (const fs::path& name : normal) {
            if (name.empty()) {
                continue;  // a trailing separator
            }
            if (part == file.end() || Lower(Utf8(*part)) != Lower(Utf8(name))) {
                return false;
            }
            ++part;
        }
        return part != file.end();
    }

    // The file as Windows opens it: whatever its letter case.
    static fs::path AsFound(const fs::path& file) {
        const std::optional<fs::path> found =
            Find(file.parent_path(), NameOf(file), [](const fs::directory_entry&) { return true; });
        return found ? *found : file;
    }

    void ExamineSettings(PluginCopy& copy) {
        const fs::path beside = AsFound(SettingsFileOf(copy.path));
        const std::optional<fs::path> stored = VirtualStoreOf(beside);
        std::error_code error;
        copy.settings = beside;
        if (stored && fs::exists(*stored, error)) {
            copy.settings = *stored;
            if (fs::exists(beside, error)) {
                Add("virtual-store", Severity::Warning, beside,
                    "Windows gives the game its copy of this file in VirtualStore, " +
                        Utf8(*stored) + ": changes made here have no effect",
                    "make your changes in " + Utf8(*stored) + ", or delete it to use this file");
            } else {
                Add("virtual-store", Severity::Info, *stored,
                    "Lumora reads its settings from here: Windows keeps the game's own copy in "
                    "VirtualStore while the game folder is under Program Files");
            }
        }
        copy.settingsExist = fs::exists(copy.settings, error);
        read_.push_back(copy.settings);
        if (copy.settingsExist) {
            AddSettingsReport(copy.settings);
            return;
        }
        const Writable writable = CanCreateFilesIn(beside.parent_path());
        if (stored && writable != Writable::Yes) {
            Add("settings-missing", Severity::Info, beside,
                "there is no settings file yet, and the game folder is under Program Files: "
                "Windows puts the one Lumora writes at the game's first start in " +
                    Utf8(*stored),
                "make your changes there");
        } else if (writable == Writable::No) {
            Add("folder-read-only", Severity::Warning, beside.parent_path(),
                "Lumora can't write its settings file " + NameOf(beside) +
                    " in this folder, and there is none: it uses its defaults, and there is "
                    "nothing to edit",
                "put a " + NameOf(beside) + " beside " + NameOf(copy.path) +
                    " (lumora-check --defaults prints one), or make the folder writable");
        } else {
            Add("settings-missing", Severity::Info, beside,
                "there is no settings file yet: Lumora writes this one with its defaults at the "
                "game's first start");
        }
    }

    void AddSettingsReport(const fs::path& file) {
        for (const Report& done : report_.settings) {
            if (done.path == ShownPath(report_, file)) {
                return;
            }
        }
        SettingsBytes bytes;
        std::string whyNot;
        std::string narrow;
        try {
            // The plug-in names its file in the system's code page.
            narrow = file.string();
        } catch (const std::exception&) {
            whyNot = "has a path the system's code page can't write";
        }
        if (!whyNot.empty() || !ReadSettingsFile(narrow, bytes, whyNot)) {
            Add("settings-unreadable", Severity::Warning, file,
                "Lumora can't read this settings file (it " + whyNot + "): it uses its defaults",
                "remove it: Lumora then writes a new one with its defaults at the game's next "
                "start");
            return;
        }
        report_.settings.push_back(CheckSettings(ShownPath(report_, file), bytes));
    }

    bool IsRead(const fs::path& file) const {
        const std::string shown = Lower(Utf8(fs::absolute(file).lexically_normal()));
        return std::any_of(read_.begin(), read_.end(), [&](const fs::path& read) {
            return Lower(Utf8(fs::absolute(read).lexically_normal())) == shown;
        });
    }

    // Settings files of the plug-in's names that no copy reads, and the
    // file the player named.
    void CheckUnreadSettings() {
        std::vector<std::string> names = {Lower(Utf8(fs::path(kPluginOriginalName).stem()))};
        std::vector<std::string> readShown;
        const PluginCopy* only = nullptr;
        for (const PluginCopy& copy : report_.copies) {
            names.push_back(Lower(Utf8(copy.path.stem())));
            if (copy.loaded) {
                readShown.push_back(ShownPath(report_, copy.settings));
                only = readShown.size() == 1 ? &copy : nullptr;
            }
        }
        if (readShown.empty()) {
            return;
        }
        std::vector<fs::path> candidates;
        if (query_.settingsFile) {
            candidates.push_back(AsFound(fs::absolute(*query_.settingsFile).lexically_normal()));
        }
        for (const fs::path& folder : PluginFolders()) {
            for (const fs::directory_entry& entry : Entries(folder)) {
                const fs::path& path = entry.path();
                if (Lower(Utf8(path.extension())) == ".ini" &&
                    std::find(names.begin(), names.end(), Lower(Utf8(path.stem()))) !=
                        names.end()) {
                    candidates.push_back(path);
                }
            }
        }
        std::vector<fs::path> reported;
        for (const fs::path& file : candidates) {
            if (IsRead(file) || IsBeside(file) ||
                std::find(reported.begin(), reported.end(), file) != reported.end()) {
                continue;
            }
            reported.push_back(file);
            std::string note = "make your changes in " + ListText(readShown);
            if (only != nullptr && !only->settingsExist) {
                note = "move this file to " + readShown.front();
            }
            Add("settings-not-read", Severity::Warning, file,
                "no copy of Lumora reads this file, so what it says has no effect: Lumora reads " +
                    ListText(readShown),
                note);
        }
    }

    // A file beside a copy that Windows hides behind VirtualStore: told of
    // already.
    bool IsBeside(const fs::path& file) const {
        for (const PluginCopy& copy : report_.copies) {
            const fs::path beside = SettingsFileOf(copy.path);
            if (copy.loaded && Lower(Utf8(beside)) == Lower(Utf8(file))) {
                return true;
            }
        }
        return false;
    }

    void CheckDlls() {
        std::vector<std::string> checked;
        const PluginCopy* notChecked = nullptr;
        for (PluginCopy& copy : report_.copies) {
            if (!copy.loaded) {
                continue;
            }
            for (const std::string& dll : copy.imports) {
                copy.lookups.push_back(LookUpDllAsTheGame(report_.folder, dll));
                const DllLookup& lookup = copy.lookups.back();
                if (lookup.state == DllState::NotChecked) {
                    notChecked = notChecked ? notChecked : &copy;
                    continue;
                }
                if (lookup.state == DllState::Loads ||
                    std::find(checked.begin(), checked.end(), Lower(dll)) != checked.end()) {
                    continue;
                }
                checked.push_back(Lower(dll));
                AddMissingDll(copy, dll, lookup);
            }
        }
        if (notChecked != nullptr) {
            Add("dlls-not-checked", Severity::Info, notChecked->path,
                "whether Windows finds the DLLs " + NameOf(notChecked->path) + " needs (" +
                    ListText(notChecked->imports) + ") can't be checked from here",
                "on Windows, run lumora-check.exe in the game folder");
        }
    }

    void AddMissingDll(const PluginCopy& copy, const std::string& dll, const DllLookup& lookup) {
        const std::string name = NameOf(copy.path);
        const std::string lower = Lower(dll);
        const bool directX = lower.rfind("d3dx", 0) == 0 || lower.rfind("d3dcompiler", 0) == 0 ||
                             lower.rfind("xinput", 0) == 0 || lower.rfind("x3daudio", 0) == 0 ||
                             lower.rfind("xaudio", 0) == 0;
        std::string note = directX ? "install the DirectX End-User Runtime (June 2010) from "
                                     "Microsoft, which brings " +
                                         dll
                                   : dll + " comes with Windows: repairing Windows brings it back";
        std::string message = name + " needs " + dll;
        if (lookup.state == DllState::Missing) {
            message += ", which is neither in the game folder nor in the system folders";
        } else {
            message += ", and the one in " + lookup.where + " can't be loaded (" + lookup.why + ")";
            if (lookup.where == "the game folder") {
                note = "delete " + dll + " from the game folder; " + note;
            }
        }
        Add("missing-dll", Severity::Error, copy.path,
            message + ": Windows won't load " + name + " at all", note);
    }

    const GameQuery& query_;
    GameReport& report_;
    std::vector<fs::path> read_;  // the settings files the copies read
};

}  // namespace

std::string BuildWordText(std::uint32_t word) { return Hex(word, 8); }

std::string BuildAddressText() {
    return Hex(static_cast<std::uint32_t>(lumora::kHostBuildWordAddress), 0);
}

std::string FileNameOf(const fs::path& path) { return NameOf(path); }

bool IsGameExecutableName(const fs::path& path) { return NamedAs(path, kGameExecutable); }

std::string ShownPath(const GameReport& report, const fs::path& path) {
    const fs::path relative = path.lexically_relative(report.folder);
    if (relative.empty() || relative == "." || *relative.begin() == "..") {
        return Utf8(fs::path(path).make_preferred());
    }
    return Utf8(fs::path(relative).make_preferred());
}

bool HoldsGameExecutable(const fs::path& folder) {
    return Find(folder, kGameExecutable, IsFile).has_value();
}

bool ExamineGame(const GameQuery& query, GameReport& report, std::string& whyNot) {
    std::error_code error;
    fs::path folder = fs::absolute(query.folder, error).lexically_normal();
    if (!folder.has_filename() && folder.has_relative_path()) {
        folder = folder.parent_path();  // no trailing separator
    }
    const fs::file_status status = fs::status(folder, error);
    if (!fs::exists(status)) {
        whyNot = "no such folder";
        return false;
    }
    if (!fs::is_directory(status)) {
        whyNot = "is not a folder (--game takes the game folder)";
        return false;
    }
    fs::directory_iterator listing(folder, error);
    if (error) {
        whyNot = "can't be read: " + error.message();
        return false;
    }
    report.folder = folder;
    Examination(query, report).Run();
    for (const GameFinding& finding : report.findings) {
        (finding.severity == Severity::Error     ? report.errors
         : finding.severity == Severity::Warning ? report.warnings
                                                 : report.infos)++;
    }
    for (const Report& settings : report.settings) {
        report.warnings += settings.warnings;
        report.infos += settings.infos;
    }
    return true;
}

int GameExitStatus(const GameReport& report) {
    return report.errors > 0 || report.warnings > 0 ? 1 : 0;
}

}  // namespace check
