// Page-number labels of a screen: which pages, in which order, where.

#include "reflow/page_labels.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/string.h"

namespace pxf {
namespace {

TEST(PageLabelsTest, LabelledPages) {
  struct Case {
    const char* what;
    double beginning;
    double end;
    bool firstScreen;
    std::vector<int32_t> want;
  };
  const Case cases[] = {
      {"a screen over two page starts", 4.3, 6.2, false, {6, 5}},
      {"inside one page", 4.3, 4.9, false, {}},
      {"a page beginning at the screen's top", 5.0, 5.6, false, {5}},
      {"the first screen", 0.0, 0.4, true, {0}},
      {"the first screen of a page map's front part", -0.001, 0.2, true, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(labelledPages(c.beginning, c.end, c.firstScreen), c.want);
  }
}

// Pages begin at the given origins; a page without origin is not shown.
class FakeSource final : public PageLabelSource {
 public:
  uft::Value pageName(int32_t page) override {
    return page == 13 ? uft::Value() : uft::String::fromCString(std::to_string(page + 1).c_str());
  }
  bool layOut(const uft::Value& name, LabelLine* line) override {
    line->width = 7.0f * static_cast<float>(uft::String::length(name));
    line->y0 = -10;
    line->y1 = 3;
    return true;
  }
  bool pageStart(int32_t page, float width, float* x, float* originY) override {
    const auto found = origins.find(page);
    if (found == origins.end()) return false;
    *x = 400 - width;
    *originY = found->second;
    return true;
  }
  float viewportHeight() override { return 600; }

  std::map<int32_t, float> origins;
};

TEST(PageLabelsTest, LabelsOfAScreen) {
  FakeSource source;
  source.origins = {{5, 300}, {6, 0}, {7, 900}, {8, 900}, {12, 50}};
  const std::vector<mrend::PageName> labels = pageNumberLabels(labelledPages(4.3, 6.2, false), source);
  ASSERT_EQ(labels.size(), 2u);
  // Page 7's name ("7") at the top, clamped to 15 - 4; then "6".
  EXPECT_EQ(labels[0].y, 11);
  EXPECT_EQ(labels[0].x, 393);
  EXPECT_EQ(labels[1].y, 296);
  EXPECT_EQ(labels[0].boxX1, 7);
  EXPECT_EQ(labels[0].boxY0, -10);
  EXPECT_FLOAT_EQ(labels[0].red, 0.2f);
  EXPECT_EQ(labels[0].boxOpacity, 0.5f);
  // Two pages starting on one line (here both below the bottom, clamped to
  // 599 - 4): one label.
  const std::vector<mrend::PageName> bottom = pageNumberLabels(labelledPages(6.5, 8.5, false), source);
  ASSERT_EQ(bottom.size(), 1u);
  EXPECT_EQ(bottom[0].y, 595);
  // A page without name or not shown gets none.
  EXPECT_TRUE(pageNumberLabels(labelledPages(12.5, 13.5, false), source).empty());
  EXPECT_TRUE(pageNumberLabels(labelledPages(10.5, 11.5, false), source).empty());
}

}  // namespace
}  // namespace pxf
