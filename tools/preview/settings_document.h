#pragma once
// The settings file as the editor holds it: its text, what the plug-in makes
// of it and what the checker finds in it, and every earlier text, so that
// undo and redo give back the file byte for byte. Changes go through the
// lossless writer (common/settings_edit.h), so the player's comments, order
// and spacing stay; saving is the caller's, when the pacing says so.
#include <string>
#include <vector>

#include "check/report.h"
#include "common/settings_edit.h"
#include "preview/edit_pacing.h"

namespace preview {

struct SettingsDocument {
    std::string path;
    bool existed = false;  // whether the file was there when the editor opened it
    std::string opened;    // its bytes then (or the defaults the plug-in writes), for Revert
    std::string text;      // the settings as edited
    std::string saved;     // the bytes the file holds, as far as the editor knows
    std::vector<std::string> undo;  // earlier texts, the latest last
    std::vector<std::string> redo;
    std::string lastStep;  // "section/key" of the latest change, for merging a drag
    EditClock::time_point lastStepAt{};
    check::Report report;  // the values and findings of text
};

// The text the plug-in writes for itself when it finds no settings file, as
// it stores it on Windows (CR LF).
std::string PluginDefaultsText();

// Opens path. A file that isn't there is no error: the editor starts from
// the plug-in's defaults and writes the file on the first change. False, with
// the reason ("is a folder, not a file"), for a path that can't be read.
bool OpenDocument(const std::string& path, SettingsDocument& document, std::string& whyNot);

// Changes the settings as one step. A change of the same key as the latest
// step, within kMergeTime, joins that step, so one drag of a slider is one
// undo. False, with the writer's reason, when a value can't be written.
inline constexpr std::chrono::milliseconds kMergeTime{1500};
bool ChangeSettings(SettingsDocument& document, const std::vector<tools::SettingChange>& changes,
                    EditClock::time_point now, std::string& whyNot);

// Every key back to the default file's value, as one step; comments stay.
bool ResetToDefaults(SettingsDocument& document, EditClock::time_point now, std::string& whyNot);

// The text the editor opened, as one step.
void RevertDocument(SettingsDocument& document);

// A step back or forward; false when there is none.
bool UndoStep(SettingsDocument& document);
bool RedoStep(SettingsDocument& document);

// Another program saved bytes into the file: they become the text, as a step
// that undo can take back. False when they are what the editor wrote itself.
bool TakeOutsideSave(SettingsDocument& document, const std::string& bytes);

// Whether the text differs from what the file holds.
bool Unsaved(const SettingsDocument& document);

}  // namespace preview
