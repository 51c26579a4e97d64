#include "reflow/content_iterator.h"

#include <string>

#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/expander_dom.h"
#include "foundation/utf.h"
#include "reflow/content_walk.h"
#include "reflow/reflow_location.h"
#include "reflow/text_nodes.h"

namespace pxf {

namespace {

bool isLetter(uint32_t c) {
  return (c >= 0x41 && c <= 0x7A) || (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) ||
         (c >= 0x386 && c <= 0x3FF && c != 0x387) || (c >= 0x400 && c <= 0x481) || (c >= 0x48A && c <= 0x52F) ||
         (c >= 0x1E00 && c <= 0x1EFF);
}
bool isDigit(uint32_t c) { return c >= '0' && c <= '9'; }
bool isWhiteSpace(uint32_t c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }
bool isPunctuation(uint32_t c) {
  return c == 0x21 || c == 0x2C || c == 0x2E || c == 0x3A || c == 0x3B || c == 0x3F || c == 0xA1 || c == 0xBF;
}
constexpr uint32_t kSoftHyphen = 0xAD;

// One character of a text: its code point (U+0000 for a byte that begins no
// complete sequence, which then counts one byte) and its byte length.
struct Character {
  uint32_t codePoint;
  uint32_t length;
};

Character characterAt(const char* bytes, size_t size, size_t at) {
  const uft::UTF8Sequence sequence = uft::decodeUTF8(reinterpret_cast<const uint8_t*>(bytes) + at, size - at);
  if (sequence.malformed) return Character{0, 1};
  return Character{sequence.codePoint, sequence.byteLength};
}

// The character that ends at byte `end`, found by moving back over
// continuation bytes to a lead byte.
Character characterBefore(const char* bytes, size_t end) {
  size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<uint8_t>(bytes[start]) & 0xC0) == 0x80) --start;
  const Character found = characterAt(bytes, end, start);
  if (start + found.length != end) return Character{0, 1};
  return found;
}

// Collects one segment character by character.
class SegmentScanner {
 public:
  SegmentScanner(int flags, bool forward) : m_flags(flags), m_forward(forward) {}

  // Takes a character (its bytes in the text); true when it completed the
  // segment (the character is held, not collected).
  bool take(uint32_t c, const char* bytes, uint32_t length) {
    if ((m_flags & kSkipSoftHyphens) != 0 && c == kSoftHyphen) return false;
    const bool skipped = ((m_flags & kSkipWhiteSpace) != 0 && isWhiteSpace(c)) ||
                         ((m_flags & kSkipPunctuation) != 0 && isPunctuation(c));
    if ((m_state == kWord && isLetter(c)) || (m_state == kNumber && isDigit(c))) {
      collect(bytes, length);
      return false;
    }
    if (m_state != kStart) {
      if (!skipped) {
        m_state = kHeld;
        return true;
      }
      m_state = kOther;
      return false;
    }
    if (skipped) return false;
    collect(bytes, length);
    if ((m_flags & kIterateWords) != 0 && isLetter(c)) {
      m_state = kWord;
    } else if ((m_flags & kIterateNumbers) != 0 && isDigit(c)) {
      m_state = kNumber;
    } else {
      m_state = kOther;
    }
    return false;
  }

  // Scans bytes [from, to) in the scanner's direction; true when the
  // segment completed, with *boundary the byte offset between the segment
  // and the held character.
  bool scan(const char* bytes, size_t from, size_t to, size_t* boundary) {
    if (m_forward) {
      for (size_t at = from; at < to;) {
        const Character c = characterAt(bytes, to, at);
        if (take(c.codePoint, bytes + at, c.length)) {
          *boundary = at;
          return true;
        }
        at += c.length;
      }
      return false;
    }
    for (size_t at = to; at > from;) {
      const Character c = characterBefore(bytes + from, at - from);
      at -= c.length;
      if (take(c.codePoint, bytes + at, c.length)) {
        *boundary = at + c.length;
        return true;
      }
    }
    return false;
  }

  [[nodiscard]] bool collected() const { return !m_text.empty(); }
  [[nodiscard]] dp::String text() const { return dp::String::fromBytes(m_text.data(), m_text.size()); }

 private:
  enum State { kStart, kWord, kNumber, kOther, kHeld };

  void collect(const char* bytes, uint32_t length) {
    if (m_forward) {
      m_text.append(bytes, length);
    } else {
      m_text.insert(0, bytes, length);
    }
  }

  int m_flags;
  bool m_forward;
  State m_state = kStart;
  std::string m_text;
};

mdom::Node expandedDocumentNode(LocationHost* host) {
  mdom::Node root;
  if (host->processor() != nullptr && host->processor()->expanderDOM() != nullptr) {
    host->processor()->expanderDOM()->getRootNode(&root);
  }
  return root;
}

bool onDocumentNode(const mdom::Node& node) {
  return mdom::nodeKind(node.traversal()->nodeType(node)) == mdom::kDocumentNode;
}

}  // namespace

ReflowContentIterator::ReflowContentIterator(LocationHost* host, const mdom::Node& node, int32_t offset)
    : HostedReader(host), m_node(node), m_offset(offset) {}

dp::String ReflowContentIterator::next(int flags) { return collect(flags, true); }

dp::String ReflowContentIterator::previous(int flags) { return collect(flags, false); }

dp::String ReflowContentIterator::collect(int flags, bool forward) {
  if (host() == nullptr || m_node.isNull()) return dp::String();
  if (onDocumentNode(m_node) && (forward ? m_offset != 0 : m_offset == 0)) return dp::String();
  SegmentScanner scanner(flags, forward);
  size_t boundary = 0;
  const bool fromText = isTextNode(m_node);
  if (fromText) {
    const TextBytes text(m_node);
    const size_t offset = m_offset < 0 ? text.size() : std::min<size_t>(static_cast<size_t>(m_offset), text.size());
    if (forward ? scanner.scan(text.data(), offset, text.size(), &boundary)
                : scanner.scan(text.data(), 0, offset, &boundary)) {
      m_offset = static_cast<int32_t>(boundary);
      return scanner.text();
    }
  }
  const mdom::Node root = expandedDocumentNode(host());
  // An element position before the element (offset 0) reads its content
  // forward, one after it (offset 1, or -1 where a backward segment
  // stopped) backward.
  const bool enter = !isTextNode(m_node) && (forward ? m_offset == 0 : m_offset != 0);
  // The last text scanned, and where its scan ended (its end forward, its
  // start backward).
  mdom::Node lastText = fromText ? m_node : mdom::Node();
  int32_t lastTextEnd = fromText ? (forward ? static_cast<int32_t>(TextBytes(m_node).size()) : 0) : 0;
  ContentWalk walk(root, m_node, forward, enter);
  while (walk.next()) {
    const mdom::Node& node = walk.node();
    if (isTextNode(node)) {
      const TextBytes text(node);
      if (scanner.scan(text.data(), 0, text.size(), &boundary)) {
        m_node = node;
        m_offset = static_cast<int32_t>(boundary);
        return scanner.text();
      }
      lastText = node;
      lastTextEnd = forward ? static_cast<int32_t>(text.size()) : 0;
    } else if (isSegmentBreak(node) && (scanner.collected() || fromText)) {
      // A block break ends a segment; one met straight from text is a
      // segment of its own, a line break, so that words and phrases do not
      // run across blocks. A segment it ends stops at the end of its text,
      // so that the next one is that line break.
      if (scanner.collected() && !lastText.isNull()) {
        m_node = lastText;
        m_offset = lastTextEnd;
        return scanner.text();
      }
      // A line break is white space that the caller may skip.
      if (!scanner.collected() && (flags & kSkipWhiteSpace) != 0) continue;
      m_node = node;
      m_offset = forward ? 0 : -1;
      return scanner.collected() ? scanner.text() : dp::String("\n");
    }
  }
  m_node = root;
  m_offset = forward ? 1 : 0;
  return scanner.text();
}

dpdoc::Location* ReflowContentIterator::getCurrentLocation(int) {
  if (host() == nullptr) return nullptr;
  return ReflowLocation::create(host(), m_node, m_offset, kAffinityBefore);
}

}  // namespace pxf
