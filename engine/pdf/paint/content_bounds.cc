/*
 * Replays a page's recorded content through a consumer that paints nothing and finds the box that
 * the marks would fill. Path, text, image and shading calls each work out a box, and unite() then
 * cuts it to the current clip and grows the running union. Calls that set the clip, font or
 * graphics state must arrive in content order, because each later box is measured under the state
 * they leave. pageContentBounds drives the replay, then stores the result and the objects it read
 * in the page's cache entry, so a later request can be answered without a replay.
 */
#include "pdf/paint/content_bounds.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/matrix.h"
#include "pdf/colorspace/color_space_ref.h"
#include "pdf/colorspace/derived_color_space.h"
#include "pdf/content/content_parser.h"
#include "pdf/content/content_stream.h"
#include "pdf/content/parsed_ext_gstate.h"
#include "pdf/content/path_geometry.h"
#include "pdf/fonts/font.h"
#include "pdf/paint/paint_caches.h"
#include "pdf/paint/state_colour.h"
#include "pdf/paint/text_fonts.h"
#include "pdf/paint/text_layout.h"
#include "raster/path.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::render {

namespace {

// The value of a two-bit rule field in the path flags that stands for no fill or no clip;
// paintPath tests both fields against it.
constexpr uint32_t kRuleNone = 2;

// Widens [lo, hi] to the extremes inside the cubic from p0 to p3 (controls
// p1, p2) along one axis: where its derivative, 3 (a t^2 + b t + c), is 0.
void widenByCubic(double p0, double p1, double p2, double p3, float& lo, float& hi) {
  // For values 0, 1, 1, 0 this gives a = 0, b = -2 and c = 1, so the one root is t = 0.5 and the
  // curve peaks at 0.75, short of its controls at 1.
  const double a = p3 - 3 * p2 + 3 * p1 - p0;
  const double b = 2 * (p2 - 2 * p1 + p0);
  const double c = p1 - p0;
  double roots[2];
  int32_t count = 0;
  // A cubic term this small would make the division by 2a blow up, so the derivative is solved as
  // a line. If b vanishes too, it is constant and the ends alone bound the curve.
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) roots[count++] = -c / b;
  } else {
    const double d = b * b - 4 * a * c;
    // With a negative discriminant the curve has no turning point on this axis, so its ends are
    // its extremes.
    if (d >= 0) {
      roots[count++] = (-b + std::sqrt(d)) / (2 * a);
      roots[count++] = (-b - std::sqrt(d)) / (2 * a);
    }
  }
  for (int32_t k = 0; k < count; ++k) {
    const double t = roots[k];
    // Roots at or beyond the ends are skipped because the caller adds the end points itself; the
    // negated test also drops a NaN root.
    if (!(t > 0 && t < 1)) continue;
    const double u = 1 - t;
    const auto v = static_cast<float>(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
}

// The box of the ink of `path`: its segments' ends and its curves' extremes
// (a move that no segment follows adds nothing); empty (x0 > x1) for none.
FloatRect inkBox(const imaging::Path& path) {
  // The box starts inside out, so the first point added replaces all four sides.
  FloatRect box{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
  const auto add = [&box](float x, float y) {
    box = FloatRect{std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
  };
  imaging::FloatPoint current{0, 0};
  imaging::FloatPoint curve[3];
  int32_t curvePoints = 0;
  path.forEach([&](const imaging::PathPoint& p) {
    if (p.kind == imaging::kMoveTo) {
      // The start is only remembered here; the segment that follows adds it along with its own
      // end.
      current = imaging::FloatPoint{p.x, p.y};
      return;
    }
    // A closing line joins points that earlier segments have already added, so it cannot widen the
    // box.
    if (p.kind == imaging::kClose) return;
    if (p.kind == imaging::kCurve) {
      // A curve arrives as three points in a row. Until the third, `current` must stay at the
      // curve's start, and the count goes back to 0 before the next curve so that the index stays
      // below 3.
      curve[curvePoints++] = imaging::FloatPoint{p.x, p.y};
      if (curvePoints < 3) return;
      curvePoints = 0;
      widenByCubic(current.x, curve[0].x, curve[1].x, curve[2].x, box.x0, box.x1);
      widenByCubic(current.y, curve[0].y, curve[1].y, curve[2].y, box.y0, box.y1);
    }
    add(current.x, current.y);
    add(p.x, p.y);
    current = imaging::FloatPoint{p.x, p.y};
  });
  return box;
}

}  // namespace

BoundsConsumer::BoundsConsumer(const content::GStateFactory& factory, text::FontCache& fonts, ProgramCache& programs)
    : ContentConsumer(factory, 0), m_fonts(fonts), m_programs(programs) {}

void BoundsConsumer::addPathBounds(const FloatRect& box) {
  // The widening is done in user space, before the mapping, so the matrix scales the line width
  // together with the path.
  addDeviceBox(strokeWidenedBox(box, state().stroke.lineWidth));
}

void BoundsConsumer::addDeviceBox(const FloatRect& box) {
  FloatRect device{};
  imaging::transformRect(device, box, state().deviceMatrix());
  unite(device);
}

void BoundsConsumer::unite(const FloatRect& box) {
  // Set before the clip test, so painted() can be true while hasBounds() is false: something was
  // painted, but wholly outside the clip.
  m_painted = true;
  const FloatRect device = m_clip.cut(box);
  // The comparison is strict so that a box without width or height, such as that of a level line,
  // still counts.
  if (device.x0 > device.x1 || device.y0 > device.y1) return;
  if (m_hasBounds) {
    m_bounds = FloatRect::united(m_bounds, device);
  } else {
    // The first box replaces the zero box instead of joining it; otherwise a mark spanning 100 to
    // 200 would give bounds of 0 to 200.
    m_bounds = device;
    m_hasBounds = true;
    m_first = location();
  }
  m_latest = location();
}

int BoundsConsumer::runSaved(content::RecordingReader& reader) {
  // A clip lasts until the Q that ends its group.
  const content::ClipBox::Saved saved(m_clip);
  return ContentConsumer::runSaved(reader);
}

int BoundsConsumer::paintPath(content::RecordingReader&, int, const content::PathRange& path, uint32_t flags) {
  if (path.count == 0) return 1;
  const FloatRect box = pathPointBounds(path);
  const bool strokes = (flags & content::kPathStroke) != 0 && colourMarksPage(context(), state(), true);
  const bool fills =
      ((flags >> content::kPathFillShift) & 3) != kRuleNone && colourMarksPage(context(), state(), false);
  if (strokes || fills) addPathBounds(box);
  // The clip is narrowed after the path's own paint is added, since in PDF a clipping path takes
  // effect only after the painting operator that ends it.
  if (((flags >> content::kPathClipShift) & 3) != kRuleNone) m_clip.narrow(box, state());
  return 1;
}

int BoundsConsumer::paintShading(std::string_view) {
  // The clip box is already in device space, so it goes straight to unite() and not through
  // addDeviceBox(), which would map it again.
  if (m_clip.bounded()) unite(m_clip.box());
  return 1;
}

int BoundsConsumer::drawFormXObject(std::string_view name, const float* bbox, const float* matrix) {
  return runClippedForm(name, bbox, matrix, m_clip);
}

std::shared_ptr<content::ContentParser> BoundsConsumer::formProgram(
    const store::Dictionary& form, const store::OptionalObject<store::Dictionary>& parentResources) const {
  return m_programs.find(form, parentResources);
}

int BoundsConsumer::setExtGState(const content::ParsedExtGState& record) {
  ContentConsumer::setExtGState(record);
  // The font entry needs the font cache, so it is applied here once the base class has handled the
  // record.
  if (record.has(content::ExtGStateKey::kFont)) selectExtGStateFont(mutableState(), m_fonts, record);
  return 1;
}

int BoundsConsumer::setFont(float size, std::string_view name) {
  selectFont(mutableState(), m_fonts, size, name);
  return 1;
}

int BoundsConsumer::showText(const uint8_t* bytes, size_t length, float*) {
  const text::Font* font = currentFont(state());
  // Without a usable font the string cannot be laid out, so it adds no box and the handler returns
  // 1 as usual.
  if (font == nullptr || !font->usable()) return 1;
  GlyphRun run;
  layoutString(run, *font->decoder(), state(), m_textMatrix, bytes, length);
  addTextBounds(run, *font);
  return 1;
}

int BoundsConsumer::showTextArray(uint32_t count, const content::TextArrayElement* elements, float*) {
  const text::Font* font = currentFont(state());
  if (font == nullptr || !font->usable()) return 1;
  // One run takes the whole array, so its strings are bounded together and reach unite() as a
  // single box.
  GlyphRun run;
  layoutTextArray(run, *font->decoder(), state(), m_textMatrix, elements, count);
  addTextBounds(run, *font);
  return 1;
}

void BoundsConsumer::addTextBounds(const GlyphRun& run, const text::Font& font) {
  const int32_t mode = state().textRenderMode;
  const bool strokes = modeStrokes(mode) && colourMarksPage(context(), state(), true);
  const bool fills = modeFills(mode) && colourMarksPage(context(), state(), false);
  if ((!strokes && !fills) || run.glyphs.empty()) return;
  // Type 3 glyphs are drawn by content procedures and not from a font program, so they must branch
  // off before the test for a missing program.
  if (font.isType3()) return addType3Bounds(run, static_cast<const text::Type3Font&>(font));
  if (font.program() == nullptr) return;
  TransientHeap& heap = context().transientHeap();
  // The mark is declared before the path that allocates from the heap, so the path is destroyed
  // first on return.
  TransientHeapMark mark(heap);
  const imaging::Matrix& device = state().deviceMatrix();
  imaging::Path outlines(heap);
  // Outlines asked this much larger keep the grid fitting of small sizes
  // out of the box.
  constexpr float kUnfittedScale = 64;
  appendGlyphOutlines(heap, run, font, glyphToDevice(run, device), device, outlines, kUnfittedScale);
  FloatRect box = inkBox(outlines);
  // A run of blanks has no ink. Leaving here keeps the inside-out box from being widened, and
  // keeps unite() from recording a paint.
  if (box.x0 > box.x1) return;
  if (strokes) {
    // The stroke's reach, as a path's, in device units.
    float major = 0;
    float minor = 0;
    imaging::matrixScaleFactors(device, major, minor);
    // The outlines are already in device units, so the line width has to be scaled by hand: width
    // 2 at a scale of 3 moves each side out by 4.242.
    const float m = 0.707f * state().stroke.lineWidth * major;
    box = FloatRect{box.x0 - m, box.y0 - m, box.x1 + m, box.y1 + m};
  }
  unite(box);
}

void BoundsConsumer::addType3Bounds(const GlyphRun& run, const text::Type3Font& font) {
  // Glyph space to user space at the origin, then to the device.
  imaging::Matrix glyphSpace;
  // Only the linear part of the rendering matrix is used, because each glyph's own start supplies
  // the position below.
  imaging::concatMatrix(glyphSpace, font.fontMatrix(), linearPart(run.renderingMatrix));
  for (const GlyphRecord& g : run.glyphs) {
    if (!font.glyphProcedure(g.glyph)) continue;
    // Each glyph starts from a fresh copy, so the offsets of earlier glyphs do not add up.
    imaging::Matrix placed = glyphSpace;
    placed.e += g.startX;
    placed.f += g.startY;
    imaging::Matrix toDevice;
    imaging::concatMatrix(toDevice, placed, state().deviceMatrix());
    FloatRect box{};
    imaging::transformRect(box, font.glyphBox(), toDevice);
    // Glyphs are united one at a time, so those outside the clip add nothing even when others in
    // the run are visible.
    unite(box);
  }
}

int BoundsConsumer::drawImageXObject(std::string_view) {
  // PDF draws an image into the unit square whatever its pixel size, so no sample data is needed:
  // the matrix 200 0 0 100 50 50 gives the box from (50, 50) to (250, 150).
  addDeviceBox(FloatRect{0, 0, 1, 1});
  return 1;
}

int BoundsConsumer::drawInlineImage(const ImageInfo&, const uint8_t*, size_t, size_t) {
  addDeviceBox(FloatRect{0, 0, 1, 1});
  return 1;
}

FloatRect pageContentBounds(store::Store& store, int32_t pageIndex, PaintCaches& caches) {
  {
    PaintCaches::PageBounds& entry = caches.pageBounds(pageIndex);
    const FloatRect& known = entry.bounds;
    // One side that differs from the marker is enough to show a computed entry. A blank page's
    // zero box differs too, so blank pages are not replayed each time.
    if (known.x0 != kBoundsNotComputed.x0 || known.y0 != kBoundsNotComputed.y0 || known.x1 != kBoundsNotComputed.x1 ||
        known.y1 != kBoundsNotComputed.y1) {
      // A cached answer touches none of the page's content, so the reads of the replay that made
      // it are reported to the store in their place.
      store.noteReads(entry.reads);
      return known;
    }
  }
  AppContext& context = store.context();
  // The page is looked up outside the scope: the bounds read its content's
  // entries (through its program), not the whole page with its "Annots".
  const store::Dictionary page = store.pages().pageDictionary(pageIndex);
  // The reads are gathered apart and the entry found again at the end: the
  // run may yield to a core thread that asks for other pages' bounds.
  store::ObjectReads reads;
  FloatRect bounds;
  {
    const store::ObjectReadScope scope(&store, reads);
    const std::shared_ptr<content::ContentParser> program = caches.programs().findPage(store, page);
    const int32_t noArea[4] = {0, 0, 0, 0};
    // Under the identity matrix device space is the page's user space, so the consumer's device
    // boxes need no mapping back.
    const content::GStateFactory factory(context, imaging::Matrix{}, noArea);
    BoundsConsumer consumer(factory, caches.fonts(), caches.programs());
    consumer.runParserWithState(*program);
    bounds = consumer.hasBounds() ? consumer.bounds() : FloatRect{0, 0, 0, 0};
  }
  PaintCaches::PageBounds& entry = caches.pageBounds(pageIndex);
  entry.bounds = bounds;
  // The read scope has closed by now, so the list is complete when it is moved into the entry.
  entry.reads = std::move(reads);
  return bounds;
}

}  // namespace quorrin::pdf::render
