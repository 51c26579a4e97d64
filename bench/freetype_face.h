// FreeType set-up for the benchmarks that measure FreeType beside the
// engine: a library, and a face over a font file's bytes at a size. Only
// built where FreeType is.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H

#include <cstdint>
#include <vector>

#include "../tests/test_io.h"

namespace benchfonts {

// A FreeType library instance; library() is null when it did not start.
class FreeTypeLibrary {
 public:
  FreeTypeLibrary() {
    if (FT_Init_FreeType(&m_library) != 0) m_library = nullptr;
  }
  ~FreeTypeLibrary() {
    if (m_library != nullptr) FT_Done_FreeType(m_library);
  }
  FreeTypeLibrary(const FreeTypeLibrary&) = delete;
  FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;

  [[nodiscard]] FT_Library library() const { return m_library; }

 private:
  FT_Library m_library = nullptr;
};

// How FreeType runs TrueType bytecode: its default interpreter, or the
// classic one (version 35) whose hinting the engine's interpreters match.
enum class TrueTypeInterpreter { kDefault, kClassic };

// face() is null when the file is missing or not a font.
class FreeTypeFace {
 public:
  FreeTypeFace(const char* path, int64_t pixelsPerEm, int64_t faceIndex = 0,
               TrueTypeInterpreter interpreter = TrueTypeInterpreter::kDefault)
      : m_bytes(testio::readFileBytes(path)) {
    if (m_bytes.empty() || m_library.library() == nullptr) return;
    if (interpreter == TrueTypeInterpreter::kClassic) {
      FT_UInt version = TT_INTERPRETER_VERSION_35;
      FT_Property_Set(m_library.library(), "truetype", "interpreter-version", &version);
    }
    if (FT_New_Memory_Face(m_library.library(), m_bytes.data(), static_cast<FT_Long>(m_bytes.size()),
                           static_cast<FT_Long>(faceIndex), &m_face) != 0) {
      m_face = nullptr;
      return;
    }
    FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(pixelsPerEm));
  }
  ~FreeTypeFace() {
    if (m_face != nullptr) FT_Done_Face(m_face);
  }
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;

  [[nodiscard]] FT_Face face() const { return m_face; }

 private:
  std::vector<uint8_t> m_bytes;  // the memory face reads them
  FreeTypeLibrary m_library;     // outlives the face (members end in reverse)
  FT_Face m_face = nullptr;
};

}  // namespace benchfonts
