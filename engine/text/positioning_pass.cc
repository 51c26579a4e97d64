// Baseline offsets of a font and the baseline shift of placed items.

#include "text/positioning_pass.h"

#include "fontscaler/font.h"
#include "text/geometry_helpers.h"

namespace mtext::cts {

void computeBaselineOffsets(int32_t* status, const Font* font, float size, int32_t dominant, int32_t vertical,
                            float out[kLineBaselineCount]) {
  auto unitsPerEm = float(Font::unitsPerEm(font));
  for (int32_t i = 0; i < kLineBaselineCount; ++i) {
    out[i] = font == nullptr ? 0.0f : float(font->baseline(status, uint32_t(i), vertical)) * size / unitsPerEm;
  }
  // A dominant index outside the six measures from the font's origin.
  float d = dominant >= 0 && dominant < kLineBaselineCount ? out[dominant] : 0.0f;
  for (int32_t i = 0; i < kLineBaselineCount; ++i) out[i] -= d;
}

namespace {

// A baseline index byte outside the six reads the first offset, never past
// the array.
float baselineAt(const float* baselines, int32_t index) {
  return baselines[index < kLineBaselineCount ? index : 0];
}

// The font's own baseline of an upright glyph, in layout units and
// negated, for the last font, alignment and size asked: a line's glyphs
// mostly share them, and the answer depends on nothing else.
struct FontBaselineMemo {
  const Font* font = nullptr;
  int32_t alignment = -1;
  uint32_t scaleBits = 0;
  float drop = 0.0f;
  int32_t status = 0;

  float dropOf(const Font* f, int32_t a, float scale, int32_t* outStatus) {
    if (f != font || a != alignment || floatAsWord(scale) != scaleBits) {
      status = 0;
      int32_t v = f->baseline(&status, uint32_t(a), 0);
      drop = v == 0 ? -0.0f : -(float(v) * scale / float(Font::unitsPerEm(f)));
      font = f;
      alignment = a;
      scaleBits = floatAsWord(scale);
    }
    *outStatus = status;
    return drop;
  }
};

// The shift of a glyph item: the line baseline it sits on plus the client's
// shift, less the font's own baseline chosen by the alignment byte (or, set
// upright in a vertical line, a part of its advance).
float glyphShift(TextRun* run, int32_t i, const float* baselines, FontBaselineMemo* memo) {
  TextRun::StyleValues style = TextRun::itemStyleValues(run, i);
  int32_t lineBaseline = style.codes & 0xFF;
  int32_t alignment = style.codes >> 8;
  const auto* font = static_cast<const Font*>(TextRun::itemFont(run, i));
  float scale = TextRun::itemScale(run, i);
  int32_t rotation = TextRun::itemLevel(run, i);
  float d = 0.0f;
  int32_t status = 0;
  if (font != nullptr) {
    if ((rotation & 1) == 0) {
      d = memo->dropOf(font, alignment, scale, &status);
    } else {
      uint32_t advance = font->horizontalAdvance(&status, uint32_t(TextRun::itemCode(run, i)));
      float w = advance == 0 ? 0.0f : float(advance) * scale / float(Font::unitsPerEm(font));
      d = alignment == 0 ? -w : alignment == 1 ? -(w * 0.5f) : 0.0f;
    }
  }
  if (status != 0) TextRun::setError(run, status);
  return baselineAt(baselines, lineBaseline) + style.shift + d;
}

// A nested run is placed as a block and its items with its own record.
float nestedShift(TextRun* run, int32_t i, const float* baselines) {
  TextRun* nested = TextRun::nestedRun(run, i);
  uint32_t words[8] = {};
  TextRun::itemRecord32(run, i, words);
  float record[8];
  for (int32_t k = 0; k < 8; ++k) record[k] = wordAsFloat(words[k]);
  int32_t rotation = TextRun::itemLevel(run, i);
  float shift = 0.0f;
  int32_t n = nested == nullptr ? 0 : TextRun::itemCount(nested);
  if ((rotation & 1) != 0) {
    float total = 0.0f;
    for (int32_t k = 0; k < n; ++k) {
      if (TextRun::itemBreakClass(nested, k) == 2) continue;
      total += TextRun::itemAdvance(nested, k) + TextRun::itemSpaceBefore(nested, k) +
               TextRun::itemSpaceAfter(nested, k);
    }
    shift = total * (rotation == 1 ? -0.5f : 0.5f) + baselines[1];
  } else {
    shift = rotation == 2 ? baselines[1] + record[1] : baselines[1] - record[1];
  }
  if (nested != nullptr) positionItems(nested, 0, n, record);
  return shift;
}

// An inline object aligns a part of its (turned) box with the line baseline.
float objectShift(const TextRun* run, int32_t i, const float* baselines) {
  TextRun::StyleValues style = TextRun::itemStyleValues(run, i);
  int32_t lineBaseline = style.codes & 0xFF;
  int32_t alignment = style.codes >> 8;
  intptr_t words[4] = {};
  TextRun::itemObjectBox(run, i, &words[0], &words[1], &words[2], &words[3]);
  float a = wordAsFloat(uint32_t(words[0]));
  float b = wordAsFloat(uint32_t(words[1]));
  float c = wordAsFloat(uint32_t(words[2]));
  float d = wordAsFloat(uint32_t(words[3]));
  rotateBoxQuarterTurns(TextRun::itemLevel(run, i), &a, &b, &c, &d);
  float e = 0.0f;
  if (alignment == 2 || alignment == 3 || alignment == 5) {
    e = -d;
  } else if (alignment == 0 || alignment == 4) {
    e = -c;
  } else if (alignment == 1) {
    e = -((c + d) * 0.5f);
  }
  return baselineAt(baselines, lineBaseline) + style.shift + e;
}

// The child run placed at boundary i, when there is one, sits with its own
// baseline on the line baseline it names, moved by its shift.
void placeAttachedChildRun(TextRun* run, int32_t i, const float* baselines) {
  int32_t placedStart = 0, placedEnd = 0;
  float placedOffset = 0.0f;
  void* record = TextRun::boundaryChildRun(run, i, &placedStart, &placedEnd, &placedOffset);
  ChildRunNode* entry = TextRun::childRunNode(run, record);
  if (entry == nullptr) return;
  entry->offset = baselineAt(baselines, entry->lineBaseline) -
                  baselineAt(entry->baselines, entry->ownBaseline) + entry->shift;
}

}  // namespace

void positionItems(TextRun* run, int32_t start, int32_t end, const float* baselines) {
  FontBaselineMemo memo;
  for (int32_t i = start; i < end; ++i) {
    placeAttachedChildRun(run, i, baselines);
    switch (TextRun::itemKind(run, i)) {
      case 1:
      case 2:
      case 3:
        TextRun::setItemBaselineShift(run, i, glyphShift(run, i, baselines, &memo));
        break;
      case 4:
        TextRun::setItemBaselineShift(run, i, nestedShift(run, i, baselines));
        break;
      case 5:
      case 6:
        TextRun::setItemBaselineShift(run, i, objectShift(run, i, baselines));
        break;
      default:
        break;
    }
  }
}

}  // namespace mtext::cts
