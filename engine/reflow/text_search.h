#pragma once

#include <cstdint>
#include <string>

#include "dom/node.h"
#include "foundation/value.h"
#include "platform/document.h"
#include "reflow/search_folding.h"

namespace pxf {

class FoldedChapter;
class LocationHost;

// Flags of findText.
enum FindTextFlags : int {
  kFindMatchCase = 0x1,
  kFindBackward = 0x2,
  kFindFoldAccents = 0x10,
};

// One search of a folded pattern over the folded reading text of a chapter
// (folded_chapter.h), text by text, forward or backward in document order.
// Texts and pattern are compared as folded UTF-8 bytes (case unless
// matching case, accents when asked, compatibility forms always); a run of
// white space in the text counts as one blank, and so does the break
// between texts of two blocks; a match may span texts. The hit is the first
// position in the walk's order where the pattern matches: a failed partial
// match restarts one byte after its start, and the scan for a start looks
// for the pattern's rarest leading byte with memchr. A step moves to the
// next text or scans one text up to its end or a completed match. The
// chapter's text must outlive the search and its tree must not change
// while the search runs.
class TextSearch {
 public:
  TextSearch(const uft::Value& pattern, bool matchCase, bool forward, bool foldAccents);
  TextSearch(const TextSearch&) = delete;
  TextSearch& operator=(const TextSearch&) = delete;

  // The text in which pattern and node texts are compared.
  [[nodiscard]] uft::Value fold(const uft::Value& text) const;

  // Starts at a position (node and offset) below root: in a text of the
  // chapter at that offset; elsewhere at the first text after it (backward:
  // before it), forward entering an element from its start (offset 0),
  // backward only from after it.
  void start(const FoldedChapter& chapter, const mdom::Node& node, int32_t offset, const mdom::Node& root);
  // True when the walk has no further text.
  [[nodiscard]] bool done() const { return m_done; }
  // False when the pattern folds to nothing (a soft hyphen alone, say):
  // such a search finds nothing and is done at its first step.
  [[nodiscard]] bool hasPattern() const { return !m_pattern.empty(); }
  // One step of the search; true when it completed a match.
  bool step();
  // The completed match in the unfolded texts; false without one.
  bool takeMatch(mdom::Node* startNode, int32_t* startOffset, mdom::Node* endNode, int32_t* endOffset) const;

 private:
  void advance();
  // Makes text `index` of the chapter the current one.
  void loadText(int32_t index);
  [[nodiscard]] bool whiteSpaceAt(size_t index) const;
  // The pattern byte (in the search's direction) that the scan for a start
  // looks for: the rarest of those before the first blank or control byte,
  // whose distance from the start is fixed; -1 when the pattern starts with
  // one.
  [[nodiscard]] int32_t rarestLeadingByte() const;
  // Moves the position to the next start whose byte m_skipIndex on equals
  // that pattern byte (the compare checks the rest), else to the text's
  // last m_skipIndex bytes, whose starts may match on into the next text.
  // False when no start is left.
  bool skipToCandidate();
  // A failed partial match: the scan goes on one byte after its start, in
  // the text where it began.
  void restartMatch();
  // The break before a text of another block than the text before it, read
  // as white space; restarts the partial match it ends.
  void passBlockBreak();
  [[nodiscard]] int32_t unfolded(const mdom::Node& node, int32_t foldedOffset) const;
  [[nodiscard]] char patternByte(int32_t matched) const;
  [[nodiscard]] const mdom::Node& nodeOf(int32_t index) const;

  unicode::SearchFold m_fold;
  std::string m_pattern;
  bool m_forward;
  // A match's bytes up to this pattern byte are no white space, so they lie
  // at fixed distances in the text (rarestLeadingByte).
  int32_t m_skipIndex = -1;
  const FoldedChapter* m_chapter = nullptr;
  int32_t m_current = -1;  // index of the current text in the chapter
  bool m_done = true;
  int32_t m_position = -1;  // from the start (forward) or end (backward) of m_text
  // The current text's folded bytes, in the chapter's buffer.
  const char* m_text = nullptr;
  int32_t m_length = 0;
  int32_t m_matched = 0;
  int32_t m_matchIndex = -1;  // in the folded text of the match's first text
  // Once a partial match goes on past its first text: that text's index
  // (before, the first text is the current one).
  int32_t m_matchText = -1;
  bool m_afterWhiteSpace = false;
  // Whether the current text's block break is still to be passed: it is
  // not before the first text the search reads.
  bool m_breakDue = false;
};

// findText of a reflow document: the next (backward: previous) occurrence
// of pattern from start within limit, as two new locations stored into
// *found (its old ones released). The folded reading text comes from the
// host's cache (LocationHost::foldedChapters), made anew after a change of
// the tree. False without a hit, when the client cancels
// (canContinueProcessing(2), asked before each node while the text is made
// and before each step of the search), or for a bad request: an empty
// pattern or one that folds to nothing reports "W_PXF_BAD_FIND " and url,
// a start without node "W_PXF_BAD_LOCATION", both to the client.
bool findText(LocationHost* host, dpdoc::DocumentClient* client, const uft::Value& url, dpdoc::Location* start,
              dpdoc::Location* limit, int flags, const dp::String& pattern, dpdoc::Range* found);

}  // namespace pxf
