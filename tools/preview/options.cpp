#include "preview/options.h"

#include <cctype>
#include <cstdlib>

namespace preview {

const char* const kUsage =
    "usage: lumora-preview [options]\n"
    "\n"
    "Plays a scene with Lumora.asi and your settings in a simulated game, and\n"
    "writes what it looks like. Your own files are only read.\n"
    "\n"
    "  --ini FILE         the settings to preview (default: Lumora.ini in this\n"
    "                     folder, else the defaults Lumora.asi writes for itself)\n"
    "  --asi FILE         the plug-in to load (default: Lumora.asi beside the program)\n"
    "  --scene NAME|FILE  a built-in scene or a scene file (default: shootout)\n"
    "  --list-scenes      lists the built-in scenes\n"
    "  --size WxH         the frame size, like your game's resolution (default: 1280x720)\n"
    "  --out DIR          writes DIR/preview.png (animated), DIR/sheet.png and the\n"
    "                     scene's named frames (default on Windows: play in a window)\n"
    "  --watch            renders again whenever the settings file is saved\n"
    "  --help             shows this\n";

namespace {

bool ReadNumber(const std::string& text, int& value) {
    if (text.empty() || text.size() > 6) {
        return false;
    }
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    value = std::atoi(text.c_str());
    return true;
}

}  // namespace

bool ParseSize(const std::string& text, int& width, int& height, std::string& whyNot) {
    const std::size_t x = text.find_first_of("xX");
    int w = 0;
    int h = 0;
    if (x == std::string::npos || !ReadNumber(text.substr(0, x), w) ||
        !ReadNumber(text.substr(x + 1), h)) {
        whyNot = "--size " + text + ": expected WIDTHxHEIGHT, for example 1280x720";
        return false;
    }
    if (w < kMinWidth || w > kMaxWidth || h < kMinHeight || h > kMaxHeight) {
        whyNot = "--size " + text + ": the width must be 64 to 7680 and the height 64 to 4320";
        return false;
    }
    width = w;
    height = h;
    return true;
}

bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& whyNot) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        const std::size_t equals = name.find('=');
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        if (name == "--watch" || name == "--list-scenes" || name == "--help" || name == "-h") {
            if (hasValue) {
                whyNot = name + " takes no value";
                return false;
            }
            bool& flag = name == "--watch"         ? options.watch
                         : name == "--list-scenes" ? options.listScenes
                                                   : options.help;
            flag = true;
            continue;
        }
        std::string* target = name == "--ini"     ? &options.iniPath
                              : name == "--asi"   ? &options.asiPath
                              : name == "--scene" ? &options.scene
                              : name == "--out"   ? &options.outDir
                                                  : nullptr;
        if (target == nullptr && name != "--size") {
            whyNot = "unknown option " + name + " (lumora-preview --help lists them)";
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                whyNot = name + " needs a value";
                return false;
            }
            value = args[++i];
        }
        if (value.empty()) {
            whyNot = name + " needs a value";
            return false;
        }
        if (target != nullptr) {
            *target = value;
        } else if (!ParseSize(value, options.width, options.height, whyNot)) {
            return false;
        }
    }
    return true;
}

}  // namespace preview
