#pragma once

// The running sums that finish the rasterizer's coverage rows, for its own
// use and its tests: a row's cells hold the change of its coverage from the
// column before (in double precision, as the areas of many edges add up in
// a cell), and each column's coverage is the sum of the cells up to it.

#include <algorithm>
#include <cstdint>
#include <cstring>

// Rows are summed in SSE2 registers where the build targets them (every
// x86-64); elsewhere in scalar ones, with the same adds.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorrin::imaging::rowsums {

#if defined(__SSE2__)
constexpr bool kVectorRows = true;

// The two lanes moved up by one, a zero shifted in below.
inline __m128d shiftedUp(__m128d v) { return _mm_castsi128_pd(_mm_slli_si128(_mm_castpd_si128(v), 8)); }
#else
constexpr bool kVectorRows = false;
#endif

// The coverage byte floor(p + 0.5), p = coverage · 255 clamped to 0..255, of
// a coverage that is finite and far below 2^22 in magnitude, as a row's sums
// are: twice p converts to an integer as it is (a doubling is exact) and is
// clamped as one, and floor(p + 0.5) = (floor(2p) + 1) / 2 for p >= 0. No
// branches: the compiler keeps float clamps as branches, which a row's mix
// of edge and inside columns keeps mispredicting.
inline uint8_t boundedCoverageByte(float coverage) {
  const int32_t twice = std::clamp(static_cast<int32_t>(coverage * 510.0f), 0, 510);
  return static_cast<uint8_t>((twice + 1) >> 1);
}

// Adds a row's cells deltas[0..n) (n >= 0) onto `sum`: each column's sum
// gives its byte in bytes[i] and, with kFull, its coverage in coverage[i];
// only those n columns are written. Returns the sum after the last column.
// The adds of one column after the other would bound a long row by their
// latency: the columns go in groups of four, in double precision. A group's
// running sums are found off its own cells, two to a register: the pairs
// (c0 + 0, c1 + c0) and (c2 + 0, c3 + c2), the second moved on by the
// first's total c1 + c0, and each added to the sum before the group, so that
// the sum carried from group to group takes one add (the group's last
// column's sum). Each group rounds the carried sum once in double precision,
// a few units in the last place of the magnitudes it adds: far below a unit
// of single precision for any row of fewer than 2^30 columns. The sums are
// rounded to single precision for the coverage and the bytes. A
// last group of fewer columns is padded with zeros. With kVector (where the
// build has SSE2) the groups go through vector registers with the very same
// adds, so both ways give the same bits. The sums must stay finite and far
// below 2^22, as a row's coverage does.
template <bool kFull, bool kVector>
__attribute__((always_inline)) inline double sumCells(const double* deltas, int32_t n, double sum, uint8_t* bytes,
                                                      float* coverage) {
  const int32_t whole = n & ~3;
  const int32_t rest = n - whole;
  // The first, the middle and the last of up to three: every one of them.
  auto takeRest = [rest](auto* to, const auto* from) {
    to[0] = from[0];
    to[rest / 2] = from[rest / 2];
    to[rest - 1] = from[rest - 1];
  };
#if defined(__SSE2__)
  if constexpr (kVector) {
    // The running sum in both lanes.
    __m128d carried = _mm_set1_pd(sum);
    auto group = [&](__m128d d01, __m128d d23) {
      const __m128d q01 = _mm_add_pd(d01, shiftedUp(d01));
      const __m128d q23 = _mm_add_pd(d23, shiftedUp(d23));
      const __m128d s01 = _mm_add_pd(carried, q01);
      const __m128d s23 = _mm_add_pd(carried, _mm_add_pd(_mm_unpackhi_pd(q01, q01), q23));
      carried = _mm_unpackhi_pd(s23, s23);
      return _mm_movelh_ps(_mm_cvtpd_ps(s01), _mm_cvtpd_ps(s23));
    };
    // The bytes of eight columns in 16-bit lanes, as boundedCoverageByte
    // finds them: the truncated products with 510, saturated to 16 bits,
    // negative ones taken as 0, and halved rounding up (an unsigned average
    // with 0). Halves past 255 saturate to 255 when packed to bytes, as those
    // of twice 510 or more are clamped to.
    auto halves = [](__m128 a, __m128 b) {
      const __m128 scale = _mm_set1_ps(510.0f);
      const __m128i twice =
          _mm_packs_epi32(_mm_cvttps_epi32(_mm_mul_ps(a, scale)), _mm_cvttps_epi32(_mm_mul_ps(b, scale)));
      const __m128i zero = _mm_setzero_si128();
      return _mm_avg_epu16(_mm_max_epi16(twice, zero), zero);
    };
    // The four bytes of a group.
    auto groupBytes = [&](__m128 a) {
      return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(halves(a, a), _mm_setzero_si128())));
    };
    auto groupAt = [&](const double* d) { return group(_mm_loadu_pd(d), _mm_loadu_pd(d + 2)); };
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
      const __m128 a = groupAt(deltas + i);
      const __m128 b = groupAt(deltas + i + 4);
      if constexpr (kFull) {
        _mm_storeu_ps(coverage + i, a);
        _mm_storeu_ps(coverage + i + 4, b);
      }
      _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + i), _mm_packus_epi16(halves(a, b), _mm_setzero_si128()));
    }
    if (i < whole) {
      const __m128 a = groupAt(deltas + i);
      if constexpr (kFull) _mm_storeu_ps(coverage + i, a);
      const uint32_t word = groupBytes(a);
      std::memcpy(bytes + i, &word, sizeof word);
    }
    if (rest > 0) {
      // The last group's cells, taken into registers one by one (no read
      // past them) and padded by a mask of the lanes kept.
      alignas(16) static constexpr uint64_t kKept[4][4] = {
          {0, 0, 0, 0}, {~0ULL, 0, 0, 0}, {~0ULL, ~0ULL, 0, 0}, {~0ULL, ~0ULL, ~0ULL, 0}};
      const double* d = deltas + whole;
      const auto* kept = reinterpret_cast<const double*>(kKept[rest]);
      const __m128 a = group(_mm_and_pd(_mm_loadh_pd(_mm_load_sd(d), d + rest / 2), _mm_load_pd(kept)),
                             _mm_and_pd(_mm_load_sd(d + rest - 1), _mm_load_pd(kept + 2)));
      if constexpr (kFull) {
        float values[4];
        _mm_storeu_ps(values, a);
        takeRest(coverage + whole, values);
      }
      uint8_t restBytes[4];
      const uint32_t word = groupBytes(a);
      std::memcpy(restBytes, &word, sizeof word);
      takeRest(bytes + whole, restBytes);
    }
    return _mm_cvtsd_f64(carried);
  }
#endif
  // The four sums of a group from its cells, the first `count` of them
  // written from column k on.
  auto group = [&](const double* cells, int32_t k, int32_t count) {
    const double q[4] = {cells[0] + 0.0, cells[1] + cells[0], cells[2] + 0.0, cells[3] + cells[2]};
    const double s[4] = {sum + q[0], sum + q[1], sum + (q[1] + q[2]), sum + (q[1] + q[3])};
    for (int32_t j = 0; j < count; ++j) {
      const auto v = static_cast<float>(s[j]);
      if constexpr (kFull) coverage[k + j] = v;
      bytes[k + j] = boundedCoverageByte(v);
    }
    sum = s[3];
  };
  for (int32_t i = 0; i < whole; i += 4) group(deltas + i, i, 4);
  if (rest > 0) {
    double last[4] = {0.0, 0.0, 0.0, 0.0};
    takeRest(last, deltas + whole);
    group(last, whole, rest);
  }
  return sum;
}

// sumCells with its choices taken at run time, for tests: with or without
// the coverage (null), in vector registers or scalar ones.
inline double sumRowCells(const double* deltas, int32_t n, double sum, uint8_t* bytes, float* coverage, bool vector) {
  if (coverage != nullptr) {
    return vector ? sumCells<true, kVectorRows>(deltas, n, sum, bytes, coverage)
                  : sumCells<true, false>(deltas, n, sum, bytes, coverage);
  }
  return vector ? sumCells<false, kVectorRows>(deltas, n, sum, bytes, coverage)
                : sumCells<false, false>(deltas, n, sum, bytes, coverage);
}

}  // namespace quorrin::imaging::rowsums
