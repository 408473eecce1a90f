#pragma once
// Where the plug-in finds the game: the addresses of its code, routines and
// data cells, and the fields of its records. The host lays itself out by
// these (host_process) and writes its world into records of this shape
// (scene).
#include <cstdint>

namespace simhost {

// The game's facts, written here a second time on purpose: the host is an
// independent witness of the plug-in's own copy (src/game/game_facts.h), so a
// wrong address there must not be agreed with here. Keep them apart.
//
// Addresses in the game.
inline constexpr std::uintptr_t kBuildWordAddress = 0x401000;
inline constexpr std::uintptr_t kFrameCallSite = 0x53E293;
inline constexpr std::uintptr_t kPatchCallSite = 0x748CFB;
inline constexpr std::uintptr_t kPatchedByte = 0x53E1EC;
inline constexpr std::uintptr_t kFindPlayerPed = 0x56E210;
inline constexpr std::uintptr_t kWorldToScreen = 0x70CE30;
inline constexpr std::uintptr_t kDeviceCell = 0xC97C28;
inline constexpr std::uintptr_t kClockCell = 0xB7CB84;
inline constexpr std::uintptr_t kCameraObject = 0xB6F028;
inline constexpr std::uintptr_t kVehiclePoolCell = 0xB74494;

// The byte at 0x53E1EC before the plug-in patches it: a short conditional
// jump (jnz), which the patch turns into an unconditional one.
inline constexpr std::uint8_t kOriginalPatchedByte = 0x75;

// Record fields the plug-in reads.
inline constexpr std::uint32_t kEntityPosition = 0x04;
inline constexpr std::uint32_t kEntityMatrix = 0x14;
inline constexpr std::uint32_t kMatrixPosition = 0x30;
inline constexpr std::uint32_t kPedHealth = 0x540;
inline constexpr std::uint32_t kPedArmour = 0x548;
inline constexpr std::uint32_t kPedVehicle = 0x58C;
inline constexpr std::uint32_t kPedTarget = 0x79C;
inline constexpr std::uint32_t kVehicleHealth = 0x4C0;
inline constexpr std::uint32_t kPedRecordSize = 0x800;
inline constexpr std::uint32_t kVehicleRecordStride = 0xA18;
inline constexpr std::uint32_t kMatrixSize = 0x40;

}  // namespace simhost
