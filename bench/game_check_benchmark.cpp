// How long lumora-check --game takes, as players run it (the optimised
// program, a process of its own, in the game folder): on every folder of the
// game-folder tests' table, and on big folders of the sizes players have.
// Figures, not pass/fail.
//
//   table/NAME            a row of tests/check/game_cases.cpp
//   big/scripts-300-dlls  300 DLLs of 820 KB each (246 MB) in scripts
//   big/executable-250mb  a 250 MB gta_sa.exe
//   big/plugin-2000-sections, big/plugin-65535-sections
//                         a Lumora.asi crafted to make import reading costly:
//                         that many sections and 900 imports of long names
//
// The big folders are written once, before the first benchmark, into the
// temporary folder (about 500 MB), and removed at the end; the system's file
// cache then holds them, as it does a game folder the game has just read.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "check/game_cases.h"
#include "check/run_check.h"
#include "check/tiny_pe.h"
#include "game/game_facts.h"
#include "settings/settings_file.h"
#include "support/temp_dir.h"

namespace check::bench {
namespace {

using test::Files;
using test::FixtureFile;
using test::GameCase;
using test::LaidOutGame;

void RunCheck(benchmark::State& state, const std::string& folder,
              const std::vector<std::string>& args) {
    for (auto _ : state) {
        const test::CheckRun run =
            test::RunIn(folder, "exec " + test::Quoted(LUMORA_CHECK_EXE), args);
        if (run.exitCode < 0 || run.exitCode > 1) {
            state.SkipWithError(
                ("lumora-check ended with " + std::to_string(run.exitCode) + ": " + run.err)
                    .c_str());
            return;
        }
    }
}

std::string Dll(std::size_t bytes, int seed) {
    test::TinyPe pe;
    pe.dll = true;
    std::string code(bytes, '\0');
    for (std::size_t i = 0; i < code.size(); i += 4096) {
        code[i] = static_cast<char>(seed + i);
    }
    pe.sections.push_back({0x1000, static_cast<std::uint32_t>((bytes + 0xFFF) & ~0xFFFu), code});
    pe.versionStrings = {{"FileVersion", "1.0"},
                         {"OriginalFilename", "Mod" + std::to_string(seed) + ".asi"}};
    return test::BuildPe(pe);
}

std::string CraftedPlugin(std::uint32_t sections) {
    test::TinyPe pe;
    pe.imageBase = 0x10000000;
    pe.dll = true;
    for (std::uint32_t i = 0; i + 2 < sections; ++i) {
        pe.sections.push_back({0x1000 + i * 0x10, 0x10, ""});
    }
    for (int i = 0; i < 900; ++i) {
        pe.imports.push_back(std::string(70, 'x') + std::to_string(1000 + i) + ".dll");
    }
    pe.versionStrings = {{"FileVersion", "1.2.3"}, {"OriginalFilename", "Lumora.asi"}};
    return test::BuildPe(pe);
}

// A well installed game folder with files added or put in place.
class BigFolder {
public:
    explicit BigFolder(const std::function<void(const lumora::test::TempDir&)>& add) {
        for (const FixtureFile& file : test::WellInstalledGame()) {
            folder_.Write(file.path, file.bytes);
        }
        add(folder_);
    }
    std::string Path() const { return folder_.File(""); }

private:
    lumora::test::TempDir folder_;
};

void RegisterBig(const char* name, std::function<void(const lumora::test::TempDir&)> add) {
    auto folder = std::make_shared<std::unique_ptr<BigFolder>>();
    benchmark::RegisterBenchmark((std::string("big/") + name).c_str(),
                                 [folder, add](benchmark::State& state) {
                                     if (!*folder) {
                                         *folder = std::make_unique<BigFolder>(add);
                                     }
                                     RunCheck(state, (*folder)->Path(), {"--game"});
                                     folder->reset();
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(5);
}

void RegisterAll() {
    for (const GameCase& c : test::GameCases()) {
        benchmark::RegisterBenchmark((std::string("table/") + c.name).c_str(),
                                     [&c](benchmark::State& state) {
                                         const LaidOutGame game(c);
                                         RunCheck(state, game.Game().string(), c.args);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(5);
    }
    RegisterBig("scripts-300-dlls", [](const lumora::test::TempDir& folder) {
        std::filesystem::create_directory(folder.File("scripts"));
        for (int i = 0; i < 300; ++i) {
            folder.Write("scripts/Mod" + std::to_string(i) + ".asi", Dll(820 * 1024, i));
        }
    });
    RegisterBig("executable-250mb", [](const lumora::test::TempDir& folder) {
        std::string exe = test::GameExecutable(lumora::kHostBuildWords[0]);
        exe.resize(250u << 20, 'x');
        folder.Write("gta_sa.exe", exe);
    });
    RegisterBig("plugin-2000-sections", [](const lumora::test::TempDir& folder) {
        folder.Write("Lumora.asi", CraftedPlugin(2000));
    });
    RegisterBig("plugin-65535-sections", [](const lumora::test::TempDir& folder) {
        folder.Write("Lumora.asi", CraftedPlugin(65535));
    });
}

}  // namespace
}  // namespace check::bench

int main(int argc, char** argv) {
    check::bench::RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
