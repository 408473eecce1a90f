/*
 * Builds the scrolling panel of controls and turns what the user does in them into changes of
 * keys. CreateKeyPanel makes one row of windows for each entry of EditorControls(), in that order,
 * so one index serves the table, panel.keys and panel.colors. The window procedure passes
 * notifications to the parent window, where ReadKeyCommand and ReadKeyArrows can turn them into a
 * KeyInput; ShowValues brings a report's values back into the controls. While panel.showing is
 * set, ReadKeyCommand ignores what comes in, so text set by the program isn't taken for typing.
 * RegisterKeyPanelClass has to run before CreateKeyPanel, and the windows have no size until
 * LayOutKeyPanel places them.
 */
#include "preview/win32/key_panel.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <set>

#include "check/load_report.h"

namespace preview {
namespace {

constexpr const char* kPanelClass = "LumoraKeyPanel";

// The sections' headings, by the name in the file. Alt and the underlined
// letter jumps to a section's first control.
std::string HeadingOf(const std::string& section) {
    // A section without a line here still gets a heading, its name in brackets, but no Alt letter.
    if (section == "HealthBar") return "&Health bar   [HealthBar]";
    if (section == "DamagePopup") return "Damage &numbers   [DamagePopup]";
    if (section == "VehiclePopup") return "V&ehicle numbers   [VehiclePopup]";
    return "[" + section + "]";
}

// For a child window the menu argument carries the control's id, which comes back in its
// notifications. The control doesn't take over the font, so the font must outlive it.
HWND Child(HWND parent, const char* windowClass, const std::string& text, DWORD style, int id,
           HFONT font, DWORD exStyle = 0) {
    HWND window = CreateWindowExA(
        exStyle, windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return window;
}

// The arrows have no buddy window, so they change no text themselves. A click reaches the panel as
// a notification, and ReadKeyArrows works out the new value.
HWND Arrows(HWND parent, int id) {
    HWND window = CreateWindowExA(0, UPDOWN_CLASSA, "", WS_CHILD | WS_VISIBLE | UDS_ARROWKEYS, 0, 0,
                                  0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                  GetModuleHandleA(nullptr), nullptr);
    // The low end comes first, so the up arrow counts upwards; a new up-down control runs from 100
    // down to 0.
    SendMessageA(window, UDM_SETRANGE32, static_cast<WPARAM>(-1000000), 1000000);
    return window;
}

// Called once for each font found; 1 asks for the next one. The set matters because a face is
// reported again for each character set it supports.
int CALLBACK AddFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM faces) {
    if (font->lfFaceName[0] != '@') {  // the vertical twins of East Asian faces
        reinterpret_cast<std::set<std::string>*>(faces)->insert(font->lfFaceName);
    }
    return 1;
}

// DEFAULT_CHARSET with an empty face name asks for the faces of all character sets. The set gives
// them back sorted and without repeats.
std::vector<std::string> InstalledFaces() {
    std::set<std::string> faces;
    LOGFONTA wanted = {};
    wanted.lfCharSet = DEFAULT_CHARSET;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExA(dc, &wanted, &AddFace, reinterpret_cast<LPARAM>(&faces), 0);
    ReleaseDC(nullptr, dc);
    return std::vector<std::string>(faces.begin(), faces.end());
}

// Creates the windows one key needs, by its kind. Members the kind doesn't use must be null,
// because the loop at the end and Place tell by that what to skip. Tab visits the controls in the
// order they are created here.
void CreateRow(KeyPanel& panel, const EditorControl& control, const PanelFonts& fonts) {
    KeyWindows row;
    HWND p = panel.window;
    const int id = control.id;
    // SS_NOTIFY makes the label report clicks under its own part id. SS_NOPREFIX shows an & in the
    // text as it is.
    row.label =
        Child(p, WC_STATICA, control.label, SS_NOTIFY | SS_NOPREFIX, id + kPartLabel, fonts.text);
    row.hint = Child(p, WC_STATICA, control.hint, SS_NOPREFIX | SS_ENDELLIPSIS, -1, fonts.hint);
    switch (control.kind) {
        case ControlKind::Switch:
            row.main = Child(p, WC_BUTTONA, "", BS_AUTOCHECKBOX | WS_TABSTOP, id, fonts.text);
            break;
        case ControlKind::Number:
            row.main = Child(p, WC_EDITA, "", ES_AUTOHSCROLL | WS_TABSTOP, id, fonts.text,
                             WS_EX_CLIENTEDGE);
            row.arrows = Arrows(p, id + kPartArrows);
            break;
        case ControlKind::Choice:
            // No CBS_SORT here: an item's place in the list stands for its value, counted from
            // control.lo, in both ShowValue and ReadKeyCommand.
            row.main = Child(p, WC_COMBOBOXA, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, id,
                             fonts.text);
            for (const std::string& choice : control.choices) {
                SendMessageA(row.main, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.c_str()));
            }
            break;
        case ControlKind::Color:
            // An owner-drawn button paints nothing of its own, so the caption doesn't show;
            // DrawSwatch paints the colour.
            row.main = Child(p, WC_BUTTONA, "Colour", BS_OWNERDRAW | WS_TABSTOP, id, fonts.text);
            row.alpha = Child(p, WC_EDITA, "", ES_NUMBER | WS_TABSTOP, id + kPartAlpha, fonts.text,
                              WS_EX_CLIENTEDGE);
            row.alphaArrows = Arrows(p, id + kPartAlphaArrows);
            row.text = Child(p, WC_EDITA, "", ES_AUTOHSCROLL | WS_TABSTOP, id + kPartText,
                             fonts.text, WS_EX_CLIENTEDGE);
            break;
        case ControlKind::FontFace:
            // This list can be sorted, since a face is read by its text and not by its place.
            // CBS_DROPDOWN also lets the user type a name that isn't in the list.
            row.main = Child(p, WC_COMBOBOXA, "",
                             CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | CBS_SORT | WS_TABSTOP,
                             id, fonts.text);
            for (const std::string& face : InstalledFaces()) {
                SendMessageA(row.main, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
            }
            break;
        case ControlKind::ColorRows:
            // Without LBS_SORT the lines keep the order of panel.rows, so the list's selection can
            // serve as an index into it.
            row.main = Child(p, WC_LISTBOXA, "", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, id,
                             fonts.text, WS_EX_CLIENTEDGE);
            row.rowBound = Child(p, WC_EDITA, "", ES_AUTOHSCROLL | WS_TABSTOP, id + kPartRowBound,
                                 fonts.text, WS_EX_CLIENTEDGE);
            row.rowColor = Child(p, WC_BUTTONA, "Colour", BS_OWNERDRAW | WS_TABSTOP,
                                 id + kPartRowColor, fonts.text);
            row.addRow = Child(p, WC_BUTTONA, "Add", BS_PUSHBUTTON | WS_TABSTOP, id + kPartAddRow,
                               fonts.text);
            row.removeRow = Child(p, WC_BUTTONA, "Remove", BS_PUSHBUTTON | WS_TABSTOP,
                                  id + kPartRemoveRow, fonts.text);
            break;
    }
    // EnableKeys and KeyOfWindow go through row.all, so a window added to a row has to be in this
    // list too.
    for (HWND window : {row.label, row.hint, row.main, row.arrows, row.alpha, row.alphaArrows,
                        row.text, row.rowBound, row.rowColor, row.addRow, row.removeRow}) {
        if (window != nullptr) row.all.push_back(window);
    }
    panel.keys.push_back(row);
}

// Takes a null window, so PlaceRow needn't ask which parts exist. Sizes below zero, as in a very
// narrow panel, become zero. SWP_NOZORDER keeps the tab order.
void Place(HWND window, int x, int y, int width, int height) {
    if (window != nullptr) {
        SetWindowPos(window, nullptr, x, y, std::max(width, 0), std::max(height, 0),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Puts a row's windows in place: the label and the control on one line, the
// hint under them, and for the colour list its rows and buttons below.
int PlaceRow(const KeyWindows& row, const EditorControl& control, int y, int width, double scale) {
    // Rounds to the nearest pixel: at scale 1.25, 10 becomes 13 and 17 becomes 21. The y given to
    // this method already has the scroll position taken off.
    const auto px = [scale](int dips) { return static_cast<int>(dips * scale + 0.5); };
    const int margin = px(10);
    const int line = px(24);
    const int hintLine = px(17);
    // The label gets 230 units or 11/20 of the width inside the margins, whichever is less. At
    // scale 1 and width 400 that is 380 * 11 / 20 = 209, so the control starts at 10 + 209 + 6 =
    // 225 and is 165 wide.
    const int labelWidth = std::min(px(230), (width - 2 * margin) * 11 / 20);
    const int x = margin + labelWidth + px(6);
    const int controlWidth = width - margin - x;
    Place(row.label, margin, y + px(4), labelWidth, line - px(4));
    switch (control.kind) {
        case ControlKind::Switch:
            Place(row.main, x, y, px(24), line);
            break;
        case ControlKind::Number:
            // The box and its arrows share 110 units, 92 for the box and 18 for the arrows, or the
            // control's width if that is less.
            Place(row.main, x, y, std::min(px(110), controlWidth) - px(18), line);
            Place(row.arrows, x + std::min(px(110), controlWidth) - px(18), y, px(18), line);
            break;
        case ControlKind::Choice:
        case ControlKind::FontFace:
            // A combo box's height includes its dropped-down list; the closed part takes its
            // height from the font.
            Place(row.main, x, y, controlWidth, px(240));
            break;
        case ControlKind::Color: {
            Place(row.main, x, y, px(34), line);
            Place(row.alpha, x + px(38), y, px(38), line);
            Place(row.alphaArrows, x + px(76), y, px(18), line);
            Place(row.text, x + px(98), y, std::max(controlWidth - px(98), px(40)), line);
            break;
        }
        // Nothing stands beside the label here: the list and its buttons are placed below the
        // hint.
        case ControlKind::ColorRows:
            break;
    }
    y += line;
    Place(row.hint, margin + px(8), y, width - 2 * margin - px(8), hintLine);
    y += hintLine;
    if (control.kind == ControlKind::ColorRows) {
        const int listHeight = px(76);
        Place(row.main, margin + px(8), y, width - 2 * margin - px(8), listHeight);
        y += listHeight + px(4);
        const int left = margin + px(8);
        Place(row.rowBound, left, y, px(60), line);
        Place(row.rowColor, left + px(64), y, px(34), line);
        Place(row.addRow, left + px(104), y, px(64), line);
        Place(row.removeRow, left + px(172), y, px(72), line);
        y += line;
    }
    // Gives the y where the next row starts. At scale 1 a plain row takes 24 + 17 + 8 = 49 pixels;
    // a colour list adds 76 + 4 + 24 and takes 153.
    return y + px(8);
}

// Tells the scroll bar the content's height, the visible height and the position. Windows hides
// the bar when the page covers the whole range.
void SetScrollInfoFor(KeyPanel& panel, int height) {
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The range includes its last value, hence the - 1. With 1000 pixels of content and 400
    // visible, the thumb stops at 999 - 400 + 1 = 600, the same limit ScrollKeyPanel clamps to.
    info.nMax = std::max(panel.contentHeight - 1, 0);
    info.nPage = static_cast<UINT>(std::max(height, 0));
    info.nPos = panel.scroll;
    SetScrollInfo(panel.window, SB_VERT, &info, TRUE);
}

int PanelHeight(const KeyPanel& panel) {
    RECT client;
    GetClientRect(panel.window, &client);
    return client.bottom;
}

// The panel's address is stored only after CreateWindowExA returns, so messages sent during
// creation find a null pointer here.
LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    KeyPanel* panel = reinterpret_cast<KeyPanel*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
        case WM_VSCROLL: {
            if (panel == nullptr) break;
            SCROLLINFO info = {};
            info.cbSize = sizeof info;
            // SIF_ALL also fetches nTrackPos, the thumb's full 32-bit position; the message itself
            // carries only 16 bits of it.
            info.fMask = SIF_ALL;
            GetScrollInfo(window, SB_VERT, &info);
            int to = panel->scroll;
            const int lineStep = 40;
            switch (LOWORD(wParam)) {
                case SB_LINEUP:
                    to -= lineStep;
                    break;
                case SB_LINEDOWN:
                    to += lineStep;
                    break;
                case SB_PAGEUP:
                    to -= static_cast<int>(info.nPage);
                    break;
                case SB_PAGEDOWN:
                    to += static_cast<int>(info.nPage);
                    break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION:
                    to = info.nTrackPos;
                    break;
                case SB_TOP:
                    to = 0;
                    break;
                case SB_BOTTOM:
                    // Past the last valid position on purpose: ScrollKeyPanel clamps it.
                    to = panel->contentHeight;
                    break;
                default:
                    break;
            }
            ScrollKeyPanel(*panel, to);
            return 0;
        }
        case WM_MOUSEWHEEL:
            if (panel != nullptr) {
                // One notch is 120 and moves the panel 60 pixels. Turning the wheel away from the
                // user gives a positive delta and so a smaller scroll position.
                ScrollKeyPanel(*panel,
                               panel->scroll - GET_WHEEL_DELTA_WPARAM(wParam) * 60 / WHEEL_DELTA);
            }
            return 0;
        // The controls' news goes to the editor's window, which acts on it.
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_DRAWITEM:
        case WM_CONTEXTMENU:
        case WM_CTLCOLORSTATIC:
            // The parent's answer is passed back unchanged, because WM_CTLCOLORSTATIC needs the
            // brush it returns.
            return SendMessageA(GetParent(window), message, wParam, lParam);
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Sets a window's text unless it holds that already, or the player is typing in it.
void ShowText(HWND window, const std::string& text) {
    // Setting an edit box's text puts its caret back at the start, which would disturb someone
    // typing there. Leaving equal text alone also saves a repaint.
    if (window != nullptr && GetFocus() != window && TextOf(window) != text) {
        SetWindowTextA(window, text.c_str());
    }
}

std::string RowText(const lumora::ColorThreshold& row) {
    std::string text = "up to ";
    text += tools::FloatValueText(row.MaxDamage);
    text += ":  ";
    text += tools::ColorValueText(row.Color);
    return text;
}

void ShowRows(KeyPanel& panel, const KeyWindows& windows, const check::LoadReport& load) {
    const bool same = panel.rows == load.table;
    panel.rows = load.table;
    if (!same) {
        SendMessageA(windows.main, LB_RESETCONTENT, 0, 0);
        for (const lumora::ColorThreshold& row : panel.rows) {
            SendMessageA(windows.main, LB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(RowText(row).c_str()));
        }
    }
    // Keeps the choice inside the table. If the last of three rows was chosen and is gone, the
    // choice moves from 2 to 1. An empty table gives -1, which LB_SETCURSEL takes as no selection;
    // the next test picks the first row once there are rows again.
    if (panel.chosenRow >= static_cast<int>(panel.rows.size())) {
        panel.chosenRow = static_cast<int>(panel.rows.size()) - 1;
    }
    if (panel.chosenRow < 0 && !panel.rows.empty()) panel.chosenRow = 0;
    SendMessageA(windows.main, LB_SETCURSEL, static_cast<WPARAM>(panel.chosenRow), 0);
    const bool chosen = panel.chosenRow >= 0;
    // Without a chosen row the box is emptied, and panel.rows isn't indexed with -1.
    ShowText(windows.rowBound,
             chosen ? tools::FloatValueText(panel.rows[panel.chosenRow].MaxDamage) : std::string());
    InvalidateRect(windows.rowColor, nullptr, FALSE);
}

// Shows one key's outcome in its row. The index must be the same key's in EditorControls(),
// panel.keys and the report. Call it with panel.showing set, since the text it writes makes edit
// boxes report a change.
void ShowValue(KeyPanel& panel, std::size_t index, const check::KeyOutcome& key,
               const check::LoadReport& load) {
    const EditorControl& control = EditorControls()[index];
    const KeyWindows& windows = panel.keys[index];
    switch (control.kind) {
        case ControlKind::Switch:
            SendMessageA(windows.main, BM_SETCHECK, key.used != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
            break;
        case ControlKind::Number:
            ShowText(windows.main, NumberText(control, key.used));
            break;
        case ControlKind::Choice:
            // Turns the value into a place in the list: with lo 1, the value 3 selects item 2.
            SendMessageA(windows.main, CB_SETCURSEL, static_cast<WPARAM>(key.used - control.lo), 0);
            break;
        case ControlKind::Color:
            // Kept because DrawSwatch paints from it, and ColorCommand and ReadKeyArrows start
            // from it when they change one part of the colour.
            panel.colors[index] = key.color;
            InvalidateRect(windows.main, nullptr, FALSE);
            ShowText(windows.alpha, std::to_string(key.color >> 24));
            ShowText(windows.text, tools::ColorValueText(key.color));
            break;
        case ControlKind::FontFace:
            ShowText(windows.main, key.stored);
            break;
        case ControlKind::ColorRows:
            ShowRows(panel, windows, load);
            break;
    }
}

// Lets the user pick a colour in the Windows dialog, which knows nothing of alpha, so the old
// alpha is kept. On cancel it returns false and leaves the colour as it was. The static array
// keeps the user's custom colours from one call to the next.
bool PickColor(HWND owner, D3DCOLOR& color) {
    static COLORREF custom[16] = {};
    CHOOSECOLORA choose = {};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = owner;
    // A D3DCOLOR has red in its third byte and blue in its lowest, a COLORREF the other way round.
    // So 0x80FF2010 goes in as RGB(255, 32, 16), which is 0x001020FF.
    choose.rgbResult = RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
    choose.lpCustColors = custom;
    choose.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
    if (!ChooseColorA(&choose)) {
        return false;
    }
    const COLORREF picked = choose.rgbResult;
    color = (color & 0xFF000000u) | (static_cast<D3DCOLOR>(GetRValue(picked)) << 16) |
            (static_cast<D3DCOLOR>(GetGValue(picked)) << 8) | GetBValue(picked);
    return true;
}

// The key holds the whole table as one value, so changing one row writes all of them. It returns
// true so that a caller can return its result directly.
bool RowsInput(KeyPanel& panel, const EditorControl& control, KeyInput& input, bool typed) {
    input.change = {control.section, control.key, tools::ColorListValueText(panel.rows)};
    input.typed = typed;
    return true;
}

// Handles the parts of the colour list. An edit is made in panel.rows first and then given out as
// the full list; true means there is a change to write. The control must be the entry inside
// EditorControls() and not a copy, because its index is worked out from its address.
bool ColorRowsCommand(KeyPanel& panel, HWND owner, const EditorControl& control, int part, int code,
                      KeyInput& input) {
    const KeyWindows& windows = panel.keys[&control - EditorControls().data()];
    const bool chosen =
        panel.chosenRow >= 0 && panel.chosenRow < static_cast<int>(panel.rows.size());
    switch (part) {
        case kPartMain:
            if (code == LBN_SELCHANGE) {
                panel.chosenRow = static_cast<int>(SendMessageA(windows.main, LB_GETCURSEL, 0, 0));
                // SetWindowTextA makes the edit box send EN_CHANGE before it returns. Without the
                // flag, choosing a row would count as typing a new bound for it.
                panel.showing = true;
                SetWindowTextA(
                    windows.rowBound,
                    chosen || panel.chosenRow >= 0
                        ? tools::FloatValueText(panel.rows[panel.chosenRow].MaxDamage).c_str()
                        : "");
                panel.showing = false;
                InvalidateRect(windows.rowColor, nullptr, FALSE);
            }
            return false;
        case kPartRowBound: {
            double bound = 0;
            // Text that doesn't read as a number leaves the row alone and writes nothing, so a
            // half-typed bound doesn't reach the file.
            if (code != EN_CHANGE || !chosen ||
                !ReadTypedNumber(TextOf(windows.rowBound), lumora::SettingType::Float, bound)) {
                return false;
            }
            panel.rows[panel.chosenRow].MaxDamage = static_cast<float>(bound);
            return RowsInput(panel, control, input, true);
        }
        case kPartRowColor:
            // The dialog writes straight into the row, and does so only when a colour was
            // accepted.
            if (code != BN_CLICKED || !chosen ||
                !PickColor(owner, panel.rows[panel.chosenRow].Color)) {
                return false;
            }
            return RowsInput(panel, control, input, false);
        case kPartAddRow: {
            if (code != BN_CLICKED) return false;
            // Starts at 30, then 50 above the last row's bound: 30, 80, 130. The new row is opaque
            // white and becomes the chosen one.
            const float bound = panel.rows.empty() ? 30.0f : panel.rows.back().MaxDamage + 50.0f;
            panel.rows.push_back({bound, 0xFFFFFFFFu});
            panel.chosenRow = static_cast<int>(panel.rows.size()) - 1;
            return RowsInput(panel, control, input, false);
        }
        case kPartRemoveRow:
            if (code != BN_CLICKED || !chosen) return false;
            // If the last row goes, chosenRow now points one past the end. The range tests here
            // and in DrawSwatch cover that until ShowRows brings it back.
            panel.rows.erase(panel.rows.begin() + panel.chosenRow);
            return RowsInput(panel, control, input, false);
        default:
            return false;
    }
}

bool ColorCommand(KeyPanel& panel, HWND owner, const EditorControl& control, std::size_t index,
                  int part, int code, KeyInput& input) {
    const KeyWindows& windows = panel.keys[index];
    D3DCOLOR color = panel.colors[index];
    input.change = {control.section, control.key, ""};
    if (part == kPartMain && code == BN_CLICKED) {
        if (!PickColor(owner, color)) return false;
    } else if (part == kPartAlpha && code == EN_CHANGE) {
        double alpha = 0;
        // Alpha fills one byte, so anything outside 0 to 255 is refused before the shift. Typing
        // 128 turns 0xFF336699 into 0x80336699.
        if (!ReadTypedNumber(TextOf(windows.alpha), lumora::SettingType::Int, alpha) || alpha < 0 ||
            alpha > 255) {
            return false;
        }
        color = (color & 0x00FFFFFFu) | (static_cast<D3DCOLOR>(alpha) << 24);
        input.typed = true;
    } else if (part == kPartText && code == EN_CHANGE) {
        const std::string text = TextOf(windows.text);
        std::size_t read = 0;
        // The colour must use up the whole text. One with something left over behind it is
        // refused, as is text that doesn't parse.
        const std::optional<D3DCOLOR> parsed = lumora::ParseIniColor(text, &read);
        if (!parsed || read != text.size()) return false;
        color = *parsed;
        input.typed = true;
    } else {
        return false;
    }
    input.change.value = tools::ColorValueText(color);
    return true;
}

}  // namespace

// Must run before the first CreateKeyPanel, which creates a window of this class. The background
// brush belongs to the system and must not be deleted.
void RegisterKeyPanelClass() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &PanelProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    windowClass.lpszClassName = kPanelClass;
    RegisterClassA(&windowClass);
}

// Creates the panel, its headings and its rows, without sizes. WS_EX_CONTROLPARENT lets
// dialog-style Tab handling step into the controls inside.
void CreateKeyPanel(HWND parent, int id, KeyPanel& panel, const PanelFonts& fonts) {
    panel.window = CreateWindowExA(WS_EX_CONTROLPARENT, kPanelClass, "",
                                   WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_CLIPCHILDREN, 0, 0, 0, 0,
                                   parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleA(nullptr), nullptr);
    // The window keeps this address for its messages, so the KeyPanel must not move or go away
    // while the window lives.
    SetWindowLongPtrA(panel.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&panel));
    std::string section;
    for (const EditorControl& control : EditorControls()) {
        // A heading is made whenever the section differs from the one before, so the entries of a
        // section must stand together in the table. LayOutKeyPanel repeats this test and counts on
        // finding the same headings in the same order.
        if (control.section != section) {
            section = control.section;
            panel.headings.push_back(
                Child(panel.window, WC_STATICA, HeadingOf(section), 0, -1, fonts.heading));
        }
        CreateRow(panel, control, fonts);
    }
    // One colour for each control, whatever its kind, so that the shared index works here too.
    panel.colors.assign(EditorControls().size(), 0);
}

// Places headings and rows from top to bottom. The tops it stores are measured from the start of
// the content and don't change with scrolling; the windows themselves go to that position minus
// panel.scroll.
void LayOutKeyPanel(KeyPanel& panel, int width, int height, double scale) {
    const auto px = [scale](int dips) { return static_cast<int>(dips * scale + 0.5); };
    // Room for the scroll bar is taken off whether it shows or not, so the rows keep their width
    // when it comes or goes.
    const int innerWidth = width - GetSystemMetrics(SM_CXVSCROLL);
    panel.headingTops.clear();
    int y = px(8);
    std::size_t heading = 0;
    std::string section;
    HDWP batch = BeginDeferWindowPos(static_cast<int>(panel.keys.size() * 4));
    (void)batch;
    for (std::size_t i = 0; i < panel.keys.size(); ++i) {
        const EditorControl& control = EditorControls()[i];
        if (control.section != section) {
            section = control.section;
            y += heading == 0 ? 0 : px(8);
            panel.headingTops.push_back(y);
            Place(panel.headings[heading++], px(8), y - panel.scroll, innerWidth - px(16), px(26));
            y += px(32);
        }
        panel.keys[i].top = y;
        // PlaceRow works in window positions, so the scroll is taken off going in and added back
        // coming out. A plain row at 500 with scroll 200 is placed at 300, ends at 349 and gives
        // 549, so its height is 49.
        const int end =
            PlaceRow(panel.keys[i], control, y - panel.scroll, innerWidth, scale) + panel.scroll;
        panel.keys[i].height = end - y;
        y = end;
    }
    EndDeferWindowPos(batch);
    panel.contentHeight = y + px(8);
    SetScrollInfoFor(panel, height);
    // The content may have become shorter or the window taller. This pulls a position that is now
    // too far down back into range and moves the windows just placed along with it.
    ScrollKeyPanel(panel, panel.scroll);
}

// The one place where panel.scroll changes. Callers may pass a position outside the content.
void ScrollKeyPanel(KeyPanel& panel, int to) {
    const int height = PanelHeight(panel);
    // When the content is shorter than the window, the inner max makes the limit 0; std::clamp
    // needs its upper bound not to be below the lower one.
    to = std::clamp(to, 0, std::max(panel.contentHeight - height, 0));
    if (to == panel.scroll) {
        SetScrollInfoFor(panel, height);
        return;
    }
    // Moves the child windows along with the picture. Going from 100 to 160 gives -60, so the
    // content moves up. It needs the old position, so panel.scroll is set afterwards.
    ScrollWindowEx(panel.window, 0, panel.scroll - to, nullptr, nullptr, nullptr, nullptr,
                   SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    panel.scroll = to;
    SetScrollInfoFor(panel, height);
    UpdateWindow(panel.window);
}

// Shows a report in the controls, matching keys to rows by their order; the shorter of the two
// lists sets the end. The flag stays up for the whole pass, so the notifications it causes don't
// come back as changes to write.
void ShowValues(KeyPanel& panel, const check::Report& report) {
    panel.showing = true;
    const std::vector<check::KeyOutcome>& keys = report.load.keys;
    for (std::size_t i = 0; i < keys.size() && i < panel.keys.size(); ++i) {
        ShowValue(panel, i, keys[i], report.load);
    }
    panel.showing = false;
}

// Labels and hints are left enabled, so they stay readable while the controls are greyed.
void EnableKeys(KeyPanel& panel, bool enabled) {
    for (const KeyWindows& row : panel.keys) {
        for (HWND window : row.all) {
            if (window != row.label && window != row.hint) EnableWindow(window, enabled);
        }
    }
}

// Brings a row fully into view if part of it lies outside, then gives its main control the focus.
// The index must be a valid row.
void FocusKey(KeyPanel& panel, std::size_t index) {
    const KeyWindows& row = panel.keys[index];
    const int height = PanelHeight(panel);
    if (row.top < panel.scroll || row.top + row.height > panel.scroll + height) {
        // Puts the row a third of the way down: a row at 900 in a panel 600 high scrolls to 700
        // and appears at 200. Near either end the clamp in ScrollKeyPanel decides.
        ScrollKeyPanel(panel, row.top - height / 3);
    }
    SetFocus(row.main);
}

// Finds the row that owns a window, label and hint included. When there is none, index is left as
// it was.
bool KeyOfWindow(const KeyPanel& panel, HWND window, std::size_t& index) {
    for (std::size_t i = 0; i < panel.keys.size(); ++i) {
        const std::vector<HWND>& all = panel.keys[i].all;
        if (std::find(all.begin(), all.end(), window) != all.end()) {
            index = i;
            return true;
        }
    }
    return false;
}

// Turns a control's notification into the change to write. The id gives the key and the part of
// its row, the code what happened. Use input only when this returns true; on false it may be half
// filled.
bool ReadKeyCommand(KeyPanel& panel, HWND owner, int id, int code, KeyInput& input) {
    int part = 0;
    const EditorControl* control = ControlOfId(id, part);
    // This is where text set by the program is told apart from the user's: while showing is set,
    // nothing counts as a change.
    if (panel.showing || control == nullptr) {
        return false;
    }
    const std::size_t index = static_cast<std::size_t>(control - EditorControls().data());
    const KeyWindows& windows = panel.keys[index];
    input = KeyInput{};
    input.change = {control->section, control->key, ""};
    switch (control->kind) {
        case ControlKind::Switch:
            if (code != BN_CLICKED) return false;
            input.change.value =
                tools::BoolValueText(SendMessageA(windows.main, BM_GETCHECK, 0, 0) == BST_CHECKED);
            return true;
        case ControlKind::Number: {
            double value = 0;
            // The arrows and the label share this key, so the part is checked too. The value is
            // written in the form NumberText gives it, not as it was typed.
            if (part != kPartMain || code != EN_CHANGE ||
                !ReadTypedNumber(TextOf(windows.main), control->type, value)) {
                return false;
            }
            input.change.value = NumberText(*control, value);
            input.typed = true;
            return true;
        }
        case ControlKind::Choice: {
            if (code != CBN_SELCHANGE) return false;
            const LRESULT chosen = SendMessageA(windows.main, CB_GETCURSEL, 0, 0);
            if (chosen == CB_ERR) return false;
            // The reverse of ShowValue: with lo 1, item 2 gives 3.
            input.change.value = NumberText(*control, control->lo + static_cast<double>(chosen));
            return true;
        }
        case ControlKind::FontFace: {
            // At CBN_SELCHANGE the edit field still holds the old text, so the new face is read
            // from the list.
            if (code == CBN_SELCHANGE) {
                const LRESULT chosen = SendMessageA(windows.main, CB_GETCURSEL, 0, 0);
                if (chosen == CB_ERR) return false;
                char face[LF_FACESIZE + 1] = {};
                // CB_GETLBTEXT takes no buffer size, so the length is asked for first. The buffer
                // has one place more than LF_FACESIZE for the closing zero.
                if (SendMessageA(windows.main, CB_GETLBTEXTLEN, chosen, 0) > LF_FACESIZE)
                    return false;
                SendMessageA(windows.main, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(face));
                input.change.value = face;
                return true;
            }
            if (code != CBN_EDITCHANGE) return false;
            input.change.value = TextOf(windows.main);
            input.typed = true;
            return true;
        }
        case ControlKind::Color:
            return ColorCommand(panel, owner, *control, index, part, code, input);
        case ControlKind::ColorRows:
            return ColorRowsCommand(panel, owner, *control, part, code, input);
    }
    return false;
}

// Turns a click on a pair of arrows into a change. The sign of delta gives the direction.
// input.typed stays false, as nothing was typed.
bool ReadKeyArrows(KeyPanel& panel, int id, int delta, KeyInput& input) {
    int part = 0;
    const EditorControl* control = ControlOfId(id, part);
    if (control == nullptr) {
        return false;
    }
    const KeyWindows& windows =
        panel.keys[static_cast<std::size_t>(control - EditorControls().data())];
    input = KeyInput{};
    input.change = {control->section, control->key, ""};
    double value = 0;
    if (part == kPartArrows) {
        // Text that can't be read as a number counts as 0, so the arrows work from an empty box
        // too. With 1.5 in the box, a step of 0.5 and a delta of 1, the new value is 2.
        if (!ReadTypedNumber(TextOf(windows.main), control->type, value)) value = 0;
        input.change.value = NumberText(*control, value + delta * control->step);
        // Written directly and not through ShowText, which would skip the box if it had the focus.
        // The flag keeps the resulting EN_CHANGE from being read as typing.
        panel.showing = true;
        SetWindowTextA(windows.main, input.change.value.c_str());
        panel.showing = false;
        return true;
    }
    if (part == kPartAlphaArrows) {
        const std::size_t index = static_cast<std::size_t>(control - EditorControls().data());
        const D3DCOLOR color = panel.colors[index];
        // Alpha moves in steps of 5 and stops at the ends: 253 goes to 255, not 258, which would
        // no longer fit in the byte.
        const int alpha = std::clamp(static_cast<int>(color >> 24) + delta * 5, 0, 255);
        input.change.value =
            tools::ColorValueText((color & 0x00FFFFFFu) | (static_cast<D3DCOLOR>(alpha) << 24));
        return true;
    }
    return false;
}

// Paints the colour button of a colour key or of the colour list. It returns false for other
// parts, without drawing, so the caller can tell that the item wasn't handled.
bool DrawSwatch(const KeyPanel& panel, const DRAWITEMSTRUCT& item) {
    int part = 0;
    const EditorControl* control = ControlOfId(static_cast<int>(item.CtlID), part);
    if (control == nullptr || (part != kPartMain && part != kPartRowColor)) {
        return false;
    }
    const std::size_t index = static_cast<std::size_t>(control - EditorControls().data());
    D3DCOLOR color = panel.colors[index];
    if (part == kPartRowColor) {
        const bool chosen =
            panel.chosenRow >= 0 && panel.chosenRow < static_cast<int>(panel.rows.size());
        // With no row chosen the colour is 0. Its alpha is 0 as well, so just the checkerboard
        // shows.
        color = chosen ? panel.rows[panel.chosenRow].Color : 0;
    }
    RECT box = item.rcItem;
    // BF_ADJUST shrinks the box to the area inside the edge, so the squares below don't paint over
    // it.
    DrawEdge(item.hDC, &box, (item.itemState & ODS_SELECTED) ? EDGE_SUNKEN : EDGE_RAISED,
             BF_RECT | BF_ADJUST);
    // A checkerboard behind the colour, weighed by its alpha, shows how see-through it is.
    const int alpha = static_cast<int>(color >> 24);
    // The least size of 3 also keeps the loops going: in a box under 3 pixels high the division
    // gives 0, and the steps would never advance.
    const int cell = std::max<int>(3, (box.bottom - box.top) / 3);
    for (int y = box.top; y < box.bottom; y += cell) {
        for (int x = box.left; x < box.right; x += cell) {
            const int ground = (((x - box.left) / cell + (y - box.top) / cell) % 2) ? 0xFF : 0x99;
            // Averages a channel with the ground by alpha. A full channel of 255 at alpha 128 over
            // the darker square, 153, gives (255 * 128 + 153 * 127) / 255 = 204; over the white
            // square it stays 255.
            const auto mix = [&](int c) { return (c * alpha + ground * (255 - alpha)) / 255; };
            HBRUSH brush = CreateSolidBrush(
                RGB(mix((color >> 16) & 0xFF), mix((color >> 8) & 0xFF), mix(color & 0xFF)));
            RECT square = {x, y, std::min<LONG>(x + cell, box.right),
                           std::min<LONG>(y + cell, box.bottom)};
            FillRect(item.hDC, &square, brush);
            // Each square makes its own brush, so it is freed at once; otherwise each repaint
            // would use up more GDI handles.
            DeleteObject(brush);
        }
    }
    if (item.itemState & ODS_FOCUS) {
        InflateRect(&box, -2, -2);
        DrawFocusRect(item.hDC, &box);
    }
    return true;
}

// GetWindowTextA writes a closing zero and counts it in the size it is given, hence the extra
// place, which is cut off again at the end.
std::string TextOf(HWND window) {
    const int length = GetWindowTextLengthA(window);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    GetWindowTextA(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

}  // namespace preview
