/*
 * Puts wrappers into the method tables of a Direct3D 9 device, its state blocks and D3DX's fonts
 * and sprites, which write calls as lines of text or only watch them for failures, and forward to
 * the saved originals. InstallDeviceRecorder comes first: it opens the log and fills the pointers
 * the wrappers forward through. StartRecording and StopRecording then bracket a frame; outside
 * them calls still pass through, but leave no lines and no failure reports. The state they share
 * is plain file-level variables without locks, so wrappers and frame bracket count on running on
 * one thread.
 */
#include "device_recorder.h"

#include <d3dx9.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "device_slots.h"
#include "host_log.h"
#include "method_table.h"

namespace simhost {
namespace {

// Null until InstallDeviceRecorder opens it, then open for as long as the process runs; the flush
// in StopRecording is what hands a frame's lines to the file.
std::FILE* callLog = nullptr;
bool recording = false;    // inside a frame's hooked call
bool writingCalls = true;  // and its calls go to the file
// Read only for failure lines, and keeps the last frame's number after StopRecording.
int recordedFrame = 0;
// What the plug-in is told when the real device is well; D3D_OK pretends nothing.
HRESULT reportedCooperativeLevel = D3D_OK;

// The layout of a D3DFVF_XYZRHW | D3DFVF_DIFFUSE vertex: four floats and a colour, 20 bytes.
// DescribeDrawPrimitiveUp tells such vertices by this size, so another field here would change
// which draws are listed vertex by vertex.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};

// Whether calls are written now: the wrappers build their lines only then,
// which would otherwise cost more than the frame itself.
bool Writing() { return recording && writingCalls && callLog != nullptr; }

// Adds the line end itself, so callers pass none. It asks Writing() again because StartRecording
// calls it without asking.
void Record(const std::string& line) {
    if (Writing()) {
        std::fputs(line.c_str(), callLog);
        std::fputc('\n', callLog);
    }
}

// As printf's %g would write it in the C locale, whatever locale the scenario set.
std::string Number(float value) {
    char text[32];
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    // to_chars writes no terminating zero, so the text ends at written.ptr. Six significant digits
    // turn 0.5 into "0.5" and 1234567 into "1.23457e+06".
    return std::string(text, written.ptr);
}

// Results are signed, so callers cast them first: D3DERR_DEVICELOST comes out as "0x88760868" and
// D3D_OK as "0x0".
std::string Hex(unsigned long value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%lx", value);
    return text;
}

// An address would differ from run to run, so only whether there is one gets written.
std::string Pointer(const void* p) { return p == nullptr ? "null" : "set"; }

// The shortest text that reads back as the same float, bit for bit.
std::string Exact(float value) {
    char text[32];
    // Without a precision to_chars picks the shortest text that round-trips: 0.1f gives "0.1", and
    // 0.1234567f keeps all seven digits where Number would give "0.123457".
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

// Textures by the order in which the frames met them: t0, t1, ... The same
// drawing gives the same names in another run, whatever the addresses.
std::vector<const void*> texturesSeen;

// Textures A, B, A give t0, t1, t0. Entries are never removed, so a name holds across frames; the
// list is keyed by address alone and takes no reference on the texture.
std::string TextureName(const void* texture) {
    if (texture == nullptr) {
        return "null";
    }
    std::size_t i = 0;
    while (i < texturesSeen.size() && texturesSeen[i] != texture) {
        ++i;
    }
    // The search ran off the end, so this texture is new; appending it puts it at index i, which
    // is the number its name gets.
    if (i == texturesSeen.size()) {
        texturesSeen.push_back(texture);
    }
    char name[16];
    std::snprintf(name, sizeof name, "t%u", static_cast<unsigned>(i));
    return name;
}

// FNV-1a over bytes: what a draw call read, in a few characters.
std::uint64_t HashBytes(const void* data, std::size_t size) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    const auto* byte = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        // The xor comes before the multiply, as FNV-1a has it; the other order would give
        // different hashes for the same bytes.
        hash = (hash ^ byte[i]) * 0x100000001B3ull;
    }
    return hash;
}

// Padded to sixteen digits, so that a hash with leading zeros keeps the same width as the others.
std::string HashText(std::uint64_t hash) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// How many vertices a primitive call reads.
UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitives) {
    // Two triangles read 6 vertices as a list but 4 as a strip or fan, where each one after the
    // first adds a single vertex. DescribeDrawPrimitiveUp multiplies the result by the stride to
    // know how many bytes to hash.
    switch (type) {
        case D3DPT_POINTLIST:
            return primitives;
        case D3DPT_LINELIST:
            return primitives * 2;
        case D3DPT_LINESTRIP:
            return primitives + 1;
        case D3DPT_TRIANGLELIST:
            return primitives * 3;
        default:  // strips and fans
            return primitives + 2;
    }
}

// The sprite batch's times, for `measure`: from Begin to End, and End itself.
double batchBeganAt = 0.0;
// Sums over the batches ended since TakeSpriteBatchTimes last cleared them. They grow whether or
// not a frame is being recorded.
SpriteBatchTimes batchTimes;

// The counter's zero point means nothing by itself; only differences between two of these readings
// do.
double NowSeconds() {
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// A call made inside the frame's hooked call that failed goes into the host
// log, whether or not the frame's calls are written out.
HRESULT Checked(const char* call, HRESULT hr) {
    // The result comes back unchanged, so a wrapper can return this call directly. Success codes
    // other than D3D_OK don't count as failures.
    if (recording && FAILED(hr)) {
        HostLog(Format("device-call-failed frame=%d call=%s hr=0x%lx", recordedFrame, call,
                       static_cast<unsigned long>(hr)));
    }
    return hr;
}

using TestCooperativeLevelFn = HRESULT(WINAPI*)(IDirect3DDevice9*);
using CreateStateBlockFn = HRESULT(WINAPI*)(IDirect3DDevice9*, D3DSTATEBLOCKTYPE,
                                            IDirect3DStateBlock9**);
using SetRenderStateFn = HRESULT(WINAPI*)(IDirect3DDevice9*, D3DRENDERSTATETYPE, DWORD);
using SetTextureFn = HRESULT(WINAPI*)(IDirect3DDevice9*, DWORD, IDirect3DBaseTexture9*);
using SetTextureStageStateFn = HRESULT(WINAPI*)(IDirect3DDevice9*, DWORD, D3DTEXTURESTAGESTATETYPE,
                                                DWORD);
using SetPixelShaderFn = HRESULT(WINAPI*)(IDirect3DDevice9*, IDirect3DPixelShader9*);
using SetVertexShaderFn = HRESULT(WINAPI*)(IDirect3DDevice9*, IDirect3DVertexShader9*);
using SetFvfFn = HRESULT(WINAPI*)(IDirect3DDevice9*, DWORD);
using DrawPrimitiveUpFn = HRESULT(WINAPI*)(IDirect3DDevice9*, D3DPRIMITIVETYPE, UINT, const void*,
                                           UINT);
using DrawIndexedPrimitiveUpFn = HRESULT(WINAPI*)(IDirect3DDevice9*, D3DPRIMITIVETYPE, UINT, UINT,
                                                  UINT, const void*, D3DFORMAT, const void*, UINT);
using DrawPrimitiveFn = HRESULT(WINAPI*)(IDirect3DDevice9*, D3DPRIMITIVETYPE, UINT, UINT);
using DrawIndexedPrimitiveFn = HRESULT(WINAPI*)(IDirect3DDevice9*, D3DPRIMITIVETYPE, INT, UINT,
                                                UINT, UINT, UINT);
using StateBlockApplyFn = HRESULT(WINAPI*)(IDirect3DStateBlock9*);
using StateBlockReleaseFn = ULONG(WINAPI*)(IDirect3DStateBlock9*);

// The methods the wrappers replaced, stored by WrapMethod. The two state block pointers stay null
// until the first block is created, and RecordCreateStateBlock takes that null as its cue to wrap.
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
    if (Writing()) {
        Record("StateBlock.Apply");
    }
    return Checked("StateBlock.Apply", originalStateBlockApply(block));
}

// The count is known only after the call, so the line follows it, unlike Apply's. With refs=0 the
// block is gone, so nothing may touch it from here on. The result is a count and not an HRESULT,
// which is why it doesn't go through Checked.
ULONG WINAPI RecordStateBlockRelease(IDirect3DStateBlock9* block) {
    const ULONG left = originalStateBlockRelease(block);
    if (Writing()) {
        Record("StateBlock.Release refs=" + std::to_string(left));
    }
    return left;
}

HRESULT WINAPI RecordTestCooperativeLevel(IDirect3DDevice9* device) {
    const HRESULT real = originalTestCooperativeLevel(device);
    // A real failure wins, so a device that is truly lost is never reported as well. With a real
    // D3D_OK and D3DERR_DEVICENOTRESET set, the caller sees D3DERR_DEVICENOTRESET, in or out of a
    // recorded frame.
    const HRESULT reported = FAILED(real) ? real : reportedCooperativeLevel;
    if (Writing()) {
        Record("TestCooperativeLevel hr=" + Hex(static_cast<unsigned long>(reported)));
    }
    return reported;
}

// The line carries the result, so it is written after the call.
HRESULT WINAPI RecordCreateStateBlock(IDirect3DDevice9* device, D3DSTATEBLOCKTYPE type,
                                      IDirect3DStateBlock9** block) {
    const HRESULT hr = Checked("CreateStateBlock", originalCreateStateBlock(device, type, block));
    if (Writing()) {
        Record("CreateStateBlock " + std::to_string(type) +
               " hr=" + Hex(static_cast<unsigned long>(hr)));
    }
    // A state block's method table can be reached only through a block, so the first one created
    // successfully brings it, even outside a recorded frame. Without the null test, later blocks
    // would send the same slots through WrapMethod again with our wrappers already in them, and a
    // wrapper saved as its own original would call itself without end.
    if (SUCCEEDED(hr) && *block != nullptr && originalStateBlockApply == nullptr) {
        WrapMethod(*block, kStateBlockSlotApply, &RecordStateBlockApply, originalStateBlockApply);
        WrapMethod(*block, kStateBlockSlotRelease, &RecordStateBlockRelease,
                   originalStateBlockRelease);
    }
    return hr;
}

// State and value are plain decimals: turning D3DRS_ZENABLE (7) off reads "SetRenderState 7 0". A
// state that takes a float shows the float's bits as an integer.
HRESULT WINAPI RecordSetRenderState(IDirect3DDevice9* device, D3DRENDERSTATETYPE state,
                                    DWORD value) {
    if (Writing()) {
        Record("SetRenderState " + std::to_string(state) + " " + std::to_string(value));
    }
    return Checked("SetRenderState", originalSetRenderState(device, state, value));
}

// TextureName runs only while calls are written, so a texture bound outside those frames uses up
// no number and the names stay the same from run to run.
HRESULT WINAPI RecordSetTexture(IDirect3DDevice9* device, DWORD stage,
                                IDirect3DBaseTexture9* texture) {
    if (Writing()) {
        Record("SetTexture " + std::to_string(stage) + " " + TextureName(texture));
    }
    return Checked("SetTexture", originalSetTexture(device, stage, texture));
}

// Stage, state, value: D3DTSS_COLOROP (1) set to D3DTOP_MODULATE (4) on stage 0 reads
// "SetTextureStageState 0 1 4".
HRESULT WINAPI RecordSetTextureStageState(IDirect3DDevice9* device, DWORD stage,
                                          D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (Writing()) {
        Record("SetTextureStageState " + std::to_string(stage) + " " + std::to_string(type) + " " +
               std::to_string(value));
    }
    return Checked("SetTextureStageState",
                   originalSetTextureStageState(device, stage, type, value));
}

// A null shader means the fixed-function pipeline, and that is the difference the line keeps; it
// doesn't tell two shaders apart.
HRESULT WINAPI RecordSetPixelShader(IDirect3DDevice9* device, IDirect3DPixelShader9* shader) {
    if (Writing()) {
        Record("SetPixelShader " + Pointer(shader));
    }
    return Checked("SetPixelShader", originalSetPixelShader(device, shader));
}

HRESULT WINAPI RecordSetVertexShader(IDirect3DDevice9* device, IDirect3DVertexShader9* shader) {
    if (Writing()) {
        Record("SetVertexShader " + Pointer(shader));
    }
    return Checked("SetVertexShader", originalSetVertexShader(device, shader));
}

// The format is a set of flags, hence hex: position with rhw (0x4) and diffuse colour (0x40) read
// "SetFVF 0x44".
HRESULT WINAPI RecordSetFvf(IDirect3DDevice9* device, DWORD fvf) {
    if (Writing()) {
        Record("SetFVF " + Hex(fvf));
    }
    return Checked("SetFVF", originalSetFvf(device, fvf));
}

// Reads the caller's vertices in one of two ways. Short strips with ScreenVertex's stride are
// spelled out, so a difference can be read from the log; a rectangle of two triangles starts
// "DrawPrimitiveUP 5 2 20 |" and lists four vertices. Other draws get a hash, which shows that
// something differs but not what.
std::string DescribeDrawPrimitiveUp(D3DPRIMITIVETYPE type, UINT count, const void* vertices,
                                    UINT stride) {
    std::string line = "DrawPrimitiveUP " + std::to_string(type) + " " + std::to_string(count) +
                       " " + std::to_string(stride);
    // Strips of pre-transformed coloured vertices are the overlay's rectangles.
    if (type == D3DPT_TRIANGLESTRIP && stride == sizeof(ScreenVertex) && count < 64) {
        const auto* vertex = static_cast<const ScreenVertex*>(vertices);
        line += " |";
        // A strip of n triangles has n + 2 vertices, so the limit on count keeps a line to 65 of
        // them at most.
        for (UINT i = 0; i < count + 2; ++i) {
            char text[96];
            // Number gives at most 12 characters, so a vertex needs no more than 64 bytes with its
            // terminator and isn't cut short.
            std::snprintf(text, sizeof text, " %s %s %s %s %08lx ;", Number(vertex[i].x).c_str(),
                          Number(vertex[i].y).c_str(), Number(vertex[i].z).c_str(),
                          Number(vertex[i].rhw).c_str(),
                          static_cast<unsigned long>(vertex[i].color));
            line += text;
        }
    } else if (vertices != nullptr) {
        // Anything else (D3DX's sprites): the hash of every byte it read.
        line += " #" + HashText(HashBytes(vertices, VertexCount(type, count) * stride));
    }
    return line;
}

HRESULT WINAPI RecordDrawPrimitiveUp(IDirect3DDevice9* device, D3DPRIMITIVETYPE type, UINT count,
                                     const void* vertices, UINT stride) {
    if (Writing()) {
        Record(DescribeDrawPrimitiveUp(type, count, vertices, stride));
    }
    return Checked("DrawPrimitiveUP",
                   originalDrawPrimitiveUp(device, type, count, vertices, stride));
}

// The number written is count, the primitives, and not vertexCount beside it. The vertices and
// indices themselves leave no trace in the line.
HRESULT WINAPI RecordDrawIndexedPrimitiveUp(IDirect3DDevice9* device, D3DPRIMITIVETYPE type,
                                            UINT minIndex, UINT vertexCount, UINT count,
                                            const void* indices, D3DFORMAT format,
                                            const void* vertices, UINT stride) {
    if (Writing()) {
        Record("DrawIndexedPrimitiveUP " + std::to_string(type) + " " + std::to_string(count) +
               " " + std::to_string(stride));
    }
    return Checked("DrawIndexedPrimitiveUP",
                   originalDrawIndexedPrimitiveUp(device, type, minIndex, vertexCount, count,
                                                  indices, format, vertices, stride));
}

// The vertices come from a bound buffer and not from the arguments, so there is nothing to hash
// here; start isn't written either.
HRESULT WINAPI RecordDrawPrimitive(IDirect3DDevice9* device, D3DPRIMITIVETYPE type, UINT start,
                                   UINT count) {
    if (Writing()) {
        Record("DrawPrimitive " + std::to_string(type) + " " + std::to_string(count));
    }
    return Checked("DrawPrimitive", originalDrawPrimitive(device, type, start, count));
}

// Four UINTs in a row after base are easy to mix up: the last, count, is the number of primitives
// and the one that is written.
HRESULT WINAPI RecordDrawIndexedPrimitive(IDirect3DDevice9* device, D3DPRIMITIVETYPE type, INT base,
                                          UINT minIndex, UINT vertexCount, UINT start, UINT count) {
    if (Writing()) {
        Record("DrawIndexedPrimitive " + std::to_string(type) + " " + std::to_string(count));
    }
    return Checked(
        "DrawIndexedPrimitive",
        originalDrawIndexedPrimitive(device, type, base, minIndex, vertexCount, start, count));
}

// Watched for failures only: what D3DX asks of the device on the overlay's behalf.
using CreateTextureFn = HRESULT(WINAPI*)(IDirect3DDevice9*, UINT, UINT, UINT, DWORD, D3DFORMAT,
                                         D3DPOOL, IDirect3DTexture9**, HANDLE*);
using SetTransformFn = HRESULT(WINAPI*)(IDirect3DDevice9*, D3DTRANSFORMSTATETYPE, const D3DMATRIX*);
using SetSamplerStateFn = HRESULT(WINAPI*)(IDirect3DDevice9*, DWORD, D3DSAMPLERSTATETYPE, DWORD);
using SetVertexDeclarationFn = HRESULT(WINAPI*)(IDirect3DDevice9*, IDirect3DVertexDeclaration9*);

// Filled in with the device's other originals. Their wrappers write no lines, so they add nothing
// to the call log.
CreateTextureFn originalCreateTexture;
SetTransformFn originalSetTransform;
SetSamplerStateFn originalSetSamplerState;
SetVertexDeclarationFn originalSetVertexDeclaration;

// A texture D3DX can't get during a recorded frame shows up in the host log here, under the device
// call that failed, before any failure D3DX itself returns.
HRESULT WINAPI CheckCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels,
                                  DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** texture, HANDLE* shared) {
    return Checked("CreateTexture", originalCreateTexture(device, width, height, levels, usage,
                                                          format, pool, texture, shared));
}

HRESULT WINAPI CheckSetTransform(IDirect3DDevice9* device, D3DTRANSFORMSTATETYPE state,
                                 const D3DMATRIX* matrix) {
    return Checked("SetTransform", originalSetTransform(device, state, matrix));
}

HRESULT WINAPI CheckSetSamplerState(IDirect3DDevice9* device, DWORD sampler,
                                    D3DSAMPLERSTATETYPE type, DWORD value) {
    return Checked("SetSamplerState", originalSetSamplerState(device, sampler, type, value));
}

HRESULT WINAPI CheckSetVertexDeclaration(IDirect3DDevice9* device,
                                         IDirect3DVertexDeclaration9* declaration) {
    return Checked("SetVertexDeclaration", originalSetVertexDeclaration(device, declaration));
}

// D3DX's fonts and sprites: the text the overlay draws, and where.
using FontDrawTextAFn = INT(WINAPI*)(ID3DXFont*, ID3DXSprite*, const char*, INT, RECT*, DWORD,
                                     D3DCOLOR);
using SpriteSetTransformFn = HRESULT(WINAPI*)(ID3DXSprite*, const D3DXMATRIX*);
using SpriteBeginFn = HRESULT(WINAPI*)(ID3DXSprite*, DWORD);
using SpriteDrawFn = HRESULT(WINAPI*)(ID3DXSprite*, IDirect3DTexture9*, const RECT*,
                                      const D3DXVECTOR3*, const D3DXVECTOR3*, D3DCOLOR);
using SpriteEndFn = HRESULT(WINAPI*)(ID3DXSprite*);

// Filled in by InstallD3dxRecorder. If that returns false they stay null, but then no wrapper that
// uses them is in a table either.
FontDrawTextAFn originalFontDrawTextA;
SpriteSetTransformFn originalSpriteSetTransform;
SpriteBeginFn originalSpriteBegin;
SpriteDrawFn originalSpriteDraw;
SpriteEndFn originalSpriteEnd;

// "DrawTextA LEFT TOP RIGHT BOTTOM COLOR TEXT": the text last, as it may hold spaces.
INT WINAPI RecordFontDrawTextA(ID3DXFont* font, ID3DXSprite* sprite, const char* text, INT count,
                               RECT* rect, DWORD format, D3DCOLOR color) {
    if (Writing()) {
        // A negative count means the text ends at its zero; otherwise it is exactly count
        // characters and may have no zero at all. A count of 3 on "100 HP" records "100".
        const std::string shown = text == nullptr ? std::string()
                                  : count < 0     ? std::string(text)
                                              : std::string(text, static_cast<std::size_t>(count));
        char where[96];
        // Written before the call because with DT_CALCRECT the original changes the rectangle, and
        // the line should show what was asked for. A missing rectangle reads as four zeros.
        std::snprintf(where, sizeof where, "%ld %ld %ld %ld %08lx",
                      rect != nullptr ? rect->left : 0L, rect != nullptr ? rect->top : 0L,
                      rect != nullptr ? rect->right : 0L, rect != nullptr ? rect->bottom : 0L,
                      static_cast<unsigned long>(color));
        Record(std::string("DrawTextA ") + where + " " + shown);
    }
    const INT height = originalFontDrawTextA(font, sprite, text, count, rect, format, color);
    // A height of 0 for text that has characters is D3DX's way of failing.
    if (height == 0 && text != nullptr && count != 0 && text[0] != '\0') {
        // DrawTextA returns a height and has no error code to pass on, so E_FAIL stands for the
        // failure in the host log. The caller still gets the height.
        Checked("DrawTextA", E_FAIL);
    }
    return height;
}

// "Sprite.SetTransform SCALE X Y": the overlay's transforms only scale and move.
HRESULT WINAPI RecordSpriteSetTransform(ID3DXSprite* sprite, const D3DXMATRIX* matrix) {
    // D3DX matrices keep the translation in their fourth row, so _41 and _42 are x and y. A scale
    // of 2 moved to (100, 50) reads "Sprite.SetTransform 2 100 50". A null matrix leaves no line
    // but is still passed on.
    if (Writing() && matrix != nullptr) {
        Record("Sprite.SetTransform " + Number(matrix->_11) + " " + Number(matrix->_41) + " " +
               Number(matrix->_42));
    }
    return Checked("Sprite.SetTransform", originalSpriteSetTransform(sprite, matrix));
}

HRESULT WINAPI RecordSpriteBegin(ID3DXSprite* sprite, DWORD flags) {
    if (Writing()) {
        Record("Sprite.Begin " + Hex(flags));
    }
    // Read after the line is written, to keep that cost out of the batch's time. Lines written by
    // the draws that follow do count, so times are best taken with WriteFrameCalls(false).
    batchBeganAt = NowSeconds();
    return Checked("Sprite.Begin", originalSpriteBegin(sprite, flags));
}

// D3DX allows a null centre or position, so that is a value of its own here. No spaces go between
// the numbers, which keeps the vector one field of the line.
std::string Vector(const D3DXVECTOR3* v) {
    return v == nullptr ? "null" : Exact(v->x) + "," + Exact(v->y) + "," + Exact(v->z);
}

// "Sprite.Draw TEXTURE L,T,R,B CENTER X,Y,Z COLOR": every argument, floats
// exact, so two runs' draws compare bit for bit.
HRESULT WINAPI RecordSpriteDraw(ID3DXSprite* sprite, IDirect3DTexture9* texture, const RECT* rect,
                                const D3DXVECTOR3* center, const D3DXVECTOR3* position,
                                D3DCOLOR color) {
    if (Writing()) {
        // Stays "null" when no rectangle is given, which draws the whole texture.
        char source[64] = "null";
        if (rect != nullptr) {
            std::snprintf(source, sizeof source, "%ld,%ld,%ld,%ld", rect->left, rect->top,
                          rect->right, rect->bottom);
        }
        char shade[16];
        std::snprintf(shade, sizeof shade, "%08lx", static_cast<unsigned long>(color));
        std::string line = "Sprite.Draw";
        // No part holds a space, so splitting the line at spaces gives the arguments back:
        // "Sprite.Draw t0 0,0,16,16 null 10,20,0 ffffffff".
        for (const std::string& part : {TextureName(texture), std::string(source), Vector(center),
                                        Vector(position), std::string(shade)}) {
            line += ' ';
            line += part;
        }
        Record(line);
    }
    return Checked("Sprite.Draw",
                   originalSpriteDraw(sprite, texture, rect, center, position, color));
}

HRESULT WINAPI RecordSpriteEnd(ID3DXSprite* sprite) {
    if (Writing()) {
        Record("Sprite.End");
    }
    // One reading closes the first span and opens the second. A batch begun at 1.000 s, with End
    // called at 1.004 and back at 1.005, adds 0.004 to beginToEnd and 0.001 to end. Device calls
    // the sprite makes inside End pass through the wrappers above, so their lines count towards
    // end.
    const double endAt = NowSeconds();
    batchTimes.beginToEnd += endAt - batchBeganAt;
    const HRESULT hr = originalSpriteEnd(sprite);
    batchTimes.end += NowSeconds() - endAt;
    ++batchTimes.batches;
    // Checked only now, with the clock stopped, so that a failure's host log line isn't timed.
    return Checked("Sprite.End", hr);
}

// The method tables of D3DX's fonts and sprites are shared by all of a kind,
// so a font and a sprite of our own reveal those the plug-in creates later.
// They come from the d3dx9_43.dll the plug-in imports: the same module.
bool InstallD3dxRecorder(IDirect3DDevice9* device) {
    // Never freed here, so the module whose method tables are changed below stays loaded.
    const HMODULE d3dx = LoadLibraryA("d3dx9_43.dll");
    if (d3dx == nullptr) {
        return false;
    }
    const auto createFont = reinterpret_cast<decltype(&D3DXCreateFontA)>(
        reinterpret_cast<void*>(GetProcAddress(d3dx, "D3DXCreateFontA")));
    const auto createSprite = reinterpret_cast<decltype(&D3DXCreateSprite)>(
        reinterpret_cast<void*>(GetProcAddress(d3dx, "D3DXCreateSprite")));
    ID3DXFont* font = nullptr;
    ID3DXSprite* sprite = nullptr;
    // Size and typeface don't matter, as the font is made only for its method table. No slot is
    // touched until both objects exist, so a false return leaves D3DX as it was.
    if (createFont == nullptr || createSprite == nullptr ||
        FAILED(createFont(device, 12, 0, FW_NORMAL, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial", &font)) ||
        FAILED(createSprite(device, &sprite))) {
        return false;
    }
    WrapMethod(font, kFontSlotDrawTextA, &RecordFontDrawTextA, originalFontDrawTextA);
    WrapMethod(sprite, kSpriteSlotSetTransform, &RecordSpriteSetTransform,
               originalSpriteSetTransform);
    WrapMethod(sprite, kSpriteSlotBegin, &RecordSpriteBegin, originalSpriteBegin);
    WrapMethod(sprite, kSpriteSlotDraw, &RecordSpriteDraw, originalSpriteDraw);
    WrapMethod(sprite, kSpriteSlotEnd, &RecordSpriteEnd, originalSpriteEnd);
    // The changed slots are in the shared tables and not in these two objects, so the wrappers
    // outlast them.
    font->Release();
    sprite->Release();
    return true;
}

}  // namespace

// Returns false only when the log can't be opened, and then before any slot is changed, so the
// device works on as if unrecorded.
bool InstallDeviceRecorder(IDirect3DDevice9* device, const std::string& logPath) {
    // Binary mode keeps '\n' a single byte on Windows too; "w" empties a log left by an earlier
    // run.
    callLog = std::fopen(logPath.c_str(), "wb");
    if (callLog == nullptr) {
        return false;
    }
    WrapMethod(device, kDeviceSlotTestCooperativeLevel, &RecordTestCooperativeLevel,
               originalTestCooperativeLevel);
    WrapMethod(device, kDeviceSlotCreateStateBlock, &RecordCreateStateBlock,
               originalCreateStateBlock);
    WrapMethod(device, kDeviceSlotSetRenderState, &RecordSetRenderState, originalSetRenderState);
    WrapMethod(device, kDeviceSlotSetTexture, &RecordSetTexture, originalSetTexture);
    WrapMethod(device, kDeviceSlotSetTextureStageState, &RecordSetTextureStageState,
               originalSetTextureStageState);
    WrapMethod(device, kDeviceSlotSetPixelShader, &RecordSetPixelShader, originalSetPixelShader);
    WrapMethod(device, kDeviceSlotSetVertexShader, &RecordSetVertexShader, originalSetVertexShader);
    WrapMethod(device, kDeviceSlotSetFVF, &RecordSetFvf, originalSetFvf);
    WrapMethod(device, kDeviceSlotDrawPrimitiveUP, &RecordDrawPrimitiveUp, originalDrawPrimitiveUp);
    WrapMethod(device, kDeviceSlotDrawIndexedPrimitiveUP, &RecordDrawIndexedPrimitiveUp,
               originalDrawIndexedPrimitiveUp);
    WrapMethod(device, kDeviceSlotDrawPrimitive, &RecordDrawPrimitive, originalDrawPrimitive);
    WrapMethod(device, kDeviceSlotDrawIndexedPrimitive, &RecordDrawIndexedPrimitive,
               originalDrawIndexedPrimitive);
    WrapMethod(device, kDeviceSlotCreateTexture, &CheckCreateTexture, originalCreateTexture);
    WrapMethod(device, kDeviceSlotSetTransform, &CheckSetTransform, originalSetTransform);
    WrapMethod(device, kDeviceSlotSetSamplerState, &CheckSetSamplerState, originalSetSamplerState);
    WrapMethod(device, kDeviceSlotSetVertexDeclaration, &CheckSetVertexDeclaration,
               originalSetVertexDeclaration);
    // Comes last, and creating the font and sprite already goes through the device wrappers; with
    // no frame being recorded that leaves no lines. Failing here still returns true, since the
    // device's own calls are recorded without D3DX.
    if (!InstallD3dxRecorder(device)) {
        HostLog("device-recorder: no D3DX font or sprite to wrap; their calls go unrecorded");
    }
    return true;
}

void StartRecording(int frame) {
    // Set before the heading is written, because Record drops lines while this is false. With
    // WriteFrameCalls(false) the heading is dropped too.
    recording = true;
    recordedFrame = frame;
    Record("frame " + std::to_string(frame));
}

void StopRecording() {
    if (callLog != nullptr) {
        // Flushing after each frame means a crash in a later one doesn't take this frame's lines
        // with it.
        std::fflush(callLog);
    }
    recording = false;
}

// Holds from the next TestCooperativeLevel until it is set again, so a scenario ends a pretended
// loss by setting D3D_OK.
void SetReportedCooperativeLevel(HRESULT level) { reportedCooperativeLevel = level; }

void WriteFrameCalls(bool write) { writingCalls = write; }

SpriteBatchTimes TakeSpriteBatchTimes() {
    const SpriteBatchTimes taken = batchTimes;
    // Cleared on each take, so the next one covers only batches ended since. A batch still open
    // now falls wholly into the next take, because the sums are added at its End.
    batchTimes = SpriteBatchTimes{};
    return taken;
}

}  // namespace simhost
