#pragma once
// A Direct3D 9 device that draws nothing and records every call made on it,
// in order, with its arguments; the state blocks it hands out record their
// Apply and Release on the same list.
//
// Recording allocates nothing while the list stays within the capacity it
// reserves up front, so a test may count heap allocations around a frame.
#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/d3d.h"
#include "render/draw2d.h"

namespace lumora::test {

enum class DeviceMethod {
    TestCooperativeLevel,
    CreateStateBlock,
    SetRenderState,
    SetTexture,
    SetTextureStageState,
    SetPixelShader,
    SetVertexShader,
    SetFVF,
    DrawPrimitiveUP,
    StateBlockApply,
    StateBlockRelease,
};

// One call. The arguments sit in call order in arg0..arg2 (state or stage
// first, then values); pointer arguments go to pointer, a state block's own
// calls carry the block there.
struct DeviceCall {
    DeviceMethod method{};
    std::uint32_t arg0 = 0;
    std::uint32_t arg1 = 0;
    std::uint32_t arg2 = 0;
    const void* pointer = nullptr;
    // DrawPrimitiveUP with a 20-byte stride: a copy of the vertices it read.
    std::array<ScreenVertex, 4> vertices{};
};

// A rectangle as FillRect drew it, read back from a draw call's first and
// last vertices. Edges rather than sizes: right - left needn't give back the
// width exactly in floats.
struct DrawnRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    D3DCOLOR color = 0;

    // The rectangle that FillRect(x, y, width, height, color) draws.
    static DrawnRect Of(float x, float y, float width, float height, D3DCOLOR color) {
        return {x, y, x + width, y + height, color};
    }
    bool operator==(const DrawnRect&) const = default;
};

inline void PrintTo(const DrawnRect& r, std::ostream* out) {
    *out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ") 0x"
         << std::hex << r.color << std::dec;
}

class RecordingDevice;

class RecordingStateBlock : public IDirect3DStateBlock9 {
public:
    ULONG Release() override;
    HRESULT Apply() override;

    int references = 0;

private:
    friend class RecordingDevice;
    RecordingDevice* owner_ = nullptr;
};

class RecordingDevice : public IDirect3DDevice9 {
public:
    RecordingDevice();
    RecordingDevice(const RecordingDevice&) = delete;
    RecordingDevice& operator=(const RecordingDevice&) = delete;

    HRESULT TestCooperativeLevel() override;
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                            UINT stride) override;

    // When set, CreateStateBlock fails (E_FAIL, block set to null).
    bool failCreateStateBlock = false;
    // What TestCooperativeLevel answers.
    HRESULT cooperativeLevel = D3D_OK;

    const std::vector<DeviceCall>& Calls() const { return calls_; }
    // Forgets the calls, keeping the reserved storage.
    void ClearCalls() { calls_.clear(); }
    int CountOf(DeviceMethod method) const;
    // The rectangles of all draw calls, in drawing order.
    std::vector<DrawnRect> DrawnRects() const;
    // State blocks created and not yet released.
    int LiveStateBlocks() const;

private:
    friend class RecordingStateBlock;
    void Record(const DeviceCall& call) { calls_.push_back(call); }

    std::vector<DeviceCall> calls_;
    // Released blocks are handed out again, so a device outlives any number
    // of frames without allocating.
    std::array<RecordingStateBlock, 8> blocks_;
};

}  // namespace lumora::test
