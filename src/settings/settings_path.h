#pragma once
// Where the settings file lives: beside the plug-in, named after it. The
// plug-in's start-up and lumora-check's look at a game folder both go by it.
#include <string>
#include <string_view>

namespace lumora {

// The settings file's path for a module path: the file name's last dot and
// what follows it give way to ".ini"; a file name without a dot gets ".ini"
// appended. C:\Games\overlay.asi -> C:\Games\overlay.ini,
// C:\My.Games\overlay -> C:\My.Games\overlay.ini.
std::string SettingsPathForModule(std::string_view modulePath);

}  // namespace lumora
