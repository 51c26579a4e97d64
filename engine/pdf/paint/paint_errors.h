#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "runtime/error_record.h"

namespace quorrin::pdf::render {

// The errors that paints went past (an operator, a resource, a font, an
// image, a pattern cell or a form that could not be painted while the rest
// of the page was): each error is passed to the owner once, however often
// the content that holds it is replayed (a pattern cell per tile, a glyph
// per show, the page per repaint).
class PaintErrors {
 public:
  // `report` receives each error; it must not raise.
  explicit PaintErrors(std::function<void(const ErrorRecord&)> report) : m_report(std::move(report)) {}

  // Reports `error` unless it was reported before.
  void add(const ErrorRecord& error);

 private:
  std::function<void(const ErrorRecord&)> m_report;
  std::vector<ErrorRecord> m_reported;
};

}  // namespace quorrin::pdf::render
