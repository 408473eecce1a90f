#include "preview/win32/selftest_host.h"

#include <windows.h>

#include <d3d9.h>
#include <d3dx9.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "popups/glyph_replay.h"
#include "preview/player_files.h"
#include "preview/selftest_report.h"
#include "preview/win32/host_child.h"
#include "simhost/device_slots.h"
#include "simhost/method_table.h"

namespace preview {
namespace {

using DrawTextAFn = INT(WINAPI*)(ID3DXFont*, ID3DXSprite*, const char*, INT, RECT*, DWORD,
                                 D3DCOLOR);

// One font as the watch follows it. A number's calls come in one of three
// shapes: a layout into a sprite of the plug-in's own, replayed (nothing
// more on the real sprite); a layout, then a DrawTextA on the real sprite per
// copy (a fallback); or the DrawTextA per copy alone. The copies come first,
// the text at the box's own place last.
struct WatchedFont {
    ID3DXFont* font = nullptr;
    D3DXFONT_DESCA desc{};
    FontUse use;
    bool layoutPending = false;  // laid out, and nothing drawn on the real sprite since
    bool fallingBack = false;    // the copies under way follow a layout
    int copiesPending = 0;       // outline copies drawn since the last text
    RECT probeBox{};             // the probe's box at (0, 0)
};

struct Watch {
    IDirect3DDevice9* device = nullptr;
    const void* d3dxSpriteTable = nullptr;  // the method table of D3DX's sprites
    bool forced = false;
    bool watching = true;
    std::vector<WatchedFont> fonts;
    RunSeen seen;
};

Watch TheWatch;
DrawTextAFn originalDrawTextA = nullptr;

WatchedFont& FontOf(ID3DXFont* font) {
    for (WatchedFont& watched : TheWatch.fonts) {
        if (watched.font == font) return watched;
    }
    WatchedFont& watched = TheWatch.fonts.emplace_back();
    watched.font = font;
    font->GetDescA(&watched.desc);
    watched.use.face = watched.desc.FaceName;
    watched.use.height = watched.desc.Height;
    watched.use.bold = watched.desc.Weight >= FW_BOLD;
    return watched;
}

// A layout with nothing after it on the real sprite was replayed.
void SettleLayout(WatchedFont& w) {
    if (w.layoutPending) {
        ++w.use.replayed;
        w.layoutPending = false;
    }
}

void Observe(ID3DXFont* font, ID3DXSprite* sprite, const char* text, const RECT* rect) {
    if (!TheWatch.watching || font == nullptr || sprite == nullptr || text == nullptr ||
        rect == nullptr) {
        return;  // without a sprite a font draws through its own: not the plug-in's way
    }
    WatchedFont& w = FontOf(font);
    const bool onD3dxSprite = *reinterpret_cast<void* const*>(sprite) == TheWatch.d3dxSpriteTable;
    if (!onD3dxSprite) {
        if (std::strcmp(text, lumora::kGlyphProbeText) == 0) {
            ++w.use.probes;
            if (rect->left == 0 && rect->top == 0) w.probeBox = *rect;
            return;
        }
        SettleLayout(w);
        w.layoutPending = true;
        return;
    }
    if (rect->left != 0 || rect->top != 0) {
        if (w.copiesPending++ == 0) {
            w.fallingBack = w.layoutPending;
            w.layoutPending = false;
        }
        return;
    }
    if (w.copiesPending > 0) {
        ++w.use.perCopy;
        w.use.copies += w.copiesPending;
        w.use.fellBack += w.fallingBack ? 1 : 0;
    } else {
        SettleLayout(w);
        ++w.use.plain;
    }
    w.copiesPending = 0;
    w.fallingBack = false;
}

INT WINAPI WatchDrawTextA(ID3DXFont* font, ID3DXSprite* sprite, const char* text, INT count,
                          RECT* rect, DWORD format, D3DCOLOR color) {
    if (TheWatch.forced && sprite != nullptr) {
        // Harmless on any sprite; on the plug-in's recording sprite it is
        // what the check refuses.
        D3DXMATRIX transform;
        sprite->GetTransform(&transform);
    }
    Observe(font, sprite, text, rect);
    return originalDrawTextA(font, sprite, text, count, rect, format, color);
}

std::string ModulePath(HMODULE module) {
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    return std::string(path, length);
}

std::string AdapterText(IDirect3DDevice9* device) {
    IDirect3D9* d3d = nullptr;
    D3DDEVICE_CREATION_PARAMETERS creation{};
    D3DADAPTER_IDENTIFIER9 id{};
    if (FAILED(device->GetDirect3D(&d3d))) {
        return "";
    }
    const bool known = SUCCEEDED(device->GetCreationParameters(&creation)) &&
                       SUCCEEDED(d3d->GetAdapterIdentifier(creation.AdapterOrdinal, 0, &id));
    d3d->Release();
    if (!known) {
        return "";
    }
    char version[64];
    std::snprintf(version, sizeof version, "%u.%u.%u.%u",
                  static_cast<unsigned>(HIWORD(id.DriverVersion.HighPart)),
                  static_cast<unsigned>(LOWORD(id.DriverVersion.HighPart)),
                  static_cast<unsigned>(HIWORD(id.DriverVersion.LowPart)),
                  static_cast<unsigned>(LOWORD(id.DriverVersion.LowPart)));
    return std::string(id.Description) + " (driver " + id.Driver + " " + version + ")";
}

// Puts the watch in front of every D3DX font's DrawTextA (after the device
// recorder, which wraps it first), and notes what D3DX and the adapter are.
void StartWatch(IDirect3DDevice9* device) {
    TheWatch.device = device;
    TheWatch.fonts.reserve(8);
    ID3DXSprite* sprite = nullptr;
    ID3DXFont* font = nullptr;
    if (SUCCEEDED(D3DXCreateSprite(device, &sprite))) {
        TheWatch.d3dxSpriteTable = *reinterpret_cast<void**>(sprite);
        sprite->Release();
    }
    if (SUCCEEDED(D3DXCreateFontA(device, 12, 0, FW_NORMAL, 1, FALSE, DEFAULT_CHARSET,
                                  OUT_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                  "Arial", &font))) {
        simhost::WrapMethod(font, kFontSlotDrawTextA, &WatchDrawTextA, originalDrawTextA);
        font->Release();
    }
    const HMODULE d3dx = GetModuleHandleA("d3dx9_43.dll");
    if (d3dx != nullptr) {
        TheWatch.seen.d3dxPath = ModulePath(d3dx);
        TheWatch.seen.d3dxVersion = FileVersion(TheWatch.seen.d3dxPath);
    }
    TheWatch.seen.adapter = AdapterText(device);
}

// The plug-in's check, asked again about a font made alike, for the reason
// a font was refused; through the watch's wrapper too, as the plug-in's was.
std::string AskAgain(const WatchedFont& w) {
    ID3DXFont* font = nullptr;
    ID3DXSprite* sprite = nullptr;
    std::string verdict;
    if (SUCCEEDED(D3DXCreateFontIndirectA(TheWatch.device, &w.desc, &font)) &&
        SUCCEEDED(D3DXCreateSprite(TheWatch.device, &sprite))) {
        verdict = CheckVerdictText(
            lumora::CheckGlyphReplay(font, sprite, w.probeBox.right, w.probeBox.bottom));
    }
    if (sprite != nullptr) sprite->Release();
    if (font != nullptr) font->Release();
    return verdict;
}

bool WriteRunSeen(const std::string& outDir, std::string& whyNot) {
    TheWatch.watching = false;
    for (WatchedFont& w : TheWatch.fonts) {
        SettleLayout(w);
        if (w.use.probes > 0 && w.use.perCopy > 0) {
            w.use.checkAgain = AskAgain(w);
        }
        TheWatch.seen.fonts.push_back(w.use);
    }
    const std::string path = outDir + "\\" + kSelfTestRunFile;
    if (!WriteWholeFile(path, RunSeenText(TheWatch.seen))) {
        whyNot = "can't write " + path;
        return false;
    }
    return true;
}

}  // namespace

std::string FileVersion(const std::string& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) {
        return "";
    }
    std::vector<char> data(size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data()) ||
        !VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length) ||
        info == nullptr || length < sizeof *info) {
        return "";
    }
    return std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(info->dwFileVersionLS)) + "." +
           std::to_string(LOWORD(info->dwFileVersionLS));
}

HostExit RunSelfTestHost(int argc, char** argv) {
    if (argc != 8 ||
        (std::strcmp(argv[7], kRunAsIs) != 0 && std::strcmp(argv[7], kRunForced) != 0)) {
        std::fprintf(
            stderr, "usage: lumora-preview.exe %s GAME_DIR SCENE_FILE OUT_DIR WIDTH HEIGHT %s|%s\n",
            kSelfTestHostFlag, kRunAsIs, kRunForced);
        return kHostBroken;
    }
    TheWatch.forced = std::strcmp(argv[7], kRunForced) == 0;
    TheWatch.seen.forced = TheWatch.forced;
    HostAdditions additions;
    additions.afterDevice = StartWatch;
    additions.afterFrame = [](const simhost::FrameView& frame) {
        std::vector<double>& calls = TheWatch.seen.callMs;
        if (frame.number >= 1 && calls.size() < static_cast<std::size_t>(frame.number)) {
            calls.resize(static_cast<std::size_t>(frame.number), 0.0);
        }
        if (frame.number >= 1) {
            calls[static_cast<std::size_t>(frame.number) - 1] = frame.callSeconds * 1000.0;
        }
    };
    additions.beforeResult = WriteRunSeen;
    return RunHostProcess(7, argv, additions);
}

}  // namespace preview
