// The marker of a list item: a bullet shape or the item number as text,
// placed outside the item's content box before its start edge, with the
// first-line baseline estimated so that it fits beside a first line that is
// not made yet. An item whose list-style-image cannot load takes its
// list-style-type marker.

#include <algorithm>

#include "expansion/document_processor.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "layout/area_tree_node.h"
#include "layout/background_painter.h"
#include "layout/block_processor.h"
#include "layout/counter_styles.h"
#include "layout/flow_processor.h"
#include "layout/layout_context.h"
#include "layout/property_ordinals.h"
#include "layout/value_access.h"
#include "style/css_values.h"
#include "style/svg_matrix.h"
#include "style/svg_path.h"
#include "textlayout/text_engine.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

namespace atoms = uft::atoms;

uft::Value atom(uft::AtomIndex index) { return uft::predefinedAtom(index); }

enum class Bullet { kNone, kRound, kSquare };

struct MarkerStyle {
  Bullet bullet = Bullet::kNone;  // kNone: the counter text
  bool hollow = false;
};

// The bullet a list-style-type chooses; a type without one is a counter
// style, and none draws nothing. Items without a type cycle disc, circle,
// square and hollow square as lists nest.
MarkerStyle markerStyle(const uft::Value& type, int32_t listDepth) {
  if (type.isNull()) {
    return MarkerStyle{((listDepth - 1) & 2) == 0 ? Bullet::kRound : Bullet::kSquare, listDepth % 2 == 0};
  }
  switch (keyword(type)) {
    case atoms::k_disc:
      return MarkerStyle{Bullet::kRound, false};
    case atoms::k_circle:
      return MarkerStyle{Bullet::kRound, true};
    case 0:
    case atoms::k_square:
    case atoms::k_none:
      return MarkerStyle{Bullet::kSquare, false};
    default:
      return MarkerStyle{};
  }
}

// The marker text laid out on one line of unbounded width: its glyphs and
// width, or null glyphs when the engine makes no run.
uft::Value markerGlyphs(LayoutContext& context, const uft::Value& text, const uft::Value& textAlign, float* width) {
  const ElementFrame& top = context.elements().top();
  TextEngine* engine = top.textEngine;
  if (engine == nullptr) return uft::Value();
  const uft::Value textContext = context.environment() != nullptr ? context.environment()->textContext() : uft::Value();
  mtext::GlyphRunSettings settings;
  settings.locale = context.currentLocale();
  settings.font = context.currentFont();
  settings.text = text;
  settings.sourceMap = uft::Tuple::empty();
  settings.dominantBaseline = atom(atoms::k_alphabetic);
  settings.writingMode = atom(atoms::k_horizontal_tb);
  settings.textOrientation = atom(atoms::k_mixed);
  mtext::Ref<mtext::GlyphRun> run = engine->createTextRun(textContext, settings);
  const bool justify = textAlign.isString() && keyword(textAlign) == atoms::k_justify;
  mtext::Ref<mtext::ListOfGlyphRuns> paragraph =
      engine->createParagraph(textContext, justify, top.writingMode, context.lineBreakStrictness(), settings.locale);
  if (!run || !paragraph) return uft::Value();
  paragraph->appendItem(run.get());
  uft::Value split;
  (void)paragraph->composeLine(FlowProcessor::kUnbounded, width, nullptr, nullptr, &split, 0, 0);
  return run->getRenderingGlyphSets();
}

// The list-style-image of the top element as loaded, or null when it is
// none or cannot be shown.
uft::Value markerImage(LayoutContext& context) {
  const css::URLValue* url = css::URLValue::fromValue(context.elements().getProperty(config(kListStyleImageOrdinal)));
  if (url == nullptr) return uft::Value();
  uft::Value image = context.loadResource(url->url);
  float width = 0;
  float height = 0;
  return imageSize(image, 1, &width, &height) ? image : uft::Value();
}

}  // namespace

void BlockProcessor::buildListMarker() {
  LayoutContext& context = *this->context();
  const uft::Value type = context.elements().getProperty(config(kListStyleTypeOrdinal));
  const bool vertical = m_writingMode == atoms::k_vertical_rl;
  const bool cjk = context.isCJKLocale();
  float ascent = 0;
  float descent = 0;
  float leading = 0;
  context.fontMetrics(&ascent, &descent, &leading);
  float lineHeight = descent - ascent;
  if (m_lineIncrementKind == 0) {
    float fontSize = 0;
    context.lineHeight(&lineHeight, &fontSize);
  }
  const float size = context.currentFontSize();
  // The baseline of a first line of this font: half the leading above the
  // ascent, or the middle of the line where glyphs sit centred.
  m_firstBaseline = vertical || cjk ? lineHeight * 0.5f : (lineHeight - (descent - ascent)) * 0.5f - ascent;
  const uft::Value image = markerImage(context);
  if (keyword(type) == atoms::k_none && image.isNull()) return;
  m_minHeight = std::max(m_minHeight, static_cast<double>(lineHeight));
  if (!image.isNull()) {
    imageMarker(image, lineHeight, size, vertical, cjk);
    return;
  }

  MarkerStyle style = markerStyle(type, context.listDepth());
  uft::Value glyphs;
  float width = 0;
  if (style.bullet == Bullet::kNone) {
    const uft::Value number = formatCounter(type, context.counters().increment(uft::String::atomFromCString("")));
    if (!number.isNull()) {
      const std::string text = std::string(uft::String::data(number), uft::String::length(number)) + ".";
      glyphs = markerGlyphs(context, uft::String::fromBytes(text.data(), text.size()), m_textAlign, &width);
    }
    // Without text the marker is a filled square.
    if (glyphs.isNull()) style = MarkerStyle{Bullet::kSquare, false};
  }
  if (style.bullet == Bullet::kNone) {
    m_markerNode = context.areas().openSubLeafArea(xda::nameIdOf(xda::kRvtText), m_level, m_pieceCount++);
    context.breakAreasAbove(m_level, true);
    setAttribute(m_markerNode, atom(atoms::k_glyphs), glyphs);
    // The number ends half the font size before the content.
    if (vertical) {
      setAttribute(m_markerNode, atom(atoms::k_transform), svg::Matrix::make(svg::Matrix(0, -1, 1, 0, 0, 0)));
      m_markerNode->x = -width * 0.5f;
      m_markerNode->y = -0.5f * size - 5;
    } else {
      m_markerNode->x = -width - 0.5f * size;
      m_markerNode->y = 0;
    }
    return;
  }
  m_markerNode = context.areas().openSubLeafArea(xda::nameIdOf(xda::kRvtShape), m_level, m_pieceCount++);
  context.breakAreasAbove(m_level, true);
  const float m = size * 0.25f;
  setAttribute(m_markerNode, config(kPathDataOrdinal),
               style.bullet == Bullet::kRound ? svg::Path::roundedRectPath(-m, -m, m, m, m * 0.5f, m * 0.5f)
                                              : svg::Path::rectPath(-m, -m, m, m));
  const uft::Value currentColor = atom(atoms::k_currentColor);
  if (style.hollow) {
    setAttribute(m_markerNode, config(kFillOrdinal), atom(atoms::k_none));
    setAttribute(m_markerNode, config(kStrokeOrdinal), currentColor);
    setAttribute(m_markerNode, config(kStrokeWidthOrdinal), uft::Value::fromFloat(m * 0.125f));
  } else {
    setAttribute(m_markerNode, config(kFillOrdinal), currentColor);
    setAttribute(m_markerNode, config(kStrokeOrdinal), atom(atoms::k_none));
  }
  m_markerNode->x = -0.3f * size;
  m_markerNode->y = vertical || cjk ? 0.15f * size : -0.15f * size;
}

void BlockProcessor::imageMarker(const uft::Value& image, float lineHeight, float size, bool vertical, bool cjk) {
  LayoutContext& context = *this->context();
  float w = 0;
  float h = 0;
  (void)imageSize(image, context.unitScale(atom(atoms::k_pt)), &w, &h);
  if (!(w > 0 && h > 0)) {
    w = 300;
    h = 150;
  }
  m_markerNode = context.areas().openSubLeafArea(xda::nameIdOf(xda::kRvtEmbed), m_level, m_pieceCount++);
  context.breakAreasAbove(m_level, true);
  setImage(m_markerNode, image, w, h);
  // The picture ends 0.3 times the font size before the content.
  if (vertical) {
    svg::Matrix turn(0, -1, 1, 0, 0, 0);
    turn.postMultiply(svg::Matrix(1, 0, 0, 1, 0, (h - lineHeight) * 0.5f));
    turn.preMultiply(svg::Matrix(1, 0, 0, 1, -w, (lineHeight - h) * 0.5f));
    setAttribute(m_markerNode, atom(atoms::k_transform), svg::Matrix::make(turn));
    m_markerNode->x = -w;
    m_markerNode->y = -h * 0.5f - 0.3f * size;
  } else {
    m_markerNode->x = -w - 0.3f * size;
    m_markerNode->y = cjk ? -h * 0.5f : -h;
  }
  // A picture taller than the first line's baseline lowers it.
  if (h - m_firstBaseline > 0) {
    const float previous = m_firstBaseline;
    m_firstBaseline = h;
    m_minHeight = std::max(m_minHeight, static_cast<double>(h - previous + lineHeight));
  }
}

}  // namespace layout
