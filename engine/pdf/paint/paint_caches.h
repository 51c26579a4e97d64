#pragma once

#include "pdf/paint/program_cache.h"

namespace quorrin::pdf::render {

// What painting keeps from one paint of a document to the next: the parsed
// programs of appearance streams and glyph procedures. One per document, on
// its core thread; a paint without one makes its own for that paint.
class PaintCaches {
 public:
  explicit PaintCaches(AppContext& context) : m_programs(context) {}

  [[nodiscard]] ProgramCache& programs() { return m_programs; }

 private:
  ProgramCache m_programs;
};

}  // namespace quorrin::pdf::render
