#pragma once
// Runs the real Lumora.asi inside the simulated host, under Wine, and gives the
// tests what came out: the host's log, the device calls of every frame, the
// saved frames and the files in the game folder.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "e2e/png_reader.h"

namespace lumora::e2e {

// One rectangle drawn as a strip of four pre-transformed vertices.
struct DrawnRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    std::uint32_t color = 0;
};

struct DeviceFrame {
    int number = 0;
    std::vector<std::string> calls;

    int Count(const std::string& callName) const;  // calls whose first word is callName
    std::vector<DrawnRect> Rects() const;          // 20-byte-stride strips, in order
    std::vector<std::string> Texts() const;        // the text of each DrawTextA, in order
};

struct RunResult {
    int exitCode = -1;
    std::string output;            // what the host printed (its errors); when it failed, its exit
                                   // status and the last line of its log
    std::vector<std::string> log;  // host-log.txt, line by line
    std::vector<DeviceFrame> frames;
    std::string outDir;

    // Log lines that start with prefix.
    std::vector<std::string> LogLines(const std::string& prefix) const;
    const DeviceFrame* Frame(int number) const;
    Image SavedFrame(const std::string& name) const;  // fails the test if unreadable
};

// How the host is told where its folders are: by whole paths, or by paths
// relative to the folder it starts in, which holds the game folder ("game")
// and the output folders, as a player at a command prompt might.
enum class HostPaths { kWhole, kRelative };

class SimHostGame {
public:
    SimHostGame();
    ~SimHostGame();
    SimHostGame(const SimHostGame&) = delete;
    SimHostGame& operator=(const SimHostGame&) = delete;

    // Copies the built Lumora.asi into the game folder under name.
    void InstallPlugin(const std::string& name = "Lumora.asi") const;
    // The same for the comparison build's (make asi-prescribed), which draws
    // every outline copy of a damage number with DrawTextA.
    void InstallPrescribedPlugin(const std::string& name = "Lumora.asi") const;
    // Copies the stand-in hooking plug-in under name.
    void InstallStandIn(const std::string& name) const;

    std::string Path(const std::string& name) const;
    void WriteFile(const std::string& name, const std::string& bytes) const;
    std::string ReadFile(const std::string& name) const;
    bool Exists(const std::string& name) const;

    // Runs a scenario script (see simhost/scenario.h) in a fresh output folder;
    // a host still running after timeoutSeconds is stopped.
    RunResult Run(const std::string& scenario, int timeoutSeconds = 600,
                  HostPaths paths = HostPaths::kWhole) const;

    // Takes the game folder away, for a host given a folder that isn't there.
    void RemoveGameFolder() const;

private:
    std::string root_;
    std::string gameDir_;
};

// The default settings file with some values changed: {section, key} -> value.
std::string SettingsWith(const std::map<std::pair<std::string, std::string>, std::string>& changes);

// Parses "key=value" out of a log line; "" when absent.
std::string Field(const std::string& line, const std::string& key);

// The game went on through the whole scenario: the host ran it to its end,
// every frame's call returned the game routine's result with the caller's
// registers intact, and no device call made inside the frame hook failed.
// Gives the number of frames played.
int ExpectGameWentOn(const RunResult& run);

}  // namespace lumora::e2e
