#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "pdf/content/program_records.h"
#include "pdf/store/object.h"

namespace quorrin {
class TransientHeap;
}

namespace quorrin::pdf::content {

// The keys of a graphics-state parameter dictionary that a parsed record
// keeps, in the order of its presence flags.
enum class ExtGStateKey : uint8_t { kLW, kLC, kLJ, kML, kD, kAIS, kca, kCA, kFont, kTK, kBM, kOP, kop, kRI, kSMask };
inline constexpr size_t kExtGStateKeys = 15;

// The intent byte of a rendering-intent name: "Perceptual" 0,
// "Saturation" 2, "AbsoluteColorimetric" 3, any other name 1
// (RelativeColorimetric).
[[nodiscard]] uint8_t renderingIntentByte(std::string_view name);

// The blend modes of ISO 32000-1 11.3.5 in their numbering, "Normal" 0 to
// "Luminosity" 15.
inline constexpr std::array<std::string_view, 16> kBlendModes = {
    "Normal",    "Multiply",  "Screen",     "Overlay",   "Darken", "Lighten",    "ColorDodge", "ColorBurn",
    "HardLight", "SoftLight", "Difference", "Exclusion", "Hue",    "Saturation", "Color",      "Luminosity"};
// True and the index of `name` in kBlendModes; false and 0 (Normal) for any
// other name.
bool blendModeIndex(std::string_view name, int32_t& index);

// A gs operand's dictionary read once when the content is recorded: every
// value is meaningful only when its key was present (has()); a consumer
// applies exactly those. SMask has a flag only: its dictionary is found again
// through the name. Lives in the parser's heap (trivially destructible).
class ParsedExtGState final : public ProgramRecord {
 public:
  // Reads `dictionary`. Raises runtime code 2 for a value of the wrong type
  // or a Font whose first element is not an indirect reference. A dash array
  // that cannot be drawn (a negative length, or every length 0) leaves D
  // absent and sets dashRejected. `name` and the dash lengths are kept in
  // `heap`.
  ParsedExtGState(std::string_view name, const store::Dictionary& dictionary, TransientHeap& heap);

  int replay(ContentConsumer& consumer, RecordingReader& reader) const override;
  [[nodiscard]] int32_t kind() const override { return 11; }

  [[nodiscard]] std::string_view name() const { return m_name; }
  [[nodiscard]] bool has(ExtGStateKey key) const { return m_present[static_cast<size_t>(key)]; }
  // A present blend mode other than Normal, or a present alpha other than 1:
  // a text object that sets it paints as a group.
  [[nodiscard]] bool changesTransparency() const;

  float lineWidth = 0;
  int32_t lineCap = 0;
  int32_t lineJoin = 0;
  float miterLimit = 0;
  float dashPhase = 0;
  uint32_t dashCount = 0;
  const float* dashArray = nullptr;
  bool alphaIsShape = false;
  float fillAlpha = 1;
  float strokeAlpha = 1;
  store::Reference fontRef{0, 0};
  uintptr_t fontScope = 0;
  float fontSize = 0;
  bool textKnockout = false;
  int32_t blendMode = 0;
  bool strokeOverprint = false;
  bool fillOverprint = false;
  uint8_t renderingIntent = 1;
  bool dashRejected = false;

 private:
  void set(ExtGStateKey key) { m_present[static_cast<size_t>(key)] = true; }
  void readDash(const store::Object& value, TransientHeap& heap);
  void readOverprint(const store::Dictionary& dictionary);
  void readBlendMode(const store::Object& value);
  void readFont(const store::Object& value, const store::Dictionary& dictionary);

  std::string_view m_name;
  std::array<bool, kExtGStateKeys> m_present{};
};

}  // namespace quorrin::pdf::content
