#pragma once
// Rewriting the game's code in place, and the x86 call instruction the hooks
// decode and encode. Every rel32 sum and difference is written here once.
#include <cstddef>
#include <cstdint>

namespace lumora {

#pragma pack(push, 1)
struct CallRel32 {
    std::uint8_t opcode;  // E8    call rel32
    std::int32_t rel32;   //       target - address of the next instruction
};
#pragma pack(pop)
static_assert(sizeof(CallRel32) == 5);

inline constexpr std::uint8_t kCallRel32Opcode = 0xE8;

// A rel32 branch counts from the end of its own instruction: the target is
// the address of the next instruction plus rel32, modulo 2^32.
constexpr std::uint32_t Rel32Target(std::uint32_t nextInstruction, std::int32_t rel32) {
    return nextInstruction + static_cast<std::uint32_t>(rel32);
}
constexpr std::int32_t Rel32Displacement(std::uint32_t nextInstruction, std::uint32_t target) {
    return static_cast<std::int32_t>(target - nextInstruction);
}

// The call instruction placed at address that reaches target.
constexpr CallRel32 EncodeCall(std::uint32_t address, std::uint32_t target) {
    return CallRel32{
        kCallRel32Opcode,
        Rel32Displacement(address + static_cast<std::uint32_t>(sizeof(CallRel32)), target)};
}

// The target of the call instruction found at address; false when the bytes
// are not E8 rel32.
bool DecodeCall(const CallRel32& call, std::uint32_t address, std::uint32_t& target);

// Overwrites size bytes of code at address with bytes. It checks what is
// there first: the whole range must be readable and, when expected is given,
// hold exactly those size bytes. Then it opens the range for writing, writes,
// gives the range its old protection back and flushes the instruction cache.
// False, with nothing written, when a check fails or the protection can't be
// changed.
bool PatchCode(std::uintptr_t address, const void* bytes, std::size_t size,
               const void* expected = nullptr);

}  // namespace lumora
