#pragma once
// The editor's controls, one row for every key (preview/editor_controls.h),
// in a panel that scrolls. The model drives them: ShowValues sets every
// control from what the plug-in makes of the file, and the controls only
// report what the player did (ReadKeyInput), never change the file
// themselves.
#include <windows.h>

#include <string>
#include <vector>

#include "check/report.h"
#include "common/settings_edit.h"
#include "preview/editor_controls.h"

namespace preview {

struct KeyWindows {
    std::vector<HWND> all;  // every window of the row, label first
    HWND label = nullptr;
    HWND hint = nullptr;
    HWND main = nullptr;
    HWND arrows = nullptr;
    HWND alpha = nullptr;
    HWND alphaArrows = nullptr;
    HWND text = nullptr;
    HWND rowBound = nullptr;
    HWND rowColor = nullptr;
    HWND addRow = nullptr;
    HWND removeRow = nullptr;
    int top = 0;  // in the panel's content, unscrolled
    int height = 0;
};

struct KeyPanel {
    HWND window = nullptr;
    std::vector<KeyWindows> keys;  // one per EditorControls()
    std::vector<HWND> headings;    // one per section
    std::vector<int> headingTops;
    int scroll = 0;
    int contentHeight = 0;
    bool showing = false;                      // the model is setting values: not the player
    std::vector<D3DCOLOR> colors;              // Color: the colour shown, per key
    std::vector<lumora::ColorThreshold> rows;  // the damage colour list as the plug-in sorts it
    int chosenRow = -1;
};

struct PanelFonts {
    HFONT text = nullptr;
    HFONT hint = nullptr;
    HFONT heading = nullptr;
};

void RegisterKeyPanelClass();

// The panel and every control in it; parent gets the controls' messages.
void CreateKeyPanel(HWND parent, int id, KeyPanel& panel, const PanelFonts& fonts);

// Places the rows for a panel width; scale is the window's dots per inch / 96.
void LayOutKeyPanel(KeyPanel& panel, int width, int height, double scale);

void ScrollKeyPanel(KeyPanel& panel, int to);

// Every control from the report of the file as it is now.
void ShowValues(KeyPanel& panel, const check::Report& report);

void EnableKeys(KeyPanel& panel, bool enabled);

// Scrolls a key's row into view and puts the focus on its control.
void FocusKey(KeyPanel& panel, std::size_t index);

// The key whose row holds window; false for another window.
bool KeyOfWindow(const KeyPanel& panel, HWND window, std::size_t& index);

// What the player did to a control, as the change to write.
struct KeyInput {
    tools::SettingChange change;
    bool typed = false;  // typed text: written after a pause
};

// From a WM_COMMAND of the panel's controls. False when it changes nothing
// (a notification of the model's own setting, a row chosen, text that is no
// value yet). The colour swatches open the colour dialog, owned by owner.
bool ReadKeyCommand(KeyPanel& panel, HWND owner, int id, int code, KeyInput& input);

// From the arrows' UDN_DELTAPOS: the edit's value moved by delta steps.
bool ReadKeyArrows(KeyPanel& panel, int id, int delta, KeyInput& input);

// Draws a colour swatch (WM_DRAWITEM); false for another window.
bool DrawSwatch(const KeyPanel& panel, const DRAWITEMSTRUCT& item);

// A window's text, as the ANSI calls give it.
std::string TextOf(HWND window);

}  // namespace preview
