// Paints arbitrary bytes as the content stream of a page (with a few
// resources: colour spaces, graphics states with blend modes and soft
// masks, one whose group sets that mask again, a form, an isolated knockout
// group that draws itself and a non-isolated group) into a small RGB bitmap.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_page.h"
#include "pdf/paint/page_painter.h"

namespace {

using quorrin::pdf::fuzz::streamObject;

std::string pageFile(std::string_view input) {
  return quorrin::pdf::fuzz::onePageFile(
      "/MediaBox [0 0 64 64] /Contents 4 0 R /Resources << "
      "/ColorSpace << /I [/Indexed /DeviceRGB 1 <FF000000FF00>] /S [/Separation /A /DeviceGray 5 0 R] "
      "/L [/Lab << /WhitePoint [1 1 1] >>] >> /ExtGState << /G << /ca 0.5 /CA 0.25 /LW 3 >> "
      "/M << /BM /Multiply >> /H << /BM /Hue /ca 0.5 >> /A << /SMask << /S /Alpha /G 8 0 R >> >> "
      "/Y << /SMask << /S /Luminosity /G 9 0 R /BC [0.5] >> >> /R << /SMask << /S /Luminosity /G 11 0 R >> >> >> "
      "/XObject << /F 6 0 R /K 7 0 R /N 10 0 R >> >>",
      {
          streamObject("", std::string(input)),
          "<< /FunctionType 2 /Domain [0 1] /N 2 >>",
          streamObject("/Subtype /Form /BBox [0 0 20 20] /Matrix [1 0 0 1 5 5]", "0 0 30 30 re f /F Do"),
          streamObject("/Subtype /Form /BBox [0 0 40 40] /Group << /S /Transparency /I true /K true >>",
                       "/G gs 1 0 0 rg 0 0 30 30 re f 0 0 1 rg 10 10 30 30 re f /M gs 2 2 20 20 re f /K Do"),
          streamObject("/Subtype /Form /BBox [10 10 50 30] /Group << /S /Transparency >>",
                       "/G gs 0 0 64 64 re f /F Do"),
          streamObject("/Subtype /Form /BBox [0 0 32 64] /Matrix [1 0 0 1 8 0] "
                       "/Group << /S /Transparency /CS /DeviceGray >>",
                       "0.8 g 0 0 20 20 re f /N Do"),
          streamObject("/Subtype /Form /BBox [0 0 64 64] /Group << /S /Transparency /K true >>",
                       "/H gs 0 1 0 rg 5 5 50 50 re f /A gs 20 20 30 30 re f"),
          streamObject("/Subtype /Form /BBox [0 0 64 64] /Group << /S /Transparency /CS /DeviceGray >>",
                       "/R gs 1 g 0 0 64 64 re f"),
      });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorrin::pdf;
  fuzz::withPageFile(data, size, pageFile, [](store::Store& store) {
    std::vector<uint8_t> pixels(64 * 64 * 3, 255);
    const quorrin::imaging::PageTarget target{pixels.data(), 64 * 3, 64, 64, 3, {0, 1, 2}, false};
    render::drawPageContent(store, store.pages().pageDictionary(0), quorrin::imaging::Matrix{1, 0, 0, -1, 0, 64}, target);
  });
  return 0;
}
