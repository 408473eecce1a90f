#pragma once
// The preview's own Direct3D device, apart from the host's: it draws the
// titles and time labels with D3DX's fonts.
#include <string>

#include "preview/image.h"
#include "simhost/renderer.h"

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

}  // namespace preview
