#pragma once
// Saving a player's file so that it is never half written and there is
// always a way back:
//   - nothing is written when the file holds the text already;
//   - the text goes to a new file in the same folder ("NAME.new", or
//     "NAME.new2", ... when that name is taken), which then takes the file's
//     place in one step (a rename; MoveFileExW with MOVEFILE_REPLACE_EXISTING
//     and MOVEFILE_WRITE_THROUGH on Windows);
//   - before that, the file's bytes are copied beside it to a backup that
//     never overwrites one made before: "NAME.bak", then "NAME.bak2",
//     "NAME.bak3", ...;
//   - a file marked read-only is not replaced, and when anything fails the
//     original is left as it was, with no new file or backup left behind.
//
// Typical use:
//
//   tools::SavedFile saved;
//   std::string whyNot;
//   if (!tools::SaveFileText(path, edit.text, saved, whyNot)) {
//       // one line: "Lumora.ini: can't be saved: the file is read-only"
//       std::fprintf(stderr, "%s: can't be saved: %s\n", name, whyNot.c_str());
//   } else if (saved.changed) {
//       // the original is in saved.backup
//   }
#include <filesystem>
#include <string>
#include <string_view>

namespace tools {

struct SavedFile {
    bool changed = false;          // false: the file held the text already
    std::filesystem::path backup;  // changed: the copy of the original; empty
                                   // when there was no file to copy
};

// Whether a save copies the file's bytes to a new backup first. A tool that
// saves one file many times in a session (the settings editor, a few times a
// second while a slider moves) makes one backup, of the file as it found it,
// and saves with Backup::None after that.
enum class Backup { Make, None };

// Writes text to the file at path as above. False with a one-line reason
// ("the file is read-only", "can't create a file in its folder: Permission
// denied", "writing failed: No space left on device") when it couldn't.
bool SaveFileText(const std::filesystem::path& path, std::string_view text, SavedFile& saved,
                  std::string& whyNot, Backup backup = Backup::Make);

// The name of the backup for path that SaveFileText would make now: the
// first of NAME.bak, NAME.bak2, ... that doesn't exist.
std::filesystem::path NextBackupPath(const std::filesystem::path& path);

}  // namespace tools
