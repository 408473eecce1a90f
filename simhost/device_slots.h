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

#ifdef __cplusplus
}
#endif
