#pragma once

#include <cstdint>

#include "fonts/font_program.h"
#include "fonts/glyph_element.h"
#include "fonts/owned_array.h"
#include "fonts/truetype_interpreter.h"
#include "fonts/truetype_math.h"

namespace quorrin::fonts {

class FontStream;

// One record of an sfnt table directory.
struct SfntTable {
  uint32_t tag;
  uint32_t checkSum;
  uint32_t offset;
  uint32_t length;
};

// Result codes of TrueType glyph loading (answered, not raised).
using fontdata::truetype::GlyphLoadError;

// An sfnt font program with TrueType outlines ('glyf' and 'loca'). Glyphs
// are scaled from font units by the TrueType scaler into 26.6 units at four
// times the requested size (400 pixels per em at most) and handed over as
// cubic outlines with the residual matrix to the requested size.
class SfntFontProgram : public FontProgram {
 public:
  // Reads the table directory, 'head', 'maxp' and the metrics; raises
  // runtime code 2 for a malformed file.
  SfntFontProgram(AppContext& context, BlockSource& source);

  void getGlyphOutline(imaging::Path& path, imaging::Matrix& residual, uint32_t glyph,
                       const imaging::Matrix& matrix) override;
  [[nodiscard]] SubpixelSteps getSubpixelSteps(const imaging::Matrix& matrix) const override {
    return subpixelStepsForMatrix(matrix);
  }
  [[nodiscard]] const FloatRect& getFontBBox() const override { return m_fontBox; }
  [[nodiscard]] uint32_t getGlyphCount() const override { return m_numGlyphs; }
  [[nodiscard]] const imaging::Matrix& getFontMatrix() const override { return m_fontMatrix; }
  [[nodiscard]] int32_t getProgramKind() const override { return kProgramSfnt; }
  [[nodiscard]] const char* const* getGlyphNames() override;
  [[nodiscard]] const char* const* getBuiltinEncoding() override { return nullptr; }
  [[nodiscard]] const uint16_t* getCodeToGlyphTable(int32_t preferredPlatform, bool symbolic,
                                                    const char* const** namesOut) override;
  [[nodiscard]] bool hasBuiltinCodeMap() const override;
  [[nodiscard]] size_t getMemoryFootprint() const override;

  // Loads `glyph` into `element` (a zone sized from 'maxp') with the scalers
  // of the current size; answers a GlyphLoadError, or the InterpreterError
  // that stopped a glyph's instructions. Raises runtime code 2 for reads
  // past the font data.
  [[nodiscard]] int32_t loadGlyph(FontStream& stream, uint32_t glyph, bool hinting,
                                  truetype::GlyphElement& element);
  // Appends the contours of a scaled glyph (26.6) to `path`, quadratic
  // segments raised to cubic ones.
  static void emitContours(imaging::Path& path, const int32_t* x, const int32_t* y,
                           const uint8_t* onCurve, const uint16_t* ends, int16_t contourCount);

  // Hints later glyphs in compatibility mode `mode` (7: the subpixel
  // compatibility mode; 0: classic) for the given oversampling factors of
  // the x and y axes (1 = whole pixels). In mode 7 the hinted points come
  // back multiplied by the factors.
  void setCompatibilityMode(int32_t mode, int16_t xOversampling, int16_t yOversampling);

  // The entry of the cache that holds this program, or null: the first
  // hinting set-up adds its clock time to the entry's cost, and every glyph
  // call brings the entry's size (and so the context's cached totals) up to
  // the program's memory footprint. The entry must stay charged while set.
  void setAccountingEntry(CacheEntry* entry) override { m_accounting = entry; }
  [[nodiscard]] CacheEntry* accountingEntry() const override { return m_accounting; }

  [[nodiscard]] const SfntTable* findTable(uint32_t tag) const;
  [[nodiscard]] uint32_t unitsPerEm() const { return m_unitsPerEm; }

  // Values of 'maxp'.
  struct Limits {
    uint32_t maxPoints, maxContours, maxCompositePoints, maxCompositeContours, maxZones,
        maxTwilightPoints, maxStorage, maxFunctionDefs, maxInstructionDefs, maxStackElements,
        maxSizeOfInstructions, maxComponentElements, maxComponentDepth;
  };
  [[nodiscard]] const Limits& limits() const { return m_limits; }

 private:
  struct Node;
  void readMetrics(FontStream& stream);
  bool readMetricsOrFail(FontStream& stream);
  // Chooses the scalers for a hinting matrix (16.16 terms).
  void setUpSize(const int32_t (&matrix)[6]);
  int32_t loadNode(FontStream& stream, Node& node);
  int32_t loadSimple(FontStream& stream, Node& node);
  int32_t loadComposite(FontStream& stream, Node& node);
  void setPhantoms(Node& node, uint32_t n);
  void scalePoints(Node& node, uint32_t from, uint32_t count);
  int32_t place(Node& child, Node& parent);
  // Hinting: the interpreter's storage, tables and font program (first
  // use); the control values and 'prep' (each new size); a node's
  // instructions over its scaled points.
  void setUpInterpreter(FontStream& stream, truetype::GlyphElement& zone);
  void prepareControlValues(FontStream& stream, truetype::GlyphElement& zone);
  int32_t hintNode(Node& node, bool composite);
  static void useComponentMetrics(Node& node);
  void computeHintedAdvances(truetype::GlyphElement& e, uint32_t n) const;
  void resetTwilightContour();
  // Brings the accounting entry's size up to the memory footprint.
  void refreshAccounting();

  OwnedArray<SfntTable> m_tables;
  const SfntTable* m_loca = nullptr;
  const SfntTable* m_glyf = nullptr;
  const SfntTable* m_hmtx = nullptr;
  const SfntTable* m_vmtx = nullptr;
  uint32_t m_unitsPerEm = 0;
  uint32_t m_headFlags = 0;
  int32_t m_xMin = 0, m_yMin = 0, m_xMax = 0, m_yMax = 0;
  uint32_t m_indexToLocFormat = 0;
  bool m_headMagic = false;
  uint32_t m_numGlyphs = 0;
  Limits m_limits{};
  uint32_t m_numberOfHMetrics = 0;
  uint32_t m_numOfLongVerMetrics = 0;
  bool m_verticalMetrics = false;
  int32_t m_ascender = 0, m_descender = 0, m_secondDescender = 0;
  FloatRect m_fontBox{0, 0, 0, 0};
  bool m_noOutlines = true;
  imaging::Matrix m_fontMatrix{};

  // TrueType scaler state of the current size.
  bool m_usable = true;
  bool m_sizeKnown = false;
  int32_t m_lastMatrix[6] = {};
  bool m_upright = false;
  int32_t m_transform[4] = {};  // ta, tb, tc, td (16.16)
  int32_t m_xScale = 0, m_yScale = 0;
  // The transform divided by the axis scales (16.16): the direction and
  // shear left to apply to points scaled by the magnitudes of the axes.
  int32_t m_direction[4] = {};
  truetype::CoordinateScaler m_xScaler, m_yScaler;
  uint32_t m_loaderFlags = 0;
  bool m_hasOutline = false;

  // TrueType hinting state.
  bool m_setUpPending = true;
  bool m_sizeChanged = true;
  bool m_hinting = false;  // the current load attempt hints
  truetype::GlobalState m_global;
  truetype::ScalingRequest m_request;
  int32_t m_compatibilityMode = 0;
  int16_t m_xOversampling = 1, m_yOversampling = 1;
  truetype::GlyphElement m_twilight{};
  OwnedArray<int32_t> m_stack, m_storage, m_cvt, m_twilightCoordinates;
  OwnedArray<truetype::FunctionDefinition> m_functions;
  OwnedArray<truetype::InstructionDefinition> m_idefs;
  OwnedArray<uint8_t> m_fpgm, m_prep, m_twilightFlags;
  OwnedArray<uint16_t> m_twilightContours;
  CacheEntry* m_accounting = nullptr;
};

}  // namespace quorrin::fonts
