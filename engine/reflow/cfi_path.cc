/*
 * Translates between EPUB CFI paths and reflow locations. Paths are walked in the source tree,
 * whereas locations lie in the expanded tree, so each direction crosses over through the
 * processor: reading does so after its last step, writing before its first. Text offsets are
 * converted between UTF-16 units and UTF-8 bytes on the way.
 */
#include "reflow/cfi_path.h"

#include <algorithm>
#include <string>

#include "dom/dom.h"
#include "dom/traversal.h"
#include "dom/xpath/expression_builders.h"
#include "expansion/document_processor.h"
#include "foundation/string.h"
#include "foundation/utf.h"
#include "reflow/reflow_location.h"
#include "reflow/text_nodes.h"

namespace pxf {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads decimal digits at *at; false when there are none. Values beyond
// 2^31 are kept at 2^31 (no such child or offset exists).
bool readNumber(const std::string& path, size_t* at, int64_t* value) {
  if (*at >= path.size() || !isDigit(path[*at])) return false;
  int64_t result = 0;
  for (; *at < path.size() && isDigit(path[*at]); ++*at) {
    // Limiting the value after each digit keeps the next multiplication well inside 64 bits,
    // however long the number is.
    result = std::min<int64_t>(result * 10 + (path[*at] - '0'), int64_t(1) << 31);
  }
  *value = result;
  return true;
}

// The path with its assertions "[...]" cut out; false when a "]" is
// missing or comes first.
bool withoutAssertions(std::string* path) {
  for (size_t open = path->find('['); open != std::string::npos; open = path->find('[')) {
    const size_t close = path->find(']');
    if (close == std::string::npos || close < open) return false;
    // Turns "/4[body]/2" into "/4/2". A "]" left over without a "[" stays in the path, where the
    // step parser then refuses it.
    path->erase(open, close - open + 1);
  }
  return true;
}

// Moves node by one step n (at least 1); false when there is no such node.
bool takeStep(mdom::Node* node, int64_t n) {
  mdom::Node next = *node;
  if (n == 1) {
    next.traversal()->moveToChild(next, 0, false);
  } else {
    // Element children are indexed from 0: steps 4 and 5 both find index 1, the second element,
    // and 5 then moves on to its next sibling. The largest number readNumber gives, 2^31, still
    // fits an int after the halving.
    next.traversal()->moveToChild(next, static_cast<int>((n - 2) / 2), true);
    if (!next.isNull() && n % 2 == 1) next.traversal()->moveToSibling(next, 1, false);
  }
  if (next.isNull()) return false;
  *node = next;
  return true;
}

}  // namespace

ReflowLocation* locationFromCFIPath(LocationHost* host, const dp::String& path) {
  xda::Processor* processor = host->processor();
  if (path.isNull() || processor == nullptr || processor->sourceDOM() == nullptr) return nullptr;
  mdom::Node node;
  processor->sourceDOM()->getRootNode(&node);
  // Steps count from the root element, so the walk starts there and "/4" is its second element
  // child.
  node.traversal()->moveToChild(node, 0, true);
  if (node.isNull()) return nullptr;
  size_t length = 0;
  const char* bytes = path.data(&length);
  std::string steps(bytes, length);
  // Assertions go before any parsing, so that a "/" or ":" inside an id is not taken for a step or
  // an offset.
  if (!withoutAssertions(&steps) || steps.empty()) return nullptr;
  size_t at = 0;
  int64_t units = 0;
  while (at < steps.size() && steps[at] == '/') {
    ++at;
    int64_t n = 0;
    if (!readNumber(steps, &at, &n) || n < 1 || !takeStep(&node, n)) return nullptr;
  }
  if (at < steps.size()) {
    if (steps[at] != ':') return nullptr;
    ++at;
    if (!readNumber(steps, &at, &units)) return nullptr;
  }
  // Anything left after the steps and the offset makes the whole path malformed.
  if (at != steps.size()) return nullptr;
  const mdom::Node expanded = processor->expandedNodeOf(node);
  if (expanded.isNull()) return nullptr;
  int32_t offset = 0;
  if (isTextNode(expanded)) {
    const TextBytes text(expanded);
    offset = static_cast<int32_t>(uft::utf8Advance(text.data(), text.size(), static_cast<size_t>(units)));
  } else {
    // An element has just two positions, 0 and 1, so any larger offset becomes 1.
    offset = units > 0 ? 1 : 0;
  }
  return ReflowLocation::create(host, expanded, offset, kAffinityBefore);
}

dp::String cfiPathOfLocation(const ReflowLocation& location) {
  const dp::String empty("");
  // A location detached from its document has neither node nor host.
  if (location.node().isNull() || location.host() == nullptr) return empty;
  xda::Processor* processor = location.host()->processor();
  if (processor == nullptr) return empty;
  mdom::Node node = processor->sourceNodeOf(location.node());
  if (node.isNull()) return empty;
  // Built before the climb, which moves node up to the root element. Offset 0 gets no suffix, and
  // reading a path without one gives 0 again.
  std::string suffix;
  if (location.offset() > 0) {
    int64_t units = location.offset();
    if (isTextNode(node)) {
      const TextBytes text(node);
      units = static_cast<int64_t>(
          uft::utf16LengthOfUTF8(text.data(), std::min<size_t>(static_cast<size_t>(location.offset()), text.size())));
    }
    suffix = ":" + std::to_string(units);
  }
  std::string path;
  for (;;) {
    mdom::Node parent = node;
    parent.traversal()->moveToParent(parent);
    if (parent.isNull()) return empty;
    // node is now the root element, which contributes no step because reading starts from it.
    if (mdom::nodeKind(parent.traversal()->nodeType(parent)) == mdom::kDocumentNode) break;
    int elements = 0;
    if (!parent.traversal()->childPosition(parent, node, &elements, nullptr)) return empty;
    // The reverse of takeStep: the second element child gives "/4", the text after it "/5".
    std::string step = "/" + std::to_string(2 * elements + (isTextNode(node) ? 1 : 0));
    if (!isTextNode(node)) {
      const uft::Value id = xpath::idTextOf(node);
      if (id.isString() && uft::String::length(id) > 0) {
        step += "[" + std::string(uft::String::data(id), uft::String::length(id)) + "]";
      }
    }
    // The climb meets the innermost step first, so each outer one is put in front.
    path = step + path;
    node = parent;
  }
  // A position in the root element itself has no path.
  if (path.empty()) return empty;
  path += suffix;
  return dp::String::fromBytes(path.data(), path.size());
}

dpdoc::Location* DocumentCFIPaths::locationFromCFIPath(const dp::String& path) {
  // The qualification is needed: inside the class the plain name would find this method instead of
  // the free function.
  return pxf::locationFromCFIPath(m_host, path);
}

}  // namespace pxf
