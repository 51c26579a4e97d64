// SVG text with explicit character positions laid out on its line. The
// bytes build an svg:text with nested tspans and text, each element with
// x, y, dx, dy and rotate lists (typical values, or bytes of the input) and
// the text attributes the inline processor reads; the text is laid out
// through the word-based engine (the library's own faces). Layout must stay
// sound and end.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_reader.h"
#include "layout/area_tree_node.h"
#include "layout/flow_processor.h"
#include "layout_set_up.h"
#include "vocabulary/known_name_table.h"

namespace {

const char* const kProperties[] = {
    "x", "y", "dx", "dy", "rotate", "xml:space", "text-anchor", "font-size", "text-decoration"};
const char* const kValues[] = {"0",   "10 20 30",  "-5",   "1 2 3 4 5 6 7 8 9", "1e30",    "-1e30",
                               "nan", "50%",       "2em",  "preserve",          "default", "middle",
                               "end", "underline", "12px", "0 0 0 0 0 0 0"};
const char* const kWords[] = {
    "a", "XX", " ", "  ", "\n", "\t", "word", "\xd7\x90\xd7\x91", "\xe3\x81\x82", "\xf0\x9f\x98\x80", "\xc2\xad"};

using layout_fuzz::Reader;

// An element's attributes, each at most once.
std::string attributes(Reader& in) {
  std::string xml;
  uint32_t used = 0;
  for (int n = in.next() % 5; n > 0; --n) {
    const size_t k = in.next() % std::size(kProperties);
    if ((used & (1u << k)) != 0) continue;
    used |= 1u << k;
    xml += std::string(" ") + kProperties[k] + "='" + layout_fuzz::pickValue(in, kValues, 200, "0123456789 .-e%,", 12) +
           "'";
  }
  return xml;
}

std::string content(Reader& in, int depth, size_t* budget) {
  std::string xml;
  while (in.more() && *budget > 0) {
    --*budget;
    const uint8_t op = in.next() % 4;
    if (op == 0 && depth > 0) break;
    if (op == 1 || depth >= 6) {
      for (int n = 1 + in.next() % 4; n > 0; --n) xml += kWords[in.next() % std::size(kWords)];
      continue;
    }
    xml += "<svg:tspan" + attributes(in) + ">" + content(in, depth + 1, budget) + "</svg:tspan>";
  }
  return xml;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  size_t budget = 200;
  const std::string text = "<svg:text" + attributes(in) + ">" + content(in, 0, &budget) + "</svg:text>";
  layout_fuzz::ElementLayout set(
      "<atf:root xmlns:atf='http://ns.trelvik.com/2004/atf' xmlns:svg='http://www.w3.org/2000/svg'>" + text +
          "</atf:root>",
      true, -1);
  if (!set.ready()) return 0;
  set.context->openContainerArea(xda::nameIdOf(xda::kRvtGroup), 0, 0);
  set.context->pushElement(set.element, 0);
  layout::FlowProcessor flow(set.context.get(), false);
  flow.inlineSize = layout::FlowProcessor::kUnbounded;
  flow.runInline();
  return 0;
}
