// Hit tests, range boxes, highlights and page labels over text in the square
// face of the corpus, against chromium's carets and client rectangles of
// the same lines (oracle/text_ranges.sh).

#include <gtest/gtest.h>

#ifdef BOOKENGINE_CORPUS_DIR

#include <cfloat>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ahem_lines.h"
#include "area_document.h"
#include "arearender/area_attributes.h"
#include "arearender/hit_test.h"
#include "arearender/page_name.h"
#include "arearender/range_geometry.h"
#include "render_test_support.h"
#include "runtime/error_record.h"

namespace mrend {
namespace {

uft::Value text(const char* s) { return uft::String::fromCString(s); }

// Two lines of the square face at 20 pixels, "Ab cd efg" and "hij kl", their
// line boxes at (10, 10) and (10, 30), on the first of two pages; the
// second page holds a third line.
class TwoLines {
 public:
  TwoLines()
      : document(
            "<rvt:pageset xmlns:rvt='http://ns.trelvik.com/2004/rvt'>"
            "<rvt:page><rvt:group transform='translate(10 0)'>"
            "<rvt:text id='l0' transform='translate(0 26)'/><rvt:text id='l1' transform='translate(0 46)'/>"
            "</rvt:group></rvt:page>"
            "<rvt:page><rvt:text id='l2' transform='translate(10 26)'/></rvt:page></rvt:pageset>"),
        source(document.root()) {
    const char* words[] = {"Ab cd efg", "hij kl", "mn"};
    for (int i = 0; i < 3; ++i) {
      lines[i] = test::IdLink::find(document.root(), text(("l" + std::to_string(i)).c_str()));
      lines[i].traversal()->setAttribute(lines[i], xda::attributeConfig(kGlyphsAttribute), ahem.line(words[i], 20));
    }
    renderer.setTreeSource(&source);
    renderer.setBackgroundColor(css::RGBColor::make(1, 1, 1, uft::Value()));
  }

  int lineOf(const mdom::Node& node) const {
    for (int i = 0; i < 3; ++i) {
      if (node == lines[i]) return i;
    }
    return -1;
  }

  test::Picture paint(const std::vector<PaintHighlight>* highlights = nullptr,
                      const std::vector<PageName>* labels = nullptr) {
    test::Picture p{220, 60, std::vector<uint8_t>(220 * 60 * 3, 0)};
    RenderRequest request = test::viewRequest(1, 3, p.w, p.h, p.rgb.data());
    request.highlights = highlights;
    request.labels = labels;
    renderer.renderTo(request);
    return p;
  }

  test::AhemLines ahem;
  test::AreaDocument document;
  test::TestSource source;
  Renderer renderer{quorrin::defaultAppContext()};
  mdom::Node lines[3];
};

struct Boxes final : BoxReceiver {
  void add(const quorrin::FloatRect& box, bool allowHighlight) override {
    boxes.push_back({box.x0, box.y0, box.x1, box.y1});
    allowed.push_back(allowHighlight);
  }
  std::vector<std::vector<float>> boxes;
  std::vector<bool> allowed;
};

TEST(HitRangesTest, CaretsAndRangeBoxesAgreeWithChromium) {
  TwoLines t;
  std::ifstream data(BOOKENGINE_TEST_DATA "/arearender/chromium_text_ranges.txt");
  ASSERT_TRUE(data.good());
  int carets = 0, ranges = 0;
  for (std::string row; std::getline(data, row);) {
    std::istringstream in(row);
    std::string kind;
    in >> kind;
    if (kind == "caret") {
      int x = 0, y = 0, line = 0, offset = 0;
      in >> x >> y >> line >> offset;
      HitResult hit;
      t.renderer.hitTest(hit, x, y, 0, 4);
      EXPECT_EQ(t.lineOf(hit.node), line) << row;
      EXPECT_EQ(caretOffset(hit), offset) << row;
      ++carets;
    } else if (kind == "range") {
      int l0 = 0, s = 0, l1 = 0, e = 0;
      size_t count = 0;
      in >> l0 >> s >> l1 >> e >> count;
      std::vector<std::vector<float>> expected(count, std::vector<float>(4));
      for (auto& box : expected) in >> box[0] >> box[1] >> box[2] >> box[3];
      Boxes got;
      t.renderer.getRangeBoxes(TextRange{t.lines[l0], s, t.lines[l1], e, &got});
      ASSERT_EQ(got.boxes.size(), count) << row;
      for (size_t i = 0; i < count; ++i) {
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(got.boxes[i][size_t(k)], expected[i][size_t(k)], 0.05) << row;
      }
      ++ranges;
    }
  }
  EXPECT_EQ(carets, 12);
  EXPECT_EQ(ranges, 6);
  EXPECT_TRUE(t.source.errors.empty());
}

TEST(HitRangesTest, HitsOfPointsShapesAndPages) {
  TwoLines t;
  HitResult hit;
  // Without snapping a point beside the text hits nothing.
  t.renderer.hitTest(hit, 2, 20, 0, 0);
  EXPECT_TRUE(hit.node.isNull());
  EXPECT_EQ(hit.characterIndex, -1);
  // On the line: the cluster, the point in the element's space, the offsets
  // from the cluster's leading edge and bottom.
  t.renderer.hitTest(hit, 75, 22, 0, 0);
  EXPECT_EQ(t.lineOf(hit.node), 0);
  EXPECT_EQ(hit.characterIndex, 3);
  EXPECT_FLOAT_EQ(hit.x, 65);
  EXPECT_FLOAT_EQ(hit.y, -4);
  EXPECT_FLOAT_EQ(hit.textA, 5);
  EXPECT_FLOAT_EQ(hit.textB, -8);
  // Snapped from the left: cluster 0, zeros; from the right: the last
  // cluster, the largest float.
  t.renderer.hitTest(hit, 2, 20, 0, 4);
  EXPECT_EQ(hit.characterIndex, 0);
  EXPECT_EQ(hit.textA, 0);
  t.renderer.hitTest(hit, 300, 20, 0, 4);
  EXPECT_EQ(hit.characterIndex, 8);
  EXPECT_EQ(hit.textA, FLT_MAX);
  EXPECT_EQ(hit.textB, FLT_MAX);
  // The second page's line is hit only while that page is shown.
  t.renderer.setPagePosition(1, 0, 1);
  t.renderer.hitTest(hit, 15, 20, 0, 0);
  EXPECT_EQ(t.lineOf(hit.node), 2);
  t.renderer.hitTest(hit, 15, 40, 0, 0);
  EXPECT_TRUE(hit.node.isNull());
}

TEST(HitRangesTest, ShapesAreHitByTheirPointerEvents) {
  struct Case {
    const char* attributes;
    bool hit;
  } cases[] = {
      {"fill='#000000'", true},
      {"fill='none'", false},
      {"fill='none' pointer-events='all'", true},
      {"fill='none' pointer-events='visible'", true},
      {"fill='none' pointer-events='visible' visibility='hidden'", false},
      {"fill='#000000' visibility='hidden'", false},
      {"fill='#000000' visibility='hidden' pointer-events='fill'", true},
      {"fill='#000000' pointer-events='none'", false},
      {"fill='none' stroke='#000000' stroke-width='4'", false},  // inside the square, off its stroke
  };
  for (const Case& c : cases) {
    test::AreaDocument document(std::string("<rvt:group xmlns:rvt='http://ns.trelvik.com/2004/rvt'>"
                                            "<rvt:shape d='M0 0 H20 V20 H0 Z' ") +
                                c.attributes + "/></rvt:group>");
    test::TestSource source(document.root());
    Renderer renderer{quorrin::defaultAppContext()};
    renderer.setTreeSource(&source);
    renderer.setPagePosition(0, 0, 0);
    HitResult hit;
    renderer.hitTest(hit, 10, 10, 0, 0);
    EXPECT_EQ(!hit.node.isNull(), c.hit) << c.attributes;
    if (c.hit) {
      EXPECT_EQ(hit.characterIndex, -1);
      EXPECT_FLOAT_EQ(hit.x, 10);
    }
  }
}

// A tree source whose root cannot be had.
struct FailingSource final : TreeSource, TreeErrorHandler {
  mdom::Node rootNode(uintptr_t) override { throw quorrin::ErrorRecord{quorrin::kRuntimeDomain, 2, 0, nullptr}; }
  TreeErrorHandler* errorHandler() override { return this; }
  uft::Value contextString() override { return text("doc"); }
  void reportDataError(const uft::Value& message) override { errors.push_back(test::TestSource::text(message)); }
  void reportError(const uft::Value& message) override { errors.push_back(test::TestSource::text(message)); }
  std::vector<std::string> errors;
};

TEST(HitRangesTest, AFailedHitTestWritesNothingHitAndZeros) {
  FailingSource source;
  Renderer renderer{quorrin::defaultAppContext()};
  renderer.setTreeSource(&source);
  HitResult hit;
  hit.x = hit.y = hit.textA = hit.embeddedX = 7;
  hit.characterIndex = 3;
  renderer.hitTest(hit, 5, 5, 0, 4);
  EXPECT_TRUE(hit.node.isNull());
  EXPECT_EQ(hit.characterIndex, -1);
  EXPECT_EQ(std::vector<float>({hit.x, hit.y, hit.embeddedX, hit.embeddedY, hit.textA, hit.textB}),
            std::vector<float>(6, 0.0f));
  EXPECT_EQ(source.errors, std::vector<std::string>{"E_ZRR_ZR_EXCEPTION doc hitTest quorrin_runtime 2"});
}

TEST(HitRangesTest, RangesAreCutToTheShownPage) {
  TwoLines t;
  Boxes got;
  // From the first page's second line into the second page, shown: only
  // the second page's text.
  t.renderer.setPagePosition(1, 0, 1);
  t.renderer.getRangeBoxes(TextRange{t.lines[1], 2, t.lines[2], 1, &got});
  EXPECT_EQ(got.boxes, (std::vector<std::vector<float>>{{10, 10, 30, 30}}));
  // Shown the first page, the same range runs to its end.
  got = Boxes();
  t.renderer.setPagePosition(1, 0, 0);
  t.renderer.getRangeBoxes(TextRange{t.lines[1], 2, t.lines[2], 1, &got});
  EXPECT_EQ(got.boxes, (std::vector<std::vector<float>>{{50, 30, 130, 50}}));
  // A range wholly on another page has no boxes; text marked "no" reports
  // its boxes as not to be highlighted.
  got = Boxes();
  t.renderer.getRangeBoxes(TextRange{t.lines[2], 0, t.lines[2], 1, &got});
  EXPECT_TRUE(got.boxes.empty());
  t.lines[0].traversal()->setAttribute(t.lines[0], xda::attributeConfig(kAllowHighlightAttribute), text("no"));
  t.renderer.getRangeBoxes(TextRange{t.lines[0], -1, t.lines[1], 1, &got});
  EXPECT_EQ(got.allowed, (std::vector<bool>{false, true}));
  // Points of the range's boxes under the view matrix.
  t.renderer.setMatrix(quorrin::imaging::Matrix{2, 0, 0, 2, 0, 0});
  PaintHighlight range;
  range.startNode = t.lines[0];
  range.startOffset = 1;
  range.endNode = t.lines[0];
  range.endOffset = 3;
  EXPECT_TRUE(t.renderer.isPointInRange(61, 21, range));
  EXPECT_FALSE(t.renderer.isPointInRange(59, 21, range));
  EXPECT_FALSE(t.renderer.isPointInRange(61, 61, range));
}

TEST(HitRangesTest, NodeOriginsOnThePage) {
  TwoLines t;
  EXPECT_FLOAT_EQ(t.renderer.getNodeOrigin(t.lines[1], false), 10);
  EXPECT_FLOAT_EQ(t.renderer.getNodeOriginY(t.lines[1]), 46);
  // The first text at or after a page.
  mdom::Node page = t.lines[2];
  page.traversal()->moveToParent(page);
  EXPECT_FLOAT_EQ(t.renderer.getNodeOriginY(page), 26);
  mdom::Node after;
  EXPECT_FLOAT_EQ(t.renderer.getNodeOrigin(after, true), -1);
  test::AreaDocument bare("<rvt:group xmlns:rvt='http://ns.trelvik.com/2004/rvt'><rvt:shape d='M0 0 H1'/></rvt:group>");
  EXPECT_FLOAT_EQ(t.renderer.getNodeOrigin(bare.root(), false), -1);
}

TEST(HitRangesTest, HighlightsMultiplyTheirColourIntoThePage) {
  TwoLines t;
  const test::Picture plain = t.paint();
  Boxes boxes;
  t.renderer.getRangeBoxes(TextRange{t.lines[0], 1, t.lines[0], 5, &boxes});
  ASSERT_EQ(boxes.boxes.size(), 1u);
  for (const uint32_t colour : {0xCBCBF9u, 0xCBF9CBu, 0x808080u}) {
    std::vector<PaintHighlight> highlights(1);
    PaintHighlight& h = highlights[0];
    h.red = float(colour >> 16) / 255;
    h.green = float((colour >> 8) & 0xff) / 255;
    h.blue = float(colour & 0xff) / 255;
    h.startNode = t.lines[0];
    h.startOffset = 1;
    h.endNode = t.lines[0];
    h.endOffset = 5;
    const test::Picture p = t.paint(&highlights);
    const std::vector<float>& box = boxes.boxes[0];
    for (int32_t y = 0; y < p.h; ++y) {
      for (int32_t x = 0; x < p.w; ++x) {
        const bool inside = x >= box[0] && x < box[2] && y >= box[1] && y < box[3];
        const uint8_t* was = plain.at(x, y);
        const uint8_t* is = p.at(x, y);
        if (!inside) {
          // Nothing changes outside the range's boxes: they are what a
          // repaint of the highlight needs.
          ASSERT_EQ(std::vector<uint8_t>(was, was + 3), std::vector<uint8_t>(is, is + 3)) << x << " " << y;
        } else if (was[0] == 255) {
          ASSERT_EQ(is[0] * 65536 + is[1] * 256 + is[2], int(colour)) << x << " " << y;
        } else {
          // The glyphs keep their ink, darker than the highlight.
          ASSERT_EQ(is[0], was[0]) << x << " " << y;
          ASSERT_LT(is[0], colour >> 16);
        }
      }
    }
  }
}

TEST(HitRangesTest, HighlightsInGreyAndReversedLayouts) {
  TwoLines t;
  std::vector<PaintHighlight> highlights(1);
  PaintHighlight& h = highlights[0];
  h.red = h.green = float(0xCB) / 255;
  h.blue = float(0xF9) / 255;
  h.startNode = t.lines[0];
  h.startOffset = 2;
  h.endNode = t.lines[0];
  h.endOffset = 3;
  struct Layout {
    int32_t code;
    int32_t bytes;
    std::vector<int> space;  // the pixel of the highlighted space
  } layouts[] = {
      {0, 1, {int(std::floor((0.3f + 0.59f) * 0xCB + 0.11f * 0xF9 + 0.5f))}},  // "L": the colour's grey
      {34, 4, {0xF9, 0xCB, 0xCB, 0xFF}},                                       // "BGRA"
      {2, 3, {0xF9, 0xCB, 0xCB}},                                              // "BGR"
  };
  for (const Layout& l : layouts) {
    std::vector<uint8_t> pixels(size_t(220 * 60 * l.bytes), 0);
    RenderRequest request = test::viewRequest(l.code, l.bytes, 220, 60, pixels.data());
    request.highlights = &highlights;
    t.renderer.renderTo(request);
    const uint8_t* space = &pixels[size_t((20 * 220 + 60) * l.bytes)];
    EXPECT_EQ(std::vector<int>(space, space + l.bytes), l.space) << l.code;
    EXPECT_EQ(pixels[size_t((20 * 220 + 80) * l.bytes)], 0) << l.code;  // the glyph after it, not highlighted
  }
}

TEST(HitRangesTest, HighlightsOfTouchingLinesAndHiddenText) {
  TwoLines t;
  std::vector<PaintHighlight> highlights(1);
  PaintHighlight& h = highlights[0];
  h.red = h.green = h.blue = 0.5f;
  h.startNode = t.lines[0];
  h.startOffset = -1;
  h.endNode = t.lines[2];
  h.endOffset = 1;
  // The two lines of the page, touching at y = 30, are covered once.
  test::Picture p = t.paint(&highlights);
  EXPECT_EQ(p.at(200, 29)[0], 255);  // past the first line's end
  EXPECT_EQ(p.at(60, 29)[0], 128);   // the space of the first line
  EXPECT_EQ(p.at(80, 30)[0], 128);   // the second line's space
  EXPECT_EQ(p.at(140, 40)[0], 255);
  // Hidden text is not highlighted.
  t.lines[1].traversal()->setAttribute(t.lines[1], xda::attributeConfig(kVisibilityAttribute), text("hidden"));
  p = t.paint(&highlights);
  EXPECT_EQ(p.at(80, 30)[0], 255);
  EXPECT_EQ(p.at(60, 29)[0], 128);
}

TEST(HitRangesTest, PageLabelsWhitenTheirBoxAndDrawTheirText) {
  // On a black page: the box at half opacity, the text in the label colour.
  test::AreaDocument document(
      "<rvt:group xmlns:rvt='http://ns.trelvik.com/2004/rvt'>"
      "<rvt:shape d='M0 0 H400 V60 H0 Z' fill='#000000'/></rvt:group>");
  test::TestSource source(document.root());
  Renderer renderer{quorrin::defaultAppContext()};
  renderer.setTreeSource(&source);
  renderer.setPagePosition(0, 0, 0);
  test::AhemLines ahem;
  std::vector<PageName> labels(2);
  labels[0].x = 300;
  labels[0].y = 20;
  labels[0].boxX0 = -1, labels[0].boxY0 = -10, labels[0].boxX1 = 25, labels[0].boxY1 = 3;
  labels[1].x = 20;
  labels[1].y = 50;
  labels[1].line = ahem.line("5", 10);
  labels[1].boxX1 = 0;  // no box, the text still drawn
  test::Picture p{400, 60, std::vector<uint8_t>(400 * 60 * 3, 0)};
  RenderRequest request = test::viewRequest(1, 3, p.w, p.h, p.rgb.data());
  request.labels = &labels;
  renderer.renderTo(request);
  EXPECT_NEAR(p.at(299, 10)[0], 128, 1);
  EXPECT_NEAR(p.at(324, 22)[2], 128, 1);
  EXPECT_EQ(p.at(298, 10)[0], 0);
  EXPECT_EQ(p.at(325, 22)[0], 0);
  EXPECT_EQ(p.at(299, 23)[0], 0);
  EXPECT_EQ(p.at(25, 45)[0], 51);  // 0.2 of white, inside the square glyph
  EXPECT_EQ(p.at(35, 45)[0], 0);
  EXPECT_TRUE(source.errors.empty());
}

}  // namespace
}  // namespace mrend

#endif  // BOOKENGINE_CORPUS_DIR
