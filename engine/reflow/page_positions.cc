#include "reflow/page_positions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "dom/dom.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "reflow/text_nodes.h"
#include "vocabulary/known_name_table.h"

namespace pxf {

namespace {

uint32_t idOf(const mdom::Node& node) { return static_cast<uint32_t>(node.traversal()->nodeType(node)); }

// An element that stands for one character of text (an image).
bool isCharacterElement(const mdom::Node& node) { return idOf(node) == xda::nameIdOf(xda::kXhtmlImg); }

// Elements whose content is no text of the document.
bool isSkipped(const mdom::Node& node) {
  const uint32_t id = idOf(node);
  return id == xda::nameIdOf(xda::kXhtmlHead) || id == xda::nameIdOf(xda::kXhtmlMeta) ||
         id == xda::nameIdOf(xda::kXhtmlScript) || id == xda::nameIdOf(xda::kXhtmlStyle);
}

// Elements that keep the text offset at their start once the length is
// measured, so that later offsets need not walk back to the document start.
bool isMarker(const mdom::Node& node) {
  const uint32_t id = idOf(node);
  return id == xda::nameIdOf(xda::kXhtmlP) || id == xda::nameIdOf(xda::kXhtmlDiv) ||
         id == xda::nameIdOf(xda::kXhtmlUl) || id == xda::nameIdOf(xda::kXhtmlOl);
}

const uft::Value& startMarkKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

// The node before node in document order (a node's content comes before it
// going backward), not entering skipped elements; null at the beginning.
mdom::Node previousInDocument(const mdom::Node& node) {
  mdom::Node previous = node;
  previous.traversal()->moveToSibling(previous, -1, false);
  if (previous.isNull()) {
    previous = node;
    previous.traversal()->moveToParent(previous);
    return previous;
  }
  while (!isSkipped(previous)) {
    const int children = previous.traversal()->childCount(previous, false);
    if (children <= 0) break;
    previous.traversal()->moveToChild(previous, children - 1, false);
  }
  return previous;
}

// Walks the source document in document order, entering every node and
// leaving out the content of skipped elements.
class SourceWalk {
 public:
  explicit SourceWalk(xda::Processor& processor) { processor.sourceDOM()->getRootNode(&m_root); }

  // Steps to the next node; false at the end of the document.
  bool next() {
    m_flags = m_root.traversal()->step(m_root, &m_node,
                                       (m_flags & ~mdom::kStepSkipChildren) | (m_skip ? mdom::kStepSkipChildren : 0));
    m_flags &= ~mdom::kStepStart;
    if ((m_flags & (mdom::kStepDone | mdom::kStepLost)) != 0 || m_node.isNull()) return false;
    m_skip = isSkipped(m_node);
    return true;
  }
  [[nodiscard]] const mdom::Node& node() const { return m_node; }

 private:
  mdom::Node m_root;
  mdom::Node m_node;
  int m_flags = mdom::kStepStart | mdom::kStepReportEntries;
  bool m_skip = false;
};

// Whether a node of the expanded tree lies in an element the reading text
// leaves out (a ruby annotation, say): no text read between two locations
// reaches a location there.
bool inNonContent(mdom::Node node) {
  for (node.traversal()->moveToParent(node); !node.isNull(); node.traversal()->moveToParent(node)) {
    if (isNonContent(node)) return true;
  }
  return false;
}

}  // namespace

uint32_t PagePositions::documentLength() {
  if (m_measured) return m_documentLength;
  m_measured = true;
  xda::Processor* processor = m_host->processor();
  if (processor == nullptr || processor->sourceDOM() == nullptr) return m_documentLength;
  uint32_t count = 1;
  for (SourceWalk walk(*processor); walk.next();) {
    const mdom::Node& node = walk.node();
    if (isTextNode(node)) {
      count += static_cast<uint32_t>(textByteLength(node));
    } else if (isCharacterElement(node)) {
      ++count;
    } else if (isMarker(node)) {
      node.traversal()->setNodeProperty(node, startMarkKey(), uft::Value::fromInt(static_cast<int32_t>(count)));
    }
  }
  m_documentLength = count;
  return count;
}

uint32_t PagePositions::textOffsetOf(const ReflowLocation& location) {
  xda::Processor* processor = m_host->processor();
  if (location.node().isNull() || processor == nullptr) return 0;
  const mdom::Node own = processor->sourceNodeOf(location.node());
  if (own.isNull()) return 0;
  const uint32_t length = documentLength();
  if (mdom::nodeKind(own.traversal()->nodeType(own)) == mdom::kDocumentNode) {
    return location.offset() == 0 ? 0 : length;
  }
  uint32_t sum = 0;
  if (isTextNode(own)) {
    const auto size = static_cast<int64_t>(textByteLength(own));
    const int64_t b = location.offset();
    // A position at the text's end counts all of it: the offset is where
    // the next text begins, so a range ending there keeps its last letter.
    sum += static_cast<uint32_t>((b < 0 || b > size) ? size : b);
  }
  for (mdom::Node node = previousInDocument(own); !node.isNull(); node = previousInDocument(node)) {
    if (isTextNode(node)) {
      sum += static_cast<uint32_t>(textByteLength(node));
    } else if (isCharacterElement(node)) {
      ++sum;
    } else if (isMarker(node)) {
      uft::Value mark;
      node.traversal()->getNodeProperty(&mark, node, startMarkKey());
      if (mark.isInt()) return sum + static_cast<uint32_t>(mark.asInt());
    }
  }
  return sum + 1;
}

ReflowLocation* PagePositions::locationAtTextOffset(uint32_t offset) {
  xda::Processor* processor = m_host->processor();
  if (offset == 0 || processor == nullptr || processor->sourceDOM() == nullptr) {
    return ReflowLocation::beginning(m_host);
  }
  uint32_t remaining = offset - 1;
  // Once the position is found: the first node from there that the expanded
  // tree shows in the reading text (a text read up to a location inside a
  // ruby annotation would never reach it).
  bool found = false;
  int32_t foundOffset = 0;
  int32_t affinity = kAffinityBefore;
  for (SourceWalk walk(*processor); walk.next();) {
    const mdom::Node& node = walk.node();
    if (!found && isTextNode(node)) {
      const TextBytes text(node);
      if (remaining >= text.size()) {
        remaining -= static_cast<uint32_t>(text.size());
        continue;
      }
      size_t at = remaining;
      while (at > 0 && (static_cast<uint8_t>(text.data()[at]) & 0xC0) == 0x80) --at;
      found = true;
      foundOffset = static_cast<int32_t>(at);
    } else if (!found && isCharacterElement(node)) {
      if (remaining > 0) {
        --remaining;
        continue;
      }
      found = true;
      affinity = kAffinityNone;
    }
    if (!found) continue;
    const mdom::Node expanded = processor->expandedNodeOf(node);
    if (!expanded.isNull() && !inNonContent(expanded)) {
      return ReflowLocation::create(m_host, expanded, foundOffset, affinity);
    }
    foundOffset = 0;
  }
  return ReflowLocation::end(m_host);
}

void PagePositions::setPageNumbering(int32_t firstPageOffset, int32_t pageCount) {
  m_firstPageOffset = firstPageOffset;
  m_pageCount = pageCount;
}

double PagePositions::evenPagePosition(uint32_t offset) {
  const int64_t pages = evenPageCount();
  const int64_t total = int64_t(documentLength()) + 1;
  const int64_t per = (total + pages - 1) / pages;
  const int64_t last = pages - 1;
  const double m = double(offset) / double(per);
  if (double(last) >= m) return m;
  return double(last) + double(int64_t(offset) - last * per) / double(total - last * per);
}

double PagePositions::pagePositionOf(const ReflowLocation& location) {
  return evenPagePosition(textOffsetOf(location));
}

ReflowLocation* PagePositions::locationFromPagePosition(double position) {
  if (!std::isfinite(position)) return nullptr;
  const double whole = std::floor(position);
  const double fraction = position - whole;
  const int64_t pages = evenPageCount();
  const int64_t total = int64_t(documentLength()) + 1;
  const int64_t per = (total + pages - 1) / pages;
  double offset = double(pages - 1) > whole ? position * double(per)
                                            : double(per * (pages - 1)) + double(total - per * (pages - 1)) * fraction;
  offset = std::min(std::max(offset + 0.000000005, 0.0), double(total));
  return locationAtTextOffset(static_cast<uint32_t>(offset));
}

int64_t PagePositions::pageOfPrintedPage(const PageMap& printed) {
  if (!printed.location || printed.location->node().isNull()) return -1;
  const double position = m_host->pagePositionOf(*printed.location.get());
  return std::isfinite(position) && position >= 0 ? static_cast<int64_t>(position) : -1;
}

uft::Value PagePositions::printedPageName(int64_t page) {
  // The latest page that printed pages begin on, up to this one: its first
  // printed page when it is this page, else its last.
  int64_t latest = -1;
  const PageMap* first = nullptr;
  const PageMap* last = nullptr;
  for (const PageMap& printed : m_pageList) {
    if (!printed.name.isString()) continue;
    const int64_t begins = pageOfPrintedPage(printed);
    if (begins < 0 || begins > page || begins < latest) continue;
    if (begins > latest) {
      latest = begins;
      first = &printed;
    }
    last = &printed;
  }
  if (first == nullptr) return m_openingName;
  return latest == page ? first->name : last->name;
}

std::vector<size_t> PagePositions::printedPagesOn(int64_t page) {
  std::vector<size_t> found;
  for (size_t i = 0; i < m_pageList.size(); ++i) {
    if (pageOfPrintedPage(m_pageList[i]) == page) found.push_back(i);
  }
  return found;
}

uft::Value PagePositions::pageName(double position) {
  if (!std::isfinite(position) || !(position >= 0) || position >= evenPageCount()) return uft::Value();
  if (m_hasPageMap) return printedPageName(static_cast<int64_t>(position));
  // Pages are named by their number in the book, counted from 1.
  const std::string text = std::to_string(static_cast<int64_t>(position) + m_firstPageOffset + 1);
  return uft::String::fromBytes(text.data(), text.size());
}

double PagePositions::pagePositionOfName(const uft::Value& name) {
  if (!name.isString()) return -1;
  if (m_hasPageMap) {
    for (const PageMap& printed : m_pageList) {
      if (!printed.name.isString() || !uft::String::equals(printed.name, name)) continue;
      const int64_t page = pageOfPrintedPage(printed);
      if (page >= 0) return double(page);
    }
    return -1;
  }
  // Only the decimal number of one of this document's pages names one.
  const char* text = uft::String::data(name);
  const size_t length = uft::String::length(name);
  if (length == 0 || length > 15 || !std::all_of(text, text + length, [](char c) { return c >= '0' && c <= '9'; })) {
    return -1;
  }
  const int64_t page = std::strtoll(std::string(text, length).c_str(), nullptr, 10) - m_firstPageOffset - 1;
  return page >= 0 && page < evenPageCount() ? double(page) : -1;
}

}  // namespace pxf
