#pragma once

#include <cstdint>
#include <string>

#include "dom/node.h"
#include "foundation/value.h"
#include "platform/document.h"
#include "reflow/search_folding.h"

namespace pxf {

class LocationHost;

// Flags of findText.
enum FindTextFlags : int {
  kFindMatchCase = 0x1,
  kFindBackward = 0x2,
  kFindFoldAccents = 0x10,
};

// One search of a folded pattern over the text nodes of a tree, step by
// step, forward or backward in document order. Texts and pattern are
// compared as folded UTF-8 bytes (case unless matching case, accents when
// asked, compatibility forms always); a run of white space in the text
// counts as one blank, and so does the break between texts of two blocks
// (text_nodes.h: blockOf); a match may span text nodes. The hit is the
// first position in the walk's order where the pattern matches: a failed
// partial match restarts one byte after its start, and the scan for a
// start looks for the pattern's rarest leading byte with memchr. A step scans one
// node's text up to its end or a completed match. Each text is folded once
// per visit into a buffer the search keeps. The tree must not change while
// the search runs.
class TextSearch {
 public:
  TextSearch(const uft::Value& pattern, bool matchCase, bool forward, bool foldAccents);
  virtual ~TextSearch() = default;
  TextSearch(const TextSearch&) = delete;
  TextSearch& operator=(const TextSearch&) = delete;

  // The text in which pattern and node texts are compared.
  [[nodiscard]] uft::Value fold(const uft::Value& text) const;

  // Starts at a position (a null node: the root) below root.
  void start(const mdom::Node& node, int32_t offset, const mdom::Node& root);
  // True when the walk has no further node.
  [[nodiscard]] bool done() const { return m_done; }
  // One step of the search; true when it completed a match.
  bool step();
  // The completed match in the unfolded texts; false without one.
  bool takeMatch(mdom::Node* startNode, int32_t* startOffset, mdom::Node* endNode, int32_t* endOffset) const;

 protected:
  // Whether the walk visits node and its subtree; every node by default.
  [[nodiscard]] virtual bool passes(const mdom::Node& node) const;

 private:
  struct Cursor {
    mdom::Node node;
    bool skipContent = false;  // the next move leaves out the node's content
  };

  void advance();
  void loadText();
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

  unicode::SearchFold m_fold;
  std::string m_pattern;
  bool m_forward;
  // A match's bytes up to this pattern byte are no white space, so they lie
  // at fixed distances in the text (rarestLeadingByte).
  int32_t m_skipIndex = -1;
  mdom::Node m_root;
  Cursor m_cursor;
  bool m_done = false;
  int32_t m_position = -1;  // from the start (forward) or end (backward) of m_text
  bool m_hasText = false;   // the current node is a text node, folded in m_text
  std::string m_text;
  int32_t m_matched = 0;
  int32_t m_matchIndex = -1;  // in the folded text of the match's first node
  // Once a partial match goes on past its first node: that node and its
  // folded text (before, the first node is the current one).
  Cursor m_matchCursor;
  std::string m_matchText;
  bool m_holdsMatchText = false;
  bool m_afterWhiteSpace = false;
  // The text met before the last (current) one, and whether the current
  // text's block break (text_nodes.h) is still to be passed. The blocks are
  // looked up only where the break can change the result.
  mdom::Node m_previousText;
  mdom::Node m_lastText;
  bool m_breakDue = false;
};

// findText of a reflow document: the next (backward: previous) occurrence
// of pattern from start within limit, as two new locations stored into
// *found (its old ones released). False without a hit, when the client
// cancels (canContinueProcessing(2)), or for a bad request: an empty
// pattern reports "W_PXF_BAD_FIND " and url, a start without node
// "W_PXF_BAD_LOCATION", both to the client.
bool findText(LocationHost* host, dpdoc::DocumentClient* client, const uft::Value& url, dpdoc::Location* start,
              dpdoc::Location* limit, int flags, const dp::String& pattern, dpdoc::Range* found);

}  // namespace pxf
