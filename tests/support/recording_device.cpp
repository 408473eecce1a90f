/*
 * Turns each device call into a DeviceCall and appends it to one list, then answers with a fixed
 * or test-chosen result. State blocks come from a small array inside the device and write to the
 * same list through their owner pointer, so their calls keep their place among the device's own.
 * The query methods at the end work from that list or from the blocks' reference counts.
 */
#include "support/recording_device.h"

#include <cstring>

namespace lumora::test {
namespace {

// A push beyond this many calls makes the vector reallocate, which a test counting allocations
// would see.
constexpr std::size_t kReservedCalls = 4096;

DeviceCall Call(DeviceMethod method, std::uint32_t arg0 = 0, std::uint32_t arg1 = 0,
                std::uint32_t arg2 = 0, const void* pointer = nullptr) {
    DeviceCall call;
    call.method = method;
    call.arg0 = arg0;
    call.arg1 = arg1;
    call.arg2 = arg2;
    call.pointer = pointer;
    return call;
}

}  // namespace

// The count stops at zero, so a surplus Release is still recorded but returns 0 and leaves the
// block free for reuse.
ULONG RecordingStateBlock::Release() {
    owner_->Record(Call(DeviceMethod::StateBlockRelease, 0, 0, 0, this));
    if (references > 0) {
        --references;
    }
    return static_cast<ULONG>(references);
}

HRESULT RecordingStateBlock::Apply() {
    owner_->Record(Call(DeviceMethod::StateBlockApply, 0, 0, 0, this));
    return D3D_OK;
}

RecordingDevice::RecordingDevice() {
    calls_.reserve(kReservedCalls);
    // Blocks reach the call list through this pointer, so it must be set before one is handed out.
    for (RecordingStateBlock& block : blocks_) {
        block.owner_ = this;
    }
}

HRESULT RecordingDevice::TestCooperativeLevel() {
    Record(Call(DeviceMethod::TestCooperativeLevel));
    return cooperativeLevel;
}

HRESULT RecordingDevice::CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block) {
    *block = nullptr;
    RecordingStateBlock* free = nullptr;
    if (!failCreateStateBlock) {
        // The first block with no references is taken, so a released block's address can recur in
        // the list for a later creation.
        for (RecordingStateBlock& candidate : blocks_) {
            if (candidate.references == 0) {
                free = &candidate;
                break;
            }
        }
    }
    // Failures are recorded too, with a null pointer, whether forced or because all eight blocks
    // are live.
    Record(Call(DeviceMethod::CreateStateBlock, static_cast<std::uint32_t>(type), 0, 0, free));
    if (free == nullptr) {
        return E_FAIL;
    }
    free->references = 1;
    *block = free;
    return D3D_OK;
}

HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    Record(Call(DeviceMethod::SetRenderState, static_cast<std::uint32_t>(state), value));
    return D3D_OK;
}

// Only the texture's address is kept; no reference is taken on it.
HRESULT RecordingDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    Record(Call(DeviceMethod::SetTexture, stage, 0, 0, texture));
    return D3D_OK;
}

HRESULT RecordingDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                              DWORD value) {
    Record(
        Call(DeviceMethod::SetTextureStageState, stage, static_cast<std::uint32_t>(type), value));
    return D3D_OK;
}

HRESULT RecordingDevice::SetPixelShader(IDirect3DPixelShader9* shader) {
    Record(Call(DeviceMethod::SetPixelShader, 0, 0, 0, shader));
    return D3D_OK;
}

HRESULT RecordingDevice::SetVertexShader(IDirect3DVertexShader9* shader) {
    Record(Call(DeviceMethod::SetVertexShader, 0, 0, 0, shader));
    return D3D_OK;
}

HRESULT RecordingDevice::SetFVF(DWORD fvf) {
    Record(Call(DeviceMethod::SetFVF, fvf));
    return D3D_OK;
}

HRESULT RecordingDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount,
                                         const void* vertices, UINT stride) {
    DeviceCall call = Call(DeviceMethod::DrawPrimitiveUP, static_cast<std::uint32_t>(type),
                           primitiveCount, stride, vertices);
    // A strip of n triangles reads n + 2 vertices; copying exactly those lets
    // the sanitizer catch a caller that hands over fewer.
    const std::size_t count = primitiveCount + 2;
    // Two triangles give 4 vertices, which just fit; three would give 5, so nothing is copied and
    // the recorded vertices stay zero.
    if (stride == sizeof(ScreenVertex) && count <= call.vertices.size()) {
        std::memcpy(call.vertices.data(), vertices, count * sizeof(ScreenVertex));
    }
    // Recording copies the call, so it has to follow the vertex copy.
    Record(call);
    return D3D_OK;
}

int RecordingDevice::CountOf(DeviceMethod method) const {
    int count = 0;
    for (const DeviceCall& call : calls_) {
        count += call.method == method ? 1 : 0;
    }
    return count;
}

std::vector<DrawnRect> RecordingDevice::DrawnRects() const {
    std::vector<DrawnRect> rects;
    for (const DeviceCall& call : calls_) {
        if (call.method != DeviceMethod::DrawPrimitiveUP) {
            continue;
        }
        // Vertices 0 and 3 are opposite corners: a 30 by 5 rectangle at (10, 20) reads back as
        // (10, 20) to (40, 25).
        const ScreenVertex& first = call.vertices[0];
        const ScreenVertex& last = call.vertices[3];
        rects.push_back({first.x, first.y, last.x, last.y, first.diffuse});
    }
    return rects;
}

// Reads the reference counts, not the list, so ClearCalls doesn't affect it.
int RecordingDevice::LiveStateBlocks() const {
    int live = 0;
    for (const RecordingStateBlock& block : blocks_) {
        live += block.references > 0 ? 1 : 0;
    }
    return live;
}

}  // namespace lumora::test
