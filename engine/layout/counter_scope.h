#pragma once

#include <cstdint>
#include <vector>

#include "foundation/value.h"

namespace layout {

// The counters in scope while the elements on the element stack are laid
// out (the anonymous list counter is named ""): a Dict of counter name to
// integer, null until the first reset, and for every frame the log of the
// values its resets replaced, put back when the frame pops. Increments and
// set values are not logged, so they outlive the element that made them.
// It keeps one log per element frame, pushed and popped with the frame.
class CounterScope {
 public:
  CounterScope() = default;
  // The copy owns its dictionary; no logs travel (its frames reset nothing).
  CounterScope(const CounterScope& other);
  CounterScope& operator=(const CounterScope&) = delete;

  void pushFrame() { m_logs.emplace_back(); }
  // Undoes the top frame's resets. Returns its log (a Dict of name to the
  // value before, null for a counter that did not exist), or null when it
  // reset nothing. A frame must be pushed.
  uft::Value popFrame();

  // Sets name to n, logging the value it replaces in the top frame when the
  // frame resets name for the first time. A frame must be pushed.
  void reset(const uft::Value& name, int32_t n);
  // reset when name is an atom, else nothing.
  void resetNamed(const uft::Value& name, int32_t n);
  // Sets an existing dictionary's entry for an atom name to an integer
  // value, not logged; other arguments change nothing.
  void set(const uft::Value& name, const uft::Value& value);
  // The value of name, null when absent.
  [[nodiscard]] uft::Value value(const uft::Value& name) const;
  // Adds one to an integer counter and returns the new value, not logged;
  // null with nothing changed when the counter is absent or at its limit.
  uft::Value increment(const uft::Value& name);
  // The whole dictionary, or null.
  [[nodiscard]] const uft::Value& values() const { return m_values; }

  // For checkpoints: the dictionary as it is now, null when it is empty;
  // later changes do not reach what is returned.
  [[nodiscard]] uft::Value snapshot();
  // Makes a copy of values (a snapshot, or null) the dictionary.
  void restore(const uft::Value& values);
  // Makes a copy of log the log of the frame at level.
  void restoreLog(int32_t level, const uft::Value& log);

 private:
  uft::Value m_values;
  std::vector<uft::Value> m_logs;  // per frame: Dict of name to the value before, or null
};

}  // namespace layout
