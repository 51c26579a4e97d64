/*
 * Turns bookmark text into a location, and a node with an offset back into bookmark text. Reading
 * resolves the text in the source tree first, through PathReader for the two path forms or
 * elementWithId for a bare ID, and only then maps the node found to the expanded tree, where the
 * offset is clamped. Writing maps the other way first and climbs from the source node to the root,
 * counting siblings. PathReader makes one pass with a shared cursor, m_at, and its readSteps and
 * readOffset hand over to each other as separators come up.
 */
#include "reflow/reflow_bookmark.h"

#include <cmath>
#include <string>

#include "dom/dom.h"
#include "dom/traversal.h"
#include "dom/xpath/expression_builders.h"
#include "expansion/document_processor.h"
#include "foundation/string.h"
#include "reflow/reflow_location.h"
#include "reflow/text_nodes.h"

namespace pxf {

namespace {

// A mark is added to the byte offset, so 8589934609 reads as offset 17 with forward affinity and
// 4294967313 as 17 with backward. The comparisons are strict: a number equal to 2^32 is still a
// plain offset.
constexpr double kForwardMark = 8589934592.0;   // 2^33
constexpr double kBackwardMark = 4294967296.0;  // 2^32

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the body of a "#point(" or "#element(" bookmark.
class PathReader {
 public:
  // Keeps a reference to body, which must outlive the reader.
  PathReader(const std::string& body, bool elementMode) : m_body(body), m_elementMode(elementMode) {}

  // The source node and offset the body names; false when malformed.
  bool read(const mdom::Node& documentNode, mdom::Node* node, double* offset, int32_t* affinity) {
    *node = documentNode;
    *offset = 0;
    *affinity = kAffinityBefore;
    if (m_body.empty()) return false;
    // An offset with no step before it belongs to the document node itself, as in ":0", which
    // buildBookmark writes for that node.
    if (peek() == '.' || peek() == ':') {
      if (m_elementMode) return false;
      ++m_at;
      return readOffset(node, offset, affinity);
    }
    if (peek() == '/') ++m_at;
    return readSteps(node, offset, affinity);
  }

 private:
  // Answers '\0' past the end, so callers can compare the next character without a bounds check of
  // their own.
  char peek() const { return m_at < m_body.size() ? m_body[m_at] : '\0'; }
  bool atEnd() const { return m_at >= m_body.size(); }

  bool readSteps(mdom::Node* node, double* offset, int32_t* affinity) {
    // Each round reads one child number and goes one level down. For "/2/4/1:17" that is the
    // second child, its fourth, its first; the ':' then leads to readOffset.
    for (;;) {
      int64_t step = 0;
      if (!readInteger(&step) || step <= 0) return false;
      mdom::Node child = *node;
      // Steps count from 1 and moveToChild from 0. A step too large for int is turned down right
      // after, and *node moves on only once the child is known to exist.
      child.traversal()->moveToChild(child, static_cast<int>(step - 1), m_elementMode);
      if (step > 0x7fffffff || child.isNull()) return false;
      *node = child;
      if (atEnd()) return true;
      const char next = m_body[m_at++];
      if (next == '/') continue;
      if (m_elementMode) return false;
      return readOffset(node, offset, affinity);
    }
  }

  bool readOffset(mdom::Node* node, double* offset, int32_t* affinity) {
    double number = 0;
    if (!readNumber(&number) || number < 0) return false;
    // The larger mark is tested first, since a number above 2^33 is above 2^32 too.
    if (number > kForwardMark) {
      number -= kForwardMark;
      *affinity = kAffinityForward;
    } else if (number > kBackwardMark) {
      number -= kBackwardMark;
      *affinity = kAffinityBackward;
    } else {
      *affinity = kAffinityBefore;
    }
    *offset = number;
    if (atEnd()) return true;
    // One character of any kind parts the number from its affinity letter. The letter overrides
    // what a mark said; if the text ends here, peek gives '\0' and the bookmark is malformed.
    const char separator = m_body[m_at++];
    if (separator == '/') return readSteps(node, offset, affinity);
    switch (peek()) {
      case 'f':
        *affinity = kAffinityForward;
        break;
      case 'b':
        *affinity = kAffinityBackward;
        break;
      case 'u':
        *affinity = kAffinityBefore;
        break;
      default:
        return false;
    }
    ++m_at;
    if (peek() == '/') {
      ++m_at;
      return readSteps(node, offset, affinity);
    }
    return true;
  }

  bool readInteger(int64_t* value) {
    bool negative = false;
    if (peek() == '+' || peek() == '-') negative = m_body[m_at++] == '-';
    if (!isDigit(peek())) return false;
    int64_t result = 0;
    while (isDigit(peek())) {
      // Stops growing at 2^40 but still consumes the digits, so a long number can't overflow; the
      // result stays far above the largest step readSteps accepts.
      if (result < (int64_t(1) << 40)) result = result * 10 + (m_body[m_at] - '0');
      ++m_at;
    }
    *value = negative ? -result : result;
    return true;
  }

  // Sign, digits, a decimal point followed by digits, an exponent; read
  // without the process locale.
  bool readNumber(double* value) {
    bool negative = false;
    if (peek() == '+' || peek() == '-') negative = m_body[m_at++] == '-';
    if (!isDigit(peek())) return false;
    double result = 0;
    while (isDigit(peek())) result = result * 10 + (m_body[m_at++] - '0');
    // A point without a digit after it is left unread, for the caller to take as a separator.
    if (peek() == '.' && m_at + 1 < m_body.size() && isDigit(m_body[m_at + 1])) {
      ++m_at;
      double scale = 0.1;
      for (; isDigit(peek()); scale /= 10) result += (m_body[m_at++] - '0') * scale;
    }
    if ((peek() == 'e' || peek() == 'E') && m_at + 1 < m_body.size()) {
      // Looks ahead with its own index; m_at moves only when a digit follows, so an 'e' that
      // starts no exponent stays unread.
      size_t at = m_at + 1;
      const bool negativeExponent = m_body[at] == '-';
      if (m_body[at] == '+' || m_body[at] == '-') ++at;
      if (at < m_body.size() && isDigit(m_body[at])) {
        int exponent = 0;
        for (; at < m_body.size() && isDigit(m_body[at]); ++at) {
          // Keeps the exponent at 3999 or less, which fits an int and is already enough for pow to
          // give infinity or zero.
          if (exponent < 400) exponent = exponent * 10 + (m_body[at] - '0');
        }
        m_at = at;
        result *= std::pow(10.0, negativeExponent ? -exponent : exponent);
      }
    }
    *value = negative ? -result : result;
    return true;
  }

  const std::string& m_body;
  bool m_elementMode;
  size_t m_at = 0;
};

bool isNameStart(unsigned char c) {
  // Bytes from 0x80 up pass, so names with UTF-8 letters are accepted without being decoded.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ':' || c == '_' || c >= 0x80;
}

bool isXmlName(const std::string& name) {
  if (name.empty() || !isNameStart(static_cast<unsigned char>(name[0]))) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (!isNameStart(byte) && !isDigit(c) && c != '.' && c != '-') return false;
  }
  return true;
}

// The element of the source tree with the ID, or the null node.
mdom::Node elementWithId(const mdom::Node& documentNode, const std::string& id) {
  const uft::Value idText = uft::String::fromBytes(id.data(), id.size());
  mdom::Node found;
  // The ID index is asked first; when it has no answer, the elements are walked in order and the
  // first match wins.
  if (documentNode.traversal()->indexedIdNode(documentNode, idText, 0, &found)) return found;
  mdom::Node current;
  int flags = mdom::kStepStart | mdom::kStepReportEntries | mdom::kStepElements;
  for (;;) {
    // The returned flags carry the state of the walk and must go into the next call.
    flags = documentNode.traversal()->step(documentNode, &current, flags);
    if ((flags & mdom::kStepDone) != 0 || current.isNull()) return mdom::Node();
    const uft::Value value = xpath::idTextOf(current);
    if (value.isString() && uft::String::equals(value, idText)) return current;
  }
}

}  // namespace

ReflowLocation* locationFromBookmark(LocationHost* host, const uft::Value& bookmark) {
  xda::Processor* processor = host->processor();
  if (!bookmark.isString() || processor == nullptr || processor->sourceDOM() == nullptr) return nullptr;
  const std::string text(uft::String::data(bookmark), uft::String::length(bookmark));
  if (text.empty() || text[0] != '#') return nullptr;
  mdom::Node documentNode;
  processor->sourceDOM()->getRootNode(&documentNode);
  if (documentNode.isNull()) return nullptr;
  mdom::Node source;
  double offset = 0;
  int32_t affinity = kAffinityBefore;
  if (text.back() == ')') {
    // Drops the '#' and the closing ')', so "#point(/2/4/1:17)" leaves "point(/2/4/1:17". Both
    // characters are known to be there, so the length can't go below zero.
    const std::string rest = text.substr(1, text.size() - 2);
    bool elementMode = false;
    std::string body;
    if (rest.compare(0, 8, "element(") == 0) {
      elementMode = true;
      body = rest.substr(8);
    } else if (rest.compare(0, 6, "point(") == 0) {
      body = rest.substr(6);
    } else {
      return nullptr;
    }
    PathReader reader(body, elementMode);
    if (!reader.read(documentNode, &source, &offset, &affinity)) return nullptr;
  } else {
    if (!isXmlName(text.substr(1))) return nullptr;
    source = elementWithId(documentNode, text.substr(1));
    if (source.isNull()) return nullptr;
  }
  const mdom::Node node = processor->expandedNodeOf(source);
  if (node.isNull()) return nullptr;
  // Only text nodes have byte offsets; in other nodes the offset is 0 or 1.
  const double limit = isTextNode(node) ? static_cast<double>(textByteLength(node)) : 1.0;
  // Written so that an infinite offset, or one that is not a number, fails the comparison and ends
  // at the limit before the cast to an integer.
  const auto clamped = static_cast<int32_t>(std::floor(offset < limit ? offset : limit));
  return ReflowLocation::create(host, node, clamped, affinity, bookmark);
}

uft::Value buildBookmark(xda::Processor* processor, const mdom::Node& node, int32_t offset) {
  const uft::Value empty = uft::String::fromCString("");
  if (processor == nullptr || node.isNull()) return empty;
  mdom::Node current = processor->sourceNodeOf(node);
  if (current.isNull()) return empty;
  // The text grows from its end to its front, because the climb meets the deepest step first. A
  // negative offset leaves out the ":" part.
  std::string tail = offset < 0 ? ")" : ":" + std::to_string(offset) + ")";
  for (;;) {
    mdom::Node parent = current;
    parent.traversal()->moveToParent(parent);
    if (parent.isNull()) break;
    int number = 0;
    mdom::Node child = parent;
    // Counts the siblings before current, text nodes included, as readSteps does for "#point(".
    // With three before it, the step is "/4".
    for (child.traversal()->moveToChild(child, 0, false); !child.isNull() && child != current;
         child.traversal()->moveToSibling(child, 1, false)) {
      ++number;
    }
    if (child.isNull()) return empty;
    tail = "/" + std::to_string(number + 1) + tail;
    current = parent;
  }
  const std::string text = "#point(" + tail;
  return uft::String::fromBytes(text.data(), text.size());
}

}  // namespace pxf
