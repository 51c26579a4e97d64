#pragma once

#include <cstdint>

#include "fontscaler/truetype_hinting.h"
#include "fontscaler/truetype_scaler.h"

// Scaling, matrices and component records shared by the TrueType scaler's
// files.
namespace mtext::cts {

// Font units to 26.6 pixels; see ScaleParameters.
int32_t scaleByShift(const ScaleParameters* p, int32_t v);
int32_t scaleByDivide(const ScaleParameters* p, int32_t v);
int32_t scaleByFixedMul(const ScaleParameters* p, int32_t v);
// The same scale applied to 26.6 font units.
int32_t scaleFrom26Dot6(ScaleRoutine routine, const ScaleParameters* p, int32_t v);
// 26.6 pixels back to 26.6 font units.
int32_t unscaleTo26Dot6(const ScaleParameters* p, int32_t v);

// Picks the scale of `stretch` (16.16 pixels per em) over `denominator`
// (units per em << 16).
void chooseScaling(int32_t stretch, int32_t denominator, ScaleParameters* p, ScaleRoutine* routine);

// Sets the globals' stretches, scales, aspects, ppem and point size from the
// size, resolutions and matrix (which is scaled to pixels in place).
int32_t setupScaling(HintingGlobals* globals, int32_t integerPpem, int32_t matrix[9], uint16_t unitsPerEm,
                     int32_t pointSize, int32_t xResolution, int32_t yResolution, uint16_t* reportedPpem);
void setupComponentScaling(HintingGlobals* globals, const int32_t matrix[9], uint16_t unitsPerEm);

// M's first two rows become C times them (16.16).
void concatMatrix(const int32_t component[9], int32_t accumulated[9]);
void transformPoints(int32_t count, int32_t* x, int32_t* y, const int32_t matrix[9], int32_t xDivisor,
                     int32_t yDivisor, int32_t xFactor, int32_t yFactor);

// A component record of a composite glyph and the glyph it names.
struct ComponentFrame {
  int32_t state;  // 3 fetch, 0 simple read, 2 composite waiting for assembly
  int32_t depth;
  uint16_t glyph;
  GlyphData data;
  int16_t box[4];
  uint16_t advanceWidth, advanceHeight;
  int16_t leftBearing, topBearing;
  int32_t placement;  // 2 the selected glyph, 1 by offset, 0 by anchor points
  bool roundToGrid, useMyMetrics, scaledOffset;
  int16_t argX, argY;
  uint16_t parentAnchor, ownAnchor;
  int32_t matrix[9];
  bool passedMetrics;
  int32_t metricsX[2], metricsY[2];  // phantom points 0 and 1 of that component
  const uint8_t* instructions;
  uint16_t instructionLength;
  bool composite, hasData, hasInstructions, componentInstructions;
  int16_t contours;
  int32_t componentCount;
  GlyphElement* element;
  int32_t accumulated[9];
  bool plusMinusOne;
  bool usedComponentScaling;
  int32_t parent, firstChild, next;  // frame indexes, -1 for none
};

// Clears the default graphics state to its initial values and sets the
// engine compensations from the pixel diameter (16.16).
void resetGraphicsState(HintingGlobals* globals, int32_t pixelDiameter);

// Reads a simple glyph into the element's unscaled arrays.
int32_t readSimpleGlyph(GlyphElement* element, GlyphData* data, const MaxProfile& profile, bool hasData,
                        int16_t contours, uint16_t* instructionLength, const uint8_t** instructions,
                        uint32_t* pointTotal, uint32_t* contourTotal);
// Reads one component record; see ComponentFrame.
int32_t readComponent(GlyphData* data, ComponentFrame* child, bool* hasInstructions, bool* hasScale, bool* last);
int32_t readInstructions(GlyphData* data, const uint8_t** instructions, uint16_t* length);

// Sub-pixel adjustment and complexity test of the loaded glyph.
int32_t subPixelAdjust(GlyphElement* element, int32_t pointCount, GlyphRequest* request, uint16_t ppem,
                       const int32_t* unhintedX, const int32_t* unhintedY);
// Offsets every contour outward (16.16 points).
void emboldenOutline(GlyphElement* element, const RenderConfig& config, bool hinting);

}  // namespace mtext::cts
