#include "expansion/derived_value_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dom/attr_config.h"
#include "expansion/forwarders.h"
#include "expansion_test_util.h"
#include "foundation/value_parsers.h"
#include "style/svg_matrix.h"
#include "style/svg_path.h"

namespace xda {
namespace {

// Source attributes by configuration ordinal, parsed by the
// configuration's own parser.
class MapAccessor final : public AttributeForwarder::Accessor {
 public:
  explicit MapAccessor(std::map<int32_t, std::string> texts) : m_texts(std::move(texts)) {}
  uft::Value get(const uft::Value& config) override {
    const mdom::AttrConfig* record = mdom::AttrConfig::fromValue(config);
    auto found = record != nullptr ? m_texts.find(record->ordinal) : m_texts.end();
    if (found == m_texts.end()) return uft::Value();
    uft::Value text = test::atom(found->second.c_str());
    if (record->parser == nullptr) return text;
    return record->parser->parse(uft::ValueParser::defaultContext(), text);
  }

 private:
  std::map<int32_t, std::string> m_texts;
};

// A paragraph of a 500 × 500 viewport: the node lengths resolve against.
struct Site {
  test::Expanded doc{"<html xmlns='http://www.w3.org/1999/xhtml'><body><p/></body></html>"};
  mdom::Node p = test::at(doc.splicedRoot(), {0, 0, 0});
  ForwardingContext context{p.traversal(), &p};

  uft::Value compute(DerivedRule rule, std::map<int32_t, std::string> texts) {
    MapAccessor inputs(std::move(texts));
    AttributeForwarder* forwarder = AttributeForwarderRef::forwarderOf(derivedValueRule(rule));
    return forwarder->computeValue(inputs, &context, nullptr);
  }
};

std::vector<float> coordinates(const uft::Value& path) {
  const svg::Path* payload = svg::Path::fromValue(path);
  return payload != nullptr ? payload->coordinates : std::vector<float>{};
}

std::vector<float> matrixOf(const uft::Value& value) {
  const svg::Matrix* m = svg::Matrix::fromValue(value);
  if (m == nullptr) return {};
  return {m->a, m->b, m->c, m->d, m->e, m->f};
}

void expectNear(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << "at " << i;
}

enum Ordinal : int32_t {
  kX = 272, kY = 273, kWidth = 274, kHeight = 275, kRx = 280, kRy = 281, kR = 282, kCx = 283,
  kCy = 284, kUseX = 276, kUseWidth = 278, kUseHeight = 279, kViewBox = 317, kAspect = 318,
  kOffset = 327, kDisplay = 157, kFloat = 158, kAlign = 249, kColumns = 51, kBgcolor = 255,
  kBackground = 77, kBorderSpacing = 29, kCellspacing = 258,
};

TEST(DerivedValueRulesTest, ShapePaths) {
  Site site;
  struct Case {
    const char* name;
    DerivedRule rule;
    std::map<int32_t, std::string> inputs;
    const char* commands;
    std::vector<float> head;  // the first coordinates
  };
  const Case cases[] = {
      {"plain rect", DerivedRule::kRectPath, {{kX, "10"}, {kY, "20"}, {kWidth, "100"}, {kHeight, "50"}},
       "MLLLZ", {10, 20, 110, 20, 110, 70, 10, 70}},
      {"rx without ry rounds both", DerivedRule::kRectPath,
       {{kX, "10"}, {kY, "20"}, {kWidth, "100"}, {kHeight, "50"}, {kRx, "5"}}, "MCLCLCLCZ",
       {105, 20, 105 + 5 * 0.5522848f, 20, 110, 25 - 5 * 0.5522848f, 110, 25}},
      {"rx 5 and ry 0 is plain", DerivedRule::kRectPath,
       {{kWidth, "100"}, {kHeight, "50"}, {kRx, "5"}, {kRy, "0"}}, "MLLLZ",
       {0, 0, 100, 0, 100, 50, 0, 50}},
      {"rx limited to half the width", DerivedRule::kRectPath,
       {{kWidth, "100"}, {kHeight, "50"}, {kRx, "80"}, {kRy, "10"}}, "MCLCLCLCZ", {50, 0}},
      {"no size is the whole viewport", DerivedRule::kRectPath, {}, "MLLLZ",
       {0, 0, 500, 0, 500, 500, 0, 500}},
      {"circle of radius 0", DerivedRule::kCirclePath, {{kCx, "5"}, {kCy, "6"}, {kR, "0"}},
       "MCCCCZ", {5, 6, 5, 6, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uft::Value path = site.compute(c.rule, c.inputs);
    const svg::Path* payload = svg::Path::fromValue(path);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(test::textOf(payload->commands), c.commands);
    std::vector<float> got = coordinates(path);
    got.resize(std::min(got.size(), c.head.size()));
    expectNear(got, c.head);
  }
  EXPECT_EQ(coordinates(site.compute(DerivedRule::kCirclePath, {{kR, "0"}})).size(), 26u);
}

// SVG 1.1, 7.8: the viewBox-to-viewport matrix, written apart from the
// engine's.
std::vector<float> independentViewBox(float x, float y, float w, float h, float vx, float vy,
                                      float vw, float vh, const std::string& align, bool slice) {
  float sx = w / vw;
  float sy = h / vh;
  if (align != "none") sx = sy = slice ? std::max(sx, sy) : std::min(sx, sy);
  float tx = x - vx * sx;
  float ty = y - vy * sy;
  if (align != "none") {
    std::string ax = align.substr(1, 3);
    std::string ay = align.substr(5, 3);
    if (ax == "Mid") tx += (w - vw * sx) / 2;
    if (ax == "Max") tx += w - vw * sx;
    if (ay == "Mid") ty += (h - vh * sy) / 2;
    if (ay == "Max") ty += h - vh * sy;
  }
  return {sx, 0, 0, sy, tx, ty};
}

TEST(DerivedValueRulesTest, ViewportTransformsAgreeWithTheViewBoxRules) {
  Site site;
  // The three results named by their numbers first.
  expectNear(matrixOf(site.compute(DerivedRule::kViewportTransform,
                                   {{kUseWidth, "200"}, {kUseHeight, "200"}, {kViewBox, "0 0 100 50"}})),
             {2, 0, 0, 2, 0, 50});
  expectNear(matrixOf(site.compute(DerivedRule::kViewportTransform,
                                   {{kUseWidth, "200"}, {kUseHeight, "200"}, {kViewBox, "0 0 100 50"},
                                    {kAspect, "xMinYMin slice"}})),
             {4, 0, 0, 4, 0, 0});
  expectNear(matrixOf(site.compute(DerivedRule::kViewportTransform,
                                   {{kUseWidth, "200"}, {kUseHeight, "200"}, {kViewBox, "0 0 100 50"},
                                    {kAspect, "none"}})),
             {2, 0, 0, 4, 0, 0});
  struct Box {
    float x, y, w, h, vx, vy, vw, vh;
  };
  const Box boxes[] = {{0, 0, 200, 200, 0, 0, 100, 50},
                       {10, 5, 300, 120, -20, 40, 64, 96},
                       {3, 7, 48, 48, 0, 0, 24, 24}};
  const char* aligns[] = {"none", "xMinYMin", "xMidYMin", "xMaxYMin", "xMinYMid", "xMidYMid",
                          "xMaxYMid", "xMinYMax", "xMidYMax", "xMaxYMax"};
  auto text = [](float f) { return std::to_string(f); };
  for (const Box& b : boxes) {
    for (const char* align : aligns) {
      for (bool slice : {false, true}) {
        SCOPED_TRACE(std::string(align) + (slice ? " slice " : " meet ") + text(b.w));
        uft::Value matrix = site.compute(
            DerivedRule::kViewportTransform,
            {{kUseX, text(b.x)}, {kUseX + 1, text(b.y)}, {kUseWidth, text(b.w)},
             {kUseHeight, text(b.h)},
             {kViewBox, text(b.vx) + " " + text(b.vy) + " " + text(b.vw) + " " + text(b.vh)},
             {kAspect, std::string(align) + (slice ? " slice" : " meet")}});
        expectNear(matrixOf(matrix),
                   independentViewBox(b.x, b.y, b.w, b.h, b.vx, b.vy, b.vw, b.vh, align, slice));
      }
    }
  }
}

TEST(DerivedValueRulesTest, ScalarRules) {
  Site site;
  auto floatOf = [](const uft::Value& v) { return v.isNull() ? -1.0 : v.toDouble(); };
  struct Case {
    const char* name;
    DerivedRule rule;
    std::map<int32_t, std::string> inputs;
    double want;  // -1: null
  };
  const Case numbers[] = {
      {"intrinsic height of a tall viewBox", DerivedRule::kIntrinsicHeight, {{kViewBox, "0 0 300 600"}}, 600},
      {"intrinsic height of an empty viewBox", DerivedRule::kIntrinsicHeight, {{kViewBox, "0 0 0 10"}}, 150},
      {"intrinsic height without viewBox", DerivedRule::kIntrinsicHeight, {}, 150},
      {"stop offset 50%", DerivedRule::kStopOffset, {{kOffset, "50%"}}, 0.5},
      {"stop offset 0.5", DerivedRule::kStopOffset, {{kOffset, "0.5"}}, 0.5},
      {"stop offset 1", DerivedRule::kStopOffset, {{kOffset, "1"}}, 1},
      {"stop offset 1.2, clamped", DerivedRule::kStopOffset, {{kOffset, "1.2"}}, 1},
      {"embed width from the viewBox", DerivedRule::kEmbedWidth, {{kUseWidth, "20"}, {kViewBox, "0 0 30 40"}}, 30},
      {"embed height without either", DerivedRule::kEmbedHeight, {}, -1},
  };
  for (const Case& c : numbers) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(floatOf(site.compute(c.rule, c.inputs)), c.want, 1e-4);
  }
  struct Pick {
    const char* name;
    DerivedRule rule;
    std::map<int32_t, std::string> inputs;
    const char* want;
  };
  const Pick picks[] = {
      {"two columns", DerivedRule::kMasterReference, {{kColumns, "2"}}, "two"},
      {"four columns", DerivedRule::kMasterReference, {{kColumns, "4"}}, "<null>"},
      {"the CSS colour wins", DerivedRule::kBackgroundColor, {{kBgcolor, "red"}, {kBackground, "blue"}}, "blue"},
      {"the author's spacing wins", DerivedRule::kBorderSpacing, {{kBorderSpacing, "1px"}, {kCellspacing, "3px"}}, "1px"},
      {"the spacing attribute alone", DerivedRule::kBorderSpacing, {{kCellspacing, "3px"}}, "3px"},
      {"the author's width wins", DerivedRule::kAttributeWidth, {{256, "50"}, {120, "20em"}}, "20em"},
      {"the width attribute alone", DerivedRule::kAttributeWidth, {{256, "50"}}, "50px"},
      {"the author's height wins", DerivedRule::kAttributeHeight, {{257, "5"}, {121, "2em"}}, "2em"},
      {"a visible overflow clips nothing", DerivedRule::kViewportClip, {{161, "visible"}}, "none"},
      {"the page width of the environment", DerivedRule::kPageWidth, {}, "auto"},
  };
  for (const Pick& c : picks) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test::textOf(site.compute(c.rule, c.inputs)), c.want);
  }
  struct Kind {
    const char* name;
    std::map<int32_t, std::string> inputs;
    uint32_t record;
  };
  const Kind kinds[] = {
      {"float left floats whatever the display", {{kFloat, "left"}, {kDisplay, "block"}}, kXdaForeignObjectFloat},
      {"float none skips align", {{kFloat, "none"}, {kAlign, "left"}, {kDisplay, "block"}}, kAtfForeignObjectBlock},
      {"align left without float", {{kAlign, "left"}}, kXdaForeignObjectFloat},
      {"a table cell display", {{kDisplay, "table-cell"}}, kAtfBlockContainer},
      {"display none", {{kDisplay, "none"}}, kXdaNoop},
      {"nothing", {}, kXdaContainer},
  };
  for (const Kind& c : kinds) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(site.compute(DerivedRule::kEmbeddedNodeType, c.inputs).asInt(),
              static_cast<int32_t>(nameIdOf(c.record)));
  }
  // Every rule reads what it lists.
  for (int r = 0; r < static_cast<int>(DerivedRule::kCount); ++r) {
    AttributeForwarder* forwarder =
        AttributeForwarderRef::forwarderOf(derivedValueRule(static_cast<DerivedRule>(r)));
    ASSERT_NE(forwarder, nullptr);
    EXPECT_FALSE(forwarder->inputConfigs(nullptr).isNull());
  }
}

}  // namespace
}  // namespace xda
