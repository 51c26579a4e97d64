/*
 * Keeps the decoration records of all open frames in one list, outermost first, and counts in each
 * frame how many it added. Popping cuts that many off the end, or puts back the list saved when
 * the frame was isolated. The queries return leading parts of the list as tuples.
 */
#include "layout/decoration_stack.h"

#include <algorithm>
#include <iterator>

#include "foundation/tuple.h"
#include "layout/box_records.h"

namespace layout {
namespace {

uft::Value tupleOf(const std::vector<uft::Value>& records, size_t count) {
  if (count == 0) return uft::Value();
  return uft::Tuple::fromArray(records.data(), count);
}

}  // namespace

void DecorationStack::pushFrame() { m_frames.emplace_back(); }

void DecorationStack::popFrame() {
  Frame& frame = m_frames.back();
  if (frame.saved) {
    // The saved list holds only records from below this frame, so its own go as well.
    m_records = std::move(*frame.saved);
  } else {
    m_records.resize(m_records.size() - std::min(m_records.size(), frame.own));
  }
  m_frames.pop_back();
}

void DecorationStack::add(const uft::Value& record) {
  // A record left out is not counted in own either, so popping removes just what was added.
  if (m_records.size() >= kMaxRecords) return;
  m_records.push_back(record);
  ++m_frames.back().own;
}

uft::Value DecorationStack::all() const { return tupleOf(m_records, m_records.size()); }

uft::Value DecorationStack::inherited() const {
  const size_t own = m_frames.empty() ? 0 : m_frames.back().own;
  return tupleOf(m_records, m_records.size() - std::min(own, m_records.size()));
}

uft::Value DecorationStack::forRun() const {
  size_t count = m_records.size();
  // A count above zero shows that the last record belongs to the top frame and not to one around
  // it.
  if (count > 0 && !m_frames.empty() && m_frames.back().own > 0 &&
      TextDecoration::fromValue(m_records.back()) != nullptr) {
    --count;
  }
  return tupleOf(m_records, count);
}

void DecorationStack::isolateTextDecorations(int32_t level) {
  if (level < 0 || static_cast<size_t>(level) >= m_frames.size()) return;
  size_t above = 0;  // the records of level and the frames above it
  for (size_t k = static_cast<size_t>(level); k < m_frames.size(); ++k) above += m_frames[k].own;
  // Isolation does not lower own for the records it removes, so the sum can exceed the list's
  // size.
  const auto start = m_records.end() - static_cast<std::ptrdiff_t>(std::min(above, m_records.size()));
  const auto isBox = [](const uft::Value& record) { return InlineBorderAndBackground::fromValue(record) != nullptr; };
  if (std::none_of(m_records.begin(), start, isBox)) return;
  std::vector<uft::Value> kept;
  kept.reserve(m_records.size());
  std::remove_copy_if(m_records.begin(), start, std::back_inserter(kept), isBox);
  kept.insert(kept.end(), start, m_records.end());
  // A second isolation keeps what the first saved.
  Frame& frame = m_frames[static_cast<size_t>(level)];
  // Copied before m_records is replaced, because start points into it.
  if (!frame.saved) frame.saved.emplace(m_records.begin(), start);
  m_records = std::move(kept);
}

}  // namespace layout
