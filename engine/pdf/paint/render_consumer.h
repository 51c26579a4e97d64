#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "pdf/colorspace/color_space_ref.h"
#include "pdf/content/content_consumer.h"
#include "pdf/content/path_recording_sink.h"
#include "pdf/paint/image_painter.h"
#include "raster/page_target.h"
#include "pdf/paint/transparency_group.h"
#include "pdf/shading/paint_source.h"
#include "raster/clip_stack.h"
#include "raster/paint_device.h"

namespace quorrin::imaging {
class GlyphStrike;
class Path;
}  // namespace quorrin::imaging

namespace quorrin::pdf::text {
class Font;
class Type3Font;
}  // namespace quorrin::pdf::text

namespace quorrin::pdf::render {

class PaintCaches;
struct GlyphRun;

// The device pixels the box {x0, y0, x1, y1} of a form (form space) reaches
// under the form's `matrix` and the `device` matrix, widened outwards to
// whole pixels.
[[nodiscard]] IntRect formDeviceBounds(const float* bbox, const float* matrix, const imaging::Matrix& device);

// The consumer that paints a content's paths into a page target, through
// a paint device over it: fills by
// the non-zero or even-odd rule and strokes with the line style of the
// state, in the fill or stroke colour converted to the target, composited
// with the constant alpha over what is there; clips by W and W* until the
// Q that ends their group; forms run inside it with their matrix and BBox;
// shadings paint by "sh" and as shading patterns, tiling patterns through
// their cells; text paints in the fonts of the document's font cache by
// its rendering mode (filled, stroked, clipping at the end of its text
// object).
class RenderConsumer final : public content::ContentConsumer {
 public:
  // The states come from `factory`, whose base matrix maps the page's user
  // space to the target's pixels. The factory, the target and the caches
  // (fonts and glyph programs) must outlive the consumer.
  // With `opacityOnly` every paint lands in white: a gray target receives
  // the opacity of what is painted (the painting of an alpha soft mask).
  RenderConsumer(const content::RenderGStateFactory& factory, const imaging::PageTarget& target, PaintCaches& caches,
                 bool opacityOnly = false);

  // Applies the state keys, selects the font of a Font entry and builds the
  // soft mask of an SMask entry.
  int setExtGState(const content::ParsedExtGState& record) override;

  int runSaved(content::RecordingReader& reader) override;
  content::PathCache* pathCache() override { return &m_pathCache; }
  // Whether the user-space `box` of a path, mapped to the target and, for a
  // stroke, widened by the stroke's reach there (at least a hairline's),
  // overlaps the clip rectangle: paths that miss it are not rasterized.
  int isPathBoxVisible(const float* box, bool stroke) override;
  int paintPath(content::RecordingReader& reader, int visible, const content::PathRange& path, uint32_t flags) override;
  int drawFormXObject(std::string_view name, const float* bbox, const float* matrix) override;
  // Runs a form's program as Do does: in a copy of the state, its matrix
  // concatenated and its box {x0, y0, x1, y1} (form space, null: none)
  // clipping.
  int runForm(content::ContentParser& parser, const float* bbox, const float* matrix);
  // Runs the content of `page`, inside the page's transparency group when it
  // has one.
  int runPage(content::ContentParser& parser, const store::Dictionary& page);
  // Marks the consumer as painting a tiling cell `nesting` cells deep.
  void setPatternNesting(int32_t nesting) { m_patternNesting = nesting; }
  // Something was painted with a blend mode other than Normal.
  [[nodiscard]] bool blended() const { return m_device.blended(); }
  // Strokes `path` (user space) with the state's stroke colour and style.
  void strokePath(const imaging::Path& path);
  // Colour operators change nothing inside the procedure of a Type 3 glyph
  // described with d1, which paints in the text's colour.
  int setColorSpace(int32_t family, bool stroke, std::string_view name) override;
  int setColor(bool stroke, uint32_t count, const float* components, std::string_view patternName) override;
  int drawImageXObject(std::string_view name) override;
  int drawInlineImage(const ImageInfo& info, const uint8_t* samples, size_t length, size_t rowBytes) override;
  int paintShading(std::string_view name) override;
  // Tf: the font of the resources' Font entry (a name that is not there
  // changes nothing; an entry that is not a dictionary raises runtime code
  // 2).
  int setFont(float size, std::string_view name) override;
  // Tj, ', " and TJ: the string laid out in the current font and painted
  // by the rendering mode. Without a font, or in a font that cannot be
  // drawn, nothing is drawn and the text position stays.
  int showText(const uint8_t* bytes, size_t length, float* textBox) override;
  int showTextArray(uint32_t count, const content::TextArrayElement* elements, float* textBox) override;
  int beginTextObject() override;
  // The glyphs shown in a clipping mode become the clip (until the Q of
  // the group); a text knockout ends.
  int endTextObject(content::RecordingReader& reader) override;
  // A content error is reported to the caches' error list and painting goes
  // on with the next operation; any other error ends the paint.
  bool tolerateError(const ErrorRecord& error) override;

 private:
  // Forms are parsed once per document and parent resources: a form drawn
  // many times, and every repaint, replays its recording.
  [[nodiscard]] std::shared_ptr<content::ContentParser> formProgram(
      const store::Dictionary& form, const store::OptionalObject<store::Dictionary>& parentResources) const override;
  // Whether an XObject paints here: outside hidden optional content, and
  // its own OC (if any) shows in the default configuration.
  [[nodiscard]] bool shows(const store::Dictionary& object) const;
  // A colour ready to composite: target components and constant alpha, or
  // the pattern that paints instead of the colour (with `shading`, the
  // shading dictionary that "sh" paints; with `tiling` a tiling pattern,
  // whose tint is the colour when it is `uncoloured`).
  struct Paint {
    uint8_t colour[3];
    float alpha;
    std::optional<store::Dictionary> pattern;
    bool shading = false;
    bool tiling = false;
    bool uncoloured = false;
  };

  // The paint of the fill or stroke side; false when it paints nothing.
  bool paintOf(bool stroke, Paint& paint);
  // `color` in `space` as target components.
  void deviceColour(const imaging::ColorSpace& space, const content::Color& color, uint8_t* out);
  // The style of paints of the side whose constant alpha is `alpha` in
  // the state in force.
  [[nodiscard]] imaging::PaintStyle paintStyle(float alpha) const;
  void stroke(const imaging::Path& path, const Paint& paint);
  // `paint` as the device paints it: a pattern through `pattern`.
  [[nodiscard]] imaging::DevicePaint devicePaint(const Paint& paint, const imaging::PatternPaint& pattern) const;
  void fill(const imaging::Path& path, const imaging::Matrix& matrix, bool evenOdd, const Paint& paint);
  // The source of a pattern or shading paint over `rect`; null when it
  // paints nothing, or, with `blends` set, when it is a tiling pattern
  // whose cells blend and are drawn straight onto the target instead.
  std::unique_ptr<PaintSource> sourceOf(const Paint& paint, const IntRect& rect, bool& blends);
  // Draws the cells of the tiling pattern of `paint` straight onto the
  // target, clipped to the coverage over `bounds` that `rowCoverage`
  // writes (see composite): their blend modes meet what lies under them.
  void paintCellsDirectly(const IntRect& bounds, const Paint& paint, const imaging::RowCoverage& rowCoverage);
  // Runs `draw` with how images paint now (with the fill for image masks
  // when `mayMask`, without the state's soft mask for an image that has
  // its own) in a transient-heap mark; an image whose data cannot be
  // decoded (runtime code 5) is left out, and so, reported, is one for which
  // memory runs out (code 0).
  template <typename Draw>
  void guardImage(bool mayMask, Draw draw, bool ownSoftMask = false);
  // Runs `run` as a transparency group of `kind` over the device rectangle
  // `bounds`: straight into the target when it needs no raster of its own,
  // else into a group raster composited at its end with the alpha, soft mask
  // and blend mode of the state (which do not apply inside).
  int runInGroup(imaging::GroupKind kind, const IntRect& bounds, const std::function<int()>& run);
  // Paints the coverage of the device rectangle `bounds` (inside the clip
  // rectangle), whose row y `rowCoverage` writes, in `paint`'s pattern.
  void paintPattern(const IntRect& bounds, const Paint& paint, const imaging::RowCoverage& rowCoverage);

  // Text.
  void paintTextRun(const GlyphRun& run, const text::Font& font);
  // With text knockout, the glyphs of a text object are one shape: from
  // its first translucent paint on, each paint composites over the
  // backdrop as it was then and replaces what the object painted before
  // in proportion to its shape, as in a knockout group of its own.
  void knockOutTextFromHere();
  void fillGlyphs(const GlyphRun& run, const text::Font& font, const imaging::Matrix& glyphMatrix);
  void addTextClip(const imaging::Path& devicePath);
  void paintType3Run(const GlyphRun& run, const text::Type3Font& font);
  void fillType3Masks(const GlyphRun& run, const text::Type3Font& font,
                      const store::OptionalObject<store::Dictionary>& resources);
  // Paints the glyphs of `run` from `strike` in `paint`.
  void paintGlyphRun(const GlyphRun& run, imaging::GlyphStrike& strike, const Paint& paint);

  AppContext& m_context;
  PaintCaches& m_caches;
  // The target's colour space.
  RCPtr<imaging::ColorSpace> m_deviceSpace;
  // The device matrix in force where the content being run began: the
  // space of the patterns its resources hold.
  imaging::Matrix m_patternMatrix;
  // The target, its clip and its open groups.
  imaging::PaintDevice m_device;
  content::PathCache m_pathCache;
  // How deep inside tiling cells this consumer paints (0 for a page).
  int32_t m_patternNesting = 0;
  // The glyphs shown in a clipping mode in the current text object, each
  // run's coverage over its own bounds, and the bounds of their union;
  // `m_textClips` tells that the text object clips (also when no glyph had
  // an outline).
  bool m_textClips = false;
  std::vector<std::shared_ptr<const imaging::ClipMask>> m_textClipRuns;
  IntRect m_textClipBounds{0, 0, 0, 0};
  // Type 3 glyph procedures running inside each other, and whether one of
  // them went past the nesting limit, which stops every glyph still to be
  // shown inside the outermost one.
  int32_t m_type3Depth = 0;
  bool m_type3Stopped = false;
  // Inside the procedure of an uncoloured (d1) Type 3 glyph.
  bool m_uncolouredGlyph = false;
};

}  // namespace quorrin::pdf::render
