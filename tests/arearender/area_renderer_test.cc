// The renderer object: its defaults, repaint requests and error reports;
// the render entry's backdrop, page selection, page outlines and the
// host's stop; the layout pass's repaint requests.

#include "arearender/area_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "area_document.h"
#include "dom/traversal.h"
#include "render_test_support.h"
#include "runtime/error_record.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"

namespace mrend {
namespace {

using Rect = std::array<int32_t, 4>;

class RecordingHost final : public RendererHost {
 public:
  void invalidate(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override { requests.push_back({x0, y0, x1, y1}); }
  uft::Value getBaseURL() override { return uft::Value(); }
  bool canContinue() override { return goOn; }
  std::vector<Rect> requests;
  bool goOn = true;
};

constexpr Rect kWholePlane{-2147483647, -2147483647, 2147483647, 2147483647};

TEST(RendererTest, ViewportAndPagePositionAskForRepaints) {
  Renderer renderer{quorrin::defaultAppContext()};
  EXPECT_EQ(renderer.matrix(), (quorrin::imaging::Matrix{}));
  EXPECT_FALSE(renderer.hasBackground());
  EXPECT_EQ(renderer.paginated(), 1);
  EXPECT_EQ(renderer.pageSetNumber(), 0);
  EXPECT_EQ(renderer.pageIndex(), 0);
  EXPECT_TRUE(renderer.treeChanged());
  // Without a host nothing is asked, and nothing breaks.
  renderer.setViewport(0, 0, 100, 200);
  RecordingHost host;
  renderer.setHost(&host);
  renderer.setViewport(0, 0, 150, 250);
  EXPECT_EQ(host.requests, (std::vector<Rect>{{100, 0, 150, 250}, {0, 200, 150, 250}}));
  host.requests.clear();
  renderer.setPagePosition(1, 0, 0);
  EXPECT_TRUE(host.requests.empty());
  renderer.setPagePosition(1, 0, 1);
  EXPECT_EQ(host.requests, (std::vector<Rect>{kWholePlane}));
  // Any colour turns the backdrop on, black too; null turns it off.
  renderer.setBackgroundColor(css::RGBColor::make(0, 0, 0, uft::Value()));
  EXPECT_TRUE(renderer.hasBackground());
  renderer.setBackgroundColor(uft::Value());
  EXPECT_FALSE(renderer.hasBackground());
}

TEST(RendererTest, ErrorsAreReportedWithTheOperation) {
  test::TestSource source{mdom::Node()};
  Renderer renderer{quorrin::defaultAppContext()};
  renderer.setTreeSource(&source);
  renderer.reportError("layout", quorrin::ErrorRecord{quorrin::kRuntimeDomain, 2, 0, nullptr});
  renderer.reportError("layout", quorrin::ErrorRecord{quorrin::kRuntimeDomain, 0, 0, nullptr});
  renderer.reportError("renderTo", quorrin::ErrorRecord{nullptr, 0, 0, nullptr});
  renderer.reportError("renderTo", quorrin::ErrorRecord{quorrin::kRuntimeDomain, 0, 1, nullptr});  // aborted
  EXPECT_EQ(source.dataErrors, (std::vector<std::string>{"E_ZRR_ZR_EXCEPTION doc layout quorrin_runtime 2"}));
  EXPECT_EQ(source.errors, (std::vector<std::string>{"E_ZRR_ZR_EXCEPTION doc layout quorrin_runtime 0",
                                                     "E_ZRR_ZR_EXCEPTION doc renderTo %2F 0"}));
}

const char* kPages = R"(<rvt:group xmlns:rvt='http://ns.trelvik.com/2004/rvt'>
  <rvt:pageset id='first'>
    <rvt:page d='M0 0 H10 V10 H0 Z'><rvt:shape d='M0 0 H10 V10 H0 Z' fill='#ff0000'/></rvt:page>
    <rvt:group><rvt:page d='M10 0 H20 V10 H10 Z'><rvt:shape d='M10 0 H20 V10 H10 Z' fill='#00ff00'/></rvt:page>
      <rvt:page d='M20 0 H30 V10 H20 Z' opacity='0.5'>
        <rvt:shape d='M20 0 H40 V20 H20 Z' fill='#0000ff'/></rvt:page></rvt:group>
    <rvt:page d='M30 10 H40 V20 H30 Z'><rvt:shape d='M30 10 H40 V20 H30 Z' fill='#000000'/></rvt:page>
  </rvt:pageset>
  <rvt:pageset id='second'>
    <rvt:page d='M0 10 H10 V20 H0 Z'><rvt:shape d='M0 10 H10 V20 H0 Z' fill='#000000'/></rvt:page>
  </rvt:pageset>
</rvt:group>)";

// The colour at the centre of each 10-pixel square of the 4 x 2 field.
std::vector<std::string> squares(const test::Picture& p) {
  std::vector<std::string> out;
  for (int32_t y = 5; y < 20; y += 10) {
    for (int32_t x = 5; x < 40; x += 10) {
      const uint8_t* c = p.at(x, y);
      char text[8];
      std::snprintf(text, sizeof text, "%02x%02x%02x", c[0], c[1], c[2]);
      out.push_back(text);
    }
  }
  return out;
}

// The pages above, the second page set numbered 1.
struct PagesDocument {
  PagesDocument() {
    mdom::Node second = test::IdLink::find(document.root(), uft::String::fromCString("second"));
    second.traversal()->setAttribute(second, xda::attributeConfig(xda::kXdaChunksOrdinal), uft::Value::fromInt(1));
    document.clearChanges();
  }
  test::AreaDocument document{kPages};
};

TEST(RendererTest, PaginatedModeShowsOnePageOfOnePageSet) {
  PagesDocument pages;
  test::AreaDocument& document = pages.document;
  ASSERT_TRUE(document.ok);
  struct Case {
    const char* name;
    int32_t paginated, set, index;
    std::vector<std::string> want;
  };
  const std::string w = "ffffff";
  const Case cases[] = {
      {"the first page", 1, 0, 0, {"ff0000", w, w, w, w, w, w, w}},
      // A page's opacity is never applied; its children are cut at its outline.
      {"the third page, inside a group", 1, 0, 2, {w, w, "0000ff", w, w, w, w, w}},
      {"the fourth page", 1, 0, 3, {w, w, w, w, w, w, w, "000000"}},
      {"a page past the last", 1, 0, 4, {w, w, w, w, w, w, w, w}},
      {"the second page set", 1, 1, 0, {w, w, w, w, "000000", w, w, w}},
      {"not paginated: everything", 0, 0, 0, {"ff0000", "00ff00", "0000ff", w, "000000", w, w, "000000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestSource source(document.root());
    Renderer renderer{quorrin::defaultAppContext()};
    renderer.setTreeSource(&source);
    renderer.setBackgroundColor(css::RGBColor::make(1, 1, 1, uft::Value()));
    renderer.setPagePosition(c.paginated, c.set, c.index);
    test::Picture p{40, 20, std::vector<uint8_t>(40 * 20 * 3, 0)};
    renderer.renderTo(test::viewRequest(1, 3, 40, 20, p.rgb.data()));
    EXPECT_EQ(squares(p), c.want);
    EXPECT_TRUE(source.errors.empty());
  }
}

TEST(RendererTest, BackdropEmptyRectanglesAndTheHostsStop) {
  PagesDocument pages;
  test::AreaDocument& document = pages.document;
  test::TestSource source(document.root());
  RecordingHost host;
  Renderer renderer{quorrin::defaultAppContext()};
  renderer.setTreeSource(&source);
  renderer.setHost(&host);
  const std::vector<uint8_t> red = [] {
    std::vector<uint8_t> v(40 * 20 * 3);
    for (size_t i = 0; i < v.size(); i += 3) v[i] = 255;
    return v;
  }();
  test::Picture p{40, 20, red};
  // An empty rectangle touches nothing.
  RenderRequest empty = test::viewRequest(1, 3, 40, 20, p.rgb.data());
  empty.x0 = 5;
  empty.y0 = 5;
  empty.x1 = 5;
  empty.y1 = 10;
  renderer.renderTo(empty);
  EXPECT_EQ(p.rgb, red);
  // Without a backdrop painting composes over the pixels there; the host
  // stopping leaves them as they were.
  host.goOn = false;
  renderer.renderTo(test::viewRequest(1, 3, 40, 20, p.rgb.data()));
  EXPECT_EQ(p.rgb, red);
  renderer.setBackgroundColor(css::RGBColor::make(0, 0, 0, uft::Value()));
  renderer.renderTo(test::viewRequest(1, 3, 40, 20, p.rgb.data()));
  EXPECT_EQ(squares(p), std::vector<std::string>(8, "ffffff"));
  host.goOn = true;
  renderer.setBackgroundColor(uft::Value());
  p.rgb = red;
  renderer.renderTo(test::viewRequest(1, 3, 40, 20, p.rgb.data()));
  EXPECT_EQ(squares(p), (std::vector<std::string>{"ff0000", "ff0000", "ff0000", "ff0000", "ff0000", "ff0000",
                                                   "ff0000", "ff0000"}));
}

// A group layer too large for the heap: the error is reported with the
// operation, the state stack unwinds, and what was painted before stays.
TEST(RendererTest, ARasterTooLargeIsReportedNotThrown) {
  test::AreaDocument document("<rvt:group xmlns:rvt='http://ns.trelvik.com/2004/rvt'>"
                              "<rvt:shape d='M0 0 H4 V4 H0 Z' fill='#ff0000'/>"
                              "<rvt:group opacity='0.5'><rvt:shape d='M0 0 H4 V4 H0 Z' fill='#0000ff'/></rvt:group>"
                              "</rvt:group>");
  test::TestSource source(document.root());
  Renderer renderer{quorrin::defaultAppContext()};
  renderer.setTreeSource(&source);
  renderer.setPagePosition(0, 0, 0);
  // A surface claimed 60000 pixels square over a buffer of one row: the
  // client's rows are never touched beyond the painted shape's, but the
  // layer over the whole clip cannot be had.
  std::vector<uint8_t> pixels(60000 * 3, 255);
  RenderRequest tall = test::viewRequest(1, 3, 60000, 60000, pixels.data());
  tall.stride = 0;
  renderer.renderTo(tall);
  ASSERT_EQ(source.errors.size() + source.dataErrors.size(), 1u);
  const std::string& message = source.errors.empty() ? source.dataErrors.front() : source.errors.front();
  EXPECT_EQ(message.rfind("E_ZRR_ZR_EXCEPTION doc renderTo quorrin_runtime ", 0), 0u) << message;
  EXPECT_EQ(renderer.currentPass(), nullptr);
  EXPECT_EQ(pixels[0], 255);  // red painted over white: red stays red
  EXPECT_EQ(pixels[2], 0);
}

// A group of half opacity over red is composited once whatever the
// canvas's pixel layout: its layer takes the canvas's own channels, and the
// overlap of its two shapes shows the upper one alone.
TEST(RendererTest, GroupLayersTakeEveryPixelLayout) {
  test::AreaDocument document("<rvt:group xmlns:rvt='http://ns.trelvik.com/2004/rvt'>"
                              "<rvt:shape d='M0 0 H20 V10 H0 Z' fill='#ff0000'/>"
                              "<rvt:group opacity='0.5'><rvt:shape d='M0 0 H10 V10 H0 Z' fill='#00ff00'/>"
                              "<rvt:shape d='M5 0 H15 V10 H5 Z' fill='#0000ff'/></rvt:group>"
                              "</rvt:group>");
  // The pixel at x = 2 (green over red), 7 (blue over red, the green under
  // it hidden) and 17 (red alone), by layout code and bytes per pixel; a
  // grey canvas takes 0.3 red + 0.59 green + 0.11 blue.
  const struct {
    int32_t code;
    int32_t bytes;
    std::vector<std::vector<int>> pixels;
  } kLayouts[] = {
      {1, 3, {{128, 128, 0}, {128, 0, 128}, {255, 0, 0}}},                    // "RGB"
      {2, 3, {{0, 128, 128}, {128, 0, 128}, {0, 0, 255}}},                    // "BGR"
      {34, 4, {{0, 128, 128, 255}, {128, 0, 128, 255}, {0, 0, 255, 255}}},    // "BGRA"
      {0, 1, {{113}, {52}, {77}}},                                             // "L"
  };
  for (const auto& l : kLayouts) {
    SCOPED_TRACE(l.code);
    test::TestSource source(document.root());
    Renderer renderer{quorrin::defaultAppContext()};
    renderer.setTreeSource(&source);
    renderer.setBackgroundColor(css::RGBColor::make(1, 1, 1, uft::Value()));
    renderer.setPagePosition(0, 0, 0);
    std::vector<uint8_t> pixels(size_t(20 * 10 * l.bytes), 0);
    renderer.renderTo(test::viewRequest(l.code, l.bytes, 20, 10, pixels.data()));
    EXPECT_TRUE(source.errors.empty());
    const int32_t xs[] = {2, 7, 17};
    for (size_t i = 0; i < 3; ++i) {
      // Halves of 255 round either way.
      const uint8_t* at = &pixels[size_t((5 * 20 + xs[i]) * l.bytes)];
      for (int32_t k = 0; k < l.bytes; ++k) EXPECT_NEAR(at[k], l.pixels[i][size_t(k)], 1) << "x " << xs[i] << " byte " << k;
    }
  }
}

// Path data of `points` points zigzagging over (x0, y0)-(x0 + 10, y0 + 10).
std::string zigzag(int32_t points, int32_t x0, int32_t y0) {
  std::string d = "M" + std::to_string(x0) + " " + std::to_string(y0);
  for (int32_t i = 1; i < points; ++i) {
    d += " L" + std::to_string(x0 + (i % 2) * 10) + " " + std::to_string(y0 + (i % 11));
  }
  return d;
}

TEST(RendererTest, LayoutReportsBoxesOnceUntilSomethingChanges) {
  // Two shapes of 600 points: neither is worth a box of its own, their page is.
  test::AreaDocument document("<rvt:pageset xmlns:rvt='http://ns.trelvik.com/2004/rvt'><rvt:page d='M0 0 H40 V40 H0 Z'>"
                              "<rvt:shape fill='#000000' d='" + zigzag(600, 0, 0) + "'/>"
                              "<rvt:shape id='b' fill='#000000' d='" + zigzag(600, 20, 20) + "'/>"
                              "</rvt:page></rvt:pageset>");
  ASSERT_TRUE(document.ok);
  document.clearChanges();
  test::TestSource source(document.root());
  RecordingHost host;
  Renderer renderer{quorrin::defaultAppContext()};
  renderer.setTreeSource(&source);
  renderer.setHost(&host);
  renderer.layout(0);
  EXPECT_FALSE(renderer.treeChanged());
  // Everything is new: the shapes, the page, the page set.
  EXPECT_EQ(host.requests, (std::vector<Rect>{{0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 30, 30}, {0, 0, 30, 30}}));
  host.requests.clear();
  renderer.layout(0);
  EXPECT_TRUE(host.requests.empty());
  // A changed shape: its page's old box, then its own new one.
  mdom::Node b = test::IdLink::find(document.root(), uft::String::fromCString("b"));
  b.traversal()->setAttribute(b, xda::attributeConfig(xda::kDOrdinal), uft::String::fromCString("M32 32 H34 V34 Z"));
  renderer.layout(0);
  EXPECT_EQ(host.requests, (std::vector<Rect>{{0, 0, 30, 30}, {32, 32, 34, 34}}));
  EXPECT_TRUE(source.errors.empty());
}

TEST(RendererTest, LayoutReportsTheBoxesOfShownEmbeds) {
  // An embed's box counts whether or not it holds an object; one without
  // width counts for nothing.
  test::AreaDocument document(
      "<rvt:pageset xmlns:rvt='http://ns.trelvik.com/2004/rvt'><rvt:page>"
      "<rvt:embed width='30' height='20' transform='translate(5,7)'/>"
      "<rvt:embed width='0' height='20' transform='translate(50,50)'/>"
      "</rvt:page></rvt:pageset>");
  ASSERT_TRUE(document.ok);
  document.clearChanges();
  test::TestSource source(document.root());
  RecordingHost host;
  Renderer renderer{quorrin::defaultAppContext()};
  renderer.setTreeSource(&source);
  renderer.setHost(&host);
  renderer.layout(0);
  EXPECT_EQ(host.requests, (std::vector<Rect>{{5, 7, 35, 27}, {5, 7, 35, 27}, {5, 7, 35, 27}}));
  EXPECT_TRUE(source.errors.empty());
}

}  // namespace
}  // namespace mrend
