/*
 * Provides the encoding half of the round trips and the plumbing the tests share. CodeBlockEncoder
 * splits sample values into bit-plane passes and sends each decision either to MQEncoder or to
 * RawEncoder; the flushed segments are collected in an EncodedBlock, which decodeBlock() hands to
 * the engine's decoder. Encoder and decoder must agree on scan order, context labels and context
 * resets, since one differing decision upsets what follows it. Including the header also registers
 * the memory table with GoogleTest.
 */
#pragma once

// Shared pieces of the JPEG 2000 tests: the memory table installed for every
// test, a fixed-seed generator and a test-only encoder of MQ-coded
// code-blocks (ITU-T T.800 Annexes C and D), written here to produce round
// trips for the decoder.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "codecs/jpeg2000/jp2k_code_block.h"
#include "codecs/jpeg2000/jp2k_memory_funcs.h"
#include "codecs/jpeg2000/jp2k_mq_decoder.h"
#include "codecs/jpeg2000/jp2k_stream.h"
#include "runtime/jp2k_memory.h"
#include "../mq_encoder.h"

namespace quorrin::jp2k::test {

// Installs the memory table for every test, as the host does at load time.
class MemoryEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { JP2KSetMemFuncs(&JP2KPlainMemFuncs()); }
};

// The initialiser registers the environment without any call from a test. As an inline variable it
// exists once per program, however many test files include this header. GoogleTest takes ownership
// of the object.
inline const bool kMemoryInstalled = [] {
  ::testing::AddGlobalTestEnvironment(new MemoryEnvironment);
  return true;
}();

// Fixed-seed xorshift.
class Random {
 public:
  // A state of zero would stay zero under xorshift, so seed 0 is replaced by 1.
  explicit Random(uint32_t seed) : m_state(seed == 0 ? 1 : seed) {}
  uint32_t next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
  }
  // The result lies in 0 to n - 1; n must be positive.
  int32_t below(int32_t n) { return static_cast<int32_t>(next() % static_cast<uint32_t>(n)); }

 private:
  uint32_t m_state;
};

// A client over bytes in memory, seekable or not, that records its calls.
struct MemoryClient {
  std::vector<uint8_t> bytes;
  bool seekable = true;
  int64_t position = 0;
  int reads = 0;
  std::vector<std::pair<int32_t, int32_t>> seeks;

  // The client serves as its own handle, so close() has nothing to release.
  static void* open(void* client, int32_t) { return client; }
  static int32_t close(void*) { return 0; }
  static int32_t read(void* handle, void* destination, int32_t count) {
    auto* c = static_cast<MemoryClient*>(handle);
    ++c->reads;
    const int64_t left = static_cast<int64_t>(c->bytes.size()) - c->position;
    // With 10 bytes, position 8 and a count of 5 this gives 2. A position at or past the end gives
    // 0, because left may be negative after a seek.
    const int32_t n = static_cast<int32_t>(left < count ? (left > 0 ? left : 0) : count);
    if (n > 0) std::memcpy(destination, c->bytes.data() + c->position, static_cast<size_t>(n));
    c->position += n;
    return n;
  }
  static int32_t write(void*, const void*, int32_t) { return -1; }
  static int64_t seek(void* handle, int32_t whence, int32_t offset) {
    auto* c = static_cast<MemoryClient*>(handle);
    c->seeks.emplace_back(whence, offset);
    // The numbering is not that of stdio: 1 counts from the start, 0 from the current position and
    // other values from the end.
    int64_t target = whence == 1 ? offset : (whence == 0 ? c->position + offset : static_cast<int64_t>(c->bytes.size()) + offset);
    // A refused seek keeps the old position but has already been recorded in seeks.
    if (target < 0) return -1;
    c->position = target;
    return target;
  }
  static int64_t tell(void* handle) { return static_cast<MemoryClient*>(handle)->position; }
  static int32_t isSeekable(void* client) { return static_cast<MemoryClient*>(client)->seekable ? 1 : 0; }
  static int32_t yes(void*) { return 1; }
  static int32_t no(void*) { return 0; }

  static const JP2KStreamCallbacks* callbacks() {
    // The entries are positional, so their order must match the fields of JP2KStreamCallbacks.
    static const JP2KStreamCallbacks table = {open, close, read, write, seek, tell, isSeekable, yes, no};
    return &table;
  }
};

// MQ encoder with the contexts of code-block decoding (labels as the
// decoder's, reset as it resets them).
class MQEncoder {
 public:
  MQEncoder() { resetContexts(); }

  void resetContexts() {
    for (int i = 0; i < kJP2KContextCount; ++i) {
      m_state[i] = 0;
      m_mps[i] = 0;
    }
    // These three contexts do not start in state 0. The values must equal the decoder's, or the
    // first decisions already decode differently.
    m_state[0] = 4;
    m_state[kJP2KRunLengthLabel] = 3;
    m_state[kJP2KUniformLabel] = 46;
  }
  void setContext(int label, uint8_t state, uint8_t mps) {
    m_state[label] = state;
    m_mps[label] = mps;
  }

  // Starts a new codeword segment.
  void start() { m_coder.start(); }
  // State and most probable symbol are passed by reference and adapt with the decision. start()
  // leaves them alone, so contexts carry over from one segment to the next unless resetContexts()
  // is called.
  void encode(int d, int label) { m_coder.encode(d, m_state[label], m_mps[label]); }
  // Ends the segment and returns its bytes.
  std::vector<uint8_t> flush() { return m_coder.flush(); }

 private:
  mqtest::MQEncoder m_coder;
  uint8_t m_state[kJP2KContextCount] = {};
  uint8_t m_mps[kJP2KContextCount] = {};
};

// Raw (bypass) bits with a stuffed 0 bit after every 0xFF byte.
class RawEncoder {
 public:
  void start() {
    m_out.clear();
    m_byte = 0;
    m_bits = 0;
    m_capacity = 8;
  }
  void put(int bit) {
    m_byte = static_cast<uint8_t>((m_byte << 1) | (bit & 1));
    if (++m_bits == m_capacity) emit();
  }
  std::vector<uint8_t> flush() {
    if (m_bits > 0) {
      // The last byte is filled with zero bits from the right: the bits 101 alone become 0xA0.
      m_byte = static_cast<uint8_t>(m_byte << (m_capacity - m_bits));
      emit();
    }
    // A raw segment never ends with 0xFF.
    if (!m_out.empty() && m_out.back() == 0xFF) m_out.push_back(0);
    return m_out;
  }

 private:
  void emit() {
    m_out.push_back(m_byte);
    // With seven bits to fill, the next byte keeps its top bit 0, which is the stuffed bit.
    m_capacity = m_byte == 0xFF ? 7 : 8;
    m_byte = 0;
    m_bits = 0;
  }
  std::vector<uint8_t> m_out;
  uint8_t m_byte = 0;
  int m_bits = 0;
  int m_capacity = 8;
};

// One coded code-block: the segments' bytes (with a leading 0 byte, so that
// data() + 1 is what the decoder takes) and the segment list.
struct EncodedBlock {
  std::vector<uint8_t> bytes{0};
  std::vector<JP2KCodeBlockSegment> segments;
  int bitPlanes = 0;
  int passes = 0;
};

// Tier-1 encoder of one code-block of signed integers, every pass coded.
class CodeBlockEncoder {
 public:
  EncodedBlock encode(const std::vector<int32_t>& values, int width, int height, int orientation,
                      uint8_t style) {
    m_w = width;
    m_h = height;
    m_orientation = orientation;
    m_style = style;
    // The flag arrays have a border one cell wide that stays 0, so neighbour lookups at the
    // block's edges need no range checks.
    m_sig.assign(static_cast<size_t>((width + 2) * (height + 2)), 0);
    m_neg.assign(m_sig.size(), 0);
    m_visited.assign(m_sig.size(), 0);
    m_refined.assign(m_sig.size(), 0);
    m_values = values;
    uint32_t maxMag = 0;
    // OR-ing the magnitudes keeps the highest set bit, which is all the plane count needs: 5 and
    // -2 give 7, hence 3 planes.
    for (int32_t v : values) maxMag |= static_cast<uint32_t>(v < 0 ? -v : v);
    EncodedBlock out;
    while (maxMag >> out.bitPlanes) ++out.bitPlanes;
    // A block of zeros has no passes and no segments, just the leading byte.
    if (out.bitPlanes == 0) return out;
    m_mq.resetContexts();
    // The top plane has a cleanup pass alone and each lower plane has three passes, so 3 planes
    // make 7 passes.
    const int totalPasses = 3 * out.bitPlanes - 2;
    out.passes = totalPasses;
    bool open = false;
    bool rawSegment = false;
    int segmentPasses = 0;
    for (int pass = 0; pass < totalPasses; ++pass) {
      const bool raw = JP2KPassIsRaw(style, pass);
      if (!open) {
        // Remembers which coder was started, since that one has to be flushed. The passes of one
        // segment must therefore all be raw or all be MQ-coded.
        rawSegment = raw;
        if (raw) {
          m_raw.start();
        } else {
          m_mq.start();
        }
        open = true;
        segmentPasses = 0;
      }
      m_rawPass = raw;
      // Type 0 is significance, 1 refinement and 2 cleanup. With 3 planes, pass 0 is the cleanup
      // of plane 2, passes 1 to 3 cover plane 1, and pass 4 is the significance pass of plane 0.
      const int type = pass == 0 ? 2 : (pass - 1) % 3;
      const int plane = out.bitPlanes - 1 - (pass + 2) / 3;
      if (type == 0) significance(plane);
      if (type == 1) refinement(plane);
      if (type == 2) {
        cleanup(plane);
        if (style & kJP2KStyleSegSymbols) {
          for (int bit : {1, 0, 1, 0}) m_mq.encode(bit, kJP2KUniformLabel);
        }
      }
      if (style & kJP2KStyleReset) m_mq.resetContexts();
      ++segmentPasses;
      const bool last = pass + 1 == totalPasses;
      // The last argument is the index of the segment's first pass: at pass 4 with 2 passes
      // counted it is 3.
      if (last || segmentPasses == JP2KSegmentMaxPasses(style, pass + 1 - segmentPasses)) {
        std::vector<uint8_t> bytes = rawSegment ? m_raw.flush() : m_mq.flush();
        out.bytes.insert(out.bytes.end(), bytes.begin(), bytes.end());
        out.segments.push_back({static_cast<int32_t>(bytes.size()), segmentPasses});
        open = false;
      }
    }
    return out;
  }

 private:
  // Skips the border: in a block 4 wide, sample (0, 0) has index 7.
  int idx(int x, int y) const { return (y + 1) * (m_w + 2) + x + 1; }
  uint32_t mag(int x, int y) const {
    const int32_t v = m_values[static_cast<size_t>(y * m_w + x)];
    return static_cast<uint32_t>(v < 0 ? -v : v);
  }
  // In the causal style the last row of a four-row stripe must not look at the stripe below.
  bool lowerVisible(int y) const { return !((m_style & kJP2KStyleCausal) && (y % 4) == 3); }
  // Maps the significant neighbours to a label from 0 to 8, where 0 means that there are none; the
  // passes rely on that. One horizontal neighbour alone gives 5, but 3 in an HL band, where the
  // two directions are swapped.
  int zc(int x, int y) const {
    const int s = m_w + 2;
    const int i = idx(x, y);
    int h = m_sig[i - 1] + m_sig[i + 1];
    int v = m_sig[i - s] + (lowerVisible(y) ? m_sig[i + s] : 0);
    int d = m_sig[i - s - 1] + m_sig[i - s + 1] +
            (lowerVisible(y) ? m_sig[i + s - 1] + m_sig[i + s + 1] : 0);
    if (m_orientation == kJP2KBandHL) std::swap(h, v);
    if (m_orientation == kJP2KBandHH) {
      const int hv = h + v;
      if (d >= 3) return 8;
      if (d == 2) return hv >= 1 ? 7 : 6;
      if (d == 1) return hv >= 2 ? 5 : (hv == 1 ? 4 : 3);
      return hv >= 2 ? 2 : hv;
    }
    if (h == 2) return 8;
    if (h == 1) return v >= 1 ? 7 : (d >= 1 ? 6 : 5);
    if (v == 2) return 4;
    if (v == 1) return 3;
    return d >= 2 ? 2 : d;
  }
  int contribution(int i) const { return m_sig[i] ? (m_neg[i] ? -1 : 1) : 0; }
  void codeSign(int x, int y) {
    const int s = m_w + 2;
    const int i = idx(x, y);
    const int negative = m_values[static_cast<size_t>(y * m_w + x)] < 0 ? 1 : 0;
    if (m_rawPass) {
      m_raw.put(negative);
    } else {
      int h = contribution(i - 1) + contribution(i + 1);
      int v = contribution(i - s) + (lowerVisible(y) ? contribution(i + s) : 0);
      h = h < -1 ? -1 : (h > 1 ? 1 : h);
      v = v < -1 ? -1 : (v > 1 ? 1 : v);
      // Both tables are indexed by the clamped sums plus one. A sum of 0 across and -1 down gives
      // label 10 with a flip, so a negative sign is coded as 0, the expected case.
      static const int label[3][3] = {{13, 12, 11}, {10, 9, 10}, {11, 12, 13}};
      static const int xorBit[3][3] = {{1, 1, 1}, {1, 0, 0}, {0, 0, 0}};
      m_mq.encode(negative ^ xorBit[h + 1][v + 1], label[h + 1][v + 1]);
    }
    // Significance takes effect at once, so samples later in the same pass already see this
    // neighbour.
    m_sig[i] = 1;
    m_neg[i] = static_cast<uint8_t>(negative);
  }
  void put(int bit, int label) {
    if (m_rawPass) {
      m_raw.put(bit);
    } else {
      m_mq.encode(bit, label);
    }
  }
  void significance(int plane) {
    for (int y0 = 0; y0 < m_h; y0 += 4)
      for (int x = 0; x < m_w; ++x)
        for (int y = y0; y < y0 + 4 && y < m_h; ++y) {
          const int i = idx(x, y);
          if (m_sig[i]) continue;
          const int label = zc(x, y);
          if (label == 0) continue;
          // The mark is set even when the bit is 0: the sample has had its decision for this
          // plane, and the other two passes must skip it.
          m_visited[i] = 1;
          const int bit = (mag(x, y) >> plane) & 1;
          put(bit, label);
          if (bit) codeSign(x, y);
        }
  }
  void refinement(int plane) {
    for (int y0 = 0; y0 < m_h; y0 += 4)
      for (int x = 0; x < m_w; ++x)
        for (int y = y0; y < y0 + 4 && y < m_h; ++y) {
          const int i = idx(x, y);
          if (!m_sig[i] || m_visited[i]) continue;
          // The first refinement depends on the neighbours, later ones share label 16.
          const int label = m_refined[i] ? 16 : (zc(x, y) ? 15 : 14);
          m_refined[i] = 1;
          put((mag(x, y) >> plane) & 1, label);
        }
  }
  void cleanup(int plane) {
    // Cleanup is MQ-coded even when the two passes before it were raw; codeSign() reads this flag.
    m_rawPass = false;
    for (int y0 = 0; y0 < m_h; y0 += 4)
      for (int x = 0; x < m_w; ++x) {
        int y = y0;
        // Run-length coding needs a full column of four, so a last stripe cut short by the block's
        // height is coded sample by sample.
        bool run = y0 + 4 <= m_h;
        for (int k = y0; run && k < y0 + 4; ++k) {
          const int i = idx(x, k);
          if (m_sig[i] || m_visited[i] || zc(x, k) != 0) run = false;
        }
        if (run) {
          int first = -1;
          for (int k = 0; k < 4 && first < 0; ++k) {
            if ((mag(x, y0 + k) >> plane) & 1) first = k;
          }
          m_mq.encode(first >= 0, kJP2KRunLengthLabel);
          if (first < 0) continue;
          // Two bits give the position of the first significant sample: for position 2 they are 1
          // and 0. Its sign follows, and the normal loop resumes at row 3 of the stripe.
          m_mq.encode(first >> 1, kJP2KUniformLabel);
          m_mq.encode(first & 1, kJP2KUniformLabel);
          codeSign(x, y0 + first);
          y = y0 + first + 1;
        }
        for (; y < y0 + 4 && y < m_h; ++y) {
          const int i = idx(x, y);
          if (m_sig[i] || m_visited[i]) continue;
          const int bit = (mag(x, y) >> plane) & 1;
          m_mq.encode(bit, zc(x, y));
          if (bit) codeSign(x, y);
        }
      }
    // Ends the plane. The marks must be gone before the next significance pass, while m_refined
    // lasts for the whole block.
    std::fill(m_visited.begin(), m_visited.end(), 0);
  }

  int m_w = 0;
  int m_h = 0;
  int m_orientation = 0;
  uint8_t m_style = 0;
  bool m_rawPass = false;
  std::vector<int32_t> m_values;
  // These share the bordered layout of idx(), unlike m_values, which has no border.
  std::vector<uint8_t> m_sig, m_neg, m_visited, m_refined;
  MQEncoder m_mq;
  RawEncoder m_raw;
};

// Decodes an encoded block through the engine.
inline std::vector<int32_t> decodeBlock(const EncodedBlock& block, int width, int height,
                                        int orientation, uint8_t style) {
  JP2KCodeBlockParams params;
  params.width = width;
  params.height = height;
  params.orientation = orientation;
  params.bitPlanes = block.bitPlanes;
  params.style = style;
  params.data = block.bytes.data() + 1;
  params.segments = block.segments.data();
  params.segmentCount = static_cast<int32_t>(block.segments.size());
  // The filler makes samples that the decoder leaves unwritten stand out.
  std::vector<int32_t> out(static_cast<size_t>(width * height), 12345);
  JP2KCodeBlockDecoder decoder;
  decoder.decode(params, out.data(), width);
  return out;
}

}  // namespace quorrin::jp2k::test
