#pragma once

#include <cstdint>

#include "text/text_run.h"

// The records view of a run for the files of the text area that implement
// its operation classes (style values, editing, attachments): item and
// boundary records, the item count, the child list and the status word.
// Nothing outside engine/text includes this header.
namespace mtext::cts {

class RunRecords {
 public:
  static Item& item(TextRun* r, int32_t i) { return r->m_items[i]; }
  static const Item& item(const TextRun* r, int32_t i) { return r->m_items[i]; }
  static Boundary& boundary(TextRun* r, int32_t i) { return r->m_boundaries[i]; }
  static const Boundary& boundary(const TextRun* r, int32_t i) { return r->m_boundaries[i]; }
  // Moves n item records (or n + 1 boundary records and so on) within the
  // run's arrays; the ranges may overlap.
  static void moveItems(TextRun* r, int32_t from, int32_t to, int32_t n);
  static void moveBoundaries(TextRun* r, int32_t from, int32_t to, int32_t n);
  static void setCount(TextRun* r, int32_t n) { r->m_count = n; }
  static void setLetterSpacing(TextRun* r, int32_t on) { r->m_letterSpacing = on; }
  static int32_t replacements(const TextRun* r) { return r->m_replacements; }
  static void addReplacements(TextRun* r, int32_t n) { r->m_replacements += n; }
  static int32_t* statusWord(TextRun* r) { return &r->m_error; }
  static void pushChild(TextRun* r, ChildRunNode* node) {
    node->next = r->m_childList;
    r->m_childList = node;
  }
};

}  // namespace mtext::cts
