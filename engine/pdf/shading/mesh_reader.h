#pragma once

#include <cstdint>
#include <vector>

#include "runtime/block.h"
#include "runtime/input_stream.h"
#include "pdf/store/object.h"

namespace quorrin::pdf::render {

// Most colour components (or the one parameter t) a mesh vertex carries.
inline constexpr int32_t kMaxMeshValues = 32;

// A point of a mesh in shading space (device space once mapped), its depth
// (the patch parameter t, for folded patches) and its values: the colour
// components, or t when the shading has a Function.
struct MeshVertex {
  float x = 0;
  float y = 0;
  float depth = 0;
  float values[kMaxMeshValues] = {};
};

// The packed data of a mesh shading stream: values of BitsPerCoordinate,
// BitsPerComponent and BitsPerFlag bits, most significant bit first, each
// mapped linearly onto its "Decode" pair. The stream is read decoded.
class MeshDataReader {
 public:
  // `valueCount` values per vertex; `hasFlag` for the types whose records
  // start with an edge flag. Raises runtime code 2 for a missing or short
  // Decode, a missing or non-integer bit count, or bit counts outside 1 to
  // 32 (no record could be read with them).
  MeshDataReader(const store::Dictionary& stream, int32_t valueCount, bool hasFlag);

  // True when no further byte follows.
  [[nodiscard]] bool atEnd() { return m_in.peek() < 0; }
  [[nodiscard]] uint32_t readFlag() { return m_bits.readBits(m_flagBits); }
  void readPoint(float& x, float& y);
  // valueCount() values into `out`.
  void readValues(float* out);
  // Skips the rest of the current byte: records start on byte boundaries.
  void align() { m_bits.alignToByte(); }
  [[nodiscard]] int32_t valueCount() const { return m_valueCount; }

 private:
  [[nodiscard]] float read(uint32_t bits, const float* pair);

  RCPtr<BlockStream> m_data;
  InputStream m_in;
  BitReader m_bits;
  uint32_t m_coordinateBits;
  uint32_t m_componentBits;
  uint32_t m_flagBits = 0;
  int32_t m_valueCount;
  std::vector<float> m_decode;
};

// The vertices of a triangle mesh in the order the triangle loop takes
// them, each with its edge flag.
class MeshVertexSource {
 public:
  static constexpr uint32_t kEnd = 255;

  virtual ~MeshVertexSource() = default;
  // Fills `vertex` and answers its edge flag, or kEnd after the last.
  virtual uint32_t next(MeshVertex& vertex) = 0;
};

// ShadingType 4: every vertex carries its flag.
class FreeFormVertexSource final : public MeshVertexSource {
 public:
  explicit FreeFormVertexSource(MeshDataReader& reader) : m_reader(reader) {}
  uint32_t next(MeshVertex& vertex) override;

 private:
  MeshDataReader& m_reader;
};

// ShadingType 5: rows of `perRow` vertices, handed out two rows at a time
// in the zigzag A0, B0, A1, B1, ... with flag 0 for the first of a pair of
// rows and 1 after, so that the triangle loop draws the strip between them.
class LatticeVertexSource final : public MeshVertexSource {
 public:
  // Reads the first two rows; fewer than two vertices a row give an empty
  // mesh.
  LatticeVertexSource(MeshDataReader& reader, int32_t perRow);
  uint32_t next(MeshVertex& vertex) override;

 private:
  // Reads one row into `row`; false at the end of the data.
  bool readRow(std::vector<MeshVertex>& row);

  MeshDataReader& m_reader;
  std::vector<MeshVertex> m_rows[2];
  int32_t m_first = 0;  // the row that is row A
  size_t m_handed = 0;
  bool m_empty = false;
};

// A tensor-product patch: the 4 x 4 control points row-major (point p_ij at
// 4i + j) and the corner colours c00, c03, c33, c30.
struct MeshPatch {
  float x[16] = {};
  float y[16] = {};
  float colours[4][kMaxMeshValues] = {};
};

// Completes a Coons patch (its twelve boundary points set) with the four
// interior points that make it a tensor-product patch.
void completeCoonsPatch(MeshPatch& patch);

// ShadingType 6 (Coons) and 7 (tensor-product) patches. The record lives
// across calls: a patch with edge flag 1 to 3 takes its first edge and two
// colours from the previous one (from zeros for a first patch).
class PatchReader {
 public:
  PatchReader(MeshDataReader& reader, bool tensor) : m_reader(reader), m_tensor(tensor) {}
  // The next patch, completed to tensor form; false at the end of the data.
  bool next(MeshPatch& patch);

 private:
  MeshDataReader& m_reader;
  bool m_tensor;
};

}  // namespace quorrin::pdf::render
