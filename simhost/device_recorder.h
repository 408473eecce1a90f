#pragma once
// Records the device calls made while a frame's hooked call runs (the
// plug-in's drawing, and D3DX's on its behalf) into a text file, one call
// per line, under a "frame N" heading:
//
//   CreateStateBlock 1 hr=0x0
//   SetRenderState 7 0
//   SetFVF 0x44
//   DrawPrimitiveUP 5 2 20 | 368 275 0 1 ff000000 ; 432 275 0 1 ff000000 ; ...
//
// It wraps the device's methods in its method table, so it sees every call
// whoever makes it.
#include <string>

#include <d3d9.h>

namespace simhost {

bool InstallDeviceRecorder(IDirect3DDevice9* device, const std::string& logPath);
void StartRecording(int frame);
void StopRecording();

// Makes TestCooperativeLevel report the device lost (D3DERR_DEVICELOST),
// lost and ready to reset (D3DERR_DEVICENOTRESET), or usable (D3D_OK).
void SetReportedCooperativeLevel(HRESULT level);

}  // namespace simhost
