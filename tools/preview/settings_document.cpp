/*
 * Holds an edited file as a row of complete texts: Step moves the old text onto the undo stack,
 * and undo and redo only swap whole texts. Whatever replaces the text ends in Recheck, which keeps
 * the report in step with it. ChangeSettings passes single settings through the lossless writer,
 * while RevertDocument and TakeOutsideSave put in a finished text. OpenDocument has to come first.
 * Nothing here writes to disk: the caller saves and then sets saved.
 */
#include "preview/settings_document.h"

#include <filesystem>

#include "check/settings_bytes.h"
#include "preview/editor_controls.h"
#include "settings/settings_file.h"

namespace preview {
namespace {

void Recheck(SettingsDocument& document) {
    document.report = check::CheckSettings(document.path, check::BytesOfText(document.text));
}

// The text becomes next, as a new step of undo.
void Step(SettingsDocument& document, std::string next) {
    document.undo.push_back(std::move(document.text));
    document.redo.clear();
    document.text = std::move(next);
    // Cleared so that the next change can't merge into this step; ChangeSettings names its own
    // step again afterwards.
    document.lastStep.clear();
    Recheck(document);
}

}  // namespace

std::string PluginDefaultsText() {
    std::string text;
    for (const char c : lumora::DefaultSettingsText) {
        text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return text;
}

bool OpenDocument(const std::string& path, SettingsDocument& document, std::string& whyNot) {
    document = SettingsDocument{};
    document.path = path;
    std::error_code error;
    document.existed = std::filesystem::exists(path, error);
    check::SettingsBytes bytes;
    if (document.existed && !check::ReadSettingsFile(path, bytes, whyNot)) {
        return false;
    }
    document.opened = document.existed ? bytes.raw : PluginDefaultsText();
    document.text = document.opened;
    // A missing file counts as empty, so Unsaved is true for the defaults until they are saved.
    document.saved = document.existed ? bytes.raw : std::string();
    Recheck(document);
    return true;
}

bool ChangeSettings(SettingsDocument& document, const std::vector<tools::SettingChange>& changes,
                    EditClock::time_point now, std::string& whyNot) {
    // The changes pile up in a copy, so one that fails leaves the document as it was.
    std::string text = document.text;
    for (const tools::SettingChange& change : changes) {
        const tools::SettingsEdit edit = tools::ChangeSetting(text, change);
        if (!edit.ok) {
            whyNot = change.key + ": " + edit.whyNot;
            return false;
        }
        text = edit.text;
    }
    if (text == document.text) {
        return true;
    }
    const std::string step =
        changes.size() == 1 ? changes[0].section + "/" + changes[0].key : std::string();
    // lastStepAt moves on with each merged change: a drag with changes at 0, 1.0 and 2.0 s is one
    // step, since no gap reaches 1.5 s. A group of changes has an empty step name and so doesn't
    // merge.
    const bool merge = !step.empty() && step == document.lastStep && !document.undo.empty() &&
                       now - document.lastStepAt < kMergeTime;
    if (merge) {
        // The top of undo already holds the text from before the drag.
        document.text = std::move(text);
        document.redo.clear();
        Recheck(document);
    } else {
        Step(document, std::move(text));
    }
    document.lastStep = step;
    document.lastStepAt = now;
    return true;
}

bool ResetToDefaults(SettingsDocument& document, EditClock::time_point now, std::string& whyNot) {
    std::vector<tools::SettingChange> changes;
    for (const EditorControl& control : EditorControls()) {
        changes.push_back({control.section, control.key, control.defaultText});
    }
    return ChangeSettings(document, changes, now, whyNot);
}

void RevertDocument(SettingsDocument& document) {
    if (document.text != document.opened) {
        Step(document, document.opened);
    }
}

bool UndoStep(SettingsDocument& document) {
    if (document.undo.empty()) {
        return false;
    }
    document.redo.push_back(std::move(document.text));
    document.text = std::move(document.undo.back());
    document.undo.pop_back();
    document.lastStep.clear();
    Recheck(document);
    return true;
}

bool RedoStep(SettingsDocument& document) {
    if (document.redo.empty()) {
        return false;
    }
    document.undo.push_back(std::move(document.text));
    document.text = std::move(document.redo.back());
    document.redo.pop_back();
    document.lastStep.clear();
    Recheck(document);
    return true;
}

bool TakeOutsideSave(SettingsDocument& document, const std::string& bytes) {
    if (bytes == document.saved) {
        return false;
    }
    // Set even when the text is the same already, so that Unsaved turns false without a new step.
    document.saved = bytes;
    if (bytes != document.text) {
        Step(document, bytes);
    }
    return true;
}

bool Unsaved(const SettingsDocument& document) { return document.text != document.saved; }

}  // namespace preview
