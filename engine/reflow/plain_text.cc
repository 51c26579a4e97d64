#include "reflow/plain_text.h"

#include <algorithm>
#include <string>

#include "dom/traversal.h"
#include "expansion/expander_dom.h"
#include "expansion/processor.h"
#include "reflow/content_walk.h"
#include "reflow/reflow_location.h"
#include "reflow/text_nodes.h"

namespace pxf {

namespace {

// Appends bytes [from, to) of a text node, clamped to its length.
void appendText(std::string* out, const mdom::Node& node, int32_t from, int32_t to) {
  const TextBytes text(node);
  const size_t size = text.size();
  const size_t first = std::min<size_t>(from < 0 ? 0 : static_cast<size_t>(from), size);
  const size_t last = to < 0 ? size : std::min<size_t>(static_cast<size_t>(to), size);
  if (last > first) out->append(text.data() + first, last - first);
}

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
  if (first == last && !toDocumentEnd) {
    if (!isTextNode(first)) return dp::String();
    std::string text;
    appendText(&text, first, start->offset(), end->offset());
    if (text.size() > kMaxPlainTextBytes) return dp::String();
    return dp::String::fromBytes(text.data(), text.size());
  }
  std::string text;
  if (isTextNode(first)) appendText(&text, first, start->offset(), -1);
  ContentWalk walk(root, first, true, !isTextNode(first) && start->offset() == 0);
  bool reached = false;
  while (walk.next()) {
    const mdom::Node& node = walk.node();
    if (node == last) {
      if (isTextNode(node)) appendText(&text, node, 0, end->offset());
      reached = true;
      break;
    }
    if (isTextNode(node)) appendText(&text, node, 0, -1);
    if (text.size() > kMaxPlainTextBytes) return dp::String();
  }
  if ((!reached && !toDocumentEnd) || text.size() > kMaxPlainTextBytes) return dp::String();
  return dp::String::fromBytes(text.data(), text.size());
}

}  // namespace pxf
