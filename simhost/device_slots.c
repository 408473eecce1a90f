/*
 * Works out the index of each wrapped Direct3D 9 and D3DX method in its interface's method table,
 * as constants the C++ side can link to. It has to be C, because there the headers declare each
 * table as a struct (IDirect3DDevice9Vtbl and the like) whose members offsetof can measure.
 * CINTERFACE asks for those declarations, so it stands before the includes.
 */
#define CINTERFACE
#include <stddef.h>

#include <d3d9.h>
#include <d3dx9.h>

#include "device_slots.h"

/* Each table entry is one pointer, so offset over pointer size is the index: TestCooperativeLevel
   follows IUnknown's three methods, at offset 12 in a 32-bit build, which gives 3. */
#define SLOT(interface, method) ((int)(offsetof(interface##Vtbl, method) / sizeof(void*)))

const int kDeviceSlotTestCooperativeLevel = SLOT(IDirect3DDevice9, TestCooperativeLevel);
const int kDeviceSlotCreateStateBlock = SLOT(IDirect3DDevice9, CreateStateBlock);
const int kDeviceSlotSetRenderState = SLOT(IDirect3DDevice9, SetRenderState);
const int kDeviceSlotSetTexture = SLOT(IDirect3DDevice9, SetTexture);
const int kDeviceSlotSetTextureStageState = SLOT(IDirect3DDevice9, SetTextureStageState);
const int kDeviceSlotSetPixelShader = SLOT(IDirect3DDevice9, SetPixelShader);
const int kDeviceSlotSetVertexShader = SLOT(IDirect3DDevice9, SetVertexShader);
const int kDeviceSlotSetFVF = SLOT(IDirect3DDevice9, SetFVF);
const int kDeviceSlotDrawPrimitiveUP = SLOT(IDirect3DDevice9, DrawPrimitiveUP);
const int kDeviceSlotDrawIndexedPrimitiveUP = SLOT(IDirect3DDevice9, DrawIndexedPrimitiveUP);
const int kDeviceSlotDrawPrimitive = SLOT(IDirect3DDevice9, DrawPrimitive);
const int kDeviceSlotDrawIndexedPrimitive = SLOT(IDirect3DDevice9, DrawIndexedPrimitive);
const int kStateBlockSlotApply = SLOT(IDirect3DStateBlock9, Apply);
const int kStateBlockSlotRelease = SLOT(IDirect3DStateBlock9, Release);

const int kDeviceSlotCreateTexture = SLOT(IDirect3DDevice9, CreateTexture);
const int kDeviceSlotSetTransform = SLOT(IDirect3DDevice9, SetTransform);
const int kDeviceSlotSetSamplerState = SLOT(IDirect3DDevice9, SetSamplerState);
const int kDeviceSlotSetVertexDeclaration = SLOT(IDirect3DDevice9, SetVertexDeclaration);

const int kFontSlotDrawTextA = SLOT(ID3DXFont, DrawTextA);
const int kSpriteSlotSetTransform = SLOT(ID3DXSprite, SetTransform);
const int kSpriteSlotBegin = SLOT(ID3DXSprite, Begin);
const int kSpriteSlotDraw = SLOT(ID3DXSprite, Draw);
const int kSpriteSlotEnd = SLOT(ID3DXSprite, End);
