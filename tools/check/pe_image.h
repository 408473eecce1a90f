#pragma once
// A small reader of Windows programs and DLLs (PE files) for what the checker
// asks of them: where an address of the loaded image lies in the file, which
// DLLs the file imports, the strings of its version resource, and whether the
// file is whole. It reads only the headers and the tables it is asked for,
// each in as few reads as it can, checks every offset against the file's size
// and trusts nothing the file says; what one file can cost is bounded
// (kMaxPeBytesRead).
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "check/file_read.h"

namespace check {

struct PeSection {
    std::uint32_t virtualAddress = 0;  // relative to the image base
    std::uint32_t virtualSize = 0;
    std::uint32_t rawOffset = 0;  // in the file
    std::uint32_t rawSize = 0;
};

// A data directory: where a table is in the loaded image, and its size.
struct PeTable {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;
};

struct PeImage {
    std::uint64_t fileSize = 0;
    std::uint16_t machine = 0;
    std::uint16_t characteristics = 0;
    bool pe32Plus = false;  // a 64-bit layout of the optional header
    std::uint64_t imageBase = 0;
    std::uint32_t sizeOfHeaders = 0;
    std::vector<PeSection> sections;  // in the order of the section table
    // Indexes into sections, by virtual address, for the address lookups.
    std::vector<std::uint32_t> byAddress;
    PeTable imports;
    PeTable resources;
};

inline constexpr std::uint16_t kPeMachineI386 = 0x14C;

// The most bytes the reader reads of one file to answer everything it is
// asked: the section table at its largest (65,535 sections), the import
// descriptors and names it reads at most, three directories of the resource
// tree and a version resource.
extern const std::uint64_t kMaxPeBytesRead;

// The headers of a PE file; false, with a short reason, for bytes that are
// none or are cut short.
bool ReadPeHeaders(const FileParts& file, PeImage& image, std::string& whyNot);

enum class PePlace {
    InFile,           // the file holds the bytes there
    OutsideSections,  // no section (nor the headers) holds the address
    NoFileData,       // a section holds it, but the file has no bytes for it
};

// Where size bytes at rva (an address relative to the image base) come from
// in the file. InFile sets offset, which may still lie past the file's end
// when the file is cut short.
PePlace FileOffsetOf(const PeImage& image, std::uint64_t rva, std::uint32_t size,
                     std::uint64_t& offset);

// The names of the DLLs the import table lists, in its order; empty when
// there is no table or it can't be read.
std::vector<std::string> ImportedDlls(const PeImage& image, const FileParts& file);

struct VersionResource {
    bool found = false;
    std::uint32_t fileType = 0;  // its fixed part's: 1 a program, 2 a DLL; 0 unknown
    // The StringFileInfo strings (FileVersion, ProductName, ...) in UTF-8;
    // of a name in several tables, the first.
    std::map<std::string, std::string> strings;
};

VersionResource ReadVersionResource(const PeImage& image, const FileParts& file);

// Why Windows would refuse to load the file as its headers describe it: the
// file ends before the data of its sections, its sections overlap, or the
// import or resource table its headers name isn't there. Empty when whole as
// far as the reader can tell.
std::string WhyDamaged(const PeImage& image, const FileParts& file);

// The little-endian 32-bit word at offset; 0 past the end.
std::uint32_t WordAt(std::string_view bytes, std::uint64_t offset);

}  // namespace check
