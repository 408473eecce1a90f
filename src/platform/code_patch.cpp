/*
 * Decodes call targets and replaces code bytes in place, doing every check that can refuse before
 * the write.
 */
#include "platform/code_patch.h"

#include <cstring>

#include "platform/os.h"

namespace lumora {

bool DecodeCall(const CallRel32& call, std::uint32_t address, std::uint32_t& target) {
    if (call.opcode != kCallRel32Opcode) {
        return false;
    }
    // A call at 0x1000 with rel32 0x20 targets 0x1025, because the five instruction bytes count
    // too.
    target = Rel32Target(address + static_cast<std::uint32_t>(sizeof call), call.rel32);
    return true;
}

bool PatchCode(std::uintptr_t address, const void* bytes, std::size_t size, const void* expected) {
    if (!IsReadable(address, size)) {
        return false;
    }
    // Compared only after the readability check, since memcmp itself reads the range.
    if (expected != nullptr &&
        std::memcmp(reinterpret_cast<const void*>(address), expected, size) != 0) {
        return false;
    }
    std::uint32_t oldProtection = 0;
    if (!MakeWritable(address, size, oldProtection)) {
        return false;
    }
    std::memcpy(reinterpret_cast<void*>(address), bytes, size);
    RestoreProtection(address, size, oldProtection);
    FlushCode(address, size);
    return true;
}

}  // namespace lumora
