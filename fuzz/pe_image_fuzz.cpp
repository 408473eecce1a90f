// Any bytes as a PE file, as lumora-check meets the files of a game folder:
// the headers, the address mapping, the imports, the version resource and
// the damage check. Whatever the bytes say, each question reads no more than
// the bound of one file, an address maps to the file only where a section
// (or the headers) holds it, import names are whole names, and a file taken
// for whole holds every section's data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check/pe_image.h"
#include "check/text_format.h"
#include "fuzz_check.h"

namespace {

using namespace check;

// The file read in parts, counting the bytes each question reads.
struct CountedFile {
    explicit CountedFile(std::string_view bytes) : memory(MemoryParts(bytes)) {
        parts.size = memory.size;
        parts.read = [this](std::uint64_t offset, std::size_t size, std::string& out) {
            read += size;
            return memory.read(offset, size, out);
        };
    }
    CountedFile(const CountedFile&) = delete;
    CountedFile& operator=(const CountedFile&) = delete;

    void CheckBound(const char* question) {
        FUZZ_CHECK(read <= kMaxPeBytesRead, "%s read %llu bytes, more than the bound %llu",
                   question, static_cast<unsigned long long>(read),
                   static_cast<unsigned long long>(kMaxPeBytesRead));
        read = 0;
    }

    FileParts memory;
    FileParts parts;
    std::uint64_t read = 0;
};

// The mapping by walking every section, as the loader describes it.
bool HeldBySomeSection(const PeImage& image, std::uint64_t rva, std::uint32_t size,
                       std::uint64_t offset) {
    for (const PeSection& section : image.sections) {
        const std::uint64_t mapped =
            section.virtualSize != 0 ? section.virtualSize : section.rawSize;
        if (rva >= section.virtualAddress && rva + size <= section.virtualAddress + mapped &&
            rva + size <= std::uint64_t{section.virtualAddress} + section.rawSize &&
            offset == section.rawOffset + (rva - section.virtualAddress)) {
            return true;
        }
    }
    return offset == rva && rva + size <= image.sizeOfHeaders;
}

void CheckMapping(const PeImage& image, std::uint64_t rva) {
    std::uint64_t offset = 0;
    if (FileOffsetOf(image, rva, 4, offset) == PePlace::InFile) {
        FUZZ_CHECK(HeldBySomeSection(image, rva, 4, offset),
                   "rva 0x%llx maps to offset 0x%llx, which no section holds there",
                   static_cast<unsigned long long>(rva), static_cast<unsigned long long>(offset));
    }
}

bool IsUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = CharLength(text, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CountedFile file(bytes);
    PeImage image;
    std::string whyNot;
    const bool headers = ReadPeHeaders(file.parts, image, whyNot);
    file.CheckBound("ReadPeHeaders");
    if (!headers) {
        FUZZ_CHECK(!whyNot.empty(), "headers refused without a reason");
        return 0;
    }

    for (const std::uint64_t rva :
         {std::uint64_t{0x1000}, std::uint64_t{image.imports.rva},
          std::uint64_t{image.resources.rva}, std::uint64_t{image.sizeOfHeaders} - 2}) {
        CheckMapping(image, rva);
    }
    for (const PeSection& section : image.sections) {
        CheckMapping(image, section.virtualAddress);
        CheckMapping(image, std::uint64_t{section.virtualAddress} + section.rawSize - 2);
    }

    const std::vector<std::string> dlls = ImportedDlls(image, file.parts);
    file.CheckBound("ImportedDlls");
    FUZZ_CHECK(dlls.size() <= 4096, "%zu imports", dlls.size());
    for (const std::string& dll : dlls) {
        FUZZ_CHECK(!dll.empty() && dll.size() < 512 && dll.find('\0') == std::string::npos,
                   "an import name of %zu bytes", dll.size());
    }

    const VersionResource resource = ReadVersionResource(image, file.parts);
    file.CheckBound("ReadVersionResource");
    for (const auto& [name, value] : resource.strings) {
        FUZZ_CHECK(IsUtf8(name) && IsUtf8(value), "a version string that isn't UTF-8");
    }

    const std::string damage = WhyDamaged(image, file.parts);
    file.CheckBound("WhyDamaged");
    if (damage.empty()) {
        for (const PeSection& section : image.sections) {
            FUZZ_CHECK(
                std::uint64_t{section.rawOffset} + section.rawSize <= size || section.rawSize == 0,
                "a whole file whose section data runs past its end");
        }
    }
    return 0;
}
