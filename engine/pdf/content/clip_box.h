#pragma once

#include <cfloat>
#include <cstdint>

#include "base/rect.h"

namespace quorrin::pdf::content {

class GState;

// The space a clip box is kept in: default user space (user space through
// the CTM) or the device (through the device matrix).
enum class ClipSpace : uint8_t { kDefaultUser, kDevice };

// The box of the clip in force while a content replays, for consumers that
// follow the clip by its box alone. It starts unbounded; a clipping path or
// a form's BBox narrows it to its box mapped into the clip's space, and a
// Saved scope (around a q group or a form) widens it back when the group or
// the form ends.
class ClipBox {
 public:
  static constexpr FloatRect kUnbounded{-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX};

  explicit ClipBox(ClipSpace space) : m_space(space) {}

  [[nodiscard]] const FloatRect& box() const { return m_box; }
  // Whether every edge has been narrowed: a shading painted now fills the
  // box. An unbounded clip gives a shading no extent.
  [[nodiscard]] bool bounded() const;
  // The part of `box` inside the clip; empty (FloatRect::empty) when none.
  [[nodiscard]] FloatRect cut(const FloatRect& box) const { return FloatRect::common(box, m_box); }
  // Narrows the clip to the box of `box` (user space of `state`) mapped
  // into the clip's space.
  void narrow(const FloatRect& box, const GState& state);

  // Puts the clip back as it was when the scope began.
  class Saved {
   public:
    explicit Saved(ClipBox& clip) : m_clip(clip), m_saved(clip.m_box) {}
    ~Saved() { m_clip.m_box = m_saved; }
    Saved(const Saved&) = delete;
    Saved& operator=(const Saved&) = delete;

   private:
    ClipBox& m_clip;
    const FloatRect m_saved;
  };

 private:
  ClipSpace m_space;
  FloatRect m_box = kUnbounded;
};

}  // namespace quorrin::pdf::content
