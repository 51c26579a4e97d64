/*
 * Filters out repeated errors by a linear search of those already reported.
 */
#include "pdf/paint/paint_errors.h"

#include <algorithm>


namespace quorrin::pdf::render {

void PaintErrors::add(const ErrorRecord& error) {
  const auto same = [&](const ErrorRecord& known) { return sameError(known, error); };
  if (std::any_of(m_reported.begin(), m_reported.end(), same)) return;
  // Recorded before reporting, so a nested add of it stops above.
  m_reported.push_back(error);
  m_report(error);
}

}  // namespace quorrin::pdf::render
