#include "device_recorder.h"

#include <cstdio>
#include <string>

#include "device_slots.h"

namespace simhost {
namespace {

std::FILE* callLog = nullptr;
bool recording = false;
HRESULT reportedCooperativeLevel = D3D_OK;

struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};

void Record(const std::string& line) {
    if (recording && callLog != nullptr) {
        std::fputs(line.c_str(), callLog);
        std::fputc('\n', callLog);
    }
}

std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string Hex(unsigned long value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%lx", value);
    return text;
}

std::string Pointer(const void* p) {
    return p == nullptr ? "null" : "set";
}

// Swaps one entry of a COM method table, keeping the old one.
template <typename Fn>
void Wrap(void* object, int slot, Fn replacement, Fn& original) {
    void** table = *static_cast<void***>(object);
    DWORD old = 0;
    VirtualProtect(&table[slot], sizeof(void*), PAGE_READWRITE, &old);
    original = reinterpret_cast<Fn>(table[slot]);
    table[slot] = reinterpret_cast<void*>(replacement);
    VirtualProtect(&table[slot], sizeof(void*), old, &old);
}

using TestCooperativeLevelFn = HRESULT(WINAPI*)(IDirect3DDevice9*);
using CreateStateBlockFn = HRESULT(WINAPI*)(IDirect3DDevice9*, D3DSTATEBLOCKTYPE,
                                            IDirect3DStateBlock9**);
using SetRenderStateFn = HRESULT(WINAPI*)(IDirect3DDevice9*, D3DRENDERSTATETYPE, DWORD);
using SetTextureFn = HRESULT(WINAPI*)(IDirect3DDevice9*, DWORD, IDirect3DBaseTexture9*);
using SetTextureStageStateFn = HRESULT(WINAPI*)(IDirect3DDevice9*, DWORD,
                                                D3DTEXTURESTAGESTATETYPE, DWORD);
using SetPixelShaderFn = HRESULT(WINAPI*)(IDirect3DDevice9*, IDirect3DPixelShader9*);
using SetVertexShaderFn = HRESULT(WINAPI*)(IDirect3DDevice9*, IDirect3DVertexShader9*);
using SetFvfFn = HRESULT(WINAPI*)(IDirect3DDevice9*, DWORD);
using DrawPrimitiveUpFn = HRESULT(WINAPI*)(IDirect3DDevice9*, D3DPRIMITIVETYPE, UINT,
                                           const void*, UINT);
using DrawIndexedPrimitiveUpFn = HRESULT(WINAPI*)(IDirect3DDevice9*, D3DPRIMITIVETYPE, UINT,
                                                  UINT, UINT, const void*, D3DFORMAT,
                                                  const void*, UINT);
using DrawPrimitiveFn = HRESULT(WINAPI*)(IDirect3DDevice9*, D3DPRIMITIVETYPE, UINT, UINT);
using DrawIndexedPrimitiveFn = HRESULT(WINAPI*)(IDirect3DDevice9*, D3DPRIMITIVETYPE, INT, UINT,
                                                UINT, UINT, UINT);
using StateBlockApplyFn = HRESULT(WINAPI*)(IDirect3DStateBlock9*);
using StateBlockReleaseFn = ULONG(WINAPI*)(IDirect3DStateBlock9*);

TestCooperativeLevelFn originalTestCooperativeLevel;
CreateStateBlockFn originalCreateStateBlock;
SetRenderStateFn originalSetRenderState;
SetTextureFn originalSetTexture;
SetTextureStageStateFn originalSetTextureStageState;
SetPixelShaderFn originalSetPixelShader;
SetVertexShaderFn originalSetVertexShader;
SetFvfFn originalSetFvf;
DrawPrimitiveUpFn originalDrawPrimitiveUp;
DrawIndexedPrimitiveUpFn originalDrawIndexedPrimitiveUp;
DrawPrimitiveFn originalDrawPrimitive;
DrawIndexedPrimitiveFn originalDrawIndexedPrimitive;
StateBlockApplyFn originalStateBlockApply;
StateBlockReleaseFn originalStateBlockRelease;

HRESULT WINAPI RecordStateBlockApply(IDirect3DStateBlock9* block) {
    Record("StateBlock.Apply");
    return originalStateBlockApply(block);
}

ULONG WINAPI RecordStateBlockRelease(IDirect3DStateBlock9* block) {
    const ULONG left = originalStateBlockRelease(block);
    Record("StateBlock.Release refs=" + std::to_string(left));
    return left;
}

HRESULT WINAPI RecordTestCooperativeLevel(IDirect3DDevice9* device) {
    const HRESULT real = originalTestCooperativeLevel(device);
    const HRESULT reported = FAILED(real) ? real : reportedCooperativeLevel;
    Record("TestCooperativeLevel hr=" + Hex(static_cast<unsigned long>(reported)));
    return reported;
}

HRESULT WINAPI RecordCreateStateBlock(IDirect3DDevice9* device, D3DSTATEBLOCKTYPE type,
                                      IDirect3DStateBlock9** block) {
    const HRESULT hr = originalCreateStateBlock(device, type, block);
    Record("CreateStateBlock " + std::to_string(type) + " hr=" +
           Hex(static_cast<unsigned long>(hr)));
    if (SUCCEEDED(hr) && *block != nullptr && originalStateBlockApply == nullptr) {
        Wrap(*block, kStateBlockSlotApply, &RecordStateBlockApply, originalStateBlockApply);
        Wrap(*block, kStateBlockSlotRelease, &RecordStateBlockRelease, originalStateBlockRelease);
    }
    return hr;
}

HRESULT WINAPI RecordSetRenderState(IDirect3DDevice9* device, D3DRENDERSTATETYPE state,
                                    DWORD value) {
    Record("SetRenderState " + std::to_string(state) + " " + std::to_string(value));
    return originalSetRenderState(device, state, value);
}

HRESULT WINAPI RecordSetTexture(IDirect3DDevice9* device, DWORD stage,
                                IDirect3DBaseTexture9* texture) {
    Record("SetTexture " + std::to_string(stage) + " " + Pointer(texture));
    return originalSetTexture(device, stage, texture);
}

HRESULT WINAPI RecordSetTextureStageState(IDirect3DDevice9* device, DWORD stage,
                                          D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    Record("SetTextureStageState " + std::to_string(stage) + " " + std::to_string(type) + " " +
           std::to_string(value));
    return originalSetTextureStageState(device, stage, type, value);
}

HRESULT WINAPI RecordSetPixelShader(IDirect3DDevice9* device, IDirect3DPixelShader9* shader) {
    Record("SetPixelShader " + Pointer(shader));
    return originalSetPixelShader(device, shader);
}

HRESULT WINAPI RecordSetVertexShader(IDirect3DDevice9* device, IDirect3DVertexShader9* shader) {
    Record("SetVertexShader " + Pointer(shader));
    return originalSetVertexShader(device, shader);
}

HRESULT WINAPI RecordSetFvf(IDirect3DDevice9* device, DWORD fvf) {
    Record("SetFVF " + Hex(fvf));
    return originalSetFvf(device, fvf);
}

HRESULT WINAPI RecordDrawPrimitiveUp(IDirect3DDevice9* device, D3DPRIMITIVETYPE type,
                                     UINT count, const void* vertices, UINT stride) {
    std::string line = "DrawPrimitiveUP " + std::to_string(type) + " " + std::to_string(count) +
                       " " + std::to_string(stride);
    // Strips of pre-transformed coloured vertices are the overlay's rectangles.
    if (type == D3DPT_TRIANGLESTRIP && stride == sizeof(ScreenVertex) && count < 64) {
        const auto* vertex = static_cast<const ScreenVertex*>(vertices);
        line += " |";
        for (UINT i = 0; i < count + 2; ++i) {
            char text[96];
            std::snprintf(text, sizeof text, " %s %s %s %s %08lx ;", Number(vertex[i].x).c_str(),
                          Number(vertex[i].y).c_str(), Number(vertex[i].z).c_str(),
                          Number(vertex[i].rhw).c_str(),
                          static_cast<unsigned long>(vertex[i].color));
            line += text;
        }
    }
    Record(line);
    return originalDrawPrimitiveUp(device, type, count, vertices, stride);
}

HRESULT WINAPI RecordDrawIndexedPrimitiveUp(IDirect3DDevice9* device, D3DPRIMITIVETYPE type,
                                            UINT minIndex, UINT vertexCount, UINT count,
                                            const void* indices, D3DFORMAT format,
                                            const void* vertices, UINT stride) {
    Record("DrawIndexedPrimitiveUP " + std::to_string(type) + " " + std::to_string(count) + " " +
           std::to_string(stride));
    return originalDrawIndexedPrimitiveUp(device, type, minIndex, vertexCount, count, indices,
                                          format, vertices, stride);
}

HRESULT WINAPI RecordDrawPrimitive(IDirect3DDevice9* device, D3DPRIMITIVETYPE type, UINT start,
                                   UINT count) {
    Record("DrawPrimitive " + std::to_string(type) + " " + std::to_string(count));
    return originalDrawPrimitive(device, type, start, count);
}

HRESULT WINAPI RecordDrawIndexedPrimitive(IDirect3DDevice9* device, D3DPRIMITIVETYPE type,
                                          INT base, UINT minIndex, UINT vertexCount, UINT start,
                                          UINT count) {
    Record("DrawIndexedPrimitive " + std::to_string(type) + " " + std::to_string(count));
    return originalDrawIndexedPrimitive(device, type, base, minIndex, vertexCount, start, count);
}

}  // namespace

bool InstallDeviceRecorder(IDirect3DDevice9* device, const std::string& logPath) {
    callLog = std::fopen(logPath.c_str(), "wb");
    if (callLog == nullptr) {
        return false;
    }
    Wrap(device, kDeviceSlotTestCooperativeLevel, &RecordTestCooperativeLevel,
         originalTestCooperativeLevel);
    Wrap(device, kDeviceSlotCreateStateBlock, &RecordCreateStateBlock, originalCreateStateBlock);
    Wrap(device, kDeviceSlotSetRenderState, &RecordSetRenderState, originalSetRenderState);
    Wrap(device, kDeviceSlotSetTexture, &RecordSetTexture, originalSetTexture);
    Wrap(device, kDeviceSlotSetTextureStageState, &RecordSetTextureStageState,
         originalSetTextureStageState);
    Wrap(device, kDeviceSlotSetPixelShader, &RecordSetPixelShader, originalSetPixelShader);
    Wrap(device, kDeviceSlotSetVertexShader, &RecordSetVertexShader, originalSetVertexShader);
    Wrap(device, kDeviceSlotSetFVF, &RecordSetFvf, originalSetFvf);
    Wrap(device, kDeviceSlotDrawPrimitiveUP, &RecordDrawPrimitiveUp, originalDrawPrimitiveUp);
    Wrap(device, kDeviceSlotDrawIndexedPrimitiveUP, &RecordDrawIndexedPrimitiveUp,
         originalDrawIndexedPrimitiveUp);
    Wrap(device, kDeviceSlotDrawPrimitive, &RecordDrawPrimitive, originalDrawPrimitive);
    Wrap(device, kDeviceSlotDrawIndexedPrimitive, &RecordDrawIndexedPrimitive,
         originalDrawIndexedPrimitive);
    return true;
}

void StartRecording(int frame) {
    recording = true;
    Record("frame " + std::to_string(frame));
}

void StopRecording() {
    if (callLog != nullptr) {
        std::fflush(callLog);
    }
    recording = false;
}

void SetReportedCooperativeLevel(HRESULT level) {
    reportedCooperativeLevel = level;
}

}  // namespace simhost
