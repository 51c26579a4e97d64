/*
 * Paints Type 3 glyphs as one-channel coverage masks and keeps the sets of masks for reuse. A
 * lookup by font, linear matrix and resources finds or builds a set, which then renders a glyph by
 * running its procedure into a zeroed raster. That run can show further Type 3 text and so
 * re-enter the lookup. The nesting count shared by both classes covers this: while it is above
 * zero no set is erased, so references held by outer renderings stay valid.
 */
#include "pdf/paint/type3_glyph_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pdf/content/content_parser.h"
#include "pdf/content/graphics_state.h"
#include "pdf/fonts/font.h"
#include "fonts/font_program.h"
#include "pdf/paint/paint_caches.h"
#include "pdf/paint/render_consumer.h"
#include "pdf/store/store.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::render {

namespace {

// Saturates because casting an out-of-range double to int32_t is undefined. The negated test also
// catches NaN, which becomes INT32_MIN.
int32_t roundOut(double v, bool up) {
  const double r = up ? std::ceil(v) : std::floor(v);
  if (!(r > -2147483648.0)) return INT32_MIN;
  if (r > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(r);
}

// At least 1, as the phase counts serve as divisors in renderGlyph.
uint32_t stepsOf(const imaging::Matrix& textToDevice, bool y) {
  const fonts::SubpixelSteps steps = fonts::subpixelStepsForMatrix(textToDevice);
  return static_cast<uint32_t>(std::max(y ? steps.y : steps.x, 1));
}

// Tests the longer side: 199 by 50 passes, 200 by 10 does not. It takes parameters only, since it
// runs for the base class initializer, before the set's members exist.
bool smallBox(const text::Type3Font& font, const imaging::Matrix& textToDevice) {
  FloatRect box;
  imaging::transformRect(box, font.fontBox(), textToDevice);
  return std::max(box.x1 - box.x0, box.y1 - box.y0) < 200;
}

// Counts a mask rendered inside others for the scope of the rendering.
class NestingScope {
 public:
  explicit NestingScope(int32_t& nesting) : m_nesting(nesting) {
    // Checked before counting: a constructor that throws gets no destructor call, so the count
    // must still be untouched. Eight scopes may be open; the ninth raises.
    if (m_nesting >= Type3GlyphSet::kMaxNesting) raiseRuntimeError(kLimitExceeded);
    ++m_nesting;
  }
  ~NestingScope() { --m_nesting; }
  NestingScope(const NestingScope&) = delete;
  NestingScope& operator=(const NestingScope&) = delete;

 private:
  int32_t& m_nesting;
};

}  // namespace

Type3GlyphSet::Type3GlyphSet(AppContext& context, PaintCaches& caches, const text::Type3Font& font,
                             const imaging::Matrix& textToDevice,
                             const store::OptionalObject<store::Dictionary>& resources)
    : GlyphStrike(stepsOf(textToDevice, false), stepsOf(textToDevice, true), smallBox(font, textToDevice)),
      m_context(context),
      m_caches(caches),
      m_font(font),
      m_resources(resources),
      m_heap(context, 2048, 512) {
  // Without the translation the masks depend only on the phase, so one set serves a glyph anywhere
  // on the page.
  const imaging::Matrix linear{textToDevice.a, textToDevice.b, textToDevice.c, textToDevice.d, 0, 0};
  imaging::concatMatrix(m_glyphToDevice, font.fontMatrix(), linear);
  FloatRect box;
  imaging::transformRect(box, font.fontBox(), linear);
  // A pixel more on the right and below for the sub-pixel phases.
  m_box = IntRect{roundOut(box.x0, false), roundOut(box.y0, false), roundOut(double(box.x1) + 1, true),
                  roundOut(double(box.y1) + 1, true)};
}

imaging::GlyphImage* Type3GlyphSet::renderGlyph(TransientHeap& heap, int32_t glyphId, int32_t phaseX, int32_t phaseY,
                                                const IntRect* clip) {
  const IntRect box = clip != nullptr ? IntRect::intersect(m_box, *clip) : m_box;
  // Subtracted in 64 bits, as saturated edges can lie further apart than int32_t holds. A clip
  // that misses the box gives 0, not a negative extent.
  const int64_t width = std::max<int64_t>(int64_t{box.x1} - box.x0, 0);
  const int64_t height = std::max<int64_t>(int64_t{box.y1} - box.y0, 0);
  // 16384 by 16384 pixels is exactly the limit and still passes.
  if (width * height > (int64_t{1} << 28)) raiseMalformedData();
  TransientHeap& into = cacheGlyphs() ? m_heap : heap;
  // The extra byte keeps the request above zero for an empty box.
  auto* pixels = static_cast<uint8_t*>(into.alloc(static_cast<size_t>(width * height) + 1));
  std::memset(pixels, 0, static_cast<size_t>(width * height));
  // The phases share one number: phaseX 1 and phaseY 2 give 513.
  auto* image = static_cast<imaging::GlyphImage*>(into.alloc(sizeof(imaging::GlyphImage)));
  *image = imaging::GlyphImage{{}, glyphId, phaseX + phaseY * 256, box.x0, box.y0, box.x0 + int32_t(width),
                               box.y0 + int32_t(height), int32_t(width), pixels};
  const store::ObjectReadScope reads(m_font.charProcs().store(), m_reads);
  const std::optional<store::Dictionary> procedure =
      glyphId > 0 ? m_font.glyphProcedure(static_cast<uint32_t>(glyphId)) : std::nullopt;
  if (!procedure || width == 0 || height == 0) return image;

  // Opened after the early return, so empty masks use up no nesting level.
  NestingScope nesting(m_caches.type3GlyphSets().nesting);
  // Glyph space to the raster: the origin pixel's phase offset, the box's
  // corner at the raster's.
  imaging::Matrix toRaster = m_glyphToDevice;
  // With phase 1 of 4 and box.x0 at -3, the glyph origin lands at 0.25 + 3 = 3.25 in the raster.
  toRaster.e = static_cast<float>(phaseX) / static_cast<float>(phasesX()) - static_cast<float>(box.x0);
  toRaster.f = static_cast<float>(phaseY) / static_cast<float>(phasesY()) - static_cast<float>(box.y0);
  const imaging::PageTarget target{pixels, static_cast<ptrdiff_t>(width), int32_t(width), int32_t(height), 1, {0, 0, 0}, true};
  const int32_t rasterClip[4] = {0, 0, int32_t(width), int32_t(height)};
  const content::RenderGStateFactory factory(m_context, toRaster, rasterClip);
  RenderConsumer consumer(factory, target, m_caches, true);
  const std::shared_ptr<content::ContentParser> program = m_caches.programs().find(*procedure, m_resources);
  consumer.runParserWithState(*program);
  return image;
}

Type3GlyphSet& Type3GlyphSets::find(PaintCaches& caches, const text::Type3Font& font,
                                    const imaging::Matrix& textToDevice,
                                    const store::OptionalObject<store::Dictionary>& resources) {
  const Key key{&font,
                {textToDevice.a, textToDevice.b, textToDevice.c, textToDevice.d},
                resources ? static_cast<const void*>(resources->slot()) : nullptr};
  store::Store* const document = font.charProcs().store();
  auto found = m_sets.find(key);
  // Masks painted before an edit of what they read go, unless a mask of the
  // set is being rendered now (the set is in use further up).
  if (found != m_sets.end() && nesting == 0 && !found->second.set->reads().current()) {
    // Resetting `found` sends control into the miss branch below, which builds the replacement.
    m_sets.erase(found);
    found = m_sets.end();
  }
  if (found == m_sets.end()) {
    auto set = std::make_unique<Type3GlyphSet>(m_context, caches, font, textToDevice, resources);
    // The key compares the font by address, so the entry holds the font to keep that address from
    // being reused. The set is declared after the font and is thus destroyed first, while its font
    // reference is still good.
    Entry entry{HeldRef(RCPtr<CountedObject>::share(m_context, const_cast<text::Type3Font*>(&font))), std::move(set),
                0};
    found = m_sets.emplace(key, std::move(entry)).first;
  }
  found->second.lastUse = ++m_clock;
  Type3GlyphSet& set = *found->second.set;
  if (document != nullptr) document->noteReads(set.reads());
  // Runs after the new set is in the map and spares it, so the returned reference survives.
  evict(&set);
  return set;
}

void Type3GlyphSets::evict(const Type3GlyphSet* keep) {
  // Sets in use by a mask being rendered are never evicted.
  if (nesting != 0) return;
  for (;;) {
    size_t bytes = 0;
    auto oldest = m_sets.end();
    for (auto it = m_sets.begin(); it != m_sets.end(); ++it) {
      bytes += it->second.set->footprint();
      // `keep` adds to the byte total but is no candidate. If it alone exceeds kMaxBytes, the
      // others are all dropped and the loop ends with no candidate left.
      if (it->second.set.get() != keep && (oldest == m_sets.end() || it->second.lastUse < oldest->second.lastUse)) {
        oldest = it;
      }
    }
    if (oldest == m_sets.end() || (m_sets.size() <= kMaxSets && bytes <= kMaxBytes)) return;
    m_sets.erase(oldest);
  }
}

}  // namespace quorrin::pdf::render
