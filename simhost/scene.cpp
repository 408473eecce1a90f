/*
 * Keeps the simulated world in two forms: the scene object, which host code edits, and byte
 * records in one arena, which outside readers see. InitScene must run before the functions that
 * write records, because it sets the arena pointers they write through. Changing a ped or vehicle
 * in the scene doesn't touch its record; the caller passes the state to WritePed or WriteVehicle
 * afterwards, while SetCamera does both steps. The projection functions work from the scene's
 * camera and frame size alone and read no record.
 */
#include "scene.h"

#include <windows.h>

#include <cmath>
#include <cstring>

#include "game_layout.h"

namespace simhost {
namespace {

constexpr float kNearPlane = 0.1f;
constexpr float kPi = 3.14159265f;
constexpr std::size_t kPoolRecordSize = 16;
// Record 0 is the player's, so the scene's peds use records 1 to kMaxPeds.
constexpr std::size_t kPedRecords = kMaxPeds + 1;  // the player and the others

Scene scene;
HostProjection hostProjection = HostProjection::kCamera;
Point3 fixedScreenPoint;

// All host records live here: below 4 GiB, as every address in a 32-bit process.
struct Arena {
    std::uint8_t* peds = nullptr;      // kPedRecords records, the player first
    std::uint8_t* matrices = nullptr;  // one per ped record
    std::uint8_t* pool = nullptr;
    std::uint8_t* slots = nullptr;
    std::uint8_t* flags = nullptr;
};
Arena arena;

// T decides how many bytes are written, so callers name the type where a literal would deduce
// another. Copying bytes puts no alignment demand on the offset.
template <typename T>
void Put(std::uint8_t* record, std::uint32_t offset, T value) {
    std::memcpy(record + offset, &value, sizeof value);
}

// The cast keeps the low 32 bits, which is the whole address only for memory below 4 GiB. Null
// becomes 0.
std::uint32_t Address(const void* p) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

std::uint8_t* PedRecordAt(std::size_t index) { return arena.peds + index * kPedRecordSize; }

// Ped records and matrices share an index: a record 2 * kPedRecordSize bytes into the arena gets
// the matrix at 2 * kMatrixSize. The pointer must be the start of a ped record.
std::uint8_t* MatrixFor(const std::uint8_t* record) {
    return arena.matrices + (record - arena.peds) / kPedRecordSize * kMatrixSize;
}

// Writes to a fixed address that InitScene doesn't allocate, so that memory must be writable
// before InitScene runs.
void WriteCameraObject() {
    auto* camera = reinterpret_cast<std::uint8_t*>(kCameraObject);
    Put<std::uint32_t>(camera, kEntityMatrix, 0);  // the camera is read from +0x04
    Put(camera, kEntityPosition, scene.camera.position);
}

}  // namespace

Scene& TheScene() { return scene; }

bool InitScene(int width, int height, std::string& whyNot) {
    scene.width = width;
    scene.height = height;
    const std::size_t pedBytes = kPedRecords * kPedRecordSize;
    const std::size_t matrixBytes = kPedRecords * kMatrixSize;
    const std::size_t slotBytes = kMaxPoolSlots * kVehicleRecordStride;
    // The blocks lie in the order of this sum: ped records, matrices, the pool's own record,
    // vehicle slots, then one flag byte per slot. The pointers below must follow the same order
    // and sizes.
    const std::size_t total = pedBytes + matrixBytes + kPoolRecordSize + slotBytes + kMaxPoolSlots;
    auto* memory = static_cast<std::uint8_t*>(
        VirtualAlloc(nullptr, total, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (memory == nullptr) {
        whyNot = "no memory for the host records";
        return false;
    }
    arena.peds = memory;
    arena.matrices = arena.peds + pedBytes;
    arena.pool = arena.matrices + matrixBytes;
    arena.slots = arena.pool + kPoolRecordSize;
    arena.flags = arena.slots + slotBytes;
    // Fresh pages are zero, and a zero flag means a slot in use, so every slot is marked empty
    // here.
    std::memset(arena.flags, 0x80, kMaxPoolSlots);

    Put(arena.pool, 0x0, Address(arena.slots));
    Put(arena.pool, 0x4, Address(arena.flags));
    Put<std::int32_t>(arena.pool, 0x8, kMaxPoolSlots);
    // The pool's fields are filled in before its cell points at it, so the cell never leads to an
    // unfinished pool.
    SetPoolPresent(true);

    scene.player.id = "player";
    scene.player.record = PedRecordAt(0);
    WritePed(scene.player);
    WriteCameraObject();
    return true;
}

void SetCamera(const Camera& camera) {
    scene.camera = camera;
    WriteCameraObject();
}

PedState* FindPed(const std::string& id) {
    if (id == "player") {
        return &scene.player;
    }
    for (PedState& ped : scene.peds) {
        if (ped.id == id) {
            return &ped;
        }
    }
    return nullptr;
}

// The pointer is good only until another ped is added, since the vector may move its elements; the
// record it names stays put.
PedState* PedById(const std::string& id) {
    if (PedState* existing = FindPed(id)) {
        return existing;
    }
    // The player takes one record, so with 64 peds in the scene 64 + 1 >= 65 holds and a new one
    // is refused.
    if (scene.peds.size() + 1 >= kPedRecords) {
        return nullptr;
    }
    PedState ped;
    ped.id = id;
    // The index comes from the count: the first ped gets record 1. Taking a ped out of the vector
    // would let a later one share a record still in use.
    ped.record = PedRecordAt(scene.peds.size() + 1);
    scene.peds.push_back(ped);
    WritePed(scene.peds.back());
    return &scene.peds.back();
}

void WritePed(const PedState& ped) {
    std::uint8_t* matrix = MatrixFor(ped.record);
    Put(matrix, kMatrixPosition, ped.position);
    // Peds are read through their matrix; +0x04 holds a stale position, as a
    // moving ped's would, so a reader that skips the matrix gets it wrong.
    Put(ped.record, kEntityMatrix, Address(matrix));
    Put(ped.record, kEntityPosition, Point3{-999.0f, -999.0f, -999.0f});
    Put(ped.record, kPedHealth, ped.health);
    Put(ped.record, kPedArmour, ped.armour);
}

void SetPlayerTarget(const std::uint8_t* targetRecord) {
    Put(scene.player.record, kPedTarget, Address(targetRecord));
}

// An id that no vehicle has clears the field just as an empty one does.
void SetPlayerVehicle(const std::string& vehicleId) {
    const VehicleState* vehicle = vehicleId.empty() ? nullptr : FindVehicle(vehicleId);
    Put(scene.player.record, kPedVehicle,
        vehicle != nullptr ? Address(VehicleRecord(vehicle->slot)) : 0u);
}

VehicleState* FindVehicle(const std::string& id) {
    for (VehicleState& vehicle : scene.vehicles) {
        if (vehicle.id == id) {
            return &vehicle;
        }
    }
    return nullptr;
}

// Takes the lowest empty slot, so with slots 0 to 2 in use and 1 then removed, the next new
// vehicle lands in slot 1. WriteVehicle clears the flag, which claims the slot.
VehicleState* VehicleById(const std::string& id) {
    if (VehicleState* existing = FindVehicle(id)) {
        return existing;
    }
    for (int slot = 0; slot < kMaxPoolSlots; ++slot) {
        if ((arena.flags[slot] & 0x80) != 0) {
            VehicleState vehicle;
            vehicle.id = id;
            vehicle.slot = slot;
            scene.vehicles.push_back(vehicle);
            WriteVehicle(scene.vehicles.back());
            return &scene.vehicles.back();
        }
    }
    return nullptr;
}

// With a zero matrix pointer, the position in the record itself is the one that counts, unlike a
// ped's.
void WriteVehicle(const VehicleState& vehicle) {
    std::uint8_t* record = VehicleRecord(vehicle.slot);
    Put<std::uint32_t>(record, kEntityMatrix, 0);
    Put(record, kEntityPosition, vehicle.position);
    Put(record, kVehicleHealth, vehicle.health);
    arena.flags[vehicle.slot] = 0x00;
}

void RemoveVehicle(const std::string& id) {
    for (auto it = scene.vehicles.begin(); it != scene.vehicles.end(); ++it) {
        if (it->id == id) {
            arena.flags[it->slot] = 0x80;
            scene.vehicles.erase(it);
            // Erasing invalidates the iterator, so the loop must end here. The record keeps its
            // old bytes; only the flag says the slot is empty.
            return;
        }
    }
}

// Changes the reported number only; VehicleById still searches all kMaxPoolSlots flags.
void SetPoolSlotCount(int count) { Put<std::int32_t>(arena.pool, 0x8, count); }

void SetPoolPresent(bool present) {
    Put(reinterpret_cast<std::uint8_t*>(kVehiclePoolCell), 0, present ? Address(arena.pool) : 0u);
}

// Only the pointer in the pool record changes. The arena keeps its own, so vehicles can still be
// written while the pool shows null, and the pointer can be restored later.
void SetPoolArray(bool records, bool present) {
    std::uint8_t* array = records ? arena.slots : arena.flags;
    Put(arena.pool, records ? 0x0 : 0x4, present ? Address(array) : 0u);
}

std::uint8_t* VehicleRecord(int slot) {
    return arena.slots + static_cast<std::size_t>(slot) * kVehicleRecordStride;
}

bool ProjectToScreen(const Point3& world, Point3& screen) {
    const Camera& camera = scene.camera;
    const float yaw = camera.yawDegrees * kPi / 180.0f;
    const float dx = world.x - camera.position.x;
    const float dy = world.y - camera.position.y;
    const float dz = world.z - camera.position.z;
    // At yaw 0 forward is dy and right is dx; at yaw 90 forward is dx and right is -dy.
    const float forward = dx * std::sin(yaw) + dy * std::cos(yaw);
    const float right = dx * std::cos(yaw) - dy * std::sin(yaw);
    // Written as a negation so that a NaN distance is rejected too.
    if (!(forward > kNearPlane)) {
        return false;
    }
    // Dividing by 360 gives half the field of view in radians. At 800x600 and 90 degrees focal is
    // 400, so a point 10 ahead, 5 right and 2 up lands at x = 400 + 200 = 600 and y = 300 - 80 =
    // 220.
    const float focal =
        static_cast<float>(scene.width) * 0.5f / std::tan(camera.fovDegrees * kPi / 360.0f);
    screen.x = static_cast<float>(scene.width) * 0.5f + right / forward * focal;
    screen.y = static_cast<float>(scene.height) * 0.5f - dz / forward * focal;
    screen.z = forward;
    return true;
}

void SetHostProjection(HostProjection mode, float fixedX, float fixedY) {
    hostProjection = mode;
    fixedScreenPoint = Point3{fixedX, fixedY, 1.0f};
}

// In the fixed mode the world point is ignored, so even one behind the camera is accepted, with
// depth 1.
bool ProjectForHostRoutine(const Point3& world, Point3& screen) {
    switch (hostProjection) {
        case HostProjection::kRejectAll:
            return false;
        case HostProjection::kFixed:
            screen = fixedScreenPoint;
            return true;
        case HostProjection::kCamera:
            break;
    }
    return ProjectToScreen(world, screen);
}

}  // namespace simhost
