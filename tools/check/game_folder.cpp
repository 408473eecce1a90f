/*
 * Examines a game folder and reports why the plug-in may not load, may not show or may not heed a
 * settings file. ExamineGame checks that the folder can be read, then an Examination fills the
 * report: the executable, the ASI loader, the copies of the plug-in, their settings files,
 * settings files nobody reads and the DLLs the copies need. The order matters, because whether a
 * copy is loaded depends on the loader found, and the later steps look only at loaded copies and
 * at the settings paths gathered for them. What is wrong goes into report_.findings, which TallyOf
 * and GameExitStatus sum up together with the findings inside the settings files.
 */
#include "check/game_folder.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "check/file_read.h"
#include "check/pe_image.h"
#include "check/settings_bytes.h"
#include "check/text_format.h"
#include "common/letter_case.h"
#include "game/game_facts.h"
#include "settings/settings_path.h"

namespace check {

using tools::Lower;
namespace {

namespace fs = std::filesystem;

constexpr const char* kGameExecutable = "gta_sa.exe";
// The folders loaders read plug-ins from, besides the game folder itself.
constexpr const char* kPluginFolders[] = {"scripts", "plugins"};
// The DLLs the common ASI loaders install themselves as: each is one the game
// loads at its start, replaced by a loader that then loads the .asi files.
constexpr const char* kLoaderDlls[] = {"vorbisFile.dll", "dinput8.dll", "d3d9.dll", "dsound.dll",
                                       "winmm.dll"};
// A loader installed as vorbisFile.dll keeps the game's own under this name.
constexpr const char* kReplacedVorbisFile = "vorbisHooked.dll";
// A loader is read whole for the names it holds; loaders are well under a
// MB, and a DLL larger than this is none.
constexpr std::uint64_t kMaxLoaderBytes = 64u << 20;
// What the start of a file that isn't a DLL is looked at for.
constexpr std::size_t kSniffBytes = 512;

// The loaders whose own documentation says where they load plug-ins from,
// known by a name their files hold. "" is the game folder itself.
struct KnownLoader {
    const char* name;
    const char* mark;  // a text in the loader's bytes, 8-bit or UTF-16; none: by its files
    // Written in lower case, because WhyLoaderSkips compares them with a folder name it has
    // lowered.
    std::vector<std::string> folders;
};
const KnownLoader kUltimateAsiLoader = {
    "Ultimate ASI Loader", "Ultimate ASI Loader", {"", "scripts", "plugins"}};
// The classic loader of GTA San Andreas: a vorbisFile.dll that keeps the
// game's own as vorbisHooked.dll.
const KnownLoader kSilentsAsiLoader = {"Silent's ASI Loader", nullptr, {"", "scripts"}};

// The environment's names of the folders Windows redirects an old program's
// writes from, and of the folder that holds VirtualStore.
constexpr const char* kProgramFilesVariables[] = {"ProgramFiles", "ProgramFiles(x86)",
                                                  "ProgramW6432"};
constexpr const char* kLocalAppDataVariable = "LOCALAPPDATA";

std::string Utf8(const fs::path& path) {
    // u8string gives text of its own character type, so the bytes are copied over unchanged into
    // the plain strings that findings use. Going through string() instead would depend on the
    // system's code page.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string NameOf(const fs::path& path) { return Utf8(path.filename()); }

// The settings file beside a copy of the plug-in, by the plug-in's own rule.
fs::path SettingsFileOf(const fs::path& plugin) {
    // The plug-in's rule works on UTF-8 text, so the path is turned into UTF-8 and back. The way
    // back goes through u8string as well, since Windows would read a plain string in its code
    // page.
    const std::string file = lumora::SettingsPathForModule(Utf8(plugin));
    return fs::path(std::u8string(file.begin(), file.end()));
}

bool NamedAs(const fs::path& path, std::string_view name) {
    // Only the last part of the path is compared, so a caller that cares about the folder must
    // check it itself.
    return Lower(NameOf(path)) == Lower(std::string(name));
}

std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    // The width is a minimum filled with zeros: the value 1F gives `0x0000001F` with 8 digits and
    // `0x1F` with 0. The buffer has room for the prefix, eight digits and the end mark.
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

std::string AcceptedWordsText() {
    std::string text;
    const std::size_t count = std::size(lumora::kHostBuildWords);
    for (std::size_t i = 0; i < count; ++i) {
        // Joins the words as `A, B or C`. The first word is tested for before the last, so a
        // single word gets no ` or ` in front.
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
        // Gives `a, b and c`, a single item as it is, and an empty text for an empty list.
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return text;
}

// A folder's entries, sorted by name, or why it can't be listed.
struct Listing {
    std::vector<fs::directory_entry> entries;
    std::string whyNot;
};

Listing ListFolder(const fs::path& folder) {
    Listing listing;
    std::error_code error;
    // The forms that take an error code don't throw. Listing stops at the first error, with the
    // entries read so far kept, so a caller must look at whyNot to know whether the list is
    // complete.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        listing.entries.push_back(*it);
    }
    if (error) {
        listing.whyNot = error.message();
        // The message is put into the middle of a sentence, so its first letter is made small.
        if (!listing.whyNot.empty()) {
            listing.whyNot[0] = static_cast<char>(Lower(listing.whyNot.substr(0, 1))[0]);
        }
    }
    // The order in which a folder is read is unspecified. Sorting makes the findings come in the
    // same order each time, and makes choices such as the first match in FindIn repeatable.
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const auto& a, const auto& b) { return a.path() < b.path(); });
    return listing;
}

bool IsFile(const fs::directory_entry& entry) {
    std::error_code error;
    // Follows links, and gives false when the entry can't be examined. IsFolder does likewise, so
    // a link that leads nowhere is neither a file nor a folder.
    return entry.is_regular_file(error);
}

bool IsFolder(const fs::directory_entry& entry) {
    std::error_code error;
    return entry.is_directory(error);
}

// For searches in which a bare name is enough, such as AsFound, where a link that leads nowhere
// still counts.
bool AnyEntry(const fs::directory_entry&) { return true; }

// name among entries, found as Windows finds it: whatever the letter case.
std::optional<fs::path> FindIn(const std::vector<fs::directory_entry>& entries,
                               std::string_view name, bool (*kind)(const fs::directory_entry&)) {
    std::optional<fs::path> found;
    for (const fs::directory_entry& entry : entries) {
        // On a file system that tells letter case apart, two entries may differ by case alone. The
        // exact spelling wins at once, otherwise the first in sorted order is kept. An entry of
        // the wrong kind is passed over, so a folder named like a DLL isn't taken for one.
        if (NamedAs(entry.path(), name) && kind(entry)) {
            if (NameOf(entry.path()) == name) {
                return entry.path();
            }
            found = found ? found : entry.path();
        }
    }
    return found;
}

bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    // Compares the files themselves, so two paths that reach one file through a link are the same.
    // When the comparison fails the answer is false, and the two are treated as different.
    return fs::equivalent(a, b, error);
}

bool IsAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// text in bytes, in 8-bit or UTF-16 text, in any letter case, not followed by
// a letter or digit when asWord.
bool Holds(const std::string& lowerBytes, const std::string& text, bool asWord) {
    std::string wide;
    // Text in UTF-16 with the low byte first looks like each ASCII letter followed by a zero byte,
    // so `.asi` becomes eight bytes. The bytes searched must have been lowered by the caller.
    for (const char c : Lower(text)) {
        wide += c;
        wide += '\0';
    }
    for (const std::string& pattern : {Lower(text), wide}) {
        for (std::size_t at = lowerBytes.find(pattern); at != std::string::npos;
             at = lowerBytes.find(pattern, at + 1)) {
            const std::size_t after = at + pattern.size();
            // With asWord, `.asi` inside `.asian` doesn't count, while the end of the bytes ends
            // the word too. The test serves both patterns: after the wide one, the next byte is
            // the low half of the next character.
            if (!asWord || after >= lowerBytes.size() || !IsAlphanumeric(lowerBytes[after])) {
                return true;
            }
        }
    }
    return false;
}

// What a file that is no Windows DLL seems to be, from its first bytes.
std::string WhatItStartsAs(const std::string& start) {
    // Only this lowered copy loses a leading byte-order mark and blanks, to compare it with the
    // starts of web pages. The tests further down use the bytes as they were read.
    std::string text = Lower(start.substr(start.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0));
    // When there are nothing but blanks the search returns npos, and the smaller of the two values
    // then erases the whole text.
    text.erase(0, std::min(text.size(), text.find_first_not_of(" \t\r\n")));
    if (start.empty()) {
        return "it is empty";
    }
    for (const char* page : {"<!doctype html", "<html", "<head", "<?xml"}) {
        if (text.rfind(page, 0) == 0) {
            return "it is a web page, such as a site's error page saved under this name";
        }
    }
    const struct {
        std::string_view magic;
        const char* what;
    } archives[] = {{"PK\x03\x04", "a zip archive"},
                    {"Rar!", "a RAR archive"},
                    {"7z\xBC\xAF\x27\x1C", "a 7-Zip archive"}};
    for (const auto& archive : archives) {
        if (start.compare(0, archive.magic.size(), archive.magic) == 0) {
            return std::string("it is ") + archive.what + ", not what it holds";
        }
    }
    // ExamineCopy asks for this only after ReadPeHeaders has refused the file, so the two letters
    // at the start are not enough to make it a program.
    if (start.size() >= 2 && start.compare(0, 2, "MZ") == 0) {
        return "it starts as a program does, but its headers are not a Windows program's";
    }
    // Bytes from 80 up count as text, so UTF-8 and the Windows code pages pass. The cast matters:
    // as signed values those bytes would be below 0x20. Plain UTF-16 text holds zero bytes and
    // goes on to the list of bytes instead.
    const bool text8 = std::all_of(start.begin(), start.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\r' || c == '\n';
    });
    if (text8) {
        // Only the first line is quoted, and Ticked is given a limit for it. Without a line break
        // the whole start is taken.
        const std::string line = start.substr(0, start.find_first_of("\r\n"));
        return "it is text, starting " + Ticked(line, 30);
    }
    std::string hex;
    // At most eight bytes are shown, and fewer when the file is shorter.
    for (std::size_t i = 0; i < std::min<std::size_t>(start.size(), 8); ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned char>(start[i]));
        hex += (i == 0 ? "" : " ") + std::string(byte);
    }
    return "it starts with the bytes " + hex;
}

// Finds the build by one 4-byte word that the file holds for a fixed address in the loaded
// program. Each early return leaves the verdict as it was created and gives the reason in
// whyUnknown.
Executable ExamineExecutable(const fs::path& path) {
    Executable executable;
    executable.path = path;
    FileParts file;
    PeImage image;
    if (!OpenFileParts(path, file, executable.whyUnknown)) {
        // OpenFileParts gives a reason without a subject, such as follows a file's name elsewhere,
        // so `it` is put in front here. The reason from ReadPeHeaders is used as it stands.
        executable.whyUnknown = "it " + executable.whyUnknown;
        return executable;
    }
    if (!ReadPeHeaders(file, image, executable.whyUnknown)) {
        return executable;
    }
    const std::uint64_t address = lumora::kHostBuildWordAddress;
    // Both numbers are unsigned, so taking a higher base from the address would wrap around to a
    // huge offset instead of going below zero.
    if (address < image.imageBase) {
        executable.whyUnknown = "it is loaded above " + BuildAddressText();
        return executable;
    }
    std::uint64_t offset = 0;
    // The address is made relative to the image's base and then mapped through the sections to a
    // place in the file. With a base of 0x400000, address 0x401000 is looked up as 0x1000. A
    // section may exist in memory without having bytes in the file, which gets its own reason.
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
    std::string word;
    // The section table may promise more than the file holds, as in a file cut short, so the read
    // itself can still fail.
    if (!file.read(offset, 4, word)) {
        executable.whyUnknown = "the file ends before the data of " + BuildAddressText();
        return executable;
    }
    executable.word = WordAt(word, 0);
    executable.verdict = lumora::IsSupportedHostBuildWord(executable.word) ? BuildVerdict::Accepted
                                                                           : BuildVerdict::Other;
    return executable;
}

class Examination {
public:
    // Keeps references to both, so they must outlive the examination. Results go straight into the
    // caller's report.
    Examination(const GameQuery& query, GameReport& report) : query_(query), report_(report) {}

    void Run() {
        CheckExecutable();
        CheckLoader();
        FindCopies();
        CheckCopies();
        // Fills in each loaded copy's settings path and adds it to read_. CheckUnreadSettings
        // depends on that list being complete, so it has to come after this loop.
        for (PluginCopy& copy : report_.copies) {
            if (copy.loaded) {
                ExamineSettings(copy);
            }
        }
        CheckUnreadSettings();
        CheckDlls();
    }

private:
    void Add(const CheckKind* kind, const fs::path& file, std::string message,
             std::string note = "") {
        GameFinding finding;
        // The kind is kept as a pointer, which TallyOf follows later, so it must live at least as
        // long as the report.
        finding.kind = kind;
        finding.file = ShownPath(report_, file);
        finding.message = std::move(message);
        finding.note = std::move(note);
        report_.findings.push_back(std::move(finding));
    }

    // Each folder is listed once, however often it is looked into.
    const Listing& ListingOf(const fs::path& folder) {
        // Entries of a map stay where they are when others are added, so a caller may hold the
        // returned listing while further folders are listed. A failed listing is kept too and
        // isn't tried again.
        auto found = listings_.find(folder);
        if (found == listings_.end()) {
            found = listings_.emplace(folder, ListFolder(folder)).first;
        }
        return found->second;
    }

    const std::vector<fs::directory_entry>& Entries(const fs::path& folder) {
        return ListingOf(folder).entries;
    }

    std::optional<fs::path> Find(const fs::path& folder, std::string_view name,
                                 bool (*kind)(const fs::directory_entry&)) {
        return FindIn(Entries(folder), name, kind);
    }

    void CheckExecutable() {
        const fs::path& folder = report_.folder;
        if (const std::optional<fs::path> game = Find(folder, kGameExecutable, IsFile)) {
            // The result goes into the report first, and the reference then reads it from there.
            // An accepted build adds no finding.
            Executable& executable = report_.executable = ExamineExecutable(*game);
            if (executable.verdict == BuildVerdict::Other) {
                Add(Kind("unsupported-build"), *game,
                    "this gta_sa.exe is no 1.0 build that Lumora hooks into: its word at " +
                        BuildAddressText() + " is " + BuildWordText(executable.word) +
                        ", so Lumora places no hook and nothing shows",
                    "Lumora needs the 1.0 gta_sa.exe, whose word at " + BuildAddressText() +
                        " is " + AcceptedWordsText());
            } else if (executable.verdict == BuildVerdict::Unknown) {
                Add(Kind("build-unknown"), *game,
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
            // Reached only when no gta_sa.exe was found, so the files gathered here have other
            // names that start with `gta` and end with `.exe`.
            if (IsFile(entry) && name.rfind("gta", 0) == 0 && name.ends_with(".exe")) {
                others.push_back(ExamineExecutable(entry.path()));
            }
        }
        if (others.empty()) {
            Add(Kind("no-game-executable"), folder,
                "there is no gta_sa.exe here: this may not be the game folder",
                "run lumora-check where gta_sa.exe is, or name that folder: lumora-check "
                "--game FOLDER");
            return;
        }
        // An executable with an accepted word is preferred, whatever its name, and then nothing is
        // reported. Otherwise the first in sorted order stands for the rest, which exists because
        // the empty list has returned above.
        const auto accepted = std::find_if(others.begin(), others.end(), [](const Executable& e) {
            return e.verdict == BuildVerdict::Accepted;
        });
        report_.executable = accepted != others.end() ? *accepted : others.front();
        const Executable& other = report_.executable;
        if (other.verdict != BuildVerdict::Accepted) {
            const std::string name = NameOf(other.path);
            Add(Kind("other-executable"), other.path,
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
        AsiLoader& loader = report_.loader;
        // The order of the names is the order of preference: the search ends at the first DLL that
        // is recognised, names .asi files or can't be read.
        for (const char* name : kLoaderDlls) {
            const std::optional<fs::path> dll = Find(folder, name, IsFile);
            if (!dll) {
                continue;
            }
            // The kept DLL says something only together with vorbisFile.dll, so finding it beside
            // one of the other names doesn't count.
            const bool replacedVorbis = NamedAs(*dll, "vorbisFile.dll") &&
                                        Find(folder, kReplacedVorbisFile, IsFile).has_value();
            std::string bytes;
            std::string whyNot;
            // A DLL that can't be read, or is too large to be read whole, could be the loader. The
            // search stops with its name and the reason, and doesn't go on to claim that there is
            // no loader.
            if (!ReadWholeFile(*dll, kMaxLoaderBytes, "a DLL", bytes, whyNot)) {
                loader.dll = NameOf(*dll);
                loader.whyUnknown = NameOf(*dll) + " " + whyNot;
                break;
            }
            // Holds expects lowered bytes. Doing it once here serves both searches.
            bytes = Lower(std::move(bytes));
            // The text in the file is asked before the files around it, so an Ultimate ASI Loader
            // installed as vorbisFile.dll is not mistaken for the classic one when
            // vorbisHooked.dll is there too.
            if (Holds(bytes, kUltimateAsiLoader.mark, false)) {
                loader = {NameOf(*dll), kUltimateAsiLoader.name, kUltimateAsiLoader.folders, ""};
            } else if (replacedVorbis) {
                loader = {NameOf(*dll), kSilentsAsiLoader.name, kSilentsAsiLoader.folders, ""};
            } else if (Holds(bytes, ".asi", true)) {
                // It speaks of .asi files, but nothing tells which loader it is. The DLL is
                // recorded with an empty name and no folders, which leads to the finding below.
                loader = {NameOf(*dll), "", {}, ""};
            } else {
                // A DLL of one of these names that shows no sign of a loader is passed over, and
                // the next name is tried.
                continue;
            }
            break;
        }
        if (!loader.whyUnknown.empty() || (!loader.dll.empty() && loader.name.empty())) {
            // Two cases meet here: a DLL that couldn't be read and a loader without a known name.
            // Both leave the folders it reads unknown, so WhyLoaderSkips won't rule out any folder
            // later.
            Add(Kind("loader-unknown"), folder / loader.dll,
                (loader.whyUnknown.empty()
                     ? loader.dll + " names .asi files, as an ASI loader does, but it is no loader "
                                    "lumora-check knows"
                     : loader.whyUnknown + ": whether it is an ASI loader can't be told") +
                    ", so which folders it loads plug-ins from isn't known",
                "its own documentation says where it loads plug-ins from; if Lumora doesn't "
                "show, put Lumora.asi there");
            return;
        }
        if (loader.dll.empty()) {
            Add(Kind("no-asi-loader"), folder,
                "no ASI loader found: nothing loads a .asi file without one, so Lumora may never "
                "start",
                "install an ASI loader for GTA San Andreas into the game folder (it comes as a "
                "DLL such as vorbisFile.dll or dinput8.dll); a loader lumora-check doesn't know "
                "may still be here");
        }
    }

    // The game folder and those of its folders that loaders read, each once
    // (a link to a folder already read is that folder).
    std::vector<fs::path> PluginFolders() {
        // The game folder comes first, so its copies stand first in the report. The others follow
        // as Find spells them, with the letter case found on disk.
        std::vector<fs::path> folders = {report_.folder};
        for (const char* name : kPluginFolders) {
            const std::optional<fs::path> folder = Find(report_.folder, name, IsFolder);
            if (folder && std::none_of(folders.begin(), folders.end(), [&](const fs::path& read) {
                    return SameFile(read, *folder);
                })) {
                folders.push_back(*folder);
            }
        }
        return folders;
    }

    // Whether the loader found reads folder; empty when it does or that isn't
    // known, else why not.
    std::string WhyLoaderSkips(const fs::path& folder) const {
        const AsiLoader& loader = report_.loader;
        // Without a known loader nothing is held against the folder. Copies then count as loaded
        // even when no loader was found, and their settings and DLLs are still checked.
        if (loader.name.empty()) {
            return "";
        }
        // The game folder becomes the empty name the loader tables use for it, and `Scripts`
        // becomes `scripts`.
        const std::string name = SameFile(folder, report_.folder)
                                     ? ""
                                     : Lower(Utf8(folder.lexically_relative(report_.folder)));
        if (std::find(loader.folders.begin(), loader.folders.end(), name) != loader.folders.end()) {
            return "";
        }
        std::vector<std::string> read;
        for (const std::string& each : loader.folders) {
            // The empty name would leave a gap in the sentence, so it is written out. For the
            // classic loader the list reads `the game folder and scripts`.
            read.push_back(each.empty() ? "the game folder" : each);
        }
        return loader.name + " (" + loader.dll + ") loads plug-ins from " + ListText(read) +
               ", not from " + name;
    }

    void FindCopies() {
        for (const fs::path& folder : PluginFolders()) {
            const Listing& listing = ListingOf(folder);
            // Entries read before the error are not used either, since a partial list could miss a
            // copy. The other folders are still searched.
            if (!listing.whyNot.empty()) {
                Add(Kind("folder-unreadable"), folder,
                    "this folder can't be read (" + listing.whyNot +
                        "): whether Lumora is in it isn't known, and a loader running as you "
                        "can't load plug-ins from it either",
                    "give your user the right to read " + NameOf(folder) +
                        ", then run lumora-check again");
                continue;
            }
            for (const fs::directory_entry& entry : listing.entries) {
                // Other extensions are looked at as well, because a renamed copy, such as one
                // ending in .asi.off, is still worth naming. The test is for not being a folder,
                // so a link that leads nowhere is tried too and can be reported as unreadable.
                if (Lower(Utf8(entry.path().extension())) != ".exe" && !IsFolder(entry)) {
                    ExamineCopy(entry.path());
                }
            }
        }
    }

    // A copy of the plug-in is known by its version resource, whatever its
    // name; a file of its name is looked at whatever it is.
    void ExamineCopy(const fs::path& path) {
        const bool named = NamedAs(path, kPluginOriginalName);
        PluginCopy copy;
        copy.path = path;
        FileParts file;
        PeImage image;
        std::string whyNot;
        // Without its contents a file is known by its name alone. One with the plug-in's name is
        // kept as a copy. Another .asi file is only noted, so that CheckCopies can add a doubt
        // when it finds no plug-in. The rest is ignored.
        if (!OpenFileParts(path, file, whyNot)) {
            if (named) {
                Keep(copy, CopyState::Unreadable, "it " + whyNot);
            } else if (Lower(Utf8(path.extension())) == ".asi") {
                unreadable_.push_back(ShownPath(report_, path) + " " + whyNot);
            }
            return;
        }
        std::string start;
        // Only a file with the plug-in's own name is worth explaining when it is no Windows
        // program. The size is the limit for short files, so the read doesn't ask for more than
        // there is.
        if (!ReadPeHeaders(file, image, whyNot)) {
            if (named && file.read(0, std::min<std::uint64_t>(file.size, kSniffBytes), start)) {
                Keep(copy, CopyState::NotADll, WhatItStartsAs(start));
            }
            return;
        }
        const VersionResource resource = ReadVersionResource(image, file);
        const auto original = resource.strings.find("OriginalFilename");
        const bool ours = original != resource.strings.end() &&
                          Lower(original->second) == Lower(kPluginOriginalName);
        // Neither the version resource nor the name points to the plug-in, so the file is none of
        // its copies and leaves no trace in the report.
        if (!ours && !named) {
            return;
        }
        const auto version = resource.strings.find("FileVersion");
        copy.version = version != resource.strings.end() ? version->second : "";
        // Damage is tested first, so a DLL cut short is reported as damaged even when its
        // processor or resource would give another answer. The import list is read only once this
        // and the other tests are passed.
        if (const std::string damage = WhyDamaged(image, file); !damage.empty()) {
            Keep(copy, CopyState::Damaged, damage);
        } else if (image.machine != kPeMachineI386 || (image.characteristics & 0x2000) == 0) {
            // A wrong processor is named before a missing DLL flag, which is the bit 0x2000 of the
            // PE header's characteristics. A file with both gets the first reason.
            Keep(copy, CopyState::OtherDll,
                 image.machine != kPeMachineI386
                     ? "it is for another processor than the game's (32-bit x86)"
                     : "it is a program, not a DLL");
        } else if (!ours && resource.found) {
            // The file has the plug-in's name but a resource that says otherwise. The product name
            // is preferred, then the original file name, and fixed words stand in when neither is
            // given.
            const auto product = resource.strings.find("ProductName");
            Keep(
                copy, CopyState::OtherDll,
                "it is another program's DLL: " +
                    (product != resource.strings.end() && !product->second.empty() ? product->second
                     : original != resource.strings.end() ? original->second
                                                          : std::string("no product named")));
        } else {
            // What is left either identifies itself or bears the right name with no version
            // resource at all. Both may be loaded, so the DLLs they need are recorded for
            // CheckDlls.
            copy.imports = ImportedDlls(image, file);
            Keep(copy, ours ? CopyState::Lumora : CopyState::Unidentified, "");
        }
    }

    // Completes a copy and moves it into the report, so the caller must not use it afterwards.
    // Whether it is loaded is decided here, which needs the loader to be known already.
    void Keep(PluginCopy& copy, CopyState state, std::string detail) {
        copy.state = state;
        copy.detail = std::move(detail);
        for (const PluginCopy& kept : report_.copies) {
            if (SameFile(kept.path, copy.path)) {
                return;  // the same file by another path: a link
            }
        }
        // Files in the other states can't be a working plug-in. They stay not loaded with no
        // reason given, because their state has its own finding.
        const bool whole = state == CopyState::Lumora || state == CopyState::Unidentified;
        copy.loaded = whole && Lower(Utf8(copy.path.extension())) == ".asi";
        if (whole && !copy.loaded) {
            copy.whyNotLoaded = "its name doesn't end in .asi";
        } else if (copy.loaded) {
            // The extension was right, so the loader's folders have the last word. An empty answer
            // leaves the copy loaded.
            copy.whyNotLoaded = WhyLoaderSkips(copy.path.parent_path());
            copy.loaded = copy.whyNotLoaded.empty();
        }
        report_.copies.push_back(std::move(copy));
    }

    // The first four states say what is wrong with the file and end there. The last two may still
    // be in a place or under a name that no loader takes, so they go on to the check below the
    // switch.
    void CheckCopy(const PluginCopy& copy) {
        const std::string name = NameOf(copy.path);
        const std::string again = "download Lumora again and copy Lumora.asi from it";
        switch (copy.state) {
            case CopyState::Damaged:
                Add(Kind("plugin-damaged"), copy.path,
                    "this " + name + " is damaged or incomplete (" + copy.detail +
                        "): Windows won't load it",
                    "the download may have been cut short: " + again);
                return;
            case CopyState::NotADll:
                Add(Kind("plugin-not-a-dll"), copy.path,
                    "this " + name + " is not Lumora, nor any Windows DLL: " + copy.detail, again);
                return;
            case CopyState::OtherDll:
                Add(Kind("plugin-other-dll"), copy.path,
                    "this " + name + " is not Lumora: " + copy.detail, again);
                return;
            case CopyState::Unreadable:
                // Cuts off the `it ` that ExamineCopy puts in front of this state's detail, to
                // continue a sentence that already has a subject. The two places must change
                // together.
                Add(Kind("plugin-unreadable"), copy.path,
                    "Lumora is here, but " + name + " " + copy.detail.substr(3) +
                        ": the loader, running as you, can't load it either",
                    "give your user the right to read " + name + ", or copy it in again");
                return;
            case CopyState::Unidentified:
                Add(Kind("plugin-unidentified"), copy.path,
                    "this " + name +
                        " is a DLL without a version resource, so it can't be told "
                        "to be Lumora: every build of Lumora has one",
                    "if Lumora doesn't show, " + again);
                break;
            case CopyState::Lumora:
                break;
        }
        if (!copy.whyNotLoaded.empty()) {
            // The advice is chosen by the text of the reason: the one about the extension contains
            // `.asi` and leads to renaming. The reason about the loader's folders is written
            // without it and leads to moving the file.
            Add(Kind("copy-not-loaded"), copy.path,
                "this is a copy of Lumora, but no loader loads it: " + copy.whyNotLoaded,
                copy.loaded || copy.whyNotLoaded.find(".asi") != std::string::npos
                    ? "to use it, give it a name that ends in .asi (and keep one copy only); else "
                      "delete it"
                    : "to use it, move it (with its settings file) into a folder the loader "
                      "reads");
        }
    }

    void CheckCopies() {
        std::vector<std::string> loaded;
        const PluginCopy* second = nullptr;
        bool named = false;
        for (const PluginCopy& copy : report_.copies) {
            CheckCopy(copy);
            // A file of another state has its own finding already, which explains why nothing
            // loads. The general finding that there is no plug-in would only repeat it.
            named =
                named || (copy.state != CopyState::Lumora && copy.state != CopyState::Unidentified);
            if (copy.loaded) {
                loaded.push_back(ShownPath(report_, copy.path));
                // Set when the second loaded copy is met and kept for later ones, so the finding
                // points at the first copy too many. The pointer holds because the list of copies
                // doesn't grow here.
                second = loaded.size() == 2 ? &copy : second;
            }
        }
        // A whole copy that no loader takes doesn't count as loaded, so it can lead to this
        // finding in addition to its own.
        if (loaded.empty() && !named) {
            std::string unknown;
            if (!unreadable_.empty()) {
                // The .asi files that couldn't be opened may include the plug-in, so the finding
                // admits that much instead of claiming certainty.
                unknown = " (" + ListText(unreadable_) + ", so whether " +
                          (unreadable_.size() == 1 ? "it is a copy" : "one is a copy") +
                          " isn't known)";
            }
            Add(Kind("no-plugin"), report_.folder,
                "Lumora is not loaded: no copy of Lumora.asi that a loader loads in the game "
                "folder, scripts or plugins" +
                    unknown,
                "copy Lumora.asi into the game folder, beside gta_sa.exe");
        } else if (second != nullptr) {
            Add(Kind("plugin-twice"), second->path,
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
        // Only works out where the copy would be. Whether there is one is for the caller to test.
        // Without the variable, or outside the Program Files folders, there is no such place.
        const std::optional<fs::path> local = FolderFromEnvironment(kLocalAppDataVariable);
        if (!local) {
            return std::nullopt;
        }
        for (const char* variable : kProgramFilesVariables) {
            const std::optional<fs::path> programs = FolderFromEnvironment(variable);
            if (programs && IsInside(file, *programs)) {
                // relative_path drops the drive, and the rest is put below VirtualStore:
                // `C:\Program Files\Game\Lumora.ini` goes on as `Program Files\Game\Lumora.ini`.
                return *local / "VirtualStore" / file.relative_path();
            }
        }
        return std::nullopt;
    }

    static bool IsInside(const fs::path& file, const fs::path& folder) {
        // The folder is compared part by part, not as text, so `Program Files (x86)` isn't taken
        // to lie inside `Program Files`. Only the folder is normalised here. The file must already
        // come as an absolute path in normal form.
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
        // Something must remain after the folder's own parts, so a folder isn't inside itself.
        return part != file.end();
    }

    // The file as Windows opens it: whatever its letter case.
    fs::path AsFound(const fs::path& file) {
        const std::optional<fs::path> found = Find(file.parent_path(), NameOf(file), AnyEntry);
        // When there is no such entry the path is given back as asked for, so the result may name
        // a file that doesn't exist.
        return found ? *found : file;
    }

    // Whether anything bears the name, a link that leads nowhere included: to
    // Windows the settings file is there, and Lumora writes none.
    static bool IsThere(const fs::path& file) {
        std::error_code error;
        return fs::exists(fs::symlink_status(file, error));
    }

    void ExamineSettings(PluginCopy& copy) {
        const fs::path beside = AsFound(SettingsFileOf(copy.path));
        const std::optional<fs::path> stored = VirtualStoreOf(beside);
        copy.settings = beside;
        // The copy in VirtualStore wins whenever it exists. If the file beside the plug-in exists
        // too, the finding warns about that one, since editing it does nothing. Otherwise it just
        // tells where the settings are.
        if (stored && IsThere(*stored)) {
            copy.settings = *stored;
            if (IsThere(beside)) {
                Add(Kind("virtual-store"), beside,
                    "Windows gives the game its copy of this file in VirtualStore, " +
                        Utf8(*stored) + ": changes made here have no effect",
                    "make your changes in " + Utf8(*stored) + ", or delete it to use this file");
            } else {
                Add(Kind("settings-in-virtual-store"), *stored,
                    "Lumora reads its settings from here: Windows keeps the game's own copy in "
                    "VirtualStore while the game folder is under Program Files");
            }
        }
        copy.settingsExist = IsThere(copy.settings);
        // Recorded even when the file doesn't exist. CheckTextEditorName can then see that
        // renaming a misnamed file to this path would make it the one that is read.
        read_.push_back(copy.settings);
        if (copy.settingsExist) {
            AddSettingsReport(copy.settings);
            return;
        }
        // Matters only while there is no settings file, when the plug-in has to create one. A
        // folder that can't be written to is first explained by VirtualStore, if that applies. An
        // uncertain answer outside Program Files is treated like a writable folder.
        const Writable writable = CanCreateFilesIn(beside.parent_path());
        if (stored && writable != Writable::Yes) {
            Add(Kind("settings-missing"), beside,
                "there is no settings file yet, and the game folder is under Program Files: "
                "Windows puts the one Lumora writes at the game's first start in " +
                    Utf8(*stored),
                "make your changes there");
        } else if (writable == Writable::No) {
            Add(Kind("folder-read-only"), beside.parent_path(),
                "Lumora can't write its settings file " + NameOf(beside) +
                    " in this folder, and there is none: it uses its defaults, and there is "
                    "nothing to edit",
                "put a " + NameOf(beside) + " beside " + NameOf(copy.path) +
                    " (lumora-check --defaults prints one), or make the folder writable");
        } else {
            Add(Kind("settings-missing"), beside,
                "there is no settings file yet: Lumora writes this one with its defaults at the "
                "game's first start");
        }
    }

    void AddSettingsReport(const fs::path& file) {
        for (const Report& done : report_.settings) {
            // Paths are compared as the report shows them, so a file already checked for one copy
            // isn't checked again for another.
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
        const std::string remove =
            "remove it: Lumora then writes a new one with its defaults at the game's next start";
        std::error_code error;
        // The size is asked only of a regular file. On failure file_size returns the largest
        // possible number, which would pass as too large, so the error has to be tested after the
        // comparison.
        if (whyNot.empty() && WhyNotARegularFile(file).empty() &&
            fs::file_size(file, error) > kMaxSettingsBytes && !error) {
            Add(Kind("settings-too-large"), file,
                "this settings file is " + SizeText(fs::file_size(file, error)) +
                    ", and lumora-check reads settings files of up to " +
                    SizeText(kMaxSettingsBytes) +
                    " (Lumora's own is a few KB): what Lumora makes of it isn't checked",
                "if it isn't your settings, " + remove);
            return;
        }
        // A reason from the path conversion skips the reading, since there is no usable name to
        // open. Otherwise ReadSettingsFile gives the reason itself.
        if (!whyNot.empty() || !ReadSettingsFile(narrow, bytes, whyNot)) {
            Add(Kind("settings-unreadable"), file,
                "Lumora can't read this settings file (it " + whyNot +
                    "), so its settings don't come from it",
                remove);
            return;
        }
        report_.settings.push_back(CheckSettings(ShownPath(report_, file), bytes));
    }

    bool IsRead(const fs::path& file) const {
        // Compares paths as text, in absolute form and lower case, and not with SameFile, because
        // a settings file in read_ need not exist.
        const std::string shown = Lower(Utf8(fs::absolute(file).lexically_normal()));
        return std::any_of(read_.begin(), read_.end(), [&](const fs::path& read) {
            return Lower(Utf8(fs::absolute(read).lexically_normal())) == shown;
        });
    }

    // Settings files of the plug-in's names that no copy reads, and the
    // file the player named.
    void CheckUnreadSettings() {
        // Starts with the plug-in's own name and adds the name of each copy, loaded or not, so a
        // settings file left behind after a renaming is found too.
        std::vector<std::string> names = {Lower(Utf8(fs::path(kPluginOriginalName).stem()))};
        std::vector<std::string> readShown;
        const PluginCopy* only = nullptr;
        for (const PluginCopy& copy : report_.copies) {
            if (std::find(names.begin(), names.end(), Lower(Utf8(copy.path.stem()))) ==
                names.end()) {
                names.push_back(Lower(Utf8(copy.path.stem())));
            }
            if (copy.loaded) {
                readShown.push_back(ShownPath(report_, copy.settings));
                // Points at a loaded copy only while there is exactly one. The second clears it
                // again, because the advice to move a file needs a single target.
                only = readShown.size() == 1 ? &copy : nullptr;
            }
        }
        // With nothing loaded, no settings file is read at all. Calling each of them unread would
        // bury the finding about the plug-in itself.
        if (readShown.empty()) {
            return;
        }
        std::vector<fs::path> candidates;
        if (query_.settingsFile) {
            // The file the player named comes first and may lie outside the folders searched. It
            // is spelled as on disk, so that meeting it again below counts as the same path.
            candidates.push_back(AsFound(fs::absolute(*query_.settingsFile).lexically_normal()));
        }
        for (const fs::path& folder : PluginFolders()) {
            for (const fs::directory_entry& entry : Entries(folder)) {
                const fs::path& path = entry.path();
                const std::string name = Lower(NameOf(path));
                for (const std::string& stem : names) {
                    if (name == stem + ".ini") {
                        candidates.push_back(path);
                    } else if (name == stem + ".ini.txt" || name == stem + ".txt") {
                        // The right name is built from the first part as spelled on disk, so both
                        // `Lumora.ini.txt` and `Lumora.txt` lead to `Lumora.ini` in the same
                        // folder.
                        CheckTextEditorName(
                            path, folder / (NameOf(path).substr(0, stem.size()) + ".ini"));
                    }
                }
            }
        }
        std::vector<fs::path> reported;
        for (const fs::path& file : candidates) {
            // Skips files that are read, files already explained by VirtualStore, and the player's
            // file when the search came upon it a second time.
            if (IsRead(file) || IsBeside(file) ||
                std::find(reported.begin(), reported.end(), file) != reported.end()) {
                continue;
            }
            reported.push_back(file);
            std::string note = "make your changes in " + ListText(readShown);
            // The one loaded copy has no settings file yet, so this file would take effect if it
            // were moved there. If it had one, moving would overwrite it, and the advice stays
            // with editing.
            if (only != nullptr && !only->settingsExist) {
                note = "move this file to " + readShown.front();
            }
            Add(Kind("settings-not-read"), file,
                "no copy of Lumora reads this file, so what it says has no effect: Lumora reads " +
                    ListText(readShown),
                note);
        }
    }

    // A settings file as a text editor names it: Notepad adds .txt to a name
    // that has none it knows, and Windows hides that .txt, so the player
    // edits file while Lumora reads another.
    void CheckTextEditorName(const fs::path& file, const fs::path& meant) {
        const fs::path read = AsFound(meant);
        std::vector<std::string> readShown;
        for (const fs::path& each : read_) {
            readShown.push_back(ShownPath(report_, each));
        }
        std::string note = "make your changes in " + ListText(readShown);
        // Renaming helps only if the name without .txt is one a copy reads. If that file exists
        // the player has to choose between the two, and if it doesn't a plain renaming is enough.
        // In other folders the general advice stands.
        if (IsRead(read)) {
            note = IsThere(read) ? "make your changes in " + NameOf(read) +
                                       ", which Lumora reads (or delete it and rename this file "
                                       "to " +
                                       NameOf(read) + ")"
                                 : "rename this file to " + NameOf(read);
            note += "; Explorer shows the .txt with View > File name extensions";
        }
        Add(Kind("settings-as-txt"), file,
            "Lumora never reads this file: its name ends in .txt, which Windows hides, and Lumora "
            "reads " +
                ListText(readShown),
            note);
    }

    // A file beside a copy that Windows hides behind VirtualStore: told of
    // already.
    bool IsBeside(const fs::path& file) const {
        for (const PluginCopy& copy : report_.copies) {
            // Works out the path beside the plug-in anew, because copy.settings may already point
            // into VirtualStore.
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
                // The result is kept for DLLs that load as well, so the report has the whole list.
                // The reference to the last one holds only until the next is added, which is after
                // this turn of the loop.
                copy.lookups.push_back(LookUpDllAsTheGame(report_.folder, dll));
                const DllLookup& lookup = copy.lookups.back();
                // Where the search can't be made, the first such copy is remembered and one
                // finding at the end covers it, instead of one for each DLL.
                if (lookup.state == DllState::NotChecked) {
                    notChecked = notChecked ? notChecked : &copy;
                    continue;
                }
                // Each DLL that fails is reported once, for the first copy that needs it. Names
                // are compared in lower case, so `D3DX9_43.dll` and `d3dx9_43.dll` are the same.
                if (lookup.state == DllState::Loads ||
                    std::find(checked.begin(), checked.end(), Lower(dll)) != checked.end()) {
                    continue;
                }
                checked.push_back(Lower(dll));
                AddMissingDll(copy, dll, lookup);
            }
        }
        if (notChecked != nullptr) {
            Add(Kind("dlls-not-checked"), notChecked->path,
                "whether Windows finds the DLLs " + NameOf(notChecked->path) + " needs (" +
                    ListText(notChecked->imports) + ") can't be checked from here",
                "on Windows, run lumora-check.exe in the game folder");
        }
    }

    void AddMissingDll(const PluginCopy& copy, const std::string& dll, const DllLookup& lookup) {
        const std::string name = NameOf(copy.path);
        const std::string lower = Lower(dll);
        // These families of DLLs are matched by how their names begin, since the rest is a
        // version. They belong to the separate DirectX runtime, while any other name gets the
        // advice to repair Windows.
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
            // A DLL was found but can't be loaded. When it lies in the game folder it stands in
            // the way of the system's own, so deleting it is put before the other advice. The
            // place is recognised by the wording LookUpDllAsTheGame gives it.
            message += ", and the one in " + lookup.where + " can't be loaded (" + lookup.why + ")";
            if (lookup.where == "the game folder") {
                note = "delete " + dll + " from the game folder; " + note;
            }
        }
        Add(Kind("missing-dll"), copy.path, message + ": Windows won't load " + name + " at all",
            note);
    }

    const GameQuery& query_;
    GameReport& report_;
    std::vector<fs::path> read_;  // the settings files the copies read
    // Keyed by the path as it is spelled, so a folder reached by two spellings is listed twice.
    std::map<fs::path, Listing> listings_;
    std::vector<std::string> unreadable_;  // .asi files that can't be read, and why
};

}  // namespace

std::string BuildWordText(std::uint32_t word) { return Hex(word, 8); }

std::string BuildAddressText() {
    // No padding here, unlike the build word, which is shown with its full eight digits.
    return Hex(static_cast<std::uint32_t>(lumora::kHostBuildWordAddress), 0);
}

std::string FileNameOf(const fs::path& path) { return NameOf(path); }

bool IsGameExecutableName(const fs::path& path) { return NamedAs(path, kGameExecutable); }

std::string ShownPath(const GameReport& report, const fs::path& path) {
    const fs::path relative = path.lexically_relative(report.folder);
    // The short form is used only below the game folder. A path elsewhere, the folder itself, or
    // one on another drive, for which no relative path exists, is shown in full. In `C:\Game`, the
    // file `C:\Game\scripts\Lumora.asi` is shown as `scripts\Lumora.asi`.
    if (relative.empty() || relative == "." || *relative.begin() == "..") {
        // make_preferred changes the path it is called on, so it works on a copy.
        return Utf8(fs::path(path).make_preferred());
    }
    return Utf8(fs::path(relative).make_preferred());
}

bool HoldsGameExecutable(const fs::path& folder) {
    // A folder that can't be listed counts as one without the game, and no reason is passed on.
    return FindIn(ListFolder(folder).entries, kGameExecutable, IsFile).has_value();
}

bool ExamineGame(const GameQuery& query, GameReport& report, std::string& whyNot) {
    std::error_code error;
    fs::path folder = fs::absolute(query.folder, error).lexically_normal();
    // `C:\Game\` ends in an empty name after normalising, and its parent is the same folder
    // without the separator. A bare root such as `C:\` has no further part and is kept as it is.
    if (!folder.has_filename() && folder.has_relative_path()) {
        folder = folder.parent_path();  // no trailing separator
    }
    const fs::file_status status = fs::status(folder, error);
    // A path whose status can't be found out at all is also answered with this reason.
    if (!fs::exists(status)) {
        whyNot = "no such folder";
        return false;
    }
    if (!fs::is_directory(status)) {
        whyNot = "is not a folder (--game takes the game folder)";
        return false;
    }
    // Opened just to see whether the folder can be read. Otherwise an unreadable folder would look
    // like an empty one, and the report would say that gta_sa.exe is missing. The reasons given so
    // far leave the report untouched.
    fs::directory_iterator listing(folder, error);
    if (error) {
        whyNot = "can't be read: " + error.message();
        return false;
    }
    // Set before the examination starts, because each step searches this folder and ShownPath
    // measures against it.
    report.folder = folder;
    Examination(query, report).Run();
    return true;
}

Tally TallyOf(const GameReport& report) {
    Tally tally;
    for (const GameFinding& finding : report.findings) {
        Count(finding.kind->severity, tally);
    }
    // The findings inside each checked settings file count along with those about the folder, so
    // an error in a settings file affects the exit status as well.
    for (const Report& settings : report.settings) {
        tally += TallyOf(settings);
    }
    return tally;
}

int GameExitStatus(const GameReport& report) { return ExitStatus(TallyOf(report)); }

}  // namespace check
