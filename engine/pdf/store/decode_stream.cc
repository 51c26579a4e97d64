/*
 * Provides the reading loop for streams that decode another stream, and the tables that turn a
 * filter name into such a stream. A subclass's decode fills the block that nextBlock supplies,
 * while fetchInput loads the next upstream block as its input. The flag m_end ties them together:
 * once it is set, nextBlock stops collecting and hands out what it has.
 */
#include "pdf/store/decode_stream.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "runtime/error_record.h"

namespace quorrin::pdf::filters {

DecodeStream::DecodeStream(BlockStream& upstream, size_t largestBlock)
    : BlockStream(upstream.context()), m_upstream(upstream), m_largestBlock(largestBlock) {
  m_upstream.addRef();
}

DecodeStream::~DecodeStream() {
  // Dropped by hand, since the member's own destructor would run after this body, when the
  // upstream may already be gone.
  m_block.reset();
  m_upstream.release(context());
}

size_t DecodeStream::footprint() const {
  return ownCost() + m_upstream.footprint() + (m_block ? m_block->footprint() : 0);
}

bool DecodeStream::fetchInput() {
  m_block = m_upstream.nextBlock();
  // An empty block ends the input just as null does.
  if (!m_block || m_block->length() == 0) {
    m_block.reset();
    m_input = m_inputEnd = nullptr;
    m_end = true;
    return false;
  }
  m_input = m_block->data();
  m_inputEnd = m_input + m_block->length();
  return true;
}

BlockRef DecodeStream::nextBlock() {
  if (m_end && endsWithInput()) return BlockRef();
  BlockRef result = newCounted<BufferBlock>(context(), context(), m_blockSize);
  uint8_t* out = static_cast<BufferBlock*>(result.get())->buffer();
  size_t delivered = 0;
  // One decoded byte is held back until more output or the end is seen, so while m_end is unset
  // after a delivery, at least that byte is still to come. If decode gives 100 bytes, 99 go out
  // and the last waits in m_held; the next call puts it at out[0] and decodes behind it. Should
  // that call find only the end, n is 1 and the byte goes out alone. Block sizes must be at least
  // 2, or decode would get no room beside the held byte.
  for (;;) {
    size_t n;
    if (m_held < 0) {
      n = decode(out, m_blockSize);
    } else {
      out[0] = static_cast<uint8_t>(m_held);
      m_held = -1;
      n = 1 + decode(out + 1, m_blockSize - 1);
    }
    if (m_end) {
      delivered = n;
      break;
    }
    if (n > 1) {
      delivered = n - 1;
      m_held = out[n - 1];
      break;
    }
    // Too little to deliver yet: a single byte is held and decoding goes on into the same block.
    if (n == 1) m_held = out[0];
  }
  if (delivered == 0) return BlockRef();
  static_cast<BufferBlock*>(result.get())->setLength(delivered);
  m_blockSize = std::min(2 * m_blockSize, m_largestBlock);
  return result;
}

void DecodeStream::rewind() {
  m_upstream.rewind();
  m_block.reset();
  m_input = m_inputEnd = nullptr;
  m_end = false;
  m_held = -1;
  m_damaged = false;
  m_blockSize = kBlockSize;
  resetState();
}

namespace {

// Exactly one of the two constructors is set in each entry; createFilter calls createImage
// whenever create is null.
struct FilterEntry {
  std::string_view name;
  void (*create)(RCPtr<BlockStream>& chain, const store::Object& parameters, bool abbreviations);
  void (*createImage)(RCPtr<BlockStream>& chain, const store::Object& parameters, bool abbreviations,
                      ImageDecoderInfo** extra);
};

// The document filter table: full names and abbreviations. Inline images use
// the same constructors.
constexpr std::array<FilterEntry, 16> kDocumentFilters{{
    {"ASCIIHexDecode", &createASCIIHexDecode, nullptr}, {"AHx", &createASCIIHexDecode, nullptr},
    {"ASCII85Decode", &createASCII85Decode, nullptr}, {"A85", &createASCII85Decode, nullptr},
    {"DCTDecode", nullptr, &createDCTDecode}, {"DCT", nullptr, &createDCTDecode},
    {"JPXDecode", nullptr, &createJPXDecode}, {"CCITTFaxDecode", &createCCITTFaxDecode, nullptr},
    {"CCF", &createCCITTFaxDecode, nullptr}, {"LZWDecode", &createLZWDecode, nullptr},
    {"LZW", &createLZWDecode, nullptr}, {"FlateDecode", &createFlateDecode, nullptr},
    {"Fl", &createFlateDecode, nullptr}, {"RunLengthDecode", &createRunLengthDecode, nullptr},
    {"RL", &createRunLengthDecode, nullptr}, {"JBIG2Decode", nullptr, &createJBIG2Decode},
}};

// The encoder table of the stream writer.
struct EncoderEntry {
  std::string_view name;
  void (*create)(RCPtr<BlockStream>& chain);
};
constexpr std::array<EncoderEntry, 2> kEncoders{{{"FlateDecode", &createFlateEncode}, {"Fl", &createFlateEncode}}};

}  // namespace

bool isKnownFilterName(std::string_view name) {
  for (const FilterEntry& entry : kDocumentFilters) {
    if (entry.name == name) return true;
  }
  return false;
}

bool isAsciiFilterName(std::string_view name) {
  // This list is separate from the filter table, so a new ASCII filter name has to be added in
  // both.
  return name == "ASCIIHexDecode" || name == "AHx" || name == "ASCII85Decode" || name == "A85";
}

void createFilter(RCPtr<BlockStream>& chain, std::string_view name,
                  const store::Object& parameters, bool abbreviations, ImageDecoderInfo** extra) {
  for (const FilterEntry& entry : kDocumentFilters) {
    if (entry.name == name) {
      if (entry.create != nullptr) {
        entry.create(chain, parameters, abbreviations);
      } else {
        // Only these constructors receive `extra`; for the other filters the caller's variable
        // stays as it was.
        entry.createImage(chain, parameters, abbreviations, extra);
      }
      return;
    }
  }
  raiseRuntimeError(kUnsupported);
}

void createEncoder(RCPtr<BlockStream>& chain, std::string_view name) {
  for (const EncoderEntry& entry : kEncoders) {
    if (entry.name == name) {
      entry.create(chain);
      return;
    }
  }
  raiseRuntimeError(kUnsupported);
}

}  // namespace quorrin::pdf::filters
