/*
 * Runs the settings editor: a window whose controls edit the ini file while a scene beside them
 * plays with the result. RunEditor opens the document, builds the window and then loops, handling
 * the waiting messages and calling Tick after them. A change made with a control goes into the
 * document in memory and is noted with the pacer; Tick writes the file when that is due, follows
 * saves by other programs and moves the live view on. Closing the window writes directly. The
 * functions share one Editor, which the window procedure reaches through theEditor.
 */
#include "preview/win32/editor_window.h"

#include <commctrl.h>
#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdio>

#include "common/file_save.h"
#include "preview/options.h"
#include "preview/player_files.h"
#include "preview/scene_script.h"
#include "preview/settings_document.h"
#include "preview/win32/key_panel.h"
#include "preview/win32/live_view.h"

namespace preview {
namespace {

constexpr const char* kEditorClass = "LumoraEditor";

// The window's own controls; the keys' controls are numbered from kFirstControlId.
enum WindowId {
    kIdPanel = 100,
    kIdPicture,
    kIdFindingsLabel,
    kIdFindings,
    kIdLine,
    kIdSceneLabel,
    kIdScene,
    kIdSizeLabel,
    kIdSize,
    kIdUndo,
    kIdRedo,
    kIdDefaults,
    kIdRevert,
    kIdKeyDefault,  // the "Default" of a control's right-click menu
    kIdCaption,     // what the picture shows, under it
};

constexpr const char* kSizes[] = {"640x360",  "960x540",   "1280x720",
                                  "1600x900", "1920x1080", "2560x1440"};

// One line of the status list: the editor's own news, or a finding of the checker.
struct StatusLine {
    std::string text;
    int line = 0;  // the file's line it is about; 0 for none
    int key = -1;  // the control that shows it; -1 for none
};

// The state of the one open window. It lives on RunEditor's stack, so theEditor is cleared before
// RunEditor returns. The child windows go when the window is destroyed; the fonts don't and need
// DeleteFonts.
struct Editor {
    HWND window = nullptr;
    KeyPanel panel;
    LiveView view;
    HWND findingsLabel = nullptr;
    HWND findings = nullptr;
    HWND line = nullptr;
    HWND sceneLabel = nullptr;
    HWND scene = nullptr;
    HWND sizeLabel = nullptr;
    HWND size = nullptr;
    HWND undo = nullptr;
    HWND redo = nullptr;
    HWND defaults = nullptr;
    HWND revert = nullptr;
    HWND caption = nullptr;
    PanelFonts fonts;
    int dpi = 96;
    int markedKey = -1;  // the control of the chosen finding, its label highlighted

    EditorStart start;
    RenderRequest request;
    SettingsDocument document;
    SaveWatch watch;
    WritePacer pacer;
    bool editable = true;
    // The file as the editor found it (or as another program last saved it)
    // is in a backup: later saves make none, so one session leaves one.
    bool backedUp = false;
    std::vector<std::string> problems;  // the editor's own status lines, worst first
    std::string inputProblem;           // why the latest change wasn't written
    std::string sceneProblem;
    std::string sceneSummary;
    // Row for row what the findings list holds, so a selected row's number is an index into it.
    std::vector<StatusLine> status;
    bool closed = false;
    std::string lastFailure;
};

Editor* theEditor = nullptr;

double Scale(const Editor& editor) { return editor.dpi / 96.0; }
// Sizes are given for 96 dots per inch: at 144, 26 becomes 26 * 1.5 = 39. The 0.5 rounds to the
// nearest pixel.
int Px(const Editor& editor, int dips) { return static_cast<int>(dips * Scale(editor) + 0.5); }

int DpiOf(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // Looked up at run time, because older Windows versions lack GetDpiForWindow and a direct
    // import would keep the program from starting there. They get the screen's value instead.
    static const auto getDpi = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    if (getDpi != nullptr && window != nullptr) {
        return static_cast<int>(getDpi(window));
    }
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi;
}

void DeleteFonts(PanelFonts& fonts) {
    for (HFONT font : {fonts.text, fonts.hint, fonts.heading}) {
        if (font != nullptr) DeleteObject(font);
    }
    fonts = PanelFonts{};
}

// The system's message font at the window's dots per inch.
void MakeFonts(Editor& editor) {
    DeleteFonts(editor.fonts);
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTA font = metrics.lfMessageFont;
    // A negative height asks for the height of the characters without the leading: 9 points are
    // -12 pixels at 96 dots per inch and -18 at 144.
    font.lfHeight = -MulDiv(9, editor.dpi, 72);
    editor.fonts.text = CreateFontIndirectA(&font);
    font.lfHeight = -MulDiv(8, editor.dpi, 72);
    editor.fonts.hint = CreateFontIndirectA(&font);
    font.lfHeight = -MulDiv(10, editor.dpi, 72);
    font.lfWeight = FW_BOLD;
    editor.fonts.heading = CreateFontIndirectA(&font);
}

// Makes a child without a size, since LayOut places it later. MakeFonts has to run first: the font
// sent here is the one the editor holds at that moment.
HWND Control(Editor& editor, const char* windowClass, const char* text, DWORD style, int id,
             DWORD exStyle = 0) {
    HWND window = CreateWindowExA(
        exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, editor.window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(editor.fonts.text), FALSE);
    return window;
}

// --- The status list --------------------------------------------------------

const char* SeverityWord(check::Severity severity) {
    switch (severity) {
        case check::Severity::Error:
            return "error";
        case check::Severity::Warning:
            return "warning";
        case check::Severity::Info:
            return "info";
    }
    return "";
}

// The control that shows a finding's line: the key whose entry the plug-in reads there.
int KeyOfLine(const check::Report& report, int line) {
    for (const auto& [name, where] : report.pass.keyLines) {
        if (where.line == line) {
            // The control's index is its place in EditorControls, which is also how the panel's
            // keys are indexed. A line whose key has no control gives -1, like a line with no key.
            const EditorControl* control = FindControl(name.first, name.second);
            return control != nullptr ? static_cast<int>(control - EditorControls().data()) : -1;
        }
    }
    return -1;
}

// Builds the list anew, the editor's own lines first and the checker's findings after them. status
// and the list box are filled in the same order, which ChooseStatus relies on. Resetting the box
// also drops its selection, so no row is chosen after a rebuild.
void ShowStatus(Editor& editor) {
    editor.status.clear();
    for (const std::string& problem : editor.problems) {
        editor.status.push_back({problem});
    }
    if (!editor.inputProblem.empty()) editor.status.push_back({editor.inputProblem});
    if (!editor.sceneProblem.empty()) editor.status.push_back({editor.sceneProblem});
    if (!editor.view.failure.empty()) {
        editor.status.push_back({"The scene can't play: " + editor.view.failure});
    }
    const check::Report& report = editor.document.report;
    for (const check::Finding& finding : report.findings) {
        std::string text = finding.line > 0 ? "Line " + std::to_string(finding.line) + ": " : "";
        text += std::string(SeverityWord(finding.kind->severity)) + ": " + finding.message;
        if (!finding.note.empty()) text += " (" + finding.note + ")";
        editor.status.push_back({text, finding.line, KeyOfLine(report, finding.line)});
    }
    if (report.findings.empty()) {
        editor.status.push_back(
            {"lumora-check finds nothing to fix: Lumora reads every line as written."});
    }
    // Drawing is off while the rows go in, so that the list doesn't flicker; once it is on again
    // the box has to be invalidated to show them.
    SendMessageA(editor.findings, WM_SETREDRAW, FALSE, 0);
    SendMessageA(editor.findings, LB_RESETCONTENT, 0, 0);
    for (const StatusLine& line : editor.status) {
        SendMessageA(editor.findings, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.text.c_str()));
    }
    SendMessageA(editor.findings, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(editor.findings, nullptr, TRUE);
}

// Only moves the mark: the colour itself is picked in WM_CTLCOLORSTATIC when the labels repaint.
// Both the old label and the new one must repaint, or two would look marked.
void MarkKey(Editor& editor, int key) {
    const int before = editor.markedKey;
    editor.markedKey = key;
    for (int index : {before, key}) {
        if (index >= 0) InvalidateRect(editor.panel.keys[index].label, nullptr, TRUE);
    }
}

// A finding chosen: its control scrolled into view and marked (focus with
// Enter or a double click), and its line of the file shown below the list.
void ChooseStatus(Editor& editor, bool focus) {
    const LRESULT chosen = SendMessageA(editor.findings, LB_GETCURSEL, 0, 0);
    if (chosen == LB_ERR || chosen >= static_cast<LRESULT>(editor.status.size())) {
        return;
    }
    const StatusLine& line = editor.status[chosen];
    const std::vector<std::string>& lines = editor.document.report.pass.lines;
    // Lines count from 1 and the vector from 0. A status line without a file line, or with one
    // past the end, empties the field.
    SetWindowTextA(
        editor.line,
        line.line > 0 && line.line <= static_cast<int>(lines.size())
            ? ("Line " + std::to_string(line.line) + ":   " + lines[line.line - 1]).c_str()
            : "");
    MarkKey(editor, line.key);
    if (line.key >= 0) {
        const KeyWindows& row = editor.panel.keys[line.key];
        RECT client;
        GetClientRect(editor.panel.window, &client);
        // Only a row that isn't wholly in view is scrolled to, and it lands a third of the way
        // down: with a panel 300 high and a row at 900, the position asked for is 800.
        if (row.top < editor.panel.scroll ||
            row.top + row.height > editor.panel.scroll + client.bottom) {
            ScrollKeyPanel(editor.panel, row.top - client.bottom / 3);
        }
        if (focus) FocusKey(editor.panel, static_cast<std::size_t>(line.key));
    }
}

// --- The file ---------------------------------------------------------------

void ShowDocument(Editor& editor, bool everyControl) {
    if (everyControl) SetFocus(editor.findings);  // so that no edit keeps its typing
    ShowValues(editor.panel, editor.document.report);
    // Both buttons are set again on each call, so editable has to be part of the test, or a
    // read-only editor would get them back.
    EnableWindow(editor.undo, editor.editable && !editor.document.undo.empty());
    EnableWindow(editor.redo, editor.editable && !editor.document.redo.empty());
    ShowStatus(editor);
}

// The controls show the file but can't change it; why heads the status list.
void MakeReadOnly(Editor& editor, const std::string& why) {
    // Touches no window, because OpenFile calls it before there are any; DisableEditing does that
    // part.
    editor.editable = false;
    editor.problems.insert(editor.problems.begin(), why);
}

// Needs the windows to exist: RunEditor calls it after OpenWindow for a file that couldn't be
// changed from the start, WriteNow when a save fails.
void DisableEditing(Editor& editor) {
    EnableKeys(editor.panel, false);
    for (HWND button : {editor.undo, editor.redo, editor.defaults, editor.revert}) {
        EnableWindow(button, FALSE);
    }
}

// Writes the text through the writer's save (a temporary file, then one
// replace; the original kept once as a backup). A file that can't be
// written makes the editor read-only, with the reason; the file stays as it
// was and the controls go back to what it holds.
void WriteNow(Editor& editor) {
    if (!editor.editable || !Unsaved(editor.document)) {
        return;
    }
    std::string whyNot;
    tools::SavedFile saved;
    if (!tools::SaveFileText(editor.document.path, editor.document.text, saved, whyNot,
                             editor.backedUp ? tools::Backup::None : tools::Backup::Make)) {
        MakeReadOnly(editor, whyNot + ": nothing was changed, and the controls can't change it");
        DisableEditing(editor);
        TakeOutsideSave(editor.document, editor.document.saved.empty() && !editor.document.existed
                                             ? editor.document.opened
                                             : editor.document.saved);
        ShowDocument(editor, true);
        return;
    }
    // After a good save the document, the backup mark and the watch must all move on together. The
    // stamp is taken after the write, so that the editor's own save is the state the watch has
    // seen.
    editor.document.saved = editor.document.text;
    editor.backedUp = true;
    editor.watch.seen = StampOf(editor.document.path);
    // Changed settings reach the picture through this request, so the pacing of writes also paces
    // the renders.
    RequestRender(editor.view);
}

// A step that changes the whole file (undo, redo, revert, defaults): shown
// and written at once.
void AfterStep(Editor& editor) {
    ShowDocument(editor, true);
    NoteChange(editor.pacer, EditClock::now(), false);
    // Only hurries the pacer; the file is written by Tick, once WriteDue says so.
    HurryWrite(editor.pacer);
}

// Takes one change from a control into the document. A value the writer refuses leaves the text
// alone, and the reason stays in the status list until the next input. The write follows later,
// from Tick.
void ApplyInput(Editor& editor, const KeyInput& input) {
    if (!editor.editable) {
        ShowDocument(editor, true);  // the control goes back to the file's value
        return;
    }
    std::string whyNot;
    editor.inputProblem.clear();
    if (!ChangeSettings(editor.document, {input.change}, EditClock::now(), whyNot)) {
        editor.inputProblem = "Not written: " + whyNot;
    }
    ShowDocument(editor, false);
    NoteChange(editor.pacer, EditClock::now(), input.typed);
}

void OpenFile(Editor& editor) {
    std::string whyNot;
    // The watch starts before the file is read, so a save made between the two still counts as
    // new.
    editor.watch = WatchFile(editor.start.iniPath);
    if (!OpenDocument(editor.start.iniPath, editor.document, whyNot)) {
        // A folder, or no access: the plug-in's defaults are shown, and nothing is written.
        const std::string why = editor.start.iniPath + " " + whyNot +
                                ": the controls show Lumora's defaults and change nothing.";
        // An empty path names no file, so this opens the plug-in's defaults. The real path is put
        // back for the messages and later reads.
        OpenDocument("", editor.document, whyNot);
        editor.document.path = editor.start.iniPath;
        MakeReadOnly(editor, why);
        return;
    }
    const DWORD attributes = GetFileAttributesA(editor.start.iniPath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        MakeReadOnly(editor, editor.start.iniPath +
                                 " is read-only: the controls show its settings but can't change "
                                 "them (clear its read-only mark to edit it).");
    }
    if (!editor.document.existed) {
        editor.problems.push_back(
            "There is no " + editor.start.iniPath +
            " yet: these are Lumora's defaults, and the first change writes the file.");
    }
}

// Another program saved the file: the controls and findings follow it.
void FollowOutsideSaves(Editor& editor) {
    if (!SaveSettled(editor.watch, std::chrono::steady_clock::now())) {
        return;
    }
    std::string bytes;
    if (!ReadWholeFile(editor.document.path, bytes)) {
        return;
    }
    if (TakeOutsideSave(editor.document, bytes)) {
        // The other program's text wins over a change still waiting to be written; that change
        // stays within reach of Undo. With backedUp false, the next save backs up the text just
        // taken in.
        editor.pacer.pending = false;
        editor.backedUp = false;
        ShowDocument(editor, true);
        RequestRender(editor.view);
    }
}

// --- The scene --------------------------------------------------------------

RenderRequest RequestNow(const Editor& editor) {
    RenderRequest request = editor.request;
    // The scene plays with the text as edited, taken from memory and not from the file.
    request.settings.present = true;
    request.settings.text = editor.document.text;
    return request;
}

void ChooseScene(Editor& editor, const std::string& name) {
    // "street" becomes street.txt in the scenes folder; a name with a slash, backslash or dot,
    // such as "street.txt", is taken as a path.
    const bool isFile = name.find_first_of("\\/.") != std::string::npos;
    const std::string path = isFile ? name : editor.start.scenesFolder + "\\" + name + ".txt";
    std::string text;
    std::string whyNot;
    SceneScript scene;
    if (!ReadWholeFile(path, text)) {
        editor.sceneProblem = "Can't read the scene " + path;
    } else if (!ReadSceneScript(text, path, scene, whyNot)) {
        editor.sceneProblem = whyNot;
    } else {
        // The request changes only once the new scene was read and understood, so a bad file
        // leaves the earlier scene in place.
        editor.sceneProblem.clear();
        editor.sceneSummary = SceneSummary(text);
        editor.request.scene = scene;
        editor.request.scenePath = path;
        if (editor.start.asiProblem.empty()) RequestRender(editor.view);
    }
    ShowStatus(editor);
}

std::string SceneTitle(const Editor& editor) {
    const LRESULT chosen = SendMessageA(editor.scene, CB_GETCURSEL, 0, 0);
    char name[MAX_PATH] = {};
    // CB_GETLBTEXT isn't told the buffer's size, so the length is asked first; one below MAX_PATH
    // leaves room for the ending zero.
    if (chosen != CB_ERR && SendMessageA(editor.scene, CB_GETLBTEXTLEN, chosen, 0) < MAX_PATH) {
        SendMessageA(editor.scene, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(name));
    }
    return name;
}

void LayOut(Editor& editor);

void ChooseSize(Editor& editor) {
    int width = 0;
    int height = 0;
    std::string whyNot;
    // A size that doesn't parse, or is the current one, changes nothing, so leaving the box
    // doesn't start a render by itself.
    if (ParseSize(TextOf(editor.size), width, height, whyNot) &&
        (width != editor.request.width || height != editor.request.height)) {
        editor.request.width = width;
        editor.request.height = height;
        LayOut(editor);
        if (editor.start.asiProblem.empty()) RequestRender(editor.view);
    }
}

// --- Layout -----------------------------------------------------------------

void Place(HWND window, int x, int y, int width, int height) {
    // In a very small window the sums in LayOut can go below zero, which is cut to an empty window
    // here. SWP_NOZORDER keeps the Tab order, which is the order of creation.
    SetWindowPos(window, nullptr, x, y, std::max(width, 0), std::max(height, 0),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Works out the positions from the client area. In the left column the buttons are placed from the
// top and the findings from the bottom, so that the key panel gets the height left between them.
// It has to run again after a change of the window's size, the frame size or the dots per inch.
void LayOut(Editor& editor) {
    RECT client;
    GetClientRect(editor.window, &client);
    const int width = client.right;
    const int height = client.bottom;
    const int m = Px(editor, 8);
    const int line = Px(editor, 26);
    // At 96 dots per inch, a width of 1280 gives 512, two fifths of it. At 640 two fifths would be
    // 256, so the lower limit applies: half the width, 320, because 380 would crowd out the
    // picture.
    const int left =
        std::clamp(width * 2 / 5, std::min(Px(editor, 380), width / 2), Px(editor, 520));
    // The left column: the buttons, the controls, the findings and the chosen line.
    int x = m;
    const int buttonWidth = (left - m - 3 * Px(editor, 4)) / 4;
    for (HWND button : {editor.undo, editor.redo, editor.defaults, editor.revert}) {
        Place(button, x, m, buttonWidth, line);
        x += buttonWidth + Px(editor, 4);
    }
    const int findingsHeight = std::max(Px(editor, 60), std::min(Px(editor, 150), height / 4));
    const int lineHeight = Px(editor, 22);
    const int panelTop = m + line + Px(editor, 6);
    const int findingsTop = height - m - lineHeight - Px(editor, 4) - findingsHeight;
    const int labelHeight = Px(editor, 18);
    Place(editor.panel.window, m, panelTop, left - m,
          findingsTop - labelHeight - Px(editor, 6) - panelTop);
    Place(editor.findingsLabel, m, findingsTop - labelHeight - Px(editor, 2), left - m,
          labelHeight);
    Place(editor.findings, m, findingsTop, left - m, findingsHeight);
    Place(editor.line, m, height - m - lineHeight, left - m, lineHeight);
    RECT panelClient;
    GetClientRect(editor.panel.window, &panelClient);
    LayOutKeyPanel(editor.panel, panelClient.right + GetSystemMetrics(SM_CXVSCROLL),
                   panelClient.bottom, Scale(editor));
    // The right: the scene and the frame size over the picture; the scene's
    // list gives way when the window is narrow.
    const int right = left + Px(editor, 12);
    const int sizeWidth = Px(editor, 110);
    // What the labels, gaps and size box leave over, at 96 dots per inch: a width of 1280 leaves
    // 528, cut to 150, and 640 leaves 80, the least it gets.
    const int sceneWidth = std::clamp(width - m - right - Px(editor, 46 + 12 + 52) - sizeWidth,
                                      Px(editor, 80), Px(editor, 150));
    x = right;
    Place(editor.sceneLabel, x, m + Px(editor, 4), Px(editor, 44), line);
    x += Px(editor, 46);
    Place(editor.scene, x, m, sceneWidth, Px(editor, 300));
    x += sceneWidth + Px(editor, 12);
    Place(editor.sizeLabel, x, m + Px(editor, 4), Px(editor, 50), line);
    x += Px(editor, 52);
    Place(editor.size, x, m, sizeWidth, Px(editor, 300));
    // The picture at the frame's shape, as wide as the column allows, and
    // what it shows under it.
    const int pictureWidth = width - m - right;
    const int captionHeight = Px(editor, 56);
    // For a column 748 wide and frames of 1920x1080 this is 748 * 1080 / 1920 = 420, unless the
    // window is too low for it. The product is made in 64 bits so that it can't overflow, and max
    // keeps a width of 0 from dividing.
    const int pictureHeight =
        std::min(height - m - panelTop - captionHeight,
                 static_cast<int>(static_cast<long long>(pictureWidth) * editor.request.height /
                                  std::max(editor.request.width, 1)));
    Place(editor.view.picture, right, panelTop, pictureWidth, pictureHeight);
    Place(editor.caption, right, panelTop + pictureHeight + Px(editor, 6), pictureWidth,
          captionHeight);
    // Moved windows show what they showed before until they are painted again.
    RedrawWindow(editor.window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

// --- Building the window ----------------------------------------------------

void CreateControls(Editor& editor) {
    // The fonts come first, since the controls are given theirs as they are made. The order of the
    // calls is the Tab order, and a label stands just before its control so that its Alt key leads
    // there.
    MakeFonts(editor);
    editor.undo = Control(editor, WC_BUTTONA, "&Undo", WS_TABSTOP, kIdUndo);
    editor.redo = Control(editor, WC_BUTTONA, "&Redo", WS_TABSTOP, kIdRedo);
    editor.defaults = Control(editor, WC_BUTTONA, "All &defaults", WS_TABSTOP, kIdDefaults);
    editor.revert = Control(editor, WC_BUTTONA, "Re&vert", WS_TABSTOP, kIdRevert);
    CreateKeyPanel(editor.window, kIdPanel, editor.panel, editor.fonts);
    editor.findingsLabel =
        Control(editor, WC_STATICA, "&Findings (lumora-check)", 0, kIdFindingsLabel);
    editor.findings =
        Control(editor, WC_LISTBOXA, "",
                LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP,
                kIdFindings, WS_EX_CLIENTEDGE);
    // A list box doesn't measure its rows; without a width set here, long findings couldn't be
    // scrolled sideways.
    SendMessageA(editor.findings, LB_SETHORIZONTALEXTENT, 2000, 0);
    editor.line = Control(editor, WC_EDITA, "", ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP, kIdLine);
    editor.sceneLabel = Control(editor, WC_STATICA, "&Scene:", 0, kIdSceneLabel);
    editor.scene =
        Control(editor, WC_COMBOBOXA, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, kIdScene);
    editor.sizeLabel = Control(editor, WC_STATICA, "Si&ze:", 0, kIdSizeLabel);
    editor.size =
        Control(editor, WC_COMBOBOXA, "", CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, kIdSize);
    CreatePicture(editor.window, kIdPicture, editor.view);
    editor.caption = Control(editor, WC_STATICA, "", SS_NOPREFIX, kIdCaption);

    std::vector<std::string> scenes = editor.start.scenes;
    if (std::find(scenes.begin(), scenes.end(), editor.start.sceneName) == scenes.end()) {
        scenes.push_back(editor.start.sceneName);  // a scene file of the player's
    }
    for (const std::string& scene : scenes) {
        const LRESULT at =
            SendMessageA(editor.scene, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(scene.c_str()));
        if (scene == editor.start.sceneName) SendMessageA(editor.scene, CB_SETCURSEL, at, 0);
    }
    const std::string size =
        std::to_string(editor.request.width) + "x" + std::to_string(editor.request.height);
    for (const char* choice : kSizes) {
        SendMessageA(editor.size, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice));
    }
    SetWindowTextA(editor.size, size.c_str());
}

// --- Messages ---------------------------------------------------------------

void OnCommand(Editor& editor, int id, int code) {
    KeyInput input;
    switch (id) {
        case kIdUndo:
            // The disabled button alone wouldn't be enough: Ctrl+Z sends the same id without it.
            // The same goes for Redo.
            if (editor.editable && UndoStep(editor.document)) AfterStep(editor);
            return;
        case kIdRedo:
            if (editor.editable && RedoStep(editor.document)) AfterStep(editor);
            return;
        case kIdRevert:
            if (editor.editable) {
                RevertDocument(editor.document);
                AfterStep(editor);
            }
            return;
        case kIdDefaults: {
            if (!editor.editable) return;
            const std::string question =
                "Write Lumora's default value of every setting into " + editor.document.path +
                "?\n\nYour comments and other lines stay as they are, and Undo takes it back.";
            // No is the default button, so a stray Enter changes nothing. The box runs a message
            // loop of its own, and Tick waits until it is answered.
            if (MessageBoxA(editor.window, question.c_str(), "All defaults",
                            MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
                return;
            }
            std::string whyNot;
            if (!ResetToDefaults(editor.document, EditClock::now(), whyNot))
                editor.problems.assign(1, whyNot);
            AfterStep(editor);
            return;
        }
        case kIdFindings:
            if (code == LBN_SELCHANGE || code == LBN_DBLCLK)
                ChooseStatus(editor, code == LBN_DBLCLK);
            return;
        case kIdScene:
            if (code == CBN_SELCHANGE) {
                char name[MAX_PATH] = {};
                SendMessageA(editor.scene, CB_GETLBTEXT,
                             SendMessageA(editor.scene, CB_GETCURSEL, 0, 0),
                             reinterpret_cast<LPARAM>(name));
                ChooseScene(editor, name);
            }
            return;
        case kIdSize:
            if (code == CBN_SELCHANGE) {
                char size[32] = {};
                SendMessageA(editor.size, CB_GETLBTEXT,
                             SendMessageA(editor.size, CB_GETCURSEL, 0, 0),
                             reinterpret_cast<LPARAM>(size));
                // At CBN_SELCHANGE the box's edit field still shows the old text, and ChooseSize
                // reads that field, so the choice is put there first.
                SetWindowTextA(editor.size, size);
                ChooseSize(editor);
            } else if (code == CBN_KILLFOCUS) {
                ChooseSize(editor);
            }
            return;
        case IDOK:  // Enter: a typed value is written now; a finding takes the focus to its control
            if (GetFocus() == editor.findings) {
                ChooseStatus(editor, true);
            } else if (GetParent(GetFocus()) == editor.size) {
                ChooseSize(editor);
            } else {
                HurryWrite(editor.pacer);
            }
            return;
        case IDCANCEL:  // Escape: typing not yet written is taken back
            if (editor.pacer.pending && editor.pacer.typed && UndoStep(editor.document)) {
                // UndoStep has just put the abandoned typing on redo; it is dropped so that Redo
                // can't bring it back.
                editor.document.redo.pop_back();
                editor.pacer.pending = false;
                ShowDocument(editor, true);
            }
            return;
        default:
            break;
    }
    if (ReadKeyCommand(editor.panel, editor.window, id, code, input)) {
        ApplyInput(editor, input);
    }
}

void OnContextMenu(Editor& editor, HWND from, int x, int y) {
    std::size_t index = 0;
    if (!editor.editable || !KeyOfWindow(editor.panel, from, index)) {
        return;
    }
    const EditorControl& control = EditorControls()[index];
    HMENU menu = CreatePopupMenu();
    const std::string item = "&Default (" + control.defaultText + ")";
    AppendMenuA(menu, MF_STRING, kIdKeyDefault, item.c_str());
    if (x == -1 && y == -1) {  // from the keyboard: at the control
        RECT box;
        GetWindowRect(from, &box);
        x = box.left;
        y = box.bottom;
    }
    // TPM_RETURNCMD hands back the chosen id, or 0 when the menu is dismissed, and with
    // TPM_NONOTIFY no WM_COMMAND follows. The menu hangs on no window, so it has to be destroyed
    // here.
    const int chosen =
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, editor.window, nullptr);
    DestroyMenu(menu);
    if (chosen == kIdKeyDefault) {
        KeyInput input;
        input.change = {control.section, control.key, control.defaultText};
        ApplyInput(editor, input);
        // ApplyInput leaves the focus where it is; this second call moves it away, so that an edit
        // field shows the default in place of its own typing.
        ShowDocument(editor, true);
        HurryWrite(editor.pacer);
    }
}

LRESULT OnNotify(Editor& editor, const NMHDR& header) {
    if (header.code == UDN_DELTAPOS) {
        const NMUPDOWN& arrows = reinterpret_cast<const NMUPDOWN&>(header);
        KeyInput input;
        // Up is a larger value: the arrows' own count runs the other way.
        if (editor.editable &&
            ReadKeyArrows(editor.panel, static_cast<int>(header.idFrom), -arrows.iDelta, input)) {
            ApplyInput(editor, input);
        }
        return 1;  // the arrows keep no count of their own
    }
    return 0;
}

// Each window's font again, at the new size: headings, hints, or the text's.
BOOL CALLBACK RefontChild(HWND child, LPARAM context) {
    // EnumChildWindows also reaches children of children, so the panel's rows are covered.
    const Editor& editor = *reinterpret_cast<const Editor*>(context);
    const std::vector<HWND>& headings = editor.panel.headings;
    const bool heading = std::find(headings.begin(), headings.end(), child) != headings.end();
    bool hint = false;
    for (const KeyWindows& row : editor.panel.keys) hint = hint || row.hint == child;
    const HFONT font = heading ? editor.fonts.heading
                       : hint  ? editor.fonts.hint
                               : editor.fonts.text;
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    return TRUE;
}

void OnDpiChanged(Editor& editor, int dpi, const RECT& suggested) {
    // Set first, because the fonts and LayOut both calculate with it. MakeFonts deletes the old
    // fonts while the controls still refer to them, so the new ones have to be handed out right
    // after.
    editor.dpi = dpi;
    MakeFonts(editor);
    EnumChildWindows(editor.window, &RefontChild, reinterpret_cast<LPARAM>(&editor));
    SetWindowPos(editor.window, nullptr, suggested.left, suggested.top,
                 suggested.right - suggested.left, suggested.bottom - suggested.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // WM_SIZE lays out too, but doesn't come when the suggested size equals the present one.
    LayOut(editor);
}

LRESULT CALLBACK EditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Editor* editor = theEditor;
    // Messages sent while CreateWindowExA is still running find editor->window null and go to
    // Windows, so LayOut isn't run before the controls exist.
    if (editor == nullptr || editor->window != window) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    switch (message) {
        case WM_SIZE:
            LayOut(*editor);
            return 0;
        case WM_GETFONT:  // for the picture's own text
            return reinterpret_cast<LRESULT>(editor->fonts.text);
        case WM_GETMINMAXINFO: {
            MINMAXINFO& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
            limits.ptMinTrackSize = {Px(*editor, 640), Px(*editor, 420)};
            return 0;
        }
        case WM_COMMAND:
            OnCommand(*editor, LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_NOTIFY:
            return OnNotify(*editor, *reinterpret_cast<const NMHDR*>(lParam));
        case WM_DRAWITEM:
            return DrawSwatch(editor->panel, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        case WM_CONTEXTMENU:
            OnContextMenu(*editor, reinterpret_cast<HWND>(wParam), GET_X_LPARAM(lParam),
                          GET_Y_LPARAM(lParam));
            return 0;
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            HWND control = reinterpret_cast<HWND>(lParam);
            std::size_t index = 0;
            const bool inPanel = KeyOfWindow(editor->panel, control, index);
            // The keys' labels and hints are children of the panel; others, such as the caption,
            // keep the system's colours.
            if (GetParent(control) != editor->panel.window) {
                return DefWindowProcA(window, message, wParam, lParam);
            }
            if (inPanel && control == editor->panel.keys[index].hint) {
                SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            }
            const bool marked = inPanel && static_cast<int>(index) == editor->markedKey &&
                                control == editor->panel.keys[index].label;
            // The ground behind the letters and the brush for the rest must have the same colour,
            // or the text would stand in a box. System brushes belong to Windows and need no
            // deleting.
            SetBkColor(dc, marked ? GetSysColor(COLOR_INFOBK) : GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(
                GetSysColorBrush(marked ? COLOR_INFOBK : COLOR_WINDOW));
        }
        case 0x02E0:  // WM_DPICHANGED
            OnDpiChanged(*editor, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_CLOSE:
            // A change still waiting for its time would be lost with the window, so it is written
            // now; closed then ends RunEditor's loop.
            WriteNow(*editor);
            editor->closed = true;
            DestroyWindow(window);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Builds the window hidden and shows it at the end. The dots per inch are asked of the window once
// it exists, and the controls' fonts depend on them, so the first size is provisional and the
// right one is set after CreateControls.
bool OpenWindow(Editor& editor) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &EditorProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kEditorClass;
    RegisterClassA(&windowClass);
    RegisterKeyPanelClass();
    RegisterPictureClass();
    const std::string title = "Lumora settings - " + editor.start.iniPath;
    editor.window = CreateWindowExA(
        WS_EX_CONTROLPARENT, kEditorClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
        CW_USEDEFAULT, CW_USEDEFAULT, 1280, 800, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (editor.window == nullptr) {
        return false;
    }
    editor.dpi = DpiOf(editor.window);
    CreateControls(editor);
    // 1280 x 800 at 96 dots per inch, as much of it as the screen holds.
    RECT work = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // At 144 dots per inch 1280 x 800 becomes 1920 x 1200, and a work area of 1920 x 1040 cuts
    // that to 1920 x 1040.
    const int width = std::min(Px(editor, 1280), static_cast<int>(work.right - work.left));
    const int height = std::min(Px(editor, 800), static_cast<int>(work.bottom - work.top));
    SetWindowPos(editor.window, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height, SWP_NOZORDER);
    LayOut(editor);
    ShowWindow(editor.window, SW_SHOWNORMAL);
    return true;
}

HACCEL MakeAccelerators() {
    ACCEL keys[] = {
        {FVIRTKEY | FCONTROL, 'Z', kIdUndo},
        {FVIRTKEY | FCONTROL, 'Y', kIdRedo},
        {FVIRTKEY | FCONTROL | FSHIFT, 'Z', kIdRedo},
    };
    return CreateAcceleratorTableA(keys, static_cast<int>(std::size(keys)));
}

// What the picture shows: the scene and size, the render under way, and how
// long the latest change took to reach the screen.
std::string CaptionText(const Editor& editor) {
    const LiveView& view = editor.view;
    std::string text = editor.sceneSummary + "\n" + SceneTitle(editor) + " at " +
                       std::to_string(editor.request.width) + "x" +
                       std::to_string(editor.request.height);
    if (!view.failure.empty()) {
        return text + ": the scene can't play (see the list on the left).";
    }
    if (Updating(view)) {
        return text + ": rendering, " + std::to_string(view.framesDone) + " of " +
               std::to_string(view.framesTotal) + " frames...";
    }
    // Below zero there is no time to tell yet. 1234 ms reads "1.2". The first request is normally
    // the one made as the window opens, so only a higher count is worded as a change.
    if (view.lastChangeToFrameMs >= 0) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", view.lastChangeToFrameMs / 1000.0);
        text += view.turnsRequested > 1 ? ", playing in a loop. The latest change was on screen " +
                                              std::string(seconds) + " s after it was made."
                                        : ", playing in a loop. It was on screen " +
                                              std::string(seconds) + " s after the window opened.";
    }
    return text;
}

// One round of the work that no message asks for. The editor's own write comes before the look for
// outside saves, so that the watch and saved already know it.
void Tick(Editor& editor, Canvas& canvas) {
    if (WriteDue(editor.pacer, EditClock::now())) {
        WriteNow(editor);
    }
    FollowOutsideSaves(editor);
    if (editor.start.asiProblem.empty()) {
        TickLiveView(editor.view, canvas, RequestNow(editor));
    }
    if (editor.view.failure != editor.lastFailure) {
        editor.lastFailure = editor.view.failure;
        ShowStatus(editor);
    }
    const std::string caption = CaptionText(editor);
    if (caption != TextOf(editor.caption)) {
        SetWindowTextA(editor.caption, caption.c_str());
    }
}

}  // namespace

// Returns 1 when the window can't be opened, otherwise 0 once it is closed. The order matters:
// theEditor is set before the window exists, the file is read before the controls show it, and
// only once they exist can they be switched off for a file that can't be changed.
int RunEditor(Canvas& canvas, const EditorStart& start) {
    INITCOMMONCONTROLSEX common = {sizeof common, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&common);
    Editor editor;
    editor.start = start;
    editor.request = start.request;
    editor.sceneSummary = start.sceneSummary;
    theEditor = &editor;
    OpenFile(editor);
    // A problem with the plug-in's file is shown as the view's failure; Tick leaves the view alone
    // in that case, so the text stays.
    editor.view.failure = start.asiProblem;
    if (!OpenWindow(editor)) {
        std::fprintf(stderr, "lumora-preview: can't open a window\n");
        theEditor = nullptr;
        return 1;
    }
    if (!editor.editable) {
        DisableEditing(editor);
    }
    ShowDocument(editor, true);
    if (start.asiProblem.empty()) {
        RequestRender(editor.view);
    }
    HACCEL accelerators = MakeAccelerators();
    while (!editor.closed) {
        // Wakes on input and at the latest after about 15 ms, so that Tick keeps the pacing and
        // the picture going when no message comes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 15, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) editor.closed = true;
            // Accelerators go first; what they or the dialog keys (Tab, Enter, Escape) have taken
            // must not be dispatched a second time.
            if (TranslateAcceleratorA(editor.window, accelerators, &message) ||
                IsDialogMessageA(editor.window, &message)) {
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (!editor.closed) Tick(editor, canvas);
    }
    DestroyAcceleratorTable(accelerators);
    CloseLiveView(editor.view);
    DeleteFonts(editor.fonts);
    theEditor = nullptr;
    return 0;
}

}  // namespace preview
