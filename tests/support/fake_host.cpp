/*
 * Lays out a pretend game in one mapped arena and points the active host layout at it, so code
 * that goes through the layout reads these records. The setters write raw fields at the game's
 * offsets, and the layout's two function addresses lead to static functions that answer from
 * active_, the host installed last. Hosts nest: each puts back the layout and active host it
 * found, so they must be destroyed in reverse order of creation. AddVehiclePool has to run before
 * the other pool setters are used.
 */
#include "support/fake_host.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace lumora::test {
namespace {

// 8 MiB for the host's whole life: nothing is given back before the destructor, so each added
// pedestrian, matrix or pool uses it up.
constexpr std::size_t kArenaBytes = 8u << 20;
constexpr std::size_t kPedBytes = 0x800;    // past the target field at 0x79C
constexpr std::size_t kMatrixBytes = 0x40;  // position at 0x30
constexpr std::size_t kCameraBytes = 0x20;  // position at 0x04, matrix at 0x14
constexpr std::size_t kPoolBytes = 0x10;    // slots, flags, count

template <typename T>
void WriteField(void* record, std::uint32_t offset, const T& value) {
    // The type of value sets how many bytes are written, which is why callers pass HostAddress{0}
    // rather than a plain 0. Nothing checks the bounds: offset plus size must fit the record.
    std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}

}  // namespace

FakeHost* FakeHost::active_ = nullptr;

FakeHost::FakeHost() {
    // The game's records hold addresses in 32 bits, so the arena must lie low in the address
    // space; MAP_32BIT asks for that.
    void* arena = mmap(nullptr, kArenaBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (arena == MAP_FAILED) {
        throw std::runtime_error("FakeHost: no memory below 4 GiB");
    }
    arena_ = static_cast<unsigned char*>(arena);
    // This cell holds a native pointer, while the vehicle pool's cell holds a 32-bit HostAddress.
    deviceCell_ = Allocate(sizeof(IDirect3DDevice9*));
    clockCell_ = Allocate(sizeof(std::uint32_t));
    camera_ = Allocate(kCameraBytes);
    vehiclePoolCell_ = Allocate(sizeof(HostAddress));

    previousLayout_ = ActiveHostLayout();
    previousActive_ = active_;
    active_ = this;
    UseHostLayout(HostLayout{
        reinterpret_cast<std::uintptr_t>(deviceCell_),
        reinterpret_cast<std::uintptr_t>(clockCell_),
        reinterpret_cast<std::uintptr_t>(camera_),
        reinterpret_cast<std::uintptr_t>(vehiclePoolCell_),
        reinterpret_cast<std::uintptr_t>(&FakeHost::FindPlayerPed),
        reinterpret_cast<std::uintptr_t>(&FakeHost::WorldToScreen),
    });
}

FakeHost::~FakeHost() {
    // The old layout goes back before the unmapping, so the active layout doesn't point into freed
    // memory.
    UseHostLayout(previousLayout_);
    active_ = previousActive_;
    munmap(arena_, kArenaBytes);
}

unsigned char* FakeHost::Allocate(std::size_t bytes) {
    // Rounds up to a multiple of 16: with 40 bytes used, the next record starts at 48.
    const std::size_t start = (arenaUsed_ + 15) & ~std::size_t{15};
    if (start + bytes > kArenaBytes) {
        throw std::runtime_error("FakeHost: arena full");
    }
    arenaUsed_ = start + bytes;
    // mmap gave zeroed pages and nothing is handed out twice.
    return arena_ + start;
}

HostAddress FakeHost::AddressOf(const void* record) {
    const auto address = reinterpret_cast<std::uintptr_t>(record);
    if (address > 0xFFFFFFFFu) {
        std::abort();  // a record outside the arena can't be referred to by the game's records
    }
    return static_cast<HostAddress>(address);
}

void FakeHost::SetDevice(IDirect3DDevice9* device) { WriteField(deviceCell_, 0, device); }

void FakeHost::SetClock(std::uint32_t ms) { WriteField(clockCell_, 0, ms); }

void FakeHost::SetCameraPosition(const Vec3& position) {
    WriteField(camera_, kEntityPositionOffset, position);
}

Ped* FakeHost::AddPed(const Vec3& position, float health, float armour) {
    Ped* ped = reinterpret_cast<Ped*>(Allocate(kPedBytes));
    SetPosition(ped, position);
    SetHealth(ped, health);
    SetArmour(ped, armour);
    return ped;
}

void FakeHost::SetPlayer(Ped* player) { player_ = player; }

void FakeHost::SetTarget(Ped* ped, const Entity* target) {
    WriteField(ped, kPedTargetOffset, target == nullptr ? HostAddress{0} : AddressOf(target));
}

void FakeHost::SetHealth(Ped* ped, float health) { WriteField(ped, kPedHealthOffset, health); }

void FakeHost::SetArmour(Ped* ped, float armour) { WriteField(ped, kPedArmourOffset, armour); }

void FakeHost::SetPedVehicle(Ped* ped, const Vehicle* vehicle) {
    WriteField(ped, kPedVehicleOffset, vehicle == nullptr ? HostAddress{0} : AddressOf(vehicle));
}

void FakeHost::SetPosition(Entity* entity, const Vec3& position) {
    WriteField(entity, kEntityPositionOffset, position);
}

// Takes a new matrix from the arena on each call. A later SetPosition writes the entity's own
// position field and leaves the matrix as it is.
void FakeHost::UseMatrix(Entity* entity, const Vec3& position) {
    unsigned char* matrix = Allocate(kMatrixBytes);
    WriteField(matrix, kMatrixPositionOffset, position);
    WriteField(entity, kEntityMatrixOffset, AddressOf(matrix));
}

// The arrays come zeroed, so every slot starts occupied, with its vehicle at the origin and health
// 0. A second call builds a new pool and leaves the old one's memory in the arena.
VehiclePool* FakeHost::AddVehiclePool(std::int32_t slotCount) {
    const auto slots = static_cast<std::size_t>(slotCount);
    pool_ = Allocate(kPoolBytes);
    poolRecords_ = Allocate(slots * kVehicleRecordStride);
    poolFlags_ = Allocate(slots);
    SetPoolRecords(true);
    SetPoolFlags(true);
    SetSlotCount(slotCount);
    SetPoolInCell(true);
    return reinterpret_cast<VehiclePool*>(pool_);
}

// Just the cell is zeroed; SetPoolInCell(true) brings the same pool back with its contents.
void FakeHost::ClearVehiclePool() { SetPoolInCell(false); }

void FakeHost::SetPoolInCell(bool present) {
    WriteField(vehiclePoolCell_, 0, present ? AddressOf(pool_) : HostAddress{0});
}

void FakeHost::SetPoolRecords(bool present) {
    WriteField(pool_, kPoolSlotsOffset, present ? AddressOf(poolRecords_) : HostAddress{0});
}

// Moves the start the game sees, while PoolVehicle still counts from the real one: after
// SetPoolRecordsFrom(2), the game's slot 0 is PoolVehicle(2). Flags and count don't move along.
void FakeHost::SetPoolRecordsFrom(std::int32_t slot) {
    WriteField(pool_, kPoolSlotsOffset, AddressOf(PoolVehicle(slot)));
}

void FakeHost::SetPoolFlags(bool present) {
    WriteField(pool_, kPoolFlagsOffset, present ? AddressOf(poolFlags_) : HostAddress{0});
}

void FakeHost::SetSlotCount(std::int32_t count) { WriteField(pool_, kPoolCountOffset, count); }

Vehicle* FakeHost::PoolVehicle(std::int32_t slot) const {
    return reinterpret_cast<Vehicle*>(poolRecords_ +
                                      static_cast<std::size_t>(slot) * kVehicleRecordStride);
}

void FakeHost::SetSlotEmpty(std::int32_t slot, bool empty) {
    // Writes the whole flag byte, so any other bits in it are cleared.
    poolFlags_[slot] = empty ? kPoolSlotEmptyBit : std::uint8_t{0};
}

void FakeHost::SetVehicleHealth(Vehicle* vehicle, float health) {
    WriteField(vehicle, kVehicleHealthOffset, health);
}

float FakeHost::ScreenX(const Vec3& world) const {
    return projection.originX + world.x * projection.pixelsPerMetre;
}

// Height is subtracted because screen y grows downward: with originY 300 and 10 pixels per metre,
// z = 2 gives 280.
float FakeHost::ScreenY(const Vec3& world) const {
    return projection.originY - world.z * projection.pixelsPerMetre;
}

Ped* FakeHost::FindPlayerPed(std::int32_t /*playerIndex*/) {
    ++active_->findPlayerPedCalls;
    return active_->player_;
}

std::uint8_t FakeHost::WorldToScreen(Vec3* world, Vec3* screen, float* outW, float* outH) {
    FakeHost& host = *active_;
    // Keeps the first kMaxProjected points in a fixed buffer, while the count goes on rising past
    // it, so it can exceed the points stored.
    if (host.projectedCount_ < kMaxProjected) {
        host.projected_[host.projectedCount_] = *world;
    }
    ++host.projectedCount_;
    // A refused point is still counted, and the outputs stay untouched.
    if (!host.projection.accept) {
        return 0;
    }
    *screen = Vec3{host.ScreenX(*world), host.ScreenY(*world), world->y};
    *outW = 1.0f;
    *outH = 1.0f;
    return 1;
}

}  // namespace lumora::test
