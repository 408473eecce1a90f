#pragma once
// The simulated world: a camera, the player, pedestrians and vehicles. Each
// pedestrian and vehicle lives in a record laid out like the game's, which
// the plug-in reads; the scene writes every change straight into it.
#include <cstdint>
#include <string>
#include <vector>

namespace simhost {

struct Point3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A pinhole camera at position, turned by yaw degrees from looking along +y
// (clockwise seen from above), level with the ground.
struct Camera {
    Point3 position;
    float yawDegrees = 0.0f;
    float fovDegrees = 90.0f;
};

struct PedState {
    std::string id;
    Point3 position;  // the pelvis, as the game places peds: feet 1 m below
    float health = 100.0f;
    float armour = 0.0f;
    std::uint8_t* record = nullptr;
};

struct VehicleState {
    std::string id;
    Point3 position;
    float health = 1000.0f;
    int slot = 0;  // in the pool
};

struct Scene {
    int width = 800;
    int height = 600;
    Camera camera;
    bool playerPresent = true;
    bool drawWorld = true;
    bool scenery = false;  // a street with buildings around it, instead of plain sky and ground
    PedState player;
    std::vector<PedState> peds;
    std::vector<VehicleState> vehicles;
    std::uint32_t skyColor = 0xFF6A8CAF;
    std::uint32_t groundColor = 0xFF4B5A3C;
};

inline constexpr int kMaxPeds = 64;  // besides the player
inline constexpr int kMaxPoolSlots = 200;

Scene& TheScene();

// Allocates the record arena and the vehicle pool (poolSlots slots, all
// empty), writes the camera object and points the pool cell at the pool.
bool InitScene(int width, int height, std::string& whyNot);

void SetCamera(const Camera& camera);
// The ped with that id; a new one at the origin when there is none yet, or
// null when the scene already holds kMaxPeds.
PedState* PedById(const std::string& id);
PedState* FindPed(const std::string& id);
void WritePed(const PedState& ped);
void SetPlayerTarget(const std::uint8_t* targetRecord);
void SetPlayerVehicle(const std::string& vehicleId);  // "" for none

// The vehicle with that id; a new one in the first empty slot when there is
// none yet, or null when no slot is empty.
VehicleState* VehicleById(const std::string& id);
VehicleState* FindVehicle(const std::string& id);
void WriteVehicle(const VehicleState& vehicle);
void RemoveVehicle(const std::string& id);  // marks its slot empty
void SetPoolSlotCount(int count);           // count the pool reports
void SetPoolPresent(bool present);
void SetPoolArray(bool records, bool present);  // records or flags: pointer or null
std::uint8_t* VehicleRecord(int slot);

// The world-to-screen projection the host's routine performs: false for a
// point at or behind the camera's near plane. screen gets x, y in pixels of
// the render target and the depth in z.
bool ProjectToScreen(const Point3& world, Point3& screen);

// What the game's world-to-screen routine does: ProjectToScreen, or reject
// every point, or accept every point at one fixed screen position.
enum class HostProjection { kCamera, kRejectAll, kFixed };
void SetHostProjection(HostProjection mode, float fixedX = 0.0f, float fixedY = 0.0f);
bool ProjectForHostRoutine(const Point3& world, Point3& screen);

}  // namespace simhost
