#include "check/pe_image.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace check {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the records below are read as they lie in the file, little-endian");

// The PE format's records, as far as the reader uses them, each at the
// offsets the comments give. The DOS header's last field leads to the
// "PE\0\0" signature; the file header follows it, then the optional header
// (32- or 64-bit layout) with its data directories, then the section table.
#pragma pack(push, 1)
struct DosHeader {
    char magic[2];               // 0x00  "MZ"
    std::uint8_t dosFields[58];  // 0x02  the DOS program's, unused
    std::uint32_t newHeader;     // 0x3C  where "PE\0\0" is
};
static_assert(sizeof(DosHeader) == 0x40);

struct FileHeader {
    char signature[4];                 // 0x00  "PE\0\0"
    std::uint16_t machine;             // 0x04
    std::uint16_t sectionCount;        // 0x06
    std::uint32_t timeDateStamp;       // 0x08
    std::uint32_t symbolTable;         // 0x0C
    std::uint32_t symbolCount;         // 0x10
    std::uint16_t optionalHeaderSize;  // 0x14
    std::uint16_t characteristics;     // 0x16
};
static_assert(sizeof(FileHeader) == 24);

// The optional header's 32-bit layout (magic 0x10B) up to its table count.
struct OptionalHeader32 {
    std::uint16_t magic;             // 0x00  0x10B
    std::uint8_t sizesAndBases[26];  // 0x02  linker version, section sizes, entry point, bases
    std::uint32_t imageBase;         // 0x1C
    std::uint8_t layout[28];         // 0x20  alignments, versions, size of the image
    std::uint32_t sizeOfHeaders;     // 0x3C
    std::uint8_t loaderFields[28];   // 0x40  checksum, subsystem, stack and heap sizes
    std::uint32_t tableCount;        // 0x5C  the data directories that follow
};
static_assert(sizeof(OptionalHeader32) == 0x60);

// The 64-bit layout (magic 0x20B): a 64-bit image base and stack and heap
// sizes move the fields after them.
struct OptionalHeader64 {
    std::uint16_t magic;             // 0x00  0x20B
    std::uint8_t sizesAndBases[22];  // 0x02  linker version, section sizes, entry point, base
    std::uint64_t imageBase;         // 0x18
    std::uint8_t layout[28];         // 0x20  alignments, versions, size of the image
    std::uint32_t sizeOfHeaders;     // 0x3C
    std::uint8_t loaderFields[44];   // 0x40  checksum, subsystem, stack and heap sizes
    std::uint32_t tableCount;        // 0x6C
};
static_assert(sizeof(OptionalHeader64) == 0x70);

struct DataDirectory {
    std::uint32_t rva;   // 0x00
    std::uint32_t size;  // 0x04
};

struct SectionHeader {
    char name[8];                  // 0x00
    std::uint32_t virtualSize;     // 0x08
    std::uint32_t virtualAddress;  // 0x0C
    std::uint32_t rawSize;         // 0x10
    std::uint32_t rawOffset;       // 0x14
    std::uint8_t unused[16];       // 0x18  relocations, line numbers, characteristics
};
static_assert(sizeof(SectionHeader) == 40);

struct ImportDescriptor {
    std::uint32_t lookupTable;     // 0x00
    std::uint32_t timeDateStamp;   // 0x04
    std::uint32_t forwarderChain;  // 0x08
    std::uint32_t name;            // 0x0C  the DLL's name, NUL-terminated
    std::uint32_t addressTable;    // 0x10
};
static_assert(sizeof(ImportDescriptor) == 20);

// Resources: a tree of directories three levels deep (type, name, language),
// whose entries point at subdirectories (high bit set) or at a data entry,
// by their offset in the resource table.
struct ResourceDirectory {
    std::uint8_t stamps[12];   // 0x00  characteristics, time, version
    std::uint16_t namedCount;  // 0x0C  entries named by a string, first
    std::uint16_t idCount;     // 0x0E  entries named by a number
};
static_assert(sizeof(ResourceDirectory) == 16);

struct ResourceEntry {
    std::uint32_t name;    // 0x00  a number, or a string's offset with the high bit set
    std::uint32_t target;  // 0x04  a subdirectory with the high bit set, else a data entry
};
static_assert(sizeof(ResourceEntry) == 8);

struct ResourceData {
    std::uint32_t rva;       // 0x00  an address in the image, not an offset in the table
    std::uint32_t size;      // 0x04
    std::uint32_t codePage;  // 0x08
    std::uint32_t reserved;  // 0x0C
};
static_assert(sizeof(ResourceData) == 16);

// One block of a version resource; its UTF-16 key follows, then (each
// 4-byte aligned) its value and its child blocks.
struct VersionBlockHeader {
    std::uint16_t length;       // 0x00  the whole block's
    std::uint16_t valueLength;  // 0x02  in bytes, or in UTF-16 units for text
    std::uint16_t type;         // 0x04  1: the value is text
};
static_assert(sizeof(VersionBlockHeader) == 6);

// VS_FIXEDFILEINFO, the root block's value.
struct FixedFileInfo {
    std::uint32_t signature;    // 0x00  0xFEEF04BD
    std::uint8_t versions[28];  // 0x04  structure, file and product versions, flags
    std::uint32_t os;           // 0x20
    std::uint32_t fileType;     // 0x24  1 a program, 2 a DLL
    std::uint8_t rest[12];      // 0x28  subtype, date
};
static_assert(sizeof(FixedFileInfo) == 52);
#pragma pack(pop)

constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::uint32_t kImportTableIndex = 1;
constexpr std::uint32_t kResourceTableIndex = 2;
constexpr std::uint32_t kMaxTables = 16;
constexpr std::uint32_t kMaxImports = 4096;
constexpr std::uint32_t kMaxNameLength = 512;
constexpr std::uint32_t kVersionResourceType = 16;
constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
// A version resource's root block gives its length in 16 bits.
constexpr std::uint32_t kMaxVersionBytes = 0xFFFF;
constexpr std::uint32_t kMaxSections = 0xFFFF;
constexpr std::uint32_t kMaxDirectoryEntries = 2 * 0xFFFF;

template <typename Record>
bool RecordAt(std::string_view bytes, std::uint64_t offset, Record& record) {
    if (offset > bytes.size() || sizeof record > bytes.size() - offset) {
        return false;
    }
    std::memcpy(&record, bytes.data() + offset, sizeof record);
    return true;
}

template <typename Record>
bool ReadRecord(const FileParts& file, std::uint64_t offset, Record& record) {
    std::string bytes;
    return file.read(offset, sizeof record, bytes) && RecordAt(bytes, 0, record);
}

std::uint16_t HalfAt(std::string_view bytes, std::uint64_t offset) {
    std::uint16_t half = 0;
    RecordAt(bytes, offset, half);
    return half;
}

std::uint64_t AlignedTo4(std::uint64_t at) { return (at + 3) & ~std::uint64_t{3}; }

// What the loader maps of a section: VirtualSize bytes, or the raw size when
// that is 0; it fills what the file doesn't hold with zeros.
std::uint64_t MappedSize(const PeSection& section) {
    return section.virtualSize != 0 ? section.virtualSize : section.rawSize;
}

// The section that maps rva, or none. Sections don't overlap in an image
// Windows loads, so the one that may hold rva is the last to start at or
// below it.
const PeSection* SectionHolding(const PeImage& image, std::uint64_t rva) {
    const auto after = std::upper_bound(
        image.byAddress.begin(), image.byAddress.end(), rva,
        [&](std::uint64_t at, std::uint32_t i) { return at < image.sections[i].virtualAddress; });
    if (after == image.byAddress.begin()) {
        return nullptr;
    }
    const PeSection& section = image.sections[*(after - 1)];
    return rva - section.virtualAddress < MappedSize(section) ? &section : nullptr;
}

// The bytes the file holds from rva on, within its section (or the
// headers): at most max of them, none when rva isn't in the file.
bool FileSpanAt(const PeImage& image, const FileParts& file, std::uint64_t rva, std::uint64_t max,
                std::string& bytes) {
    std::uint64_t offset = 0;
    if (FileOffsetOf(image, rva, 1, offset) != PePlace::InFile || offset >= file.size) {
        return false;
    }
    std::uint64_t end = std::min<std::uint64_t>(file.size, image.sizeOfHeaders);
    if (const PeSection* section = SectionHolding(image, rva)) {
        end = std::min<std::uint64_t>(
            file.size, std::uint64_t{section->rawOffset} +
                           std::min<std::uint64_t>(section->rawSize, MappedSize(*section)));
    }
    const std::uint64_t count = std::min(max, end - offset);
    return file.read(offset, static_cast<std::size_t>(count), bytes);
}

// size bytes at rva, or false when the file doesn't hold them all.
bool BytesAt(const PeImage& image, const FileParts& file, std::uint64_t rva, std::uint32_t size,
             std::string& bytes) {
    std::uint64_t offset = 0;
    return FileOffsetOf(image, rva, size, offset) == PePlace::InFile &&
           file.read(offset, size, bytes);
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

struct VersionBlock {
    std::string key;
    std::string_view value;
    std::string_view children;
};

// The block at `at` within data, moving `at` past it; false when none is there.
bool NextBlock(std::string_view data, std::uint64_t& at, VersionBlock& block) {
    VersionBlockHeader header{};
    if (!RecordAt(data, at, header) || header.length < sizeof header ||
        at + header.length > data.size()) {
        return false;
    }
    const std::string_view whole = data.substr(at, header.length);
    at = AlignedTo4(at + header.length);
    const bool text = header.type == 1;
    std::uint64_t keyEnd = sizeof header;
    while (keyEnd + 2 <= whole.size() && HalfAt(whole, keyEnd) != 0) {
        keyEnd += 2;
    }
    block.key = Utf8FromUtf16(whole.substr(sizeof header, keyEnd - sizeof header));
    const std::uint64_t valueStart = std::min<std::uint64_t>(AlignedTo4(keyEnd + 2), whole.size());
    const std::uint64_t valueBytes =
        std::min<std::uint64_t>(text ? std::uint64_t{header.valueLength} * 2 : header.valueLength,
                                whole.size() - valueStart);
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

// The entries of the resource directory at `directory`, an offset into the
// resource table; false when the file doesn't hold it within the table.
bool ReadDirectory(const PeImage& image, const FileParts& file, std::uint64_t directory,
                   std::vector<ResourceEntry>& entries) {
    const PeTable& table = image.resources;
    ResourceDirectory header{};
    std::string bytes;
    if (directory + sizeof header > table.size ||
        !BytesAt(image, file, table.rva + directory, sizeof header, bytes) ||
        !RecordAt(bytes, 0, header)) {
        return false;
    }
    const std::uint64_t count = std::uint64_t{header.namedCount} + header.idCount;
    const std::uint64_t first = directory + sizeof header;
    const std::uint64_t size =
        std::min<std::uint64_t>(count, kMaxDirectoryEntries) * sizeof(ResourceEntry);
    if (first + size > table.size ||
        !BytesAt(image, file, table.rva + first, static_cast<std::uint32_t>(size), bytes)) {
        return false;
    }
    entries.resize(size / sizeof(ResourceEntry));
    if (size > 0) {
        std::memcpy(entries.data(), bytes.data(), size);
    }
    return true;
}

// The target of the first entry of the directory whose id is id, or of any
// entry when id is 0.
bool EntryOf(const PeImage& image, const FileParts& file, std::uint64_t directory, std::uint32_t id,
             std::uint32_t& target) {
    std::vector<ResourceEntry> entries;
    if (!ReadDirectory(image, file, directory, entries)) {
        return false;
    }
    for (const ResourceEntry& entry : entries) {
        if (id == 0 || ((entry.name & kHighBit) == 0 && entry.name == id)) {
            target = entry.target;
            return true;
        }
    }
    return false;
}

// The import table's DLL names; false when a part of it the headers name
// isn't in the file, or it lists no DLL.
bool ReadImports(const PeImage& image, const FileParts& file, std::vector<std::string>& dlls) {
    std::string table;
    if (!FileSpanAt(image, file, image.imports.rva, kMaxImports * sizeof(ImportDescriptor),
                    table)) {
        return false;
    }
    bool whole = false;
    std::string name;
    ImportDescriptor descriptor{};
    // The table ends in a descriptor of zeros; one cut short ends it too.
    for (std::uint64_t at = 0; RecordAt(table, at, descriptor); at += sizeof descriptor) {
        const ImportDescriptor none{};
        if (std::memcmp(&descriptor, &none, sizeof none) == 0) {
            whole = true;
            break;
        }
        const std::size_t end = FileSpanAt(image, file, descriptor.name, kMaxNameLength, name)
                                    ? name.find('\0')
                                    : std::string::npos;
        if (end == std::string::npos || end == 0) {
            return false;
        }
        dlls.push_back(name.substr(0, end));
    }
    return whole && !dlls.empty();
}

}  // namespace

const std::uint64_t kMaxPeBytesRead =
    sizeof(DosHeader) + sizeof(FileHeader) + sizeof(OptionalHeader64) +
    kMaxTables * sizeof(DataDirectory) + kMaxSections * sizeof(SectionHeader) +
    kMaxImports * (sizeof(ImportDescriptor) + kMaxNameLength) +
    3 * (sizeof(ResourceDirectory) + kMaxDirectoryEntries * sizeof(ResourceEntry)) +
    sizeof(ResourceData) + kMaxVersionBytes;

std::uint32_t WordAt(std::string_view bytes, std::uint64_t offset) {
    std::uint32_t word = 0;
    RecordAt(bytes, offset, word);
    return word;
}

bool ReadPeHeaders(const FileParts& file, PeImage& image, std::string& whyNot) {
    DosHeader dos{};
    if (!ReadRecord(file, 0, dos) || std::memcmp(dos.magic, "MZ", 2) != 0) {
        whyNot = "not a Windows program (no MZ header)";
        return false;
    }
    FileHeader header{};
    if (!ReadRecord(file, dos.newHeader, header) ||
        std::memcmp(header.signature, "PE\0\0", 4) != 0) {
        whyNot = "not a Windows program (no PE header)";
        return false;
    }
    image.fileSize = file.size;
    image.machine = header.machine;
    image.characteristics = header.characteristics;
    const std::uint64_t optional = std::uint64_t{dos.newHeader} + sizeof header;
    const std::uint64_t sectionTable = optional + header.optionalHeaderSize;
    const std::uint64_t tableBytes = std::uint64_t{header.sectionCount} * sizeof(SectionHeader);
    if (sectionTable + tableBytes > file.size) {
        whyNot = "the file ends inside its headers";
        return false;
    }
    std::uint16_t magic = 0;
    ReadRecord(file, optional, magic);
    if (magic != kMagicPe32 && magic != kMagicPe32Plus) {
        whyNot = "its headers are of no kind we know";
        return false;
    }
    image.pe32Plus = magic == kMagicPe32Plus;
    std::uint32_t tableCount = 0;
    std::uint64_t tablesAt = 0;
    const auto readLayout = [&](auto layout) {
        if (optional + sizeof layout > sectionTable || !ReadRecord(file, optional, layout)) {
            return false;
        }
        image.imageBase = layout.imageBase;
        image.sizeOfHeaders = layout.sizeOfHeaders;
        tableCount = layout.tableCount;
        tablesAt = optional + sizeof layout;
        return true;
    };
    if (!(image.pe32Plus ? readLayout(OptionalHeader64{}) : readLayout(OptionalHeader32{}))) {
        whyNot = "its headers are cut short";
        return false;
    }
    const std::uint64_t tables = std::min<std::uint64_t>(
        std::min<std::uint64_t>(tableCount, kMaxTables), (sectionTable - tablesAt) / 8);
    std::string bytes;
    DataDirectory directories[kMaxTables] = {};
    if (tables > 0 && file.read(tablesAt, tables * sizeof(DataDirectory), bytes)) {
        std::memcpy(directories, bytes.data(), bytes.size());
    }
    image.imports = {directories[kImportTableIndex].rva, directories[kImportTableIndex].size};
    image.resources = {directories[kResourceTableIndex].rva, directories[kResourceTableIndex].size};
    image.sections.clear();
    image.byAddress.clear();
    if (tableBytes > 0 && !file.read(sectionTable, tableBytes, bytes)) {
        whyNot = "its headers can't be read";
        return false;
    }
    for (std::uint32_t i = 0; i < header.sectionCount; ++i) {
        SectionHeader section{};
        RecordAt(bytes, std::uint64_t{i} * sizeof section, section);
        image.sections.push_back(PeSection{section.virtualAddress, section.virtualSize,
                                           section.rawOffset, section.rawSize});
        // A section that maps nothing holds no address.
        if (MappedSize(image.sections.back()) != 0) {
            image.byAddress.push_back(i);
        }
    }
    std::stable_sort(image.byAddress.begin(), image.byAddress.end(),
                     [&](std::uint32_t a, std::uint32_t b) {
                         return image.sections[a].virtualAddress < image.sections[b].virtualAddress;
                     });
    return true;
}

PePlace FileOffsetOf(const PeImage& image, std::uint64_t rva, std::uint32_t size,
                     std::uint64_t& offset) {
    if (const PeSection* section = SectionHolding(image, rva)) {
        const std::uint64_t into = rva - section->virtualAddress;
        if (into + size > section->rawSize || into + size > MappedSize(*section)) {
            return PePlace::NoFileData;
        }
        offset = section->rawOffset + into;
        return PePlace::InFile;
    }
    if (rva + size <= image.sizeOfHeaders) {
        offset = rva;  // the headers are mapped as they are in the file
        return PePlace::InFile;
    }
    return PePlace::OutsideSections;
}

std::vector<std::string> ImportedDlls(const PeImage& image, const FileParts& file) {
    std::vector<std::string> dlls;
    if (image.imports.rva != 0) {
        ReadImports(image, file, dlls);
    }
    return dlls;
}

VersionResource ReadVersionResource(const PeImage& image, const FileParts& file) {
    VersionResource resource;
    if (image.resources.rva == 0 || image.resources.size == 0) {
        return resource;
    }
    // Type, then any name, then any language; the last entry leads to data.
    std::uint32_t byType = 0;
    std::uint32_t byName = 0;
    std::uint32_t byLanguage = 0;
    if (!EntryOf(image, file, 0, kVersionResourceType, byType) || (byType & kHighBit) == 0 ||
        !EntryOf(image, file, byType & ~kHighBit, 0, byName) || (byName & kHighBit) == 0 ||
        !EntryOf(image, file, byName & ~kHighBit, 0, byLanguage) || (byLanguage & kHighBit) != 0) {
        return resource;
    }
    ResourceData entry{};
    std::string bytes;
    if (std::uint64_t{byLanguage} + sizeof entry > image.resources.size ||
        !BytesAt(image, file, std::uint64_t{image.resources.rva} + byLanguage, sizeof entry,
                 bytes) ||
        !RecordAt(bytes, 0, entry) ||
        !BytesAt(image, file, entry.rva, std::min(entry.size, kMaxVersionBytes), bytes)) {
        return resource;
    }
    std::uint64_t at = 0;
    VersionBlock root;
    if (!NextBlock(bytes, at, root) || root.key != "VS_VERSION_INFO") {
        return resource;
    }
    resource.found = true;
    FixedFileInfo fixed{};
    if (RecordAt(root.value, 0, fixed) && fixed.signature == kFixedInfoSignature) {
        resource.fileType = fixed.fileType;
    }
    ReadStrings(root.children, 0, resource);
    return resource;
}

std::string WhyDamaged(const PeImage& image, const FileParts& file) {
    std::uint64_t needed = image.sizeOfHeaders;
    for (const PeSection& section : image.sections) {
        if (section.rawSize != 0) {
            needed = std::max(needed, std::uint64_t{section.rawOffset} + section.rawSize);
        }
    }
    if (needed > image.fileSize) {
        return "the file is " + SizeText(image.fileSize) + " and ends " +
               SizeText(needed - image.fileSize) + " before the end of its data";
    }
    for (std::size_t i = 1; i < image.byAddress.size(); ++i) {
        const PeSection& before = image.sections[image.byAddress[i - 1]];
        if (image.sections[image.byAddress[i]].virtualAddress <
            std::uint64_t{before.virtualAddress} + MappedSize(before)) {
            return "its sections overlap";
        }
    }
    std::vector<std::string> dlls;
    if (image.imports.rva != 0 && !ReadImports(image, file, dlls)) {
        return "its import table is missing or broken";
    }
    std::vector<ResourceEntry> entries;
    if (image.resources.rva != 0 && image.resources.size != 0 &&
        (!ReadDirectory(image, file, 0, entries) || entries.empty())) {
        return "its resource table is missing or broken";
    }
    return "";
}

}  // namespace check
