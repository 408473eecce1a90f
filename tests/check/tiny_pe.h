#pragma once
// Tiny PE files made by the tests, standing in for the game's executable, the
// plug-in and other DLLs in fixture game folders: only the headers, sections,
// import table and version resource that the checker reads. None of them runs.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace check::test {

struct TinySection {
    std::uint32_t virtualAddress = 0x1000;
    std::uint32_t virtualSize = 0x1000;
    std::string data;  // the file's bytes of it; may be fewer than virtualSize, or none
};

struct TinyPe {
    std::uint32_t imageBase = 0x400000;
    bool dll = false;
    std::vector<TinySection> sections;
    std::vector<std::string> imports;  // DLL names, in a section of their own
    // StringFileInfo strings; none: no version resource.
    std::vector<std::pair<std::string, std::string>> versionStrings;
};

std::string BuildPe(const TinyPe& pe);

// A game executable whose word at 0x401000 is word.
std::string GameExecutable(std::uint32_t word);

// A DLL with the version resource of the plug-in's build: product Lumora,
// original file name Lumora.asi, the given file version; and its imports.
std::string PluginDll(const std::string& version,
                      const std::vector<std::string>& imports = {"KERNEL32.dll", "msvcrt.dll",
                                                                 "d3d9.dll", "d3dx9_43.dll"});

// An ASI loader as lumora-check knows it: Ultimate ASI Loader, by its name
// in its bytes, naming the .asi files it loads.
std::string AsiLoaderDll();

// Little-endian bytes of a 32-bit word.
std::string WordBytes(std::uint32_t word);

}  // namespace check::test
