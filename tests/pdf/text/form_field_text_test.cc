// The values of form fields, which their widgets' appearances show: page
// text and paint read an appearance's fonts from the form's shared "DR"
// when the appearance has no resources of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../../test_pdf_file.h"
#include "../store/pdf_test_support.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/paint/annotation_painter.h"
#include "pdf/paint/paint_caches.h"
#include "pdf/paint/program_cache.h"
#include "pdf/text/page_text_consumer.h"
#include "standard_font_files.h"

namespace quorrin::pdf::text {
namespace {

// The page's size, in units and in pixels at 72 dpi.
constexpr int32_t kWidth = 300;
constexpr int32_t kHeight = 200;

bool hasTool(const std::string& name) { return !testio::commandOutput("command -v " + name).empty(); }

// The box of the pixels darker than half in a grey image `width` wide:
// x0, y0, x1, y1 (all 0 when there are none).
std::vector<size_t> inkBox(const std::vector<uint8_t>& pixels, size_t width) {
  std::vector<size_t> box = {SIZE_MAX, SIZE_MAX, 0, 0};
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (pixels[i] >= 128) continue;
    box = {std::min(box[0], i % width), std::min(box[1], i / width), std::max(box[2], i % width + 1),
           std::max(box[3], i / width + 1)};
  }
  return box[0] == SIZE_MAX ? std::vector<size_t>(4, 0) : box;
}

class FormFieldTextTest : public store::testing::StoreTestBase {
 protected:
  // A page whose only annotation (object 6) is `annotation` showing the
  // text field value "Alpha" through its appearance 7 (with `formEntries`)
  // in /F1; the catalog holds `acroForm`, object 8 is `extra`. Object 5 is
  // Helvetica.
  void load(const std::string& annotation, const std::string& formEntries, const std::string& acroForm,
            const std::string& extra) {
    store::testing::PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R " + acroForm + " >>");
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Annots [6 0 R] >>");
    pdf.object(4, testpdf::streamObject("", ""));
    pdf.object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    pdf.object(6, "<< /Type /Annot " + annotation +
                      " /FT /Tx /T (name) /V (Alpha) /Rect [50 100 200 120] /P 3 0 R /AP << /N 7 0 R >> >>");
    pdf.object(7, testpdf::streamObject("/Type /XObject /Subtype /Form /BBox [0 0 150 20] " + formEntries,
                                        "/Tx BMC BT /F1 12 Tf 0 g 2 6 Td (Alpha) Tj ET EMC"));
    pdf.object(8, extra.empty() ? "null" : extra);
    m_bytes = pdf.classic("/Root 1 0 R");
    open(m_bytes);
    m_file = testio::scratchPath("form_field.pdf");
    testio::writeFile(m_file, m_bytes);
  }

  std::string pageText() {
    FontCache fonts(context);
    render::ProgramCache programs(context);
    return extractPageLines(*m_store, m_store->pages().pageDictionary(0), fonts, programs).utf8();
  }

  // The page's annotations painted in grey at 72 dpi, y down.
  std::vector<uint8_t> paint() {
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth * kHeight), 255);
    const quorrin::imaging::PageTarget target{pixels.data(), kWidth, kWidth, kHeight, 1, {0, 0, 0}, true};
    const imaging::Matrix device{1, 0, 0, -1, 0, kHeight};
    render::PaintCaches caches(context);
    render::drawPageAnnotations(*m_store, m_store->pages().pageDictionary(0), device, device, target, caches);
    return pixels;
  }

  // The printable characters `command` (with "FILE" for the last page
  // built) writes.
  std::string peerText(std::string command) const {
    command.replace(command.find("FILE"), 4, "'" + m_file + "'");
    const std::string out = testio::commandOutput(command + " 2>/dev/null");
    std::string letters;
    for (const char c : out) {
      if (static_cast<unsigned char>(c) > ' ') letters += c;
    }
    return letters;
  }

  // The ink box of the grey page pdftoppm draws of the last page built at
  // 72 dpi (a PGM's header is three lines).
  std::vector<size_t> popplerInkBox() const {
    const std::string root = testio::scratchPath("form_field_poppler");
    testio::commandOutput("pdftoppm -r 72 -gray -singlefile '" + m_file + "' '" + root + "' 2>/dev/null");
    const std::string bytes = testio::readFile(root + ".pgm");
    size_t start = 0;
    for (int line = 0; line < 3; ++line) start = bytes.find('\n', start) + 1;
    return inkBox(std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end()), kWidth);
  }

  const testing::StandardFontFiles m_fonts;
  std::string m_bytes;
  std::string m_file;
};

// A widget's appearance shows its value in /F1 from its own resources or,
// lacking them or the font, from the form's DR (a free text's too): the same text and
// pixels either way. Without a usable DR nothing shows and the page has no
// text. pdftotext and pdftoppm read an appearance's own resources only (and
// mutool puts a default font in for any font it does not find), so the
// peers are compared where no DR is read: they give the same text and ink.
TEST_F(FormFieldTextTest, AppearanceFontsComeFromTheFormsSharedResources) {
  const std::string form = "<< /Fields [6 0 R] /DR << /Font << /F1 5 0 R >> >> /DA (/F1 12 Tf 0 g) >>";
  const std::string own = "/Resources << /Font << /F1 5 0 R >> >>";
  struct Case {
    const char* label;
    std::string annotation;
    std::string formEntries;
    std::string acroForm;
    std::string extra;
    bool shows;
    bool readsDR;
  };
  const Case cases[] = {
      {"own resources", "/Subtype /Widget", own, "/AcroForm " + form, "", true, false},
      {"fonts from DR", "/Subtype /Widget", "", "/AcroForm " + form, "", true, true},
      {"own resources without the font", "/Subtype /Widget", "/Resources << /ProcSet [/PDF /Text] >>",
       "/AcroForm " + form, "", true, true},
      {"AcroForm by reference", "/Subtype /Widget", "", "/AcroForm 8 0 R", form, true, true},
      {"a free text", "/Subtype /FreeText", "", "/AcroForm " + form, "", true, true},
      {"no AcroForm", "/Subtype /Widget", "", "", "", false, false},
      {"DR not a dictionary", "/Subtype /Widget", "", "/AcroForm << /DR 5 >>", "", false, false},
      {"AcroForm not a dictionary", "/Subtype /Widget", "", "/AcroForm [1]", "", false, false},
  };
  const bool poppler = hasTool("pdftotext") && hasTool("pdftoppm");
  std::vector<uint8_t> ownPixels;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    load(c.annotation, c.formEntries, c.acroForm, c.extra);
    const std::string text = pageText();
    EXPECT_EQ(text, c.shows ? "Alpha\n" : "");
    const std::vector<uint8_t> pixels = paint();
    if (ownPixels.empty()) ownPixels = pixels;
    const std::vector<size_t> box = inkBox(pixels, kWidth);
    if (c.shows) {
      // "Alpha" at 12 units from 52 on the field's baseline at 106.
      EXPECT_TRUE(box[0] >= 51 && box[2] <= 85 && box[1] >= 83 && box[3] <= 96) << box[0] << " " << box[3];
      EXPECT_TRUE(pixels == ownPixels) << "the glyphs of the appearance with its own resources";
    } else {
      EXPECT_EQ(box, std::vector<size_t>(4, 0));
    }
    if (!poppler || c.readsDR) continue;
    EXPECT_EQ(peerText("pdftotext -enc UTF-8 FILE -"), c.shows ? "Alpha" : "") << "pdftotext";
    const std::vector<size_t> peerBox = popplerInkBox();
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(static_cast<double>(peerBox[i]), static_cast<double>(box[i]), 1.0) << "pdftoppm edge " << i;
  }
}

}  // namespace
}  // namespace quorrin::pdf::text
