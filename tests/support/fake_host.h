#pragma once
// A stand-in for the game's memory: its cells, records and two routines laid
// out at the game's offsets, for the plug-in's host interface to read as it
// reads the game.
//
// Records point to each other through 32-bit HostAddress fields, as in the
// 32-bit game, so every record lives in one arena mapped below 4 GiB. The
// device cell holds a native pointer, since GetHostDevice reads one.
//
// Creating a FakeHost puts its layout in place; destroying it puts back the
// layout that was there before. One FakeHost at a time is active.
#include <array>
#include <cstddef>
#include <cstdint>

#include "base/common.h"
#include "game/host.h"

namespace lumora::test {

// The slots of the game's own vehicle pool.
inline constexpr std::int32_t kGamePoolSlots = 110;

class FakeHost {
public:
    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // Cells.
    void SetDevice(IDirect3DDevice9* device);
    void SetClock(std::uint32_t ms);
    void SetCameraPosition(const Vec3& position);

    // Pedestrians: zeroed records positioned without a matrix.
    Ped* AddPed(const Vec3& position, float health, float armour = 0.0f);
    // What the game's FindPlayerPed gives; null for no player.
    void SetPlayer(Ped* player);
    void SetTarget(Ped* ped, const Entity* target);
    void SetHealth(Ped* ped, float health);
    void SetArmour(Ped* ped, float armour);
    void SetPedVehicle(Ped* ped, const Vehicle* vehicle);

    // Places an entity at position through its own field; or, with
    // UseMatrix, through a matrix record that then takes precedence.
    void SetPosition(Entity* entity, const Vec3& position);
    void UseMatrix(Entity* entity, const Vec3& position);

    // The vehicle pool: slotCount zeroed Vehicle records, kVehicleRecordStride
    // bytes apart, all slots in use, its address put in the pool cell.
    // ClearVehiclePool empties the cell.
    VehiclePool* AddVehiclePool(std::int32_t slotCount);
    void ClearVehiclePool();
    // Breaks the pool in place, or mends it: the pool's address in the cell,
    // its record and flag arrays each there or null, its slot count any value
    // (a count above the slots laid out is the test's own fault).
    // PoolVehicle keeps giving the records laid out.
    void SetPoolInCell(bool present);
    void SetPoolRecords(bool present);
    // Moves the pool's record array to start at the record laid out for
    // slot (0 puts it back); the flags keep their place.
    void SetPoolRecordsFrom(std::int32_t slot);
    void SetPoolFlags(bool present);
    void SetSlotCount(std::int32_t count);
    Vehicle* PoolVehicle(std::int32_t slot) const;
    void SetSlotEmpty(std::int32_t slot, bool empty);
    void SetVehicleHealth(Vehicle* vehicle, float health);

    // The game's world-to-screen routine, played by a projection the test
    // controls: screen x = originX + world.x * pixelsPerMetre, screen y =
    // originY - world.z * pixelsPerMetre (z up, screen y down). With
    // accept false every point is rejected and nothing is written.
    struct Projection {
        float originX = 400.0f;
        float originY = 300.0f;
        float pixelsPerMetre = 10.0f;
        bool accept = true;
    };
    Projection projection;

    // The world points handed to the routine since the last Clear, in order;
    // only the first kMaxProjected are kept, the count goes on.
    static constexpr std::size_t kMaxProjected = 64;
    std::size_t ProjectedCount() const { return projectedCount_; }
    const Vec3& Projected(std::size_t index) const { return projected_.at(index); }
    void ClearProjected() { projectedCount_ = 0; }

    // The screen point the projection gives for a world point.
    float ScreenX(const Vec3& world) const;
    float ScreenY(const Vec3& world) const;

    int findPlayerPedCalls = 0;

    static HostAddress AddressOf(const void* record);

private:
    static Ped* LUMORA_HOST_CDECL FindPlayerPed(std::int32_t playerIndex);
    static std::uint8_t LUMORA_HOST_CDECL WorldToScreen(Vec3* world, Vec3* screen, float* outW,
                                                        float* outH);

    // Zeroed, 16-byte aligned memory from the arena.
    unsigned char* Allocate(std::size_t bytes);

    static FakeHost* active_;
    FakeHost* previousActive_ = nullptr;
    HostLayout previousLayout_{};

    unsigned char* arena_ = nullptr;
    std::size_t arenaUsed_ = 0;
    unsigned char* deviceCell_ = nullptr;
    unsigned char* clockCell_ = nullptr;
    unsigned char* camera_ = nullptr;
    unsigned char* vehiclePoolCell_ = nullptr;
    unsigned char* pool_ = nullptr;
    unsigned char* poolRecords_ = nullptr;
    unsigned char* poolFlags_ = nullptr;
    Ped* player_ = nullptr;

    std::array<Vec3, kMaxProjected> projected_{};
    std::size_t projectedCount_ = 0;
};

}  // namespace lumora::test
