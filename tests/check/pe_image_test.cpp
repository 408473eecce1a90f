// The checker's reader of PE files, on tiny files made here: addresses
// mapped to the file, the import table, the version resource, and files that
// are none or are cut short or spoilt, which must never be read past their end.
#include <gtest/gtest.h>

#include <algorithm>

#include "check/pe_image.h"
#include "check/tiny_pe.h"

namespace check::test {
namespace {

// Reads headers that are expected to be good. It returns a value, so it can't use ASSERT_TRUE,
// which needs a void function; after a failure the test goes on with whatever image holds.
PeImage Headers(const std::string& bytes) {
    PeImage image;
    std::string whyNot;
    EXPECT_TRUE(ReadPeHeaders(MemoryParts(bytes), image, whyNot)) << whyNot;
    return image;
}

TEST(PeImage, MapsAnAddressToItsWordInTheFile) {
    const std::string bytes = GameExecutable(0x53EC8B55);
    const PeImage image = Headers(bytes);
    EXPECT_EQ(image.machine, kPeMachineI386);
    EXPECT_EQ(image.imageBase, 0x400000u);
    std::uint64_t offset = 0;
    // The address is counted from the image base: 0x1000 is passed, not 0x401000. ASSERT stops the
    // test here, because without a valid offset the next line would look at the wrong bytes.
    ASSERT_EQ(FileOffsetOf(image, 0x1000, 4, offset), PePlace::InFile);
    EXPECT_EQ(WordAt(bytes, offset), 0x53EC8B55u);
}

struct PlaceCase {
    const char* name;
    // Where the four bytes asked for begin, counted from the image base.
    std::uint32_t rva;
    PePlace place;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class Place : public testing::TestWithParam<PlaceCase> {};

// One section of 0x800 bytes of which the file holds 0x200, at 0x2000.
TEST_P(Place, IsWhereTheLoaderPutsIt) {
    TinyPe pe;
    pe.sections.push_back({0x2000, 0x800, std::string(0x200, 'x')});
    const PeImage image = Headers(BuildPe(pe));
    std::uint64_t offset = 0;
    EXPECT_EQ(FileOffsetOf(image, GetParam().rva, 4, offset), GetParam().place);
}

// The file's part of the section ends at 0x2200 and the section itself at 0x2800. Four bytes from
// 0x21FC end exactly at 0x2200 and fit; from 0x21FE they would end at 0x2202, so they count as
// having no file data. 0x2400 is still within the section, while 0x2800 is the first address after
// it.
INSTANTIATE_TEST_SUITE_P(
    Check, Place,
    testing::Values(PlaceCase{"InTheHeaders", 0x40, PePlace::InFile},
                    PlaceCase{"BetweenHeadersAndSection", 0x1000, PePlace::OutsideSections},
                    PlaceCase{"InTheFilesPart", 0x2000, PePlace::InFile},
                    PlaceCase{"LastWordOfTheFilesPart", 0x21FC, PePlace::InFile},
                    PlaceCase{"StraddlingTheFilesPart", 0x21FE, PePlace::NoFileData},
                    PlaceCase{"PastTheFilesPart", 0x2400, PePlace::NoFileData},
                    PlaceCase{"PastTheSection", 0x2800, PePlace::OutsideSections}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

TEST(PeImage, ReadsTheImportsAndTheVersionResource) {
    const std::string bytes = PluginDll("1.2.3", {"KERNEL32.dll", "d3dx9_43.dll"});
    const PeImage image = Headers(bytes);
    EXPECT_EQ(ImportedDlls(image, MemoryParts(bytes)),
              (std::vector<std::string>{"KERNEL32.dll", "d3dx9_43.dll"}));
    EXPECT_EQ(WhyDamaged(image, MemoryParts(bytes)), "");
    const VersionResource resource = ReadVersionResource(image, MemoryParts(bytes));
    EXPECT_TRUE(resource.found);
    EXPECT_EQ(resource.fileType, 2u);
    // at() throws when the string is missing, which fails the test, where operator[] would need a
    // map it can change.
    EXPECT_EQ(resource.strings.at("FileVersion"), "1.2.3");
    EXPECT_EQ(resource.strings.at("OriginalFilename"), "Lumora.asi");
    EXPECT_EQ(resource.strings.size(), 6u);
}

TEST(PeImage, TellsWhyBytesAreNoPeFile) {
    std::string noSignature = GameExecutable(1);
    // The PE signature stands at 0x40 in these files.
    noSignature[0x40] = 'X';
    std::string farSignature = GameExecutable(1);
    // The word at 0x3C says where the PE signature is. This value points far beyond the end of the
    // tiny file, and the reason given must be the same as for a wrong signature.
    farSignature.replace(0x3C, 4, WordBytes(0xFFFFFF00));
    std::string unknownMagic = GameExecutable(1);
    // The optional header starts after the 4 bytes of the signature and the 20 of the file header:
    // 0x40 + 4 + 20 = 0x58. Its first two bytes tell the kind of image, and 0x107 is neither 0x10B
    // (32 bits) nor 0x20B (64 bits).
    unknownMagic.replace(0x58, 2, "\x07\x01");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "no MZ header"},
        {"MZ", "no MZ header"},
        {"[HealthBar]\nEnabled = 1\n", "no MZ header"},
        {noSignature, "no PE header"},
        {farSignature, "no PE header"},
        {unknownMagic, "of no kind we know"},
        {GameExecutable(1).substr(0, 0x100), "ends inside its headers"},
    };
    for (const auto& [bytes, reason] : cases) {
        PeImage image;
        std::string whyNot;
        EXPECT_FALSE(ReadPeHeaders(MemoryParts(bytes), image, whyNot)) << reason;
        EXPECT_NE(whyNot.find(reason), std::string::npos) << whyNot;
    }
}

// Whatever a file cut short or spoilt says, the reader stays inside it (the
// sanitizers watch every read), and what it reads is true or nothing.
TEST(PeImage, NeverReadsPastOrMakesUpWhatACutOrSpoiltFileSays) {
    const std::string whole = PluginDll("1.2.3");
    const std::vector<std::string> imports = {"KERNEL32.dll", "msvcrt.dll", "d3d9.dll",
                                              "d3dx9_43.dll"};
    // Tries every length from nothing to the whole file; the whole one shows that an uncut file is
    // not called damaged.
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        const std::string cut = whole.substr(0, size);
        const FileParts file = MemoryParts(cut);
        PeImage image;
        std::string whyNot;
        if (!ReadPeHeaders(file, image, whyNot)) {
            continue;
        }
        // Any cut into the sections' data is damage.
        EXPECT_EQ(WhyDamaged(image, file).empty(), size == whole.size()) << size;
        const std::vector<std::string> read = ImportedDlls(image, file);
        // Has to be an ASSERT: the loop below uses positions in read as positions in imports. What
        // is read must be the beginning of the true list, in order.
        ASSERT_LE(read.size(), imports.size()) << size;
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i], imports[i]) << size;
        }
        const VersionResource resource = ReadVersionResource(image, file);
        for (const auto& [name, value] : resource.strings) {
            if (name == "FileVersion") {
                // The string may be absent from a cut file, but not shortened: "1.2" would fail.
                EXPECT_EQ(value, "1.2.3") << size;
            }
        }
    }
    // Spoils one byte at a time. XOR with 0xFF flips all its bits, so the byte is sure to differ.
    // Results are not compared here, since a spoilt byte may rightly change them; the calls are
    // made for the reads they do.
    for (std::size_t at = 0; at < whole.size(); ++at) {
        std::string spoilt = whole;
        spoilt[at] = static_cast<char>(spoilt[at] ^ 0xFF);
        const FileParts file = MemoryParts(spoilt);
        PeImage image;
        std::string whyNot;
        if (ReadPeHeaders(file, image, whyNot)) {
            ImportedDlls(image, file);
            ReadVersionResource(image, file);
            WhyDamaged(image, file);
            std::uint64_t offset = 0;
            FileOffsetOf(image, 0x1000, 4, offset);
        }
    }
}

struct DamageCase {
    const char* name;
    std::string bytes;
    const char* why;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class Damage : public testing::TestWithParam<DamageCase> {};

TEST_P(Damage, IsToldWithWhatIsWrong) {
    const FileParts file = MemoryParts(GetParam().bytes);
    // The damage must leave the headers readable, or Headers fails the test before the reason is
    // compared.
    const PeImage image = Headers(GetParam().bytes);
    EXPECT_EQ(WhyDamaged(image, file), GetParam().why);
}

std::string HeadersThenZeros() {
    std::string bytes = PluginDll("1.2.3");
    // The first 0x200 bytes stay, so the headers still describe an import table whose bytes are
    // now zeros.
    std::fill(bytes.begin() + 0x200, bytes.end(), '\0');
    return bytes;
}

std::string OverlappingSections() {
    TinyPe pe;
    // This section covers 0x1000 up to 0x3000, and the next begins at 0x2000, inside it.
    pe.sections.push_back({0x1000, 0x2000, "a"});
    pe.sections.push_back({0x2000, 0x1000, "b"});
    return BuildPe(pe);
}

// CutShort keeps 0x500 = 1,280 bytes. The message says that as many are lacking, so the data of
// the whole file ends at 2,560.
INSTANTIATE_TEST_SUITE_P(
    Check, Damage,
    testing::Values(
        DamageCase{"CutShort", PluginDll("1.2.3").substr(0, 0x500),
                   "the file is 1,280 bytes and ends 1,280 bytes before the end of its data"},
        DamageCase{"HeadersThenZeros", HeadersThenZeros(), "its import table is missing or broken"},
        DamageCase{"OverlappingSections", OverlappingSections(), "its sections overlap"}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// What one file can cost is bounded and grows with the file, not with the
// product of its sections and its imports: 65,535 sections and 4,096
// imports with the longest names take one read of the section table and two
// reads for each import.
TEST(PeImage, ReadsACraftedFileInBoundedReads) {
    TinyPe pe;
    pe.dll = true;
    // Pushes 65,534 sections, one fewer than the 0xFFFF the image must show below. Each is 0x10
    // long and starts where the one before it ends, so none overlap.
    for (std::uint32_t i = 0; i < 0xFFFF - 1; ++i) {
        pe.sections.push_back({0x1000 + i * 0x10, 0x10, ""});
    }
    for (int i = 0; i < 4096; ++i) {
        // The number at the end makes each name different, and 501 to 504 characters long.
        pe.imports.push_back(std::string(500, 'a') + std::to_string(i));
    }
    const std::string bytes = BuildPe(pe);
    const FileParts memory = MemoryParts(bytes);
    std::uint64_t reads = 0;
    std::uint64_t read = 0;
    FileParts counted = memory;
    // Counts each call and the bytes it asks for, then passes it on. It must call memory.read, not
    // counted.read, which would call itself without end.
    counted.read = [&](std::uint64_t offset, std::size_t size, std::string& out) {
        ++reads;
        read += size;
        return memory.read(offset, size, out);
    };
    PeImage image;
    std::string whyNot;
    ASSERT_TRUE(ReadPeHeaders(counted, image, whyNot)) << whyNot;
    EXPECT_EQ(image.sections.size(), 0xFFFFu);
    EXPECT_EQ(ImportedDlls(image, counted).size(), 4096u);
    // At most 8,198 reads, for the headers and the imports together. A search of the section table
    // in the file for each import would go far beyond that.
    EXPECT_LE(reads, 5u + 1 + 2 * 4096);
    EXPECT_LE(read, kMaxPeBytesRead);
}

}  // namespace
}  // namespace check::test
