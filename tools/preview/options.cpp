/*
 * Holds the usage text and turns the command line into an Options. ParseOptions gives the shared
 * reader the table from OptionRecords, whose entries write into the Options as values are read,
 * and then refuses what the table doesn't rule out: loose names, and options that don't go with
 * --selftest. Its own refusals and those of ParseSize leave their reason in whyNot.
 */
#include "preview/options.h"

#include <cctype>
#include <cstdlib>

#include "common/command_line.h"

namespace preview {

const char* const kUsage =
    "usage: lumora-preview [options]\n"
    "\n"
    "Without --out: the settings editor, a window with a control for every\n"
    "setting beside a scene that Lumora.asi plays with them in a simulated game;\n"
    "each change is written to the settings file (the first one after a backup).\n"
    "With --out: writes what the scene looks like; your own files are only read.\n"
    "\n"
    "  --ini FILE         the settings to edit or preview (default: the file the\n"
    "                     plug-in of the game folder here reads, else Lumora.ini)\n"
    "  --asi FILE         the plug-in to load (default: Lumora.asi beside the program)\n"
    "  --scene NAME|FILE  a built-in scene or a scene file (default: shootout)\n"
    "  --list-scenes      lists the built-in scenes\n"
    "  --size WxH         the frame size, like your game's resolution (default: 1280x720)\n"
    "  --out DIR          writes DIR/preview.png (animated), DIR/sheet.png and the\n"
    "                     scene's named frames (default on Windows: the editor)\n"
    "  --watch            renders again whenever the settings file is saved\n"
    "  --selftest         plays a fight twice, with the numbers' outlines replayed and\n"
    "                     drawn copy by copy, and writes selftest.txt: are the pixels\n"
    "                     the same with this PC's D3DX, and what is the replay worth?\n"
    "                     Takes --asi, --ini, --size and --out (for selftest.txt)\n"
    "  --version          prints the version\n"
    "  --help             shows this\n";

namespace {

bool ReadNumber(const std::string& text, int& value) {
    // Six digits at most fit an int, so atoi can't overflow; an empty text would otherwise read as
    // 0.
    if (text.empty() || text.size() > 6) {
        return false;
    }
    for (const char c : text) {
        // isdigit is undefined for negative values other than EOF, which a plain char can hold,
        // hence the cast. Signs and blanks are refused as well.
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    value = std::atoi(text.c_str());
    return true;
}

}  // namespace

bool ParseSize(const std::string& text, int& width, int& height, std::string& whyNot) {
    // Splits at the first x only: "1280x720x2" leaves "720x2" as the height, which ReadNumber
    // refuses.
    const std::size_t x = text.find_first_of("xX");
    int w = 0;
    int h = 0;
    if (x == std::string::npos || !ReadNumber(text.substr(0, x), w) ||
        !ReadNumber(text.substr(x + 1), h)) {
        whyNot = "--size " + text + ": expected WIDTHxHEIGHT, for example 1280x720";
        return false;
    }
    if (w < kMinWidth || w > kMaxWidth || h < kMinHeight || h > kMaxHeight) {
        // The bounds are written out here in figures, so a change to the constants must be made in
        // this text too.
        whyNot = "--size " + text + ": the width must be 64 to 7680 and the height 64 to 4320";
        return false;
    }
    // Set only once both numbers have passed, so a refused size leaves the caller's values as they
    // were.
    width = w;
    height = h;
    return true;
}

// The scene and size handlers hold a reference to options, so it must outlive the returned
// records.
std::vector<tools::Option> OptionRecords(Options& options) {
    return {
        tools::Value("ini", options.iniPath),
        tools::Value("asi", options.asiPath),
        {"scene", true,
         [&options](const std::string& value, std::string&) {
             options.scene = value;
             // Tells a scene that was asked for from the default one, even when both have the same
             // name; the --selftest check in ParseOptions relies on it.
             options.sceneGiven = true;
             return true;
         }},
        tools::Value("out", options.outDir),
        {"size", true,
         [&options](const std::string& value, std::string& whyNot) {
             return ParseSize(value, options.width, options.height, whyNot);
         }},
        tools::Flag("watch", options.watch),
        tools::Flag("list-scenes", options.listScenes),
        tools::Flag("selftest", options.selftest),
        tools::Flag("version", options.version),
    };
}

bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& whyNot) {
    tools::CommandLine line;
    if (!tools::ReadCommandLine(args, OptionRecords(options), "lumora-preview", line, whyNot)) {
        return false;
    }
    if (!line.names.empty()) {
        // The preview reads no file named on its own: each comes with its option.
        whyNot = "unknown option " + line.names[0] + " (lumora-preview --help lists them)";
        return false;
    }
    // Help has no record in the table: the shared reader reports it in line.
    options.help = line.help;
    // Checked after the whole line is read, so the order of the options doesn't matter: --watch
    // --selftest is refused just like --selftest --watch.
    if (options.selftest && (options.sceneGiven || options.watch || options.listScenes)) {
        whyNot =
            "--selftest plays a scene of its own: it takes only --asi, --ini, --size and --out";
        return false;
    }
    return true;
}

}  // namespace preview
