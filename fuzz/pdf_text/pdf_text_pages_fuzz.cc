// Collects the page text of arbitrary bytes run as the content stream of a
// page whose resources hold /T, a Type 3 font whose ToUnicode CMap is the
// bytes after the first "\n%%cmap\n" of the input (when there is one), /H
// a font without a program, and /X a form that shows text in both and
// shows itself; a link annotation and a widget lie over the page.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "../pdf_paint/fuzz_page.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/paint/program_cache.h"
#include "pdf/text/page_text_consumer.h"

namespace {

using quorrin::pdf::fuzz::streamObject;

constexpr std::string_view kCMapMark = "\n%%cmap\n";

std::string pageFile(std::string_view input) {
  const auto [content, cmap] = quorrin::pdf::fuzz::splitAtMark(input, kCMapMark);
  std::string widths;
  for (int code = 0; code < 256; ++code) widths += " 500";
  return quorrin::pdf::fuzz::onePageFile(
      "/MediaBox [0 0 200 200] /Annots [10 0 R 11 0 R] /Contents 4 0 R /Resources << /Font << /T 5 0 R /H 6 0 R "
      ">> /XObject << /X 7 0 R >> >>",
      {
          streamObject("", std::string(content)),
          "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 700] /FontMatrix [0.001 0 0 0.001 0 0] "
          "/CharProcs << /g 8 0 R >> /Encoding << /Differences [0 /g 97 /a /b /fi] >> /FirstChar 0 /LastChar 255 "
          "/Widths [" +
              widths + "] /ToUnicode 9 0 R >>",
          "<< /Type /Font /Subtype /Type1 /BaseFont /NoSuchFont >>",
          streamObject(
              "/Subtype /Form /BBox [0 0 50 50] /Matrix [0 1 -1 0 100 20] /Resources << /Font << /T 5 0 R /H 6 0 R "
              ">> /XObject << /X 7 0 R >> >>",
              "BT /T 9 Tf 1 2 Td (form-) Tj 0 -10 Td [(text) -400 (ab)] TJ /H 5 Tf (h) Tj ET /X Do"),
          streamObject("", "500 0 0 0 500 700 d1 0 0 500 700 re f"),
          streamObject("", std::string(cmap)),
          "<< /Subtype /Link /Rect [0 0 120 120] >>",
          "<< /Subtype /Widget /Rect [10 10 20 20] >>",
      });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorrin::pdf;
  fuzz::withPageFile(data, size, pageFile, [](store::Store& store) {
    text::FontCache fonts(store.context());
    render::ProgramCache programs(store.context());
    const text::PageLines lines = text::extractPageLines(store, store.pages().pageDictionary(0), fonts, programs);
    (void)lines.utf8();
  });
  return 0;
}
