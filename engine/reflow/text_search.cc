/*
 * Finds a pattern in the folded texts of a chapter, forward or backward, and reports the hit as
 * locations in the original nodes. findText() checks its input, fetches the chapter folded the
 * same way as the pattern, then calls step() until it matches, the texts run out or the client
 * stops it. A match may run over several texts, with white space and block breaks read as one
 * blank. Positions count folded bytes from the end where reading starts, so one matching loop
 * serves both directions; takeMatch() turns them back into original offsets. start() must come
 * before step().
 */
#include "reflow/text_search.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/expander_dom.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "foundation/utf.h"
#include "reflow/folded_chapter.h"
#include "reflow/reflow_location.h"
#include "reflow/search_folding.h"
#include "reflow/text_nodes.h"

namespace pxf {

namespace {

bool isWhiteSpace(uint32_t c) {
  return c <= 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// How rare a byte is in prose, higher for rarer: the letters by their
// frequency in English (capitals as their small letters), other ASCII
// marks as rare as 'v', bytes of longer characters as common as 'e'.
int rarity(uint8_t byte) {
  // The index is the rarity: 'e' gives 0, 'h' 7 and 'q' 24. A byte that is not found gets 20, the
  // index of 'v'.
  static constexpr char kByFrequency[] = "etaoinshrdlcumwfgypbvkjxqz";
  if (byte >= 0x80) return 0;
  const auto small = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte);
  const void* found = std::memchr(kByFrequency, small, sizeof(kByFrequency) - 1);
  return found == nullptr ? 20 : static_cast<int>(static_cast<const char*>(found) - kByFrequency);
}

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
    : m_fold(!matchCase, foldAccents), m_forward(forward) {
  // A pattern that is no string leaves m_pattern empty, and step() then ends the search at once.
  if (pattern.isString()) m_fold.fold(uft::String::data(pattern), uft::String::length(pattern), &m_pattern);
  // Needs the folded pattern and the direction, so it comes last.
  m_skipIndex = rarestLeadingByte();
}

int32_t TextSearch::rarestLeadingByte() const {
  int32_t rarest = -1;
  int best = -1;
  for (int32_t i = 0; i < static_cast<int32_t>(m_pattern.size()); ++i) {
    const auto byte = static_cast<uint8_t>(patternByte(i));
    // White space in the text may be a run of any length, so beyond a blank the distance from the
    // match's start is not fixed. For "the quick", forward looks only at "the" and picks 'h' at 1;
    // backward looks at "kciuq" and picks 'q' at 4. A pattern that opens with a blank gives -1,
    // which turns skipping off.
    if (byte <= 0x20) break;
    if (rarity(byte) > best) {
      best = rarity(byte);
      rarest = i;
    }
  }
  return rarest;
}

uft::Value TextSearch::fold(const uft::Value& text) const {
  if (!text.isString()) return text;
  // Folding updates the last character remembered in the SearchFold, so this const method works on
  // a copy.
  unicode::SearchFold searchFold = m_fold;
  std::string folded;
  searchFold.fold(uft::String::data(text), uft::String::length(text), &folded);
  return uft::String::fromBytes(folded.data(), folded.size());
}

char TextSearch::patternByte(int32_t matched) const {
  const auto index = static_cast<size_t>(matched);
  // The index counts in reading order: backward, 0 is the pattern's last byte.
  return m_pattern[m_forward ? index : m_pattern.size() - 1 - index];
}

const mdom::Node& TextSearch::nodeOf(int32_t index) const {
  return m_chapter->texts()[static_cast<size_t>(index)].node;
}

void TextSearch::start(const FoldedChapter& chapter, const mdom::Node& node, int32_t offset, const mdom::Node& root) {
  m_chapter = &chapter;
  m_matched = 0;
  m_matchIndex = -1;
  m_matchText = -1;
  m_afterWhiteSpace = false;
  const mdom::Node& from = node.isNull() ? root : node;
  const int32_t own = chapter.indexOf(from);
  // An element position: forward from its start (offset 0) the walk enters
  // it; backward only from after it.
  const int32_t first = own >= 0 ? own : chapter.firstTextFrom(root, from, m_forward, (offset == 0) == m_forward);
  // No text lies in that direction, and loadText() must not be given a negative index.
  m_done = first < 0;
  if (m_done) return;
  loadText(first);
  // No text was read before the first one, so there is no break to cross.
  m_breakDue = false;
  // From an element, the first text is read whole, from position 0.
  if (own < 0) return;
  const TextBytes original(from);
  // The offset counts original bytes and has to be folded first. Backward, in a text of 10 folded
  // bytes, a folded offset of 4 becomes position 6, which reads index 3, the byte just before it.
  const int32_t folded = m_fold.foldedOffset(original.data(), original.size(), offset);
  m_position = m_forward ? folded : m_length - folded;
}

void TextSearch::loadText(int32_t index) {
  const FoldedChapter::Text& text = m_chapter->texts()[static_cast<size_t>(index)];
  m_current = index;
  // Points into the chapter's bytes, so the chapter must stay alive as long as the search.
  m_text = m_chapter->bytes().data() + text.begin;
  m_length = static_cast<int32_t>(text.end - text.begin);
  m_position = 0;
}

void TextSearch::advance() {
  // A partial match goes on into the next text: its first text is kept for
  // a restart.
  if (m_matched > 0 && m_matchText < 0) m_matchText = m_current;
  const int32_t next = m_current + (m_forward ? 1 : -1);
  if (next < 0 || next >= static_cast<int32_t>(m_chapter->texts().size())) {
    // A match still partial here has nowhere to go on and is given up.
    m_done = true;
    return;
  }
  loadText(next);
  m_breakDue = true;
}

bool TextSearch::whiteSpaceAt(size_t index) const {
  const auto* bytes = reinterpret_cast<const uint8_t*>(m_text);
  if (bytes[index] < 0x80) return bytes[index] <= 0x20;
  const auto length = static_cast<size_t>(m_length);
  // Backward reading meets a character's last byte first, so the lead byte is looked for up to
  // three bytes back. Both bytes of a no-break space, C2 A0, thus decode to the same character.
  size_t start = index;
  while (start > 0 && index - start < 3 && (bytes[start] & 0xC0) == 0x80) --start;
  const uft::UTF8Sequence sequence = uft::decodeUTF8(bytes + start, length - start);
  // The sequence ends before this byte, which then stands alone; at 0x80 or above it is no white
  // space.
  if (start + sequence.byteLength <= index) return bytes[index] <= 0x20;
  return !sequence.malformed && isWhiteSpace(sequence.codePoint);
}

bool TextSearch::skipToCandidate() {
  const char* text = m_text;
  const auto length = static_cast<size_t>(m_length);
  const auto position = static_cast<size_t>(m_position);
  const auto ahead = static_cast<size_t>(m_skipIndex);
  // Where the rare byte would lie if a match started at the current position.
  const size_t from = position + ahead;
  const char wanted = patternByte(m_skipIndex);
  // Backward, position `from` is index length - 1 - from, so the search covers the first length -
  // from bytes, from their end.
  const void* found = from >= length ? nullptr
                      : m_forward    ? std::memchr(text + from, wanted, length - from)
                                     : memrchr(text, wanted, length - from);
  if (found != nullptr) {
    const auto index = static_cast<size_t>(static_cast<const char*>(found) - text);
    // Steps back from the rare byte to the start it implies. For "the" in "in the", 'h' is found
    // at index 4 and the position becomes 3.
    m_position = static_cast<int32_t>((m_forward ? index : length - 1 - index) - ahead);
    return true;
  }
  // A start among the last bytes may match on into the next text.
  m_position = static_cast<int32_t>(std::max(position, length > ahead ? length - ahead : 0));
  return static_cast<size_t>(m_position) < length;
}

void TextSearch::restartMatch() {
  m_matched = 0;
  // The text where the match began must be loaded again before the position is worked out, as that
  // uses its length.
  if (m_matchText >= 0) {
    loadText(m_matchText);
    m_matchText = -1;
  }
  // One byte past the failed start in reading order. Backward, with length 10 and a start at index
  // 6, position 4 reads index 5.
  m_position = m_forward ? m_matchIndex + 1 : m_length - m_matchIndex;
  m_afterWhiteSpace = false;
  // A break before this text was dealt with before the match began.
  m_breakDue = false;
}

void TextSearch::passBlockBreak() {
  m_breakDue = false;
  // A break counts as a blank of the pattern only within a match, and not when white space has
  // just been read, since the two form one run.
  const bool compared = m_matched > 0 && !m_afterWhiteSpace;
  // Uncompared, a break only joins the next white space to the run before
  // it, which matters only where a blank may start the match.
  if (!compared && (m_afterWhiteSpace || m_skipIndex >= 0)) return;
  // The break lies before the later of the current text and the one read
  // before it.
  const int32_t later = m_forward ? m_current : m_current + 1;
  if (!m_chapter->startsBlock(later)) return;
  // White space that opens the next block now belongs to the same run and is skipped.
  m_afterWhiteSpace = true;
  if (!compared) return;
  // So "a b" matches an "a" that ends one block and a "b" that starts the next.
  if (patternByte(m_matched) == ' ') {
    ++m_matched;
    return;
  }
  // The pattern wants no blank here: "ab" does not match across two blocks.
  restartMatch();
}

bool TextSearch::step() {
  const auto patternLength = static_cast<int32_t>(m_pattern.size());
  // The last call found a match. Going on from the position after it keeps hits apart: "aa" is
  // found twice in "aaaa", not three times.
  if (m_matched == patternLength && patternLength > 0) {
    m_matched = 0;
    m_matchIndex = -1;
    m_matchText = -1;
  }
  // Otherwise zero matched bytes would pass for a full match below.
  if (patternLength == 0) m_done = true;
  if (m_done) return false;
  // A negative position marks a text read to its end. This call only moves to the next one, which
  // gives the caller a turn before it is scanned.
  if (m_position < 0) {
    advance();
    return false;
  }
  // Has to precede the first byte of the text, and may go back to an earlier text if the match
  // fails here.
  if (m_breakDue) passBlockBreak();
  while (m_matched < patternLength) {
    if (m_matched == 0 && m_skipIndex >= 0 && !skipToCandidate()) break;
    if (m_position >= m_length) break;
    const int32_t index = m_forward ? m_position : m_length - 1 - m_position;
    const auto byte = static_cast<uint8_t>(m_text[index]);
    char compared = static_cast<char>(byte);
    if (byte < 0x80 ? byte <= 0x20 : whiteSpaceAt(static_cast<size_t>(index))) {
      // The rest of a run is passed without touching the match, so "a b" also matches "a" and "b"
      // three blanks apart.
      if (m_afterWhiteSpace) {
        ++m_position;
        continue;
      }
      m_afterWhiteSpace = true;
      compared = ' ';
    } else {
      m_afterWhiteSpace = false;
    }
    if (compared == patternByte(m_matched)) {
      // Kept as the place to restart from and as one end of the hit.
      if (m_matched == 0) m_matchIndex = index;
      ++m_matched;
      ++m_position;
    } else if (m_matched > 0) {
      // Sets the position itself, so the byte that failed is read again from the new start.
      restartMatch();
    } else {
      ++m_position;
    }
  }
  if (m_matched == patternLength) return true;
  // The text is used up, but m_matched stays, so a partial match can continue in the next text.
  m_position = -1;
  return false;
}

int32_t TextSearch::unfolded(const mdom::Node& node, int32_t foldedOffset) const {
  const TextBytes original(node);
  // An offset within a character's folded bytes comes out after that character: if two original
  // bytes fold to three, 1 gives 2.
  return m_fold.unfoldedOffset(original.data(), original.size(), foldedOffset);
}

bool TextSearch::takeMatch(mdom::Node* startNode, int32_t* startOffset, mdom::Node* endNode, int32_t* endOffset) const {
  // Holds only until the next step(), which clears a full match.
  if (m_pattern.empty() || m_matched != static_cast<int32_t>(m_pattern.size())) return false;
  // A match within one text began in the current one.
  const mdom::Node& first = nodeOf(m_matchText >= 0 ? m_matchText : m_current);
  const mdom::Node& current = nodeOf(m_current);
  // Backward, the byte matched first is the last of the hit, so the ends change places. For "cat"
  // in "a cat", the match begins at index 4 and stops at position 3, giving 5 - 3 = 2 to 4 + 1 =
  // 5.
  if (m_forward) {
    *startNode = first;
    *startOffset = unfolded(first, m_matchIndex);
    *endNode = current;
    *endOffset = unfolded(current, m_position);
  } else {
    *startNode = current;
    *startOffset = unfolded(current, m_length - m_position);
    *endNode = first;
    *endOffset = unfolded(first, m_matchIndex + 1);
  }
  return true;
}

bool findText(LocationHost* host, dpdoc::DocumentClient* client, const uft::Value& url, dpdoc::Location* start,
              dpdoc::Location* limit, int flags, const dp::String& pattern, dpdoc::Range* found) {
  size_t patternLength = 0;
  // data() is called here only for the length it stores.
  if (pattern.isNull() || (static_cast<void>(pattern.data(&patternLength)), patternLength == 0)) {
    report(client, "W_PXF_BAD_FIND " + urlText(url));
    return false;
  }
  const bool forward = (flags & kFindBackward) == 0;
  const bool matchCase = (flags & kFindMatchCase) != 0;
  const bool foldAccents = (flags & kFindFoldAccents) != 0;
  TextSearch search(dp::String::uftString(pattern), matchCase, forward, foldAccents);
  // Folding can remove characters, so a pattern with bytes may still leave nothing to look for.
  if (!search.hasPattern()) {
    report(client, "W_PXF_BAD_FIND " + urlText(url));
    return false;
  }
  ReflowLocation* from = ReflowLocation::of(start);
  if (from == nullptr || from->node().isNull()) {
    report(client, "W_PXF_BAD_LOCATION");
    return false;
  }
  xda::Processor* processor = host->processor();
  // Must be folded with the same flags as the pattern, or bytes and offsets would not agree. This
  // reference keeps the bytes alive that the search points into.
  const std::shared_ptr<const FoldedChapter> chapter =
      processor == nullptr ? nullptr : host->foldedChapters().get(*processor, !matchCase, foldAccents, client);
  if (chapter == nullptr) return false;
  mdom::Node root;
  processor->expanderDOM()->getRootNode(&root);
  search.start(*chapter, from->node(), from->offset(), root);
  for (;;) {
    if (search.done()) return false;
    // Asked before each step, so a long search can be stopped between texts.
    if (client != nullptr && !client->canContinueProcessing(2)) return false;
    if (search.step()) break;
  }
  mdom::Node startNode, endNode;
  int32_t startOffset = 0, endOffset = 0;
  if (!search.takeMatch(&startNode, &startOffset, &endNode, &endOffset)) return false;
  LocationRef hitStart = LocationRef::adopt(ReflowLocation::create(host, startNode, startOffset, kAffinityForward));
  LocationRef hitEnd = LocationRef::adopt(ReflowLocation::create(host, endNode, endOffset, kAffinityBackward));
  ReflowLocation* bound = ReflowLocation::of(limit);
  // The far end of the hit is what must not pass the limit; ending exactly on it is allowed.
  // Without a limit the order is 0, which passes in both directions.
  const int order = bound == nullptr ? 0 : bound->compareTo(forward ? *hitEnd : *hitStart);
  // Up to here `found` is untouched, so a failed search leaves the caller's range as it was.
  if (forward ? order < 0 : order > 0) return false;
  // The range takes the hit's references; those it held go once it holds them.
  const auto oldStart = dp::CountedRef<dpdoc::Location>::adopt(std::exchange(found->beginning, hitStart.release()));
  const auto oldEnd = dp::CountedRef<dpdoc::Location>::adopt(std::exchange(found->end, hitEnd.release()));
  return true;
}

}  // namespace pxf
