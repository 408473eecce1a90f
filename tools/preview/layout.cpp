/*
 * Works out in whole pixels where tiles and sheet pictures go, both on the grid GridFor picks.
 * LayOutSheet settles the sizes, and SheetCell then turns an index, counted row by row, into a
 * corner.
 */
#include "preview/layout.h"

#include <algorithm>

namespace preview {

Grid GridFor(int count) {
    if (count <= 3) {
        return Grid{std::max(count, 1), 1};
    }
    if (count == 4) {
        return Grid{2, 2};
    }
    // Rounds up to whole rows: 7 gives 9 / 3 = 3.
    return Grid{3, (count + 2) / 3};
}

TileLayout LayOutTiles(int width, int height, int count) {
    TileLayout layout;
    layout.grid = GridFor(count);
    layout.tileWidth = width / layout.grid.columns;
    layout.tileHeight = height / layout.grid.rows;
    // Halves what the division left over: 1280 across 3 columns makes tiles of 426 and an offset
    // of 1.
    layout.offsetX = (width - layout.tileWidth * layout.grid.columns) / 2;
    layout.offsetY = (height - layout.tileHeight * layout.grid.rows) / 2;
    layout.labelHeight = std::clamp(layout.tileHeight / 12, 12, 28);
    return layout;
}

SheetLayout LayOutSheet(int frameWidth, int frameHeight, int count) {
    constexpr int kGap = 8;
    SheetLayout layout;
    layout.grid = GridFor(count);
    layout.gap = kGap;
    int thumbWidth = frameWidth <= 640 ? frameWidth : std::max(640, frameWidth / 2);
    // Each column brings its own gap, plus one at the left edge: for 3 columns, 4088 / 3 - 8 =
    // 1354, and the sheet comes to 4094.
    const int widest = (kMaxSheetWidth - kGap) / layout.grid.columns - kGap;
    thumbWidth = std::min(thumbWidth, widest);
    layout.thumbWidth = thumbWidth;
    layout.thumbHeight = std::max(1, (frameHeight * thumbWidth + frameWidth / 2) / frameWidth);
    layout.labelHeight = std::clamp(thumbWidth / 16, 18, 32);
    layout.width = kGap + layout.grid.columns * (thumbWidth + kGap);
    layout.height = kGap + layout.grid.rows * (layout.thumbHeight + layout.labelHeight + kGap);
    return layout;
}

void SheetCell(const SheetLayout& layout, int index, int& x, int& y) {
    const int column = index % layout.grid.columns;
    const int row = index / layout.grid.columns;
    x = layout.gap + column * (layout.thumbWidth + layout.gap);
    y = layout.gap + row * (layout.thumbHeight + layout.labelHeight + layout.gap);
}

}  // namespace preview
