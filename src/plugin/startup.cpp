#include "plugin/startup.h"

#include <cstdlib>

#include "base/static_init.h"
#include "game/game_facts.h"
#include "game/host_events.h"
#include "platform/code_patch.h"
#include "platform/os.h"
#include "plugin/frame_driver.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "settings/settings_path.h"

namespace lumora {

LUMORA_STATIC_INIT(kInitSettingsFilePath) std::string SettingsFilePath;

namespace {

void SeedRandomFromClock() { std::srand(TickCountMs()); }

void AddPatchCallback(HostCallback callback) { AddCallbackAfter(PatchEvent, callback); }

void AddFrameCallback(HostCallback callback) { AddCallbackAfter(FrameEvent, callback); }

}  // namespace

StartupSteps HostStartupSteps() {
    return StartupSteps{
        &SeedRandomFromClock, &OwnModulePath,    &PathExists,       &WriteDefaultSettingsFile,
        &LoadSettings,        &AddPatchCallback, &AddFrameCallback,
    };
}

void RunStartup(const StartupSteps& steps) {
    steps.seedRandom();
    SettingsFilePath = SettingsPathForModule(steps.modulePath());
    // A directory of that name counts as present: nothing is written over it.
    if (!steps.settingsFileExists(SettingsFilePath)) {
        steps.writeDefaultSettings(SettingsFilePath);
    }
    steps.loadSettings(SettingsFilePath);
    steps.addPatchCallback(&ApplyHostPatch);
    steps.addFrameCallback(&OnFrame);
}

void ApplyHostPatch() { WriteHostByte(kHostPatchAddress, kHostPatchByte); }

void WriteHostByte(std::uintptr_t address, std::uint8_t value) {
    // The same byte goes in on every firing, whatever was there before.
    PatchCode(address, &value, sizeof value);
}

Plugin::Plugin() {
    // Nothing may escape into the loader: a start-up that fails half-way
    // leaves the compiled-in defaults and whatever was registered.
    try {
        RunStartup(HostStartupSteps());
    } catch (...) {
    }
}

}  // namespace lumora
