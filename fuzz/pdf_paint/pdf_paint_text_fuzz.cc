// Paints arbitrary bytes as the content stream of a page whose resources
// hold fonts: /F a TrueType font and /C a CFF font whose programs are the
// bytes after the first "\n%%font\n" of the input (when there is one), /T3
// a Type 3 font whose glyphs fill, stroke, show text in /F and show
// themselves (b two copies of itself), and an annotation with an
// appearance that shows text. The page and its annotation are painted into
// a small RGB bitmap, then the page's content bounds are found.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_page.h"
#include "pdf/paint/annotation_painter.h"
#include "pdf/paint/page_painter.h"
#include "pdf/paint/paint_caches.h"

namespace {

using quorrin::pdf::fuzz::streamObject;

constexpr std::string_view kFontMark = "\n%%font\n";

std::string pageFile(std::string_view input) {
  const auto [content, program] = quorrin::pdf::fuzz::splitAtMark(input, kFontMark);
  std::string widths;
  for (int code = 32; code < 127; ++code) widths += " 500";
  return quorrin::pdf::fuzz::onePageFile(
      "/MediaBox [0 0 64 64] /Contents 4 0 R /Annots [12 0 R] /Resources << /Font << /F 5 0 R /C 6 0 R /T3 7 0 R "
      ">> >>",
      {
          streamObject("", std::string(content)),
          "<< /Type /Font /Subtype /TrueType /BaseFont /F /FirstChar 32 /LastChar 126 /Widths [" + widths +
              "] /FontDescriptor 8 0 R >>",
          "<< /Type /Font /Subtype /Type1 /BaseFont /C /FirstChar 32 /LastChar 126 /Widths [" + widths +
              "] /FontDescriptor 9 0 R >>",
          "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
          "/CharProcs << /a 10 0 R /b 11 0 R >> /Encoding << /Differences [97 /a /b] >> /FirstChar 97 /LastChar 98 "
          "/Widths [1000 600] /Resources << /Font << /F 5 0 R /T3 7 0 R >> >> >>",
          "<< /Type /FontDescriptor /FontName /F /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 "
          "/Descent -200 /CapHeight 700 /StemV 80 /FontFile2 13 0 R >>",
          "<< /Type /FontDescriptor /FontName /C /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 "
          "/Descent -200 /CapHeight 700 /StemV 80 /FontFile3 14 0 R >>",
          streamObject("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f 2 Tr BT /F 500 Tf (ab) Tj ET"),
          streamObject("", "600 0 d0 BT /T3 1 Tf (bb) Tj ET 0 0 m 500 500 l S"),
          "<< /Subtype /FreeText /Rect [5 5 40 30] /F 24 /AP << /N 15 0 R >> >>",
          streamObject("", std::string(program)),
          streamObject("/Subtype /Type1C", std::string(program)),
          streamObject("/Subtype /Form /BBox [0 0 20 10] /Resources << /Font << /F 5 0 R /T3 7 0 R >> >>",
                       "BT /F 8 Tf 1 2 Td 7 Tr (Hi) Tj ET 0 0 20 10 re f BT /T3 6 Tf (ab) Tj ET"),
      });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorrin::pdf;
  fuzz::withPageFile(data, size, pageFile, [](store::Store& store) {
    std::vector<uint8_t> pixels(64 * 64 * 3, 255);
    const quorrin::imaging::PageTarget target{pixels.data(), 64 * 3, 64, 64, 3, {0, 1, 2}, false};
    const quorrin::imaging::Matrix device{1, 0, 0, -1, 0, 64};
    render::PaintCaches caches(store.context());
    const store::Dictionary page = store.pages().pageDictionary(0);
    render::drawPageContent(store, page, device, target, &caches);
    render::drawPageAnnotations(store, page, device, quorrin::imaging::Matrix{2, 0, 0, -2, 0, 128}, target, caches);
    render::pageContentBounds(store, 0, caches);
  });
  return 0;
}
