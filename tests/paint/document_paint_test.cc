// Gradient and pattern paint servers read from documents parsed into the
// engine's XML DOM, painted through the raster paths; the SVG forms of the
// same documents are rendered by rsvg-convert as the oracle.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../dom/fake_tree.h"
#include "../dom/text_sink.h"
#include "../raster/raster_test_support.h"
#include "../test_io.h"
#include "dom/korvel_dom.h"
#include "dom/traversal.h"
#include "foundation/string.h"
#include "foundation/value_parsers.h"
#include "raster/gradient_source.h"
#include "paint/document_paint.h"
#include "paint/node_holder.h"
#include "paint/paint_server_reader.h"
#include "raster/raster_pipeline.h"
#include "style/css_color.h"
#include "style/css_length.h"
#include "style/css_value_parsers.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/dict_helpers.h"
#include "vocabulary/element_definitions.h"
#include "vocabulary/known_name_services.h"
#include "vocabulary/known_name_table.h"

namespace quorrin::imaging {
namespace {

uft::Value atom(const char* text) { return uft::String::atomFromCString(text); }

using testio::readFile;

// The SVG document of the paint-server cases.
std::string fixture() { return readFile(std::string(BOOKENGINE_TEST_DATA) + "/raster/paint_servers.svg"); }

// The SVG paint-server elements renamed into the renderer vocabulary (the
// document expansion's work, done here by name).
std::string inRendererVocabulary(const std::string& svg) {
  std::string out = std::regex_replace(svg, std::regex("<(/?)linearGradient\\b"), "<$1rvt:linear-gradient");
  out = std::regex_replace(out, std::regex("<(/?)radialGradient\\b"), "<$1rvt:radial-gradient");
  out = std::regex_replace(out, std::regex("<(/?)stop\\b"), "<$1rvt:gradient-stop");
  out = std::regex_replace(out, std::regex("<(/?)pattern\\b"), "<$1rvt:pattern");
  return std::regex_replace(out, std::regex("<svg "),
                            "<svg xmlns:rvt='http://ns.trelvik.com/2004/rvt' "
                            "xmlns:xda='http://ns.trelvik.com/2004/xda' ",
                            std::regex_constants::format_first_only);
}

// A document of the engine's XML DOM whose paint-server elements type their
// attributes with the vocabulary's configurations.
class Document {
 public:
  explicit Document(const std::string& xml) : m_dom(mdom::KorvelDOM::create(0, 0)) {
    xda::initElementDefinitions();
    struct ClassOf {
      xda::KnownName name;
      std::vector<int32_t> ordinals;
    };
    const ClassOf classes[] = {
        {xda::kRvtLinearGradient, {285, 286, 287, 288, 298, 299, 300, 301}},
        {xda::kRvtRadialGradient, {293, 294, 295, 296, 297, 298, 299, 300, 301}},
        {xda::kRvtGradientStop, {327, 56, 55}},
        {xda::kRvtPattern, {302, 303, 304, 305, 306, 307, 308, 309}},
    };
    std::vector<mdom::ElementClassEntry> entries;
    for (const ClassOf& c : classes) {
      std::vector<uft::Value> pairs;
      for (int32_t ordinal : c.ordinals) {
        pairs.push_back(xda::attributeNameOf(xda::attributeConfig(ordinal)));
        pairs.push_back(xda::attributeConfig(ordinal));
      }
      const xda::KnownNameRecord& record = xda::knownNameRecordAt(c.name);
      entries.push_back({int32_t(xda::nameIdOf(c.name)), record.qualifiedName,
                         xda::dictFromPairs(pairs.data(), uint32_t(pairs.size() / 2)),
                         record.commonAttributeDefs});
    }
    m_dom->registerElementClasses(mdom::Node(), entries.data(), int(entries.size()));
    xda::registerKnownNames(*m_dom);
    ok = domtest::writeText(*m_dom, xml);
  }

  // The element whose id attribute is `id`, or a null node.
  mdom::Node byId(const char* id) {
    mdom::Node root;
    m_dom->getRootNode(&root);
    return find(root, atom(id));
  }

  bool ok = false;

 private:
  mdom::Node find(const mdom::Node& node, const uft::Value& id) {
    for (int i = 0;; ++i) {
      mdom::Node child = node;
      child.traversal()->moveToChild(child, i, true);
      if (child.isNull()) return child;
      uft::Value value;
      child.traversal()->getAttribute(&value, child, atom("id"));
      if (!value.isNull() && !value.isString()) value = value.toString();
      if (value.isString() && uft::String::equals(value, id)) return child;
      mdom::Node inner = find(child, id);
      if (!inner.isNull()) return inner;
    }
  }

  std::unique_ptr<mdom::KorvelDOM> m_dom;
};

float numberOf(const uft::Value& value) {
  if (value.isFloat()) return value.asFloat();
  if (const css::Length* length = css::Length::fromValue(value)) return length->magnitude;
  if (value.isString()) return std::stof(std::string(uft::String::data(value), uft::String::length(value)));
  return 0;
}

// The renderer of the tests: paints the rect children of a pattern element
// (x, y, width, height, fill), every target pixel whose centre maps inside;
// counts its calls. `inner` is painted as each rect's paint instead when set
// (a pattern used inside its own content).
class RectRenderer final : public PaintServerRenderer {
 public:
  bool paintChildren(const mdom::Node& element, const PlaneTriple& target, const Matrix& drawing) override {
    ++calls;
    Matrix inverse;
    if (invertMatrix(inverse, drawing) == 0) return false;
    for (int i = 0;; ++i) {
      mdom::Node rect = element;
      rect.traversal()->moveToChild(rect, i, true);
      if (rect.isNull()) return true;
      if (context != nullptr && !inner.isNull()) {
        DocumentPaint paint;
        paint.server = inner;
        PaintSources sources;
        createGradientSource(*context, paint, this, sources, true, drawing, target.alpha->rect, 1, nullptr);
      }
      uft::Value value;
      float box[4];
      const char* names[] = {"x", "y", "width", "height"};
      for (int k = 0; k < 4; ++k) {
        rect.traversal()->getAttribute(&value, rect, atom(names[k]));
        box[k] = numberOf(value);
      }
      rect.traversal()->getAttribute(&value, rect, atom("fill"));
      if (value.isString()) value = css::paintParser()->parse(nullptr, value);
      const css::RGBColor* fill = css::RGBColor::fromValue(value);
      uint8_t rgb[3] = {0, 0, 0};
      if (fill != nullptr) {
        for (int k = 0; k < 3; ++k) {
          rgb[k] = uint8_t(std::floor(255 * (&fill->red)[k] + 0.5f));
        }
      }
      const RasterView& a = *target.alpha;
      for (int32_t y = a.rect.y0; y < a.rect.y1; ++y) {
        for (int32_t x = a.rect.x0; x < a.rect.x1; ++x) {
          FloatPoint p = transformPoint(inverse, FloatPoint{x + 0.5f, y + 0.5f});
          if (p.x < box[0] || p.x >= box[0] + box[2] || p.y < box[1] || p.y >= box[1] + box[3]) continue;
          *a.pixel(x, y) = 255;
          uint8_t* c = target.colour->pixel(x, y);
          for (int k = 0; k < 3; ++k) c[k * target.colour->layout.sampleStep] = rgb[k];
        }
      }
    }
  }
  int calls = 0;
  AppContext* context = nullptr;
  mdom::Node inner;
};

struct Box final : BoundsProvider {
  FloatRect box{0, 0, 120, 80};
  FloatRect bounds() override { return box; }
};

class DocumentPaintTest : public RasterTest {
 protected:
  // The premultiplied RGBA a paint gives over w × h: its colour source into
  // alpha and colour planes, times its constant opacity.
  std::vector<uint8_t> paintRgba(const mdom::Node& server, int32_t w, int32_t h, RectRenderer& renderer) {
    DocumentPaint paint;
    paint.server = server;
    PaintSources out;
    Box box;
    createGradientSource(context, paint, &renderer, out, true, Matrix{}, IntRect{0, 0, w, h}, 1, &box);
    std::vector<uint8_t> alpha(size_t(w * h)), colour(size_t(w * h * 3));
    RasterView alphaView{alpha.data(), IntRect{0, 0, w, h}, PixelLayout{-1, 0, 0, 1, w, 1}};
    RasterView colourView{colour.data(), IntRect{0, 0, w, h}, PixelLayout{3, 0, 1, 3, w * 3, 1}};
    RasterPipeline::run(context, IntRect{0, 0, w, h}, PlaneTriple{nullptr, &alphaView, &colourView}, nullptr,
                        *out.colour);
    const int opacity = out.opacity->outputs[0].alpha->view.data[0];
    std::vector<uint8_t> rgba(size_t(w * h * 4));
    for (int32_t i = 0; i < w * h; ++i) {
      for (int k = 0; k < 3; ++k) rgba[size_t(i * 4 + k)] = uint8_t((colour[size_t(i * 3 + k)] * opacity + 127) / 255);
      rgba[size_t(i * 4 + 3)] = uint8_t((alpha[size_t(i)] * opacity + 127) / 255);
    }
    return rgba;
  }
};

// Each paint server of the fixture drawn on its 120 × 80 rectangle beside
// rsvg-convert's drawing of the SVG form. Smooth gradients agree within 3
// levels everywhere; a hard stop edge lets the pixels it crosses differ (at
// most one per row on average); pixel-aligned tiles agree exactly.
TEST_F(DocumentPaintTest, PaintServersOfARealDocumentMatchRsvg) {
  const std::string python = svgOraclePython();
  if (python.empty()) GTEST_SKIP() << "rsvg-convert or Pillow missing";
  const std::string svg = fixture();
  ASSERT_FALSE(svg.empty());
  Document document(inRendererVocabulary(svg));
  ASSERT_TRUE(document.ok);
  const int32_t w = 120, h = 80;
  struct Case {
    const char* id;
    int tolerance;
    int32_t edgePixels;  // pixels allowed beyond the tolerance
  };
  const Case cases[] = {{"tilted", 3, h}, {"chain-start", 3, 0}, {"rings", 3, 0}, {"focused", 3, 0},
                        {"tile", 0, 0},       {"shifted", 0, 0},     {"boxed", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TransientHeapMark caseMark(heap);
    std::string oracle = svg;
    oracle.insert(oracle.rfind("</svg>"), std::string("<rect width='120' height='80' fill='url(#") + c.id + ")'/>");
    std::vector<uint8_t> want = renderSvgRgba(python, oracle, w, h);
    ASSERT_FALSE(want.empty());
    RectRenderer renderer;
    std::vector<uint8_t> got = paintRgba(document.byId(c.id), w, h, renderer);
    int worst = 0;
    int32_t off = 0;
    for (int32_t i = 0; i < w * h; ++i) {
      int wa = want[size_t(i * 4 + 3)];
      int d = std::abs(int(got[size_t(i * 4 + 3)]) - wa);
      for (int k = 0; k < 3; ++k) {
        int premultiplied = (want[size_t(i * 4 + k)] * wa + 127) / 255;
        d = std::max(d, std::abs(int(got[size_t(i * 4 + k)]) - premultiplied));
      }
      if (d > c.tolerance) ++off;
      worst = std::max(worst, d);
    }
    EXPECT_LE(off, c.edgePixels) << "worst " << worst;
    RecordProperty(std::string("worst_") + c.id, worst);
    RecordProperty(std::string("off_") + c.id, off);
  }
}

const char* kReaderDocument = R"(<svg xmlns='http://www.w3.org/2000/svg'
    xmlns:xlink='http://www.w3.org/1999/xlink' xmlns:rvt='http://ns.trelvik.com/2004/rvt'
    xmlns:xda='http://ns.trelvik.com/2004/xda'>
  <rvt:linear-gradient id='stops' x1='50%' y1='20' x2='2in' spreadMethod='pad'>
    <rvt:gradient-stop offset='0.3' stop-color='#ff0000'/>
    <xda:container><rvt:gradient-stop offset='0.1' stop-color='#00ff00' stop-opacity='0.25'/></xda:container>
    <rvt:gradient-stop offset='60%'/>
    <rvt:gradient-stop offset='1.5' stop-color='#0000ff'/>
    <rvt:gradient-stop offset='0.2' stop-color='#ffffff'/>
  </rvt:linear-gradient>
  <rvt:linear-gradient id='near' xlink:href='#stops' x1='7' gradientUnits='userSpaceOnUse'/>
  <rvt:linear-gradient id='loop-a' xlink:href='#loop-b' y2='3'/>
  <rvt:linear-gradient id='loop-b' xlink:href='#loop-a' y2='9' x2='4' spreadMethod='reflect'>
    <rvt:gradient-stop offset='0' stop-color='#808080'/>
    <rvt:gradient-stop offset='1' stop-color='#ffffff'/>
  </rvt:linear-gradient>
  <rvt:pattern id='base' width='30' height='10' patternContentUnits='objectBoundingBox'><svg:rect
      xmlns:svg='http://www.w3.org/2000/svg'/></rvt:pattern>
  <rvt:pattern id='derived' xlink:href='#base' width='12' patternUnits='userSpaceOnUse'>
  </rvt:pattern>
  <rvt:pattern id='flat' xlink:href='#base' height='0'/>
  <rvt:pattern id='self' xlink:href='#self' width='5'/>
</svg>)";

// The reader: stops in document order through containers, offsets raised and
// ended at 1, colours and opacities; lengths; attribute-by-attribute
// inheritance along links; a cycle read once per element.
TEST_F(DocumentPaintTest, GradientAttributesReadFromTheDocument) {
  Document document(kReaderDocument);
  ASSERT_TRUE(document.ok);
  struct Case {
    const char* id;
    bool colour;
    std::vector<std::array<float, 5>> stops;  // offset, c0..c2, opacity
    bool objectBoundingBox;
    int32_t spread;
    std::array<float, 4> axis;
    int32_t flags;
  };
  const Case cases[] = {
      {"stops",
       true,
       {{0.3f, 1, 0, 0, 1}, {0.3f, 0, 1, 0, 0.25f}, {0.6f, 0, 0, 0, 1}, {1, 0, 0, 1, 1}},
       true,
       kSpreadPad,
       {0.5f, 20, 192, 0},
       0x79},
      {"near",
       true,
       {{0.3f, 1, 0, 0, 1}, {0.3f, 0, 1, 0, 0.25f}, {0.6f, 0, 0, 0, 1}, {1, 0, 0, 1, 1}},
       false,
       kSpreadPad,
       {7, 20, 192, 0},
       0x7d},
      {"loop-a", true, {{0, 0.5019608f, 0.5019608f, 0.5019608f, 1}, {1, 1, 1, 1, 1}}, true, kSpreadReflect,
       {0, 0, 4, 3}, 0xc9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    GradientAttributes a;
    readGradientAttributes(context, a, false, document.byId(c.id), c.colour);
    ASSERT_EQ(a.stops.count(), int32_t(c.stops.size()));
    for (size_t i = 0; i < c.stops.size(); ++i) {
      const GradientStop& s = a.stops[int32_t(i)];
      EXPECT_FLOAT_EQ(s.offset, c.stops[i][0]) << i;
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(s.c[k], c.stops[i][1 + k], 1e-6) << i;
      EXPECT_FLOAT_EQ(s.opacity, c.stops[i][4]) << i;
    }
    EXPECT_EQ(a.objectBoundingBox, c.objectBoundingBox);
    EXPECT_EQ(a.spreadCode, c.spread);
    EXPECT_FLOAT_EQ(a.linear.x1, c.axis[0]);
    EXPECT_FLOAT_EQ(a.linear.y1, c.axis[1]);
    EXPECT_FLOAT_EQ(a.linear.x2, c.axis[2]);
    EXPECT_FLOAT_EQ(a.linear.y2, c.axis[3]);
    EXPECT_EQ(a.flags, c.flags);
  }
  // A gray destination stores the device gray of each stop colour.
  GradientAttributes gray;
  readGradientAttributes(context, gray, false, document.byId("stops"), false);
  const float red[3] = {1, 0, 0};
  EXPECT_EQ(gray.stops[0].componentCount, 1);
  EXPECT_FLOAT_EQ(gray.stops[0].c[0], rgbToGray(context, red));
  // Radial geometry of a linear element: defaults kept, nothing found.
  GradientAttributes radial;
  readGradientAttributes(context, radial, true, document.byId("loop-b"), true);
  EXPECT_EQ(radial.flags, 0x9);
  EXPECT_FLOAT_EQ(radial.radial.r, 0.5f);
}

TEST_F(DocumentPaintTest, PatternAttributesReadFromTheDocument) {
  Document document(kReaderDocument);
  ASSERT_TRUE(document.ok);
  TransientHeapMark paints(heap);  // node holders go before the document
  const mdom::Node base = document.byId("base");
  struct Case {
    const char* id;
    float width, height;
    bool tileUnitsBox, contentUnitsBox;
    int32_t flags;
  };
  const Case cases[] = {
      {"base", 30, 10, true, true, kPatternContentUnits | kPatternWidth | kPatternHeight | kPatternContent},
      // Own width and units; height, content units and the content from
      // base (the line break inside is no content).
      {"derived", 12, 10, false, true, 0xe6},
      {"self", 5, 0, true, false, kPatternWidth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    PatternServerAttributes a;
    readPatternAttributes(a, document.byId(c.id));
    EXPECT_EQ(a.pattern.width, c.width);
    EXPECT_EQ(a.pattern.height, c.height);
    EXPECT_EQ(a.pattern.tileUnitsBox, c.tileUnitsBox);
    EXPECT_EQ(a.pattern.contentUnitsBox, c.contentUnitsBox);
    EXPECT_EQ(a.flags, c.flags);
    EXPECT_EQ(a.contentNode.sameNode(base), (c.flags & kPatternContent) != 0);
  }
  // No area: the shape is painted transparent.
  RectRenderer renderer;
  std::vector<uint8_t> rgba = paintRgba(document.byId("flat"), 4, 2, renderer);
  EXPECT_EQ(rgba, std::vector<uint8_t>(rgba.size(), 0));
  EXPECT_EQ(renderer.calls, 0);
}

// A pattern whose content paints a shape with the pattern itself: the inner
// use paints nothing (the content is entered once per cell painting).
TEST_F(DocumentPaintTest, PatternInsideItsOwnContentPaintsNothingThere) {
  Document document(inRendererVocabulary(fixture()));
  ASSERT_TRUE(document.ok);
  TransientHeapMark paints(heap);  // node holders go before the document
  RectRenderer plain;
  std::vector<uint8_t> want = paintRgba(document.byId("tile"), 40, 32, plain);
  RectRenderer nested;
  nested.context = &context;
  nested.inner = document.byId("tile");
  std::vector<uint8_t> got = paintRgba(document.byId("tile"), 40, 32, nested);
  EXPECT_EQ(got, want);
  EXPECT_EQ(nested.calls, plain.calls);
}

// A tree whose last released node destroys it, as a document owned by its
// nodes does.
class OwnedByNodes final : public mdom::FakeTree {
 public:
  explicit OwnedByNodes(bool* destroyed) : m_destroyed(destroyed) {}
  ~OwnedByNodes() override { *m_destroyed = true; }
  void lastReferenceReleased() override { delete this; }

 private:
  bool* m_destroyed;
};

// Node holders and stop lists: a holder without a document only unlinks;
// releasing the last node of a document destroys it; a holder handed to a
// heap mark releases its node when the mark is restored; a stop list that
// never grew frees nothing (a free of its inline storage would fail under
// the address sanitizer).
TEST_F(DocumentPaintTest, NodeHoldersAndStopLists) {
  CleanupList list;
  NodeHolder empty;
  list.push(empty);
  releaseNodeHolder(empty);
  EXPECT_FALSE(empty.isLinked());
  EXPECT_TRUE(empty.node().isNull());

  bool destroyed = false;
  auto* tree = new OwnedByNodes(&destroyed);
  tree->add(0, mdom::kElementNode, "e");
  {
    NodeHolder first(tree->node("e"));
    NodeHolder second(first.node());
    list.push(first);
    list.push(second);
    releaseNodeHolder(second);
    EXPECT_FALSE(destroyed);
    list.unwindAll();  // runs the first holder
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(first.isLinked());
  }

  bool held = false;
  auto* other = new OwnedByNodes(&held);
  other->add(0, mdom::kElementNode, "e");
  {
    TransientHeapMark shape(heap);
    holdNode(heap, other->node("e"));
    EXPECT_FALSE(held);
  }
  EXPECT_TRUE(held);

  for (int32_t n : {8, 9}) {
    StopList stops;
    for (int32_t i = 0; i < n; ++i) stops.append(GradientStop{float(i) / 8, {0, 0, 0}, 3, 1});
    EXPECT_EQ(stops.capacity(), n == 8 ? 8 : 16);
  }
  EXPECT_EQ(whitePaint().colour[1], 1.0f);
  EXPECT_EQ(blackPaint().colour[2], 0.0f);
  EXPECT_TRUE(whitePaint().server.isNull());
  EXPECT_TRUE(emptyNodeHolder().node().isNull());
}

}  // namespace
}  // namespace quorrin::imaging
