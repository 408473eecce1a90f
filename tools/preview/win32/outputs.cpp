/*
 * Turns the frame files that hosts write into composed pictures and, for a finished render, into
 * the files handed to the player. A FrameSource goes through FollowFrames, then
 * RefreshFrameSource, then ComposeFrame, and ends with CloseFrameSource; OpenFrameSource does the
 * first two at once for a finished render. WriteOutputs walks the frames once in order, feeding
 * the animation and keeping the key pictures, from which the sheet and the named frames are then
 * made. The source points at the Render it was given, so that Render must outlive it.
 */
#include "preview/win32/outputs.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "preview/apng_writer.h"
#include "preview/layout.h"
#include "preview/timeline.h"

namespace preview {
namespace {

// Shows wherever no thumbnail, label or tile covers the sheet or a composed frame.
constexpr std::uint32_t kBackground = 0xFF15171A;

// Makes a folder and the folders above it.
Image Sheet(Canvas& canvas, FrameSource& source, const std::vector<KeyFrame>& keys,
            const std::vector<Image>& pictures) {
    // Needs at least one key, and one picture for each key in the same order: the first picture's
    // size decides the layout for all.
    const int count = static_cast<int>(keys.size());
    const SheetLayout layout = LayOutSheet(pictures[0].width, pictures[0].height, count);
    Image sheet = MakeImage(layout.width, layout.height, kBackground);
    for (int i = 0; i < count; ++i) {
        int x = 0;
        int y = 0;
        SheetCell(layout, i, x, y);
        Blit(Resize(pictures[i], layout.thumbWidth, layout.thumbHeight), sheet, x, y);
        // Times count from the render's first frame: with a first clock of 5000 and a key at 7500,
        // the label is made for 2500 ms.
        std::string text = TimeLabel(source.clocks[keys[i].source] - source.clocks[0]);
        if (!keys[i].name.empty()) {
            // The last four characters are the file extension, so "bay.png" is titled "bay".
            text += "   " + keys[i].name.substr(0, keys[i].name.size() - 4);
        }
        Blit(DrawLabel(canvas, text, layout.thumbWidth, layout.labelHeight), sheet, x,
             y + layout.thumbHeight);
    }
    return sheet;
}

}  // namespace

// Overwrites the source whole, open file handles included, so close a source before following
// another render with it. The files start as null because a host may not have created its own yet.
void FollowFrames(Canvas& canvas, const Render& render, FrameSource& source) {
    source = FrameSource{};
    source.render = &render;
    for (const RenderedVariant& variant : render.variants) {
        source.files.push_back(nullptr);
        source.indexes.emplace_back();
        if (!variant.label.empty()) {
            source.labels.push_back(
                DrawLabel(canvas, variant.label, render.tiles.tileWidth, render.tiles.labelHeight));
        }
    }
}

std::size_t RefreshFrameSource(FrameSource& source) {
    const std::vector<RenderedVariant>& variants = source.render->variants;
    // SIZE_MAX is just a start for the minimum below: variants with 12, 9 and 10 frames give 9.
    // One variant without a readable index holds the count at 0, so a comparison starts when all
    // its tiles can be drawn.
    std::size_t count = variants.empty() ? 0 : SIZE_MAX;
    for (std::size_t v = 0; v < variants.size(); ++v) {
        std::FILE*& file = source.files[v];
        if (file == nullptr) {
            file = std::fopen(variants[v].framesPath.c_str(), "rb");
        }
        if (file != nullptr) {
            UpdateFrameIndex(file, source.indexes[v]);
        }
        const FrameIndex& index = source.indexes[v];
        count = std::min(count, file != nullptr && index.valid ? index.entries.size() : 0);
    }
    // Only the new frames are appended, which keeps clocks and numbers exactly as long as count.
    for (std::size_t i = source.count; i < count; ++i) {
        source.clocks.push_back(source.indexes[0].entries[i].clockMs);
        source.numbers.push_back(source.indexes[0].entries[i].number);
    }
    // The count never goes down, so a frame index once handed out stays in range.
    source.count = std::max(source.count, count);
    return source.count;
}

bool OpenFrameSource(Canvas& canvas, const Render& render, FrameSource& source,
                     std::string& whyNot) {
    FollowFrames(canvas, render, source);
    // On failure some files may already be open, so the caller closes the source either way.
    if (RefreshFrameSource(source) == 0) {
        whyNot = "the simulated game left no frames";
        return false;
    }
    return true;
}

// Forgetting the handles makes a second call harmless. RefreshFrameSource looks files up by
// variant, so it needs a new FollowFrames after this.
void CloseFrameSource(FrameSource& source) {
    for (std::FILE* file : source.files) {
        if (file != nullptr) std::fclose(file);
    }
    source.files.clear();
}

// The index must be below source.count. A single variant's frame is passed on as stored; several
// are drawn as tiles into frame, which callers may reuse from call to call, as the background is
// painted only when the size changes.
bool ComposeFrame(FrameSource& source, std::size_t index, Image& frame) {
    if (source.files.size() == 1) {
        return ReadStreamFrame(source.files[0], source.indexes[0].entries[index], frame);
    }
    const Render& render = *source.render;
    const TileLayout& tiles = render.tiles;
    if (frame.width != render.width || frame.height != render.height) {
        frame = MakeImage(render.width, render.height, kBackground);
    }
    Image tile;
    for (std::size_t v = 0; v < source.files.size(); ++v) {
        if (!ReadStreamFrame(source.files[v], source.indexes[v].entries[index], tile)) {
            return false;
        }
        // Tiles fill row by row: with 2 columns, variant 3 lands in column 1 of row 1.
        const int column = static_cast<int>(v) % tiles.grid.columns;
        const int row = static_cast<int>(v) / tiles.grid.columns;
        const int x = tiles.offsetX + column * tiles.tileWidth;
        const int y = tiles.offsetY + row * tiles.tileHeight;
        Blit(tile, frame, x, y);
        Blit(source.labels[v], frame, x, y);
    }
    return true;
}

bool WriteOutputs(Canvas& canvas, FrameSource& source, const std::string& outDir, Outputs& outputs,
                  std::string& whyNot) {
    const std::string& work = source.render->workDir;
    // The plan lists source frames in rising order, with repeats: for 0, 0, 1, 3 the loop below
    // adds frame 0 twice and composes frame 2 only if it is a key frame.
    const std::vector<std::size_t> plan = PlanAnimation(source.clocks);
    std::vector<std::pair<std::string, int>> named = source.render->variants[0].saved;
    const std::vector<KeyFrame> keys = PickKeyFrames(source.numbers, named);

    ApngWriter animation;
    if (!StartApng(animation, work + "\\preview.png", source.render->width, source.render->height,
                   whyNot)) {
        return false;
    }
    std::vector<Image> keyPictures(keys.size());
    std::size_t planned = 0;
    Image frame;
    for (std::size_t i = 0; i < source.count; ++i) {
        const bool inAnimation = planned < plan.size() && plan[planned] == i;
        bool isKey = false;
        for (const KeyFrame& key : keys) isKey = isKey || key.source == i;
        if (!inAnimation && !isKey) {
            continue;
        }
        if (!ComposeFrame(source, i, frame)) {
            AbandonApng(animation);
            whyNot = "a frame of the render can't be read back";
            return false;
        }
        // Several keys may name the same frame, so each of them gets its copy.
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (keys[k].source == i) keyPictures[k] = frame;
        }
        // A frame shown for several ticks goes in once for each.
        for (; planned < plan.size() && plan[planned] == i; ++planned) {
            if (!AddApngFrame(animation, frame, 1, kFramesPerSecond, whyNot)) {
                AbandonApng(animation);
                return false;
            }
        }
    }
    if (!FinishApng(animation, whyNot)) {
        return false;
    }
    outputs.animationFrames = animation.framesWritten;

    std::vector<std::string> made = {"preview.png", "sheet.png"};
    if (!WriteImagePng(work + "\\sheet.png", Sheet(canvas, source, keys, keyPictures), whyNot)) {
        return false;
    }
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (keys[k].name.empty()) continue;
        if (!WriteImagePng(work + "\\" + keys[k].name, keyPictures[k], whyNot)) {
            return false;
        }
        made.push_back(keys[k].name);
    }

    std::error_code error;
    // An existing folder gives no error here, only a false result, so the error is what counts.
    std::filesystem::create_directories(outDir, error);
    if (error) {
        whyNot = "can't make the folder " + outDir;
        return false;
    }
    // Shown to the player as they wrote the folder: "preview/sheet.png" stays so.
    const char separator = outDir.find('\\') == std::string::npos ? '/' : '\\';
    for (const std::string& name : made) {
        const std::string target = outDir + separator + name;
        // The temporary folder may be on another drive, where a move has to be a copy; replacing
        // lets a repeated render overwrite its earlier files.
        if (!MoveFileExA((work + "\\" + name).c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
            whyNot = "can't write " + target;
            return false;
        }
        outputs.files.push_back(target);
    }
    return true;
}

}  // namespace preview
