#pragma once
// The one place that decides where the Direct3D 9 and D3DX9 names come from.
// In the game they are MinGW-w64's system headers; in the native build they are
// our own minimal declarations, so the drawing code compiles unchanged and the
// tests can stand in a recording device.
#if defined(_WIN32)
#include <d3d9.h>
#include <d3dx9.h>
#else
#include "platform/native_d3d9.h"
#endif
