/*
 * Builds small PDF files in memory, opens them and checks how a page's annotations are listed,
 * read, edited, hit-tested, created and deleted. Most tests share one file through a fixture that
 * opens it and sets a manager over the document; values pass between test and annotation in uft
 * dictionaries keyed by property ids. Results are checked on two sides, the PDFAnnot objects that
 * the manager lists and the "Annots" array and entries in the document's store. The later tests go
 * through the document and the renderer, which find no annotations until annotationManager() has
 * attached a list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../test_io.h"
#include "../document/document_test_support.h"
#include "foundation/dict.h"
#include "foundation/string.h"
#include "foundation/vector.h"
#include "pdf/annotations/annotation_manager.h"
#include "pdf/annotations/pdf_annot.h"
#include "pdf/document/pdf_renderer.h"
#include "pdf/store/store.h"

namespace empdf::testing {
namespace {

using quorrin::pdf::store::Array;
using quorrin::pdf::store::Dictionary;

// An absent property gives "<absent>", so a comparison with "" passes only for a property that is
// present and empty.
std::string text(const uft::Value* value) {
  return value == nullptr ? "<absent>" : std::string(uft::String::data(*value), uft::String::length(*value));
}

// An absent vector gives an empty list, so a missing property shows up as a plain mismatch and not
// as a null dereference.
std::vector<float> numbers(const uft::Value* vector) {
  std::vector<float> out;
  if (vector == nullptr) return out;
  for (uint32_t i = 0; i < uft::Vector::length(*vector); ++i) out.push_back(uft::Vector::at(*vector, i)->asFloat());
  return out;
}

// The vector starts empty and grows by append, so {0, 0, 1} gives exactly three elements.
uft::Value floats(std::initializer_list<float> values) {
  uft::Value vector = uft::Vector::create(0, static_cast<uint32_t>(values.size()));
  for (float v : values) uft::Vector::append(vector, uft::Value::fromFloat(v));
  return vector;
}

// Page 0's annotations: a note (10) with a reply (11) and a reply to the
// reply (12), the note's popup (13), a link (14), a Subtype that is a
// string (15), an ink drawing without "P" (16), two highlights replying to
// each other (17, 18, with "RT" Group so that they are not simple replies).
std::string annotatedFile() {
  PdfBuilder file;
  file.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // Neither page object has a MediaBox, so both inherit this one of 612 by 792 units.
  file.object(2, "<< /Type /Pages /Kids [100 0 R 101 0 R] /Count 2 /MediaBox [0 0 612 792] >>");
  // Object 19 fixes the order of the list. With the popup 13, the link 14 and the string Subtype
  // 15 left out, indices 0 to 2 are the note and its replies, 3 is the ink and 4 and 5 are the
  // highlights; the tests use these numbers directly. The note's Rect names its corners in reverse
  // and its "M" has no digits, to exercise the reading of both.
  const std::pair<int, std::string> objects[] = {
      {10, "<< /Type /Annot /Subtype /Text /Rect [100 200 50 20] /P 100 0 R /Popup 13 0 R /C [1 0 0 0] "
            "/Contents (Note) /CreationDate (D:20230115083005+01'00') /M (D:YYYY) >>"},
       {11, "<< /Subtype /Text /Rect [50 20 100 200] /P 100 0 R /IRT 10 0 R /Contents (First reply) >>"},
       {12, "<< /Subtype /Text /Rect [50 20 100 200] /P 100 0 R /IRT 11 0 R /RT /R /Contents (Second) >>"},
       {13, "<< /Subtype /Popup /Rect [200 200 300 300] /P 100 0 R /Parent 10 0 R >>"},
       {14, "<< /Subtype /Link /Rect [0 0 10 10] /P 100 0 R >>"},
       {15, "<< /Subtype (Text) /Rect [0 0 10 10] /P 100 0 R >>"},
       {16, "<< /Subtype /Ink /Rect [400 400 500 500] /C [0.5] /InkList [[400 400 500 500] [1 2 3 4 5 6]] >>"},
       {17, "<< /Subtype /Highlight /Rect [300 600 400 620] /P 100 0 R /IRT 18 0 R /RT /Group >>"},
       {18, "<< /Subtype /Highlight /Rect [300 650 400 670] /P 100 0 R /IRT 17 0 R /RT /Group >>"},
       {19, "[10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R 18 0 R]"},
       {100, "<< /Type /Page /Parent 2 0 R /Annots 19 0 R >>"},
       {101, "<< /Type /Page /Parent 2 0 R >>"}};
  for (const auto& [number, body] : objects) file.object(number, body);
  return file.classic("/Root 1 0 R");
}

class AnnotationListTest : public ::testing::Test {
 protected:
  AnnotationListTest() : opened(annotatedFile()), manager(*opened.pdf()) {}
  // Read from the store at each call, so it shows the array after an edit. It also holds entries
  // that the manager does not list, such as the popup and the link.
  Array annots() { return opened.pdf()->store()->pages().pageDictionary(0).getArray("Annots"); }

  // Must stay declared before the manager, which is built on this document: members are
  // constructed in declaration order and destroyed in reverse, so the manager also goes first.
  OpenedDocument opened;
  PDFAnnotManager manager;
};

TEST_F(AnnotationListTest, ListsTheFourKindsAndReportsABadSubtype) {
  ASSERT_TRUE(opened.loaded());
  const std::vector<PDFAnnot*> listed = manager.annotationsOfPage(0);
  // Nine entries in the array, less the popup, the link and the annotation whose Subtype is a
  // string, leave six.
  ASSERT_EQ(listed.size(), 6u);
  const int32_t kinds[] = {kSubtypeText, kSubtypeText, kSubtypeText, kSubtypeInk, kSubtypeHighlight, kSubtypeHighlight};
  for (size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(listed[i]->getSubtye(), kinds[i]) << i;
  // Reported as an error, not a fatal one: the document still renders.
  bool reported = false;
  // The message counts whether it reached the client or shows up in listed(); the one at the
  // client must also begin with E_PDF.
  for (const std::string& error : opened.client->errors) reported |= error.find("E_PDF") == 0 && error.find("PDFAnnotFactory::newAnnot") != std::string::npos;
  for (const std::string& error : opened.listed()) reported |= error.find("PDFAnnotFactory::newAnnot") != std::string::npos;
  EXPECT_TRUE(reported);
  // Page 1 has no "Annots" entry at all, which must read as an empty list.
  EXPECT_TRUE(manager.annotationsOfPage(1).empty());
}

TEST_F(AnnotationListTest, PropertiesReadAsTheApplicationSeesThem) {
  const std::vector<PDFAnnot*> listed = manager.annotationsOfPage(0);
  uft::Value note = uft::Dict::create(8);
  // Asks for each id from 0 to 36 in turn. An id that the annotation has no value for adds
  // nothing, which lets the check on the ink list below expect null.
  for (int32_t id = 0; id <= 36; ++id) listed[0]->getProperty(note, id);
  const uft::Value* rect = findProperty(note, kPropRect);
  ASSERT_NE(rect, nullptr);
  // Rect [100 200 50 20] comes back with its corners in order: the smaller x and y, 50 and 20, are
  // x0 and y0.
  EXPECT_EQ(findProperty(*rect, kPropRectX0)->asFloat(), 50);
  EXPECT_EQ(findProperty(*rect, kPropRectY0)->asFloat(), 20);
  EXPECT_EQ(findProperty(*rect, kPropRectX1)->asFloat(), 100);
  EXPECT_EQ(findProperty(*rect, kPropRectY1)->asFloat(), 200);
  // CMYK [1 0 0 0] is cyan.
  EXPECT_EQ(numbers(findProperty(note, kPropColor)), (std::vector<float>{0, 1, 1}));
  EXPECT_EQ(text(findProperty(note, kPropContents)), "Note");
  // The note has no "T" entry, yet its title reads as an empty string and not as absent.
  EXPECT_EQ(text(findProperty(note, kPropTitle)), "");
  // The date is month, day and year without leading zeros; the time and the +01'00' offset are not
  // shown.
  EXPECT_EQ(text(findProperty(note, kPropCreationDate)), "1/15/2023");
  // D:YYYY cannot be read as a date, so the property is present but empty.
  EXPECT_EQ(text(findProperty(note, kPropModDate)), "");
  EXPECT_EQ(findProperty(note, kPropPage)->asInt(), 0);
  EXPECT_EQ(findProperty(note, kPropInkList), nullptr);

  uft::Value ink = uft::Dict::create(8);
  for (int32_t id = 0; id <= 36; ++id) listed[3]->getProperty(ink, id);
  // A "C" array with one component is a gray, spread over three equal RGB values.
  EXPECT_EQ(numbers(findProperty(ink, kPropColor)), (std::vector<float>{0.5f, 0.5f, 0.5f}));
  // The page comes from "P", which the ink lacks, so it reads as -1 although the annotation is
  // listed on page 0. The deletion test relies on the same case.
  EXPECT_EQ(findProperty(ink, kPropPage)->asInt(), -1);
  const uft::Value* strokes = findProperty(ink, kPropInkList);
  ASSERT_NE(strokes, nullptr);
  ASSERT_EQ(uft::Vector::length(*strokes), 2u);
  // A stroke is a flat run of x and y values, so these six numbers are three points.
  EXPECT_EQ(numbers(uft::Vector::at(*strokes, 1)), (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST_F(AnnotationListTest, EditsWriteTheEntriesAndColourRegeneratesTheAppearance) {
  PDFAnnot* ink = manager.annotationsOfPage(0)[3];
  uft::Value changes = uft::Dict::create(8);
  putProperty(changes, kPropColor, floats({0, 0, 1}));
  uft::Value strokes = uft::Vector::create(0, 2);
  // The strokes differ in length, two points and three, so the counts checked below would also
  // reveal swapped or merged strokes.
  uft::Vector::append(strokes, floats({1, 2, 3, 4}));
  uft::Vector::append(strokes, floats({5, 6, 7, 8, 9, 10}));
  putProperty(changes, kPropInkList, strokes);
  putProperty(changes, kPropModDate, uft::String::fromCString("2023-01-15T08:30:05Z"));
  // An integer where a string belongs: the edit must write nothing, which the null "T" below
  // confirms.
  putProperty(changes, kPropTitle, uft::Value::fromInt(7));
  // The dictionary is shared, but setProperty applies one id at a time, so the loop names each
  // property that was put in.
  for (int32_t id : {kPropColor, kPropInkList, kPropModDate, kPropTitle}) ink->setProperty(changes, id);
  Dictionary entries = ink->dictionary();
  EXPECT_EQ(entries.getArray("C").count(), 3u);
  EXPECT_EQ(entries.getArray("C").getNumber(2), 1.0f);
  Array list = entries.getArray("InkList");
  ASSERT_EQ(list.count(), 2u);
  EXPECT_EQ(Array(list.get(0)).count(), 4u);
  EXPECT_EQ(Array(list.get(1)).count(), 6u);
  // The ISO time is stored in PDF date form: the digits run together after D: and the Z for UTC
  // stays.
  EXPECT_EQ(entries.getString("M").stringBytes(), "D:20230115083005Z");
  EXPECT_TRUE(entries.get("T").isNull());
  // The file gives the ink no "AP", so a normal appearance found here must come from the edits
  // above.
  EXPECT_FALSE(entries.getDictionary("AP").get("N").isNull());
}

TEST_F(AnnotationListTest, HitsSkipSimpleRepliesAndCarryThem) {
  uft::Value hit = uft::Dict::create(8);
  // A point 7 page units left of the note at scale 2 hits (15 pixels).
  PDFAnnot* found = manager.hitTestPDFAnnots(43, 100, 2.0, 0, hit);
  // The note and both replies cover the same area, 50 20 to 100 200, and the replies come later in
  // the list, so they would lie on top if simple replies were not skipped.
  ASSERT_EQ(found, manager.annotationsOfPage(0)[0]);
  const uft::Value* replies = findProperty(hit, kPropReplies);
  ASSERT_NE(replies, nullptr);
  // Replies are keyed from 1, and the reply to the reply sits beside the first one at key 2, not
  // nested inside it.
  EXPECT_EQ(text(findProperty(*findProperty(*replies, 1), kPropContents)), "First reply");
  EXPECT_EQ(text(findProperty(*findProperty(*replies, 2), kPropContents)), "Second");
  uft::Value miss = uft::Dict::create(8);
  // 50 - 42.4 is 7.6 units, or 15.2 pixels at scale 2, just past the reach of 15; the hit above
  // was 7 units, or 14 pixels, away.
  EXPECT_EQ(manager.hitTestPDFAnnots(42.4, 100, 2.0, 0, miss), nullptr);
  // Highlights whose "IRT" entries form a cycle still answer a thread root.
  PDFAnnot* looped = manager.annotationsOfPage(0)[4];
  // Objects 17 and 18 name each other in "IRT", so a walk that stopped only at an annotation
  // without that entry would not end.
  EXPECT_NE(looped->getThreadRoot(), nullptr);
  // The point lies inside object 17 and 40 units below 18, so just one highlight is within reach.
  // It is hit itself, since its Group relation keeps it from being skipped as a reply.
  EXPECT_EQ(manager.hitTestPDFAnnots(350, 610, 1.0, 0, miss), looped);
}

// A highlight (10) under an ink drawing (11) listed after it, whose
// rectangle ends 10 units left of the highlight's, and a note (12) that
// overlaps the highlight's right end.
TEST(AnnotationHitTest, TheAnnotationHoldingThePointWinsOverANearerOneOnTop) {
  PdfBuilder file;
  file.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  file.object(2, "<< /Type /Pages /Kids [100 0 R] /Count 1 /MediaBox [0 0 612 792] >>");
  file.object(10, "<< /Subtype /Highlight /Rect [100 500 300 520] /P 100 0 R >>");
  file.object(11, "<< /Subtype /Ink /Rect [40 490 90 530] /P 100 0 R /InkList [[40 490 90 530]] >>");
  file.object(12, "<< /Subtype /Text /Rect [280 500 298 518] /P 100 0 R >>");
  file.object(19, "[10 0 R 11 0 R 12 0 R]");
  file.object(100, "<< /Type /Page /Parent 2 0 R /Annots 19 0 R >>");
  OpenedDocument opened(file.classic("/Root 1 0 R"));
  PDFAnnotManager manager(*opened.pdf());
  const std::vector<PDFAnnot*> listed = manager.annotationsOfPage(0);
  ASSERT_EQ(listed.size(), 3u);
  struct Case {
    double x, y;
    int expected;  // index in the list, -1 for none
  };
  // At scale 1 a pixel is a page unit, so the reach is 15 units. At (98, 510) the highlight is 2
  // units away and the ink 8; at (92, 510) it is the other way round. At (91, 535) the ink's
  // corner is 1 and 5 units off, while the highlight's is 9 and 15, about 17.5 in a straight line
  // and so out of reach.
  const Case cases[] = {
      {101, 510, 0},   // inside the highlight, 11 units from the ink
      {98, 510, 0},    // between them, in neither: the nearer one
      {92, 510, 1},    // nearer the ink
      {91, 535, 1},    // near the ink's corner only
      {290, 510, 2},   // in both the highlight and the note: the one on top
      {200, 540, -1},  // 20 units above the highlight
  };
  for (const Case& c : cases) {
    // A new dictionary for each case keeps what one hit fills in out of the next.
    uft::Value hit = uft::Dict::create(8);
    EXPECT_EQ(manager.hitTestPDFAnnots(c.x, c.y, 1.0, 0, hit), c.expected < 0 ? nullptr : listed[c.expected])
        << c.x << ", " << c.y;
  }
}

TEST_F(AnnotationListTest, DeletingTakesRepliesAndPopupsOutAndWorksWithoutAPage) {
  std::vector<PDFAnnot*> listed = manager.annotationsOfPage(0);
  PDFAnnot* reply = listed[1];
  manager.deletePDFAnnot(listed[0]);
  // The reply's object is still there for a caller that holds it.
  EXPECT_EQ(reply->getSubtye(), kSubtypeText);
  Array left = annots();
  // Deleting note 10 also removes its replies 11 and 12 and its popup 13, so nine entries become
  // five and the link 14 comes first.
  ASSERT_EQ(left.count(), 5u);
  EXPECT_EQ(left.get(0).heap()->number, 14);
  // The list is asked for again because the earlier vector is a copy that still has the deleted
  // entries. Of the five left, 14 and 15 are not listed, which leaves the ink at index 0 and the
  // two highlights.
  EXPECT_EQ(manager.annotationsOfPage(0).size(), 3u);
  // The ink without "P" leaves the "Annots" of the page it is listed on.
  manager.deletePDFAnnot(manager.annotationsOfPage(0)[0]);
  EXPECT_EQ(manager.annotationsOfPage(0).size(), 2u);
  // Only the ink has gone from the array this time: 14, 15, 17 and 18 remain.
  EXPECT_EQ(annots().count(), 4u);
}

TEST_F(AnnotationListTest, NewAnnotationsNeedAPageAndAKindWithAnObject) {
  uft::Value noPage = uft::Dict::create(2);
  EXPECT_EQ(manager.createPDFAnnot(noPage), nullptr);
  // The page in these requests exists, so a refusal is due to the kind alone.
  for (int32_t kind : {int32_t{kSubtypePopup}, -1, 5}) {
    uft::Value request = uft::Dict::create(2);
    putProperty(request, kPropPage, uft::Value::fromInt(1));
    putProperty(request, kPropSubtype, uft::Value::fromInt(kind));
    EXPECT_EQ(manager.createPDFAnnot(request), nullptr);
  }
  uft::Value outside = uft::Dict::create(2);
  // The file has two pages, so index 7 is out of range.
  putProperty(outside, kPropPage, uft::Value::fromInt(7));
  EXPECT_EQ(manager.createPDFAnnot(outside), nullptr);
  // A refused request must leave the page as it was, without even an empty "Annots" array.
  EXPECT_TRUE(opened.pdf()->store()->pages().pageDictionary(1).get("Annots").isNull());
  // Only a page is given. The kind then falls back to a text note, as the "IT" entry below shows.
  uft::Value note = uft::Dict::create(2);
  putProperty(note, kPropPage, uft::Value::fromInt(1));
  PDFAnnot* first = manager.createPDFAnnot(note);
  // The same request can be used again and makes a second annotation; the first call had to create
  // the page's array, this one adds to it.
  PDFAnnot* second = manager.createPDFAnnot(note);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(opened.pdf()->store()->pages().pageDictionary(1).getArray("Annots").count(), 2u);
  EXPECT_EQ(first->dictionary().getName("IT").nameText(), "Text");
  EXPECT_EQ(first->dictionary().getName("Name").nameText(), "Comment");
  // The two dates are compared with each other because the time of the call is not known to the
  // test.
  EXPECT_EQ(first->dictionary().getString("M").stringBytes(), first->dictionary().getString("CreationDate").stringBytes());
}

TEST(DocumentAnnotationsTest, TheDocumentForwardsToItsOneAttachedList) {
  OpenedDocument opened(simpleFile(1));
  ASSERT_TRUE(opened.loaded());
  uft::Value note = uft::Dict::create(2);
  putProperty(note, kPropPage, uft::Value::fromInt(0));
  // No list is attached yet, so the document has nothing to forward the request to.
  EXPECT_EQ(opened.document->createAnnotation(note), nullptr);
  PDFAnnotManager& manager = annotationManager(*opened.pdf());
  // A repeated call must return the same manager; a second one would not know the annotations made
  // through the first.
  EXPECT_EQ(&annotationManager(*opened.pdf()), &manager);
  dpdoc::Annotation* made = opened.document->createAnnotation(note);
  ASSERT_NE(made, nullptr);
  // The annotation that the document returns is the very object that the manager lists, not a
  // wrapper, so the pointers can be compared.
  EXPECT_EQ(manager.annotationsOfPage(0), std::vector<PDFAnnot*>{static_cast<PDFAnnot*>(made)});
  EXPECT_EQ(opened.pdf()->store()->pages().pageDictionary(0).getArray("Annots").count(), 1u);
  opened.document->deleteAnnotation(made);
  EXPECT_TRUE(manager.annotationsOfPage(0).empty());
  EXPECT_EQ(opened.pdf()->store()->pages().pageDictionary(0).getArray("Annots").count(), 0u);
}

#ifdef BOOKENGINE_CORPUS_DIR
// The document keeps its pages' folded text for the searches that follow;
// an annotation added to a page, or removed, changes its text, and the
// next search sees the change.
TEST(DocumentAnnotationsTest, ASearchAfterAnEditSeesTheChangedText) {
  OpenedDocument opened(testio::readFile(BOOKENGINE_CORPUS_DIR "/pdf/font-type1-pdflatex-4-pages.pdf"));
  ASSERT_TRUE(opened.loaded());
  (void)annotationManager(*opened.pdf());
  Held<dpdoc::Location> start(opened.document->getBeginning());
  Held<dpdoc::Location> end(opened.document->getEnd());
  // Searches between the two ends of the document and gives the page of the match, or -1 if there
  // is none.
  const auto hitPage = [&](const char* word) {
    dpdoc::Range found;
    if (!opened.document->findText(start.get(), end.get(), 0, dp::String(word), &found)) return -1;
    // The page is read before the release, since the two ends of a found range are the caller's to
    // release.
    const int page = static_cast<int>(found.beginning->getPagePosition());
    found.beginning->release();
    found.end->release();
    return page;
  };
  // These two searches run before the edit so that the document already keeps its pages' text;
  // without them the later ones could not show that an edit drops it.
  EXPECT_EQ(hitPage("quixotic"), -1);
  EXPECT_EQ(hitPage("Huardest"), 0);
  uft::Value rect = uft::Dict::create(4);
  putProperty(rect, kPropRectX0, uft::Value::fromFloat(100));
  putProperty(rect, kPropRectY0, uft::Value::fromFloat(100));
  putProperty(rect, kPropRectX1, uft::Value::fromFloat(400));
  putProperty(rect, kPropRectY1, uft::Value::fromFloat(150));
  uft::Value properties = uft::Dict::create(4);
  putProperty(properties, kPropSubtype, uft::Value::fromInt(kSubtypeFreeText));
  putProperty(properties, kPropPage, uft::Value::fromInt(2));
  putProperty(properties, kPropRect, rect);
  // Written with a capital while the search uses a small letter, so a match also depends on the
  // folding of case.
  putProperty(properties, kPropContents, uft::String::fromCString("Quixotic"));
  dpdoc::Annotation* made = opened.document->createAnnotation(properties);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(hitPage("quixotic"), 2);
  EXPECT_EQ(hitPage("Huardest"), 0);
  opened.document->deleteAnnotation(made);
  EXPECT_EQ(hitPage("quixotic"), -1);
  // An edit made while a search runs (here by the client, asked before
  // each page, before page 2's) drops the kept texts: the pages after it
  // are read anew.
  const size_t asked = opened.client->asked.size();
  // Null also marks that the edit is still to be made, so the callback creates the annotation just
  // once.
  made = nullptr;
  opened.client->whenAsked = [&] {
    // Three more questions than before means that the client is now being asked about page 2, with
    // pages 0 and 1 already behind the search.
    if (made == nullptr && opened.client->asked.size() == asked + 3)
      made = opened.document->createAnnotation(properties);
  };
  EXPECT_EQ(hitPage("quixotic"), 2);
  // The callback holds references to locals declared after the document, which are destroyed
  // before it, so it is taken off first.
  opened.client->whenAsked = nullptr;
  opened.document->deleteAnnotation(made);
}
#endif

TEST(DocumentAnnotationsTest, TheRendererHitTestsViewPointsThroughTheAttachedList) {
  OpenedDocument opened(annotatedFile());
  ASSERT_TRUE(opened.loaded());
  auto* renderer = static_cast<PDFRenderer*>(opened.document->createRenderer(nullptr));
  // Doubles the size and shifts x by -100, so a view point equals no page point and has to be
  // mapped back before the hit test.
  renderer->setNavigationMatrix(dpdoc::Matrix{2, 0, 0, 2, -100, 0});
  double x = 0, y = 0;
  // (450, 450) is the centre of the ink's rectangle. Taking the device point from the renderer
  // keeps the page's placement in the view out of the test.
  ASSERT_EQ(renderer->convertPointFromDocumentSpaceToDeviceSpace(450, 450, &x, &y), 1);
  uft::Value properties = uft::Dict::create(4);
  // No list attached: nothing to hit.
  EXPECT_EQ(renderer->hitTestForAnnotation(x, y, 0, properties), nullptr);
  PDFAnnotManager& manager = annotationManager(*opened.pdf());
  dpdoc::Annotation* hit = renderer->hitTestForAnnotation(x, y, 0, properties);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(static_cast<PDFAnnot*>(hit)->getSubtye(), kSubtypeInk);
  // The scale of 2 matches the matrix above, so the direct call and the renderer must find the
  // same object.
  EXPECT_EQ(hit, manager.hitTestPDFAnnots(450, 450, 2.0, 0, properties));
  // 300 device units are 150 page units at this scale, which moves the point to x 600, 100 past
  // the ink's right edge.
  EXPECT_EQ(renderer->hitTestForAnnotation(x + 300, y, 0, properties), nullptr);
  renderer->release();
}

}  // namespace
}  // namespace empdf::testing
