// Tables laid out into pages. The bytes build a page master and a chapter
// of tables in the layout vocabulary that XHTML tables become (table
// blocks, column declarations with repeats, header, body and footer
// groups, rows, cells with row and column spans, nested tables, stray
// blocks and text), with table and box declarations drawn from what the
// table processor reads (typical values, hostile sizes, or bytes of the
// input); the paginator then makes its pages. Layout must end, within a
// number of pages bounded by the chapter.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_reader.h"
#include "layout_set_up.h"

namespace {

const char* const kTableProperties[] = {"border-collapse", "border-spacing",   "table-layout", "border",
                                        "rules",           "cellpadding",      "width",        "height",
                                        "border-top",      "page-break-inside"};
const char* const kCellProperties[] = {"number-columns-spanned",
                                       "number-rows-spanned",
                                       "padding",
                                       "border",
                                       "border-left",
                                       "vertical-align",
                                       "empty-cells",
                                       "height",
                                       "page-break-before",
                                       "table-cell-align"};
const char* const kValues[] = {"0",          "1",          "2",      "3",         "1000",           "65534",
                               "65535",      "2000000000", "-4",     "collapse",  "separate",       "fixed",
                               "auto",       "2px",        "0 3px",  "1px solid", "4px double red", "3px hidden",
                               "2px dotted", "none",       "rows",   "cols",      "groups",         "hide",
                               "show",       "top",        "bottom", "middle",    "center",         "baseline",
                               "right",      "50%",        "100%",   "1e30px",    "always",         "avoid",
                               "200px"};

using layout_fuzz::Reader;

std::string value(Reader& in) { return layout_fuzz::pickValue(in, kValues, 220, "0123456789 .%-px", 8); }

template <size_t N>
std::string attributes(Reader& in, const char* const (&names)[N]) {
  return layout_fuzz::attributes(in, names, 4, value);
}

void words(Reader& in, std::string& xml) {
  for (int w = in.next() % 4; w > 0; --w)
    xml += std::string(in.next() % 7 + 1, static_cast<char>('a' + in.next() % 26)) + " ";
}

void table(Reader& in, int depth, std::string& xml);

void cell(Reader& in, int depth, std::string& xml) {
  const uint8_t kind = in.next();
  const char* name = kind < 200 ? "atf:table-cell" : kind < 230 ? "atf:block" : "atf:inline";
  xml += std::string("<") + name + attributes(in, kCellProperties) + ">";
  if (in.next() < 24 && depth < 3) {
    table(in, depth + 1, xml);
  } else {
    words(in, xml);
  }
  xml += std::string("</") + name + ">";
}

void rows(Reader& in, int depth, std::string& xml) {
  for (int r = in.next() % 6; r > 0 && in.more(); --r) {
    const uint8_t kind = in.next();
    if (kind < 200) {
      xml += "<atf:table-row>";
      for (int c = in.next() % 5; c > 0 && in.more(); --c) cell(in, depth, xml);
      // A row in a row is skipped with its content.
      if (kind < 8) rows(in, depth, xml);
      xml += "</atf:table-row>";
    } else if (kind < 230) {
      cell(in, depth, xml);
    } else {
      words(in, xml);
    }
  }
}

void table(Reader& in, int depth, std::string& xml) {
  const bool anonymous = in.next() < 32;
  if (!anonymous) xml += "<atf:table-block" + attributes(in, kTableProperties) + ">";
  for (int c = in.next() % 3; c > 0; --c) {
    xml += "<atf:table-column number-columns-repeated='" + value(in) + "' column-width='" + value(in) + "'/>";
  }
  static const char* const kGroups[] = {"atf:table-header", "atf:table-body", "atf:table-footer"};
  for (int g = in.next() % 3 + 1; g > 0 && in.more(); --g) {
    const uint8_t kind = in.next();
    if (kind < 128) {
      rows(in, depth, xml);
    } else {
      const char* group = kGroups[kind % 3];
      xml += std::string("<") + group + ">";
      rows(in, depth, xml);
      xml += std::string("</") + group + ">";
    }
  }
  if (!anonymous) xml += "</atf:table-block>";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const int height = 20 + in.next() * 4;
  std::string chapter;
  while (in.more() && chapter.size() < 20000) {
    chapter += "<atf:block>";
    if (in.next() < 64) words(in, chapter);
    table(in, 0, chapter);
    chapter += "</atf:block>";
  }
  layout_fuzz::PagedChapter paged(height, "", chapter);
  if (!paged.started()) return 0;
  // Every page holds something of the chapter or ends it, so the pages
  // are bounded by its size; a layout that runs past them is stuck.
  const int32_t most = static_cast<int32_t>(chapter.size()) + 2;
  if (paged.paginator->layoutPages(most) != 1) std::abort();
  return 0;
}
