#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdf/content/inline_image.h"

namespace quorrin::pdf::content {

class ContentConsumer;
class RecordingReader;

// Something the recording keeps in the parser's heap and refers to by its
// address (after opcode 0 or 11): it replays itself into the consumer.
// Trivially destructible: it goes with the heap.
class ProgramRecord {
 public:
  virtual int replay(ContentConsumer& consumer, RecordingReader& reader) const = 0;
  [[nodiscard]] virtual int32_t kind() const = 0;

 protected:
  ProgramRecord() = default;
  ~ProgramRecord() = default;
};

// Tj and the single quote (next-line flag set).
class TextShowRecord final : public ProgramRecord {
 public:
  TextShowRecord(const uint8_t* bytes, size_t length, bool nextLine)
      : m_bytes(bytes), m_length(length), m_nextLine(nextLine) {}
  int replay(ContentConsumer& consumer, RecordingReader& reader) const override;
  [[nodiscard]] int32_t kind() const override { return 39; }

 private:
  const uint8_t* m_bytes;
  size_t m_length;
  bool m_nextLine;
  mutable float m_textBox[4] = {-3.4028235e38f, -3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
};

// The double-quote operator: spacings, next line, then the string.
class SpacedTextShowRecord final : public ProgramRecord {
 public:
  SpacedTextShowRecord(const uint8_t* bytes, size_t length, float aw, float ac)
      : m_bytes(bytes), m_length(length), m_wordSpacing(aw), m_charSpacing(ac) {}
  int replay(ContentConsumer& consumer, RecordingReader& reader) const override;
  [[nodiscard]] int32_t kind() const override { return 41; }

 private:
  const uint8_t* m_bytes;
  size_t m_length;
  float m_wordSpacing;
  float m_charSpacing;
  mutable float m_textBox[4] = {-3.4028235e38f, -3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
};

// An element of a TJ array: a number (type 3) or a string (type 5).
struct TextArrayElement {
  int32_t type;
  float number;
  const uint8_t* bytes;
  size_t length;
};

class TextArrayRecord final : public ProgramRecord {
 public:
  TextArrayRecord(const TextArrayElement* elements, uint32_t count) : m_elements(elements), m_count(count) {}
  int replay(ContentConsumer& consumer, RecordingReader& reader) const override;
  [[nodiscard]] int32_t kind() const override { return 40; }

 private:
  const TextArrayElement* m_elements;
  uint32_t m_count;
  mutable float m_textBox[4] = {-3.4028235e38f, -3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
};

// BMC, BDC, MP, DP.
class MarkedContentRecord final : public ProgramRecord {
 public:
  int replay(ContentConsumer& consumer, RecordingReader& reader) const override;
  [[nodiscard]] int32_t kind() const override { return 42; }

  bool hasMcid = false;
  int32_t mcid = 0;
  int32_t structParents = 0;
  uintptr_t propertiesKey = 0;
  bool figure = false;
  // Optional content (/OC) that the default configuration hides.
  bool hidden = false;
};

// BI ... ID ... EI: the image decoded when it was recorded. A failed image
// replays as nothing.
class InlineImageRecord final : public ProgramRecord {
 public:
  explicit InlineImageRecord(const render::InlineImage& image) : m_image(image) {}
  int replay(ContentConsumer& consumer, RecordingReader& reader) const override;
  [[nodiscard]] int32_t kind() const override { return 43; }

 private:
  render::InlineImage m_image;
};

}  // namespace quorrin::pdf::content
