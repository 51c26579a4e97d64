// TrueType bytecode: the input is split into a font program, a pre-program
// and a glyph program, run in that order over a small font's zones (the
// first byte picks the rendering mode, sub-pixel factors and stretches).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fontscaler/truetype_interpreter.h"

using namespace mtext::cts;

namespace {

// Scales by 3/2, the ratio Zone uses for its scaled points. The product is taken in 64 bits so
// that tripling v cannot overflow; division truncates toward zero, so 70 gives 105 and -5 gives
// -7.
int32_t scaleHalf(const ScaleParameters*, int32_t v) { return int32_t(int64_t(v) * 3 / 2); }

// Owns the arrays of one zone, while element holds raw pointers into them. The vectors must not be
// resized after construction, and a copied Zone would still point at the arrays of its source.
struct Zone {
  std::vector<int32_t> x, y, ox, oy, oox, ooy;
  std::vector<uint8_t> onCurve, touch, contourFlags;
  std::vector<int16_t> starts, ends;
  GlyphElement element{};

  Zone(size_t points, std::vector<int16_t> contourEnds) {
    for (auto* v : {&x, &y, &ox, &oy, &oox, &ooy}) v->resize(points);
    // Spreads the points without randomness, so a run can be repeated: point 6 gets oox 222 % 200
    // - 50 = -28 and ooy 318 % 300 = 18, scaled to -42 and 27.
    for (size_t i = 0; i < points; ++i) {
      oox[i] = int32_t(i * 37 % 200) - 50;
      ooy[i] = int32_t(i * 53 % 300);
      x[i] = ox[i] = oox[i] * 3 / 2;
      y[i] = oy[i] = ooy[i] * 3 / 2;
    }
    onCurve.assign(points, 1);
    touch.assign(points, 0);
    contourFlags.assign(contourEnds.size(), 0);
    ends = contourEnds;
    // Each contour starts one past the end of the one before: ends 3, 7, 11 give starts 0, 4, 8.
    for (size_t i = 0; i < ends.size(); ++i) starts.push_back(int16_t(i == 0 ? 0 : ends[i - 1] + 1));
    element = GlyphElement{x.data(),       y.data(),     ox.data(),          oy.data(),    oox.data(),
                           ooy.data(),     onCurve.data(), starts.data(),    ends.data(),  touch.data(),
                           contourFlags.data(), int16_t(ends.size()), uint16_t(points)};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  uint8_t settings = data[0];
  size_t payload = size - 3;
  // Each length is cut to the bytes still left. With a payload of 50 and length bytes 10 and 200,
  // the programs get 10, 40 and 0 bytes.
  size_t fontLength = data[1] < payload ? data[1] : payload;
  size_t preLength = data[2] < payload - fontLength ? data[2] : payload - fontLength;
  std::vector<uint8_t> fpgm(data + 3, data + 3 + fontLength);
  std::vector<uint8_t> prep(data + 3 + fontLength, data + 3 + fontLength + preLength);
  std::vector<uint8_t> glyph(data + 3 + fontLength + preLength, data + size);

  // These limits match the sizes of the vectors below and of the zones; change them together,
  // since most areas are bound as bare pointers.
  MaxProfile profile{};
  profile.maxPoints = 12;
  profile.maxContours = 3;
  profile.maxTwilightPoints = 6;
  profile.maxStorage = 24;
  profile.maxFunctionDefs = 12;
  profile.maxInstructionDefs = 4;
  profile.maxStackElements = 48;
  std::vector<int32_t> stack(48), storage(24), cvt(12, 70);
  std::vector<CodeDefinition> functions(12, CodeDefinition{0, 0, kUndefinedKind, 0});
  std::vector<CodeDefinition> instructions(4);
  HintingGlobals g{};
  g.bindInterpreterAreas(cvt.data(), storage.data(), functions.data(), instructions.data(), stack.data(), &profile,
                         uint16_t(cvt.size()), uint32_t(fpgm.size()), fpgm.data(), uint32_t(prep.size()), prep.data(),
                         nullptr);
  g.instructionBudget = 200000;  // keeps each input fast; the full budget is tested elsewhere
  g.ppem = 12;
  g.pointSize = 9;
  bool stretched = (settings & 4) != 0;
  g.equalStretch = !stretched;
  g.xAspect = 0x10000;
  g.yAspect = stretched ? 0x8000 : 0x10000;
  g.controlValueRoutine = g.fontXRoutine = g.fontYRoutine = scaleHalf;
  g.useScaledOriginals = (settings & 8) != 0;
  // A reference, so these settings land in the default state that the loop copies from.
  GraphicsState& s = g.defaultState;
  s.controlValueCutIn = 68;
  s.minimumDistance = 64;
  s.round = roundToGrid;
  s.deltaBase = 9;
  s.deltaShift = 3;
  s.autoFlip = 1;
  g.engineCompensation[1] = (settings & 16) ? 3 : 0;
  g.engineCompensation[2] = (settings & 16) ? -3 : 0;

  Zone twilight(6, {5});
  Zone glyphZone(12 + 8, {3, 7, 11});
  // The elements are copied but still point at the zones' arrays, so points moved by one program
  // stay moved for the next.
  GlyphElement zones[2] = {twilight.element, glyphZone.element};
  int32_t mode = (settings & 1) ? kSubPixelRenderingMode : 0;
  uint16_t hFactor = (settings & 2) ? 16 : 1;
  uint16_t vFactor = (settings & 32) ? 16 : 1;

  const uint8_t kinds[3] = {kFontProgram, kPreProgram, kGlyphProgram};
  const std::vector<uint8_t>* programs[3] = {&fpgm, &prep, &glyph};
  for (int i = 0; i < 3; ++i) {
    g.programKind = kinds[i];
    g.permission = kinds[i] != kGlyphProgram;
    // The pre-program and the glyph program each start from the default state, not from what the
    // previous program left in the current one.
    if (kinds[i] != kFontProgram) g.currentState = g.defaultState;
    ExecutionContext context{};
    context.setUp(&g, zones, mode, 0, hFactor, vFactor);
    const std::vector<uint8_t>& code = *programs[i];
    context.execute(&context, code.data(), code.data() + code.size());
    // The state left by the pre-program becomes the glyph program's starting state, unless bit 2
    // of instructionControl is set; then the glyph program starts from the defaults set above.
    if (kinds[i] == kPreProgram && !(g.currentState.instructionControl & 2)) g.defaultState = g.currentState;
  }
  return 0;
}
