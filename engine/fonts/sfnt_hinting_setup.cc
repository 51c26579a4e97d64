// TrueType hinting set-up of sfnt font programs: the interpreter's storage
// and programs on first use, the control values on every new size.
#include <algorithm>

#include "fonts/font_stream.h"
#include "fonts/sfnt_font_program.h"

namespace quorrin::fonts {

using truetype::GlyphElement;

namespace {

constexpr uint32_t kFpgm = 0x6670676D;  // 'fpgm'
constexpr uint32_t kPrep = 0x70726570;  // 'prep'
constexpr uint32_t kCvt = 0x63767420;   // 'cvt '

}  // namespace

// Makes the twilight zone one contour over all its points; the end is inclusive, so 16 points run
// from 0 to 15. Without points there is no contour, which keeps the subtraction from wrapping to
// 65535. Needs the contour arrays and m_global.maxTwilightPoints to be set.
void SfntFontProgram::resetTwilightContour() {
  m_twilight.contourCount = 0;
  if (m_global.maxTwilightPoints > 0) {
    m_twilight.contourCount = 1;
    m_twilight.contourStart[0] = 0;
    m_twilight.contourEnd[0] = static_cast<uint16_t>(m_global.maxTwilightPoints - 1);
  }
}

// Stores the settings both in members and in m_request, because setUpInterpreter builds a new
// request and refills it from the members. Factors below 1 become 1.
void SfntFontProgram::setCompatibilityMode(int32_t mode, int16_t xOversampling,
                                           int16_t yOversampling) {
  m_compatibilityMode = mode;
  m_xOversampling = xOversampling < 1 ? 1 : xOversampling;
  m_yOversampling = yOversampling < 1 ? 1 : yOversampling;
  m_request.compatibilityMode = m_compatibilityMode;
  m_request.xOversampling = m_xOversampling;
  m_request.yOversampling = m_yOversampling;
  // The control value program runs again for the new mode.
  m_sizeChanged = true;
}

// Allocates the interpreter's arrays from the 'maxp' limits, points m_twilight and m_global into
// them, then runs the font program. Those are raw pointers, so reallocating an array later
// requires setting them again.
void SfntFontProgram::setUpInterpreter(FontStream& stream, GlyphElement& zone) {
  AppContext& context = this->context();
  const Limits& l = m_limits;
  m_request = truetype::ScalingRequest{};
  m_request.compatibilityMode = m_compatibilityMode;
  m_request.xOversampling = m_xOversampling;
  m_request.yOversampling = m_yOversampling;
  m_stack.allocate(context, l.maxStackElements);
  m_storage.allocate(context, l.maxStorage);
  m_functions.allocate(context, l.maxFunctionDefs);
  m_idefs.allocate(context, l.maxInstructionDefs);
  // A missing or empty table leaves the array empty, and its length is then passed on as 0.
  // Lengths were already cut to the font data by the constructor.
  auto readTable = [&](uint32_t tag, OwnedArray<uint8_t>& bytes) {
    bytes.reset();
    const SfntTable* t = findTable(tag);
    if (t == nullptr || t->length == 0) return;
    bytes.allocate(context, t->length);
    stream.seek(t->offset);
    stream.read(bytes.data(), t->length);
  };
  readTable(kFpgm, m_fpgm);
  readTable(kPrep, m_prep);
  const SfntTable* cvt = findTable(kCvt);
  const uint32_t cvtCount = cvt != nullptr ? cvt->length / 2 : 0;
  // The array has room for at least 256 values while cvtCount keeps the font's own number: a 'cvt
  // ' of 100 bytes gives a count of 50 and a capacity of 256.
  m_cvt.allocate(context, std::max<uint32_t>(cvtCount, 256));
  // The twilight zone: six coordinate arrays, on-curve and touch flags, one
  // contour.
  const uint32_t twilightPoints = std::max<uint32_t>(l.maxTwilightPoints, 1);
  m_twilightCoordinates.allocate(context, size_t{twilightPoints} * 6);
  m_twilightFlags.allocate(context, size_t{twilightPoints} * 2 + 1);
  m_twilightContours.allocate(context, 2);
  // The arrays lie back to back. With 16 points the coordinates take 96 values, originalX starting
  // at 32, and the flags take 33 bytes: on-curve from 0, touched from 16 and the single contour
  // flag at 32.
  int32_t* c = m_twilightCoordinates.data();
  m_twilight = GlyphElement{};
  m_twilight.x = c;
  m_twilight.y = c + twilightPoints;
  m_twilight.originalX = c + 2 * twilightPoints;
  m_twilight.originalY = c + 3 * twilightPoints;
  m_twilight.unscaledX = c + 4 * twilightPoints;
  m_twilight.unscaledY = c + 5 * twilightPoints;
  m_twilight.onCurve = m_twilightFlags.data();
  m_twilight.touched = m_twilightFlags.data() + twilightPoints;
  m_twilight.contourFlags = m_twilightFlags.data() + 2 * twilightPoints;
  m_twilight.contourStart = m_twilightContours.data();
  m_twilight.contourEnd = m_twilightContours.data() + 1;
  m_twilight.contourCapacity = 1;
  m_twilight.pointCapacity = twilightPoints;

  truetype::GlobalState& g = m_global;
  g.stackBase = m_stack.data();
  g.stackEnd = m_stack.data() + l.maxStackElements;
  g.storage = m_storage.data();
  g.storageCount = l.maxStorage;
  g.cvt = m_cvt.data();
  g.cvtCount = cvtCount;
  g.cvtCapacity = static_cast<uint32_t>(m_cvt.size());
  g.functions = m_functions.data();
  g.functionCount = l.maxFunctionDefs;
  g.idefs = m_idefs.data();
  g.idefCapacity = l.maxInstructionDefs;
  g.idefCount = 0;
  g.fpgm = m_fpgm.data();
  g.fpgmLength = static_cast<uint32_t>(m_fpgm.size());
  g.prep = m_prep.data();
  g.prepLength = static_cast<uint32_t>(m_prep.size());
  g.maxTwilightPoints = l.maxTwilightPoints;
  g.jumpBudget = 10000;
  g.callBudget = 100;
  // Takes the larger of the simple and composite limits, plus the four phantom points TrueType
  // appends to a glyph for its metrics.
  g.pointBound = static_cast<int32_t>(std::max(l.maxPoints, l.maxCompositePoints) + 4);
  g.defaults = truetype::GraphicsStateBlock{};
  // Glyphs become anti-aliased coverage: GETINFO reports grayscale.
  g.grayscale = true;
  // Must come after maxTwilightPoints is set above and before a program can use the zone.
  resetTwilightContour();

  // The font program defines the functions that 'prep' and glyph instructions call, so it runs
  // before them. If it fails, nothing is raised: grid fitting is switched off in the request and
  // the program is marked unusable for hinting.
  if (truetype::runFontProgram(m_twilight, zone, g, m_request) != truetype::InterpreterError::kNone) {
    m_request.flags = (m_request.flags | truetype::kGridFittingOff) & ~truetype::kWholePixelAlignment;
    m_usable = false;
  }
  // Cleared even when the font program failed.
  m_setUpPending = false;
}

// Loads the control values and runs 'prep' over them. setUpInterpreter must have run first, since
// it allocates m_cvt and sets cvtCount.
void SfntFontProgram::prepareControlValues(FontStream& stream, GlyphElement& zone) {
  if (const SfntTable* cvt = findTable(kCvt)) {
    // The values are read from the font again on each call, so a run starts from the original font
    // units and not from what an earlier size left in the array.
    stream.seek(cvt->offset);
    for (uint32_t i = 0; i < m_global.cvtCount; ++i) m_cvt[i] = stream.readS16();
  }
  // Fails in the same way as the font program: no raise, grid fitting off and m_usable false.
  if (truetype::runControlValueProgram(m_twilight, zone, m_global, m_request) !=
      truetype::InterpreterError::kNone) {
    m_request.flags = (m_request.flags | truetype::kGridFittingOff) & ~truetype::kWholePixelAlignment;
    m_usable = false;
  }
}

}  // namespace quorrin::fonts
