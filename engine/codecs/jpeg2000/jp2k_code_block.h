#pragma once

#include <climits>
#include <cmath>
#include <cstdint>

namespace quorrin::jp2k {

// Code-block (tier-1) decoding of ITU-T T.800 Annex D: significance
// propagation, magnitude refinement and cleanup passes over the MQ decoder,
// with every code-block style (bypass, context reset, termination on each
// pass, vertically causal contexts, segmentation symbols). Corrupt or
// truncated data never raise: missing bytes decode as 1-bits.

// Code-block style bits (the SPcod code-block style byte).
enum JP2KCodeBlockStyle : uint8_t {
  kJP2KStyleBypass = 0x01,
  kJP2KStyleReset = 0x02,
  kJP2KStyleTermAll = 0x04,
  kJP2KStyleCausal = 0x08,
  kJP2KStylePredictable = 0x10,
  kJP2KStyleSegSymbols = 0x20,
};

// Subband orientations.
enum JP2KOrientation : int32_t { kJP2KBandLL = 0, kJP2KBandHL = 1, kJP2KBandLH = 2, kJP2KBandHH = 3 };

// One codeword segment: its bytes and the coding passes it holds.
struct JP2KCodeBlockSegment {
  int32_t length;
  int32_t passes;
};

struct JP2KCodeBlockParams {
  int32_t width = 0;
  int32_t height = 0;
  int32_t orientation = kJP2KBandLL;
  // Magnitude bit-planes that the first cleanup pass starts from (Mb minus
  // the missing most significant planes). Of more than kJP2KMaxBitPlanes,
  // the most significant kJP2KMaxBitPlanes are decoded.
  int32_t bitPlanes = 0;
  uint8_t style = 0;
  // The segments' bytes back to back; data[-1] must be readable.
  const uint8_t* data = nullptr;
  const JP2KCodeBlockSegment* segments = nullptr;
  int32_t segmentCount = 0;
  // false gives the decoded magnitudes; true puts each value at the middle of
  // the interval its decoded bits leave open (half the weight of its lowest
  // decoded bit-plane added: for integers nothing once plane 0 is decoded,
  // so a complete code-block stays exact).
  bool midPoint = false;
};

// Bit-planes a decoded magnitude holds.
inline constexpr int32_t kJP2KMaxBitPlanes = 31;

// The coding pass counts of a code-block: how passes group into codeword
// segments under the style. The maximum number of passes the segment that
// starts with pass `firstPass` may hold.
[[nodiscard]] int32_t JP2KSegmentMaxPasses(uint8_t style, int32_t firstPass);
// Whether pass `pass` is coded raw (bypass style, pass 10 and later, not a
// cleanup pass).
[[nodiscard]] bool JP2KPassIsRaw(uint8_t style, int32_t pass);

// Scratch memory of the decoder, reused across code-blocks.
class JP2KCodeBlockDecoder {
 public:
  JP2KCodeBlockDecoder() = default;
  JP2KCodeBlockDecoder(const JP2KCodeBlockDecoder&) = delete;
  JP2KCodeBlockDecoder& operator=(const JP2KCodeBlockDecoder&) = delete;
  ~JP2KCodeBlockDecoder();

  // Decodes every pass of every segment and writes width x height signed
  // values, rows `stride` samples apart. Samples that never became
  // significant are written as 0.
  void decode(const JP2KCodeBlockParams& params, float* out, int32_t stride);
  void decode(const JP2KCodeBlockParams& params, int32_t* out, int32_t stride);

 private:
  struct Pass;
  void run(const JP2KCodeBlockParams& params);
  void reserve(int32_t width, int32_t height);
  template <typename T>
  void write(const JP2KCodeBlockParams& params, T* out, int32_t stride) const;
  // A decoded magnitude times 2^m_droppedPlanes; integers saturate.
  [[nodiscard]] float scaleUp(float v) const { return std::ldexp(v, m_droppedPlanes); }
  [[nodiscard]] int32_t scaleUp(int32_t v) const {
    int64_t scaled = m_droppedPlanes >= 31 ? (v != 0 ? INT32_MAX : 0) : int64_t{v} << m_droppedPlanes;
    return scaled > INT32_MAX ? INT32_MAX : static_cast<int32_t>(scaled);
  }

  uint16_t* m_flags = nullptr;
  uint32_t* m_magnitude = nullptr;
  uint8_t* m_lastPlane = nullptr;
  int64_t m_capacity = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_droppedPlanes = 0;
};

}  // namespace quorrin::jp2k
