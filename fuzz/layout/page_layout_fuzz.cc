// A chapter laid out into pages. The bytes build a page master (page
// height, columns) and a tree of blocks and inline runs with box, break
// and text declarations drawn from what the block processor reads (typical
// values, or bytes of the input), with words as text; the paginator then
// makes its pages. Layout must end, and every letter of the chapter must
// stand on the pages once, in order.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../../tests/layout/area_walk.h"
#include "fuzz_reader.h"
#include "layout_set_up.h"

namespace {

const char* const kProperties[] = {"margin",
                                   "margin-top",
                                   "margin-bottom",
                                   "margin-left",
                                   "margin-right",
                                   "padding",
                                   "padding-top",
                                   "padding-bottom",
                                   "border",
                                   "border-top",
                                   "border-bottom-width",
                                   "border-style",
                                   "width",
                                   "height",
                                   "min-width",
                                   "max-width",
                                   "min-height",
                                   "page-break-before",
                                   "page-break-after",
                                   "page-break-inside",
                                   "clear",
                                   "overflow",
                                   "text-indent",
                                   "white-space",
                                   "text-align",
                                   "font-size",
                                   "line-height",
                                   "widows",
                                   "orphans",
                                   "line-increment",
                                   "text-decoration",
                                   "background-color"};
const char* const kValues[] = {
    "0",        "-7px",   "10px 20px",     "auto",    "0 auto",  "1px solid", "3px dashed red", "50%",
    "1.5em",    "200px",  "shrink-to-fit", "always",  "avoid",   "left",      "right",          "both",
    "fit",      "hidden", "pre",           "nowrap",  "justify", "center",    "12px",           "1.5",
    "1",        "3",      "1e30px",        "-1e30px", "nan",     "inherit",   "none",           "thick",
    "underline", "9px double blue", "2px groove", "4px dotted"};

using layout_fuzz::Reader;

std::string value(Reader& in) {
  return layout_fuzz::pickValue(in, kValues, 220, "abcdefghijklmnopqrstuvwxyz0123456789 .%-", 10);
}

// Appends an element of the chapter and its content; the letters of its
// text go to letters as well.
void element(Reader& in, int depth, std::string& xml, std::string& letters) {
  const bool inlineElement = depth > 0 && in.next() % 4 == 0;
  const char* name = inlineElement ? "atf:inline" : "atf:block";
  xml += std::string("<") + name + layout_fuzz::attributes(in, kProperties, 5, value) + ">";
  for (int n = in.next() % 5; n > 0 && in.more(); --n) {
    const uint8_t what = in.next();
    if (what < 96 && depth < 12 && !inlineElement) {
      element(in, depth + 1, xml, letters);
    } else {
      for (int w = what % 6 + 1; w > 0; --w) {
        const std::string word(in.next() % 9 + 1, static_cast<char>('a' + in.next() % 26));
        xml += word + " ";
        letters += word;
      }
    }
  }
  xml += std::string("</") + name + ">";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const int height = 20 + in.next() * 4;
  const int columns = in.next() % 3 + 1;
  std::string chapter;
  std::string letters;
  while (in.more() && chapter.size() < 20000) element(in, 0, chapter, letters);
  layout_fuzz::PagedChapter paged(height, " column-count='" + std::to_string(columns) + "' column-gap='10px'", chapter);
  if (!paged.started()) return 0;
  layout::AreaTreeNode* sequence = paged.context.areas().areaAt(paged.context.elements().depth());
  mdom::Node sequenceNode = paged.context.elements().top().node;
  // Every page holds something of the chapter or ends it, so the pages
  // are bounded by its size; a layout that runs past them is stuck.
  const int32_t most = static_cast<int32_t>(chapter.size()) + 2;
  if (paged.paginator->layoutPages(most) != 1) std::abort();
  std::string shown;
  for (int32_t i = 0; i < layout::childCount(sequence); ++i) {
    layout::test::AreaWalk walk;
    walk.sourceRoot = sequenceNode;
    walk.walk(layout::childAt(sequence, i), 0, 0, false);
    for (const std::string& text : walk.texts) {
      for (char c : text) {
        if (c != ' ' && c != '\n') shown.push_back(c);
      }
    }
  }
  if (shown != letters) std::abort();
  return 0;
}
