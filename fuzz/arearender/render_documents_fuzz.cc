// SVG documents expanded by the built-in definitions and painted by the
// area-tree renderer, after its layout pass, into a small RGBA and a grey
// surface, walked for their text runs and hit-tested at points of a grid,
// with and without snapping to the nearest text. The input up to its first
// NUL byte is path data, drawn filled, stroked with caps, joins and dashes,
// clipped and in an opacity group; the rest, when there is any, is a whole
// document drawn instead.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../../tests/arearender/expanded_document.h"
#include "../../tests/arearender/view_request.h"
#include "arearender/area_renderer.h"
#include "arearender/hit_test.h"
#include "arearender/screen_walk.h"
#include "runtime/app_context.h"
#include "style/css_color.h"

namespace {

constexpr int32_t kWidth = 48;
constexpr int32_t kHeight = 40;

class Walker final : public mrend::ScreenWalker {
 public:
  void beginItem(mrend::ScreenItem& item) override {
    double box[4];
    (void)item.bounds(box);
  }
  void endItem(mrend::ScreenItem&) override {}
};

// Path data safe inside a quoted attribute.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') {
      out += "&lt;";
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '\'') {
      out += "&apos;";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string documentOf(const std::string& pathData) {
  const std::string d = escaped(pathData);
  return "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='40' viewBox='0 0 24 20'>"
         "<g opacity='0.6' transform='rotate(7 12 10)'><path d='" + d + "' fill='#336699' fill-rule='evenodd' "
         "stroke='#993300' stroke-width='1.5' stroke-linecap='round' stroke-linejoin='bevel' "
         "stroke-dasharray='2 1 0.5' stroke-dashoffset='1'/></g>"
         "<svg x='2' y='2' width='10' height='8' viewBox='0 0 20 20'><path d='" + d + "' fill='none' "
         "stroke='black' stroke-linecap='square' stroke-miterlimit='1.5'/></svg></svg>";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\0');
  const std::string text = cut == std::string::npos || cut + 1 == size ? documentOf(input.substr(0, cut))
                                                                       : input.substr(cut + 1);
  mrend::test::ExpandedDocument source(kWidth, kHeight);
  if (!source.load(text)) return 0;
  mrend::Renderer renderer{quorrin::defaultAppContext()};
  renderer.setTreeSource(&source);
  renderer.setViewport(0, 0, kWidth, kHeight);
  renderer.layout(0);
  std::vector<uint8_t> rgba(size_t(kWidth * kHeight * 4), 0);
  mrend::RenderRequest request = mrend::test::viewRequest(33, 4, kWidth, kHeight, rgba.data());  // "RGBA"
  renderer.renderTo(request);
  renderer.setBackgroundColor(css::RGBColor::make(1, 1, 1, uft::Value()));
  // A grey view whose rectangle starts off the origin.
  std::vector<uint8_t> grey(size_t(kWidth * kHeight), 0);
  request.pixelLayout = 0;  // "L"
  request.x0 = 3;
  request.y0 = 2;
  request.pixels = grey.data();
  request.stride = kWidth;
  renderer.renderTo(request);
  Walker walker;
  renderer.walkScreen(&walker, 12, nullptr);
  for (int32_t y = -4; y < kHeight + 4; y += 7) {
    for (int32_t x = -4; x < kWidth + 4; x += 9) {
      mrend::HitResult hit;
      renderer.hitTest(hit, x, y, 0, (x + y) & 4);
      (void)mrend::caretOffset(hit);
    }
  }
  return 0;
}
