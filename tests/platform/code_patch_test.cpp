#include "platform/code_patch.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/os.h"

namespace lumora {
namespace {

// Five bytes of code read as a call instruction, as the hook reads its site.
CallRel32 CallInBytes(const std::uint8_t (&bytes)[5]) {
    CallRel32 call = {};
    std::memcpy(&call, bytes, sizeof call);
    return call;
}

TEST(CallRel32, EncodesAndDecodesTargetsCountedFromTheNextInstruction) {
    struct Case {
        const char* name;
        std::uint32_t address;
        std::uint32_t target;
        std::int32_t rel32;
    };
    const std::vector<Case> cases = {
        {"forward", 0x53E293, 0x53E293 + 5 + 0x10, 0x10},
        {"to the next instruction", 0x53E293, 0x53E298, 0},
        {"to itself", 0x53E293, 0x53E293, -5},
        {"backward, to the image start", 0x748CFB, 0x401000, 0x401000 - 0x748D00},
        {"forward across the top of memory", 0xFFFFFFF0, 0x10, 0x1B},
        {"backward across the bottom of memory", 0x10, 0xFFFFFFF0, -0x25},
    };
    for (const Case& c : cases) {
        const CallRel32 call = EncodeCall(c.address, c.target);
        EXPECT_EQ(call.opcode, kCallRel32Opcode) << c.name;
        const std::int32_t rel32 = call.rel32;  // packed: no reference to the field
        EXPECT_EQ(rel32, c.rel32) << c.name;
        std::uint32_t decoded = 0;
        ASSERT_TRUE(DecodeCall(call, c.address, decoded)) << c.name;
        EXPECT_EQ(decoded, c.target) << c.name;

        std::uint8_t bytes[5];
        std::memcpy(bytes, &call, sizeof bytes);
        decoded = 0;
        ASSERT_TRUE(DecodeCall(CallInBytes(bytes), c.address, decoded)) << c.name;
        EXPECT_EQ(decoded, c.target) << c.name;
    }
}

TEST(CallRel32, AnythingButE8IsNotACall) {
    for (const std::uint8_t opcode : {0xE9, 0xFF, 0x90, 0xC3, 0xEB}) {
        const std::uint8_t bytes[5] = {opcode, 0, 0, 0, 0};
        std::uint32_t target = 0xDEAD;
        EXPECT_FALSE(DecodeCall(CallInBytes(bytes), 0x53E293, target)) << int{opcode};
        EXPECT_EQ(target, 0xDEADu);
    }
}

// Two pages of "code": the first read and execute, filled with 0x75; the
// second unmapped, so that a range can run off the end of the code.
class CodePages : public testing::Test {
protected:
    void SetUp() override {
        pageSize_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* pages = mmap(nullptr, 2 * pageSize_, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(pages, MAP_FAILED);
        code_ = static_cast<std::uint8_t*>(pages);
        std::memset(code_, 0x75, pageSize_);
        ASSERT_EQ(munmap(code_ + pageSize_, pageSize_), 0);
        ASSERT_EQ(mprotect(code_, pageSize_, PROT_READ | PROT_EXEC), 0);
    }
    void TearDown() override { munmap(code_, pageSize_); }

    std::uintptr_t At(std::size_t offset) const {
        return reinterpret_cast<std::uintptr_t>(code_) + offset;
    }

    // The page's protection as PatchCode left it, read by opening it once more.
    std::uint32_t ProtectionNow() const {
        std::uint32_t protection = 0;
        EXPECT_TRUE(MakeWritable(At(0), 1, protection));
        RestoreProtection(At(0), 1, protection);
        return protection;
    }

    std::size_t pageSize_ = 0;
    std::uint8_t* code_ = nullptr;
};

TEST_F(CodePages, PatchCodeWritesOnlyOverWhatItExpects) {
    const std::uint8_t call[5] = {0xE8, 0x01, 0x02, 0x03, 0x04};
    const std::uint8_t found[5] = {0x75, 0x75, 0x75, 0x75, 0x75};
    const std::uint8_t other[5] = {0xE8, 0x75, 0x75, 0x75, 0x75};
    struct Case {
        const char* name;
        const std::uint8_t* expected;
        bool written;
    };
    const Case cases[] = {
        {"no expectation: any readable bytes", nullptr, true},
        {"the expected bytes are there", found, true},
        {"other bytes are there", other, false},
    };
    std::size_t offset = 0x100;
    for (const Case& c : cases) {
        EXPECT_EQ(PatchCode(At(offset), call, sizeof call, c.expected), c.written) << c.name;
        const std::uint8_t* now = code_ + offset;
        EXPECT_EQ(std::memcmp(now, c.written ? call : found, sizeof call), 0) << c.name;
        EXPECT_EQ(now[-1], 0x75) << c.name;
        EXPECT_EQ(now[sizeof call], 0x75) << c.name;
        EXPECT_EQ(ProtectionNow(), static_cast<std::uint32_t>(PROT_READ | PROT_EXEC)) << c.name;
        offset += 0x10;
    }
}

TEST_F(CodePages, PatchCodeLeavesUnreadableCodeAlone) {
    const std::uint8_t jump = 0xEB;
    const std::uint8_t call[5] = {0xE8, 0, 0, 0, 0};

    // Three bytes of code, then the unmapped page: not a byte is written.
    EXPECT_FALSE(PatchCode(At(pageSize_ - 3), call, sizeof call));
    EXPECT_EQ(code_[pageSize_ - 3], 0x75);
    EXPECT_EQ(ProtectionNow(), static_cast<std::uint32_t>(PROT_READ | PROT_EXEC));

    // Nothing mapped at all: no fault, nothing mapped afterwards.
    EXPECT_FALSE(PatchCode(At(pageSize_ + 0x10), &jump, 1));
    EXPECT_FALSE(IsReadable(At(pageSize_ + 0x10), 1));

    // A page that can't be read stays that way, and unchanged.
    ASSERT_EQ(mprotect(code_, pageSize_, PROT_NONE), 0);
    EXPECT_FALSE(PatchCode(At(0x1EC), &jump, 1));
    EXPECT_FALSE(IsReadable(At(0x1EC), 1));
    ASSERT_EQ(mprotect(code_, pageSize_, PROT_READ), 0);
    EXPECT_EQ(code_[0x1EC], 0x75);
}

}  // namespace
}  // namespace lumora
