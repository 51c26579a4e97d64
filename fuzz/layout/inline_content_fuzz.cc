// Inline content laid out into lines. The bytes build blocks of text, inline
// elements, line breaks, inline containers and floats with declarations
// drawn from what inline layout reads (typical values, or bytes of the
// input); the blocks are laid out through the quality engine (the library's
// own faces) into regions of a width and height the input chooses, each
// full region carried into the next. Layout must stay sound and end.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_reader.h"
#include "layout/area_tree_node.h"
#include "layout/flow_processor.h"
#include "layout_set_up.h"
#include "vocabulary/known_name_table.h"

namespace {

// Turns input bytes into a small markup document and lays its flow out region by region. The entry
// point reads the width and height first, then content() draws elements, attributes and words from
// the tables below, all through one shared Reader, so the order of the reads decides what a given
// input means. ElementLayout parses the text, and a FlowProcessor runs over it, moving to a cloned
// context for each further region.
const char* const kElements[] = {"inline", "inline", "br", "inline-container", "float-container",
                                 "page-number", "block"};
// At most 32 names fit, since attributes() marks the used ones in a 32-bit word and asserts the
// limit at compile time.
const char* const kProperties[] = {"white-space",
                                   "text-align",
                                   "padding",
                                   "padding-left",
                                   "margin",
                                   "margin-right",
                                   "text-indent",
                                   "font-size",
                                   "line-height",
                                   "vertical-align",
                                   "width",
                                   "height",
                                   "float",
                                   "clear",
                                   "xml:lang",
                                   "line-increment",
                                   "widows",
                                   "orphans",
                                   "page-break-inside",
                                   "text-combine-upright",
                                   "text-decoration",
                                   "border",
                                   "display"};
// Values are not matched to properties, so a width of "he" can come up. They are written unescaped
// between single quotes, so an entry with a quote, ampersand or less-than sign could break the
// document.
const char* const kValues[] = {"pre",
                               "nowrap",
                               "pre-wrap",
                               "pre-line",
                               "normal",
                               "center",
                               "right",
                               "justify",
                               "10px",
                               "0 12px",
                               "-5px",
                               "2em",
                               "50%",
                               "0",
                               "auto",
                               "middle",
                               "top",
                               "text-bottom",
                               "left",
                               "both",
                               "he",
                               "ja",
                               "24px",
                               "1e30px",
                               "-1e30px",
                               "avoid",
                               "3",
                               "all",
                               "underline",
                               "overline line-through",
                               "2px solid",
                               "annotation-ruby",
                               "annotation-ruby-base",
                               "annotation-ruby-text",
                               "annotation-ruby-parenthesis"};
// These go into the document unescaped as well, so entries must hold no markup characters.
const char* const kWords[] = {"a", "XX", "word", "  ", "\n", "\t", "longerword", "\xd7\x90\xd7\x91",
                              "\xe3\x81\x82\xe3\x81\x84", " x ", "\xc2\xad", "-"};

using layout_fuzz::Reader;

std::string value(Reader& in) {
  // First bytes below 220 pick a table entry by remainder: 45 gives 45 % 35 = 10, the value -5px.
  // Higher ones build 0 to 9 characters from the given set.
  return layout_fuzz::pickValue(in, kValues, 220, "abcdefghijklmnopqrstuvwxyz0123456789 .%-", 10);
}

std::string text(Reader& in) {
  std::string out;
  for (int n = 1 + in.next() % 6; n > 0; --n) out += kWords[in.next() % std::size(kWords)];
  return out;
}

// The content of a block: text and inline elements.
std::string content(Reader& in, size_t* budget) {
  auto element = [](Reader& in, const auto& inner) {
    const std::string name = std::string("atf:") + kElements[in.next() % std::size(kElements)];
    // Made in its own statement so that the attribute bytes are read before those of the inner
    // content.
    const std::string open = "<" + name + layout_fuzz::attributes(in, kProperties, 4, value) + ">";
    return open + inner() + "</" + name + ">";
  };
  return layout_fuzz::mixedContent(in, 0, budget, text, element);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const float width = float(in.next() % 200);
  // The third byte is read only when the second is 128 or more, giving heights of 1 to 150.
  const float height = in.next() < 128 ? layout::FlowProcessor::kUnbounded : float(1 + in.next() % 150);
  // One allowance of 300 steps, shared by all blocks and nesting levels, bounds the document.
  size_t budget = 300;
  std::string blocks;
  for (int n = 1 + in.next() % 3; n > 0 && in.more(); --n) {
    blocks += "<atf:block font-size='16px'>" + content(in, &budget) + "</atf:block>";
  }
  layout_fuzz::ElementLayout set(
      "<atf:root xmlns:atf='http://ns.trelvik.com/2004/atf'><atf:flow>" + blocks + "</atf:flow></atf:root>", false, 0);
  if (!set.ready()) return 0;
  layout::LayoutContext& context = *set.context;
  const uft::Value pageSet =
      layout::valueOf(context.areas().openArea(xda::nameIdOf(xda::kRvtPageset), 0, 0, -1, layout::kContainerArea));
  // The ElementLayout constructor has already pushed the root, so the flow element goes on top of
  // it.
  context.pushElement(set.element, 0);
  layout::FlowProcessor flow(context);
  flow.writingMode = uft::atoms::k_horizontal_tb;
  flow.inlineSize = width;
  flow.maxBlockPosition = height;
  flow.startBlock();
  // A true result from run() ends the loop; otherwise the region count does, after at most 40
  // runs.
  for (int32_t region = 1; !flow.run() && region < 40; ++region) {
    // Copied from the first context, not the previous region's, then cut back to one element and
    // cleared of areas from 1 up before the new box area is opened.
    std::unique_ptr<layout::LayoutContext> next = context.clone();
    while (next->elements().depth() > 1) next->popElement();
    next->areas().clearAreasFrom(1);
    next->areas().openBoxArea(0, 1, region);
    flow.inlineSize = width;
    flow.pageNumber = region + 1;
    flow.newRegion(*next);
    flow.lastLineArea = uft::Value();
  }
  return 0;
}
