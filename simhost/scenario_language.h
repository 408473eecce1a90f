#pragma once
// The scenario language of the simulated host: each command's name, the words
// it takes and what it does, and the reading of a whole script, every line
// checked before anything plays. The host plays what this reads
// (scenario.cpp), and lumora-preview reads its scenes with it. Portable, so
// both builds check scripts alike.
//
// A script holds one command a line; anything after '#' is a comment. Numbers
// are read in the C locale's way, whatever locale a script sets, and a number
// where a position or a health goes may be nan, inf, -inf or 1e30.
#include <string>
#include <vector>

namespace simhost {

enum class ScenarioVerb {
    Size,
    BuildWord,
    SiteBytes,
    SiteCode,
    Nest,
    Locale,
    Load,
    Unload,
    Fault,
    TickCount,
    Device,
    Player,
    Camera,
    Projection,
    Ped,
    Target,
    Vehicle,
    RemoveVehicle,
    PlayerVehicle,
    Pool,
    PoolArray,
    Clock,
    ClockStep,
    World,
    Scenery,
    Frame,
    Walk,
    Save,
    Record,
    HashFrames,
    Memory,
    PatchEvent,
    Sites,
    CooperativeLevel,
    Reset,
    Log,
    Measure,
};

// A command of the language. What each one does is told beside its entry in
// scenario_language.cpp.
struct ScenarioCommand {
    ScenarioVerb verb;
    const char* name;
    // The words after the name, as a line that doesn't fit is told and as the
    // players' scene guide shows them: "X Y Z [YAW [FOV]]"; "" for none.
    const char* usage;
};

// Every command of the language, in the order they are described.
const std::vector<ScenarioCommand>& ScenarioCommands();

// The command a line names, or null.
const ScenarioCommand* FindScenarioCommand(const std::string& name);

struct ScenarioLine {
    int number = 0;  // the line's number in the script, from 1
    ScenarioVerb verb = ScenarioVerb::Log;
    std::vector<std::string> words;  // the command's name first
};

// A script as read, and what it does, known from its text alone.
struct Scenario {
    std::vector<ScenarioLine> lines;  // its commands; comments and blank lines left out
    int frames = 0;                   // frames it renders (frame, walk and measure)
    std::vector<std::string> saves;   // the names its frames are saved as, ".png" added
    std::vector<std::string> loads;   // the files it loads, in order
};

// Reads a script. False, with "PATH:LINE: reason", for a line whose command
// isn't one of the language's or doesn't have the words it takes, and for a
// frame saved before any was rendered.
bool ReadScenario(const std::string& text, const std::string& path, Scenario& scenario,
                  std::string& whyNot);

// The words of a line, up to its first '#'.
std::vector<std::string> ScenarioWords(const std::string& line);

// A number word as the commands read it ("nan", "-inf" and "1e30" too).
float ScenarioFloat(const std::string& word);

// A frame size, width and height as two words: a "size" line's, or the one
// the preview hands its host process. False unless both are whole numbers
// within the size a frame may have.
bool ScenarioSize(const std::string& width, const std::string& height, int& w, int& h);

// The name save gives a frame: NAME, with ".png" added unless it ends in it.
std::string SavedFrameName(const std::string& name);

}  // namespace simhost
