#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/block.h"
#include "pdf/store/object.h"

namespace quorrin::pdf::filters {

// Base of every decode filter: a block stream that reads an upstream block
// stream and turns the filter's decode step into blocks of up to 4096 bytes.
// Damaged data is no error: a filter ends its output where it cannot go on.
class DecodeStream : public BlockStream {
 public:
  static constexpr size_t kBlockSize = 4096;

  // Reads `upstream` (counted). The blocks delivered start at kBlockSize
  // bytes and double from one block to the next up to `largestBlock`: a
  // short stream keeps small blocks, a long one is decoded in few calls.
  explicit DecodeStream(BlockStream& upstream, size_t largestBlock = kBlockSize);
  ~DecodeStream() override;

  [[nodiscard]] BlockRef nextBlock() override;
  void rewind() override;
  [[nodiscard]] bool atEnd() const override { return m_end; }
  [[nodiscard]] size_t footprint() const override;
  [[nodiscard]] bool dataDamaged() const override { return m_damaged || m_upstream.dataDamaged(); }

 protected:
  // Writes at most `capacity` decoded bytes and answers their number; must
  // write, consume input or set the end flag on every call.
  virtual size_t decode(uint8_t* out, size_t capacity) = 0;
  // False for filters that may still produce output after their input ended.
  [[nodiscard]] virtual bool endsWithInput() const { return true; }
  // The filter's own state back to its start.
  virtual void resetState() {}
  [[nodiscard]] virtual size_t ownCost() const { return 88; }

  // Makes the next upstream block current; false (and the end flag set) at
  // the end of the input.
  bool fetchInput();
  // Bytes of input left in the current block.
  [[nodiscard]] size_t inputLeft() const { return static_cast<size_t>(m_inputEnd - m_input); }
  void setEnd() { m_end = true; }
  void markDamaged() { m_damaged = true; }

  BlockStream& m_upstream;
  const size_t m_largestBlock;
  size_t m_blockSize = kBlockSize;
  BlockRef m_block;
  const uint8_t* m_input = nullptr;
  const uint8_t* m_inputEnd = nullptr;
  bool m_end = false;
  int m_held = -1;
  bool m_damaged = false;
};

// Wraps `chain` in the predictor stage that "DecodeParms" asks for, or leaves
// it. Raises runtime code 2 for malformed parameters, 6 when a row's size
// overflows.
void wrapWithPredictor(RCPtr<BlockStream>& chain, const store::Object& parameters,
                       bool abbreviations);

// A Flate decoder over `chain` (replaced by the new filter), followed by the
// predictor of `parameters` when it is not null.
void createFlateDecode(RCPtr<BlockStream>& chain, const store::Object& parameters,
                       bool abbreviations);

// The other decoders of the document table, each replacing `chain`.
void createLZWDecode(RCPtr<BlockStream>& chain, const store::Object& parameters, bool abbreviations);
void createRunLengthDecode(RCPtr<BlockStream>& chain, const store::Object& parameters, bool abbreviations);
void createASCIIHexDecode(RCPtr<BlockStream>& chain, const store::Object& parameters, bool abbreviations);
void createASCII85Decode(RCPtr<BlockStream>& chain, const store::Object& parameters, bool abbreviations);
// CCITT Group 3/4 facsimile data. Raises runtime code 2 for parameters of a
// wrong type, 6 for a row width out of range.
void createCCITTFaxDecode(RCPtr<BlockStream>& chain, const store::Object& parameters, bool abbreviations);

class ImageDecoderInfo;

// The image codec filters. DCT and JPX store their ImageDecoderInfo in
// `extra` when it is not null. DCT reads the JPEG header at once (runtime
// code 2 for data that is no JPEG image); JPX reads the whole upstream and
// opens the image (decoder errors mapped to runtime codes); JBIG2 reads the
// page data and the "JBIG2Globals" stream of `parameters` (code 2 for
// parameters of a wrong type).
void createDCTDecode(RCPtr<BlockStream>& chain, const store::Object& parameters, bool abbreviations,
                     ImageDecoderInfo** extra);
void createJPXDecode(RCPtr<BlockStream>& chain, const store::Object& parameters, bool abbreviations,
                     ImageDecoderInfo** extra);
void createJBIG2Decode(RCPtr<BlockStream>& chain, const store::Object& parameters, bool abbreviations,
                       ImageDecoderInfo** extra);

// The bytes of a whole stream in one buffer from the memory context; grows
// to 3/2 of what is needed when a block does not fit (runtime code 0 when
// memory cannot be had, 6 when the size overflows).
class WholeStreamBuffer {
 public:
  explicit WholeStreamBuffer(AppContext& context) : m_context(context) {}
  ~WholeStreamBuffer();
  WholeStreamBuffer(const WholeStreamBuffer&) = delete;
  WholeStreamBuffer& operator=(const WholeStreamBuffer&) = delete;

  void append(const uint8_t* bytes, size_t length);
  // Appends every block of `stream` up to its end.
  void readAll(BlockStream& stream);
  [[nodiscard]] const uint8_t* data() const { return m_buffer; }
  [[nodiscard]] size_t size() const { return m_used; }
  [[nodiscard]] size_t capacity() const { return m_capacity; }

 private:
  AppContext& m_context;
  uint8_t* m_buffer = nullptr;
  size_t m_capacity = 0;
  size_t m_used = 0;
};

// Replaces `chain` by the encoder of `name`: only "FlateDecode" and "Fl" have
// one (runtime code 5 otherwise). Its output is a complete zlib stream.
void createEncoder(RCPtr<BlockStream>& chain, std::string_view name);
// The Flate encoder over `chain` (replaced by it).
void createFlateEncode(RCPtr<BlockStream>& chain);

// True when `name` is a filter name the document table knows.
[[nodiscard]] bool isKnownFilterName(std::string_view name);

// True for the filters whose inline-image data starts right after "ID"
// ("ASCIIHexDecode", "AHx", "ASCII85Decode", "A85").
[[nodiscard]] bool isAsciiFilterName(std::string_view name);

// Replaces `chain` by the filter `name` reading from it; an image codec
// filter stores its ImageDecoderInfo in `extra` when it is not null. Raises
// runtime code 5 for names outside the table.
void createFilter(RCPtr<BlockStream>& chain, std::string_view name,
                  const store::Object& parameters, bool abbreviations, ImageDecoderInfo** extra = nullptr);

}  // namespace quorrin::pdf::filters
