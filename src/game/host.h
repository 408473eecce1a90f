#pragma once
// Everything the overlay takes from the game, GTA-SA 1.0, at the addresses and
// offsets of game_facts.h.
//
// The game's records are only ever read, through those offsets, and are
// never kept beyond a frame except as identities (their addresses). Pointers
// inside the game's records are 32-bit, so they are read as HostAddress.
//
// The cells and routines the overlay uses sit at fixed addresses in the game;
// HostLayout gathers them so that the native tests can stand in records and
// routines of their own, laid out with the same offsets.
#include <cstdint>
#include <cstring>

#include "base/common.h"
#include "game/game_facts.h"
#include "platform/d3d.h"

#if defined(_WIN32)
#define LUMORA_HOST_CDECL __cdecl
#else
#define LUMORA_HOST_CDECL
#endif

namespace lumora {

// The game's records, handled only through pointers. A Ped or a Vehicle is an
// Entity; the empty bases make that conversion free.
struct Entity {};
struct Ped : Entity {};
struct Vehicle : Entity {};
struct VehiclePool {};

using HostAddress = std::uint32_t;

// Routines of the game: plain functions, arguments on the stack, removed by the caller.
using FindPlayerPedRoutine = Ped*(LUMORA_HOST_CDECL*)(std::int32_t playerIndex);
using WorldToScreenRoutine = std::uint8_t(LUMORA_HOST_CDECL*)(Vec3* world, Vec3* screen,
                                                              float* outW, float* outH);

struct HostLayout {
    std::uintptr_t deviceCell;       // holds the IDirect3DDevice9*, may be null
    std::uintptr_t clockCell;        // unsigned 32-bit milliseconds
    std::uintptr_t cameraObject;     // positioned like an Entity
    std::uintptr_t vehiclePoolCell;  // holds the VehiclePool's HostAddress, may be 0
    std::uintptr_t findPlayerPed;    // FindPlayerPedRoutine
    std::uintptr_t worldToScreen;    // WorldToScreenRoutine
};

inline constexpr HostLayout kGtaSa10Layout = {
    kDeviceCell, kClockCell, kCameraObject, kVehiclePoolCell, kFindPlayerPed, kWorldToScreen,
};

// The layout in use: the game's, unless a test put its own in place.
const HostLayout& ActiveHostLayout();
void UseHostLayout(const HostLayout& layout);

// Reads a field of type T at byte offset from a record's start.
template <typename T>
T ReadHostField(const void* record, std::uint32_t offset) {
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}

template <typename T>
T* HostPointer(HostAddress address) {
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(address));
}

IDirect3DDevice9* GetHostDevice();
std::uint32_t GetHostTimeMs();
Ped* GetPlayerPed();
Entity* GetPlayerTarget();  // null without a player or a target
const Entity* GetCameraObject();
Vec3 GetEntityPosition(const Entity* entity);

// The game's world-to-screen routine: true when it accepts the point.
bool HostWorldToScreen(Vec3& world, Vec3& screen, float& outW, float& outH);

float PedHealth(const Ped* ped);
float PedArmour(const Ped* ped);
Vehicle* PedVehicle(const Ped* ped);
float VehicleHealth(const Vehicle* vehicle);

VehiclePool* GetVehiclePool();
Vehicle* PoolFirstVehicle(const VehiclePool* pool);  // null when the pool has no array
const std::uint8_t* PoolSlotFlags(const VehiclePool* pool);
std::int32_t PoolSlotCount(const VehiclePool* pool);

}  // namespace lumora
