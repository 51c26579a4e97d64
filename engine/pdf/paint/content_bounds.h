#pragma once

#include <cfloat>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/rect.h"
#include "pdf/content/clip_box.h"
#include "pdf/content/content_consumer.h"

namespace quorrin::pdf::store {
class Dictionary;
class Store;
}  // namespace quorrin::pdf::store
namespace quorrin::pdf::text {
class Font;
class FontCache;
class Type3Font;
}  // namespace quorrin::pdf::text

namespace quorrin::pdf::render {

class PaintCaches;
class ProgramCache;

struct GlyphRun;

// The bounds of a page entry whose content bounds are not computed yet.
inline constexpr FloatRect kBoundsNotComputed{-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX};

// A consumer that paints nothing: it unites the device boxes of what a
// replay would mark, each cut to the box of the clip in force (the boxes of
// the W paths and form BBoxes until the Q of their group). A filled or
// stroked path adds its box widened for the line width, an image its unit
// square, a shading the clip box (nothing while the clip is unbounded),
// text that fills or strokes the box of its glyphs' outlines (strokes
// widened for the line width; a Type 3 glyph the font's d1 boxes); paint in
// the page colour (white, or no ink in a subtractive space) adds nothing.
// Fonts come from `fonts` and forms from `programs`, which must outlive the
// consumer.
class BoundsConsumer final : public content::ContentConsumer {
 public:
  BoundsConsumer(const content::GStateFactory& factory, text::FontCache& fonts, ProgramCache& programs);

  // Unites `box` (user space), widened by 0.707 x the line width (0.0001
  // for a hairline; a negative width narrows it), mapped to the device.
  void addPathBounds(const FloatRect& box);

  [[nodiscard]] bool hasBounds() const { return m_hasBounds; }
  // The union so far; meaningful once hasBounds().
  [[nodiscard]] const FloatRect& bounds() const { return m_bounds; }
  [[nodiscard]] bool painted() const { return m_painted; }
  // The content locations of the first and of the latest addition.
  [[nodiscard]] const text::ContentLocation& firstLocation() const { return m_first; }
  [[nodiscard]] const text::ContentLocation& latestLocation() const { return m_latest; }

  int runSaved(content::RecordingReader& reader) override;
  int isPathBoxVisible(const float*, bool) override { return 1; }
  int paintPath(content::RecordingReader& reader, int visible, const content::PathRange& path, uint32_t flags) override;
  // Runs the form's program with its matrix concatenated, clipped to its
  // BBox.
  int drawFormXObject(std::string_view name, const float* bbox, const float* matrix) override;
  int drawImageXObject(std::string_view name) override;
  int drawInlineImage(const ImageInfo& info, const uint8_t* samples, size_t length, size_t rowBytes) override;
  int paintShading(std::string_view name) override;
  int setExtGState(const content::ParsedExtGState& record) override;
  int setFont(float size, std::string_view name) override;
  int showText(const uint8_t* bytes, size_t length, float* textBox) override;
  int showTextArray(uint32_t count, const content::TextArrayElement* elements, float* textBox) override;
  int beginTextObject() override { return 1; }
  int endTextObject(content::RecordingReader&) override { return 1; }

 private:
  [[nodiscard]] std::shared_ptr<content::ContentParser> formProgram(
      const store::Dictionary& form, const store::OptionalObject<store::Dictionary>& parentResources) const override;
  // Unites the device box of the user-space `box`.
  void addDeviceBox(const FloatRect& box);
  // Unites the part of the device box `box` inside the clip.
  void unite(const FloatRect& box);
  // Unites the box of the outlines of the run's glyphs, when its rendering
  // mode paints them in a colour that marks.
  void addTextBounds(const GlyphRun& run, const text::Font& font);
  // Unites the boxes (the font's d1 boxes) of the glyphs that have a
  // procedure.
  void addType3Bounds(const GlyphRun& run, const text::Type3Font& font);

  text::FontCache& m_fonts;
  ProgramCache& m_programs;

  content::ClipBox m_clip{content::ClipSpace::kDevice};
  FloatRect m_bounds{0, 0, 0, 0};
  bool m_hasBounds = false;
  bool m_painted = false;
  text::ContentLocation m_first{};
  text::ContentLocation m_latest{};
};

// The content bounds of page `pageIndex` in its user space, held in the
// page's entry of `caches`: while it is kBoundsNotComputed the page's
// recording is run once through a BoundsConsumer with the identity matrix
// and the caches' fonts, and the result stored there (a page that marks
// nothing keeps {0, 0, 0, 0}). Callers map the bounds to their view
// themselves. Raises the content's errors, the entry left unchanged.
FloatRect pageContentBounds(store::Store& store, int32_t pageIndex, PaintCaches& caches);

}  // namespace quorrin::pdf::render
