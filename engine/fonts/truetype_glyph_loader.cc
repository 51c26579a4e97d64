// TrueType glyph loading, scaling and emission of sfnt font programs.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fontdata/truetype_arithmetic.h"
#include "fontdata/truetype_glyph_points.h"
#include "fonts/font_stream.h"
#include "fonts/sfnt_font_program.h"
#include "raster/path.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/host_clock.h"
#include "runtime/transient_heap.h"

namespace quorrin::fonts {

using fontdata::truetype::decodeGlyphPoints;
using fontdata::truetype::readU16At;
using truetype::CoordinateScaler;
using truetype::fixedDiv;
using truetype::fixedMul;
using truetype::GlyphElement;
using truetype::Transform;

namespace {

// Composite glyphs nest at most this deep whatever 'maxp' claims.
constexpr uint32_t kMaxComponentDepth = 16;

// Component flags.
constexpr uint32_t kArgsAreWords = 0x0001;
constexpr uint32_t kArgsAreXY = 0x0002;
constexpr uint32_t kRoundXYToGrid = 0x0004;
constexpr uint32_t kHaveScale = 0x0008;
constexpr uint32_t kMoreComponents = 0x0020;
constexpr uint32_t kHaveXYScale = 0x0040;
constexpr uint32_t kHaveTwoByTwo = 0x0080;
constexpr uint32_t kHaveInstructions = 0x0100;
constexpr uint32_t kUseMyMetrics = 0x0200;
constexpr uint32_t kScaledOffset = 0x0800;
constexpr uint32_t kUnscaledOffset = 0x1000;

int32_t toFixed(double v) {
  double scaled = v * 65536.0;
  if (!(scaled > -2147483648.0 && scaled < 2147483647.0)) return scaled > 0 ? 0x7FFFFFFF : INT32_MIN;
  return static_cast<int32_t>(scaled);
}

// A 64-bit coordinate saturated to 32 bits.
int32_t fitted(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

bool isPlain(const Transform& t) {
  return t.xy == 0 && t.yx == 0 && std::abs(t.xx) == 0x10000 && std::abs(t.yy) == 0x10000;
}

// The advance and side bearing of `glyph` in 'hmtx' or 'vmtx' (`longCount`
// long records, then bearings alone). Values past the table's end read as 0:
// embedded subsets often cut the bearings off, and the bytes there belong to
// the next table.
void readMetricPair(FontStream& stream, const SfntTable& table, uint32_t longCount, uint32_t glyph,
                    int32_t& advance, int32_t& bearing) {
  const uint32_t last = std::min(glyph, longCount - 1);
  advance = 0;
  bearing = 0;
  if (4 * int64_t{last} + 4 <= int64_t{table.length}) {
    const uint8_t* record = stream.view(int64_t{table.offset} + 4 * int64_t{last}, 4);
    advance = static_cast<int32_t>(readU16At(record));
    if (glyph < longCount) bearing = static_cast<int16_t>(readU16At(record + 2));
  }
  if (glyph >= longCount) {
    const int64_t at = 4 * int64_t{longCount} + 2 * int64_t{glyph - longCount};
    if (at + 2 <= int64_t{table.length}) {
      bearing = static_cast<int16_t>(readU16At(stream.view(int64_t{table.offset} + at, 2)));
    }
  }
}

}  // namespace

// One glyph or component being loaded.
struct SfntFontProgram::Node {
  Node* parent = nullptr;
  uint32_t glyph = 0;
  uint32_t depth = 0;
  int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  int32_t advanceWidth = 0, advanceHeight = 0, leftSideBearing = 0, topSideBearing = 0;
  uint32_t flags = 0;
  int32_t arg1 = 0, arg2 = 0;
  Transform own;
  Transform accumulated;
  bool plain = true;
  bool hasOutline = false;
  bool composite = false;
  bool useMyMetrics = false;
  int32_t savedPhantomX[2] = {};
  int32_t savedPhantomY[2] = {};
  int64_t offset = 0;
  uint32_t length = 0;
  int16_t numberOfContours = 0;
  const uint8_t* instructions = nullptr;
  uint32_t instructionLength = 0;
  GlyphElement element{};
  uint32_t base = 0;         // first point in the zone
  uint32_t baseContour = 0;  // first contour in the zone
  uint32_t points = 0;       // outline points (phantoms excluded)
};

void SfntFontProgram::setUpSize(const int32_t (&m)[6]) {
  std::copy(m, m + 6, m_lastMatrix);
  m_sizeKnown = true;
  int32_t a = m[0], b = m[1], c = m[2], d = m[3];
  m_upright = a > 0 && d < 0 && b == 0 && c == 0;
  if (m_upright) {
    m_transform[0] = a, m_transform[1] = 0, m_transform[2] = 0, m_transform[3] = d;
  } else {
    m_transform[0] = a, m_transform[1] = -b, m_transform[2] = c, m_transform[3] = -d;
  }
  const int32_t* t = m_transform;
  m_xScale = std::max(std::abs(t[0]), std::abs(t[1]));
  m_yScale = std::max(std::abs(t[2]), std::abs(t[3]));
  if ((m_headFlags & 8) != 0) {
    m_xScale = (m_xScale + 0x8000) & ~0xffff;
    m_yScale = (m_yScale + 0x8000) & ~0xffff;
  }
  const int32_t sx = m_xScale, sy = m_yScale;
  m_direction[0] = sx == 0x10000 ? t[0] : fixedDiv(t[0], sx);
  m_direction[1] = sx == 0x10000 ? t[1] : fixedDiv(t[1], sx);
  m_direction[2] = fixedDiv(t[2], sy);
  m_direction[3] = fixedDiv(t[3], sy);
  const int32_t units = static_cast<int32_t>(m_unitsPerEm << 16);
  m_xScaler = CoordinateScaler::choose(m_xScale, units);
  m_yScaler = CoordinateScaler::choose(m_yScale, units);
  // The interpreter's view of the size: the larger axis drives the control
  // values, the other one is measured against it.
  truetype::GlobalState& g = m_global;
  g.xScaler = m_xScaler;
  g.yScaler = m_yScaler;
  g.xScale = g.xScaleRounded = m_xScale;
  g.yScale = g.yScaleRounded = m_yScale;
  const bool xLarger = m_xScale >= m_yScale;
  g.uniformScaler = xLarger ? m_xScaler : m_yScaler;
  g.xFactor = xLarger ? 0x10000 : fixedDiv(m_xScale, m_yScale);
  g.yFactor = xLarger ? fixedDiv(m_yScale, m_xScale) : 0x10000;
  g.squareScaling = m_xScale == m_yScale;
  const int32_t larger = std::max(m_xScale, m_yScale);
  g.ppem = static_cast<uint16_t>(larger >= 0x7FFF8000 ? 0x8000 : std::min((larger + 0x8000) >> 16, 0x8000));
  g.pointSize = 72;
  bool rotated = false, stretched = false;
  truetype::classifyTransform(t[0], t[1], t[2], t[3], &rotated, &stretched);
  g.transformBits = static_cast<uint8_t>((rotated ? 1 : 0) | (stretched ? 2 : 0));
  m_sizeChanged = true;
  m_usable = true;
  m_loaderFlags = static_cast<uint32_t>(std::min((m_yScale + 0x8000) >> 16, 255));
  if (t[1] != 0 || t[2] != 0 || t[0] < 0 || t[3] < 0) m_loaderFlags |= 0x2000;
  if (!(t[0] == t[3] && t[0] >= 0 && t[1] == 0 && t[2] == 0)) {
    m_loaderFlags |= 0x1000;
    if ((t[0] != 0 || t[3] != 0) && (t[1] != 0 || t[2] != 0)) m_loaderFlags |= 0x400;
  }
}

void SfntFontProgram::getGlyphOutline(imaging::Path& path, imaging::Matrix& residual,
                                      uint32_t glyph, const imaging::Matrix& matrix) {
  residual = imaging::Matrix{};
  // The owning cache sees the program's size after every call, also one
  // that an error leaves.
  struct Refresh {
    SfntFontProgram& program;
    ~Refresh() { program.refreshAccounting(); }
  } refresh{*this};
  if (m_noOutlines || glyph == 0 || glyph >= getGlyphCount()) return;
  if (m_unitsPerEm < 16 || m_unitsPerEm > 16384) {
    m_usable = false;
    return;
  }
  const float units = static_cast<float>(m_unitsPerEm);
  double linear[4] = {matrix.a * units, matrix.b * units, matrix.c * units, matrix.d * units};
  double largest = 0;
  for (double v : linear) largest = std::max(largest, std::fabs(v));
  double factor = largest > 100 ? 400 / largest : 4;
  double rest = largest > 100 ? largest / 400 : 0.25;
  int32_t hinting[6];
  for (int i = 0; i < 4; ++i) hinting[i] = toFixed(linear[i] * factor);
  hinting[4] = toFixed(matrix.e);
  hinting[5] = toFixed(matrix.f);
  if (!m_sizeKnown || !std::equal(hinting, hinting + 6, m_lastMatrix)) setUpSize(hinting);

  TransientHeap& heap = context().transientHeap();
  FontStream stream(source());
  const uint32_t zonePoints =
      std::max(m_limits.maxPoints, m_limits.maxCompositePoints) + GlyphElement::kPhantomPoints;
  const uint32_t zoneContours = std::max(m_limits.maxContours, m_limits.maxCompositeContours);
  GlyphElement element = GlyphElement::allocate(heap, zonePoints, zoneContours);
  if (m_setUpPending) {
    // The first set-up is the expensive part of loading the program: its
    // clock time is charged to the owning cache's entry, also when an error
    // ends it.
    struct Timer {
      CacheEntry* entry;
      int64_t begin;
      ~Timer() {
        if (entry != nullptr) entry->cost += hostClockTicks() - begin;
      }
    } timer{m_accounting, m_accounting != nullptr ? hostClockTicks() : 0};
    setUpInterpreter(stream, element);
  }
  if (m_usable && m_sizeChanged) prepareControlValues(stream, element);
  m_sizeChanged = false;
  // Decided after the control value program: a glyph is never hinted with
  // control values that a failed run left half adjusted.
  const bool usable = m_usable;
  // Font sources hand out one block from a position to the end of the data
  // (they hold the program in memory): a window opened at the lowest table
  // a load reads serves every view after it, where the steps back between
  // 'loca', 'glyf' and the metrics would each fetch a block again.
  int64_t lowest = std::min(m_loca->offset, m_glyf->offset);
  if (m_hmtx != nullptr) lowest = std::min<int64_t>(lowest, m_hmtx->offset);
  if (m_verticalMetrics && m_vmtx != nullptr) lowest = std::min<int64_t>(lowest, m_vmtx->offset);
  // The view's bytes serve the load's views after it.
  if (lowest < stream.length()) static_cast<void>(stream.view(lowest, 1));
  // Hinted when the programs are usable; a glyph whose hinting fails is
  // loaded again without. (A further unhinted attempt would fail the same way.)
  bool loaded = false;
  for (int attempt = usable ? 0 : 1; attempt < 2 && !loaded; ++attempt) {
    m_hinting = attempt == 0;
    if (m_global.stackBase != nullptr) resetTwilightContour();
    loaded = loadGlyph(stream, glyph, m_hinting, element) == GlyphLoadError::kLoaded;
    if (!loaded) m_request.flags &= ~truetype::kWholePixelAlignment;
  }
  if (!loaded) return;

  const uint32_t n = element.contourCount > 0 ? element.contourEnd[element.contourCount - 1] + 1u : 0;
  const uint32_t total = n + GlyphElement::kPhantomPoints;
  const bool compatible = m_request.compatibilityMode == truetype::kCompatibilityMode;
  if ((m_loaderFlags & 0x2000) != 0 || compatible) {
    // The points were scaled by the magnitudes of the axes: the transform's
    // direction and shear are applied now, and in the compatibility mode the
    // oversampling factors.
    const int32_t kx = compatible ? m_request.xOversampling : 1;
    const int32_t ky = m_request.compatibilityMode != 0 ? m_request.yOversampling : 1;
    if (m_xScale == 0 || m_yScale == 0) {
      std::fill(element.x, element.x + total, 0);
      std::fill(element.y, element.y + total, 0);
    } else {
      const int32_t a = m_direction[0], b = m_direction[1], c = m_direction[2], d = m_direction[3];
      if (kx == 1 && ky == 1 && a == 0x10000 && b == 0 && c == 0 && d == -0x10000) {
        // Upright with y down (every page's text): x stays and y changes
        // sign, as the products below give it (-INT32_MIN wraps).
        for (uint32_t i = 0; i < total; ++i) element.y[i] = fontdata::truetype::wrapNeg(element.y[i]);
      } else {
        for (uint32_t i = 0; i < total; ++i) {
          int32_t x = element.x[i], y = element.y[i];
          element.x[i] = fitted(kx * (int64_t{fixedMul(a, x)} + fixedMul(c, y)));
          element.y[i] = fitted(ky * (int64_t{fixedMul(b, x)} + fixedMul(d, y)));
        }
      }
    }
  }
  int32_t tx = (m_lastMatrix[4] + 512) >> 10;
  int32_t ty = (m_lastMatrix[5] + 512) >> 10;
  if (m_hinting) tx = (tx + 32) & ~63;
  if (tx != 0 || ty != 0) {
    for (uint32_t i = 0; i < total; ++i) {
      element.x[i] += tx;
      element.y[i] += ty;
    }
  }
  auto r = static_cast<float>(rest);
  residual = imaging::Matrix{r, 0, 0, m_upright ? r : -r, 0, 0};
  emitContours(path, element.x, element.y, element.onCurve, element.contourEnd,
               element.contourCount);
}

void SfntFontProgram::refreshAccounting() {
  if (m_accounting == nullptr) return;
  const size_t bytes = getMemoryFootprint();
  CacheAccounting& caches = context().caches();
  // Taken out of the totals and charged again with the new size: the
  // context's cached bytes and their peak follow.
  caches.discharge(*m_accounting);
  m_accounting->entrySize = static_cast<uint32_t>(std::min<size_t>(bytes, UINT32_MAX));
  caches.charge(*m_accounting);
}

int32_t SfntFontProgram::loadGlyph(FontStream& stream, uint32_t glyph, bool hinting,
                                   GlyphElement& element) {
  m_hasOutline = false;
  m_hinting = hinting && m_global.stackBase != nullptr;
  TransientHeap& heap = context().transientHeap();
  auto* root = static_cast<Node*>(heap.alloc(sizeof(Node)));
  new (root) Node();
  root->glyph = glyph;
  root->element = element;
  root->element.contourCount = 0;
  root->accumulated = Transform{};
  int32_t result = loadNode(stream, *root);
  element.contourCount = root->element.contourCount;
  return result;
}

int32_t SfntFontProgram::loadNode(FontStream& stream, Node& node) {
  // Location in 'glyf'.
  uint32_t start, end;
  if (m_indexToLocFormat == 0) {
    const uint8_t* loca = stream.view(int64_t{m_loca->offset} + 2 * int64_t{node.glyph}, 4);
    start = readU16At(loca) * 2;
    end = readU16At(loca + 2) * 2;
  } else {
    const uint8_t* loca = stream.view(int64_t{m_loca->offset} + 4 * int64_t{node.glyph}, 8);
    start = readU16At(loca) << 16 | readU16At(loca + 2);
    end = readU16At(loca + 4) << 16 | readU16At(loca + 6);
    if (end < start) end = m_glyf->length;
  }
  node.length = end > start ? end - start : 0;
  node.offset = int64_t{m_glyf->offset} + start;
  if (node.length > 0) {
    if (int64_t{start} + node.length > m_glyf->length) raiseMalformedData();
    const uint8_t* header = stream.view(node.offset, 10);
    node.numberOfContours = static_cast<int16_t>(readU16At(header));
    if (node.numberOfContours < -1) return GlyphLoadError::kBadContourCount;
    node.composite = node.numberOfContours == -1;
    node.hasOutline = !node.composite && !(node.numberOfContours == 0 && node.length == 10);
    node.xMin = static_cast<int16_t>(readU16At(header + 2));
    node.yMin = static_cast<int16_t>(readU16At(header + 4));
    node.xMax = static_cast<int16_t>(readU16At(header + 6));
    node.yMax = static_cast<int16_t>(readU16At(header + 8));
    if (node.xMax < node.xMin || node.yMax < node.yMin) return GlyphLoadError::kOutsideLimits;
  }
  // Metrics.
  if (m_hmtx != nullptr) {
    readMetricPair(stream, *m_hmtx, m_numberOfHMetrics, node.glyph, node.advanceWidth, node.leftSideBearing);
  }
  if (m_verticalMetrics && m_vmtx != nullptr && m_numOfLongVerMetrics > 0) {
    readMetricPair(stream, *m_vmtx, m_numOfLongVerMetrics, node.glyph, node.advanceHeight, node.topSideBearing);
  } else {
    node.advanceHeight = m_ascender - m_descender;
    node.topSideBearing = m_ascender - node.yMax;
  }
  m_hasOutline = m_hasOutline || node.hasOutline;
  return node.composite ? loadComposite(stream, node) : loadSimple(stream, node);
}

void SfntFontProgram::setPhantoms(Node& node, uint32_t n) {
  GlyphElement& e = node.element;
  int32_t origin = node.xMin - node.leftSideBearing;
  int32_t top = node.yMax + node.topSideBearing;
  for (uint32_t i = 0; i < GlyphElement::kPhantomPoints; ++i) {
    e.unscaledX[n + i] = 0;
    e.unscaledY[n + i] = 0;
    e.onCurve[n + i] = 0;
  }
  e.unscaledX[n] = origin;
  e.unscaledX[n + 1] = origin + node.advanceWidth;
  e.unscaledY[n + 2] = top;
  e.unscaledY[n + 3] = top - node.advanceHeight;
  e.unscaledX[n + 4] = origin;
  e.unscaledX[n + 5] = node.xMin;
  e.unscaledY[n + 6] = top;
  e.unscaledY[n + 7] = node.yMax;
}

// Scaled into device units when the accumulated transform is plain, else
// kept as font units in 26.6 (the transform then applies at placement).
void SfntFontProgram::scalePoints(Node& node, uint32_t from, uint32_t count) {
  GlyphElement& e = node.element;
  if (node.plain) {
    m_xScaler.scaleRange(e.unscaledX + from, e.originalX + from, count);
    m_yScaler.scaleRange(e.unscaledY + from, e.originalY + from, count);
  } else {
    for (uint32_t i = from; i < from + count; ++i) {
      e.originalX[i] = e.unscaledX[i] * 64;
      e.originalY[i] = e.unscaledY[i] * 64;
    }
  }
  std::copy(e.originalX + from, e.originalX + from + count, e.x + from);
  std::copy(e.originalY + from, e.originalY + from + count, e.y + from);
}

int32_t SfntFontProgram::loadSimple(FontStream& stream, Node& node) {
  GlyphElement& e = node.element;
  const uint32_t zoneContours = std::max(m_limits.maxContours, m_limits.maxCompositeContours);
  const uint32_t zonePoints = std::max(m_limits.maxPoints, m_limits.maxCompositePoints);
  uint32_t n = 1;
  int32_t contours = 1;
  if (e.pointCapacity < 1 + GlyphElement::kPhantomPoints || e.contourCapacity < 1) {
    return GlyphLoadError::kBadPoints;
  }
  e.contourStart[0] = 0;
  e.contourEnd[0] = 0;
  if (!node.hasOutline) {
    // One point at the origin.
    e.reach(1 + GlyphElement::kPhantomPoints);
    e.unscaledX[0] = e.unscaledY[0] = 0;
    e.onCurve[0] = 1;
  } else {
    contours = node.numberOfContours;
    if (contours < 1 || static_cast<uint32_t>(contours) > m_limits.maxContours) {
      return GlyphLoadError::kTooManyContours;
    }
    // Contours and points of every component so far count against the zone.
    if (node.baseContour + static_cast<uint32_t>(contours) > zoneContours ||
        static_cast<uint32_t>(contours) > e.contourCapacity) {
      return GlyphLoadError::kBadPoints;
    }
    // The glyph's own bytes: its points never run into the next glyph's.
    if (node.length < 10) raiseMalformedData();
    const uint8_t* p = stream.view(node.offset, node.length) + 10;
    const uint8_t* const glyphEnd = p - 10 + node.length;
    int32_t previous = -1;
    for (int32_t c = 0; c < contours; ++c, p += 2) {
      if (glyphEnd - p < 2) raiseMalformedData();
      const auto endPoint = static_cast<int32_t>(readU16At(p));
      if (endPoint <= previous) return GlyphLoadError::kBadPoints;
      e.contourStart[c] = static_cast<uint16_t>(previous + 1);
      e.contourEnd[c] = static_cast<uint16_t>(endPoint);
      previous = endPoint;
    }
    n = static_cast<uint32_t>(previous) + 1;
    if (node.base + n > zonePoints || n + GlyphElement::kPhantomPoints > e.pointCapacity) {
      return GlyphLoadError::kBadPoints;
    }
    e.reach(n + GlyphElement::kPhantomPoints);
    if (glyphEnd - p < 2) raiseMalformedData();
    node.instructionLength = readU16At(p);
    p += 2;
    if (glyphEnd - p < int64_t{node.instructionLength}) raiseMalformedData();
    auto* instructions = static_cast<uint8_t*>(
        context().transientHeap().alloc(std::max<size_t>(node.instructionLength, 1)));
    std::memcpy(instructions, p, node.instructionLength);
    node.instructions = instructions;
    p += node.instructionLength;
    // 32-bit sums (see the reader's header).
    if (decodeGlyphPoints<int32_t>(p, glyphEnd, n, e.onCurve, e.unscaledX, e.unscaledY) == nullptr) {
      raiseMalformedData();
    }
  }
  e.contourCount = static_cast<int16_t>(contours);
  node.points = n;
  for (int32_t c = 0; c < contours; ++c) e.contourFlags[c] = 0;
  setPhantoms(node, n);
  scalePoints(node, 0, n + GlyphElement::kPhantomPoints);
  if (int32_t code = hintNode(node, false); code != 0) return code;
  const Transform& t = node.accumulated;
  if (int64_t{t.xx} * t.yy - int64_t{t.xy} * t.yx < 0) {
    for (int32_t c = 0; c < contours; ++c) e.contourFlags[c] = 1;
  }
  return node.parent != nullptr ? place(node, *node.parent) : GlyphLoadError::kLoaded;
}

int32_t SfntFontProgram::loadComposite(FontStream& stream, Node& node) {
  if (node.depth >= std::min(m_limits.maxComponentDepth, kMaxComponentDepth)) {
    return GlyphLoadError::kTooDeep;
  }
  GlyphElement& e = node.element;
  e.contourCount = 0;
  node.points = 0;
  int64_t position = node.offset + 10;
  uint32_t flags = 0;
  bool instructions = false;
  uint32_t components = 0;
  TransientHeap& heap = context().transientHeap();
  // The records are read through views: each number raises where a read of
  // the stream would, without the stream's steps.
  auto next16 = [&stream, &position] {
    const uint32_t value = readU16At(stream.view(position, 2));
    position += 2;
    return value;
  };
  auto nextS16 = [&next16] { return static_cast<int32_t>(static_cast<int16_t>(next16())); };
  auto next8 = [&stream, &position] { return uint32_t{*stream.view(position++, 1)}; };
  do {
    if (++components > m_limits.maxComponentElements) return GlyphLoadError::kTooDeep;
    flags = next16();
    auto* child = static_cast<Node*>(heap.alloc(sizeof(Node)));
    new (child) Node();
    child->parent = &node;
    child->depth = node.depth + 1;
    child->glyph = next16();
    child->flags = flags;
    if ((flags & kArgsAreWords) != 0) {
      child->arg1 = (flags & kArgsAreXY) != 0 ? nextS16() : int32_t(next16());
      child->arg2 = (flags & kArgsAreXY) != 0 ? nextS16() : int32_t(next16());
    } else if ((flags & kArgsAreXY) != 0) {
      child->arg1 = static_cast<int8_t>(next8());
      child->arg2 = static_cast<int8_t>(next8());
    } else {
      child->arg1 = static_cast<int32_t>(next8());
      child->arg2 = static_cast<int32_t>(next8());
    }
    Transform own;
    bool transformed = true;
    if ((flags & kHaveTwoByTwo) != 0) {
      own.xx = nextS16() * 4;
      own.xy = nextS16() * 4;
      own.yx = nextS16() * 4;
      own.yy = nextS16() * 4;
    } else if ((flags & kHaveScale) != 0) {
      own.xx = own.yy = nextS16() * 4;
    } else if ((flags & kHaveXYScale) != 0) {
      own.xx = nextS16() * 4;
      own.yy = nextS16() * 4;
    } else {
      transformed = false;
    }
    child->own = own;
    child->accumulated = transformed ? truetype::composeTransforms(own, node.accumulated)
                                     : node.accumulated;
    child->plain = node.plain && (!transformed || isPlain(own));
    instructions = instructions || (flags & kHaveInstructions) != 0;
    if ((flags & kMoreComponents) == 0 && instructions) {
      node.instructionLength = next16();
      node.instructions = stream.copyRange(heap, position, node.instructionLength);
    }
    child->base = node.base + node.points;
    child->baseContour = node.baseContour + static_cast<uint32_t>(e.contourCount);
    if (child->base + GlyphElement::kPhantomPoints + 1 > node.base + e.pointCapacity) {
      return GlyphLoadError::kBadPoints;
    }
    child->element = e.from(node.points, static_cast<uint32_t>(e.contourCount));
    int32_t result = loadNode(stream, *child);
    if (result != GlyphLoadError::kLoaded) return result;
  } while ((flags & kMoreComponents) != 0);
  // The composite's own phantom points follow the merged points.
  const uint32_t n = node.points;
  e.reach(n + GlyphElement::kPhantomPoints);
  setPhantoms(node, n);
  for (uint32_t i = 0; i < n; ++i) {
    e.originalX[i] = e.x[i];
    e.originalY[i] = e.y[i];
  }
  scalePoints(node, n, GlyphElement::kPhantomPoints);
  useComponentMetrics(node);
  if (int32_t code = hintNode(node, true); code != 0) return code;
  return node.parent != nullptr ? place(node, *node.parent) : GlyphLoadError::kLoaded;
}

// USE_MY_METRICS: the first two phantom points of the component that asked
// for it replace the composite's.
void SfntFontProgram::useComponentMetrics(Node& node) {
  if (!node.useMyMetrics) return;
  GlyphElement& e = node.element;
  const uint32_t n = node.points;
  e.x[n] = node.savedPhantomX[0];
  e.x[n + 1] = node.savedPhantomX[1];
  e.y[n] = node.savedPhantomY[0];
  e.y[n + 1] = node.savedPhantomY[1];
}

// Runs a node's instructions over its scaled points: the origin phantom
// point goes to a whole pixel (the outline of a simple glyph with it), the
// advance phantoms get the rounded scaled advances, and the glyph program
// runs from untouched points. A node under a scaling or rotating component
// transform is scaled and hinted at the size like any glyph, then handed
// back in font units (26.6) for placement, which applies the transform.
int32_t SfntFontProgram::hintNode(Node& node, bool composite) {
  if (!m_hinting || (m_global.defaults.instructControl & 1) != 0) return 0;
  GlyphElement& e = node.element;
  const uint32_t n = node.points;
  const uint32_t total = n + GlyphElement::kPhantomPoints;
  const CoordinateScaler& xs = m_xScaler;
  const CoordinateScaler& ys = m_yScaler;
  if (!node.plain) {
    // Scaled at the size: the control values the instructions use are the
    // size's.
    if ((xs.ratio >> 6) <= 0 || (ys.ratio >> 6) <= 0) return 0;
    if (composite) {
      // The components' points are font units in 26.6 (unplaced).
      truetype::scaleGlyphPoints(e, n, xs, ys);
      std::copy(e.x, e.x + n, e.originalX);
      std::copy(e.y, e.y + n, e.originalY);
    }
    const uint32_t first = composite ? n : 0;
    xs.scaleRange(e.unscaledX + first, e.originalX + first, total - first);
    ys.scaleRange(e.unscaledY + first, e.originalY + first, total - first);
  }
  const int32_t origin = e.originalX[n];
  const int32_t shift = ((origin + 32) & ~63) - origin;
  for (uint32_t i = composite ? n : 0; i < total; ++i) {
    e.originalX[i] += shift;
    e.x[i] = e.originalX[i];
    e.y[i] = e.originalY[i];
  }
  computeHintedAdvances(e, n);
  // The composite's instructions already see the metrics of the component
  // that lends them (its hinted advance): accents are centred on the
  // advance the glyph ends up with.
  if (composite && node.useMyMetrics) {
    useComponentMetrics(node);
    if (!node.plain) {
      // The lending component was placed in font units.
      for (uint32_t i = n; i < n + 2; ++i) {
        e.x[i] = xs.scale26Dot6(e.x[i]);
        e.y[i] = ys.scale26Dot6(e.y[i]);
      }
    }
  }
  std::fill(e.touched, e.touched + total, 0);
  int32_t code = 0;
  if (node.instructionLength > 0) {
    // A composite's points are its components' hinted points: their
    // unscaled coordinates belong to each component, so the instructions
    // measure the scaled originals.
    m_global.useOriginal = composite;
    code = static_cast<int32_t>(truetype::runGlyphProgram(node.instructions, node.instructionLength,
                                                          m_twilight, e, m_global, m_request));
    m_global.useOriginal = false;
  }
  if (code == 0 && !node.plain) {
    truetype::unscaleGlyphPoints(e, n, xs, ys);
    truetype::unscalePhantomPoints(e, n, xs, ys);
  }
  return code;
}

void SfntFontProgram::computeHintedAdvances(GlyphElement& e, uint32_t n) const {
  const auto units = static_cast<int32_t>(m_unitsPerEm);
  const auto advance = static_cast<int16_t>(e.unscaledX[n + 1] - e.unscaledX[n]);
  // In 64 bits: mulDiv saturates at the int32 limits, which the rounding
  // would overflow.
  const auto d = int32_t((int64_t(truetype::mulDiv(m_global.xScaleRounded, advance, units)) + 512) >> 10);
  // The compatibility mode rounds advances to the oversampled grid.
  const bool compatible = m_request.compatibilityMode == truetype::kCompatibilityMode;
  const int32_t fx = compatible ? m_request.xOversampling : 1;
  const int32_t fy = compatible ? m_request.yOversampling : 1;
  e.x[n + 1] = e.x[n] + ((d * fx + 32) & ~63) / fx;
  const auto height = static_cast<int16_t>(e.unscaledY[n + 3] - e.unscaledY[n + 2]);
  auto h = int32_t((int64_t(truetype::mulDiv(m_global.yScaleRounded, height, units)) + 512) >> 10);
  e.y[n + 2] = ((e.y[n + 2] * fy + 32) & ~63) / fy;
  h = ((h * fy + 32) & ~63) / fy;
  e.y[n + 3] = e.y[n + 2] + h;
}

int32_t SfntFontProgram::place(Node& child, Node& parent) {
  GlyphElement& c = child.element;
  const uint32_t n = child.points;
  const uint32_t total = n + GlyphElement::kPhantomPoints;
  const Transform& t = child.own;
  const bool identity = t.xx == 0x10000 && t.yy == 0x10000 && t.xy == 0 && t.yx == 0;
  if (!identity) {
    for (uint32_t i = 0; i < total; ++i) {
      int32_t x = c.x[i], y = c.y[i];
      c.x[i] = fixedMul(x, t.xx) + fixedMul(y, t.yx);
      c.y[i] = fixedMul(x, t.xy) + fixedMul(y, t.yy);
    }
  }
  if (!child.plain && parent.plain) {
    for (uint32_t i = 0; i < total; ++i) {
      c.x[i] = m_xScaler.scale26Dot6(c.x[i]);
      c.y[i] = m_yScaler.scale26Dot6(c.y[i]);
    }
  }
  GlyphElement& p = parent.element;
  int32_t dx, dy;
  if ((child.flags & kArgsAreXY) == 0) {
    // Anchor points: one of the points built so far and one of the child's.
    auto parentPoint = static_cast<uint32_t>(child.arg1);
    auto childPoint = static_cast<uint32_t>(child.arg2);
    if (parentPoint >= parent.points || childPoint >= n) return GlyphLoadError::kBadPoints;
    dx = p.x[parentPoint] - c.x[childPoint];
    dy = p.y[parentPoint] - c.y[childPoint];
  } else {
    dx = parent.plain ? m_xScaler.scale(child.arg1) : child.arg1 * 64;
    dy = parent.plain ? m_yScaler.scale(child.arg2) : child.arg2 * 64;
    if ((child.flags & kScaledOffset) != 0 && (child.flags & kUnscaledOffset) == 0) {
      dx = fixedMul(dx, std::max(std::abs(t.xx), std::abs(t.xy)));
      dy = fixedMul(dy, std::max(std::abs(t.yx), std::abs(t.yy)));
    }
    if ((child.flags & kRoundXYToGrid) != 0 && parent.plain) {
      dx = (dx + 32) & ~63;
      dy = (dy + 32) & ~63;
    }
  }
  for (uint32_t i = 0; i < total; ++i) {
    c.x[i] += dx;
    c.y[i] += dy;
  }
  if ((child.flags & kUseMyMetrics) != 0) {
    parent.useMyMetrics = true;
    parent.savedPhantomX[0] = c.x[n];
    parent.savedPhantomX[1] = c.x[n + 1];
    parent.savedPhantomY[0] = c.y[n];
    parent.savedPhantomY[1] = c.y[n + 1];
  }
  // The child's contours join the parent's, their indices counted from the
  // parent's first point.
  const auto offset = static_cast<uint16_t>(parent.points);
  for (int16_t k = 0; k < c.contourCount; ++k) {
    p.contourStart[p.contourCount + k] = static_cast<uint16_t>(c.contourStart[k] + offset);
    p.contourEnd[p.contourCount + k] = static_cast<uint16_t>(c.contourEnd[k] + offset);
    p.contourFlags[p.contourCount + k] = c.contourFlags[k];
  }
  p.contourCount = static_cast<int16_t>(p.contourCount + c.contourCount);
  parent.points += n;
  return GlyphLoadError::kLoaded;
}

void SfntFontProgram::emitContours(imaging::Path& path, const int32_t* x, const int32_t* y,
                                   const uint8_t* onCurve, const uint16_t* ends,
                                   int16_t contourCount) {
  // Sums of two coordinates pass the 32-bit range for points far out (damaged
  // or wildly hinted glyphs): the implied points are computed in 64 bits.
  auto f = [](int64_t v) { return static_cast<float>(v) / 64.0f; };
  // A cubic control point two thirds of the way from the end `near` to the
  // quadratic control `c`: (near + 2c) / 3, or (near + 5c) / 6 for an
  // implied end halfway to an off-curve `near`. Truncating divisions
  // compose, so the sixth is the half divided by 3, and one division by the
  // constant serves both (choosing the divisor would divide by a variable).
  auto control = [](int64_t near, int64_t c, bool nearOn) {
    return (nearOn ? near + 2 * c : (near + 5 * c) / 2) / 3;
  };
  const int32_t lastEnd = contourCount > 0 ? ends[contourCount - 1] : -1;
  int32_t first = 0;
  for (int16_t c = 0; c < contourCount; first = ends[c] + 1, ++c) {
    const int32_t end = ends[c];
    if (first > lastEnd) raiseMalformedData();
    if (end - first + 1 <= 2) {
      path.append(0, 0, imaging::kClose);
      continue;
    }
    auto on = [&](int32_t i) { return (onCurve[i] & 1) != 0; };
    auto next = [&](int32_t i) { return i == end ? first : i + 1; };
    auto previous = [&](int32_t i) { return i == first ? end : i - 1; };
    // One cubic for the control at `i`: its neighbours decide the implied
    // on-curve points. Answers whether the next point was consumed.
    auto curve = [&](int32_t i) {
      int32_t p = previous(i), n = next(i);
      bool pOn = on(p), nOn = on(n);
      int64_t cx = x[i], cy = y[i];
      path.append(f(control(x[p], cx, pOn)), f(control(y[p], cy, pOn)), imaging::kCurve);
      path.append(f(control(x[n], cx, nOn)), f(control(y[n], cy, nOn)), imaging::kCurve);
      path.append(f(nOn ? x[n] : (cx + x[n]) / 2), f(nOn ? y[n] : (cy + y[n]) / 2),
                  imaging::kCurve);
      return nOn;
    };
    int32_t walk;
    if (on(first)) {
      path.append(f(x[first]), f(y[first]), imaging::kMoveTo);
      walk = first + 1;
    } else if (on(first + 1)) {
      path.append(f(x[first + 1]), f(y[first + 1]), imaging::kMoveTo);
      walk = first + 2;
    } else {
      path.append(f((int64_t{x[first]} + x[first + 1]) / 2), f((int64_t{y[first]} + y[first + 1]) / 2),
                  imaging::kMoveTo);
      walk = first + 1;
    }
    bool closed = false;  // a curve already ended on the start point
    for (int32_t i = walk; i <= end; ++i) {
      if (on(i)) {
        path.append(f(x[i]), f(y[i]), imaging::kLineTo);
      } else if (curve(i)) {
        if (i == end) closed = true;
        ++i;
      }
    }
    if (on(first)) {
      if (!closed) path.append(f(x[first]), f(y[first]), imaging::kLineTo);
    } else {
      bool endsOnStart = curve(first);
      if (walk == first + 2 && !endsOnStart) {
        path.append(f(x[first + 1]), f(y[first + 1]), imaging::kLineTo);
      }
    }
    path.append(0, 0, imaging::kClose);
  }
}

}  // namespace quorrin::fonts
