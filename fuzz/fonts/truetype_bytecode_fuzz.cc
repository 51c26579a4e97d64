// TrueType bytecode of the PDF core's font engine. The input is split into a
// font program, a control value program and a glyph program (the first two
// bytes give the first two lengths, one byte each, the rest is the glyph
// program), then the three runners run over a small glyph and the twilight
// zone in classic mode and in the compatibility mode. Every run must end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fonts/truetype_interpreter.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

using namespace quorrin;
using namespace quorrin::truetype;

namespace {

void runAll(AppContext& context, const uint8_t* fpgm, size_t fpgmLength, const uint8_t* prep,
            size_t prepLength, const uint8_t* glyphProgram, size_t glyphLength, int32_t mode) {
  TransientHeapMark mark(context.transientHeap());
  std::vector<int32_t> stack(48), storage(24), cvt(256);
  std::vector<FunctionDefinition> functions(16);
  std::vector<InstructionDefinition> idefs(4);
  GlobalState g;
  g.stackBase = stack.data();
  g.stackEnd = stack.data() + stack.size();
  g.storage = storage.data();
  g.storageCount = static_cast<uint32_t>(storage.size());
  g.cvt = cvt.data();
  g.cvtCount = 12;
  g.cvtCapacity = static_cast<uint32_t>(cvt.size());
  g.functions = functions.data();
  g.functionCount = static_cast<uint32_t>(functions.size());
  g.idefs = idefs.data();
  g.idefCapacity = static_cast<uint32_t>(idefs.size());
  g.ppem = 17;
  g.pointSize = 17;
  g.xScaler = CoordinateScaler::choose(17 << 16, 1000 << 16);
  g.yScaler = CoordinateScaler::choose(13 << 16, 1000 << 16);
  g.uniformScaler = g.xScaler;
  g.yFactor = fixedDiv(13, 17);
  g.squareScaling = mode == 0;
  g.maxTwilightPoints = 6;
  g.pointBound = 10;
  g.fpgm = fpgm;
  g.fpgmLength = static_cast<uint32_t>(fpgmLength);
  g.prep = prep;
  g.prepLength = static_cast<uint32_t>(prepLength);
  for (uint32_t i = 0; i < g.cvtCount; ++i) cvt[i] = static_cast<int32_t>(i * 37) - 100;
  GlyphElement twilight = GlyphElement::allocate(context.transientHeap(), 6, 1);
  GlyphElement glyph = GlyphElement::allocate(context.transientHeap(), 6 + 8, 2);
  const int32_t xs[6] = {0, 500, 500, 0, 120, 380}, ys[6] = {0, 0, 700, 700, 200, 480};
  for (int i = 0; i < 6; ++i) {
    glyph.unscaledX[i] = xs[i];
    glyph.unscaledY[i] = ys[i];
    glyph.x[i] = glyph.originalX[i] = g.xScaler.scale(xs[i]);
    glyph.y[i] = glyph.originalY[i] = g.yScaler.scale(ys[i]);
  }
  glyph.contourCount = 2;
  glyph.contourEnd[0] = 3;
  glyph.contourStart[1] = 4;
  glyph.contourEnd[1] = 5;
  ScalingRequest request;
  request.compatibilityMode = mode;
  request.xOversampling = mode == 0 ? 1 : 3;
  (void)runFontProgram(twilight, glyph, g, request);
  (void)runControlValueProgram(twilight, glyph, g, request);
  (void)runGlyphProgram(glyphProgram, static_cast<uint32_t>(glyphLength), twilight, glyph, g,
                        request);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static AppContext* context = new AppContext();
  if (size < 2) return 0;
  size_t fpgmLength = data[0], prepLength = data[1];
  const uint8_t* rest = data + 2;
  size_t left = size - 2;
  if (fpgmLength > left) fpgmLength = left;
  const uint8_t* fpgm = rest;
  rest += fpgmLength;
  left -= fpgmLength;
  if (prepLength > left) prepLength = left;
  const uint8_t* prep = rest;
  rest += prepLength;
  left -= prepLength;
  // Copies, so that reading past any program's end is caught.
  std::vector<uint8_t> f(fpgm, fpgm + fpgmLength), p(prep, prep + prepLength), gl(rest, rest + left);
  runAll(*context, f.data(), f.size(), p.data(), p.size(), gl.data(), gl.size(), 0);
  runAll(*context, f.data(), f.size(), p.data(), p.size(), gl.data(), gl.size(), 7);
  return 0;
}
