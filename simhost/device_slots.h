#pragma once
/* Positions of the Direct3D 9 methods the recorder wraps, in the interfaces'
   method tables, computed from the system headers' C declarations. */
#ifdef __cplusplus
extern "C" {
#endif

extern const int kDeviceSlotTestCooperativeLevel;
extern const int kDeviceSlotCreateStateBlock;
extern const int kDeviceSlotSetRenderState;
extern const int kDeviceSlotSetTexture;
extern const int kDeviceSlotSetTextureStageState;
extern const int kDeviceSlotSetPixelShader;
extern const int kDeviceSlotSetVertexShader;
extern const int kDeviceSlotSetFVF;
extern const int kDeviceSlotDrawPrimitiveUP;
extern const int kDeviceSlotDrawIndexedPrimitiveUP;
extern const int kDeviceSlotDrawPrimitive;
extern const int kDeviceSlotDrawIndexedPrimitive;
extern const int kStateBlockSlotApply;
extern const int kStateBlockSlotRelease;

/* Watched for failures only: calls D3DX makes on the device for the overlay. */
extern const int kDeviceSlotCreateTexture;
extern const int kDeviceSlotSetTransform;
extern const int kDeviceSlotSetSamplerState;
extern const int kDeviceSlotSetVertexDeclaration;

/* D3DX9's font and sprite: every object of a kind shares one method table. */
extern const int kFontSlotDrawTextA;
extern const int kSpriteSlotSetTransform;
extern const int kSpriteSlotBegin;
extern const int kSpriteSlotDraw;
extern const int kSpriteSlotEnd;

#ifdef __cplusplus
}
#endif
