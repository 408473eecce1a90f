#pragma once
// What the plug-in knows of the game, GTA-SA 1.0 (loaded at 0x400000), in one
// place: the word that tells its build, the two call sites it hooks, the byte
// it patches, the cells and routines it reads or calls, and the layout of the
// records it reads. The simulated host keeps a copy of its own on purpose.
#include <cstdint>

namespace lumora {

// The build: the word at 0x401000 of the two builds of the 1.0 executable.
inline constexpr std::uintptr_t kHostBuildWordAddress = 0x401000;
inline constexpr std::uint32_t kHostBuildWords[] = {0x53EC8B55, 0x16197BE9};

constexpr bool IsSupportedHostBuildWord(std::uint32_t word) {
    for (const std::uint32_t known : kHostBuildWords) {
        if (word == known) {
            return true;
        }
    }
    return false;
}

// The call instructions (E8 rel32) the plug-in hooks: once per rendered
// frame, and the call after which it patches its byte.
inline constexpr std::uintptr_t kFrameCallSite = 0x53E293;
inline constexpr std::uintptr_t kPatchCallSite = 0x748CFB;

// The patch: a short jump (0xEB) over a conditional one at 0x53E1EC.
inline constexpr std::uintptr_t kHostPatchAddress = 0x53E1EC;
inline constexpr std::uint8_t kHostPatchByte = 0xEB;

// Cells and routines.
inline constexpr std::uintptr_t kDeviceCell = 0xC97C28;       // IDirect3DDevice9*, may be null
inline constexpr std::uintptr_t kClockCell = 0xB7CB84;        // unsigned 32-bit milliseconds
inline constexpr std::uintptr_t kCameraObject = 0xB6F028;     // positioned like an Entity
inline constexpr std::uintptr_t kVehiclePoolCell = 0xB74494;  // the pool's address, may be 0
inline constexpr std::uintptr_t kFindPlayerPed = 0x56E210;    // cdecl Ped* (int32 index)
inline constexpr std::uintptr_t kWorldToScreen = 0x70CE30;    // cdecl, see WorldToScreenRoutine

// Record fields. Pointers inside the game's records are 32-bit addresses.
inline constexpr std::uint32_t kEntityPositionOffset = 0x04;  // Vec3, used without a matrix
inline constexpr std::uint32_t kEntityMatrixOffset = 0x14;    // address of the matrix
inline constexpr std::uint32_t kMatrixPositionOffset = 0x30;  // Vec3 in the matrix
inline constexpr std::uint32_t kPedHealthOffset = 0x540;      // float
inline constexpr std::uint32_t kPedArmourOffset = 0x548;      // float
inline constexpr std::uint32_t kPedVehicleOffset = 0x58C;     // address of a Vehicle
inline constexpr std::uint32_t kPedTargetOffset = 0x79C;      // address of an Entity
inline constexpr std::uint32_t kVehicleHealthOffset = 0x4C0;  // float

// The vehicle pool.
inline constexpr std::uint32_t kPoolSlotsOffset = 0x0;  // address of the first Vehicle
inline constexpr std::uint32_t kPoolFlagsOffset = 0x4;  // address of one byte per slot
inline constexpr std::uint32_t kPoolCountOffset = 0x8;  // signed 32-bit
inline constexpr std::uint32_t kVehicleRecordStride = 0xA18;
inline constexpr std::uint8_t kPoolSlotEmptyBit = 0x80;

}  // namespace lumora
