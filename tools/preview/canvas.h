#pragma once
// The preview's own Direct3D device, apart from the host's: it draws the
// titles and time labels with D3DX's fonts and writes single pictures with
// D3DX's PNG writer.
#include <string>

#include "image.h"
#include "renderer.h"

struct ID3DXFont;

namespace preview {

struct Canvas {
    simhost::Renderer renderer;
    ID3DXFont* font = nullptr;
    int fontHeight = 0;
};

bool OpenCanvas(Canvas& canvas, std::string& whyNot);
void CloseCanvas(Canvas& canvas);

// A strip of width x height: text in white on a dark ground, centred.
Image DrawLabel(Canvas& canvas, const std::string& text, int width, int height);

// Writes image as a PNG file through D3DX.
bool SavePng(Canvas& canvas, const std::string& path, const Image& image, std::string& whyNot);

}  // namespace preview
