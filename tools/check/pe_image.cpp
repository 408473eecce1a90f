#include "check/pe_image.h"

#include <algorithm>

namespace check {
namespace {

// Where the PE format puts what we read. The DOS header's last field leads
// to the "PE\0\0" signature, the file header follows it, then the optional
// header (32- or 64-bit layout) and the section table.
constexpr std::uint64_t kNewHeaderPointer = 0x3C;
constexpr std::uint64_t kFileHeaderSize = 20;
constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::uint64_t kSectionHeaderSize = 40;
constexpr std::uint32_t kImportTableIndex = 1;
constexpr std::uint32_t kResourceTableIndex = 2;
constexpr std::uint64_t kImportDescriptorSize = 20;
constexpr std::uint32_t kMaxImports = 4096;
constexpr std::uint32_t kMaxNameLength = 512;

// Resources: a tree of directories three levels deep (type, name,
// language), whose entries point at subdirectories (high bit set) or data.
constexpr std::uint32_t kVersionResourceType = 16;
constexpr std::uint32_t kSubdirectoryBit = 0x80000000u;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::uint64_t kFixedInfoFileType = 36;

std::uint16_t HalfAt(std::string_view bytes, std::uint64_t offset) {
    if (offset + 2 > bytes.size()) {
        return 0;
    }
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                      static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

std::uint64_t QuadAt(std::string_view bytes, std::uint64_t offset) {
    return WordAt(bytes, offset) | static_cast<std::uint64_t>(WordAt(bytes, offset + 4)) << 32;
}

std::uint64_t AlignedTo4(std::uint64_t at) { return (at + 3) & ~std::uint64_t{3}; }

// size bytes at rva, or nothing when the file doesn't hold them all.
std::string_view BytesAt(const PeImage& image, std::string_view bytes, std::uint64_t rva,
                         std::uint32_t size) {
    std::uint64_t offset = 0;
    if (FileOffsetOf(image, rva, size, offset) != PePlace::InFile || offset + size > bytes.size()) {
        return {};
    }
    return bytes.substr(offset, size);
}

// A NUL-terminated name at rva, within the file's bytes of its section.
std::string NameAt(const PeImage& image, std::string_view bytes, std::uint64_t rva) {
    std::string name;
    for (std::uint32_t i = 0; i < kMaxNameLength; ++i) {
        const std::string_view c = BytesAt(image, bytes, rva + i, 1);
        if (c.empty() || c[0] == '\0') {
            return c.empty() ? std::string() : name;
        }
        name += c[0];
    }
    return {};
}

void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16LE up to its first NUL, as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::string_view units) {
    std::string out;
    for (std::uint64_t at = 0; at + 2 <= units.size(); at += 2) {
        char32_t c = HalfAt(units, at);
        if (c == 0) {
            break;
        }
        if (c >= 0xD800 && c <= 0xDBFF && at + 4 <= units.size()) {
            const char32_t low = HalfAt(units, at + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                at += 2;
            }
        }
        AppendUtf8(c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c, out);
    }
    return out;
}

// One block of a version resource: its length, the length of its value,
// whether the value is text, its key in UTF-16, then (each 4-byte aligned)
// the value and the child blocks.
struct VersionBlock {
    std::string key;
    std::string_view value;
    std::string_view children;
};

// The block at `at` within data, moving `at` past it; false when none is there.
bool NextBlock(std::string_view data, std::uint64_t& at, VersionBlock& block) {
    const std::uint64_t length = HalfAt(data, at);
    if (at + 6 > data.size() || length < 6 || at + length > data.size()) {
        return false;
    }
    const std::string_view whole = data.substr(at, length);
    at = AlignedTo4(at + length);
    const std::uint64_t valueLength = HalfAt(whole, 2);
    const bool text = HalfAt(whole, 4) == 1;
    std::uint64_t keyEnd = 6;
    while (keyEnd + 2 <= whole.size() && HalfAt(whole, keyEnd) != 0) {
        keyEnd += 2;
    }
    block.key = Utf8FromUtf16(whole.substr(6, keyEnd - 6));
    const std::uint64_t valueStart = std::min<std::uint64_t>(AlignedTo4(keyEnd + 2), whole.size());
    const std::uint64_t valueBytes =
        std::min<std::uint64_t>(text ? valueLength * 2 : valueLength, whole.size() - valueStart);
    block.value = whole.substr(valueStart, valueBytes);
    const std::uint64_t childrenStart =
        std::min<std::uint64_t>(AlignedTo4(valueStart + valueBytes), whole.size());
    block.children = whole.substr(childrenStart);
    return true;
}

void ReadStrings(std::string_view children, int depth, VersionResource& resource) {
    std::uint64_t at = 0;
    VersionBlock block;
    while (NextBlock(children, at, block)) {
        if (depth == 0 && block.key != "StringFileInfo") {
            continue;  // VarFileInfo: the languages, which we don't need
        }
        if (depth == 2) {
            resource.strings.emplace(block.key, Utf8FromUtf16(block.value));
        } else {
            ReadStrings(block.children, depth + 1, resource);
        }
    }
}

// The first entry of the resource directory at `directory` (an offset into
// the resource table) whose id is id, or any entry when id is 0; the entry's
// target offset, or nothing.
bool EntryOf(std::string_view table, std::uint64_t directory, std::uint32_t id,
             std::uint32_t& target) {
    if (directory + 16 > table.size()) {
        return false;
    }
    const std::uint64_t count =
        static_cast<std::uint64_t>(HalfAt(table, directory + 12)) + HalfAt(table, directory + 14);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = directory + 16 + i * 8;
        if (entry + 8 > table.size()) {
            return false;
        }
        const std::uint32_t name = WordAt(table, entry);
        if (id == 0 || ((name & kSubdirectoryBit) == 0 && name == id)) {
            target = WordAt(table, entry + 4);
            return true;
        }
    }
    return false;
}

}  // namespace

std::uint32_t WordAt(std::string_view bytes, std::uint64_t offset) {
    if (offset + 4 > bytes.size()) {
        return 0;
    }
    std::uint32_t word = 0;
    for (int i = 3; i >= 0; --i) {
        word = word << 8 | static_cast<unsigned char>(bytes[offset + i]);
    }
    return word;
}

bool ReadPeHeaders(std::string_view bytes, PeImage& image, std::string& whyNot) {
    if (bytes.size() < 0x40 || bytes.substr(0, 2) != "MZ") {
        whyNot = "not a Windows program (no MZ header)";
        return false;
    }
    const std::uint64_t signature = WordAt(bytes, kNewHeaderPointer);
    if (signature + 4 + kFileHeaderSize > bytes.size() ||
        bytes.substr(signature, 4) != std::string_view("PE\0\0", 4)) {
        whyNot = "not a Windows program (no PE header)";
        return false;
    }
    const std::uint64_t fileHeader = signature + 4;
    image.machine = HalfAt(bytes, fileHeader);
    const std::uint64_t sectionCount = HalfAt(bytes, fileHeader + 2);
    const std::uint64_t optionalSize = HalfAt(bytes, fileHeader + 16);
    image.characteristics = HalfAt(bytes, fileHeader + 18);
    const std::uint64_t optional = fileHeader + kFileHeaderSize;
    const std::uint64_t sectionTable = optional + optionalSize;
    if (sectionTable + sectionCount * kSectionHeaderSize > bytes.size()) {
        whyNot = "the file ends inside its headers";
        return false;
    }
    const std::uint16_t magic = HalfAt(bytes, optional);
    if (magic != kMagicPe32 && magic != kMagicPe32Plus) {
        whyNot = "its headers are of no kind we know";
        return false;
    }
    image.pe32Plus = magic == kMagicPe32Plus;
    const std::uint64_t directoryCountAt = optional + (image.pe32Plus ? 108 : 92);
    if (directoryCountAt + 4 > sectionTable) {
        whyNot = "its headers are cut short";
        return false;
    }
    image.imageBase = image.pe32Plus ? QuadAt(bytes, optional + 24) : WordAt(bytes, optional + 28);
    image.sizeOfHeaders = WordAt(bytes, optional + 60);
    const std::uint64_t directoryCount = WordAt(bytes, directoryCountAt);
    const auto table = [&](std::uint32_t index) {
        const std::uint64_t at = directoryCountAt + 4 + index * 8;
        return index < directoryCount && at + 8 <= sectionTable
                   ? PeTable{WordAt(bytes, at), WordAt(bytes, at + 4)}
                   : PeTable{};
    };
    image.imports = table(kImportTableIndex);
    image.resources = table(kResourceTableIndex);
    image.sections.clear();
    for (std::uint64_t i = 0; i < sectionCount; ++i) {
        const std::uint64_t header = sectionTable + i * kSectionHeaderSize;
        image.sections.push_back(PeSection{WordAt(bytes, header + 12), WordAt(bytes, header + 8),
                                           WordAt(bytes, header + 20), WordAt(bytes, header + 16)});
    }
    return true;
}

PePlace FileOffsetOf(const PeImage& image, std::uint64_t rva, std::uint32_t size,
                     std::uint64_t& offset) {
    for (const PeSection& section : image.sections) {
        // The loader maps VirtualSize bytes, or the raw size when that is 0,
        // and fills what the file doesn't hold with zeros.
        const std::uint64_t mapped =
            section.virtualSize != 0 ? section.virtualSize : section.rawSize;
        if (rva < section.virtualAddress || rva >= section.virtualAddress + mapped) {
            continue;
        }
        const std::uint64_t into = rva - section.virtualAddress;
        if (into + size > section.rawSize || into + size > mapped) {
            return PePlace::NoFileData;
        }
        offset = section.rawOffset + into;
        return PePlace::InFile;
    }
    if (rva + size <= image.sizeOfHeaders) {
        offset = rva;  // the headers are mapped as they are in the file
        return PePlace::InFile;
    }
    return PePlace::OutsideSections;
}

std::vector<std::string> ImportedDlls(const PeImage& image, std::string_view bytes) {
    std::vector<std::string> dlls;
    if (image.imports.rva == 0) {
        return dlls;
    }
    for (std::uint32_t i = 0; i < kMaxImports; ++i) {
        const std::string_view descriptor =
            BytesAt(image, bytes, image.imports.rva + i * kImportDescriptorSize,
                    static_cast<std::uint32_t>(kImportDescriptorSize));
        // The table ends in a descriptor of zeros; one cut short ends it too.
        if (descriptor.empty() || descriptor.find_first_not_of('\0') == std::string_view::npos) {
            break;
        }
        const std::string name = NameAt(image, bytes, WordAt(descriptor, 12));
        if (!name.empty()) {
            dlls.push_back(name);
        }
    }
    return dlls;
}

VersionResource ReadVersionResource(const PeImage& image, std::string_view bytes) {
    VersionResource resource;
    if (image.resources.rva == 0 || image.resources.size == 0) {
        return resource;
    }
    const std::string_view table = BytesAt(image, bytes, image.resources.rva, image.resources.size);
    // Type, then any name, then any language; the last entry leads to data.
    std::uint32_t byType = 0;
    std::uint32_t byName = 0;
    std::uint32_t byLanguage = 0;
    if (!EntryOf(table, 0, kVersionResourceType, byType) || (byType & kSubdirectoryBit) == 0 ||
        !EntryOf(table, byType & ~kSubdirectoryBit, 0, byName) ||
        (byName & kSubdirectoryBit) == 0 ||
        !EntryOf(table, byName & ~kSubdirectoryBit, 0, byLanguage) ||
        (byLanguage & kSubdirectoryBit) != 0 || byLanguage + 8 > table.size()) {
        return resource;
    }
    // The data entry holds an address in the image, not an offset in the table.
    const std::string_view data =
        BytesAt(image, bytes, WordAt(table, byLanguage), WordAt(table, byLanguage + 4));
    std::uint64_t at = 0;
    VersionBlock root;
    if (!NextBlock(data, at, root) || root.key != "VS_VERSION_INFO") {
        return resource;
    }
    resource.found = true;
    if (WordAt(root.value, 0) == kFixedInfoSignature) {
        resource.fileType = WordAt(root.value, kFixedInfoFileType);
    }
    ReadStrings(root.children, 0, resource);
    return resource;
}

}  // namespace check
