#pragma once
// The preview without --out: the settings editor. One window, the controls
// of every key on the left, the scene playing with the file's settings on
// the right, and under the controls what lumora-check finds in the file.
// Each change is written to the file through the lossless writer and played
// at once; undo and redo give the file back byte for byte.
#include <string>
#include <vector>

#include "preview/win32/canvas.h"
#include "preview/win32/render_job.h"

namespace preview {

struct EditorStart {
    std::string iniPath;  // the file to edit, as the title shows it
    RenderRequest
        request;  // the scene, the plug-in and the frame size; the settings are the file's
    std::string asiProblem;  // why the scene can't play ("no Lumora.asi beside ..."), or ""
    std::string scenesFolder;
    std::vector<std::string> scenes;  // the built-in scenes
    std::string sceneName;            // the one to play first (a name, or a file)
    std::string sceneSummary;         // what happens in it, from its first line
};

// Opens the window and runs it until it is closed; gives the exit code.
int RunEditor(Canvas& canvas, const EditorStart& start);

}  // namespace preview
