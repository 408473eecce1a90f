// Drives the settings editor's window as a player would, from another
// process, with window messages only: each control is found by its ID. The
// end-to-end tests (editor_e2e_test.cpp) and `make editor-screenshot` run it
// under Wine as
//
//   editor-driver.exe PROGRAM [ARGS...]
//
// It starts PROGRAM (the editor; its output goes to the driver's standard
// error) and works only that process's window, so that other editors on the
// same desktop are left alone. It reads one command a line on its standard
// input and answers each with lines of its own, the last "ok" or "fail
// REASON"; once the editor has ended, every command fails at once, saying so.
//
//   find MS                     waits for the editor's window; prints its title
//   text ID                     the text of a control
//   set ID TEXT                 sets a control's text, as typing it would
//   key ID return|escape        a key pressed in a control
//   click ID                    clicks a button
//   check ID                    whether a check box is checked (1 or 0)
//   enabled ID                  whether a control takes input (1 or 0)
//   color R G B                 answers the colour dialog the editor opened
//   status                      the lines of the status list
//   wait-status TEXT MS         waits for a status line holding TEXT
//   wait-text ID TEXT MS        waits for a control to show TEXT
//   wait-run R G B MIN MS       waits for the picture to show a row of at least
//                               MIN pixels of that colour (within 24); prints
//                               the run and the milliseconds it took
//   wait-no-run R G B MAX MS    waits for the picture to show no such row longer
//                               than MAX pixels (the "updating" mark gone)
//   picture FILE                the picture's pixels as a PNG
//   screenshot FILE             the window's client area as a PNG
//   resize W H                  the size of the window's client area
//   sleep MS                    waits
//   close                       closes the window and waits for the editor to
//                               end; prints its exit status
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "simhost/png.h"

namespace {

constexpr int kPictureId = 101;   // the editor's picture
constexpr int kFindingsId = 103;  // its status list
constexpr int kColorRed = 706;    // the colour dialog's edits (dlgs.h)
constexpr int kColorGreen = 707;
constexpr int kColorBlue = 708;

HWND editor = nullptr;
PROCESS_INFORMATION editorProcess = {};

// Windows paths hold no quotes, and ours end in no backslash.
std::string Quote(const std::string& argument) { return "\"" + argument + "\""; }

// The editor, with its standard output and error on ours.
bool StartEditor(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? " " : "") + Quote(argv[i]);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;  // the commands are the driver's alone
    startup.hStdOutput = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    return CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &editorProcess) != 0;
}

bool EditorEnded(DWORD& exitStatus) {
    return WaitForSingleObject(editorProcess.hProcess, 0) == WAIT_OBJECT_0 &&
           GetExitCodeProcess(editorProcess.hProcess, &exitStatus);
}

BOOL CALLBACK MatchEditor(HWND window, LPARAM context) {
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == editorProcess.dwProcessId && std::string(name) == "LumoraEditor") {
        *reinterpret_cast<HWND*>(context) = window;
        return FALSE;
    }
    return TRUE;
}

HWND EditorWindow() {
    HWND window = nullptr;
    EnumWindows(&MatchEditor, reinterpret_cast<LPARAM>(&window));
    return window;
}

struct Search {
    int id;
    HWND found;
};

BOOL CALLBACK MatchId(HWND window, LPARAM context) {
    Search& search = *reinterpret_cast<Search*>(context);
    if (GetDlgCtrlID(window) == search.id) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

// Any window under the editor's, however deep, with that ID.
HWND Find(int id) {
    Search search{id, nullptr};
    EnumChildWindows(editor, &MatchId, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string TextOf(HWND window) {
    const LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::vector<std::string> StatusLines() {
    HWND list = Find(kFindingsId);
    std::vector<std::string> lines;
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // Asked for in UTF-16: Wine passes the wide form between processes intact.
        std::wstring wide(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1,
                          L'\0');
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(wide.data()));
        std::string line;
        for (const wchar_t c : wide) {
            if (c == 0) break;
            line += c < 128 ? static_cast<char>(c) : '?';
        }
        lines.push_back(line);
    }
    return lines;
}

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> data;  // 0x00RRGGBB, top row first
};

// What the screen shows of a rectangle: the window's pixels as drawn.
Pixels Capture(const RECT& screen) {
    Pixels pixels;
    pixels.width = screen.right - screen.left;
    pixels.height = screen.bottom - screen.top;
    if (pixels.width <= 0 || pixels.height <= 0) return pixels;
    HDC screenDc = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screenDc);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = pixels.width;
    info.bmiHeader.biHeight = -pixels.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, pixels.width, pixels.height, screenDc, screen.left, screen.top, SRCCOPY);
    GdiFlush();
    const auto* from = static_cast<const std::uint32_t*>(bits);
    pixels.data.assign(from, from + static_cast<std::size_t>(pixels.width) * pixels.height);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screenDc);
    return pixels;
}

RECT ClientOnScreen(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    POINT corner = {0, 0};
    ClientToScreen(window, &corner);
    OffsetRect(&client, corner.x, corner.y);
    return client;
}

bool Save(const Pixels& pixels, const std::string& path) {
    return simhost::WritePng(path, pixels.width, pixels.height, pixels.data);
}

// The longest run of pixels within 24 of a colour along any row.
int LongestRun(const Pixels& pixels, int r, int g, int b) {
    int longest = 0;
    for (int y = 0; y < pixels.height; ++y) {
        int run = 0;
        for (int x = 0; x < pixels.width; ++x) {
            const std::uint32_t p = pixels.data[static_cast<std::size_t>(y) * pixels.width + x];
            const bool matches = std::abs(static_cast<int>((p >> 16) & 0xFF) - r) <= 24 &&
                                 std::abs(static_cast<int>((p >> 8) & 0xFF) - g) <= 24 &&
                                 std::abs(static_cast<int>(p & 0xFF) - b) <= 24;
            run = matches ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// Polls until done() or ms pass, or the editor ends.
template <typename Done>
bool WaitFor(int ms, Done done) {
    const DWORD start = GetTickCount();
    DWORD exitStatus = 0;
    for (;;) {
        if (done()) return true;
        if (static_cast<int>(GetTickCount() - start) > ms || EditorEnded(exitStatus)) return false;
        Sleep(20);
    }
}

BOOL CALLBACK MatchDialog(HWND window, LPARAM context) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::string(name) == "#32770" && IsWindowVisible(window) &&
        GetWindow(window, GW_OWNER) == editor) {
        *reinterpret_cast<HWND*>(context) = window;
        return FALSE;
    }
    return TRUE;
}

HWND ColorDialog() {
    HWND dialog = nullptr;
    EnumWindows(&MatchDialog, reinterpret_cast<LPARAM>(&dialog));
    return dialog;
}

std::string Rest(std::istringstream& words) {
    std::string rest;
    std::getline(words, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    return rest;
}

// One command; false with a reason when it failed.
bool Run(const std::string& line, std::string& whyNot) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    DWORD exitStatus = 0;
    if (EditorEnded(exitStatus)) {
        whyNot = "the editor has ended, with exit status " + std::to_string(exitStatus);
        return false;
    }
    if (command == "find") {
        int ms = 0;
        words >> ms;
        if (!WaitFor(ms, [] {
                editor = EditorWindow();
                return editor != nullptr && IsWindowVisible(editor);
            })) {
            whyNot = EditorEnded(exitStatus)
                         ? "the editor ended, with exit status " + std::to_string(exitStatus) +
                               ", before its window"
                         : "no editor window";
            return false;
        }
        std::cout << TextOf(editor) << "\n";
        return true;
    }
    if (editor == nullptr || !IsWindow(editor)) {
        whyNot = "the editor's window is gone";
        return false;
    }
    int id = 0;
    if (command == "text" || command == "set" || command == "key" || command == "click" ||
        command == "check" || command == "enabled" || command == "wait-text") {
        words >> id;
        if (Find(id) == nullptr) {
            whyNot = "no control " + std::to_string(id);
            return false;
        }
    }
    HWND control = id != 0 ? Find(id) : nullptr;
    if (command == "text") {
        std::cout << TextOf(control) << "\n";
    } else if (command == "set") {
        const std::string text = Rest(words);
        SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    } else if (command == "key") {
        std::string key;
        words >> key;
        const WPARAM vk = key == "return" ? VK_RETURN : VK_ESCAPE;
        PostMessageA(control, WM_KEYDOWN, vk, 1);
        PostMessageA(control, WM_KEYUP, vk, 0xC0000001);
    } else if (command == "click") {
        PostMessageA(control, BM_CLICK, 0, 0);
    } else if (command == "check") {
        std::cout << (SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0) << "\n";
    } else if (command == "enabled") {
        std::cout << (IsWindowEnabled(control) ? 1 : 0) << "\n";
    } else if (command == "color") {
        int rgb[3] = {};
        words >> rgb[0] >> rgb[1] >> rgb[2];
        HWND dialog = nullptr;
        if (!WaitFor(30000, [&] {
                dialog = ColorDialog();
                return dialog != nullptr;
            })) {
            whyNot = "no colour dialog";
            return false;
        }
        const int edits[3] = {kColorRed, kColorGreen, kColorBlue};
        for (int i = 0; i < 3; ++i) {
            SendMessageA(GetDlgItem(dialog, edits[i]), WM_SETTEXT, 0,
                         reinterpret_cast<LPARAM>(std::to_string(rgb[i]).c_str()));
        }
        PostMessageA(dialog, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    } else if (command == "status") {
        for (const std::string& status : StatusLines()) std::cout << status << "\n";
    } else if (command == "wait-status") {
        std::string text;
        int ms = 0;
        words >> ms;
        text = Rest(words);
        if (!WaitFor(ms, [&] {
                for (const std::string& status : StatusLines()) {
                    if (status.find(text) != std::string::npos) return true;
                }
                return false;
            })) {
            for (const std::string& status : StatusLines()) std::cout << status << "\n";
            whyNot = "no status line with \"" + text + "\"";
            return false;
        }
    } else if (command == "wait-text") {
        int ms = 0;
        words >> ms;
        const std::string text = Rest(words);
        if (!WaitFor(ms, [&] { return TextOf(control) == text; })) {
            whyNot = "control " + std::to_string(id) + " shows \"" + TextOf(control) + "\"";
            return false;
        }
    } else if (command == "wait-run") {
        int r = 0, g = 0, b = 0, least = 0, ms = 0;
        words >> r >> g >> b >> least >> ms;
        const DWORD start = GetTickCount();
        int run = 0;
        if (!WaitFor(ms, [&] {
                run = LongestRun(Capture(ClientOnScreen(Find(kPictureId))), r, g, b);
                return run >= least;
            })) {
            whyNot = "the longest run is " + std::to_string(run);
            return false;
        }
        std::cout << run << " " << GetTickCount() - start << "\n";
    } else if (command == "wait-no-run") {
        int r = 0, g = 0, b = 0, most = 0, ms = 0;
        words >> r >> g >> b >> most >> ms;
        int run = 0;
        if (!WaitFor(ms, [&] {
                run = LongestRun(Capture(ClientOnScreen(Find(kPictureId))), r, g, b);
                return run <= most;
            })) {
            whyNot = "the longest run is still " + std::to_string(run);
            return false;
        }
    } else if (command == "picture" || command == "screenshot") {
        const std::string path = Rest(words);
        RECT area;
        if (command == "picture") {
            area = ClientOnScreen(Find(kPictureId));
        } else {
            area = ClientOnScreen(editor);
        }
        if (!Save(Capture(area), path)) {
            whyNot = "can't write " + path;
            return false;
        }
    } else if (command == "resize") {
        int width = 0, height = 0;
        words >> width >> height;
        RECT outer;
        RECT client;
        GetWindowRect(editor, &outer);
        GetClientRect(editor, &client);
        POINT origin = {0, 0};
        ClientToScreen(editor, &origin);
        // The client area at the screen's top left corner: the screen holds
        // all of it, and only what it holds can be read back.
        SetWindowPos(editor, nullptr, outer.left - origin.x, outer.top - origin.y,
                     width + (outer.right - outer.left) - client.right,
                     height + (outer.bottom - outer.top) - client.bottom, SWP_NOZORDER);
    } else if (command == "sleep") {
        int ms = 0;
        words >> ms;
        Sleep(static_cast<DWORD>(ms));
    } else if (command == "close") {
        PostMessageA(editor, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(editorProcess.hProcess, 60000) != WAIT_OBJECT_0 ||
            !EditorEnded(exitStatus)) {
            whyNot = "the editor is still running a minute after its window was closed";
            return false;
        }
        std::cout << "exit " << exitStatus << "\n";
    } else {
        whyNot = "unknown command " + command;
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: editor-driver.exe PROGRAM [ARGS...]\n";
        return 2;
    }
    if (!StartEditor(argc, argv)) {
        std::cerr << "editor-driver: can't start " << argv[1] << " (error " << GetLastError()
                  << ")\n";
        return 1;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::string whyNot;
        if (Run(line, whyNot)) {
            std::cout << "ok" << std::endl;
        } else {
            std::cout << "fail " << whyNot << std::endl;
        }
    }
    // Input ended without a close: the editor goes with the driver.
    if (WaitForSingleObject(editorProcess.hProcess, 0) != WAIT_OBJECT_0) {
        TerminateProcess(editorProcess.hProcess, 1);
    }
    return 0;
}
