/*
 * Derives the settings path by text alone, never touching the disk.
 */
#include "settings/settings_path.h"

namespace lumora {

std::string SettingsPathForModule(std::string_view modulePath) {
    const std::size_t nameStart = modulePath.find_last_of("\\/");
    const std::size_t dot = modulePath.rfind('.');
    // A dot in a folder name doesn't count: C:\My.Games\overlay has its dot at 5, before the slash
    // at 11.
    const bool dotInName =
        dot != std::string_view::npos && (nameStart == std::string_view::npos || dot > nameStart);
    std::string path(dotInName ? modulePath.substr(0, dot) : modulePath);
    path += ".ini";
    return path;
}

}  // namespace lumora
