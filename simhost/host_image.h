#pragma once
// The part of the simulated host's own executable image that stands where the
// game's code and data live. The linker puts the .init section first in
// .text, at 0x401000, and this one reaches past 0xCA0000, so every address the
// plug-in knows lies inside our image, as in the game.
#include <cstdint>

namespace simhost {

inline constexpr std::uintptr_t kImageStart = 0x401000;
inline constexpr std::uintptr_t kImageEnd = 0xCA0000;

// What a call into the game's code left behind: the 64-bit result (eax:edx),
// a float result when one was asked for (st0), the registers a caller
// relies on, which the call loaded with known values beforehand, and how far
// the stack pointer ended up from where it was before the call (0 when the
// code popped exactly what it pushed).
struct HostCallOutcome {
    std::uint32_t eax;
    std::uint32_t edx;
    std::uint32_t ebx;
    std::uint32_t esi;
    std::uint32_t edi;
    std::uint32_t ebp;
    double st0;
    std::int32_t espShift;
};

inline constexpr std::uint32_t kCalleeSavedEbx = 0xB0B0B0B0;
inline constexpr std::uint32_t kCalleeSavedEsi = 0x51515151;
inline constexpr std::uint32_t kCalleeSavedEdi = 0xD1D1D1D1;
inline constexpr std::uint32_t kCalleeSavedEbp = 0xEBEBEBEB;

// The callee-saved registers came back with their values and the stack
// pointer where it was.
inline bool CallerStateIntact(const HostCallOutcome& outcome) {
    return outcome.ebx == kCalleeSavedEbx && outcome.esi == kCalleeSavedEsi &&
           outcome.edi == kCalleeSavedEdi && outcome.ebp == kCalleeSavedEbp &&
           outcome.espShift == 0;
}

}  // namespace simhost

extern "C" {
extern const unsigned char lumoraHostImage[];
// Calls the game code at address as the game would, with the callee-saved
// registers loaded as above. floatResult: the code returns a double in st0.
// The code may execute this again from inside itself; each execution keeps
// its own outcome.
void __cdecl SimExecuteHostCode(std::uint32_t address, simhost::HostCallOutcome* outcome,
                                int floatResult);
}
