/*
 * Runs a page's content, and then its annotations' appearances, through a content consumer that
 * draws nothing and feeds a PageTextBuilder instead. Each shown string is laid out into glyph
 * records, and collectRun announces the run and lets emitGlyphs call back beginGlyph, addChar and
 * endGlyph, which pair each decoded glyph with its record through m_run and m_glyph. Paths,
 * shadings and images reach the builder as boxes, cut by a clip box kept beside the graphics state
 * where the page's graphics need it. Content errors end the extraction with the lines gathered so
 * far, marked partial.
 */
#include "pdf/text/page_text_consumer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "pdf/content/content_parser.h"
#include "pdf/content/content_source.h"
#include "pdf/content/content_stream.h"
#include "pdf/content/page_text.h"
#include "pdf/content/path_geometry.h"
#include "pdf/content/program_records.h"
#include "pdf/content/resource_lookup.h"
#include "pdf/fonts/font.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/fonts/text_map.h"
#include "pdf/paint/annotation_painter.h"
#include "pdf/paint/image_description.h"
#include "pdf/paint/program_cache.h"
#include "pdf/paint/state_colour.h"
#include "pdf/store/store.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::text {

namespace {

constexpr int32_t kStringElement = 5;
// The value of the two-bit fill and clip fields in paintPath's flags that means no rule; each
// field is shifted down and masked with 3 before it is compared.
constexpr uint32_t kNoFillRule = 2;

// The end of a glyph's baseline in text space: its start moved on by the
// glyph's advance. (A vertical glyph starts at its origin, the pen moved
// back by the position vector, but its record's end is the pen's.)
imaging::FloatPoint baselineEnd(const render::GlyphRecord& g) {
  // With startX 10, penX 4 and endX 9 the advance is 5, so the baseline ends at x 15, not at 9.
  return {g.startX + (g.endX - g.penX), g.startY + (g.endY - g.penY)};
}

// The box of a glyph in default user space: its baseline and one font size
// above it.
FloatRect glyphBox(const render::GlyphRecord& g, const imaging::Matrix& ctm, float size) {
  const imaging::FloatPoint a = imaging::transformPoint(ctm, {g.startX, g.startY});
  const imaging::FloatPoint b = imaging::transformPoint(ctm, baselineEnd(g));
  const float length = std::hypot(b.x - a.x, b.y - a.y);
  // The baseline's direction turned a quarter counterclockwise and stretched to the font size:
  // from (0, 0) to (10, 0) at size 12 it is (0, 12), which gives the box 0 to 10 by 0 to 12. A
  // glyph without advance has no direction, so it takes straight up and the division by zero is
  // avoided.
  const float ux = length > 0 ? -(b.y - a.y) / length * size : 0;
  const float uy = length > 0 ? (b.x - a.x) / length * size : size;
  return FloatRect{std::min({a.x, b.x, a.x + ux, b.x + ux}), std::min({a.y, b.y, a.y + uy, b.y + uy}),
                   std::max({a.x, b.x, a.x + ux, b.x + ux}), std::max({a.y, b.y, a.y + uy, b.y + uy})};
}

}  // namespace

PageTextConsumer::PageTextConsumer(const content::GStateFactory& factory, FontCache& fonts,
                                   render::ProgramCache& programs, PageTextBuilder& builder, const EmitOptions& options,
                                   const std::vector<FloatRect>& linkRects, PairSet& links)
    : ContentConsumer(factory, 0),
      m_fonts(fonts),
      m_programs(programs),
      m_textFonts(fonts),
      m_builder(builder),
      m_linkRects(linkRects),
      m_links(links) {
  m_emitter.options = options;
}

// The old font is dropped before the lookup, so a name that is not found, or a lookup that raises,
// leaves no font rather than the previous one; the strings shown next are then skipped through
// textFont.
int PageTextConsumer::setFont(float size, std::string_view name) {
  mutableState().fontSize = size;
  mutableState().font.ref = RCPtr<CountedObject>();
  const auto entry = content::findFont(state().resources, name);
  if (entry && entry->is(store::ObjectType::kDictionary)) {
    mutableState().font.ref = m_textFonts.get(store::Dictionary(*entry));
  }
  return 1;
}

const Font* PageTextConsumer::textFont() const {
  const auto* font = static_cast<const Font*>(state().font.ref.get());
  return font != nullptr && font->decoder() != nullptr ? font : nullptr;
}

int PageTextConsumer::showText(const uint8_t* bytes, size_t length, float*) {
  const Font* font = textFont();
  if (font == nullptr) return 1;
  render::GlyphRun run;
  render::layoutString(run, *font->decoder(), state(), m_textMatrix, bytes, length);
  collectRun(run, *font, nullptr, 0, bytes, length);
  return 1;
}

int PageTextConsumer::showTextArray(uint32_t count, const content::TextArrayElement* elements, float*) {
  const Font* font = textFont();
  if (font == nullptr) return 1;
  render::GlyphRun run;
  render::layoutTextArray(run, *font->decoder(), state(), m_textMatrix, elements, count);
  collectRun(run, *font, elements, count, nullptr, 0);
  return 1;
}

// Takes either the elements of an array or, when `elements` is null, the one string in `bytes`.
// The order matters: beginRun sets the run that the decoration lines and characters belong to, and
// recordLinkHits needs the glyph counter as it stands before this run's glyphs are emitted.
void PageTextConsumer::collectRun(const render::GlyphRun& run, const Font& font,
                                  const content::TextArrayElement* elements, uint32_t count, const uint8_t* bytes,
                                  size_t length) {
  if (run.glyphs.empty()) return;
  // The writing direction and the font size in default user space.
  imaging::Matrix m;
  imaging::concatMatrix(m, run.renderingMatrix, state().currentMatrix());
  // Horizontal text advances along the matrix's first row and vertical text against its second;
  // the size is the length of the other row. For a = 6, b = c = 0, d = 12 (text squeezed to half
  // its width) the direction is (1, 0) and the size 12.
  float dx = run.vertical ? -m.c : m.a;
  float dy = run.vertical ? -m.d : m.b;
  const float along = std::hypot(dx, dy);
  const float size = run.vertical ? std::hypot(m.a, m.b) : std::hypot(m.c, m.d);
  // Written as a negated comparison so that a NaN length is refused too. Past this line the
  // divisions by `along` are sound.
  if (!(along > 1e-6f) || !std::isfinite(size)) return;
  // The glyph matrix over the font size: runs of one text matrix share it
  // whatever their size.
  const float scale = size > 0 ? size : 1;
  // A matrix of 24, 0, 0, 12 has size 12 and gives 2, 0, 0, 1. A size of zero is divided by 1
  // instead.
  const float matrix[4] = {m.a / scale, m.b / scale, m.c / scale, m.d / scale};
  RCPtr<TextMap> map = m_fonts.textMap(font.dictionary());
  m_builder.beginRun(dx / along, dy / along, size, reinterpret_cast<uintptr_t>(&font), matrix, map->hasUnicode());
  m_direction[0] = dx / along;
  m_direction[1] = dy / along;
  recordLinkHits(run, m_emitter.glyphCounter, size);
  // Starts from the first glyph, not from an empty box at the origin, which the union could
  // stretch to (0, 0). The run has a glyph here because of the return at the top.
  FloatRect runBox = glyphBox(run.glyphs.front(), state().currentMatrix(), size);
  for (const render::GlyphRecord& g : run.glyphs) {
    runBox = FloatRect::united(runBox, glyphBox(g, state().currentMatrix(), size));
  }
  m_builder.findDecorationLines(runBox);
  m_run = &run;
  // m_run points to the caller's local run, so it is cleared on every way out, a raised error
  // included; beginString turns strings away while it is null.
  struct Clear {
    const render::GlyphRun*& run;
    ~Clear() { run = nullptr; }
  } clear{m_run};
  size_t string = 0;
  auto emitString = [&](const uint8_t* data, size_t size) {
    // The string's glyphs run up to the start of the next string or the end of the run: with
    // starts 0 and 3 and five glyphs, the first string owns records 0 to 2 and the second 3 and 4.
    const size_t first = static_cast<size_t>(run.stringStarts[string]);
    const size_t next =
        string + 1 < run.stringStarts.size() ? static_cast<size_t>(run.stringStarts[string + 1]) : run.glyphs.size();
    m_glyph = first;
    emitGlyphs(*this, m_emitter, data, 0, size, static_cast<uint32_t>(next - first), *font.decoder(), *map, 1, 1);
    ++string;
  };
  if (elements == nullptr) {
    emitString(bytes, length);
    return;
  }
  // `string` counts only string elements, so the other elements between them do not shift the
  // lookup in stringStarts, and the second condition keeps it within that array.
  for (uint32_t i = 0; i < count && string < run.stringStarts.size(); ++i) {
    if (elements[i].type == kStringElement) emitString(elements[i].bytes, elements[i].length);
  }
}

// Tests every glyph of the run against every link rectangle. A pair holds the glyph's number,
// counted on from `first`, and the rectangle's index, which is the annotation's place in "Annots";
// a glyph under two links gives two pairs.
void PageTextConsumer::recordLinkHits(const render::GlyphRun& run, uint32_t first, float size) {
  if (m_linkRects.empty()) return;
  m_links.reserve(static_cast<uint32_t>(std::min<size_t>(run.glyphs.size() * m_linkRects.size(), UINT32_MAX / 8)));
  const imaging::Matrix& ctm = state().currentMatrix();
  for (size_t r = 0; r < m_linkRects.size(); ++r) {
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
      if (FloatRect::intersects(glyphBox(run.glyphs[i], ctm, size), m_linkRects[r])) {
        m_links.add(GlyphLink{static_cast<int32_t>(first + i), static_cast<int32_t>(r)});
      }
    }
  }
}

bool PageTextConsumer::beginString(size_t, size_t, const GlyphDecoder&, uint8_t, uint8_t) { return m_run != nullptr; }

bool PageTextConsumer::tolerateError(const ErrorRecord& error) {
  // A limit reached (forms drawn inside each other too deep, as by a form
  // that draws itself more than once) ends the text: going on would run
  // the forms' branches past counting.
  return isContentError(error) && error.code != kLimitExceeded;
}

void PageTextConsumer::stopExtraction() {
  m_builder.markPartial();
}

// Refuses a glyph the layout has no record for, so that addChar can index the run's glyphs without
// a check of its own.
bool PageTextConsumer::beginGlyph(bool) { return m_glyph < m_run->glyphs.size(); }

void PageTextConsumer::endGlyph() {
  if (m_emitter.charIndex == 0 && m_glyph < m_run->glyphs.size()) {
    const render::GlyphRecord& g = m_run->glyphs[m_glyph];
    const imaging::FloatPoint end = imaging::transformPoint(state().currentMatrix(), baselineEnd(g));
    m_builder.extendLine(end.x, end.y);
  }
  // Moves on whether or not the glyph gave characters, which keeps the emitter's glyphs in step
  // with the layout's records.
  ++m_glyph;
}

void PageTextConsumer::addChar(uint32_t codePoint, bool) {
  // The glyph's baseline, shared evenly by its characters.
  const render::GlyphRecord& g = m_run->glyphs[m_glyph];
  // A float, so that the shares below are fractions: the second of three characters on a baseline
  // from 0 to 9 gets p = 1/3 and q = 2/3, and so stands from 3 to 6. A count of zero is taken as
  // one.
  const float n = m_emitter.charCount > 0 ? m_emitter.charCount : 1;
  const float p = m_emitter.charIndex / n;
  const float q = (m_emitter.charIndex + 1) / n;
  const imaging::Matrix& ctm = state().currentMatrix();
  const imaging::FloatPoint last = baselineEnd(g);
  const imaging::FloatPoint start =
      imaging::transformPoint(ctm, {g.startX + (last.x - g.startX) * p, g.startY + (last.y - g.startY) * p});
  const imaging::FloatPoint end =
      imaging::transformPoint(ctm, {g.startX + (last.x - g.startX) * q, g.startY + (last.y - g.startY) * q});
  ContentLocation at = location();
  at.glyph = static_cast<uint32_t>(m_glyph);
  at.character = m_emitter.charIndex;
  // The spacing after the glyph follows its last character (a space's word
  // spacing goes with the space, which lines do not keep as a character).
  float spacing = 0;
  if (q >= 1) {
    const imaging::FloatPoint next =
        imaging::transformPoint(ctm, {last.x + (g.nextX - g.endX), last.y + (g.nextY - g.endY)});
    // Projected on the run's direction, so the sign tells the pen's sense and not the page's: from
    // x 100 to 102 along (1, 0) is 2, and so is 100 to 98 along (-1, 0). Spacing that pulls the
    // pen back comes out negative.
    spacing = (next.x - end.x) * m_direction[0] + (next.y - end.y) * m_direction[1];
  }
  m_builder.addChar(codePoint, start.x, start.y, end.x, end.y, at, spacing);
}

int PageTextConsumer::drawFormXObject(std::string_view name, const float* bbox, const float* matrix) {
  // What a form draws outside its BBox does not show: its graphics are cut
  // to the BBox.
  return runClippedForm(name, bbox, matrix, m_clip);
}

std::shared_ptr<content::ContentParser> PageTextConsumer::formProgram(
    const store::Dictionary& form, const store::OptionalObject<store::Dictionary>& parentResources) const {
  return m_programs.find(form, parentResources);
}

// Runs the annotation's visible appearance as content placed by its own matrix. Lines are closed
// before and after it, so that its text does not continue the page's or another annotation's. An
// appearance that is absent, has an empty BBox or cannot be placed returns before any state is
// changed.
void PageTextConsumer::collectAppearance(store::Store& store, const store::Dictionary& annotation) {
  const auto appearance = render::visibleAppearance(store, annotation);
  if (!appearance) return;
  const store::Dictionary& form = appearance->form;
  const FloatRect bbox = store::readRect(form.getArray("BBox"));
  if (bbox.x0 >= bbox.x1 || bbox.y0 >= bbox.y1) return;
  const FloatRect rect = store::readRect(annotation.getArray("Rect"));
  const auto matrixArray = form.getOptionalArray("Matrix");
  const imaging::Matrix formMatrix = matrixArray ? store::readMatrix(*matrixArray) : imaging::Matrix{};
  const store::Object flags = annotation.get("F");
  imaging::Matrix placed;
  // The page at its own size: NoZoom and NoRotate change nothing.
  if (!render::appearanceMatrix(flags.isNull() ? 0 : flags.integerValue(), rect, formMatrix, bbox, imaging::Matrix{},
                                imaging::Matrix{}, placed)) {
    return;
  }
  const std::shared_ptr<content::ContentParser> program = m_programs.find(form, appearance->parentResources);
  m_builder.closeLine();
  mutableState().setCurrentMatrix(placed);
  // While this is set, paths still count as candidates for decoration lines, but neither paths nor
  // shadings are kept as graphics of the page.
  m_inAppearance = true;
  const content::ClipBox::Saved savedClip(m_clip);
  // Puts back the identity matrix the extraction starts with, also when the appearance raises:
  // extractPageLines goes on to the next annotation after malformed data.
  struct Restore {
    PageTextConsumer& consumer;
    ~Restore() {
      consumer.mutableState().setCurrentMatrix(imaging::Matrix{});
      consumer.m_inAppearance = false;
    }
  } restore{*this};
  runParserWithState(*program);
  m_builder.closeLine();
}

int PageTextConsumer::paintPath(content::RecordingReader&, int, const content::PathRange& path, uint32_t flags) {
  if (path.count == 0) return 1;
  // The clip applies to what follows the path, not to the path itself.
  struct Narrow {
    // Narrows the clip on every return and on a raised error, so a path that paints nothing but
    // clips still counts. It uses the path's box, not its outline.
    PageTextConsumer& consumer;
    const content::PathRange& path;
    bool clips;
    ~Narrow() {
      if (clips) consumer.m_clip.narrow(pathPointBounds(path), consumer.state());
    }
  } narrow{*this, path, ((flags >> content::kPathClipShift) & 3) != kNoFillRule};
  bool strokes = false;
  bool fills = false;
  try {
    // Set before the fill's colour is read: an unreadable fill colour leaves a stroke already
    // found to mark the page, while an unreadable stroke colour leaves both false.
    strokes = (flags & content::kPathStroke) != 0 && render::colourMarksPage(context(), state(), true);
    fills =
        ((flags >> content::kPathFillShift) & 3) != kNoFillRule && render::colourMarksPage(context(), state(), false);
  } catch (const ErrorRecord& error) {
    // A colour space that cannot be read paints nothing the text needs.
    if (error.category != std::string_view(kRuntimeDomain) || error.code != kMalformedData) throw;
  }
  if (!strokes && !fills) return 1;
  const FloatRect box = pathPointBounds(path);
  FloatRect placed;
  // The line width is in user space, so the box is widened before the matrix is applied, not
  // after.
  imaging::transformRect(placed, strokes ? strokeWidenedBox(box, state().stroke.lineWidth) : box,
                         state().currentMatrix());
  m_builder.addPath(placed);
  if (!m_inAppearance) m_builder.addGraphic(m_clip.cut(placed));
  return 1;
}

int PageTextConsumer::runSaved(content::RecordingReader& reader) {
  const content::ClipBox::Saved saved(m_clip);
  return ContentConsumer::runSaved(reader);
}

int PageTextConsumer::paintShading(std::string_view) {
  // A shading fills the clip, so the clip's box is its extent; while the clip is unbounded there
  // is no box to record.
  if (!m_inAppearance && m_clip.bounded()) m_builder.addGraphic(m_clip.box());
  return 1;
}

int PageTextConsumer::beginMarkedContent(bool, bool figure, int32_t, int32_t, uintptr_t) {
  if (figure) m_builder.beginFigure();
  return 1;
}

int PageTextConsumer::endMarkedContent() {
  m_builder.endMarkedContent();
  return 1;
}

void PageTextConsumer::addImageRegion(bool imageMask) {
  // An image fills the unit square of its user space.
  FloatRect box;
  // With the matrix 200, 0, 0, 100, 50, 60 the image's box runs from (50, 60) to (250, 160).
  imaging::transformRect(box, FloatRect{0, 0, 1, 1}, state().currentMatrix());
  m_builder.addImage(box, imageMask, location());
}

int PageTextConsumer::drawImageXObject(std::string_view name) {
  // An image that cannot be looked up counts as no mask: its box is all the
  // text needs of it.
  bool imageMask = false;
  if (state().resources != nullptr) {
    const auto image = content::findResource(state().resources->resources(), "XObject", name);
    if (image && image->is(store::ObjectType::kDictionary)) {
      const store::Object mask = store::Dictionary(*image).get("ImageMask");
      // Only a boolean true makes a mask; an absent entry or one of another type leaves an
      // ordinary image.
      imageMask = mask.is(store::ObjectType::kBoolean) && mask.booleanValue();
    }
  }
  addImageRegion(imageMask);
  return 1;
}

int PageTextConsumer::drawInlineImage(const render::ImageInfo& info, const uint8_t*, size_t, size_t) {
  addImageRegion(info.imageMask);
  return 1;
}

PageLines extractPageLines(store::Store& store, const store::Dictionary& page, FontCache& fonts,
                           render::ProgramCache& programs, const EmitOptions& options) {
  std::vector<FloatRect> linkRects;
  const store::Object annots = page.get("Annots");
  if (annots.is(store::ObjectType::kArray)) {
    const store::Array list(annots);
    for (uint32_t i = 0; i < list.count(); ++i) {
      const store::Dictionary annotation(list.get(i));
      // An annotation that is no link still takes a slot, with an empty rectangle, so that indices
      // here match those in "Annots".
      linkRects.push_back(isLinkAnnotation(annotation) ? store::readRect(annotation.getArray("Rect"))
                                                       : FloatRect{0, 0, 0, 0});
    }
  }
  const int32_t clip[4] = {0, 0, 1, 1};
  // Starting from the identity matrix keeps all positions in default user space; the page's
  // rotation goes to the builder alone.
  const content::GStateFactory factory(fonts.context(), imaging::Matrix{}, clip);
  FloatRect pageBox;
  int32_t rotation = 0;
  store.pages().pageBox(page, pageBox, rotation);
  PageTextBuilder builder(rotation, pageBox);
  PairSet links;
  PageTextConsumer consumer(factory, fonts, programs, builder, options, linkRects, links);
  // Held while it runs: the cache never drops a running program.
  const std::shared_ptr<content::ContentParser> program = programs.findPage(store, page);
  // A content error that escapes the page's own program also skips the appearances below, whereas
  // errors raised before this block leave the function.
  try {
    consumer.runParserWithState(*program);
    if (annots.is(store::ObjectType::kArray)) {
      const store::Array list(annots);
      for (uint32_t i = 0; i < list.count(); ++i) {
        TransientHeapMark mark(fonts.context().transientHeap());
        try {
          consumer.collectAppearance(store, store::Dictionary(list.get(i)));
        } catch (const ErrorRecord& error) {
          // Malformed data costs only this annotation its remaining text. Other errors go to the
          // outer handler, which ends the extraction as partial or passes them on.
          if (error.category != std::string_view(kRuntimeDomain) || error.code != kMalformedData) throw;
        }
      }
    }
  } catch (const ErrorRecord& error) {
    // Content the page's data ends in error (a stream whose Length is
    // wrong) keeps the text read before it, as its paint keeps what it
    // drew.
    if (!isStopExtraction(error) && !isContentError(error)) throw;
    builder.markPartial();
  }
  PageLines lines = builder.finish(pageBox);
  // Moved out only now, after the consumer that was given these rectangles has run its last
  // content.
  lines.linkRects = std::move(linkRects);
  lines.links = links.pairs();
  return lines;
}

}  // namespace quorrin::pdf::text
