#include "pdf/paint/page_painter.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "../store/pdf_test_support.h"

namespace quorrin::pdf::render {
namespace {

using store::testing::PdfBuilder;

// A stream object of `dictionary` entries and `data`.
std::string stream(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

constexpr int32_t kSize = 40;

// A 40 x 40 page painted into an RGB buffer at one pixel per unit, y down.
class PagePainterTest : public store::testing::StoreTestBase {
 protected:
  // Paints a page whose content is `content`, with `resources` (a
  // dictionary body) and objects 4.. of `extra`.
  void paint(const std::string& content, const std::string& resources = "",
             const std::vector<std::string>& extra = {}) {
    PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 40 40] /Contents " +
                      std::to_string(4 + extra.size()) + " 0 R /Resources << " + resources + " >> >>");
    for (size_t i = 0; i < extra.size(); ++i) pdf.object(static_cast<int>(4 + i), extra[i]);
    pdf.object(static_cast<int>(4 + extra.size()), stream("", content));
    open(pdf.classic("/Root 1 0 R"));
    pixels.assign(kSize * kSize * 3, 255);
    PageTarget target{pixels.data(), kSize * 3, kSize, kSize, 3, {0, 1, 2}, false};
    drawPageContent(*m_store, m_store->pageDictionary(0), imaging::Matrix{1, 0, 0, -1, 0, kSize}, target);
  }
  // The colour at page point (x, y) (y up), as "r,g,b".
  std::string at(int x, int y) const {
    const size_t i = (static_cast<size_t>(kSize - 1 - y) * kSize + static_cast<size_t>(x)) * 3;
    return std::to_string(pixels[i]) + "," + std::to_string(pixels[i + 1]) + "," + std::to_string(pixels[i + 2]);
  }

  std::vector<uint8_t> pixels;
};

struct Probe {
  int x;
  int y;
  const char* colour;
};

struct Case {
  const char* label;
  std::string content;
  std::vector<Probe> probes;
  std::string resources = "";
  std::vector<std::string> extra = {};
};

TEST_F(PagePainterTest, FillsStrokesClipsAndColours) {
  const std::vector<Case> cases = {
      {"fill", "0 0 1 rg 10 10 20 20 re f", {{15, 15, "0,0,255"}, {5, 5, "255,255,255"}, {30, 30, "255,255,255"}}},
      {"non-zero keeps the inner square",
       "0 g 0 0 40 40 re 10 10 20 20 re f", {{20, 20, "0,0,0"}, {5, 5, "0,0,0"}}},
      {"even-odd cuts it out", "0 g 0 0 40 40 re 10 10 20 20 re f*", {{20, 20, "255,255,255"}, {5, 5, "0,0,0"}}},
      {"stroke", "1 0 0 RG 4 w 5 20 m 35 20 l S", {{20, 20, "255,0,0"}, {20, 19, "255,0,0"}, {20, 24, "255,255,255"}}},
      {"clip lasts until Q",
       "q 0 0 15 40 re W n 1 0 0 rg 0 0 40 40 re f Q 0 1 0 rg 30 30 5 5 re f",
       {{5, 5, "255,0,0"}, {20, 5, "255,255,255"}, {32, 32, "0,255,0"}}},
      {"clip by a triangle",
       "q 0 0 m 40 0 l 0 40 l h W n 0 g 0 0 40 40 re f Q", {{5, 5, "0,0,0"}, {35, 35, "255,255,255"}}},
      {"nothing paints after an invisible clip", "0 0 0 0 re W n 0 g 0 0 40 40 re f", {{20, 20, "255,255,255"}}},
      {"constant alpha", "/G gs 1 0 0 rg 0 0 40 40 re f", {{20, 20, "255,128,128"}}, "/ExtGState << /G << /ca 0.5 >> >>"},
      {"gray and CMYK", "0.5 g 0 0 20 40 re f 0 1 1 0 k 20 0 20 40 re f", {{5, 5, "128,128,128"}, {30, 5, "255,0,0"}}},
      {"Indexed", "/C cs 1 sc 0 0 40 40 re f", {{20, 20, "0,255,0"}},
       "/ColorSpace << /C [/Indexed /DeviceRGB 1 <FF000000FF00>] >>"},
      {"Separation to CMYK", "/S cs 1 sc 0 0 40 40 re f", {{20, 20, "0,255,255"}},
       "/ColorSpace << /S [/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /N 1 /C0 [0 0 0 0] "
       "/C1 [1 0 0 0] >>] >>"},
      {"form with matrix and BBox", "/F Do", {{5, 5, "0,0,255"}, {25, 25, "255,255,255"}}, "/XObject << /F 4 0 R >>",
       {stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Matrix [2 0 0 2 0 0]", "0 0 1 rg 0 0 20 20 re f")}},
      {"pattern colours paint nothing yet", "/Pattern cs /P scn 0 0 40 40 re f", {{20, 20, "255,255,255"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    paint(c.content, c.resources, c.extra);
    for (const Probe& p : c.probes) EXPECT_EQ(at(p.x, p.y), p.colour) << p.x << "," << p.y;
  }
}

TEST_F(PagePainterTest, EdgesAreAntiAliasedAndGrayTargetsTakeOneChannel) {
  // A square from x = 10.5: the column it starts in is half covered.
  paint("0 g 10.5 0 10 40 re f");
  EXPECT_EQ(at(10, 20), "127,127,127");
  EXPECT_EQ(at(11, 20), "0,0,0");
  EXPECT_EQ(at(20, 20), "127,127,127");

  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 4 4] /Contents 4 0 R >>");
  pdf.object(4, stream("", "1 0 0 rg 0 0 2 4 re f"));
  open(pdf.classic("/Root 1 0 R"));
  std::array<uint8_t, 16> gray;
  gray.fill(255);
  PageTarget target{gray.data(), 4, 4, 4, 1, {0, 0, 0}, true};
  drawPageContent(*m_store, m_store->pageDictionary(0), imaging::Matrix{1, 0, 0, -1, 0, 4}, target);
  EXPECT_EQ(int{gray[0]}, 77);  // the gray of pure red
  EXPECT_EQ(int{gray[3]}, 255);
}

}  // namespace
}  // namespace quorrin::pdf::render
