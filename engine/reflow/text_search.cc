#include "reflow/text_search.h"

#include "dom/traversal.h"
#include "expansion/expander_dom.h"
#include "expansion/processor.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "foundation/utf.h"
#include "reflow/reflow_location.h"
#include "reflow/search_folding.h"
#include "reflow/text_nodes.h"

namespace pxf {

namespace {

bool isWhiteSpace(uint32_t c) {
  return c <= 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The search of a reflow document: the non-content elements are left out.
class ContentSearch final : public TextSearch {
 public:
  using TextSearch::TextSearch;

 private:
  bool passes(const mdom::Node& node) const override { return !isNonContent(node); }
};

void report(dpdoc::DocumentClient* client, const std::string& message) {
  if (client != nullptr) client->reportDocumentError(dp::String(message.c_str()));
}

std::string urlText(const uft::Value& url) {
  if (url.isNull()) return std::string();
  const uft::Value text = url.isString() ? url : uft::URL::toString(url);
  return text.isString() ? std::string(uft::String::data(text), uft::String::length(text)) : std::string();
}

}  // namespace

TextSearch::TextSearch(const uft::Value& pattern, bool matchCase, bool forward, bool foldAccents)
    : m_matchCase(matchCase), m_forward(forward), m_foldAccents(foldAccents) {
  const uft::Value folded = fold(pattern);
  if (folded.isString()) m_pattern.assign(uft::String::data(folded), uft::String::length(folded));
}

uft::Value TextSearch::fold(const uft::Value& text) const {
  uft::Value folded = m_matchCase ? text : unicode::foldCaseString(text);
  if (m_foldAccents) folded = unicode::foldLatinString(folded);
  return unicode::foldCompatString(folded);
}

bool TextSearch::passes(const mdom::Node&) const { return true; }

void TextSearch::start(const mdom::Node& node, int32_t offset, const mdom::Node& root) {
  m_root = root;
  m_cursor = Cursor{node.isNull() ? root : node, false};
  m_done = m_cursor.node.isNull();
  m_matched = 0;
  m_matchIndex = -1;
  m_afterWhiteSpace = false;
  m_textBlock = mdom::Node();
  m_hasTextBlock = false;
  loadText();
  if (m_text.isString()) {
    const uft::Value original = TextBytes(m_cursor.node).value();
    uft::Value step = original;
    int32_t folded = offset;
    if (!m_matchCase) {
      folded = unicode::foldCaseOffset(step, folded);
      step = unicode::foldCaseString(step);
    }
    if (m_foldAccents) {
      folded = unicode::foldLatinOffset(step, folded);
      step = unicode::foldLatinString(step);
    }
    folded = unicode::foldCompatOffset(step, folded);
    const auto length = static_cast<int32_t>(uft::String::length(m_text));
    m_position = m_forward ? folded : length - folded;
    return;
  }
  // An element position: forward from its start (offset 0) the walk enters
  // it; backward only from after it.
  m_position = -1;
  m_cursor.skipContent = m_forward ? offset != 0 : offset == 0;
}

void TextSearch::loadText() {
  m_text = isTextNode(m_cursor.node) ? fold(TextBytes(m_cursor.node).value()) : uft::Value();
  if (!m_text.isString()) return;
  const mdom::Node block = blockOf(m_cursor.node);
  m_blockBreak = m_hasTextBlock && !(block == m_textBlock);
  m_textBlock = block;
  m_hasTextBlock = true;
}

void TextSearch::advance() {
  const int base = mdom::kStepReportEntries | (m_forward ? 0 : mdom::kStepReverse);
  bool skip = m_cursor.skipContent;
  for (;;) {
    const int result = m_root.traversal()->step(m_root, &m_cursor.node, base | (skip ? mdom::kStepSkipChildren : 0));
    if ((result & (mdom::kStepDone | mdom::kStepLost)) != 0 || m_cursor.node.isNull()) {
      m_done = true;
      return;
    }
    if (passes(m_cursor.node)) break;
    skip = true;
  }
  m_cursor.skipContent = false;
  m_position = 0;
  loadText();
}

bool TextSearch::whiteSpaceAt(size_t index) const {
  const auto* bytes = reinterpret_cast<const uint8_t*>(uft::String::data(m_text));
  if (bytes[index] < 0x80) return bytes[index] <= 0x20;
  const size_t length = uft::String::length(m_text);
  size_t start = index;
  while (start > 0 && index - start < 3 && (bytes[start] & 0xC0) == 0x80) --start;
  const uft::UTF8Sequence sequence = uft::decodeUTF8(bytes + start, length - start);
  if (start + sequence.byteLength <= index) return bytes[index] <= 0x20;
  return !sequence.malformed && isWhiteSpace(sequence.codePoint);
}

void TextSearch::restartAfter(const Cursor& cursor, int32_t index) {
  if (!(cursor.node == m_cursor.node)) {
    m_cursor = cursor;
    loadText();
  }
  const auto length = static_cast<int32_t>(m_text.isString() ? uft::String::length(m_text) : 0);
  m_position = m_forward ? index + 1 : length - index;
  m_afterWhiteSpace = false;
  m_blockBreak = false;
}

bool TextSearch::passBlockBreak() {
  m_blockBreak = false;
  const bool compared = m_matched > 0 && !m_afterWhiteSpace;
  m_afterWhiteSpace = true;
  if (!compared) return true;
  const auto patternLength = static_cast<int32_t>(m_pattern.size());
  if (m_pattern[static_cast<size_t>(m_forward ? m_matched : patternLength - 1 - m_matched)] == ' ') {
    ++m_matched;
    return true;
  }
  m_matched = 0;
  restartAfter(m_matchCursor, m_matchIndex);
  return false;
}

bool TextSearch::step() {
  const auto patternLength = static_cast<int32_t>(m_pattern.size());
  if (m_matched == patternLength && patternLength > 0) {
    m_matched = 0;
    m_matchIndex = -1;
  }
  if (m_done || patternLength == 0) return false;
  if (m_position < 0) {
    advance();
    return false;
  }
  if (!m_text.isString()) {
    m_position = -1;
    return false;
  }
  if (m_blockBreak && !passBlockBreak()) return false;
  const char* text = uft::String::data(m_text);
  const auto length = static_cast<int32_t>(uft::String::length(m_text));
  while (m_matched < patternLength) {
    if (m_position >= length) {
      m_position = -1;
      return false;
    }
    const int32_t index = m_forward ? m_position : length - 1 - m_position;
    char byte = text[index];
    if (whiteSpaceAt(static_cast<size_t>(index))) {
      if (m_afterWhiteSpace) {
        ++m_position;
        continue;
      }
      m_afterWhiteSpace = true;
      byte = ' ';
    } else {
      m_afterWhiteSpace = false;
    }
    const char wanted = m_pattern[static_cast<size_t>(m_forward ? m_matched : patternLength - 1 - m_matched)];
    if (byte == wanted) {
      if (m_matched == 0) {
        m_matchCursor = m_cursor;
        m_matchIndex = index;
      }
      ++m_matched;
      ++m_position;
    } else if (m_matched > 0) {
      m_matched = 0;
      restartAfter(m_matchCursor, m_matchIndex);
      return false;
    } else {
      ++m_position;
    }
  }
  return true;
}

int32_t TextSearch::unfolded(const mdom::Node& node, int32_t foldedOffset) const {
  const uft::Value original = TextBytes(node).value();
  const uft::Value cased = m_matchCase ? original : unicode::foldCaseString(original);
  const uft::Value accented = m_foldAccents ? unicode::foldLatinString(cased) : cased;
  int32_t offset = unicode::unfoldCompatOffset(accented, foldedOffset);
  if (m_foldAccents) offset = unicode::unfoldLatinOffset(cased, offset);
  if (!m_matchCase) offset = unicode::unfoldCaseOffset(original, offset);
  return offset;
}

bool TextSearch::takeMatch(mdom::Node* startNode, int32_t* startOffset, mdom::Node* endNode, int32_t* endOffset) const {
  if (m_pattern.empty() || m_matched != static_cast<int32_t>(m_pattern.size())) return false;
  const auto length = static_cast<int32_t>(m_text.isString() ? uft::String::length(m_text) : 0);
  if (m_forward) {
    *startNode = m_matchCursor.node;
    *startOffset = unfolded(m_matchCursor.node, m_matchIndex);
    *endNode = m_cursor.node;
    *endOffset = unfolded(m_cursor.node, m_position);
  } else {
    *startNode = m_cursor.node;
    *startOffset = unfolded(m_cursor.node, length - m_position);
    *endNode = m_matchCursor.node;
    *endOffset = unfolded(m_matchCursor.node, m_matchIndex + 1);
  }
  return true;
}

bool findText(LocationHost* host, dpdoc::DocumentClient* client, const uft::Value& url, dpdoc::Location* start,
              dpdoc::Location* limit, int flags, const dp::String& pattern, dpdoc::Range* found) {
  size_t patternLength = 0;
  if (pattern.isNull() || (static_cast<void>(pattern.data(&patternLength)), patternLength == 0)) {
    report(client, "W_PXF_BAD_FIND " + urlText(url));
    return false;
  }
  const bool forward = (flags & kFindBackward) == 0;
  ContentSearch search(dp::String::uftString(pattern), (flags & kFindMatchCase) != 0, forward,
                       (flags & kFindFoldAccents) != 0);
  ReflowLocation* from = ReflowLocation::of(start);
  if (from == nullptr || from->node().isNull()) {
    report(client, "W_PXF_BAD_LOCATION");
    return false;
  }
  mdom::Node root;
  host->processor()->expanderDOM()->getRootNode(&root);
  search.start(from->node(), from->offset(), root);
  for (;;) {
    if (search.done()) return false;
    if (client != nullptr && !client->canContinueProcessing(2)) return false;
    if (search.step()) break;
  }
  mdom::Node startNode, endNode;
  int32_t startOffset = 0, endOffset = 0;
  if (!search.takeMatch(&startNode, &startOffset, &endNode, &endOffset)) return false;
  ReflowLocation* hitStart = ReflowLocation::create(host, startNode, startOffset, kAffinityForward);
  ReflowLocation* hitEnd = ReflowLocation::create(host, endNode, endOffset, kAffinityBackward);
  ReflowLocation* bound = ReflowLocation::of(limit);
  const int order = bound == nullptr ? 0 : bound->compareTo(forward ? *hitEnd : *hitStart);
  if (forward ? order < 0 : order > 0) {
    hitStart->release();
    hitEnd->release();
    return false;
  }
  dpdoc::Location* oldStart = found->beginning;
  dpdoc::Location* oldEnd = found->end;
  found->beginning = hitStart;
  found->end = hitEnd;
  if (oldStart != nullptr) oldStart->release();
  if (oldEnd != nullptr) oldEnd->release();
  return true;
}

}  // namespace pxf
