/*
 * Gives the drawing code Direct3D types with no implementation behind them: calls go through
 * virtual methods to whatever object the program supplies, and the two creation functions are
 * resolved by the linker. Creation calls hand objects out through pointer-to-pointer parameters,
 * and Release gives them back. Interfaces such as the device list a subset of the real methods, so
 * their vtables don't match Windows' and the objects can't be mixed with real ones.
 */
#pragma once
// Native stand-ins for the Direct3D 9 and D3DX9 names the overlay uses.
//
// Only what the plug-in calls or implements is declared, with the same names,
// argument types and constant values as the Windows headers, so the same
// source compiles for both builds. Methods are pure virtual: a test or a
// benchmark supplies the device, the state block, the font, the sprite and
// the textures, and the two D3DX creation functions (tests/support).
#include <cstdint>
#include <cstring>

// Windows' COM methods are __stdcall; natively there is one convention.
#define STDMETHODCALLTYPE

using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using BOOL = int;
using ULONG = std::uint32_t;
using HRESULT = std::int32_t;
using D3DCOLOR = DWORD;

// Fixed 32-bit fields, as on Windows, where long is 32 bits; a native long may be 64.
struct RECT {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

constexpr HRESULT D3D_OK = 0;
constexpr HRESULT S_OK = 0;
// The cast from the unsigned literal sets the sign bit: 0x80004005 becomes -2147467259, which is
// what FAILED tests for.
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
// A lost device can't be reset yet; D3DERR_DEVICENOTRESET says that it now can.
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = static_cast<HRESULT>(0x88760827u);

// Only the sign counts, so positive codes are successes as well as zero.
inline bool FAILED(HRESULT hr) { return hr < 0; }

// The numbers are the API's own, hence the gaps. The fixed DWORD base keeps the enum the width of
// the Windows one.
enum D3DRENDERSTATETYPE : DWORD {
    D3DRS_ZENABLE = 7,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_STENCILENABLE = 52,
    D3DRS_LIGHTING = 137,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_SCISSORTESTENABLE = 174,
};

enum D3DZBUFFERTYPE : DWORD { D3DZB_FALSE = 0 };
// As source and destination factors these give ordinary transparency: source 200 over 100 at alpha
// 0.25 gives 50 + 75 = 125.
enum D3DBLEND : DWORD { D3DBLEND_SRCALPHA = 5, D3DBLEND_INVSRCALPHA = 6 };
enum D3DCULL : DWORD { D3DCULL_NONE = 1 };

enum D3DTEXTURESTAGESTATETYPE : DWORD {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
};

// SELECTARG1 passes the first argument through unchanged; with D3DTA_DIFFUSE that is the vertex
// colour, with no texture involved. DISABLE ends the chain of stages there.
enum D3DTEXTUREOP : DWORD { D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2 };

constexpr DWORD D3DTA_DIFFUSE = 0;
// Positions are already in screen space and skip the transform. With D3DFVF_DIFFUSE a vertex is
// four floats and a colour, 20 bytes, which must be the stride of the draw.
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD FALSE = 0;
constexpr DWORD TRUE = 1;

// A strip of n triangles takes n + 2 vertices, so a rectangle is 2 primitives from 4 vertices.
enum D3DPRIMITIVETYPE : DWORD { D3DPT_TRIANGLESTRIP = 5 };
enum D3DSTATEBLOCKTYPE : DWORD { D3DSBT_ALL = 1 };

constexpr DWORD D3DXSPRITE_ALPHABLEND = 0x10;
constexpr DWORD D3DXSPRITE_SORT_TEXTURE = 0x20;
constexpr DWORD DT_NOCLIP = 0x100;
constexpr UINT FW_NORMAL = 400;
constexpr UINT FW_BOLD = 700;
constexpr DWORD DEFAULT_CHARSET = 1;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD ANTIALIASED_QUALITY = 4;
constexpr DWORD DEFAULT_PITCH = 0;
constexpr DWORD FF_DONTCARE = 0;

// The fields add up to 16 bytes (4 + 2 + 2 + 8) without padding; the memcmp in operator== relies
// on that.
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using IID = GUID;
using REFIID = const IID&;

inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// There is no virtual destructor: an object's life ends through Release, not by delete on an
// interface pointer.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

struct IDirect3DBaseTexture9 {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};
struct IDirect3DTexture9 : IDirect3DBaseTexture9 {};
// Declared but not defined, so shaders can only be passed around as pointers, null included.
struct IDirect3DPixelShader9;
struct IDirect3DVertexShader9;

struct IDirect3DStateBlock9 {
    virtual ULONG Release() = 0;
    // Puts back the states the block captured, undoing what was set on the device since.
    virtual HRESULT Apply() = 0;
};

struct IDirect3DDevice9 {
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                         DWORD value) = 0;
    virtual HRESULT SetPixelShader(IDirect3DPixelShader9* shader) = 0;
    virtual HRESULT SetVertexShader(IDirect3DVertexShader9* shader) = 0;
    virtual HRESULT SetFVF(DWORD fvf) = 0;
    // The vertices are read from the caller's memory during the call, so a local array will do.
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount,
                                    const void* vertices, UINT stride) = 0;
};

struct D3DXMATRIX {
    float _11, _12, _13, _14;
    float _21, _22, _23, _24;
    float _31, _32, _33, _34;
    float _41, _42, _43, _44;
};

struct D3DXVECTOR3 {
    float x, y, z;
};

// Every method, in the order of the Windows interface: the plug-in implements
// one of its own.
struct ID3DXSprite : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual HRESULT GetTransform(D3DXMATRIX* transform) = 0;
    virtual HRESULT SetTransform(const D3DXMATRIX* transform) = 0;
    virtual HRESULT SetWorldViewRH(const D3DXMATRIX* world, const D3DXMATRIX* view) = 0;
    virtual HRESULT SetWorldViewLH(const D3DXMATRIX* world, const D3DXMATRIX* view) = 0;
    // Draw calls belong between Begin and End.
    virtual HRESULT Begin(DWORD flags) = 0;
    // A null source means the whole texture, a null center its top-left corner and a null position
    // the origin.
    virtual HRESULT Draw(IDirect3DTexture9* texture, const RECT* source, const D3DXVECTOR3* center,
                         const D3DXVECTOR3* position, D3DCOLOR color) = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT End() = 0;
    // Must come before the device is reset, and OnResetDevice after it, or the reset fails on
    // resources still held.
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};

struct ID3DXFont {
    virtual ULONG Release() = 0;
    // Returns the text height, and 0 on failure, so FAILED can't be used on it. A count of -1
    // takes the text up to its terminator.
    virtual INT DrawTextA(ID3DXSprite* sprite, const char* text, INT count, RECT* rect,
                          DWORD format, D3DCOLOR color) = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};

// A negative height asks for the character height, a positive one for the taller cell height.
HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT width, UINT weight,
                        UINT mipLevels, BOOL italic, DWORD charSet, DWORD outputPrecision,
                        DWORD quality, DWORD pitchAndFamily, const char* faceName,
                        ID3DXFont** font);
HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite);
