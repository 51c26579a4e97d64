#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "pdf/colorspace/color_space_ref.h"
#include "pdf/content/content_consumer.h"
#include "pdf/content/path_recording_sink.h"
#include "pdf/paint/image_painter.h"
#include "pdf/paint/page_target.h"
#include "pdf/paint/paint_area.h"
#include "pdf/shading/paint_source.h"

namespace quorrin::imaging {
class Path;
class PathCoverageSource;
}  // namespace quorrin::imaging

namespace quorrin::pdf::render {

// The consumer that paints a content's paths into a page target: fills by
// the non-zero or even-odd rule and strokes with the line style of the
// state, in the fill or stroke colour converted to the target, composited
// with the constant alpha over what is there; clips by W and W* until the
// Q that ends their group; forms run inside it with their matrix and BBox;
// shadings paint by "sh" and as shading patterns, tiling patterns through
// their cells. Text is not painted yet.
class RenderConsumer final : public content::ContentConsumer {
 public:
  // The states come from `factory`, whose base matrix maps the page's user
  // space to the target's pixels. The factory and the target must outlive
  // the consumer.
  // With `opacityOnly` every paint lands in white: a gray target receives
  // the opacity of what is painted (the painting of an alpha soft mask).
  RenderConsumer(const content::RenderGStateFactory& factory, const PageTarget& target, bool opacityOnly = false);

  // Applies the state keys and builds the soft mask of an SMask entry.
  int setExtGState(const content::ParsedExtGState& record) override;

  int runSaved(content::RecordingReader& reader) override;
  content::PathCache* pathCache() override { return &m_pathCache; }
  // Whether the user-space `box` of a path, mapped to the target and, for a
  // stroke, widened by the stroke's reach there (at least a hairline's),
  // overlaps the clip rectangle: paths that miss it are not rasterized.
  int isPathBoxVisible(const float* box, bool stroke) override;
  int paintPath(content::RecordingReader& reader, int visible, const content::PathRange& path,
                uint32_t flags) override;
  int paintPathAlternate(content::RecordingReader& reader, int visible, const content::PathRange& path,
                         uint32_t flags) override {
    return paintPath(reader, visible, path, flags);
  }
  int drawFormXObject(std::string_view name, const float* bbox, const float* matrix) override;
  // Runs a form's program as Do does: in a copy of the state, its matrix
  // concatenated and its box {x0, y0, x1, y1} (form space) clipping.
  int runForm(content::ContentParser& parser, const float* bbox, const float* matrix);
  // Strokes `path` (user space) with the state's stroke colour and style.
  void strokePath(const imaging::Path& path);
  int drawImageXObject(std::string_view name) override;
  int drawInlineImage(const ImageInfo& info, const uint8_t* samples, size_t length, size_t rowBytes) override;
  int paintShading(std::string_view name) override;
  int showText(const uint8_t*, size_t, float*) override { return 1; }
  int showTextArray(uint32_t, const content::TextArrayElement*, float*) override { return 1; }
  int beginTextObject() override { return 1; }
  int endTextObject(content::RecordingReader&) override { return 1; }

 private:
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
  void fill(const imaging::Path& path, bool evenOdd, const Paint& paint);
  void stroke(const imaging::Path& path, const Paint& paint);
  void composite(imaging::PathCoverageSource& coverage, const Paint& paint);
  // The source of a pattern or shading paint over `rect`; null when it
  // paints nothing.
  std::unique_ptr<PaintSource> sourceOf(const Paint& paint, const IntRect& rect);
  [[nodiscard]] PaintArea paintArea() const;
  // How images paint now; `fill` is the fill colour for image masks (null:
  // the fill paints nothing).
  [[nodiscard]] ImagePaint imagePaint(const uint8_t* fill) const;
  // Runs `draw` in a transient-heap mark; an image whose data cannot be
  // decoded (runtime code 5) is left out.
  template <typename Draw>
  void guardImage(Draw draw);
  // Intersects the clip with the fill of `path`.
  void clip(const imaging::Path& path, bool evenOdd);

  AppContext& m_context;
  PageTarget m_target;
  RCPtr<imaging::ColorSpace> m_device;
  // The device matrix in force where the content being run began: the
  // space of the patterns its resources hold.
  imaging::Matrix m_patternMatrix;
  // The clip: a rectangle of whole pixels and, once a clip path that is not
  // such a rectangle was applied, a coverage mask of the target's size.
  IntRect m_clipRect;
  std::vector<uint8_t> m_clipMask;
  content::PathCache m_pathCache;
  bool m_opacityOnly;
};

}  // namespace quorrin::pdf::render
