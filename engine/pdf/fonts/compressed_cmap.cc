/*
 * Expands a bit-packed table into the text of a CMap program, which the CMap parser then reads
 * like any other stream. The decoder takes one step at a time: a command is a literal run, a
 * keyword, the end or the header of a mapping block, and while a block has entries left each step
 * writes one of them. Codes and most destinations are stored as differences, so steps must run in
 * order from the start of the table. The stream gathers steps into blocks, and rewinding starts a
 * fresh decoder.
 */
#include "pdf/fonts/compressed_cmap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace quorrin::pdf::text {

namespace {

// The words of keyword commands, by their 6-bit index.
constexpr std::array<std::string_view, 64> kKeywords{{
    "beginbfchar", "beginbfrange", "begincidchar", "begincidrange", "endbfchar", "endbfrange",
    "endcidchar", "endcidrange", "begin", "begincmap", "begincodespacerange", "beginnotdefrange",
    "currentdict", "def", "defineresource", "dict", "dup", "end", "endcmap",
    "endcodespacerange", "endnotdefrange", "findresource", "pop", "usecmap", "1.000", "1.001",
    "9.001", "10.001", "11.001", "12.000", "12.001", "CMapName", "(Adobe)", "(CNS1)", "(GB1)",
    "(Japan1)", "(Japan2)", "(Korea1)", "/CIDCount", "/CIDInit", "/CIDSystemInfo", "/CMap",
    "/CMapName", "/CMapVersion", "/CMapType", "/Ordering", "/ProcSet", "/Registry",
    "/Supplement", "/UIDOffset", "/WMode", "/XUID", "TBDd", "TBDc", "TBDb", "TBDa", "TBD9",
    "TBD8", "TBD7", "TBD6", "TBD5", "TBD4", "TBD3", "TBD2",
}};

enum Command : uint32_t { kEnd = 0, kLiteral = 1, kKeyword = 2, kMappingBlock = 3 };
// Parameter-change targets of a mapping entry.
enum Target : uint32_t { kTargetsEnd = 0, kCode = 1, kDestination = 2, kRange = 3 };
constexpr uint32_t kMaxDeltaBits = 32;
// Destinations of this many bytes or more are stored as literal bytes.
constexpr uint32_t kLiteralDestination = 5;

// Writes `value` in upper-case hex with at least `digits` digits (as
// "%0*X" does) and answers the number of characters written. Formatting by
// hand: printf costs a third of the expansion time.
size_t writeHex(char* out, uint32_t value, uint32_t digits) {
  char reversed[8];
  size_t count = 0;
  do {
    reversed[count++] = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  size_t length = 0;
  for (size_t pad = count; pad < digits; ++pad) out[length++] = '0';
  while (count > 0) out[length++] = reversed[--count];
  return length;
}

// Writes `value` as "<hex>" zero-padded to `bytes` bytes.
size_t writeHexCode(char* out, uint32_t value, uint32_t bytes) {
  out[0] = '<';
  size_t length = 1 + writeHex(out + 1, value, 2 * bytes);
  out[length++] = '>';
  return length;
}

// Writes `value` in decimal (as "%d" does).
size_t writeDecimal(char* out, int32_t value) {
  size_t length = 0;
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    out[length++] = '-';
    // Unsigned negation also fits the lowest value, whose magnitude 2147483648 no int32_t can
    // hold.
    magnitude = 0u - magnitude;
  }
  char reversed[10];
  size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) out[length++] = reversed[--count];
  return length;
}

}  // namespace

// A result of 0 does not by itself mean the end, since a block header writes nothing either;
// m_done tells the two apart.
size_t CompressedCMapDecoder::step(char* out) {
  if (m_block.remaining > 0) return entry(out);
  switch (m_bits.readBits(2)) {
    case kEnd:
      m_done = true;
      return 0;
    case kLiteral:
      return literal(out);
    case kKeyword:
      return keyword(out);
    default:
      // A fresh Block drops the widths, sizes and running values of the previous one. At most 255
      // entries follow; with 0, the next step reads a command again.
      m_block = Block();
      m_block.hexDestinations = m_bits.readBits(1) != 0;
      m_block.ranges = m_bits.readBits(1) != 0;
      m_block.remaining = m_bits.readBits(8);
      return 0;
  }
}

size_t CompressedCMapDecoder::literal(char* out) {
  uint32_t count = m_bits.readBits(8);
  for (uint32_t i = 0; i < count; ++i) out[i] = static_cast<char>(m_bits.readBits(8));
  return count;
}

size_t CompressedCMapDecoder::keyword(char* out) {
  uint32_t index = m_bits.readBits(6);
  std::string_view word = kKeywords[index];
  size_t length = 0;
  out[length++] = ' ';
  std::memcpy(out + length, word.data(), word.size());
  length += word.size();
  // Depends on the table's order: the first four words begin a mapping section and get one line
  // feed, the next four end one and get two.
  size_t lineFeeds = index <= 3 ? 1 : index <= 7 ? 2 : 0;
  for (size_t i = 0; i < lineFeeds; ++i) out[length++] = '\n';
  return length;
}

void CompressedCMapDecoder::changeParameters() {
  for (uint32_t target = m_bits.readBits(2); target != kTargetsEnd; target = m_bits.readBits(2)) {
    uint32_t operation = m_bits.readBits(3);
    uint32_t& width = target == kCode          ? m_block.codeDeltaBits
                      : target == kDestination ? m_block.destinationDeltaBits
                                               : m_block.rangeBits;
    if (operation == 0) {
      m_block.code = 0;
    } else if (operation == 1) {
      uint32_t field = m_bits.readBits(2);
      if (target == kCode) {
        m_block.codeLength = field + 1;
      } else {
        // Fields 0, 1 and 2 stand for 1, 2 and 4 bytes; 3 is followed by five more bits with the
        // size, up to 31.
        m_block.destinationSize = field < 3 ? 1u << field : m_bits.readBits(5);
      }
    } else if (operation == 2) {
      width = 0;
    } else {
      // Operations 3 to 7 add 1, 2, 4, 8 or 16 bits, so a width is built up in steps: from 0,
      // operations 3, 5 and 6 make 1 + 4 + 8 = 13.
      width = std::min(width + (1u << (operation - 3)), kMaxDeltaBits);
    }
  }
}

size_t CompressedCMapDecoder::entry(char* out) {
  --m_block.remaining;
  if (m_bits.readBits(1) != 0) changeParameters();
  m_block.code += m_bits.readBits(m_block.codeDeltaBits);
  // Literal destination bytes, read before the range length that follows them.
  uint8_t destinationBytes[31];
  bool literalDestination = m_block.destinationSize >= kLiteralDestination;
  if (literalDestination) {
    for (uint32_t i = 0; i < m_block.destinationSize; ++i) {
      destinationBytes[i] = static_cast<uint8_t>(m_bits.readBits(8));
    }
  } else {
    uint32_t delta = m_bits.readBits(m_block.destinationDeltaBits);
    // The sign bit follows the magnitude; adding 0u - delta wraps round and so steps back by
    // delta.
    m_block.destination += m_bits.readBits(1) != 0 ? 0u - delta : delta;
  }
  uint32_t extent = m_block.ranges ? m_bits.readBits(m_block.rangeBits) : 0;

  size_t length = writeHexCode(out, m_block.code, m_block.codeLength);
  if (m_block.ranges) {
    m_block.code += extent;
    length += writeHexCode(out + length, m_block.code, m_block.codeLength);
  }
  if (literalDestination) {
    out[length++] = '<';
    for (uint32_t i = 0; i < m_block.destinationSize; ++i) {
      length += writeHex(out + length, destinationBytes[i], 2);
    }
    out[length++] = '>';
  } else if (m_block.hexDestinations) {
    length += writeHexCode(out + length, m_block.destination, m_block.destinationSize);
  } else {
    length += writeDecimal(out + length, static_cast<int32_t>(m_block.destination));
  }
  out[length++] = '\n';
  // A range <20> to <7E> at destination 1 has extent 94 and leaves code 0x7F and destination 95. A
  // run that goes on in both then needs a code delta of 0 but a destination delta of 1.
  m_block.code += 1;
  m_block.destination += extent;
  return length;
}

CompressedCMapStream::CompressedCMapStream(AppContext& context, const uint8_t* table,
                                           size_t size)
    : BlockStream(context),
      m_input(*newCounted<MemoryBlockSource>(context, context, table, size), 0) {
  m_decoder.emplace(m_input);
}

BlockRef CompressedCMapStream::nextBlock() {
  // Steps are gathered into blocks of a few kilobytes: one block per step
  // would cost an allocation for every line of text.
  constexpr size_t kSteps = 16;
  char text[kSteps * CompressedCMapDecoder::kBufferSize];
  size_t length = 0;
  // step takes no buffer size, so it runs only while a full kBufferSize is free. Steps of length 0
  // do not end the loop, so an empty result below means the table has ended.
  while (!m_atEnd && length + CompressedCMapDecoder::kBufferSize <= sizeof(text)) {
    length += m_decoder->step(text + length);
    m_atEnd = m_decoder->done();
  }
  if (length == 0) return BlockRef();
  auto block = newCounted<BufferBlock>(context(), context(), length);
  std::memcpy(block->buffer(), text, length);
  block->setLength(length);
  return block;
}

void CompressedCMapStream::rewind() {
  m_input.seek(0);
  // A new decoder is needed besides the seek, since the old one carries the done flag and the
  // running values of its block.
  m_decoder.emplace(m_input);
  m_atEnd = false;
}

}  // namespace quorrin::pdf::text
