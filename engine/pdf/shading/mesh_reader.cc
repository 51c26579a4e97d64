#include "pdf/shading/mesh_reader.h"

#include <algorithm>
#include <cmath>

#include "pdf/store/store.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::render {

namespace {

// A bit count of the data: an integer from 1 to 32.
uint32_t bitCount(const store::Dictionary& stream, std::string_view key) {
  const int32_t bits = stream.getInteger(key);
  if (bits < 1 || bits > 32) raiseMalformedData();
  return static_cast<uint32_t>(bits);
}

RCPtr<BlockStream> openData(const store::Dictionary& stream) {
  store::Store* owner = stream.store();
  if (owner == nullptr || !stream.isStream()) raiseMalformedData();
  return owner->openStreamData(stream, false);
}

// The control point (as 4i + j) at each position of a patch record in the
// data: p00 p01 p02 p03 p13 p23 p33 p32 p31 p30 p20 p10, then for tensor
// patches p11 p12 p22 p21.
constexpr int32_t kStreamPoint[16] = {0, 1, 2, 3, 7, 11, 15, 14, 13, 12, 8, 4, 5, 6, 10, 9};
// The corner colours c00, c03, c33, c30.
enum Corner { kC00, kC03, kC33, kC30 };

}  // namespace

MeshDataReader::MeshDataReader(const store::Dictionary& stream, int32_t valueCount, bool hasFlag)
    : m_data(openData(stream)), m_in(*m_data), m_bits(m_in), m_coordinateBits(bitCount(stream, "BitsPerCoordinate")),
      m_componentBits(bitCount(stream, "BitsPerComponent")), m_valueCount(valueCount) {
  if (hasFlag) m_flagBits = bitCount(stream, "BitsPerFlag");
  const store::Array decode = stream.getArray("Decode");
  const uint32_t count = 4 + 2 * static_cast<uint32_t>(valueCount);
  if (decode.count() < count) raiseMalformedData();
  m_decode.resize(count);
  for (uint32_t i = 0; i < count; ++i) m_decode[i] = decode.getNumber(i);
}

float MeshDataReader::read(uint32_t bits, const float* pair) {
  const double raw = m_bits.readBits(bits);
  const double c = bits == 32 ? std::ldexp(raw, -32) : raw / (std::ldexp(1.0, static_cast<int>(bits)) - 1.0);
  return static_cast<float>((1 - c) * pair[0] + c * pair[1]);
}

void MeshDataReader::readPoint(float& x, float& y) {
  x = read(m_coordinateBits, &m_decode[0]);
  y = read(m_coordinateBits, &m_decode[2]);
}

void MeshDataReader::readValues(float* out) {
  for (int32_t k = 0; k < m_valueCount; ++k) out[k] = read(m_componentBits, &m_decode[4 + 2 * size_t(k)]);
}

uint32_t FreeFormVertexSource::next(MeshVertex& vertex) {
  if (m_reader.atEnd()) return kEnd;
  const uint32_t flag = m_reader.readFlag();
  m_reader.readPoint(vertex.x, vertex.y);
  m_reader.readValues(vertex.values);
  m_reader.align();
  return flag;
}

LatticeVertexSource::LatticeVertexSource(MeshDataReader& reader, int32_t perRow) : m_reader(reader) {
  if (perRow < 2) {
    m_empty = true;
    return;
  }
  for (std::vector<MeshVertex>& row : m_rows) row.resize(size_t(perRow));
  m_empty = !readRow(m_rows[0]) || !readRow(m_rows[1]);
}

bool LatticeVertexSource::readRow(std::vector<MeshVertex>& row) {
  if (m_reader.atEnd()) return false;
  for (MeshVertex& vertex : row) {
    m_reader.readPoint(vertex.x, vertex.y);
    m_reader.readValues(vertex.values);
    m_reader.align();
  }
  return true;
}

uint32_t LatticeVertexSource::next(MeshVertex& vertex) {
  if (m_empty) return kEnd;
  const size_t perRow = m_rows[0].size();
  if (m_handed == 2 * perRow) {
    // Row B becomes row A; the next row of the data is the new row B.
    m_first ^= 1;
    if (!readRow(m_rows[m_first ^ 1])) {
      m_empty = true;
      return kEnd;
    }
    m_handed = 0;
  }
  const std::vector<MeshVertex>& row = m_rows[m_handed % 2 == 0 ? m_first : m_first ^ 1];
  vertex = row[m_handed / 2];
  return m_handed++ == 0 ? 0 : 1;
}

void completeCoonsPatch(MeshPatch& patch) {
  // p11 from its corner p00 and the boundary, and the same for the others:
  // (-4 corner + 6 (its two neighbours) - 2 (the two far corners of its
  // edges) + 3 (the two far neighbours) - opposite corner) / 9.
  struct Interior {
    int32_t point, corner, near1, near2, far1, far2, next1, next2, opposite;
  };
  constexpr Interior kInterior[4] = {
      {5, 0, 1, 4, 3, 12, 13, 7, 15},    // p11
      {6, 3, 2, 7, 0, 15, 14, 4, 12},    // p12
      {9, 12, 13, 8, 15, 0, 1, 11, 3},   // p21
      {10, 15, 14, 11, 12, 3, 2, 8, 0},  // p22
  };
  for (float* v : {patch.x, patch.y}) {
    for (const Interior& p : kInterior) {
      v[p.point] = -0.44444445f * v[p.corner] + 0.6666667f * (v[p.near1] + v[p.near2]) -
                   0.22222222f * (v[p.far1] + v[p.far2]) + 0.33333334f * (v[p.next1] + v[p.next2]) -
                   0.11111111f * v[p.opposite];
    }
  }
}

bool PatchReader::next(MeshPatch& patch) {
  if (m_reader.atEnd()) return false;
  const uint32_t flag = m_reader.readFlag();
  const int32_t count = m_reader.valueCount();
  int32_t first = 0;
  if (flag >= 1 && flag <= 3) {
    // The shared edge: the previous patch's points from position 3 f on.
    float x[4], y[4];
    for (int32_t k = 0; k < 4; ++k) {
      const int32_t from = kStreamPoint[(3 * static_cast<int32_t>(flag) + k) % 12];
      x[k] = patch.x[from];
      y[k] = patch.y[from];
    }
    for (int32_t k = 0; k < 4; ++k) {
      patch.x[kStreamPoint[k]] = x[k];
      patch.y[kStreamPoint[k]] = y[k];
    }
    static constexpr Corner kShared[3][2] = {{kC03, kC33}, {kC33, kC30}, {kC30, kC00}};
    float c00[kMaxMeshValues], c03[kMaxMeshValues];
    std::copy_n(patch.colours[kShared[flag - 1][0]], count, c00);
    std::copy_n(patch.colours[kShared[flag - 1][1]], count, c03);
    std::copy_n(c00, count, patch.colours[kC00]);
    std::copy_n(c03, count, patch.colours[kC03]);
  }
  if (flag != 0) first = 4;
  const int32_t points = m_tensor ? 16 : 12;
  for (int32_t k = first; k < points; ++k) m_reader.readPoint(patch.x[kStreamPoint[k]], patch.y[kStreamPoint[k]]);
  if (flag == 0) {
    m_reader.readValues(patch.colours[kC00]);
    m_reader.readValues(patch.colours[kC03]);
  }
  m_reader.readValues(patch.colours[kC33]);
  m_reader.readValues(patch.colours[kC30]);
  m_reader.align();
  if (!m_tensor) completeCoonsPatch(patch);
  return true;
}

}  // namespace quorrin::pdf::render
