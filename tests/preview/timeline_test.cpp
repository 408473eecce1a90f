/*
 * Checks which recorded frame each 30-per-second tick of a preview shows, which frames become key
 * frames, and how tiles and sheet cells are placed. The plans and key frames hold positions in the
 * input list, not frame numbers or clock values. The last test hands one sheet layout on to
 * SheetCell, to check a cell against the whole sheet.
 */
#include "preview/timeline.h"

#include <gtest/gtest.h>

#include "preview/layout.h"

namespace preview {
namespace {

std::vector<std::uint32_t> Clocks(std::uint32_t step, int count) {
    std::vector<std::uint32_t> clocks;
    // Starting at 100000 rather than 0 makes the plan count from the first frame, not from the raw
    // clock.
    for (int i = 0; i < count; ++i) clocks.push_back(100000 + step * i);
    return clocks;
}

TEST(PlanAnimation, ThirtyFramesForEverySecondOfGameTime) {
    struct Case {
        std::uint32_t step;
        int frames;
        std::size_t expected;
        std::vector<std::size_t> start;
        std::size_t last;
    };
    for (const Case& c : std::vector<Case>{
             {33, 30, 30, {0, 1, 2, 3}, 29},        // the scenes' own rate
             {16, 60, 29, {0, 2, 4, 6}, 58},        // the host's default: every other frame
             {50, 20, 30, {0, 0, 1, 2, 2, 3}, 19},  // slower: some frames twice
             {33, 1, 1, {0}, 0},
         }) {
        // A tick shows the last frame whose time has come: at 50 ms a frame, tick 1 (33.3 ms)
        // still shows frame 0, tick 2 (66.7 ms) frame 1 and tick 3 (100 ms) frame 2.
        const std::vector<std::size_t> plan = PlanAnimation(Clocks(c.step, c.frames));
        EXPECT_EQ(plan.size(), c.expected) << "step " << c.step;
        for (std::size_t i = 0; i < c.start.size(); ++i) {
            EXPECT_EQ(plan[i], c.start[i]) << "step " << c.step << " tick " << i;
        }
        EXPECT_EQ(plan.back(), c.last) << "step " << c.step;
    }
    // 300 frames of 33 ms are 9.9 s of game time: 297 ticks, three frames left out.
    const std::vector<std::size_t> long_plan = PlanAnimation(Clocks(33, 300));
    EXPECT_EQ(long_plan.size(), 297u);
}

TEST(PickKeyFrames, TheNamedOnesOrSixSpreadOverTheScene) {
    const std::vector<int> numbers = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // Keys are asked for by frame number; number 3 stands at index 2.
    const std::vector<KeyFrame> named = PickKeyFrames(numbers, {{"a.png", 3}, {"b.png", 11}});
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0].source, 2u);
    EXPECT_EQ(named[1].name, "b.png");
    EXPECT_EQ(named[1].source, 10u);

    const std::vector<KeyFrame> spread = PickKeyFrames(numbers, {});
    std::vector<std::size_t> sources;
    for (const KeyFrame& key : spread) sources.push_back(key.source);
    EXPECT_EQ(sources, (std::vector<std::size_t>{0, 2, 4, 6, 8, 10}));
    // Two frames give two keys, not six with repeats.
    EXPECT_EQ(PickKeyFrames({4, 5}, {}).size(), 2u);
}

TEST(Layouts, TilesAndSheetCells) {
    const std::vector<std::pair<int, int>> grids = {{1, 1}, {2, 1}, {3, 1}, {2, 2}, {3, 2},
                                                    {3, 2}, {3, 3}, {3, 3}, {3, 3}};
    for (int count = 1; count <= 9; ++count) {
        const Grid grid = GridFor(count);
        EXPECT_EQ(grid.columns, grids[count - 1].first) << count;
        EXPECT_EQ(grid.rows, grids[count - 1].second) << count;
    }
    // Six tiles make 3 x 2. 1280 / 3 is 426, so the columns cover 1278 and half of the 2 pixels
    // left goes to each side.
    const TileLayout tiles = LayOutTiles(1280, 720, 6);
    EXPECT_EQ(tiles.tileWidth, 426);
    EXPECT_EQ(tiles.tileHeight, 360);
    EXPECT_EQ(tiles.offsetX, 1);

    EXPECT_EQ(LayOutSheet(320, 180, 5).thumbWidth, 320);   // small frames stay whole
    EXPECT_EQ(LayOutSheet(1280, 720, 5).thumbWidth, 640);  // large ones at half size
    EXPECT_EQ(LayOutSheet(1280, 720, 5).thumbHeight, 360);
    const SheetLayout huge = LayOutSheet(7680, 4320, 6);
    EXPECT_LE(huge.width, kMaxSheetWidth);
    int x = 0;
    int y = 0;
    // Index 5 is the last of six cells, so its label and gap must end exactly at the sheet's
    // height.
    SheetCell(huge, 5, x, y);
    EXPECT_LE(x + huge.thumbWidth, huge.width);
    EXPECT_EQ(y + huge.thumbHeight + huge.labelHeight + huge.gap, huge.height);
    EXPECT_EQ(TimeLabel(1250), "1.25 s");
}

}  // namespace
}  // namespace preview
