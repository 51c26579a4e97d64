#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/matrix.h"
#include "pdf/store/object.h"
#include "runtime/counted.h"

namespace quorrin::pdf::content {

class ContentSource;

// The numbers of a dash array or a border: up to kInline values inside the
// object, more in a block of the context's allocator. Copies are deep.
class FloatArray {
 public:
  static constexpr uint32_t kInline = 8;

  explicit FloatArray(AppContext& context) : m_context(&context) {}
  FloatArray(const FloatArray& other);
  FloatArray& operator=(const FloatArray& other);
  ~FloatArray() { release(); }

  // The numbers of `array` (references resolved, integers converted);
  // runtime code 2 for any other element.
  [[nodiscard]] static FloatArray fromArray(AppContext& context, const store::Array& array);

  // Sets the count; the values are unspecified until written. 0 releases the
  // block, up to kInline use the inside storage, more take a block of count x
  // 4 bytes (runtime code 0 when it cannot be had, also for 2^30 or more),
  // kept when it already has exactly that size.
  void resize(uint32_t count);
  // resize(count), then the values copied in.
  void assign(const float* values, uint32_t count);

  [[nodiscard]] uint32_t count() const { return m_count; }
  [[nodiscard]] const float* data() const { return m_block != nullptr ? m_block : m_inline.data(); }
  [[nodiscard]] float* data() { return m_block != nullptr ? m_block : m_inline.data(); }
  [[nodiscard]] bool inBlock() const { return m_block != nullptr; }

 private:
  void release();

  AppContext* m_context;
  uint32_t m_count = 0;
  std::array<float, kInline> m_inline{};
  float* m_block = nullptr;
  uint32_t m_blockBytes = 0;
};

// The stroke parameters with their defaults.
struct StrokeParams {
  explicit StrokeParams(AppContext& context) : dash(context) {}

  float lineWidth = 1.0f;
  float miterLimit = 10.0f;
  int32_t lineJoin = 0;
  int32_t lineCap = 0;
  float dashPhase = 0;
  FloatArray dash;
};

// A fill or stroke colour space as an operator named it, resolved on first
// use by the consumer that paints with it. Shared by the states copied from
// the one that set it.
class ColorSpaceRecord final : public CountedObject {
 public:
  // Not resolved yet.
  static constexpr int32_t kUnresolved = 16;

  ColorSpaceRecord(int32_t family, std::string_view name, const ContentSource* resources) {
    reset(family, name, resources);
  }
  void reset(int32_t family, std::string_view name, const ContentSource* resources) {
    kind = kUnresolved;
    this->family = family;
    this->name = name;
    this->resources = resources;
  }

  int32_t kind = kUnresolved;
  int32_t family = 0;  // 0 DeviceGray, 1 DeviceRGB, 2 DeviceCMYK, 3 a named resource
  std::string name;    // family 3 only
  const ContentSource* resources = nullptr;
};

// A colour of one side: its components once an operator set them, and the
// pattern it names (empty when none).
struct Color {
  static constexpr uint32_t kMaxComponents = 32;
  bool set = false;
  uint32_t count = 0;
  std::array<float, kMaxComponents> components{};
  std::string patternName;
};

// The graphics state that content consumers keep, one per q level. A copy
// (the state a q saves, or the state a nested content runs in) shares the
// colour-space records and the font and copies everything else, the dash
// array deeply.
class GState {
 public:
  // A fresh state of a run whose device matrix is `baseMatrix` and whose
  // clip is the integer rectangle `clip` {x0, y0, x1, y1} (empty when x0 >=
  // x1 or y0 >= y1).
  GState(AppContext& context, const imaging::Matrix& baseMatrix, const int32_t* clip);
  GState(const GState&) = default;
  GState& operator=(const GState&) = default;
  virtual ~GState() = default;

  // A copy of the same kind (see the class comment). Raises the allocator's
  // errors.
  [[nodiscard]] virtual std::unique_ptr<GState> clone() const { return std::make_unique<GState>(*this); }

  // The fill (stroke false) or stroke colour space: kept when the family,
  // the resources and (family 3) the name are those of the present record;
  // otherwise the record is reset in place when this state alone holds it,
  // else replaced. The colour of that side is emptied either way.
  void setColorSpace(int32_t family, bool stroke, std::string_view name);
  // The dash array and phase.
  void setDash(const float* values, uint32_t count, float phase);
  // The current matrix; the device matrix, its inverse and the clip in user
  // space follow.
  void setCurrentMatrix(const imaging::Matrix& matrix);

  [[nodiscard]] const ColorSpaceRecord* colorSpace(bool stroke) const {
    return (stroke ? m_strokeSpace : m_fillSpace).ref.get();
  }
  [[nodiscard]] const imaging::Matrix& currentMatrix() const { return m_current; }
  // The current matrix followed by the base matrix.
  [[nodiscard]] const imaging::Matrix& deviceMatrix() const { return m_device; }
  // False when the device matrix is singular.
  [[nodiscard]] bool hasInverse() const { return m_hasInverse; }
  [[nodiscard]] const imaging::Matrix& inverseMatrix() const { return m_inverse; }
  [[nodiscard]] const FloatRect& clip() const { return m_clip; }
  // The clip mapped through the inverse device matrix; unbounded without an
  // inverse.
  [[nodiscard]] const FloatRect& userClip() const { return m_userClip; }

  const ContentSource* resources = nullptr;
  Color fillColor;
  Color strokeColor;
  float fillAlpha = 1.0f;
  float strokeAlpha = 1.0f;
  int32_t renderingIntent = 1;
  StrokeParams stroke;
  // The text state; the leading is kept negated, as the line moves use it.
  float charSpacing = 0;
  float wordSpacing = 0;
  float horizontalScaling = 1.0f;
  float negatedLeading = 0;
  int32_t textRenderMode = 0;
  float textRise = 0;
  HeldRef<CountedObject> font;
  float fontSize = 0;
  bool alphaIsShape = false;
  // TK: text objects knock out their own glyphs.
  bool textKnockout = true;
  int32_t blendMode = 0;

 private:
  AppContext* m_context;
  HeldRef<ColorSpaceRecord> m_fillSpace;
  HeldRef<ColorSpaceRecord> m_strokeSpace;
  imaging::Matrix m_current;
  imaging::Matrix m_base;
  imaging::Matrix m_device;
  imaging::Matrix m_inverse;
  bool m_hasInverse = false;
  FloatRect m_clip{};
  FloatRect m_userClip{};
};

// The state painting keeps: a GState and the soft mask in force (null when
// none), shared by copies like the font.
class RenderGState final : public GState {
 public:
  using GState::GState;
  [[nodiscard]] std::unique_ptr<GState> clone() const override { return std::make_unique<RenderGState>(*this); }

  HeldRef<CountedObject> softMask;
};

// Makes the graphics states of one job: the fresh state a run starts with,
// mapped to the device by the job's base matrix and clipped to its integer
// clip rectangle, and the copies a q group or a nested content runs in.
// The plain factory makes GStates; painting jobs use RenderGStateFactory.
class GStateFactory {
 public:
  // `clip` {x0, y0, x1, y1} is copied.
  GStateFactory(AppContext& context, const imaging::Matrix& baseMatrix, const int32_t* clip);
  GStateFactory(const GStateFactory&) = delete;
  GStateFactory& operator=(const GStateFactory&) = delete;
  virtual ~GStateFactory() = default;

  // A fresh state; raises the allocator's errors.
  [[nodiscard]] virtual std::unique_ptr<GState> createState() const;
  // A copy of `state`, of its own kind; raises the allocator's errors.
  [[nodiscard]] std::unique_ptr<GState> copyState(const GState& state) const { return state.clone(); }

  [[nodiscard]] AppContext& context() const { return m_context; }

 protected:
  AppContext& m_context;
  imaging::Matrix m_base;
  int32_t m_clip[4];
};

class RenderGStateFactory final : public GStateFactory {
 public:
  using GStateFactory::GStateFactory;
  [[nodiscard]] std::unique_ptr<GState> createState() const override;
};

// {x0 + dx, y0 + dy, x1 - dx, y1 - dy}.
void insetRect(float* result, const float* rect, float dx, float dy);

}  // namespace quorrin::pdf::content
