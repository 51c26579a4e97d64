// The text operations of the rendering consumer: fonts from the document's
// font cache, strings laid out into glyph runs and painted by the text
// rendering mode, Type 3 glyphs run as content, and the text clip.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fonts/glyph_renderer.h"
#include "pdf/content/content_source.h"
#include "pdf/content/parsed_ext_gstate.h"
#include "pdf/content/resource_lookup.h"
#include "pdf/fonts/font.h"
#include "pdf/paint/paint_caches.h"
#include "pdf/paint/render_consumer.h"
#include "pdf/paint/text_fonts.h"
#include "pdf/paint/text_layout.h"
#include "pdf/paint/type3_glyph_set.h"
#include "raster/fill_rows.h"
#include "raster/glyph_run_source.h"
#include "raster/path.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::render {

namespace {

// Strokes thinner than this (device pixels) that look exactly like the
// fill add nothing to filled and stroked text.
constexpr float kUnseenStrokeWidth = 0.075f;

// The stroke paints as the fill does: the same alpha, colour space and
// colour.
bool strokeMatchesFill(const content::GState& state) {
  const content::ColorSpaceRecord* fill = state.colorSpace(false);
  const content::ColorSpaceRecord* stroke = state.colorSpace(true);
  const bool sameSpace = fill == stroke || (fill != nullptr && stroke != nullptr && fill->family == stroke->family &&
                                            fill->name == stroke->name && fill->resources == stroke->resources);
  const content::Color& a = state.fillColor;
  const content::Color& b = state.strokeColor;
  return sameSpace && state.fillAlpha == state.strokeAlpha && a.set == b.set && a.count == b.count &&
         std::equal(a.components.begin(), a.components.begin() + a.count, b.components.begin()) &&
         a.patternName == b.patternName;
}

bool isNestingLimit(const ErrorRecord& error) {
  return error.category == std::string_view(kRuntimeDomain) && error.code == kLimitExceeded;
}

}  // namespace

int RenderConsumer::setColorSpace(int32_t family, bool stroke, std::string_view name) {
  return m_uncolouredGlyph ? 1 : ContentConsumer::setColorSpace(family, stroke, name);
}

int RenderConsumer::setColor(bool stroke, uint32_t count, const float* components, std::string_view patternName) {
  return m_uncolouredGlyph ? 1 : ContentConsumer::setColor(stroke, count, components, patternName);
}

int RenderConsumer::setFont(float size, std::string_view name) {
  selectFont(mutableState(), m_caches.fonts(), size, name);
  return 1;
}

int RenderConsumer::beginTextObject() {
  m_textClips = false;
  return 1;
}

int RenderConsumer::endTextObject(content::RecordingReader&) {
  m_device.endKnockout();
  if (!m_textClips) return 1;
  m_textClips = false;
  // The clip becomes the part of the old one the clipping glyphs cover: in
  // each row the most any run covers.
  m_device.clipCoverage(m_textClipBounds, [&](int32_t y, uint8_t* out) {
    const IntRect& c = m_device.clip().rect();
    std::memset(out, 0, size_t(c.x1 - c.x0));
    for (const std::shared_ptr<const imaging::ClipMask>& glyphs : m_textClipRuns) {
      const IntRect part = IntRect::intersect(glyphs->bounds(), IntRect{c.x0, y, c.x1, y + 1});
      if (part.x0 >= part.x1 || part.y0 >= part.y1) continue;
      const uint8_t* covered = glyphs->at(part.x0, y);
      uint8_t* row = out + (part.x0 - c.x0);
      for (int32_t i = 0; i < part.x1 - part.x0; ++i) row[i] = std::max(row[i], covered[i]);
    }
  });
  m_textClipRuns.clear();
  m_textClipBounds = IntRect{0, 0, 0, 0};
  return 1;
}

int RenderConsumer::showText(const uint8_t* bytes, size_t length, float*) {
  const text::Font* font = currentFont(state());
  if (font == nullptr || !font->usable()) return 1;
  GlyphRun run;
  layoutString(run, *font->decoder(), state(), m_textMatrix, bytes, length);
  paintTextRun(run, *font);
  return 1;
}

int RenderConsumer::showTextArray(uint32_t count, const content::TextArrayElement* elements, float*) {
  const text::Font* font = currentFont(state());
  if (font == nullptr || !font->usable()) return 1;
  GlyphRun run;
  layoutTextArray(run, *font->decoder(), state(), m_textMatrix, elements, count);
  paintTextRun(run, *font);
  return 1;
}

void RenderConsumer::knockOutTextFromHere() {
  const content::GState& s = state();
  const bool translucent = s.blendMode != 0 || s.fillAlpha != 1.0f || s.strokeAlpha != 1.0f ||
                           static_cast<const content::RenderGState&>(s).softMask.ref;
  // Inside a knockout group the group's own backdrop already serves (the
  // device knocks out already).
  if (!s.textKnockout || !translucent || m_device.clip().isEmpty()) return;
  m_device.beginKnockout();
}

void RenderConsumer::paintTextRun(const GlyphRun& run, const text::Font& font) {
  // Hidden optional content paints nothing but still clips.
  const int32_t mode = !contentHidden() ? state().textRenderMode : modeClips(state().textRenderMode) ? 7 : 3;
  if (modeClips(mode)) m_textClips = true;
  if (run.glyphs.empty() || (contentHidden() && font.isType3())) return;
  if (modeFills(mode) || modeStrokes(mode)) knockOutTextFromHere();
  if (font.isType3()) return paintType3Run(run, static_cast<const text::Type3Font&>(font));
  if (font.program() == nullptr) return;
  TransientHeap& heap = m_context.transientHeap();
  TransientHeapMark mark(heap);
  // Text space at size 1 to device pixels, without translation.
  const imaging::Matrix glyphMatrix = glyphToDevice(run, state().deviceMatrix());
  bool strokes = modeStrokes(mode);
  if (modeFills(mode)) {
    fillGlyphs(run, font, glyphMatrix);
    float major = 0;
    float minor = 0;
    imaging::matrixScaleFactors(state().deviceMatrix(), major, minor);
    if (strokes && state().stroke.lineWidth * major < kUnseenStrokeWidth && strokeMatchesFill(state())) {
      strokes = false;
    }
  }
  if (!strokes && !modeClips(mode)) return;
  imaging::Path outlines(heap);
  appendGlyphOutlines(heap, run, font, glyphMatrix, state().deviceMatrix(), outlines);
  if (strokes && state().hasInverse()) {
    imaging::Path user(heap);
    outlines.transformInto(user, state().inverseMatrix());
    strokePath(user);
  }
  if (modeClips(mode)) addTextClip(outlines);
}

void RenderConsumer::fillGlyphs(const GlyphRun& run, const text::Font& font, const imaging::Matrix& glyphMatrix) {
  Paint paint{};
  if (!paintOf(false, paint)) return;
  const RCPtr<fonts::GlyphRenderer> strike = font.program()->renderer(glyphMatrix);
  paintGlyphRun(run, *strike, paint);
}

void RenderConsumer::paintGlyphRun(const GlyphRun& run, imaging::GlyphStrike& strike, const Paint& paint) {
  TransientHeap& heap = m_context.transientHeap();
  TransientHeapMark mark(heap);
  std::vector<imaging::GlyphPosition> positions;
  positions.reserve(run.glyphs.size());
  for (const GlyphRecord& g : run.glyphs) {
    positions.push_back(imaging::GlyphPosition{g.startX, g.startY, static_cast<int32_t>(g.glyph)});
  }
  // The run paints as one shape, so overlapping glyphs knock each other
  // out; translucent text without knockout (and alpha not shape) paints
  // glyph by glyph, its overlaps compositing twice.
  const content::GState& s = state();
  const int32_t chunk = s.fillAlpha != 1.0f && !s.alphaIsShape && !s.textKnockout ? 1 : int32_t(positions.size());
  const imaging::PatternPaint pattern = [&](const IntRect& b, const imaging::RowCoverage& rowCoverage) {
    paintPattern(b, paint, rowCoverage);
  };
  const imaging::DevicePaint glyphPaint = devicePaint(paint, pattern);
  for (size_t first = 0; first < positions.size(); first += size_t(chunk)) {
    m_device.paintGlyphs(strike, s.deviceMatrix(), positions.data() + first,
                         std::min(chunk, int32_t(positions.size() - first)), glyphPaint);
  }
}

void RenderConsumer::addTextClip(const imaging::Path& devicePath) {
  TransientHeap& heap = m_context.transientHeap();
  TransientHeapMark mark(heap);
  imaging::FillRows rows(heap, m_device.clip().rect(), devicePath, imaging::Matrix{}, false, nullptr);
  if (rows.empty()) return;
  const IntRect& b = rows.bounds();
  m_textClipRuns.push_back(
      imaging::ClipMask::intersect(nullptr, b, [&](int32_t y, uint8_t* out) { rows.row(y, out); }));
  const IntRect& u = m_textClipBounds;
  m_textClipBounds = u.x0 >= u.x1 || u.y0 >= u.y1 ? b
                                                  : IntRect{std::min(u.x0, b.x0), std::min(u.y0, b.y0),
                                                            std::max(u.x1, b.x1), std::max(u.y1, b.y1)};
}

void RenderConsumer::fillType3Masks(const GlyphRun& run, const text::Type3Font& font,
                                    const store::OptionalObject<store::Dictionary>& resources) {
  Paint paint{};
  if (!paintOf(false, paint)) return;
  const imaging::Matrix textToDevice = glyphToDevice(run, state().deviceMatrix());
  Type3GlyphSet& set = m_caches.type3GlyphSets().find(m_caches, font, textToDevice, resources);
  paintGlyphRun(run, set, paint);
}

void RenderConsumer::paintType3Run(const GlyphRun& run, const text::Type3Font& font) {
  // A glyph program runs like a form whose matrix is the font matrix, the
  // text rendering matrix and the glyph's place, in the current colours.
  const std::optional<store::Dictionary> ownResources = font.resources();
  const store::OptionalObject<store::Dictionary>& resources = ownResources ? ownResources : stateResources(state());
  imaging::Matrix glyphSpace;
  imaging::concatMatrix(glyphSpace, font.fontMatrix(), linearPart(run.renderingMatrix));
  struct Depth {
    RenderConsumer& consumer;
    explicit Depth(RenderConsumer& c) : consumer(c) { ++consumer.m_type3Depth; }
    ~Depth() {
      if (--consumer.m_type3Depth == 0) consumer.m_type3Stopped = false;
    }
  } depth(*this);
  // A glyph that shows itself, directly or through other glyphs and forms,
  // stops at a nesting limit: the outermost text (not inside another
  // glyph's procedure or mask) leaves that glyph out and goes on. Only
  // there, so that the stop costs one descent, not one per level; inside
  // it every glyph still to be shown is left out, since going on with the
  // next glyph at each level would cost 2^depth descents for a glyph that
  // shows two copies of itself.
  const bool outermost = m_type3Depth == 1 && m_caches.type3GlyphSets().nesting == 0;
  if (m_type3Stopped) return;
  // Fonts whose glyphs all declare their box paint masks in the fill
  // colour; the others run their procedures every time they are shown.
  if (!font.type3Uncached()) {
    try {
      fillType3Masks(run, font, resources);
    } catch (const ErrorRecord& error) {
      if (!outermost || !isNestingLimit(error)) throw;
    }
    return;
  }
  for (const GlyphRecord& g : run.glyphs) {
    if (m_type3Stopped) return;
    imaging::Matrix placed = glyphSpace;
    placed.e += g.startX;
    placed.f += g.startY;
    const float matrix[6] = {placed.a, placed.b, placed.c, placed.d, placed.e, placed.f};
    // A glyph without a procedure, or one that cannot be read, is left out
    // with its advance; the glyphs around it are painted.
    try {
      const std::optional<store::Dictionary> procedure = font.glyphProcedure(g.glyph);
      if (!procedure) continue;
      const std::shared_ptr<content::ContentParser> program = m_caches.programs().find(*procedure, resources);
      struct Uncoloured {
        bool& flag;
        bool saved;
        ~Uncoloured() { flag = saved; }
      } uncoloured{m_uncolouredGlyph, m_uncolouredGlyph};
      m_uncolouredGlyph = m_uncolouredGlyph || font.glyphUncoloured(g.glyph);
      runForm(*program, nullptr, matrix);
    } catch (const ErrorRecord& error) {
      if (isNestingLimit(error) && outermost) continue;
      if (!tolerateError(error)) throw;
      if (isNestingLimit(error)) m_type3Stopped = true;
    }
  }
}

}  // namespace quorrin::pdf::render
