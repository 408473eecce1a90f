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
//   Sprite.SetTransform 1 380 268
//   DrawTextA 0 0 40 24 ffffffff -12
//   Sprite.Draw t0 0,0,9,17 null 3,2,0 ffffffff
//   SetTexture 0 t0
//   DrawPrimitiveUP 4 6 24 #1f3a...
//
// Textures are named by the order the run met them in (t0, t1, ...), a
// sprite Draw's floats are written exactly, and a primitive call other than
// the overlay's rectangles carries the hash of the vertices it read: two
// runs that drew the same write the same lines.
//
// It wraps the device's methods in its method table, so it sees every call
// whoever makes it; likewise the methods of D3DX's fonts and sprites. Calls
// made in the frame's hooked call that fail are noted in the host log, as
// "device-call-failed frame=N call=NAME hr=0x...", whether or not the frame's
// calls are written.
#include <string>

#include <d3d9.h>

namespace simhost {

bool InstallDeviceRecorder(IDirect3DDevice9* device, const std::string& logPath);
void StartRecording(int frame);
void StopRecording();

// Makes TestCooperativeLevel report the device lost (D3DERR_DEVICELOST),
// lost and ready to reset (D3DERR_DEVICENOTRESET), or usable (D3D_OK).
void SetReportedCooperativeLevel(HRESULT level);

// Whether the frames from now on write their calls to the file (the default);
// long runs leave them out, as writing them costs more than the frame.
void WriteFrameCalls(bool write);

// Seconds spent in D3DX sprite batches since the last call: from each
// Begin to the call of its End (the drawing queued in the batch), and in
// End itself (the batch drawn on the device).
struct SpriteBatchTimes {
    double beginToEnd = 0.0;
    double end = 0.0;
    int batches = 0;
};
SpriteBatchTimes TakeSpriteBatchTimes();

}  // namespace simhost
