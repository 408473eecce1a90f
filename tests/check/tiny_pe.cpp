/*
 * Builds small 32-bit PE images in memory as strings of bytes. BuildPe gives the import and
 * version data sections of their own after the caller's, then writes the headers and appends the
 * sections' bytes. The import and resource builders need their section's address first, because
 * the tables they return hold addresses as well as data. The named makers at the end just fill in
 * a TinyPe and hand it to BuildPe.
 */
#include "check/tiny_pe.h"

#include <algorithm>

namespace check::test {
namespace {

constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kSectionAlignment = 0x1000;
constexpr std::uint32_t kOptionalHeaderSize = 224;  // the 32-bit layout with 16 tables

std::string HalfBytes(std::uint16_t half) {
    return {static_cast<char>(half & 0xFF), static_cast<char>(half >> 8)};
}

// Overwrites in place, growing the string with zeros first if needed, since replace throws when
// its start lies past the end. It serves for fixed header fields and for filling in a value known
// later.
void Put(std::string& bytes, std::size_t at, const std::string& what) {
    if (bytes.size() < at + what.size()) {
        bytes.resize(at + what.size(), '\0');
    }
    bytes.replace(at, what.size(), what);
}

// Rounds up to a multiple: 0x201 with 0x200 gives 0x400, while 0 and exact multiples stay as they
// are. The alignment must not be 0.
std::uint32_t AlignedUp(std::uint32_t value, std::uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// Counts from the start of this string, so the padding holds in the image just when the string
// itself lands on a 4-byte boundary.
void PadTo4(std::string& bytes) { bytes.resize(AlignedUp(bytes.size(), 4), '\0'); }

std::string Utf16(const std::string& ascii) {
    std::string units;
    for (const char c : ascii) {
        // Without the cast, a char above 0x7F could be negative and spill ones into the high byte.
        units += HalfBytes(static_cast<unsigned char>(c));
    }
    return units + HalfBytes(0);
}

// One block of a version resource: length, value length, type (1: text),
// key, then the value and the children, each 4-byte aligned.
std::string VersionBlock(const std::string& key, const std::string& value,
                         std::uint16_t valueLength, bool text, const std::string& children) {
    // The length isn't known yet; zero holds its place until the block is complete.
    std::string block = HalfBytes(0) + HalfBytes(valueLength) + HalfBytes(text ? 1 : 0);
    block += Utf16(key);
    PadTo4(block);
    block += value;
    if (!children.empty()) {
        PadTo4(block);
        block += children;
    }
    // Set before any padding that follows the block: a caller adding a sibling pads for itself.
    // The field has 16 bits, so a block must stay below 64 KiB.
    Put(block, 0, HalfBytes(static_cast<std::uint16_t>(block.size())));
    return block;
}

std::string VersionInfo(const TinyPe& pe) {
    std::string strings;
    for (const auto& [name, value] : pe.versionStrings) {
        PadTo4(strings);
        // A text's value length counts UTF-16 units with the closing zero, not bytes: "1.0" gives
        // 4.
        strings += VersionBlock(name, Utf16(value), static_cast<std::uint16_t>(value.size() + 1),
                                true, "");
    }
    const std::string table = VersionBlock("040904B0", "", 0, true, strings);
    std::string fixed = WordBytes(0xFEEF04BD) + WordBytes(0x10000);
    // The fixed part is 52 bytes with the file type at offset 36. The numeric version fields
    // between stay zero, so the version is found in the strings alone.
    fixed.resize(36, '\0');
    fixed += WordBytes(pe.dll ? 2 : 1);  // the file type: a DLL or a program
    fixed.resize(52, '\0');
    return VersionBlock("VS_VERSION_INFO", fixed, static_cast<std::uint16_t>(fixed.size()), false,
                        VersionBlock("StringFileInfo", "", 0, true, table));
}

// Descriptors, then for each DLL a zero thunk and its name.
std::string ImportSection(const std::vector<std::string>& dlls, std::uint32_t rva) {
    // One descriptor more than there are DLLs: the last stays zero and ends the table.
    std::string section((dlls.size() + 1) * 20, '\0');
    for (std::size_t i = 0; i < dlls.size(); ++i) {
        const std::uint32_t thunk = static_cast<std::uint32_t>(section.size());
        section += WordBytes(0);
        const std::uint32_t name = static_cast<std::uint32_t>(section.size());
        section += dlls[i] + std::string(1, '\0');
        // Name and thunk addresses count from the image base, hence rva. With four DLLs at 0x2000
        // the table takes 100 bytes, so the first thunk is at 0x2064 and its name at 0x2068.
        Put(section, i * 20 + 12, WordBytes(rva + name));
        Put(section, i * 20 + 16, WordBytes(rva + thunk));
    }
    return section;
}

// Three directories (type 16, name 1, language 0x409) of one entry each,
// the data entry, then the version information.
std::string ResourceSection(const TinyPe& pe, std::uint32_t rva) {
    // Each directory is 16 bytes of header and one 8-byte entry, 0x18 in all. So they start at 0,
    // 0x18 and 0x30, the data entry at 0x48 and the version information at 0x58. A target's high
    // bit says it is another directory.
    const auto directory = [](std::uint32_t id, std::uint32_t target) {
        std::string dir(12, '\0');
        dir += HalfBytes(0) + HalfBytes(1) + WordBytes(id) + WordBytes(target);
        return dir;
    };
    std::string section = directory(16, 0x80000000u | 0x18);
    section += directory(1, 0x80000000u | 0x30);
    section += directory(0x409, 0x48);
    const std::string info = VersionInfo(pe);
    // Unlike the directories' targets, which count from the section's start, the data entry holds
    // an address from the image base.
    section += WordBytes(rva + 0x58) + WordBytes(static_cast<std::uint32_t>(info.size())) +
               WordBytes(0) + WordBytes(0);
    return section + info;
}

}  // namespace

std::string WordBytes(std::uint32_t word) {
    return HalfBytes(static_cast<std::uint16_t>(word)) +
           HalfBytes(static_cast<std::uint16_t>(word >> 16));
}

std::string BuildPe(const TinyPe& pe) {
    std::vector<TinySection> sections = pe.sections;
    std::uint32_t next = kSectionAlignment;
    for (const TinySection& section : sections) {
        // Taking the highest end lets the caller list sections in any order; the added ones then
        // go above them all.
        next = std::max(next,
                        AlignedUp(section.virtualAddress + section.virtualSize, kSectionAlignment));
    }
    std::uint32_t imports = 0;
    if (!pe.imports.empty()) {
        imports = next;
        const std::string data = ImportSection(pe.imports, next);
        const std::uint32_t size =
            AlignedUp(static_cast<std::uint32_t>(data.size()), kSectionAlignment);
        sections.push_back({next, size, data});
        next += size;
    }
    std::uint32_t resources = 0;
    std::uint32_t resourcesSize = 0;
    if (!pe.versionStrings.empty()) {
        resources = next;
        const std::string data = ResourceSection(pe, next);
        resourcesSize = static_cast<std::uint32_t>(data.size());
        sections.push_back({next, AlignedUp(resourcesSize, kSectionAlignment), data});
        next += AlignedUp(resourcesSize, kSectionAlignment);
    }

    // Needs the final section count, so it comes after the sections added above. The sum is 312 +
    // 40 for each section: up to five fit in 0x200 bytes, a sixth makes it 0x400.
    const std::uint32_t headersSize = AlignedUp(
        static_cast<std::uint32_t>(0x44 + 20 + kOptionalHeaderSize + sections.size() * 40),
        kFileAlignment);
    std::string file(headersSize, '\0');
    Put(file, 0, "MZ");
    Put(file, 0x3C, WordBytes(0x40));
    // The length is given because the zeros would otherwise end the literal after "PE".
    Put(file, 0x40, std::string("PE\0\0", 4));
    const std::size_t header = 0x44;
    Put(file, header, HalfBytes(0x14C));  // i386
    Put(file, header + 2, HalfBytes(static_cast<std::uint16_t>(sections.size())));
    Put(file, header + 16, HalfBytes(kOptionalHeaderSize));
    Put(file, header + 18, HalfBytes(pe.dll ? 0x2102 : 0x0102));
    const std::size_t optional = header + 20;
    Put(file, optional, HalfBytes(0x10B));
    Put(file, optional + 28, WordBytes(pe.imageBase));
    Put(file, optional + 32, WordBytes(kSectionAlignment));
    Put(file, optional + 36, WordBytes(kFileAlignment));
    Put(file, optional + 56, WordBytes(next));
    Put(file, optional + 60, WordBytes(headersSize));
    Put(file, optional + 92, WordBytes(16));
    Put(file, optional + 96 + 8, WordBytes(imports));
    // The size takes in the closing zero descriptor: 100 bytes for four DLLs.
    Put(file, optional + 96 + 12, WordBytes(imports != 0 ? 20 * (pe.imports.size() + 1) : 0));
    Put(file, optional + 96 + 16, WordBytes(resources));
    Put(file, optional + 96 + 20, WordBytes(resourcesSize));

    std::size_t sectionHeader = optional + kOptionalHeaderSize;
    for (const TinySection& section : sections) {
        // The file's size is a multiple of the file alignment here, as the headers and every
        // section before were padded to it.
        const std::uint32_t raw = static_cast<std::uint32_t>(file.size());
        const std::uint32_t rawSize =
            AlignedUp(static_cast<std::uint32_t>(section.data.size()), kFileAlignment);
        Put(file, sectionHeader, ".tiny");
        Put(file, sectionHeader + 8, WordBytes(section.virtualSize));
        Put(file, sectionHeader + 12, WordBytes(section.virtualAddress));
        Put(file, sectionHeader + 16, WordBytes(rawSize));
        // A section without data takes no room in the file and gets offset 0; it exists just in
        // memory.
        Put(file, sectionHeader + 20, WordBytes(rawSize != 0 ? raw : 0));
        file += section.data;
        file.resize(raw + rawSize, '\0');
        sectionHeader += 40;
    }
    return file;
}

std::string GameExecutable(std::uint32_t word) {
    TinyPe pe;
    // The section's address and the default base 0x400000 put the word at 0x401000; a return
    // instruction follows it.
    pe.sections.push_back({0x1000, 0x1000, WordBytes(word) + "\xC3"});
    return BuildPe(pe);
}

std::string AsiLoaderDll() {
    TinyPe pe;
    pe.dll = true;
    // The explicit length of 40 keeps the texts after the first zero byte.
    pe.sections.push_back(
        {0x1000, 0x1000, std::string("Ultimate ASI Loader\0scripts\\*.asi\0*.asi\0", 40)});
    return BuildPe(pe);
}

std::string PluginDll(const std::string& version, const std::vector<std::string>& imports) {
    TinyPe pe;
    pe.imageBase = 0x10000000;
    pe.dll = true;
    pe.sections.push_back({0x1000, 0x1000, "\xC3"});
    pe.imports = imports;
    pe.versionStrings = {{"FileDescription", "Lumora: health bars and damage numbers"},
                         {"FileVersion", version},
                         {"InternalName", "Lumora"},
                         {"OriginalFilename", "Lumora.asi"},
                         {"ProductName", "Lumora"},
                         {"ProductVersion", version}};
    return BuildPe(pe);
}

}  // namespace check::test
