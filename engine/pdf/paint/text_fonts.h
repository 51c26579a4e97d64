#pragma once

#include <cstdint>
#include <string_view>

#include "base/matrix.h"
#include "pdf/store/object.h"

namespace quorrin {
class TransientHeap;
}
namespace quorrin::imaging {
class Path;
}
namespace quorrin::pdf::content {
class GState;
class ParsedExtGState;
}  // namespace quorrin::pdf::content
namespace quorrin::pdf::text {
class Font;
class FontCache;
}  // namespace quorrin::pdf::text

// What the consumers that show text share: the font of the content state,
// what a text rendering mode paints, and the outlines of laid-out glyphs.
namespace quorrin::pdf::render {

struct GlyphRun;

// What a text rendering mode paints.
inline bool modeFills(int32_t mode) { return mode == 0 || mode == 2 || mode == 4 || mode == 6; }
inline bool modeStrokes(int32_t mode) { return mode == 1 || mode == 2 || mode == 5 || mode == 6; }
inline bool modeClips(int32_t mode) { return mode >= 4 && mode <= 7; }

// The resources of the state's content (none outside a content run).
[[nodiscard]] const store::OptionalObject<store::Dictionary>& stateResources(const content::GState& state);

// The state's font (null when none was selected).
[[nodiscard]] const text::Font* currentFont(const content::GState& state);

// Tf: the font of the resources' Font entry `name`, from `fonts`, and
// `size` become the state's; a name that is not there changes nothing.
void selectFont(content::GState& state, text::FontCache& fonts, float size, std::string_view name);

// A gs Font entry (an indirect font dictionary) becomes the state's font.
void selectExtGStateFont(content::GState& state, text::FontCache& fonts, const content::ParsedExtGState& record);

// The linear part of `m` (its translation dropped).
[[nodiscard]] imaging::Matrix linearPart(const imaging::Matrix& m);

// Text space at size 1 to device pixels, without translation: the run's
// text rendering matrix under `device`.
[[nodiscard]] imaging::Matrix glyphToDevice(const GlyphRun& run, const imaging::Matrix& device);

// Appends to `path` the outlines of the run's glyphs in the font's program
// in device space: `glyphMatrix` maps text space at size 1 to device pixels
// (no translation), `device` maps the glyphs' user-space origins. With a
// `scale` above 1 the outlines are asked that much larger and scaled back,
// so that a program's grid fitting moves them by a fraction of a pixel.
// The outlines are made in `heap` and stay there with `path`.
void appendGlyphOutlines(TransientHeap& heap, const GlyphRun& run, const text::Font& font,
                         const imaging::Matrix& glyphMatrix, const imaging::Matrix& device, imaging::Path& path,
                         float scale = 1);

}  // namespace quorrin::pdf::render
