/*
 * Holds the graphics state that content operators change, with the values derived from it, and the
 * factories that create it. A state starts from a base matrix and a clip in device space;
 * setCurrentMatrix then recomputes the device matrix, its inverse and the clip in user space
 * together, so these agree. Dash values live in a FloatArray, and colour spaces in counted records
 * that are replaced when shared.
 */
#include "pdf/content/graphics_state.h"

#include <cstring>

#include "runtime/error_record.h"

namespace quorrin::pdf::content {

// ---- FloatArray ----

FloatArray::FloatArray(const FloatArray& other) : m_context(other.m_context) { assign(other.data(), other.m_count); }

FloatArray& FloatArray::operator=(const FloatArray& other) {
  // Self-assignment is skipped because assign may free the block it would be copying from.
  if (this != &other) assign(other.data(), other.m_count);
  return *this;
}

void FloatArray::release() {
  if (m_block != nullptr) freeBlock(*m_context, m_block);
  m_block = nullptr;
  m_blockBytes = 0;
}

FloatArray FloatArray::fromArray(AppContext& context, const store::Array& array) {
  FloatArray values(context);
  values.resize(array.count());
  for (uint32_t i = 0; i < values.count(); ++i) values.data()[i] = array.getNumber(i);
  return values;
}

void FloatArray::resize(uint32_t count) {
  if (count <= kInline) {
    // Up to kInline values need no block.
    release();
  } else if (m_blockBytes != count * sizeof(float)) {
    // 2^30 floats take 2^32 bytes, which no longer fits the 32-bit m_blockBytes.
    if (count >= (uint32_t{1} << 30)) raiseRuntimeError(kOutOfMemory);
    // Allocates before releasing, so a failure leaves the old values and count intact. Old values
    // are not carried over on success.
    auto* block = static_cast<float*>(allocOrRaise(*m_context, count * sizeof(float)));
    release();
    m_block = block;
    m_blockBytes = count * static_cast<uint32_t>(sizeof(float));
  }
  m_count = count;
}

void FloatArray::assign(const float* values, uint32_t count) {
  resize(count);
  if (count != 0) std::memmove(data(), values, count * sizeof(float));
}

// ---- GState ----

GState::GState(AppContext& context, const imaging::Matrix& baseMatrix, const int32_t* clip)
    : stroke(context), m_context(&context), m_base(baseMatrix) {
  // An empty or inverted clip is not taken over; m_clip keeps its initial value.
  if (clip[0] < clip[2] && clip[1] < clip[3]) {
    m_clip = FloatRect{float(clip[0]), float(clip[1]), float(clip[2]), float(clip[3])};
  }
  setCurrentMatrix(imaging::Matrix{});
}

void GState::setCurrentMatrix(const imaging::Matrix& matrix) {
  m_current = matrix;
  imaging::concatMatrix(m_device, m_current, m_base);
  m_hasInverse = imaging::invertMatrix(m_inverse, m_device) != 0;
  if (m_hasInverse) {
    imaging::transformRect(m_userClip, m_clip, m_inverse);
  } else {
    // A matrix such as one with zero scale cannot be inverted, so the user clip becomes the whole
    // float range and excludes nothing.
    m_userClip = FloatRect{-3.4028235e38f, -3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
  }
}

void GState::setColorSpace(int32_t family, bool strokeSide, std::string_view name) {
  RCPtr<ColorSpaceRecord>& holder = (strokeSide ? m_strokeSpace : m_fillSpace).ref;
  (strokeSide ? strokeColor : fillColor) = Color{};
  // Only family 3 is told apart by name; clearing it otherwise keeps a stray name from defeating
  // the match below. The colour is reset even when the space stays the same.
  if (family != 3) name = std::string_view();
  const ColorSpaceRecord* present = holder.get();
  if (present != nullptr && present->family == family && present->resources == resources && present->name == name) {
    return;
  }
  // A record with other holders must not change under them, so only a sole owner reuses it in
  // place.
  if (present == nullptr || present->refCount() != 1) {
    holder = newCounted<ColorSpaceRecord>(*m_context, family, name, resources);
    return;
  }
  holder->reset(family, name, resources);
}

void GState::setDash(const float* values, uint32_t count, float phase) {
  stroke.dashPhase = phase;
  stroke.dash.assign(values, count);
}

// ---- factories ----

GStateFactory::GStateFactory(AppContext& context, const imaging::Matrix& baseMatrix, const int32_t* clip)
    : m_context(context), m_base(baseMatrix) {
  std::memcpy(m_clip, clip, sizeof m_clip);
}

std::unique_ptr<GState> GStateFactory::createState() const {
  return std::make_unique<GState>(m_context, m_base, m_clip);
}

std::unique_ptr<GState> RenderGStateFactory::createState() const {
  return std::make_unique<RenderGState>(m_context, m_base, m_clip);
}

void insetRect(float* result, const float* rect, float dx, float dy) {
  // Computed in full before the copy, so `result` may be `rect` itself. Insetting 0 0 10 10 by 1
  // and 2 gives 1 2 9 8.
  const float inset[4] = {rect[0] + dx, rect[1] + dy, rect[2] - dx, rect[3] - dy};
  std::memcpy(result, inset, sizeof inset);
}

}  // namespace quorrin::pdf::content
