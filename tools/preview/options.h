#pragma once
// The preview's command line.
#include <string>
#include <vector>

#include "common/command_line.h"

namespace preview {

inline constexpr int kMinWidth = 64;
inline constexpr int kMaxWidth = 7680;
inline constexpr int kMinHeight = 64;
inline constexpr int kMaxHeight = 4320;

struct Options {
    std::string iniPath;  // empty: Lumora.ini in the current folder, if there is one
    std::string asiPath;  // empty: Lumora.asi beside the program
    std::string scene = "shootout";
    bool sceneGiven = false;  // --scene was on the command line
    int width = 1280;
    int height = 720;
    std::string outDir;  // empty: preview/, or a window where there is one
    bool watch = false;
    bool listScenes = false;
    bool selftest = false;
    bool version = false;
    bool help = false;
};

// The options, each setting its field of options: one line each, in
// options.cpp. kUsage says what each does.
std::vector<tools::Option> OptionRecords(Options& options);

// False, with a one-line reason, for an option the preview doesn't know, a
// missing value, a size out of range, or --selftest with an option it
// doesn't take. Takes "--name value" and "--name=value".
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& whyNot);

// "1280x720" within 64..7680 by 64..4320.
bool ParseSize(const std::string& text, int& width, int& height, std::string& whyNot);

extern const char* const kUsage;

}  // namespace preview
