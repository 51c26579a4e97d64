/*
 * Keeps the current counter values in one dictionary and, for each frame, a log that lets popFrame
 * undo that frame's resets. Checkpoints take the dictionary through snapshot and put it and the
 * logs back through restore and restoreLog.
 */
#include "layout/counter_scope.h"

#include <utility>

#include "foundation/dict.h"
#include "layout/value_access.h"

namespace layout {

CounterScope::CounterScope(const CounterScope& other)
    : m_values(dictCopy(other.m_values)), m_logs(other.m_logs.size()) {}

uft::Value CounterScope::popFrame() {
  uft::Value log = std::move(m_logs.back());
  m_logs.pop_back();
  if (log.isNull() || m_values.isNull()) return log;
  // An outer value of 3, reset to 0 and incremented to 2 in this frame, becomes 3 again.
  forEachEntry(log, [this](const uft::Value& name, const uft::Value& old) {
    if (old.isNull()) {
      uft::Dict::lookup(m_values, name, uft::kLookupRemove);
    } else {
      *slotIn(m_values, name) = old;
    }
  });
  return log;
}

void CounterScope::reset(const uft::Value& name, int32_t n) {
  if (m_values.isNull()) m_values = uft::Dict::create(2);
  uft::Value& log = m_logs.back();
  if (log.isNull()) log = uft::Dict::create(1);
  // Only the first reset is logged, before the write below: a second one would log the frame's own
  // value.
  if (uft::Dict::find(log, name) == nullptr) *slotIn(log, name) = findIn(m_values, name);
  *slotIn(m_values, name) = uft::Value::fromInt(n);
}

void CounterScope::resetNamed(const uft::Value& name, int32_t n) {
  if (name.isString() && name.atomize() == name) reset(name, n);
}

void CounterScope::set(const uft::Value& name, const uft::Value& value) {
  if (!name.isString() || name.atomize() != name || m_values.isNull() || !value.isInt()) return;
  *slotIn(m_values, name) = value;
}

uft::Value CounterScope::value(const uft::Value& name) const { return findIn(m_values, name); }

uft::Value CounterScope::increment(const uft::Value& name) {
  const uft::Value current = findIn(m_values, name);
  // An integer found here also proves that m_values exists for the write.
  if (!current.isInt() || current.asInt() >= uft::Value::kMaxInt) return uft::Value();
  const uft::Value next = uft::Value::fromInt(current.asInt() + 1);
  *slotIn(m_values, name) = next;
  return next;
}

uft::Value CounterScope::snapshot() {
  if (m_values.isNull() || uft::Dict::length(m_values) == 0) return uft::Value();
  uft::Value taken = m_values;
  // Entries are written in place, so the scope goes on with a copy of its own.
  m_values = uft::Value::copyUnique(m_values);
  return taken;
}

void CounterScope::restore(const uft::Value& values) { m_values = dictCopy(values); }

void CounterScope::restoreLog(int32_t level, const uft::Value& log) {
  // The frame at level must already be pushed.
  m_logs[static_cast<size_t>(level)] = dictCopy(log);
}

}  // namespace layout
