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

// An element's attributes.
std::string attributes(Reader& in) {
  return layout_fuzz::attributes(in, kProperties, 5, [](Reader& in) {
    return layout_fuzz::pickValue(in, kValues, 200, "0123456789 .-e%,", 12);
  });
}

// The text's content: runs of words and tspans.
std::string content(Reader& in, size_t* budget) {
  auto text = [](Reader& in) {
    std::string words;
    for (int n = 1 + in.next() % 4; n > 0; --n) words += kWords[in.next() % std::size(kWords)];
    return words;
  };
  auto element = [](Reader& in, const auto& inner) {
    const std::string open = "<svg:tspan" + attributes(in) + ">";
    return open + inner() + "</svg:tspan>";
  };
  return layout_fuzz::mixedContent(in, 0, budget, text, element);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  size_t budget = 200;
  const std::string text = "<svg:text" + attributes(in) + ">" + content(in, &budget) + "</svg:text>";
  layout_fuzz::ElementLayout set(
      "<atf:root xmlns:atf='http://ns.trelvik.com/2004/atf' xmlns:svg='http://www.w3.org/2000/svg'>" + text +
          "</atf:root>",
      true, -1);
  if (!set.ready()) return 0;
  set.context->areas().openContainerArea(xda::nameIdOf(xda::kRvtGroup), 0, 0);
  set.context->pushElement(set.element, 0);
  layout::FlowProcessor flow(*set.context);
  flow.inlineSize = layout::FlowProcessor::kUnbounded;
  flow.runInline();
  return 0;
}
