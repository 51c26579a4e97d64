#include "reflow/plain_text.h"

#include <algorithm>
#include <string>

#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/expander_dom.h"
#include "reflow/content_walk.h"
#include "reflow/reflow_location.h"
#include "reflow/text_nodes.h"

namespace pxf {

namespace {

bool isBlank(const char* bytes, size_t length) {
  return std::all_of(bytes, bytes + length, [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// The text of a walk's text nodes. Texts of two different blocks are parted
// by one line break; white space alone where a block begins or ends (the
// source's indentation between blocks) is read as that break.
class BlockText {
 public:
  // Appends bytes [from, to) of a text node (to -1: its end), clamped.
  void append(const mdom::Node& node, int32_t from, int32_t to) {
    const mdom::Node block = blockOf(node);
    if (m_started && !(block == m_block)) m_break = true;
    m_started = true;
    m_block = block;
    const TextBytes text(node);
    const size_t size = text.size();
    const size_t first = std::min<size_t>(from < 0 ? 0 : static_cast<size_t>(from), size);
    const size_t last = to < 0 ? size : std::min<size_t>(static_cast<size_t>(to), size);
    if (last <= first || (m_break && isBlank(text.data() + first, last - first))) return;
    if (m_break && !m_text.empty()) m_text += '\n';
    m_break = false;
    m_text.append(text.data() + first, last - first);
  }
  [[nodiscard]] size_t size() const { return m_text.size(); }
  [[nodiscard]] dp::String answer() const {
    if (m_text.size() > kMaxPlainTextBytes) return dp::String();
    return dp::String::fromBytes(m_text.data(), m_text.size());
  }

 private:
  std::string m_text;
  mdom::Node m_block;
  bool m_started = false;
  bool m_break = false;
};

}  // namespace

dp::String plainText(ReflowLocation* start, ReflowLocation* end) {
  if (start == nullptr || end == nullptr || start->node().isNull() || start->compareTo(*end) != -1) {
    return dp::String();
  }
  const mdom::Node& first = start->node();
  const mdom::Node& last = end->node();
  mdom::Node root;
  start->host()->processor()->expanderDOM()->getRootNode(&root);
  // The end on the document node is the end of the document, also from the
  // beginning.
  const bool toDocumentEnd = last == root;
  BlockText text;
  if (first == last && !toDocumentEnd) {
    if (!isTextNode(first)) return dp::String();
    text.append(first, start->offset(), end->offset());
    return text.answer();
  }
  if (isTextNode(first)) text.append(first, start->offset(), -1);
  ContentWalk walk(root, first, true, !isTextNode(first) && start->offset() == 0);
  bool reached = false;
  while (walk.next()) {
    const mdom::Node& node = walk.node();
    if (node == last) {
      if (isTextNode(node)) text.append(node, 0, end->offset());
      reached = true;
      break;
    }
    if (isTextNode(node)) text.append(node, 0, -1);
    if (text.size() > kMaxPlainTextBytes) return dp::String();
  }
  if (!reached && !toDocumentEnd) return dp::String();
  return text.answer();
}

}  // namespace pxf
