/*
 * Turns a scene's text into a SceneScript, and that back into a script the host can play.
 * ReadSceneScript takes the compare line itself, hands the rest to the host's reader, then checks
 * the result for saved names, the plug-in and frames; the first failure ends it with a reason.
 * HostScript works later from the lines kept in the SceneScript. Both turn lines into comments
 * instead of removing them, so line numbers in messages keep matching the scene file.
 */
#include "preview/scene_script.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "common/letter_case.h"
#include "simhost/scenario_language.h"

namespace preview {

using tools::Lower;
namespace {

using Words = std::vector<std::string>;

constexpr std::size_t kMaxCompareValues = 9;

// The lines the preview reads itself and the host doesn't play.
bool IsPreviewLine(const Words& words) {
    return !words.empty() && (words[0] == "compare" || words[0] == "size");
}

// A name a frame can be saved under in the output folder: no folders, no
// names a shell or Windows would trip over, none of the preview's own files.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name.size() <= 64 && name[0] != '.' &&
           std::all_of(name.begin(), name.end(), [](char c) {
               // The cast matters: isalnum is undefined for a negative char, which a byte of a
               // non-ASCII name can be.
               return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' ||
                      c == '.';
           });
}

// "compare SECTION KEY VALUE[=LABEL] ...": the reason it can't be read, or "".
std::string ReadCompare(const Words& w, SceneScript& scene) {
    if (scene.hasCompare) {
        return "compare: a scene compares one setting only";
    }
    // Three words come before the values, so 12 words are 9 values and still pass. Testing for
    // fewer than 5 first keeps the unsigned subtraction from wrapping.
    if (w.size() < 5 || w.size() - 3 > kMaxCompareValues) {
        return "compare takes SECTION KEY and 2 to 9 values";
    }
    scene.hasCompare = true;
    scene.compare.section = w[1];
    scene.compare.key = w[2];
    for (std::size_t i = 3; i < w.size(); ++i) {
        const std::size_t equals = w[i].find('=');
        // Without '=', equals is npos and substr takes the whole word.
        const std::string value = w[i].substr(0, equals);
        if (value.empty()) {
            return "compare: an empty value";
        }
        std::string label = w[2] + " " + value;
        // With the key OutlineSize, "2=my_pick" gives the value "2" and the label "OutlineSize 2
        // my pick". Words are split before this, so '_' stands in for a space.
        if (equals != std::string::npos) {
            label.append(" ").append(w[i], equals + 1);
            std::replace(label.begin(), label.end(), '_', ' ');
        }
        scene.compare.values.push_back(value);
        scene.compare.labels.push_back(label);
    }
    return "";
}

// A saved frame's name, against the names before it: the reason the
// preview can't write it, or "".
std::string CheckSaveName(const std::string& word, const std::vector<std::string>& earlier) {
    if (!IsPlainFileName(word)) {
        return "save takes a plain file name (letters, digits, '-', '_', '.')";
    }
    // Names are compared as the files they become and without regard to case: "Hit" and "hit"
    // would be one file on Windows, the second frame overwriting the first.
    const std::string name = simhost::SavedFrameName(word);
    if (Lower(name) == "preview.png" || Lower(name) == "sheet.png") {
        return "save: " + name + " is the preview's own file; choose another name";
    }
    for (const std::string& other : earlier) {
        if (Lower(other) == Lower(name)) {
            return "save: the scene already names a frame " + name;
        }
    }
    return "";
}

// The lines of text, line ends dropped.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // getline removes only the '\n', so a file with Windows line ends leaves a '\r' here.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

bool ReadSceneScript(const std::string& text, const std::string& path, SceneScript& scene,
                     std::string& whyNot) {
    scene = SceneScript{};
    scene.summary = SceneSummary(text);
    scene.lines = Lines(text);
    // index counts from 0, the line number in the message from 1.
    const auto fail = [&](std::size_t index, const std::string& reason) {
        whyNot = path + ":" + std::to_string(index + 1) + ": " + reason;
        return false;
    };
    // The preview reads its compare line itself; the host's reader checks
    // everything else, line by line, the size lines too, though the preview
    // plays its own size.
    std::string hostLines;
    for (std::size_t i = 0; i < scene.lines.size(); ++i) {
        const Words words = simhost::ScenarioWords(scene.lines[i]);
        if (!words.empty() && words[0] == "compare") {
            if (const std::string reason = ReadCompare(words, scene); !reason.empty()) {
                return fail(i, reason);
            }
            // Commented out, not skipped, so the host's reader counts the same lines as the file.
            hostLines += '#';
        }
        hostLines += scene.lines[i];
        hostLines += '\n';
    }
    simhost::Scenario scenario;
    if (!simhost::ReadScenario(hostLines, path, scenario, whyNot)) {
        return false;
    }
    for (const simhost::ScenarioLine& line : scenario.lines) {
        if (line.verb != simhost::ScenarioVerb::Save) continue;
        // words[1] relies on ReadScenario having accepted the save line, so this loop must come
        // after it. Each name is checked against those already in scene.saves.
        const std::string reason = CheckSaveName(line.words[1], scene.saves);
        if (!reason.empty()) {
            return fail(static_cast<std::size_t>(line.number - 1), reason);
        }
        scene.saves.push_back(simhost::SavedFrameName(line.words[1]));
    }
    const bool loadsPlugin =
        std::any_of(scenario.loads.begin(), scenario.loads.end(),
                    [](const std::string& file) { return Lower(file) == "lumora.asi"; });
    if (!loadsPlugin) {
        whyNot = path + ": the scene never loads the plug-in (add a line: load Lumora.asi)";
        return false;
    }
    scene.frames = scenario.frames;
    if (scene.frames == 0) {
        whyNot = path + ": the scene renders no frames (add a line: frame 30)";
        return false;
    }
    return true;
}

std::string HostScript(const SceneScript& scene) {
    std::string script;
    for (const std::string& line : scene.lines) {
        if (IsPreviewLine(simhost::ScenarioWords(line))) {
            script += "# (read by the preview) ";
        }
        script += line;
        script += '\n';
    }
    return script;
}

std::string SceneSummary(const std::string& text) {
    for (const std::string& line : Lines(text)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) {
            continue;
        }
        if (line[start] != '#') {
            return "";
        }
        // "# shootout: two cars" becomes "two cars". The prefix goes only when no space comes
        // before the colon, so "A fight at noon: two cars" stays whole.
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
