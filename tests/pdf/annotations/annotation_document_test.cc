// Annotations created through the annotation list, saved as an incremental
// update and read back by this engine and by independent tools: qpdf checks
// the file and prints the objects, pdftoppm and mutool render the pages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "../document/document_test_support.h"
#include "../paint/ppm_image.h"
#include "foundation/dict.h"
#include "foundation/string.h"
#include "foundation/vector.h"
#include "pdf/annotations/annotation_manager.h"
#include "pdf/annotations/pdf_annot.h"
#include "pdf/document/document_saver.h"
#include "pdf/paint/annotation_painter.h"
#include "pdf/paint/page_painter.h"
#include "pdf/paint/paint_caches.h"
#include "pdf/store/store.h"

namespace empdf::testing {
namespace {

using quorrin::pdf::store::Dictionary;
using quorrin::pdf::store::Reference;

// The vector is created with no elements and room for all the values, since append puts each one
// after the last; a length other than 0 would leave empty elements in front.
uft::Value floats(std::initializer_list<float> values) {
  uft::Value vector = uft::Vector::create(0, static_cast<uint32_t>(values.size()));
  for (float v : values) uft::Vector::append(vector, uft::Value::fromFloat(v));
  return vector;
}

// Page space in points with y upward, so (x0, y0) is the lower left corner and (x1, y1) the upper
// right.
uft::Value rectangle(float x0, float y0, float x1, float y1) {
  uft::Value rect = uft::Dict::create(4);
  putProperty(rect, kPropRectX0, uft::Value::fromFloat(x0));
  putProperty(rect, kPropRectY0, uft::Value::fromFloat(y0));
  putProperty(rect, kPropRectX1, uft::Value::fromFloat(x1));
  putProperty(rect, kPropRectY1, uft::Value::fromFloat(y1));
  return rect;
}

// A null colour leaves the property out altogether instead of storing a null, which is how a test
// asks for the default colour.
uft::Value request(int32_t kind, int32_t page, uft::Value rect, uft::Value colour) {
  uft::Value properties = uft::Dict::create(4);
  putProperty(properties, kPropSubtype, uft::Value::fromInt(kind));
  putProperty(properties, kPropPage, uft::Value::fromInt(page));
  putProperty(properties, kPropRect, rect);
  if (!colour.isNull()) putProperty(properties, kPropColor, colour);
  return properties;
}

// Built from the stored length, so the copy does not depend on a terminating zero.
std::string text(const uft::Value& value) { return std::string(uft::String::data(value), uft::String::length(value)); }

// The object number of the annotation's normal appearance.
int32_t normalAppearance(PDFAnnot& annot) {
  // The cast is unchecked: N has to be an indirect reference, not a direct object. An annotation
  // without N gives -1, which no object has as its number.
  return annot.dictionary().getDictionary("AP").findSlot("N") != nullptr
             ? reinterpret_cast<Reference*>(annot.dictionary().getDictionary("AP").findSlot("N")->value)->number
             : -1;
}

// The form a wrapping form paints under /name.
int32_t placedForm(quorrin::pdf::store::Store& store, int32_t form, const char* name) {
  // The form must have an XObject resource of that name, as the slot is read without a test for
  // null. Calls can be chained, the result of one being the wrapper of the next.
  Dictionary wrapper(store.resolveReference(Reference{form, 0}));
  return reinterpret_cast<Reference*>(wrapper.getDictionary("Resources").getDictionary("XObject").findSlot(name)->value)->number;
}

using Image = quorrin::pdf::testing::RgbImage;
using quorrin::pdf::testing::readPpm;

// The share of pixels of the page-space rectangle (72 dpi, page 792 high)
// for which `wanted` holds.
double shareIn(const Image& image, float x0, float y0, float x1, float y1,
               const std::function<bool(const uint8_t*)>& wanted) {
  // Image rows run down from page y 792, so y1 gives the first row. One pixel is left off at each
  // side to keep blended edges out: for x 110 to 290 and y 603 to 617 the loops visit columns 111
  // to 288 and rows 176 to 187.
  int hits = 0, total = 0;
  for (int y = static_cast<int>(792 - y1) + 1; y < static_cast<int>(792 - y0) - 1; ++y) {
    for (int x = static_cast<int>(x0) + 1; x < static_cast<int>(x1) - 1; ++x) {
      ++total;
      hits += wanted(image.at(x, y)) ? 1 : 0;
    }
  }
  // A rectangle too small to hold a pixel counts as 0, so the lower bounds the tests set fail on
  // it instead of dividing by zero.
  return total == 0 ? 0 : static_cast<double>(hits) / total;
}

bool yellow(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] < 80; }
// Red and green may reach 159 because a thin line is blended with the white page: pure blue at
// half cover is about (128, 128, 255) and still counts.
bool blue(const uint8_t* p) { return p[2] > 200 && p[0] < 160 && p[1] < 160; }
bool red(const uint8_t* p) { return p[0] > 150 && p[1] < 100 && p[2] < 100; }
bool dark(const uint8_t* p) { return p[0] < 128 && p[1] < 128 && p[2] < 128; }

// This engine's rendering of page 0 at 72 dpi with its annotations.
Image paintFirstPage(quorrin::pdf::store::Store& store) {
  using namespace quorrin::pdf::render;
  // The image starts white because the painters draw only what the page has; untouched pixels must
  // equal the paper of the other renderers.
  Image image{612, 792, std::vector<uint8_t>(612u * 792u * 3u, 255)};
  quorrin::imaging::PageTarget target{image.rgb.data(), 612 * 3, 612, 792, 3, {0, 1, 2}, false};
  // Turns the page upside down into image rows: (x, y) goes to (x, 792 - y), so the top edge of
  // the page lands on row 0.
  const quorrin::imaging::Matrix device{1, 0, 0, -1, 0, 792};
  PaintCaches caches(store.context());
  const Dictionary page = store.pages().pageDictionary(0);
  // The content goes first, as annotations lie over the page; both calls share one set of caches.
  drawPageContent(store, page, device, target, &caches);
  drawPageAnnotations(store, page, device, device, target, caches);
  return image;
}

// Gives each test a temporary folder of its own, so that saved files and rendered pages of
// different tests cannot mix.
class AnnotationDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the X
    // characters.
    char folder[] = "/tmp/pdf_annotationsXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // Set only once the folder exists. TearDown runs even after a failed SetUp, and then rm gets
    // no operand and removes nothing.
    m_folder = folder;
  }
  void TearDown() override {
    // Setting BOOKENGINE_KEEP_PAGES to any value, even an empty one, keeps the folder for a look
    // at the pages.
    if (std::getenv("BOOKENGINE_KEEP_PAGES") == nullptr) std::system(("rm -rf " + m_folder).c_str());
  }
  std::string path(const std::string& name) const { return m_folder + "/" + name; }
  std::string m_folder;
};

// A highlight or ink made without a colour gets one and an appearance in
// it, which other readers need to show it as this engine does.
TEST_F(AnnotationDocumentTest, NewAnnotationsWithoutAColourGetTheDefault) {
  OpenedDocument opened(simpleFile(1));
  ASSERT_TRUE(opened.loaded());
  PDFAnnotManager manager(*opened.pdf());
  uft::Value highlightRequest = request(kSubtypeHighlight, 0, rectangle(100, 600, 300, 620), uft::Value());
  // The corners go in rows, not around the box: upper left, upper right, lower left, lower right.
  putProperty(highlightRequest, kPropQuadPoints, floats({100, 620, 300, 620, 100, 600, 300, 600}));
  uft::Value inkRequest = request(kSubtypeInk, 0, rectangle(100, 400, 300, 500), uft::Value());
  uft::Value strokes = uft::Vector::create(0, 1);
  // The ink list holds one vector per stroke, each a flat run of x and y; this stroke has two
  // points.
  uft::Vector::append(strokes, floats({100, 450, 300, 450}));
  putProperty(inkRequest, kPropInkList, strokes);
  // Yellow is expected for the highlight and black for the ink, as three components each, so a
  // one-component gray black would fail.
  const struct {
    uft::Value request;
    std::vector<float> colour;
  } kCases[] = {{highlightRequest, {1, 1, 0}}, {inkRequest, {0, 0, 0}}};
  for (const auto& c : kCases) {
    PDFAnnot* made = manager.createPDFAnnot(c.request);
    ASSERT_NE(made, nullptr);
    SCOPED_TRACE(made->getSubtye());
    EXPECT_EQ(made->dictionary().getArray("C").numbers(), c.colour);
    EXPECT_GT(normalAppearance(*made), 0);
  }
}

TEST_F(AnnotationDocumentTest, CreatedAnnotationsSaveIncrementallyAndOtherReadersShowThem) {
  OpenedDocument opened(simpleFile(2));
  ASSERT_TRUE(opened.loaded());
  quorrin::pdf::store::Store& store = *opened.pdf()->store();
  PDFAnnotManager manager(*opened.pdf());

  PDFAnnot* note = manager.createPDFAnnot(request(kSubtypeText, 0, rectangle(50, 700, 68, 718), floats({1, 0, 0})));
  uft::Value highlightRequest = request(kSubtypeHighlight, 0, rectangle(100, 600, 300, 620), floats({1, 1, 0}));
  putProperty(highlightRequest, kPropQuadPoints, floats({100, 620, 300, 620, 100, 600, 300, 600}));
  PDFAnnot* highlight = manager.createPDFAnnot(highlightRequest);
  uft::Value inkRequest = request(kSubtypeInk, 0, rectangle(100, 400, 300, 500), floats({0, 0, 1}));
  uft::Value strokes = uft::Vector::create(0, 1);
  uft::Vector::append(strokes, floats({100, 450, 300, 450}));
  putProperty(inkRequest, kPropInkList, strokes);
  PDFAnnot* ink = manager.createPDFAnnot(inkRequest);
  uft::Value freeRequest = request(kSubtypeFreeText, 0, rectangle(100, 200, 300, 250), uft::Value());
  // The literal is split before the "e" because a hex escape takes every hex digit that follows
  // and would read \x9fe. The last character, U+6CE8, has no PDFDocEncoding code, which forces the
  // whole string into UTF-16.
  putProperty(freeRequest, kPropContents, uft::String::fromCString("Gr\xc3\xbc\xc3\x9f" "e \xe6\xb3\xa8"));
  PDFAnnot* freeText = manager.createPDFAnnot(freeRequest);
  ASSERT_TRUE(note && highlight && ink && freeText);
  // A kind without an object adds nothing to the page.
  EXPECT_EQ(manager.createPDFAnnot(request(kSubtypePopup, 0, rectangle(0, 0, 1, 1), uft::Value())), nullptr);
  EXPECT_EQ(manager.annotationsOfPage(0).size(), 4u);
  EXPECT_EQ(store.pages().pageDictionary(0).getArray("Annots").count(), 4u);

  // The appearance streams, byte for byte.
  const int32_t noteForm = normalAppearance(*note);
  const int32_t highlightOuter = normalAppearance(*highlight);
  // The highlight's appearance is nested: the outer form sets the graphics state and paints
  // MWFOForm, that one paints Form, and only the innermost holds the path.
  const int32_t highlightMiddle = placedForm(store, highlightOuter, "MWFOForm");
  const int32_t highlightDrawn = placedForm(store, highlightMiddle, "Form");
  const int32_t inkForm = normalAppearance(*ink);

  const std::string saved = path("annotated.pdf");
  saveDocumentCopyToPath(store, saved);
  // qpdf exits with 3 for mere warnings, so asking for 0 rejects these as well as errors.
  ASSERT_EQ(testio::runCommand("qpdf --check '" + saved + "' >/dev/null 2>&1").status, 0);
  auto streamOf = [&](int32_t number) {
    // Prints the stream after its filters are undone, so the comparisons hold whether or not the
    // saver compresses.
    return testio::commandOutput("qpdf --show-object=" + std::to_string(number) + " --filtered-stream-data '" + saved +
                                 "' 2>/dev/null");
  };
  EXPECT_EQ(streamOf(highlightOuter), "/R0 gs\n/MWFOForm Do\n");
  EXPECT_EQ(streamOf(highlightMiddle), "/Form Do\n");
  const std::string drawn = streamOf(highlightDrawn);
  const std::string start = "1 1 0 rg\n1.25 w\n100 600 m\n";
  EXPECT_EQ(drawn.substr(0, start.size()), start) << drawn;
  EXPECT_NE(drawn.find("\n300 620 l\n"), std::string::npos) << drawn;
  EXPECT_EQ(drawn.substr(drawn.size() - 2), "f\n");
  // The straight stroke is written as a curve with its control points at the thirds: 100 + 200 / 3
  // = 166.667 and 100 + 400 / 3 = 233.333.
  EXPECT_EQ(streamOf(inkForm), "0 0 1 RG\n100 450 m\n166.667 450 233.333 450 300 450 c\nS\n");
  const std::string icon = streamOf(noteForm);
  EXPECT_EQ(icon.size(), 916u - 4u + 2u * 8u);
  // The first "0 G " must be the one followed by the requested red as fill colour.
  EXPECT_EQ(icon.find("0 G 1 0 0 rg 0 i 0.60 w"), icon.find("0 G "));
  // The dictionaries as qpdf reads them.
  const std::string annotation = testio::commandOutput(
      "qpdf --show-object=" + std::to_string(highlight->dictionary().heap()->number) + " '" + saved + "'");
  EXPECT_NE(annotation.find("/Subtype /Highlight"), std::string::npos) << annotation;
  EXPECT_NE(annotation.find("/QuadPoints [ 100.0 620.0 300.0 620.0 100.0 600.0 300.0 600.0 ]"), std::string::npos) << annotation;
  const std::string freeDict = testio::commandOutput(
      "qpdf --show-object=" + std::to_string(freeText->dictionary().heap()->number) + " '" + saved + "'");
  // Text outside PDFDocEncoding is written as UTF-16BE with its byte order mark.
  EXPECT_NE(freeDict.find("/Contents <feff0047007200fc00df006500206ce8>"), std::string::npos) << freeDict;

  // Rendered by both oracles and by this engine.
  const testio::CommandResult poppler =
      testio::runCommand("pdftoppm -r 72 -f 1 -l 1 '" + saved + "' '" + path("poppler") + "' 2>&1");
  // The command joins stderr to its output, so the comparison below also catches messages printed
  // by a run that exits with 0.
  ASSERT_EQ(poppler.status, 0);
  // Every appearance is one poppler accepts (an empty one has a unit box).
  EXPECT_EQ(poppler.output, "");
  ASSERT_EQ(testio::runCommand("mutool draw -q -r 72 -o '" + path("mupdf.ppm") + "' '" + saved + "' 1 2>/dev/null").status, 0);
  // pdftoppm adds the page number to the prefix it is given, with one digit for a file of two
  // pages.
  Image popplerImage = readPpm(path("poppler-1.ppm"));
  Image mupdf = readPpm(path("mupdf.ppm"));
  // Painted from the store still in memory, not from the saved file, so this also compares the
  // live annotations with what was written.
  Image ours = paintFirstPage(store);
  for (const Image* image : {&popplerImage, &mupdf, &ours}) {
    ASSERT_EQ(image->width, 612);
    EXPECT_GT(shareIn(*image, 110, 603, 290, 617, yellow), 0.95);
    // Four rows are sampled, 340 to 343, and a line one point wide at y 450 touches only the
    // middle two, so even a perfect line gives about half.
    EXPECT_GT(shareIn(*image, 150, 447, 250, 453, blue), 0.25);
    // The rectangle is one wider on each side than the note's, which cancels the inset of shareIn:
    // exactly the 18 × 18 pixels of the icon are counted.
    EXPECT_GT(shareIn(*image, 49, 699, 69, 719, red), 0.25);
    // The free text's black border.
    EXPECT_GT(shareIn(*image, 98, 205, 102, 245, dark), 0.4);
  }
  // Its first line ("Grüße ?"), set in the standard face the file names.
  for (const Image* image : {&popplerImage, &mupdf}) EXPECT_GT(shareIn(*image, 102, 237, 140, 247, dark), 0.15);
  // Elsewhere the engine and mutool agree pixel for pixel, within 40 levels
  // (the typed text is set in different faces).
  int agreeing = 0;
  for (size_t i = 0; i < ours.rgb.size(); i += 3) {
    const size_t x = (i / 3) % 612, y = 792 - (i / 3) / 612;
    if (x >= 100 && x <= 300 && y >= 200 && y <= 250) {
      // Pixels of the free text box count as agreeing, so the share below is still taken over the
      // whole page.
      ++agreeing;
      continue;
    }
    bool close = true;
    for (int c = 0; c < 3; ++c) close &= std::abs(int(ours.rgb[i + c]) - int(mupdf.rgb[i + c])) <= 40;
    agreeing += close ? 1 : 0;
  }
  // Of the 484704 pixels at most 484 may differ.
  EXPECT_GT(agreeing / double(612 * 792), 0.999);

  // Read back by this engine: the same kinds and properties.
  OpenedDocument reopened(testio::readFile(saved));
  ASSERT_TRUE(reopened.loaded());
  PDFAnnotManager again(*reopened.pdf());
  std::vector<PDFAnnot*> listed = again.annotationsOfPage(0);
  ASSERT_EQ(listed.size(), 4u);
  const int32_t kinds[] = {kSubtypeText, kSubtypeHighlight, kSubtypeInk, kSubtypeFreeText};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(listed[i]->getSubtye(), kinds[i]);
  uft::Value properties = uft::Dict::create(4);
  listed[3]->getProperty(properties, kPropContents);
  EXPECT_EQ(text(*findProperty(properties, kPropContents)), "Gr\xc3\xbc\xc3\x9f" "e \xe6\xb3\xa8");
  uft::Value hit = uft::Dict::create(4);
  EXPECT_EQ(again.hitTestPDFAnnots(200, 610, 1.0, 0, hit), listed[1]);
  EXPECT_EQ(again.hitTestPDFAnnots(500, 100, 1.0, 0, hit), nullptr);
}

// qpdf's view of the object numbers in page 0's "Annots" of a saved file.
std::string savedAnnots(const std::string& file) {
  // Annots may be an array or a reference to one, which qpdf's JSON gives as a string and the
  // script follows. Each entry such as "10 0 R" is cut to "10". A page with no annotations still
  // prints the line end, so its result is "\n", not an empty string.
  return testio::commandOutput("/usr/bin/python3 -c \"import json,subprocess,sys; d=json.loads(subprocess.run(['qpdf','--json','" + file +
                               "'],capture_output=True).stdout); o=d['qpdf'][1]; p=o['obj:'+d['pages'][0]['object']]['value']; "
                               "a=p.get('/Annots',[]); a=o['obj:'+a]['value'] if isinstance(a,str) else a; print(' '.join(x.split()[0] for x in a))\"");
}

TEST_F(AnnotationDocumentTest, DeletedAnnotationsLeaveTheSavedFiles) {
  OpenedDocument opened(simpleFile(1, "", "", {{10, "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /P 100 0 R >>"}, {11, "[10 0 R]"}}));
  ASSERT_TRUE(opened.loaded());
  quorrin::pdf::store::Store& store = *opened.pdf()->store();
  // The page gets its list by reference, so adding and deleting have to work on an array that is
  // an object of its own.
  store.pages().pageDictionary(0).setReference("Annots", {11, 0});
  const std::string first = path("first.pdf");
  saveDocumentCopyToPath(store, first);
  EXPECT_EQ(savedAnnots(first), "10\n");
  PDFAnnotManager manager(*opened.pdf());
  PDFAnnot* made = manager.createPDFAnnot(request(kSubtypeText, 0, rectangle(50, 50, 70, 70), uft::Value()));
  ASSERT_NE(made, nullptr);
  const std::string middle = path("middle.pdf");
  saveDocumentCopyToPath(store, middle);
  // Read while the annotation exists; the number is still needed after the deletion, when made
  // must no longer be used.
  const int32_t number = made->dictionary().heap()->number;
  EXPECT_EQ(savedAnnots(middle), "10 " + std::to_string(number) + "\n");
  // Entry 0 is object 10, which came with the file; the created annotation follows it, as the
  // middle copy shows. So both kinds of deletion are covered.
  manager.deletePDFAnnot(manager.annotationsOfPage(0)[0]);
  manager.deletePDFAnnot(made);
  const std::string second = path("second.pdf");
  saveDocumentCopyToPath(store, second);
  EXPECT_EQ(testio::runCommand("qpdf --check '" + second + "' >/dev/null 2>&1").status, 0);
  EXPECT_EQ(savedAnnots(second), "\n");
  // The annotation made and deleted between the saves, and its appearance,
  // are not written at all.
  for (const int32_t object : {number, number + 1}) {
    // qpdf prints null for an object the file does not have. The next number is the appearance's,
    // which relies on it being allocated right after the annotation.
    EXPECT_EQ(testio::commandOutput("qpdf --show-object=" + std::to_string(object) + " '" + second + "' 2>/dev/null"),
              "null\n");
  }
  OpenedDocument reopened(testio::readFile(second));
  ASSERT_TRUE(reopened.loaded());
  EXPECT_TRUE(PDFAnnotManager(*reopened.pdf()).annotationsOfPage(0).empty());
}

}  // namespace
}  // namespace empdf::testing
