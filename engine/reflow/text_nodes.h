#pragma once

#include <cstddef>
#include <cstdint>

#include "dom/node.h"
#include "foundation/value.h"

// What the text features of reflow documents ask of the nodes of the
// expanded and source trees: which nodes hold text, their bytes, and which
// elements are no content of the reading text.
namespace pxf {

// Text, CDATA section and entity reference nodes.
[[nodiscard]] bool isTextNode(const mdom::Node& node);

// The UTF-8 bytes of a text node, read in place when the tree can, else held
// in a string of their own. Valid while the tree does not change.
class TextBytes {
 public:
  explicit TextBytes(const mdom::Node& node);
  [[nodiscard]] const char* data() const { return m_data; }
  [[nodiscard]] size_t size() const { return m_size; }
  // The text as a string Value (made when it was read in place).
  [[nodiscard]] uft::Value value() const;

 private:
  const char* m_data = "";
  size_t m_size = 0;
  uft::Value m_held;
};

[[nodiscard]] size_t textByteLength(const mdom::Node& node);

// Elements the reading text leaves out, with everything inside: the head,
// titles, scripts, styles and metadata of the vocabularies, ruby
// annotations, and every element whose computed display is "none" or whose
// computed visibility is "hidden".
[[nodiscard]] bool isNonContent(const mdom::Node& element);
// Elements that end a segment of the content iterator: paragraphs, divs,
// headings, list items, table cells and the other XHTML text blocks.
[[nodiscard]] bool isSegmentBreak(const mdom::Node& element);
// The block that holds a node of the expanded tree: its nearest ancestor
// whose computed display makes a block box (block, list item, table or one
// of its parts); a null node when none does. Text of two different blocks is
// read with a line break between them.
[[nodiscard]] mdom::Node blockOf(const mdom::Node& node);

}  // namespace pxf
