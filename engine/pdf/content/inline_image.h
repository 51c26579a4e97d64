#pragma once

#include <cstddef>
#include <cstdint>

#include "pdf/content/operator_table.h"
#include "pdf/store/object.h"

namespace quorrin {
class BlockStream;
class InputStream;
}

namespace quorrin::pdf::render {

// What the content code knows of an image: size, sample format, mask kind and
// Decode array.
struct ImageInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerComponent = 0;
  int32_t components = 0;
  // 0 none, 1 stencil-mask stream, 2 colour-key mask, 3 soft mask.
  int32_t maskKind = 0;
  bool imageMask = false;
  bool indexed = false;
  // Every Decode pair is [1 0].
  bool invertedDecode = false;
  // 2 x components floats, or null for the default pairs [0 1].
  float* decode = nullptr;
  // Set when a colour space is resolved; 16 before.
  int32_t colorSpaceKind = 16;
  // 2 x components inclusive ranges of a colour-key mask, or null.
  int32_t* colorKey = nullptr;
  bool decoderColor = false;
  // Interpolate is true: smooth the samples when magnified.
  bool interpolate = false;
  // An inline image's ColorSpace operand, copied into the content parser's
  // heap (null for image XObjects and when absent).
  store::Slot colorSpaceOperand{store::ObjectType::kNull, 0};

  // (bitsPerComponent x components x width + 7) / 8.
  [[nodiscard]] size_t rowBytes() const;
};

// Whether the dictionary of an image (keys in full or abbreviated) sets
// Interpolate true; anything else, a malformed entry too, counts as false,
// as the entry is only a hint.
[[nodiscard]] bool interpolates(const store::Dictionary& image);

// An inline image (BI ... ID data EI) as the content program keeps it: its
// description, a copy of its colour-space operand and its whole decoded data,
// read from the content at once. Lives in the heap given at construction,
// which must outlive it; trivially destructible.
class InlineImage {
 public:
  // Reads the image dictionary `dictionary` and decodes the data at `input`
  // (the content, positioned at the first data byte) into `heap`, then moves
  // `input` past the rest of the data to the "EI" that ends it (which
  // `finishInlineImage` consumes). Unfiltered data ends where its size says
  // when an "EI" follows there, so that its samples may hold "EI"; other
  // data ends at the first "EI" that white space and content follow. Malformed dictionaries and data without
  // "EI" raise runtime code 2; an unsupported filter sets `failed` instead
  // (the rest of the content goes on); `resources` (may be null) resolves
  // named colour spaces.
  InlineImage(const content::OperandView& dictionary, InputStream& input, TransientHeap& heap,
              const store::Dictionary* resources);

  [[nodiscard]] const ImageInfo& info() const { return m_info; }
  [[nodiscard]] bool failed() const { return m_failed; }
  // The decoded rows delivered by the data: `samplesLength` bytes at most
  // height x rowBytes; rows past them read as zeros.
  [[nodiscard]] const uint8_t* samples() const { return m_samples; }
  [[nodiscard]] size_t samplesLength() const { return m_samplesLength; }
  [[nodiscard]] const store::Slot& colorSpace() const { return m_info.colorSpaceOperand; }

 private:
  void readDescription(const store::Dictionary& dictionary, const store::Dictionary* resources);
  // height x rowBytes; runtime code 6 past 2^32 - 1.
  [[nodiscard]] size_t sampleBytes() const;
  // Reads unfiltered data by its own length, height x rowBytes bytes, and
  // answers true when the "EI" follows it (the input then stands on it);
  // false, the input moved, for filtered data and data of another length.
  bool readUnfilteredSamples(const store::Dictionary& dictionary, InputStream& input);
  // Reads the data up to its "EI" through the image's filters.
  void readSamples(const store::Dictionary& dictionary, BlockStream& data);
  // With rows cut short at the "EI" that `input` stands on: reads the data
  // from `dataStart` again past that "EI" and the next ones (a few), and
  // answers true, the input on the "EI" after the data, when the decoder
  // then stops of itself (its end of data, or all rows) right before an
  // "EI"; else false, samples and input as they were.
  bool readPastEI(const store::Dictionary& dictionary, InputStream& input, int64_t dataStart);

  TransientHeap& m_heap;
  ImageInfo m_info;
  bool m_failed = false;
  uint8_t* m_samples = nullptr;
  size_t m_samplesLength = 0;
};

// Reads `decode` (the Decode entry, null when absent) into `info`, whose
// components, bits, indexed and image-mask fields are set: at least 2 x
// components numbers (more are ignored), divided by 2^bits - 1 for an
// indexed image, dropped when every pair is [0 1]. An image mask's pairs
// become opacity (1 - value) and it always carries an array, [1 0] by
// default. `invertedDecode` is set when every pair is [1 0] and the image is
// not indexed. Raises runtime code 2 for a malformed array.
void readDecodeArray(ImageInfo& info, const store::Object& decode, TransientHeap& heap);

// Consumes the "EI" after an inline image's data: one stray byte that is
// neither white space nor "E" is skipped, then white space. Raises runtime
// code 2 when "EI" does not follow.
void finishInlineImage(InputStream& input);

// The number of colour components of an inline image's colour space: a
// device name or abbreviation, a named resource of `resources`' "ColorSpace"
// dictionary, or a colour-space array. Raises runtime code 2 for anything
// else (a pattern space included).
[[nodiscard]] int32_t inlineColorComponents(const store::Object& colorSpace,
                                            const store::Dictionary* resources, bool& indexed);

}  // namespace quorrin::pdf::render
