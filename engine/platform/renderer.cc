#include "platform/renderer.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace dpdoc {
namespace {

struct LayoutRow {
  int code;
  const char* channels;
  int bytes;
};

constexpr std::array<LayoutRow, 13> kLayouts = {{
    {kPixelL, "L", 1},
    {kPixelRGB, "RGB", 3},
    {kPixelBGR, "BGR", 3},
    {kPixelAL, "AL", 2},
    {kPixelARGB, "ARGB", 4},
    {kPixelABGR, "ABGR", 4},
    {kPixelLA, "LA", 2},
    {kPixelRGBA, "RGBA", 4},
    {kPixelBGRA, "BGRA", 4},
    {kPixelXRGB, "XRGB", 4},
    {kPixelXBGR, "XBGR", 4},
    {kPixelRGBX, "RGBX", 4},
    {kPixelBGRX, "BGRX", 4},
}};

constexpr LayoutRow kUnknownLayout = {-1, "N", 1};

const LayoutRow& findLayout(int code) {
  for (const LayoutRow& row : kLayouts) {
    if (row.code == code) return row;
  }
  return kUnknownLayout;
}

}  // namespace

// Out of line, in a file that g++ before 13 builds without its basic-block
// vectoriser (CMakeLists.txt of this folder): g++ 12 turns the narrowing of
// the adjacent doubles e and f to float, and their widening back, into one
// two-lane conversion each way, which its value numbering then takes for no
// conversion at all, so that e and f would keep their double bits.
Matrix roundedToFloat(const Matrix& m) {
  const quorrin::imaging::Matrix n = narrowMatrix(m);
  return Matrix{n.a, n.b, n.c, n.d, n.e, n.f};
}

Matrix concatMatrix(const Matrix& first, const Matrix& then) {
  const Matrix& n = first;
  const Matrix& s = then;
  return Matrix{n.a * s.a + n.b * s.c, n.a * s.b + n.b * s.d,       n.c * s.a + n.d * s.c,
                n.c * s.b + n.d * s.d, n.e * s.a + n.f * s.c + s.e, n.e * s.b + n.f * s.d + s.f};
}

bool invertMatrix(const Matrix& m, Matrix* inverse) {
  const double det = m.a * m.d - m.b * m.c;
  if (det == 0) return false;
  inverse->a = m.d / det;
  inverse->b = -m.b / det;
  inverse->c = -m.c / det;
  inverse->d = m.a / det;
  inverse->e = (m.c * m.f - m.d * m.e) / det;
  inverse->f = (m.b * m.e - m.a * m.f) / det;
  return true;
}

bool fitPageMatrix(const Rectangle& page, double width, double height, Matrix* fit) {
  const double pageWidth = page.x1 - page.x0;
  const double pageHeight = page.y1 - page.y0;
  if (!(pageWidth > 0) || !(pageHeight > 0) || !(width > 0) || !(height > 0)) return false;
  const double scale = std::min(width / pageWidth, height / pageHeight);
  *fit = Matrix{scale, 0, 0, scale, (width - pageWidth * scale) / 2 - page.x0 * scale,
                (height - pageHeight * scale) / 2 - page.y0 * scale};
  return true;
}

LinkInfo::~LinkInfo() { reset(nullptr, nullptr, nullptr); }

void LinkInfo::reset(Location* newStart, Location* newEnd, Location* newTarget) {
  for (Location* held : {start, end, target}) {
    if (held != nullptr) held->release();
  }
  start = newStart;
  end = newEnd;
  target = newTarget;
}

void requestRepaintAll(RendererClient* client) {
  if (client != nullptr) client->requestRepaint(kRepaintAllMin, kRepaintAllMin, kRepaintAllMax, kRepaintAllMax);
}

const char* pixelLayoutChannels(int layout) { return findLayout(layout).channels; }

int pixelLayoutBytes(int layout) { return findLayout(layout).bytes; }

}  // namespace dpdoc
