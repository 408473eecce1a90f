// A stand-in for another plug-in that hooks the game's frame call at 0x53E293
// the usual way: it points the call at a function of its own, which calls the
// previous target. Loaded before and after Lumora in the tests, under two
// names, so that both hook orders are exercised. It logs into the simulated
// host's log around its call, naming itself after its file.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The game's frame call, known on its own as another plug-in would know it.
constexpr std::uintptr_t kFrameCallSite = 0x53E293;

using Routine = std::uint64_t(__cdecl*)();
using LogFn = void(__cdecl*)(const char*);

Routine previousTarget = nullptr;
LogFn hostLog = nullptr;
std::string name;

void Log(const std::string& event) {
    if (hostLog != nullptr) {
        hostLog((name + ":" + event).c_str());
    }
}

std::uint64_t __cdecl Hooked() {
    Log("before");
    const std::uint64_t result = previousTarget();
    Log("after");
    return result;
}

std::string OwnName(HMODULE module) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, sizeof path);
    std::string text(path);
    text = text.substr(text.find_last_of("\\/") + 1);
    return text.substr(0, text.rfind('.'));
}

void Install() {
    auto* site = reinterpret_cast<std::uint8_t*>(kFrameCallSite);
    std::int32_t displacement = 0;
    std::memcpy(&displacement, site + 1, 4);
    previousTarget = reinterpret_cast<Routine>(kFrameCallSite + 5 + displacement);
    const std::int32_t ours =
        static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&Hooked) - (kFrameCallSite + 5));
    DWORD old = 0;
    VirtualProtect(site + 1, 4, PAGE_EXECUTE_READWRITE, &old);
    std::memcpy(site + 1, &ours, 4);
    VirtualProtect(site + 1, 4, old, &old);
    FlushInstructionCache(GetCurrentProcess(), site, 5);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        name = OwnName(instance);
        hostLog = reinterpret_cast<LogFn>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), "SimHostLog")));
        Install();
        Log("installed");
    }
    return TRUE;
}
