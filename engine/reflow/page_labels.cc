/*
 * Works out which printed pages begin on a screen, lays out their names as single lines and places
 * them beside the text. labelledPages turns the screen's page positions into page numbers, and
 * pageNumberLabels takes those numbers and asks a PageLabelSource for name, line and position of
 * each. layOutLabelLine does the text work and needs nothing from the other two. A page that lacks
 * any of its parts is left out without an error.
 */
#include "reflow/page_labels.h"

#include <algorithm>
#include <cmath>

#include "arearender/glyph_runs.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "textlayout/font_set.h"
#include "textlayout/locale.h"

namespace pxf {

namespace {

constexpr float kTopBaseline = 15;
constexpr float kBaselineRaise = 4;
constexpr double kLabelFontSize = 12;
constexpr float kUnlimitedWidth = 1e9f;

}  // namespace

bool layOutLabelLine(const uft::Value& textContext, const uft::Value& language, const uft::Value& name,
                     LabelLine* line) {
  if (!name.isString() || textContext.isNull()) return false;
  uft::Value style = uft::Dict::create(2);
  *uft::Dict::lookup(style, uft::predefinedAtom(uft::atoms::k_font_family), uft::kLookupFindOrInsert) =
      uft::String::fromCString("sans-serif");
  *uft::Dict::lookup(style, uft::predefinedAtom(uft::atoms::k_font_size), uft::kLookupFindOrInsert) =
      uft::Value::fromDouble(kLabelFontSize);
  mtext::GlyphRunSettings settings;
  settings.locale = mtext::parseLocale(language.isNull() ? uft::String::fromCString("en") : language);
  settings.font = mtext::createCSSFont(style, textContext);
  settings.text = name;
  settings.writingMode = uft::predefinedAtom(uft::atoms::k_horizontal_tb);
  mtext::TextEngine* engine = mtext::min::getTextEngine();
  line->run = engine->createGlyphRun(textContext, settings);
  if (line->run.get() == nullptr) return false;
  mtext::Ref<mtext::ListOfGlyphRuns> runs = engine->createListOfGlyphRuns(
      uft::predefinedAtom(uft::atoms::k_off), textContext, uft::predefinedAtom(uft::atoms::k_horizontal_tb),
      uft::predefinedAtom(uft::atoms::k_normal), settings.locale);
  if (runs.get() == nullptr) return false;
  runs->appendItem(line->run.get());
  float width = 0;
  uft::Value rest;
  runs->composeLine(kUnlimitedWidth, &width, nullptr, nullptr, &rest, 0, 0);
  line->line = line->run->getRenderingGlyphSets();
  quorrin::FloatRect box{0, 0, 0, 0};
  mrend::addGlyphRunBounds(box, line->line, quorrin::imaging::Matrix());
  line->x0 = box.x0;
  line->y0 = box.y0;
  line->y1 = box.y1;
  // With no language, a box that starts left of the origin shortens the width: an advance of 20
  // and an x0 of -1 give 19.
  line->width = language.isNull() && box.x0 < 0 ? width + box.x0 : width;
  return !line->line.isNull();
}

std::vector<int32_t> labelledPages(double beginning, double end, bool firstScreen) {
  std::vector<int32_t> pages;
  // NaN and infinity have no integer value to convert to, so they give no pages.
  if (!std::isfinite(beginning) || !std::isfinite(end)) return pages;
  auto first = static_cast<int64_t>(beginning);
  const auto last = static_cast<int64_t>(end);
  // first is exclusive in the loop below. From 3.4 to 5.999 the pages are 5 and 4, since page 3
  // began earlier; from 3.0 first drops to 2 and page 3 is listed too.
  if (firstScreen || beginning == std::floor(beginning)) --first;
  for (int64_t page = last; page > first; --page) pages.push_back(static_cast<int32_t>(page));
  return pages;
}

std::vector<mrend::PageName> pageNumberLabels(const std::vector<int32_t>& pages, PageLabelSource& source) {
  std::vector<mrend::PageName> labels;
  for (const int32_t page : pages) {
    const uft::Value name = source.pageName(page);
    LabelLine line;
    if (name.isNull() || !source.layOut(name, &line)) continue;
    float x = 0;
    float originY = 0;
    if (!source.pageStart(page, line.width, &x, &originY)) continue;
    // In a viewport 800 high, an origin of 3 becomes 15 and then 11, and an origin of 900 becomes
    // 799 and then 795.
    const float y = std::min(std::max(originY, kTopBaseline), source.viewportHeight() - 1) - kBaselineRaise;
    // Only the label added last is compared, which suffices for pages given in order. Of two pages
    // at one place the earlier in the list, normally the higher number, keeps its label.
    if (!labels.empty() && labels.back().x == x && labels.back().y == y) continue;
    mrend::PageName label;
    label.x = x;
    label.y = y;
    label.line = line.line;
    label.name = uft::String::fromCString("");
    label.boxX0 = line.x0;
    label.boxY0 = line.y0;
    label.boxX1 = line.width;
    label.boxY1 = line.y1;
    labels.push_back(label);
  }
  return labels;
}

}  // namespace pxf
