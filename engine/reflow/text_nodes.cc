/*
 * Answers questions about tree nodes from their type and from their computed display and
 * visibility, read through the node's traversal. Element names are compared as ids and style
 * keywords as atoms, with most of these tables built on first use and kept. Text bytes are
 * borrowed from the tree where it offers them and otherwise held as a string.
 */
#include "reflow/text_nodes.h"

#include <algorithm>
#include <array>

#include "dom/traversal.h"
#include "foundation/string.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/known_name_table.h"

namespace pxf {

namespace {

constexpr std::array<uint32_t, 10> kNonContentNames = {
    xda::kXhtmlHead,  xda::kXhtmlTitle, xda::kXhtmlRt,     xda::kXhtmlRp,   xda::kXhtmlScript,
    xda::kXhtmlStyle, xda::kSvgTitle,   xda::kSvgMetadata, xda::kSvgScript, xda::kSvgStyle,
};

// The display keywords of block boxes (block-level and table parts, which
// a reader also lays out apart from the text around them).
bool displaysAsBlock(const mdom::Node& element) {
  static const std::array<uft::Value, 9> kBlockDisplays = {
      uft::String::atomFromCString("block"),
      uft::String::atomFromCString("list-item"),
      uft::String::atomFromCString("table"),
      uft::String::atomFromCString("table-row-group"),
      uft::String::atomFromCString("table-header-group"),
      uft::String::atomFromCString("table-footer-group"),
      uft::String::atomFromCString("table-row"),
      uft::String::atomFromCString("table-cell"),
      uft::String::atomFromCString("table-caption"),
  };
  // A display that does not come back as a string counts as no block.
  uft::Value display;
  element.traversal()->getAttribute(&display, element, xda::attributeConfig(xda::kDisplayOrdinal));
  return display.isString() && std::find(kBlockDisplays.begin(), kBlockDisplays.end(), display) != kBlockDisplays.end();
}

}  // namespace

bool isTextNode(const mdom::Node& node) {
  if (node.isNull()) return false;
  // For an element, nodeType() also tells its name, so it is reduced to a kind before comparing.
  const int kind = mdom::nodeKind(node.traversal()->nodeType(node));
  return kind == mdom::kTextNode || kind == mdom::kCDATASectionNode || kind == mdom::kEntityReferenceNode;
}

TextBytes::TextBytes(const mdom::Node& node) {
  if (node.isNull()) return;
  const char* data = nullptr;
  size_t size = 0;
  // Borrowed bytes leave m_held null, which is how value() later knows that it has to make a
  // string.
  if (node.traversal()->textBytes(node, &data, &size) && data != nullptr) {
    m_data = data;
    m_size = size;
    return;
  }
  node.traversal()->textValue(&m_held, node, 0, -1);
  // Without a string the initializers stand: empty text of size 0, as for a null node.
  if (!m_held.isString()) return;
  m_data = uft::String::data(m_held);
  m_size = uft::String::length(m_held);
}

uft::Value TextBytes::value() const { return m_held.isString() ? m_held : uft::String::fromBytes(m_data, m_size); }

size_t textByteLength(const mdom::Node& node) { return TextBytes(node).size(); }

bool isNonContent(const mdom::Node& element) {
  if (element.isNull()) return false;
  const auto id = static_cast<uint32_t>(element.traversal()->nodeType(element));
  if (mdom::nodeKind(static_cast<int>(id)) != mdom::kElementNode) return false;
  // Names come first, so that a script or style element is settled without a look at its styling.
  for (const uint32_t name : kNonContentNames) {
    if (id == xda::nameIdOf(name)) return true;
  }
  static const uft::Value none = uft::String::atomFromCString("none");
  static const uft::Value hidden = uft::String::atomFromCString("hidden");
  // Both values in one read: the styling of the element is looked up once.
  static const std::array<uft::Value, 2> keys = {xda::attributeConfig(xda::kDisplayOrdinal),
                                                 xda::attributeConfig(xda::kVisibilityOrdinal)};
  std::array<uft::Value, 2> values;
  element.traversal()->getAttributes(values.data(), element, keys.data(), keys.size());
  // Only the element's own values are judged. Text deeper inside a "none" element is left out only
  // if the caller skips the whole subtree.
  return values[0] == none || values[1] == hidden;
}

bool isSegmentBreak(const mdom::Node& element) {
  if (element.isNull()) return false;
  // The XHTML blocks whose text a reader takes for a unit of its own:
  // paragraphs, headings, list items and table cells.
  static const std::array<uint32_t, 16> kBreaks = {
      xda::nameIdOf(xda::kXhtmlP),       xda::nameIdOf(xda::kXhtmlDiv),        xda::nameIdOf(xda::kXhtmlH1),
      xda::nameIdOf(xda::kXhtmlH2),      xda::nameIdOf(xda::kXhtmlH3),         xda::nameIdOf(xda::kXhtmlH4),
      xda::nameIdOf(xda::kXhtmlH5),      xda::nameIdOf(xda::kXhtmlH6),         xda::nameIdOf(xda::kXhtmlLi),
      xda::nameIdOf(xda::kXhtmlTd),      xda::nameIdOf(xda::kXhtmlTh),         xda::nameIdOf(xda::kXhtmlCaption),
      xda::nameIdOf(xda::kXhtmlDd),      xda::nameIdOf(xda::kXhtmlDt),         xda::nameIdOf(xda::kXhtmlBlockquote),
      xda::nameIdOf(xda::kXhtmlPre),
  };
  const auto id = static_cast<uint32_t>(element.traversal()->nodeType(element));
  // The name alone decides, so a div displayed inline still breaks a segment although blockOf()
  // would pass over it.
  return std::find(kBreaks.begin(), kBreaks.end(), id) != kBreaks.end();
}

mdom::Node blockOf(const mdom::Node& node) {
  mdom::Node block = node;
  // The climb starts at the parent: for a node that is a block itself, the answer is the block
  // around it.
  for (block.traversal()->moveToParent(block); !block.isNull(); block.traversal()->moveToParent(block)) {
    // Above the outermost element there is no box to find, so the first ancestor of another kind
    // ends the climb.
    if (mdom::nodeKind(block.traversal()->nodeType(block)) != mdom::kElementNode) return mdom::Node();
    if (displaysAsBlock(block)) return block;
  }
  // The loop runs out only on a null node, so this is the null answer.
  return block;
}

}  // namespace pxf
