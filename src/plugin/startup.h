#pragma once
// Start-up inside the host: the construction of the one Plugin object, at the
// end of the library's static initialisation, does all the plug-in's setting
// up; afterwards only the two host-event callbacks run.
#include <string>

#include "platform/call_hook.h"

namespace lumora {

// The settings file beside the plug-in: set once by the start-up.
extern std::string SettingsFilePath;

// The steps of the start-up that reach outside the plug-in, so a test can
// watch their order.
struct StartupSteps {
    void (*seedRandom)();
    std::string (*modulePath)();
    bool (*settingsFileExists)(const std::string& path);
    void (*writeDefaultSettings)(const std::string& path);
    void (*loadSettings)(const std::string& path);
    void (*addPatchCallback)(HostCallback callback);
    void (*addFrameCallback)(HostCallback callback);
};

// The steps as the plug-in runs them in the host.
StartupSteps HostStartupSteps();

// Seeds the popups' random generator, finds the settings file, writes its
// defaults when it is missing, loads it, and registers ApplyHostPatch on
// PatchEvent and OnFrame on FrameEvent.
void RunStartup(const StartupSteps& steps);

// The host code patch (kHostPatchByte at kHostPatchAddress), written again on
// every firing of PatchEvent.
void ApplyHostPatch();

// Stores value at a host code address, opening the page for writing and
// putting its protection back. A byte that can't be read, or whose protection
// can't be changed, is left alone: storing into it would fault.
void WriteHostByte(std::uintptr_t address, std::uint8_t value);

class Plugin {
public:
    Plugin();
};

}  // namespace lumora
