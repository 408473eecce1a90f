#include "preview/scene_script.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace preview {
namespace {

using Words = std::vector<std::string>;

constexpr int kMaxFrameCount = 100000;
constexpr std::size_t kMaxCompareValues = 9;

Words SplitWords(const std::string& line) {
    std::istringstream in(line.substr(0, line.find('#')));
    Words words;
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

bool IsNumber(const std::string& text) {
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

bool IsCount(const std::string& text, int low, int high) {
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return false;
    }
    const int value = std::atoi(text.c_str());
    return value >= low && value <= high;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A name a frame can be saved under in the output folder: no folders, no
// names a shell or Windows would trip over, none of the preview's own files.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name.size() <= 64 && name[0] != '.' &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' ||
                      c == '.';
           });
}

// Keyword arguments after an id: "at X Y Z", "health H", "armour A".
std::string CheckKeywords(const Words& w, bool armour) {
    if (w.size() < 2) {
        return w[0] + " needs an id";
    }
    for (std::size_t i = 2; i < w.size();) {
        const std::size_t numbers = w[i] == "at"                                       ? 3
                                    : w[i] == "health" || (armour && w[i] == "armour") ? 1
                                                                                       : 0;
        if (numbers == 0) {
            return "unexpected \"" + w[i] + "\" (expected at X Y Z, health H" +
                   (armour ? ", armour A)" : ")");
        }
        for (std::size_t k = 1; k <= numbers; ++k) {
            if (i + k >= w.size() || !IsNumber(w[i + k])) {
                return w[i] + " takes " + (numbers == 3 ? "three numbers" : "a number");
            }
        }
        i += numbers + 1;
    }
    return "";
}

struct Reading {
    SceneScript& scene;
    bool loadsPlugin = false;
};

// The reason a line is wrong, or "" when it is fine.
std::string CheckLine(const Words& w, Reading& reading,
                      const std::function<bool(const std::string&)>& isCommand) {
    const std::string& command = w[0];
    const std::size_t args = w.size() - 1;
    SceneScript& scene = reading.scene;
    if (command == "frame") {
        if (args > 1 || (args == 1 && !IsCount(w[1], 1, kMaxFrameCount))) {
            return "frame takes a count of frames, 1 to 100000";
        }
        scene.frames += args == 1 ? std::atoi(w[1].c_str()) : 1;
        return "";
    }
    if (command == "walk") {
        const bool numbers = args == 5 && IsNumber(w[2]) && IsNumber(w[3]) && IsNumber(w[4]);
        if (!numbers || !IsCount(w[5], 1, kMaxFrameCount)) {
            return "walk takes a ped's ID, X Y Z and a count of frames";
        }
        scene.frames += std::atoi(w[5].c_str());
        return "";
    }
    if (command == "save") {
        if (args != 1 || !IsPlainFileName(w[1])) {
            return "save takes a plain file name (letters, digits, '-', '_', '.')";
        }
        std::string name = w[1];
        if (Lower(name).size() < 4 || Lower(name).compare(name.size() - 4, 4, ".png") != 0) {
            name += ".png";
        }
        if (Lower(name) == "preview.png" || Lower(name) == "sheet.png") {
            return "save: " + name + " is the preview's own file; choose another name";
        }
        for (const std::string& earlier : scene.saves) {
            if (Lower(earlier) == Lower(name)) {
                return "save: the scene already names a frame " + name;
            }
        }
        if (scene.frames == 0) {
            return "save: no frame rendered yet";
        }
        scene.saves.push_back(name);
        return "";
    }
    if (command == "load") {
        if (args != 1) {
            return "load takes a file name";
        }
        reading.loadsPlugin = reading.loadsPlugin || Lower(w[1]) == "lumora.asi";
        return "";
    }
    if (command == "size") {
        return args == 2 && IsCount(w[1], 1, 100000) && IsCount(w[2], 1, 100000)
                   ? ""
                   : "size takes a width and a height";
    }
    if (command == "clock-step") {
        return args == 1 && IsCount(w[1], 1, 1000) ? "" : "clock-step takes 1 to 1000 ms";
    }
    if (command == "clock") {
        return args == 1 && IsCount(w[1], 0, 999999999) ? "" : "clock takes a time in ms";
    }
    if (command == "camera") {
        const bool numbers = std::all_of(w.begin() + 1, w.end(), IsNumber);
        return args >= 3 && args <= 5 && numbers ? "" : "camera takes X Y Z [YAW [FOV]]";
    }
    if (command == "ped" || command == "vehicle") {
        return CheckKeywords(w, command == "ped");
    }
    if (command == "target" || command == "remove-vehicle" || command == "player-vehicle") {
        return args == 1 ? "" : command + " takes one id";
    }
    if (command == "world" || command == "player" || command == "device" || command == "scenery") {
        return args == 1 && (w[1] == "on" || w[1] == "off") ? "" : command + " takes on or off";
    }
    if (command == "compare") {
        if (scene.hasCompare) {
            return "compare: a scene compares one setting only";
        }
        if (args < 4 || args - 2 > kMaxCompareValues) {
            return "compare takes SECTION KEY and 2 to 9 values";
        }
        scene.hasCompare = true;
        scene.compare.section = w[1];
        scene.compare.key = w[2];
        for (std::size_t i = 3; i < w.size(); ++i) {
            const std::size_t equals = w[i].find('=');
            const std::string value = w[i].substr(0, equals);
            if (value.empty()) {
                return "compare: an empty value";
            }
            std::string label = w[2] + " " + value;
            if (equals != std::string::npos) {
                label += " " + w[i].substr(equals + 1);
                std::replace(label.begin(), label.end(), '_', ' ');
            }
            scene.compare.values.push_back(value);
            scene.compare.labels.push_back(label);
        }
        return "";
    }
    return isCommand(command) ? "" : "unknown command \"" + command + "\"";
}

}  // namespace

bool ReadSceneScript(const std::string& text, const std::string& path,
                     const std::function<bool(const std::string&)>& isCommand, SceneScript& scene,
                     std::string& whyNot) {
    scene = SceneScript{};
    scene.summary = SceneSummary(text);
    Reading reading{scene};
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        scene.lines.push_back(line);
        const Words words = SplitWords(line);
        if (words.empty()) {
            continue;
        }
        const std::string reason = CheckLine(words, reading, isCommand);
        if (!reason.empty()) {
            whyNot = path + ":" + std::to_string(scene.lines.size()) + ": " + reason;
            return false;
        }
    }
    if (!reading.loadsPlugin) {
        whyNot = path + ": the scene never loads the plug-in (add a line: load Lumora.asi)";
        return false;
    }
    if (scene.frames == 0) {
        whyNot = path + ": the scene renders no frames (add a line: frame 30)";
        return false;
    }
    return true;
}

std::string HostScript(const SceneScript& scene, int width, int height) {
    std::string script = "size " + std::to_string(width) + " " + std::to_string(height) + "\n";
    for (const std::string& line : scene.lines) {
        const Words words = SplitWords(line);
        const bool previewOnly = !words.empty() && (words[0] == "size" || words[0] == "compare");
        script += (previewOnly ? "# (read by the preview) " : "") + line + "\n";
    }
    return script;
}

std::string SceneSummary(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) {
            continue;
        }
        if (line[start] != '#') {
            return "";
        }
        std::string summary = line.substr(start + 1);
        while (!summary.empty() && std::isspace(static_cast<unsigned char>(summary.back()))) {
            summary.pop_back();
        }
        summary.erase(0, summary.find_first_not_of(' '));
        const std::size_t colon = summary.find(": ");
        if (colon != std::string::npos && summary.find(' ') > colon) {
            summary.erase(0, colon + 2);
        }
        return summary;
    }
    return "";
}

}  // namespace preview
