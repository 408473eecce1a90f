#pragma once
// Where pictures go: the tiles of a compared setting in one frame, and the
// cells of the contact sheet.
namespace preview {

struct Grid {
    int columns = 1;
    int rows = 1;
};

// 2 -> 2x1, 3 -> 3x1, 4 -> 2x2, 5 and 6 -> 3x2, 7 to 9 -> 3x3.
Grid GridFor(int count);

struct TileLayout {
    Grid grid;
    int tileWidth = 0;
    int tileHeight = 0;
    int offsetX = 0;  // the tiles sit centred in the frame
    int offsetY = 0;
    int labelHeight = 0;  // the title strip across the top of each tile
};

TileLayout LayOutTiles(int width, int height, int count);

struct SheetLayout {
    Grid grid;
    int thumbWidth = 0;
    int thumbHeight = 0;
    int labelHeight = 0;  // under each picture
    int gap = 0;
    int width = 0;
    int height = 0;
};

inline constexpr int kMaxSheetWidth = 4096;

// Pictures of at most 640 pixels across stay as they are; larger ones are
// shown at half size (at least 640), so the bar and the numbers stay readable,
// and the sheet is never wider than kMaxSheetWidth.
SheetLayout LayOutSheet(int frameWidth, int frameHeight, int count);
void SheetCell(const SheetLayout& layout, int index, int& x, int& y);

}  // namespace preview
