// TrueType glyph data: the input becomes the 'glyf' table of a small font
// (its first bytes choose where the glyphs start and the profile's limits),
// and every glyph is loaded unhinted and hinted at two sizes, one of them
// rotated, with emboldening and the sub-pixel rules on the last pass.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../../tests/fontscaler/truetype_test_font.h"
#include "fontscaler/font.h"
#include "fontscaler/font_stream.h"
#include "fontscaler/truetype_scaler.h"

using namespace mtext::cts;

namespace {

void ignoreSegment(void*, const OutlineSegment*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  // Header: glyph count (1..8), depth, elements, then glyph start offsets.
  uint32_t count = 1 + data[0] % 8;
  testing::Profile profile;
  profile.maxComponentDepth = data[1] % 4;
  profile.maxComponentElements = data[2] % 6;
  profile.maxPoints = profile.maxCompositePoints = 200;
  profile.maxContours = profile.maxCompositeContours = 20;
  size_t header = 3 + count;
  if (size < header) return 0;
  std::vector<uint32_t> loca;
  uint32_t body = uint32_t(size - header);
  for (uint32_t i = 0; i < count; ++i) loca.push_back(uint32_t(uint64_t(data[3 + i]) * body / 256));
  loca.push_back(body);
  std::vector<testing::GlyphSpec> glyphs(count, testing::GlyphSpec{{}, 500, 0});
  glyphs[0].bytes.assign(data + header, data + size);
  testing::Bytes bytes = testing::trueTypeFont(glyphs, profile, 1024, true, loca);
  int32_t status = 0;
  ClientMemory* memory = mallocClientMemory();
  FontStream* stream = FontStream::create(memory, &status, bytes.data(), bytes.size(), 0, nullptr);
  Font* font = stream != nullptr ? Font::open(memory, &status, stream, 0) : nullptr;
  if (font != nullptr) {
    testing::TableLender lender;
    lender.font = font;
    TrueTypeScaler state;
    ScalerInput input;
    ScalerOutput output;
    input.memory[0] = &state;
    input.getFragment = testing::TableLender::lend;
    input.releaseFragment = testing::TableLender::giveBack;
    input.client = &lender;
    input.font = font;
    if (TrueTypeScaler::openFont(&input, &output) == 0) {
      std::vector<uint64_t> work(output.workSize / 8 + 1), fontBlock(output.fontSize / 8 + 1);
      input.memory[3] = work.data();
      input.memory[4] = fontBlock.data();
      RenderConfig config;
      config.moveTo = config.lineTo = config.quadTo = ignoreSegment;
      const int32_t matrices[2][4] = {{0x10000, 0, 0, 0x10000}, {0xB505, 0xB505, -0xB505, 0xB505}};
      for (int32_t pass = 0; pass < 2; ++pass) {
        GlyphRequest request;
        request.config = &config;
        request.transform[0] = matrices[pass][0];
        request.transform[1] = matrices[pass][1];
        request.transform[3] = matrices[pass][2];
        request.transform[4] = matrices[pass][3];
        if (pass == 1) {
          request.renderingMode = 7;
          request.horizontalFactor = 3;
          request.options = 0x100 | 20;
          config.embolden = 1;
          config.xStrength = config.yStrengthPlain = config.yStrengthGridFit = 0x8000;
          config.size = 11 << 16;
        }
        input.transform = request.transform;
        input.pointSize = (pass == 0 ? 12 : 33) << 16;
        input.pixelDiameter = 92682;
        if (TrueTypeScaler::setTransform(&input, &output, &request) != 0) continue;
        for (uint32_t glyph = 0; glyph < count; ++glyph) {
          input.glyphIndex = uint16_t(glyph);
          if (TrueTypeScaler::selectGlyph(&input, &output) != 0) continue;
          TrueTypeScaler::loadGlyph(&input, &output, &request);
          TrueTypeScaler::loadGlyphHinted(&input, &output, &request);
        }
      }
    }
    // Every fragment is given back, and only fragments that were lent.
    if (!lender.spans.empty() || lender.unknownRelease) __builtin_trap();
    Font::close(font);
  }
  if (stream != nullptr) stream->destroy();
  return 0;
}
