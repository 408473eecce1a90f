/*
 * Reads the game's state by copying bytes from raw addresses: cells and routines come from the
 * shared activeLayout, record fields from fixed offsets. The getters return record pointers, which
 * callers pass on to the field readers. Those read at once, so a null record must be ruled out
 * first.
 */
#include "game/host.h"

namespace lumora {
namespace {

// Constant-initialised, so it is right before any code of ours runs.
HostLayout activeLayout = kGtaSa10Layout;

// T sets how many bytes are copied, so it must match what the cell stores. memcpy asks nothing of
// the cell's alignment.
template <typename T>
T ReadCell(std::uintptr_t cell) {
    T value;
    std::memcpy(&value, reinterpret_cast<const void*>(cell), sizeof value);
    return value;
}

}  // namespace

// A reference to the live layout: a later UseHostLayout shows through it.
const HostLayout& ActiveHostLayout() { return activeLayout; }

void UseHostLayout(const HostLayout& layout) { activeLayout = layout; }

// Read at native pointer width, unlike the pool cell, which holds a 32-bit address even in a
// 64-bit build.
IDirect3DDevice9* GetHostDevice() { return ReadCell<IDirect3DDevice9*>(activeLayout.deviceCell); }

std::uint32_t GetHostTimeMs() { return ReadCell<std::uint32_t>(activeLayout.clockCell); }

Ped* GetPlayerPed() {
    const auto findPlayerPed = reinterpret_cast<FindPlayerPedRoutine>(activeLayout.findPlayerPed);
    return findPlayerPed(-1);
}

Entity* GetPlayerTarget() {
    const Ped* player = GetPlayerPed();
    if (player == nullptr) {
        return nullptr;
    }
    // A zero field becomes a null pointer, so no target and no player look the same to the caller.
    return HostPointer<Entity>(ReadHostField<HostAddress>(player, kPedTargetOffset));
}

const Entity* GetCameraObject() {
    return reinterpret_cast<const Entity*>(activeLayout.cameraObject);
}

Vec3 GetEntityPosition(const Entity* entity) {
    const HostAddress matrix = ReadHostField<HostAddress>(entity, kEntityMatrixOffset);
    // The matrix wins when there is one: with a matrix at 0x1000 the position is read at 0x1030,
    // not from the entity.
    if (matrix != 0) {
        return ReadHostField<Vec3>(HostPointer<const void>(matrix), kMatrixPositionOffset);
    }
    return ReadHostField<Vec3>(entity, kEntityPositionOffset);
}

bool HostWorldToScreen(Vec3& world, Vec3& screen, float& outW, float& outH) {
    const auto worldToScreen = reinterpret_cast<WorldToScreenRoutine>(activeLayout.worldToScreen);
    return worldToScreen(&world, &screen, &outW, &outH) != 0;
}

float PedHealth(const Ped* ped) { return ReadHostField<float>(ped, kPedHealthOffset); }

float PedArmour(const Ped* ped) { return ReadHostField<float>(ped, kPedArmourOffset); }

Vehicle* PedVehicle(const Ped* ped) {
    return HostPointer<Vehicle>(ReadHostField<HostAddress>(ped, kPedVehicleOffset));
}

float VehicleHealth(const Vehicle* vehicle) {
    return ReadHostField<float>(vehicle, kVehicleHealthOffset);
}

VehiclePool* GetVehiclePool() {
    return HostPointer<VehiclePool>(ReadCell<HostAddress>(activeLayout.vehiclePoolCell));
}

// Vehicle is an empty type here, so pointer arithmetic would step one byte. Slot i starts i *
// kVehicleRecordStride bytes after this address.
Vehicle* PoolFirstVehicle(const VehiclePool* pool) {
    return HostPointer<Vehicle>(ReadHostField<HostAddress>(pool, kPoolSlotsOffset));
}

const std::uint8_t* PoolSlotFlags(const VehiclePool* pool) {
    return HostPointer<const std::uint8_t>(ReadHostField<HostAddress>(pool, kPoolFlagsOffset));
}

std::int32_t PoolSlotCount(const VehiclePool* pool) {
    return ReadHostField<std::int32_t>(pool, kPoolCountOffset);
}

}  // namespace lumora
