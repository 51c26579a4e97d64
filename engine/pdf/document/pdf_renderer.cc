#include "pdf/document/pdf_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "pdf/document/media_annotations.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_reflow_view.h"
#include "pdf/document/pdf_renderer_internal.h"
#include "pdf/paint/annotation_painter.h"
#include "pdf/paint/content_bounds.h"
#include "pdf/paint/page_painter.h"
#include "pdf/paint/paint_caches.h"
#include "pdf/store/store.h"
#include "platform/locked_surface.h"

namespace empdf {

DeviceRect mapBox(const PageBox& box, const dpdoc::Matrix& m) {
  const double xs[2] = {box.x0, box.x1};
  const double ys[2] = {box.y0, box.y1};
  DeviceRect out{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (double x : xs) {
    for (double y : ys) {
      const double dx = m.a * x + m.c * y + m.e;
      const double dy = m.b * x + m.d * y + m.f;
      out = DeviceRect{std::min(out.x0, dx), std::min(out.y0, dy), std::max(out.x1, dx), std::max(out.y1, dy)};
    }
  }
  return out;
}

int pixel(double value, int low, int high) {
  if (!(value > low)) return low;
  if (value >= high) return high;
  return static_cast<int>(std::lround(value));
}

bool pageTarget(int layout, const dpdoc::LockedSurface& pixels, int width, int height,
                quorrin::imaging::PageTarget& target) {
  const std::string_view channels = dpdoc::pixelLayoutChannels(layout);
  target = quorrin::imaging::PageTarget{pixels.base(), pixels.stride(), width, height,
                                            dpdoc::pixelLayoutBytes(layout), {0, 0, 0}, false};
  const size_t gray = channels.find('L');
  if (gray != std::string_view::npos) {
    target.gray = true;
    target.channels[0] = static_cast<int32_t>(gray);
    return true;
  }
  for (int k = 0; k < 3; ++k) {
    const size_t at = channels.find("RGB"[k]);
    if (at == std::string_view::npos) return false;
    target.channels[k] = static_cast<int32_t>(at);
  }
  return true;
}

namespace {

constexpr uint8_t kWhite = 0xFF;

// The matrix moved by (-x0, -y0), in single precision.
quorrin::imaging::Matrix narrowedMatrix(dpdoc::Matrix m, int x0, int y0) {
  m.e -= x0;
  m.f -= y0;
  return dpdoc::narrowMatrix(m);
}

// Fills the locked pixels white, unless they are (`white`, what the
// surface's takeWhitePixels answered before the lock), and makes the page
// target over them; false for a layout without colour or grey channels.
bool whiteTarget(dpdoc::Surface* surface, bool white, const dpdoc::LockedSurface& pixels, int width, int height,
                 quorrin::imaging::PageTarget& target) {
  const int layout = surface->getPixelLayout();
  const auto rowBytes = static_cast<size_t>(width) * static_cast<size_t>(dpdoc::pixelLayoutBytes(layout));
  for (int y = 0; y < height && !white; ++y) {
    std::memset(pixels.base() + static_cast<ptrdiff_t>(y) * pixels.stride(), kWhite, rowBytes);
  }
  return pageTarget(layout, pixels, width, height, target);
}

// Draws the content of page `page` into `target` under `matrix`. What the
// painting goes past (an operator, a font, an image) is a warning of the
// page, listed once.
void drawContent(PDFDocument& document, int32_t page, const quorrin::pdf::store::Dictionary& pageDictionary,
                 const quorrin::imaging::Matrix& matrix, const quorrin::imaging::PageTarget& target,
                 quorrin::pdf::render::PaintCaches& caches) {
  ErrorReporter& reporter = document.reporter();
  quorrin::pdf::render::PaintErrors& errors =
      caches.pageErrors(page, [&reporter, page](const quorrin::ErrorRecord& error) {
        reporter.reportCoreException(page, "PDFRenderer::paint", error, kWarning);
      });
  const quorrin::pdf::render::PaintErrorsScope errorsScope(caches, errors);
  quorrin::pdf::render::drawPageContent(*document.store(), pageDictionary, matrix, target, &caches);
}

// Draws page `page` into `target` under `matrix`: its content, then its
// annotations on top (which measure zoom and rotation against
// `baseMatrix`, the page at its base zoom).
void drawPage(PDFDocument& document, int32_t page, const quorrin::imaging::Matrix& matrix,
              const dpdoc::Matrix& baseMatrix, const quorrin::imaging::PageTarget& target,
              quorrin::pdf::render::PaintCaches& caches) {
  quorrin::pdf::store::Store& store = *document.store();
  const quorrin::pdf::store::Dictionary pageDictionary = store.pages().pageDictionary(page);
  drawContent(document, page, pageDictionary, matrix, target, caches);
  // A failed annotation pass is reported on its own; the content stays.
  document.guarded(
      "PDFPaintClient::DrawingFinished", kError, 0,
      [&] {
        quorrin::pdf::render::drawPageAnnotations(store, pageDictionary, narrowedMatrix(baseMatrix, 0, 0), matrix,
                                                  target, caches);
        return 0;
      },
      page);
}

// Paints page `page` white over the pixels x0..x1, y0..y1 of the surface,
// then draws it there under `pageToDevice` (drawPage). Over pixels that
// are white already the surface is told which pixels the drawing wrote.
void paintPage(PDFDocument& document, int32_t page, const dpdoc::Matrix& pageToDevice,
               const dpdoc::Matrix& baseMatrix, quorrin::pdf::render::PaintCaches& caches, dpdoc::Surface* surface,
               int x0, int y0, int x1, int y1) {
  const bool white = surface->takeWhitePixels();
  const dpdoc::LockedSurface pixels(surface, x0, y0, x1, y1);
  if (pixels.base() == nullptr) return;
  quorrin::imaging::PageTarget target{};
  if (!whiteTarget(surface, white, pixels, x1 - x0, y1 - y0, target)) return;
  quorrin::PaintedRows painted(x1 - x0, white ? y1 - y0 : 0);
  if (white) target.painted = &painted;
  drawPage(document, page, narrowedMatrix(pageToDevice, x0, y0), baseMatrix, target, caches);
  if (white) surface->notePaintedRows(painted);
}

// A reflowed page's pixels: the part of the raster that `deviceToRaster`
// maps the device pixels left..right, top..bottom onto, copied into the
// target whose first pixel is device pixel (x0, y0). A mapping that only
// moves copies whole pixels as they are; any other averages the raster
// pixels nearest to points spread over each pixel, up to four by four
// where it shrinks the raster. Raster pixels outside it are white.
void copyMoved(const std::vector<uint8_t>& raster, int rasterWidth, int rasterHeight,
               const dpdoc::Matrix& deviceToRaster, int left, int top, int right, int bottom,
               const quorrin::imaging::PageTarget& target, int x0, int y0) {
  const dpdoc::Matrix& m = deviceToRaster;
  constexpr double kSame = 1e-3;
  const bool moves =
      std::fabs(m.a - 1) < kSame && std::fabs(m.d - 1) < kSame && std::fabs(m.b) < kSame && std::fabs(m.c) < kSame;
  // Raster coordinates in 64 bits, clamped far outside any raster: a
  // document's matrix may map the page anywhere (NaN lands outside too).
  const auto clampedCell = [](double v) -> int64_t {
    constexpr double kFar = 1e15;
    return v == v ? static_cast<int64_t>(std::clamp(std::floor(v), -kFar, kFar)) : -1;
  };
  const int64_t dx = clampedCell(m.e + 0.5);
  const int64_t dy = clampedCell(m.f + 0.5);
  const double stretch = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
  const int samples = moves ? 1 : static_cast<int>(std::clamp(std::ceil(stretch), 1.0, 4.0));
  const auto rasterPixel = [&](int64_t rx, int64_t ry, uint32_t* sum) {
    const bool inside = rx >= 0 && ry >= 0 && rx < rasterWidth && ry < rasterHeight;
    const uint8_t* rgb =
        inside ? raster.data() + (static_cast<size_t>(ry) * static_cast<size_t>(rasterWidth) + static_cast<size_t>(rx)) * 3
               : nullptr;
    for (int k = 0; k < 3; ++k) sum[k] += rgb != nullptr ? rgb[k] : kWhite;
  };
  for (int y = top; y < bottom; ++y) {
    uint8_t* row = target.base + static_cast<ptrdiff_t>(y - y0) * target.stride;
    for (int x = left; x < right; ++x) {
      uint32_t sum[3] = {0, 0, 0};
      if (moves) {
        rasterPixel(x + dx, y + dy, sum);
      } else {
        for (int j = 0; j < samples; ++j) {
          for (int i = 0; i < samples; ++i) {
            const double sx = x + (i + 0.5) / samples;
            const double sy = y + (j + 0.5) / samples;
            rasterPixel(clampedCell(m.a * sx + m.c * sy + m.e), clampedCell(m.b * sx + m.d * sy + m.f), sum);
          }
        }
      }
      const uint32_t count = static_cast<uint32_t>(samples * samples);
      const uint32_t rgb[3] = {(sum[0] + count / 2) / count, (sum[1] + count / 2) / count, (sum[2] + count / 2) / count};
      uint8_t* px = row + static_cast<ptrdiff_t>(x - x0) * target.pixelBytes;
      if (target.gray) {
        px[target.channels[0]] = static_cast<uint8_t>((rgb[0] * 77 + rgb[1] * 150 + rgb[2] * 29) >> 8);
      } else {
        for (int k = 0; k < 3; ++k) px[target.channels[k]] = static_cast<uint8_t>(rgb[k]);
      }
    }
  }
}

dpdoc::Matrix toViewMatrix(const quorrin::imaging::Matrix& m) { return dpdoc::Matrix{m.a, m.b, m.c, m.d, m.e, m.f}; }

// The backdrop of the graphics of `layout` from the raster `pixels` (RGB,
// `width` by `height`, the page under `pageToRaster`): the pixels the
// graphics cover on the page, with the words taken out: the whole pixels
// that each word's ink covers on the page (reflowInkBox taken back through
// its placement) are painted row by row in the pixel left of them, so that
// what lies behind the words (a cell's colour, a shading, a rule) closes
// over them. Words are taken out from the left, so the pixel left of a word
// is never one of a word's (but at the backdrop's left edge, where it is
// the raster's own).
ReflowBackdrop backdropOf(const std::vector<uint8_t>& pixels, int width, int height, const dpdoc::Matrix& pageToRaster,
                          const quorrin::pdf::text::ReflowPage& layout) {
  DeviceRect covered{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (const quorrin::pdf::text::ReflowGraphic& graphic : layout.graphics()) {
    const DeviceRect box =
        mapBox(PageBox{graphic.box.x0, graphic.box.y0, graphic.box.x1, graphic.box.y1}, pageToRaster);
    covered = DeviceRect{std::min(covered.x0, box.x0), std::min(covered.y0, box.y0), std::max(covered.x1, box.x1),
                         std::max(covered.y1, box.y1)};
  }
  ReflowBackdrop backdrop;
  backdrop.x = pixel(std::floor(covered.x0), 0, width);
  backdrop.y = pixel(std::floor(covered.y0), 0, height);
  backdrop.width = std::max(0, pixel(std::ceil(covered.x1), 0, width) - backdrop.x);
  backdrop.height = std::max(0, pixel(std::ceil(covered.y1), 0, height) - backdrop.y);
  const auto rowBytes = static_cast<size_t>(backdrop.width) * 3;
  backdrop.pixels.resize(rowBytes * static_cast<size_t>(backdrop.height));
  for (int y = 0; y < backdrop.height; ++y) {
    const uint8_t* from =
        pixels.data() +
        (static_cast<size_t>(backdrop.y + y) * static_cast<size_t>(width) + static_cast<size_t>(backdrop.x)) * 3;
    std::copy(from, from + rowBytes, backdrop.pixels.data() + static_cast<size_t>(y) * rowBytes);
  }
  std::vector<DeviceRect> words;
  for (const quorrin::pdf::text::ReflowItem& item : layout.items()) {
    dpdoc::Matrix columnToPage;
    if (item.figure || !invertMatrix(toViewMatrix(item.placement), &columnToPage)) continue;
    const quorrin::FloatRect ink = quorrin::pdf::text::reflowInkBox(item);
    const DeviceRect page = mapBox(PageBox{ink.x0, ink.y0, ink.x1, ink.y1}, columnToPage);
    const DeviceRect box = mapBox(PageBox{page.x0, page.y0, page.x1, page.y1}, pageToRaster);
    words.push_back(DeviceRect{std::floor(box.x0), std::floor(box.y0), std::ceil(box.x1), std::ceil(box.y1)});
  }
  std::sort(words.begin(), words.end(), [](const DeviceRect& a, const DeviceRect& b) { return a.x0 < b.x0; });
  const uint8_t white[3] = {kWhite, kWhite, kWhite};
  for (const DeviceRect& word : words) {
    const int left = pixel(word.x0 - backdrop.x, 0, backdrop.width);
    const int right = pixel(word.x1 - backdrop.x, 0, backdrop.width);
    const int top = pixel(word.y0 - backdrop.y, 0, backdrop.height);
    const int bottom = pixel(word.y1 - backdrop.y, 0, backdrop.height);
    for (int y = top; y < bottom; ++y) {
      uint8_t* row = backdrop.pixels.data() + static_cast<size_t>(y) * rowBytes;
      const int rasterLeft = backdrop.x + left - 1;
      const uint8_t* fill = left > 0 ? row + static_cast<ptrdiff_t>(left - 1) * 3
                            : rasterLeft >= 0
                                ? pixels.data() + (static_cast<size_t>(backdrop.y + y) * static_cast<size_t>(width) +
                                                   static_cast<size_t>(rasterLeft)) *
                                                      3
                                : white;
      for (int x = left; x < right; ++x) std::copy(fill, fill + 3, row + static_cast<ptrdiff_t>(x) * 3);
    }
  }
  return backdrop;
}

// The most pixels of a reflowed page's raster (48 MB): at a larger scale
// the words are scaled up from it.
constexpr double kMaxRasterPixels = 4096.0 * 4096.0;

}  // namespace

quorrin::pdf::render::PaintCaches& PDFRenderer::paintCaches() {
  if (!m_paintCaches) {
    m_paintCaches =
        std::make_unique<quorrin::pdf::render::PaintCaches>(m_document->store()->context(), m_document->programs());
  }
  return *m_paintCaches;
}

void PDFRenderer::paintReflowed(ReflowView& view, const dpdoc::Matrix& navigation, dpdoc::Surface* surface, int x0,
                                int y0, int x1, int y1) {
  const dpdoc::Matrix toDevice = m_view.columnToView(view, navigation);
  const size_t screen = m_view.reflowScreen();
  const PageBox& pageBox = m_view.pageBox();
  const quorrin::pdf::text::ReflowPage& layout = view.layout;
  // The screen's band of the column; what lies past it shows on the screens
  // before and after.
  const DeviceRect band = mapBox(PageBox{0, layout.screenTop(screen), 1, layout.screenBottom(screen)}, toDevice);
  const int top = pixel(band.y0, y0, y1);
  const int bottom = pixel(band.y1, y0, y1);
  {
    const bool white = surface->takeWhitePixels();
    const dpdoc::LockedSurface pixels(surface, x0, y0, x1, y1);
    quorrin::imaging::PageTarget target{};
    if (pixels.base() == nullptr || !whiteTarget(surface, white, pixels, x1 - x0, y1 - y0, target)) return;
    // The page drawn once at the scale its words show at; each word and
    // figure is moved from there to its place.
    const double scale = std::hypot(toDevice.a, toDevice.b);
    const double area = (pageBox.x1 - pageBox.x0) * (pageBox.y1 - pageBox.y0);
    const double rasterScale =
        area * scale * scale > kMaxRasterPixels ? std::sqrt(kMaxRasterPixels / area) : scale;
    const dpdoc::Matrix pageToRaster{
        rasterScale, 0, 0, -rasterScale, -rasterScale * pageBox.x0, rasterScale * pageBox.y1};
    ReflowView::Raster& raster = view.raster;
    if (raster.scale != rasterScale) {
      raster.scale = 0;
      raster.width = static_cast<int>(std::ceil((pageBox.x1 - pageBox.x0) * rasterScale));
      raster.height = static_cast<int>(std::ceil((pageBox.y1 - pageBox.y0) * rasterScale));
      raster.pixels.assign(static_cast<size_t>(raster.width) * static_cast<size_t>(raster.height) * 3, kWhite);
      const quorrin::imaging::PageTarget rasterTarget{raster.pixels.data(), raster.width * 3, raster.width,
                                                          raster.height, 3, {0, 1, 2}, false};
      // The raster shows the page upright, as the words' boxes are.
      drawPage(*m_document, view.page, narrowedMatrix(pageToRaster, 0, 0), pageMatrix(pageBox, 0), rasterTarget,
               paintCaches());
      raster.backdrop = layout.graphics().empty()
                            ? ReflowBackdrop()
                            : backdropOf(raster.pixels, raster.width, raster.height, pageToRaster, layout);
      raster.scale = rasterScale;
    }
    // Copies the pixels (`width` by `height`, the page under `pageToPixels`)
    // of the page under `placement` (page to column) into the column box
    // `box`, within the screen's band.
    const auto copyPlaced = [&](const std::vector<uint8_t>& pixels, int width, int height,
                                const dpdoc::Matrix& pageToPixels, const quorrin::FloatRect& box,
                                const quorrin::imaging::Matrix& placement) {
      const DeviceRect area = mapBox(PageBox{box.x0, box.y0, box.x1, box.y1}, toDevice);
      dpdoc::Matrix deviceToPage;
      if (!invertMatrix(concatMatrix(toViewMatrix(placement), toDevice), &deviceToPage)) return;
      copyMoved(pixels, width, height, concatMatrix(deviceToPage, pageToPixels), pixel(area.x0, x0, x1),
                std::max(top, pixel(area.y0, y0, y1)), pixel(area.x1, x0, x1), std::min(bottom, pixel(area.y1, y0, y1)),
                target, x0, y0);
    };
    // The graphics first: the words and figures show over them.
    const ReflowBackdrop& backdrop = raster.backdrop;
    const dpdoc::Matrix pageToBackdrop = concatMatrix(
        pageToRaster, dpdoc::Matrix{1, 0, 0, 1, -static_cast<double>(backdrop.x), -static_cast<double>(backdrop.y)});
    for (const quorrin::pdf::text::ReflowGraphic& graphic : layout.graphics()) {
      if (!graphic.placed.empty()) {
        copyPlaced(backdrop.pixels, backdrop.width, backdrop.height, pageToBackdrop, graphic.placed, graphic.placement);
      }
    }
    const std::vector<quorrin::pdf::text::ReflowItem>& items = layout.items();
    for (size_t k = 0; k < items.size(); ++k) {
      if (layout.screenOfItem(k) == screen) {
        copyPlaced(raster.pixels, raster.width, raster.height, pageToRaster, quorrin::pdf::text::reflowInkBox(items[k]),
                   items[k].placement);
      }
    }
  }
  if (top < bottom) m_highlights.paint(m_view.currentPage(), toDevice, surface, x0, top, x1, bottom);
}

PDFRenderer::PDFRenderer(PDFDocument* document, dpdoc::RendererClient* client)
    : RendererBase(client), m_document(document), m_view(*this), m_highlights(*this), m_links(*this), m_media(*this) {
  m_document->addHolder();
  m_media.reload();
}

PDFRenderer::~PDFRenderer() {
  // The highlights' locations go before the document may.
  m_highlights.clear();
  // The media objects hold handles into the store and players.
  m_media.clear();
  m_document->dropHolder();
}

int PDFRenderer::setPageDecoration(const PageDecoration& decoration) {
  static_assert(sizeof(PageDecoration) == 4 * sizeof(double) + 4 * sizeof(uint32_t), "no padding to compare");
  if (std::memcmp(&decoration, &m_decoration, sizeof decoration) == 0) return 0;
  m_decoration = decoration;
  repaintAll();
  return 1;
}

int PDFRenderer::getMarkedArea(dpdoc::Rectangle* area, int flags) {
  if (m_view.pagingMode() != kPageMode || !m_document->isOpen()) return getNaturalSize(area, flags);
  return m_document->guarded(
      "PDFRenderer::getMarkedArea", kWarning, 0,
      [&] {
        const quorrin::FloatRect bounds =
            quorrin::pdf::render::pageContentBounds(*m_document->store(), m_view.currentPage(), paintCaches());
        const DeviceRect rect = mapBox(PageBox{bounds.x0, bounds.y0, bounds.x1, bounds.y1},
                                       pageMatrix(m_view.pageBox(), m_view.rotation()));
        *area = dpdoc::Rectangle{rect.x0, rect.y0, rect.x1, rect.y1};
        return 1;
      },
      m_view.currentPage());
}

int PDFRenderer::paint(int x0, int y0, int x1, int y1, dpdoc::Surface* surface) {
  return paintRegion(x0, y0, x1, y1, surface, nullptr, 0, 0);
}

int PDFRenderer::paintRegion(int x0, int y0, int x1, int y1, dpdoc::Surface* surface, const dpdoc::Matrix* matrix,
                             int /*flags*/, int /*mode*/) {
  if (!m_document->isOpen() || surface == nullptr || x0 >= x1 || y0 >= y1) return 0;
  return m_document->guarded(
      "PDFRenderer::paint", kError, 0,
      [&] {
        dpdoc::Matrix navigation = m_view.navigation();
        int32_t shown = m_view.currentPage();
        if (matrix != nullptr && !m_view.convertNavigationMatrix(*matrix, &navigation, &shown)) return 0;
        if (ReflowView* view = m_view.reflowed()) {
          paintReflowed(*view, navigation, surface, x0, y0, x1, y1);
          return 0;
        }
        int32_t first = 0;
        int32_t end = 0;
        m_view.visiblePageRange(x0, y0, x1, y1, shown, navigation, &first, &end);
        for (int32_t page = first; page < end; ++page) {
          PageBox box;
          int32_t rotation = 0;
          m_view.pageGeometry(page, box, rotation);
          const dpdoc::Matrix pageToDevice = m_view.pageToDeviceMatrix(page, shown, navigation);
          const DeviceRect rect = mapBox(box, pageToDevice);
          const int left = pixel(rect.x0, x0, x1);
          const int top = pixel(rect.y0, y0, y1);
          const int right = pixel(rect.x1, x0, x1);
          const int bottom = pixel(rect.y1, y0, y1);
          if (left < right && top < bottom) {
            paintPage(*m_document, page, pageToDevice, pageMatrix(box, rotation), paintCaches(), surface, left, top,
                      right, bottom);
            m_highlights.paint(page, pageToDevice, surface, left, top, right, bottom);
            if (page == m_view.currentPage()) m_media.paint(left, top, right, bottom, surface);
          }
        }
        return 0;
      },
      m_view.currentPage());
}

dpdoc::Annotation* PDFRenderer::hitTestForAnnotation(double x, double y, int page, uft::Value& properties) {
  DocumentAnnotations* annotations = m_document->annotations();
  if (!m_document->isOpen() || annotations == nullptr) return nullptr;
  return m_document->guarded(
      "PDFRenderer::hitTestForAnnotation", kError, static_cast<dpdoc::Annotation*>(nullptr),
      [&]() -> dpdoc::Annotation* {
        double px = 0;
        double py = 0;
        if (!m_view.viewToPage(x, y, page, m_view.navigation(), &px, &py)) return nullptr;
        return annotations->hitTest(px, py, m_view.navigation().a * m_view.environment().a, page, properties);
      },
      m_view.currentPage());
}

std::unique_ptr<PDFExternalAnnotation> PDFRenderer::createMediaPlayer(int32_t page, int32_t index,
                                                                      const std::string& mimeType, uint32_t playFlags) {
  return PDFExternalAnnotation::create(m_document->client(), this,
                                       mediaAssetName(m_document->reporter().url(), page, index), mimeType, playFlags);
}

void PDFRenderer::reportPointer(int pointerType) {
  if (client() == nullptr) return;
  dpdoc::MouseInfo info;
  info.pointerType = pointerType;
  client()->reportMouseInfo(info);
}

int PDFRenderer::queryRendererState(const dp::String& name) {
  size_t length = 0;
  const char* text = name.data(&length);
  if (text == nullptr || std::string_view(text, length) != "open") return 0;
  return m_view.setInitialDocView() ? 2 : 1;
}

}  // namespace empdf
