#pragma once

// The running sums that finish the rasterizer's coverage rows, for its own
// use and its tests: a row's cells hold the change of its coverage from the
// column before, in whole units of 1 / kFullCell, and each column's coverage
// is the sum of the cells up to it. Whole units add exactly, in any order
// and however many edges meet in a cell, so a row's sums need no care for
// rounding and every way of taking them gives the same bits.

#include <algorithm>
#include <cstdint>
#include <cstring>

// Rows are summed in SSE2 registers where the build targets them (every
// x86-64); elsewhere in scalar ones.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorrin::imaging::rowsums {

#if defined(__SSE2__)
constexpr bool kVectorRows = true;
#else
constexpr bool kVectorRows = false;
#endif

// Full coverage in cell units: 255 · 2^16, so that a column's coverage byte
// floor(255 · coverage + 0.5) is its sum plus 2^15 shifted down by 16, and a
// unit (6e-8 of a column) lies far below a byte's half step. A column's
// coverage stays within a few full units of [0, 1], so its sum fits 32 bits
// with a wide margin; cells add as unsigned words, so the partial sums of a
// cell's many edges may wrap on the way without harm.
constexpr int32_t kCellShift = 16;
constexpr double kFullCell = 255.0 * (1 << kCellShift);

// The cell units of `area` (finite, within a few full units: a piece's
// area in a row is at most its height, at most a row), truncated: a
// contribution is off by less than a unit, and its negation by exactly the
// opposite, so coincident edges of opposite directions cancel.
inline uint32_t cellUnits(double area) { return static_cast<uint32_t>(static_cast<int32_t>(area)); }

// The coverage byte of a column whose cells sum to `sum`: floor(255 ·
// coverage + 0.5) clamped to 0..255 (the add wraps as the vector one does).
inline uint8_t cellByte(uint32_t sum) {
  const auto halved = static_cast<int32_t>(sum + (uint32_t{1} << (kCellShift - 1))) >> kCellShift;
  return static_cast<uint8_t>(std::clamp(halved, 0, 255));
}

// The coverage in [0, 1] (up to a few units) of a column whose cells sum to
// `sum`, rounded once to single precision.
inline float cellCoverage(uint32_t sum) {
  return static_cast<float>(static_cast<int32_t>(sum)) / static_cast<float>(kFullCell);
}

// Adds a row's cells[0..n) (n >= 0) onto `sum`: each column's sum gives its
// byte in bytes[i] and, with kFull, its coverage in coverage[i]; only those n
// columns are written. Returns the sum after the last column. With kVector
// (where the build has SSE2) the columns go four at a time through vector
// registers, their running sums found by two shifted adds and the sum
// carried from group to group by one add.
template <bool kFull, bool kVector>
__attribute__((always_inline)) inline uint32_t sumCells(const uint32_t* cells, int32_t n, uint32_t sum, uint8_t* bytes,
                                                        float* coverage) {
#if defined(__SSE2__)
  if constexpr (kVector) {
    const int32_t whole = n & ~3;
    const int32_t rest = n - whole;
    // The first, the middle and the last of up to three: every one of them.
    auto takeRest = [rest](auto* to, const auto* from) {
      to[0] = from[0];
      to[rest / 2] = from[rest / 2];
      to[rest - 1] = from[rest - 1];
    };
    __m128i carried = _mm_set1_epi32(static_cast<int32_t>(sum));
    // The running sums of four cells, carried on from the group before.
    auto group = [&](__m128i c) {
      c = _mm_add_epi32(c, _mm_slli_si128(c, 4));
      c = _mm_add_epi32(c, _mm_slli_si128(c, 8));
      const __m128i sums = _mm_add_epi32(c, carried);
      carried = _mm_shuffle_epi32(sums, 0xFF);
      return sums;
    };
    const __m128i half = _mm_set1_epi32(1 << (kCellShift - 1));
    // The bytes of sums in 16-bit lanes, as cellByte finds them: halves past
    // 255 and below 0 saturate when packed to bytes.
    auto halves = [&](__m128i a, __m128i b) {
      return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(a, half), kCellShift),
                             _mm_srai_epi32(_mm_add_epi32(b, half), kCellShift));
    };
    const __m128 full = _mm_set1_ps(static_cast<float>(kFullCell));
    auto storeCoverage = [&](float* to, __m128i sums) { _mm_storeu_ps(to, _mm_div_ps(_mm_cvtepi32_ps(sums), full)); };
    auto load = [](const uint32_t* from) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)); };
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
      const __m128i a = group(load(cells + i));
      const __m128i b = group(load(cells + i + 4));
      if constexpr (kFull) {
        storeCoverage(coverage + i, a);
        storeCoverage(coverage + i + 4, b);
      }
      _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + i), _mm_packus_epi16(halves(a, b), zero));
    }
    auto groupBytes = [&](__m128i a) {
      return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(halves(a, a), zero)));
    };
    if (i < whole) {
      const __m128i a = group(load(cells + i));
      if constexpr (kFull) storeCoverage(coverage + i, a);
      const uint32_t word = groupBytes(a);
      std::memcpy(bytes + i, &word, sizeof word);
    }
    if (rest > 0) {
      // The last group's cells, taken into registers one by one (no read
      // past them) and padded by a mask of the lanes kept.
      alignas(16) static constexpr uint32_t kKept[4][4] = {
          {0, 0, 0, 0}, {~0U, 0, 0, 0}, {~0U, ~0U, 0, 0}, {~0U, ~0U, ~0U, 0}};
      const uint32_t* c = cells + whole;
      auto lane = [](uint32_t v) { return _mm_cvtsi32_si128(static_cast<int32_t>(v)); };
      const __m128i taken = _mm_unpacklo_epi64(_mm_unpacklo_epi32(lane(c[0]), lane(c[rest / 2])), lane(c[rest - 1]));
      const __m128i a = group(_mm_and_si128(taken, _mm_load_si128(reinterpret_cast<const __m128i*>(kKept[rest]))));
      if constexpr (kFull) {
        float values[4];
        storeCoverage(values, a);
        takeRest(coverage + whole, values);
      }
      uint8_t restBytes[4];
      const uint32_t word = groupBytes(a);
      std::memcpy(restBytes, &word, sizeof word);
      takeRest(bytes + whole, restBytes);
    }
    return static_cast<uint32_t>(_mm_cvtsi128_si32(carried));
  }
#endif
  for (int32_t i = 0; i < n; ++i) {
    sum += cells[i];
    if constexpr (kFull) coverage[i] = cellCoverage(sum);
    bytes[i] = cellByte(sum);
  }
  return sum;
}

// sumCells with its choices taken at run time, for tests: with or without
// the coverage (null), in vector registers or scalar ones.
inline uint32_t sumRowCells(const uint32_t* cells, int32_t n, uint32_t sum, uint8_t* bytes, float* coverage,
                            bool vector) {
  if (coverage != nullptr) {
    return vector ? sumCells<true, kVectorRows>(cells, n, sum, bytes, coverage)
                  : sumCells<true, false>(cells, n, sum, bytes, coverage);
  }
  return vector ? sumCells<false, kVectorRows>(cells, n, sum, bytes, coverage)
                : sumCells<false, false>(cells, n, sum, bytes, coverage);
}

}  // namespace quorrin::imaging::rowsums
