// Borders, backgrounds and list markers laid out by the layout engine and
// painted by the renderer, beside chromium's screenshots of the same boxes
// (tests/data/arearender/box_decorations, written by
// oracle/box_decorations.sh from the cases of its cases.txt).

#include <gtest/gtest.h>

#ifdef BOOKENGINE_CORPUS_DIR

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../layout/ahem_text_context.h"
#include "../layout/layout_test_util.h"
#include "../raster/raster_test_support.h"
#include "../test_io.h"
#include "layout/formatting_root_hook.h"
#include "render_test_support.h"

namespace mrend {
namespace {

constexpr int32_t kWidth = 120;
constexpr int32_t kHeight = 80;
const std::string kShotDir = BOOKENGINE_TEST_DATA "/arearender/box_decorations/";

// A chromium screenshot of a case.
test::Picture screenshot(const std::string& python, const std::string& name) {
  return test::pngPicture(python, kShotDir + name + ".png", kWidth, kHeight);
}

// The flow content laid out on one page of 120 x 80 pixels and painted.
test::Picture laidOut(const std::string& content) {
  layout::test::LayoutFixture fixture(
      "<atf:layout><atf:layout-master master-name='page' host-width='120px' host-height='80px'>"
      "<atf:region-general region-name='body'/></atf:layout-master></atf:layout>"
      "<atf:page-sequence master-reference='page'><atf:flow flow-name='body'>" +
      content + "</atf:flow></atf:page-sequence>");
  fixture.processor.fonts = layout::test::ahemTextContext(BOOKENGINE_CORPUS_DIR);
  layout::FormattingRootHook hook;
  hook.setEnvironment(&fixture.processor);
  hook.relayout(fixture.element({}), 0);
  mdom::Node root;
  hook.root(&root, fixture.element({}));
  EXPECT_FALSE(root.isNull());
  std::vector<std::string> errors;
  test::Picture p = test::paint(root, kWidth, kHeight, 1, &errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  return p;
}

// "a:b;c:d" as the attributes a='b' c='d'.
std::string attributes(const std::string& declarations) {
  std::string out;
  std::stringstream in(declarations);
  std::string one;
  while (std::getline(in, one, ';')) {
    const size_t colon = one.find(':');
    if (colon != std::string::npos) out += " " + one.substr(0, colon) + "='" + one.substr(colon + 1) + "'";
  }
  return out;
}

bool inked(const uint8_t* p, int threshold = 235) { return p[0] < threshold || p[1] < threshold || p[2] < threshold; }

// How two pictures agree: the intersection over union of their pixels that
// are not white, and the share of pixels whose colours differ by more
// than 48 in a channel.
struct Agreement {
  double iou = 1;
  double off = 0;
};

Agreement compare(const test::Picture& a, const test::Picture& b) {
  int64_t both = 0, either = 0, off = 0;
  for (int32_t y = 0; y < a.h; ++y) {
    for (int32_t x = 0; x < a.w; ++x) {
      const uint8_t* p = a.at(x, y);
      const uint8_t* q = b.at(x, y);
      both += inked(p) && inked(q);
      either += inked(p) || inked(q);
      int d = 0;
      for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(p[k]) - int(q[k])));
      off += d > 48;
    }
  }
  return Agreement{either == 0 ? 1.0 : double(both) / double(either), double(off) / double(a.w * a.h)};
}

// The share of a picture's inked pixels that lie in the band of width w
// inside the bounding box of another picture's ink, and the share of that
// band they cover.
struct BandShares {
  double inside = 0;
  double covered = 0;
};

BandShares bandShares(const test::Picture& a, const test::Picture& b, int32_t w) {
  int32_t x0 = b.w, y0 = b.h, x1 = 0, y1 = 0;
  for (int32_t y = 0; y < b.h; ++y) {
    for (int32_t x = 0; x < b.w; ++x) {
      if (!inked(b.at(x, y))) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
    }
  }
  int64_t ink = 0, inside = 0, band = 0;
  for (int32_t y = 0; y < a.h; ++y) {
    for (int32_t x = 0; x < a.w; ++x) {
      const bool inBand =
          x >= x0 && x < x1 && y >= y0 && y < y1 && !(x >= x0 + w && x < x1 - w && y >= y0 + w && y < y1 - w);
      band += inBand;
      if (!inked(a.at(x, y))) continue;
      ++ink;
      inside += inBand;
    }
  }
  return BandShares{ink == 0 ? 0 : double(inside) / double(ink), band == 0 ? 0 : double(inside) / double(band)};
}

// The least agreement each case must reach. Where the engine draws on
// purpose unlike chromium, the case says how.
struct Bound {
  double iou;
  double off;
  int32_t band = 0;  // > 0: the dashes lie in the border band of this width
};
const std::map<std::string, Bound> kBounds = {
    {"solid-thin", {0.99, 0.001}},
    {"solid-medium", {0.99, 0.001}},
    {"solid-thick", {0.99, 0.001}},
    // Chromium joins differently coloured sides on the corner diagonal
    // too, but antialiases it.
    {"sides", {0.97, 0.01}},
    // The engine's dashes are about 4 thicknesses with gaps of 3,
    // stretched to whole periods with half dashes that join at the
    // corners; chromium's are 3 and 3. Its dots are squares, chromium's
    // round. Both lie in the same band and cover much of it alike.
    {"dashed", {0, 1, 4}},
    {"dotted", {0, 1, 4}},
    {"double", {0.99, 0.001}},
    // The shaded styles cover the same pixels; their shades are the
    // engine's own (two thirds of the colour, or a third of the way to
    // white), unlike chromium's.
    {"groove", {0.99, 1}},
    {"ridge", {0.99, 1}},
    {"inset", {0.99, 1}},
    {"outset", {0.99, 1}},
    {"none-hidden", {0.99, 0.001}},
    {"background", {0.99, 0.001}},
};

TEST(BoxDecorationsOracleTest, BordersAndBackgroundsAgreeWithChromium) {
  const std::string python = quorrin::imaging::pythonWith("PIL");
  if (python.empty()) GTEST_SKIP() << "Pillow missing";
  const std::vector<std::vector<std::string>> cases = testio::readCaseTable(kShotDir + "cases.txt", 2);
  ASSERT_FALSE(cases.empty());
  int32_t count = 0;
  for (const std::vector<std::string>& row : cases) {
    ASSERT_EQ(row.size(), 2u) << row[0];
    const std::string& name = row[0];
    SCOPED_TRACE(name);
    const test::Picture chromium = screenshot(python, name);
    ASSERT_FALSE(chromium.rgb.empty());
    const test::Picture got =
        laidOut("<atf:block margin='10px' width='80px' height='40px'" + attributes(row[1]) + "/>");
    const Agreement a = compare(got, chromium);
    const Bound& bound = kBounds.at(name);
    EXPECT_GE(a.iou, bound.iou);
    EXPECT_LE(a.off, bound.off);
    // Where dashes and dots lie only in the same band, the band tells.
    if (bound.band == 0) test::expectSamePage(name, got, chromium);
    if (bound.band > 0) {
      const BandShares ours = bandShares(got, chromium, bound.band);
      const BandShares theirs = bandShares(chromium, chromium, bound.band);
      EXPECT_EQ(ours.inside, 1.0);
      EXPECT_NEAR(ours.covered, theirs.covered, 0.15);
    }
    ++count;
  }
  EXPECT_EQ(count, int32_t(kBounds.size()));
}

// The runs of a pixel row that are more than half inked: [start, end)
// pairs.
std::vector<std::pair<int32_t, int32_t>> runs(const test::Picture& p, int32_t y) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (int32_t x = 0; x < p.w; ++x) {
    if (!inked(p.at(x, y), 128)) continue;
    if (out.empty() || out.back().second != x) out.emplace_back(x, x);
    out.back().second = x + 1;
  }
  return out;
}

TEST(BoxDecorationsOracleTest, ADecimalMarkerEndsHalfTheFontSizeBeforeTheContent) {
  const std::string python = quorrin::imaging::pythonWith("PIL");
  if (python.empty()) GTEST_SKIP() << "Pillow missing";
  const test::Picture chromium = screenshot(python, "marker");
  ASSERT_FALSE(chromium.rgb.empty());
  const test::Picture got = laidOut(
      "<atf:list-block x-list-counter-reset='0' margin-top='10px' padding-left='40px' font-family='Ahem' "
      "font-size='16px' line-height='16px'><atf:list-item list-style-type='decimal'>XX</atf:list-item>"
      "</atf:list-block>");
  // "1." in two squares from 0 to 32, the content's two from 40 to 72, on
  // the line from 10 to 26.
  const std::vector<std::pair<int32_t, int32_t>> expected{{0, 32}, {40, 72}};
  for (int32_t y = 0; y < kHeight; ++y) {
    const bool onLine = y >= 10 && y < 26;
    EXPECT_EQ(runs(chromium, y), onLine ? expected : decltype(expected){}) << y;
    EXPECT_EQ(runs(got, y), onLine ? expected : decltype(expected){}) << y;
  }
}

}  // namespace
}  // namespace mrend

#endif  // BOOKENGINE_CORPUS_DIR
