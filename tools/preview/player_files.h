#pragma once
// The player's files as the preview reads them: whole, and the settings file
// watched for saves (the editor saves them through the settings writer);
// and the preview's own files, written whole.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace preview {

// The bytes of a regular file; false when path is no file or can't be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Creates path, or empties it, and writes bytes as they are; false when not
// all were stored. For the preview's own files: the player's it never writes.
bool WriteWholeFile(const std::string& path, const std::string& bytes);

// The settings the plug-in is to read. A file that doesn't exist, and that
// the player didn't name, is no error: the plug-in then writes its defaults
// (present is false). One that was named and can't be read is: false, with
// "can't read the settings file PATH".
struct SettingsText {
    bool present = false;
    std::string text;
};
bool ReadSettingsText(const std::string& path, bool named, SettingsText& settings,
                      std::string& whyNot);

// A file as last seen: whether it exists, when it was written (in the
// system's finest ticks, so that two saves of the same size within one
// second differ), its size.
struct FileStamp {
    bool exists = false;
    std::int64_t written = 0;
    std::uintmax_t size = 0;

    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path);

// Notices the saves of a file. An editor may write in several steps, so a
// change counts once the file has held still for kSettleTime.
inline constexpr std::chrono::milliseconds kSettleTime{300};

struct SaveWatch {
    std::string path;
    FileStamp seen;      // as it was when last reported (or when watching began)
    FileStamp changing;  // a change that hasn't held still yet
    std::chrono::steady_clock::time_point changedAt{};
    bool settling = false;
};

// Starts watching path as it is now: take it before the first read, so a
// save during that read is still noticed.
SaveWatch WatchFile(const std::string& path);

// True once for each save that has settled by now.
bool SaveSettled(SaveWatch& watch, std::chrono::steady_clock::time_point now);

}  // namespace preview
