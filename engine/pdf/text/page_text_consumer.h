#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdf/content/clip_box.h"
#include "pdf/content/content_consumer.h"
#include "pdf/paint/text_layout.h"
#include "pdf/text/glyph_emitter.h"
#include "pdf/text/page_text_builder.h"
#include "pdf/text/text_only_font.h"

namespace quorrin::pdf::store {
class Store;
}
namespace quorrin::pdf::render {
class ProgramCache;
}

namespace quorrin::pdf::text {

class Font;
class FontCache;

// The content consumer that collects a page's text: every string shown is
// laid out as the painter lays it out, its glyphs emitted as characters
// with their baselines, and the characters handed to the page-text
// builder. Text in forms is collected in the form's place; Type 3 glyph
// programs are not run (their text is the font's). A Figure marked-content
// group ends the line it interrupts and the line it holds. The paths and
// shadings of the page's own content that mark it go to the builder as
// graphics, cut to the box of the clip in force (the clip paths' and the
// forms' BBoxes). Characters are not cut: clipped text stays page text.
class PageTextConsumer final : public content::ContentConsumer, public TextSink {
 public:
  // `links` receives the glyphs on the rectangles `linkRects`; annotation
  // appearances replay their recordings in `programs` (all must outlive
  // the consumer).
  PageTextConsumer(const content::GStateFactory& factory, FontCache& fonts, render::ProgramCache& programs,
                   PageTextBuilder& builder, const EmitOptions& options, const std::vector<FloatRect>& linkRects,
                   PairSet& links);

  int setFont(float size, std::string_view name) override;
  int showText(const uint8_t* bytes, size_t length, float* textBox) override;
  int showTextArray(uint32_t count, const content::TextArrayElement* elements, float* textBox) override;
  int drawFormXObject(std::string_view name, const float* bbox, const float* matrix) override;
  int beginMarkedContent(bool hasMcid, bool figure, int32_t mcid, int32_t structParents,
                         uintptr_t propertiesKey) override;
  int endMarkedContent() override;
  int isPathBoxVisible(const float*, bool) override { return 0; }
  // A path painted in a colour that marks the page may underline or
  // strike out text, and is a graphic of the page; a clipping path narrows
  // the clip box of the graphics that follow (up to the end of its q group
  // or form).
  int paintPath(content::RecordingReader& reader, int visible, const content::PathRange& path, uint32_t flags) override;
  int runSaved(content::RecordingReader& reader) override;
  int drawImageXObject(std::string_view name) override;
  int drawInlineImage(const render::ImageInfo& info, const uint8_t* samples, size_t length, size_t rowBytes) override;
  // A shading painted within a clip path is a graphic of the clip's box;
  // one over the whole page is none.
  int paintShading(std::string_view) override;
  int beginTextObject() override { return 1; }
  int endTextObject(content::RecordingReader&) override { return 1; }

  // The text sink of the emitter.
  bool beginString(size_t first, size_t end, const GlyphDecoder& decoder, uint8_t flagA, uint8_t flagB) override;
  void stopExtraction() override;
  bool beginGlyph(bool last) override;
  void endGlyph() override;
  void addChar(uint32_t codePoint, bool last) override;

  // Collects the text of the appearance an annotation shows on the page
  // (as the painter places it over its "Rect"), replaying the recording
  // its paints share.
  void collectAppearance(store::Store& store, const store::Dictionary& annotation);

  // An operation that fails on the document's data (a form with a
  // malformed operator, a font whose text cannot be mapped) loses its own
  // text only: the text goes on with the next operation, as the page's
  // paint goes on with what it draws. A limit reached ends the text.
  bool tolerateError(const ErrorRecord& error) override;

 private:
  // Forms come from the document's program cache, as the paint's do.
  [[nodiscard]] std::shared_ptr<content::ContentParser> formProgram(
      const store::Dictionary& form, const store::OptionalObject<store::Dictionary>& parentResources) const override;
  // Emits the strings of `run` (laid out from `elements`, or the one string
  // `bytes`) and hands their characters to the builder.
  void collectRun(const render::GlyphRun& run, const Font& font, const content::TextArrayElement* elements,
                  uint32_t count, const uint8_t* bytes, size_t length);
  [[nodiscard]] const Font* textFont() const;
  void addImageRegion(bool imageMask);
  // Adds the glyphs of `run` (from glyph position `first` on) that meet a
  // link rectangle to the pair set.
  void recordLinkHits(const render::GlyphRun& run, uint32_t first, float size);

  FontCache& m_fonts;
  render::ProgramCache& m_programs;
  TextFontSource m_textFonts;
  PageTextBuilder& m_builder;
  const std::vector<FloatRect>& m_linkRects;
  PairSet& m_links;
  EmitterState m_emitter;
  const render::GlyphRun* m_run = nullptr;
  // The glyph of m_run the emitter stands on.
  size_t m_glyph = 0;
  // The unit direction of m_run in default user space.
  float m_direction[2] = {1, 0};
  // The clip in force, in default user space.
  content::ClipBox m_clip{content::ClipSpace::kDefaultUser};
  // An annotation's appearance is being collected: it paints no graphics of
  // the page.
  bool m_inAppearance = false;
};

// The text lines of page `page` of `store`, its fonts from `fonts`, with
// the page's link rectangles and the glyphs on them. The page's content and
// its annotations' appearances are replayed from their recordings in
// `programs` (the document's, shared with its paints), recorded there first
// when no paint recorded them. Raises runtime code 2 for a malformed
// "Annots" element or link "Rect".
// The text of the annotations' appearances follows the page's content; a
// malformed annotation adds none. An operation that fails on the
// document's data loses only its own text (tolerateError). Stops quietly,
// with the lines so far marked partial, when the page has more runs or
// regions than the builder takes, and when its content cannot be run.
[[nodiscard]] PageLines extractPageLines(store::Store& store, const store::Dictionary& page, FontCache& fonts,
                                         render::ProgramCache& programs, const EmitOptions& options = {});

}  // namespace quorrin::pdf::text
