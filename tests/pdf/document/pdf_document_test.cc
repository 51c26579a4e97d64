/*
 * Opens small generated files as PDF documents and checks what the document interface answers
 * about them: page counts and positions, metadata, reading direction and lifetime. Setting the URL
 * starts the load through the client, and the queries follow once it has finished. Problems are
 * reported in two places, as messages to the client or as entries in the document's error list,
 * and the tests pin both the place and the exact text. Queries that meet damage answer an empty
 * value such as 0 or null, so the reports are what tells damage from absence.
 */
#include "pdf/document/pdf_document.h"

#include <gtest/gtest.h>

#include "document_test_support.h"
#include "pdf/document/document_metadata.h"
#include "pdf/document/pdf_document_provider.h"
#include "platform/document_provider_registry.h"
#include "platform/error_list.h"

namespace empdf::testing {
namespace {

constexpr char kURL[] = "file:///test/doc.pdf";

TEST(PDFDocumentTest, OpensAFileAndAnswersItsPageCount) {
  OpenedDocument opened(simpleFile(3));
  ASSERT_TRUE(opened.loaded());
  EXPECT_EQ(opened.document->getPageCount(), 3.0);
  // A file without encryption must open without the client being asked for a password.
  EXPECT_EQ(opened.client->passwordRequests, 0);
  EXPECT_TRUE(opened.client->errors.empty());
  EXPECT_TRUE(opened.listed().empty());
}

TEST(PDFDocumentTest, ProviderAnswersExactlyTheMimeType) {
  registerPDFDocumentProvider();
  registerPDFDocumentProvider();  // a second registration changes nothing
  struct Case {
    const char* type;
    bool made;
  };
  // The type is compared whole and with case: no parameters are stripped, no prefix is accepted,
  // and null makes no document.
  const Case cases[] = {
      {"application/pdf", true},
      {"APPLICATION/PDF", false},
      {"application/pdf; charset=binary", false},
      {"application/pd", false},
      {nullptr, false},
  };
  RecordingClient client(simpleFile(1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type ? c.type : "null");
    dpdoc::Document* document = dpdoc::createDocument(&client, dp::String(c.type));
    EXPECT_EQ(document != nullptr, c.made);
    // createDocument hands its caller a reference, which has to be given back here.
    if (document != nullptr) document->release();
  }
}

// Files that do not open, and what the client hears.
TEST(PDFDocumentTest, FailedOpensReportTheirCause) {
  struct Case {
    const char* name;
    std::string bytes;
    bool serves;
    std::string clientError;  // the one message sent to the client, or empty
    std::string listed;       // the one error list entry, or empty
  };
  PdfBuilder unknownHandler;
  unknownHandler.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  unknownHandler.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  unknownHandler.object(3, "<< /Filter /FooSecurity /V 1 /R 2 /O (x) /U (y) /P -4 >>");
  // Each cause is reported in one place only: the first three rows reach the client, the unknown
  // handler goes to the error list. The 2000 spaces get past the check for an empty stream and
  // fail later, when the content is read.
  const Case cases[] = {
      {"no stream", simpleFile(1), false, "E_EMBED_CANNOT_OPEN file:///test/doc.pdf empdf::PDFDocument::setURL", ""},
      {"empty stream", "", true,
       "E_EMBED_EMPTY_STREAM file:///test/doc.pdf empdf::PDFStreamReceiver::totalLengthReady", ""},
      {"no header", std::string(2000, ' '), true,
       "F_PDF_ZR_INTERNAL_EXCEPTION file:///test/doc.pdf PDFStreamReceiver::totalLengthReady quorrin_runtime 7", ""},
      {"unknown security handler", unknownHandler.classic("/Root 1 0 R /Encrypt 3 0 R /ID [(a) (a)]"), true, "",
       "E_PDF_UNKNOWN_SECURITY_HANDLER file:///test/doc.pdf FooSecurity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new client for each case starts with empty records. It is declared before the document, so
    // it is destroyed after the document that was given its raw pointer.
    auto client = std::make_unique<RecordingClient>(c.bytes);
    // This must be set before setURL, because the load has already ended when setURL returns.
    client->serves = c.serves;
    DocumentPtr document(new PDFDocument(client.get(), quorrin::defaultAppContext()));
    document->setURL(dp::String(kURL));
    // Failure is the only state the client may hear, and it hears it once.
    EXPECT_EQ(client->states, std::vector<int>{dpdoc::kLoadingFailed});
    EXPECT_EQ(client->errors, c.clientError.empty() ? std::vector<std::string>{}
                                                    : std::vector<std::string>{c.clientError});
    dp::ErrorList* list = document->getErrorList();
    EXPECT_EQ(list->count(), c.listed.empty() ? 0u : 1u);
    if (!c.listed.empty()) {
      EXPECT_EQ(textOf(list->item(0)), c.listed);
    }
    list->release();
    // A document that did not open answers its empty values quietly.
    EXPECT_EQ(document->getPageCount(), 0.0);
    EXPECT_EQ(document->getBeginning(), nullptr);
    EXPECT_EQ(document->getTOCRoot(), nullptr);
    // textOf writes a null string as "<null>", which keeps it apart from an empty label.
    EXPECT_EQ(textOf(document->getPageName(0)), "<null>");
  }
}

TEST(PDFDocumentTest, SecondURLIsAnInternalError) {
  OpenedDocument opened(simpleFile(2));
  opened.document->setURL(dp::String("file:///test/other.pdf"));
  // The message names the first URL, and the page count below still comes from the first file.
  EXPECT_EQ(opened.client->errors,
            std::vector<std::string>{"E_PDF_INTERNAL_ERROR  file:///test/doc.pdf PDFDocument::setURL"});
  EXPECT_EQ(opened.document->getPageCount(), 2.0);
}

TEST(PDFDocumentTest, DocumentLivesUntilItsLastHolderGoes) {
  // The outline has one item, whose destination, object 101, is the second page; the position 1.0
  // expected below rests on that.
  auto client = std::make_unique<RecordingClient>(
      simpleFile(2, "/Outlines 3 0 R", "", {{3, "<< /First 4 0 R >>"}, {4, "<< /Title (A) /Dest [101 0 R /Fit] >>"}}));
  // A raw pointer, since the test gives up its own reference by hand halfway through. From then on
  // the document lives only through the objects it handed out, and the client, declared first,
  // outlives them all.
  auto* document = new PDFDocument(client.get(), quorrin::defaultAppContext());
  document->setURL(dp::String(kURL));
  Held<dpdoc::Location> location(document->getBeginning());
  Held<dpdoc::TOCItem> root(document->getTOCRoot());
  Held<dpdoc::Renderer> renderer(document->createRenderer(nullptr));
  ASSERT_TRUE(location && root && renderer);
  document->release();
  // Everything handed out still works against the released document.
  Held<dpdoc::TOCItem> child(root->getChild(0));
  ASSERT_TRUE(child);
  EXPECT_EQ(textOf(child->getTitle()), "A");
  Held<dpdoc::Location> target(child->getLocation());
  ASSERT_TRUE(target);
  EXPECT_EQ(target->getPagePosition(), 1.0);
  EXPECT_EQ(location->compare(target.get()), -1);
  // With two pages there is one step forward and then none.
  EXPECT_TRUE(renderer->nextScreen());
  EXPECT_FALSE(renderer->nextScreen());
}

TEST(PDFDocumentTest, PagePositionsOutsideTheDocumentWarnAndClamp) {
  OpenedDocument opened(simpleFile(3));
  struct Case {
    double position;
    double page;
    const char* warning;
  };
  // Positions are cut toward zero before they are judged, so -0.5 is page 0 without a warning.
  // Pages count from zero, so 3 is already beyond a document of three pages. 1e300 is limited to
  // the largest 32-bit integer first, which is the number the warning shows.
  const Case cases[] = {
      {-0.5, 0, nullptr},
      {1.9, 1, nullptr},
      {-1, 0, "W_PDF_POSITION_INVALID file:///test/doc.pdf Negative position, -1"},
      {3, 2, "W_PDF_POSITION_INVALID file:///test/doc.pdf Position beyond end of document, 3, document length 3"},
      {1e300, 2,
       "W_PDF_POSITION_INVALID file:///test/doc.pdf Position beyond end of document, 2147483647, document length 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    // One document serves all cases, so messages from the previous one must be cleared.
    opened.client->errors.clear();
    Held<dpdoc::Location> location(opened.document->getLocationFromPagePosition(c.position));
    ASSERT_TRUE(location);
    // The end of the document lies at the end of its last page's text.
    EXPECT_EQ(static_cast<int>(location->getPagePosition()), c.page);
    EXPECT_EQ(opened.client->errors, c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
  }
}

TEST(PDFDocumentTest, DamagedPageTreeCountsNoPagesAndSaysSo) {
  PdfBuilder file;
  file.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  file.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  OpenedDocument opened(file.classic("/Root 1 0 R"));
  ASSERT_TRUE(opened.loaded());
  EXPECT_EQ(opened.document->getPageCount(), 0.0);
  // The list is compared before getEnd is called, so it holds only what the page count reported.
  // The file itself opens; the damage shows when its pages are counted.
  EXPECT_EQ(opened.listed(), std::vector<std::string>{"E_PDF_ZR_DOC_EXCEPTION file:///test/doc.pdf "
                                                      "PDFDocument::getIntPageCount quorrin_runtime 2"});
  EXPECT_EQ(opened.document->getEnd(), nullptr);
}

TEST(PDFDocumentTest, PageTreeLoopIsBrokenAndListedOnce) {
  PdfBuilder file;
  file.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // The first kid is the tree's own root and /Count claims the largest 32-bit integer. The
  // expected count of 1 comes from the pages actually reached, not from /Count.
  file.object(2, "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2147483647 >>");
  file.object(3, "<< /Type /Page /Parent 2 0 R >>");
  OpenedDocument opened(file.classic("/Root 1 0 R"));
  ASSERT_TRUE(opened.loaded());
  EXPECT_EQ(opened.document->getPageCount(), 1.0);
  // Asking again must not add a second entry to the list.
  EXPECT_EQ(opened.document->getPageCount(), 1.0);
  EXPECT_EQ(opened.listed(), std::vector<std::string>{"W_PDF_PAGE_TREE_DAMAGED file:///test/doc.pdf "
                                                      "1 kids skipped (loops, repeats or no pages)"});
}

// Metadata names of the document model and the reading direction.
TEST(PDFDocumentTest, MetadataComesFromInfoAndViewerPreferences) {
  // The title is UTF-16 with its byte order mark: 0048 0069 is "Hi". In the author, \351 ends
  // after three octal digits, so the e that follows is a letter of its own. The expected value is
  // split into two literals because a hexadecimal escape would take that e as another digit.
  const std::string info =
      "<< /Title <FEFF00480069> /Author (Ren\351e) /CreationDate (D:20240102030405Z) /Subject 7 "
      "/Keywords (pdf, text) /ModDate (D:20240203040506+01'30') /Producer (Typesetter 2) /Creator (Writer) >>";
  OpenedDocument opened(simpleFile(1, "/ViewerPreferences << /Direction /R2L >>", "/Info 3 0 R", {{3, info}}));
  struct Case {
    const char* name;
    int index;
    const char* value;
  };
  // DC.subject is read from /Keywords, and /Subject serves DC.description. Each name here has one
  // value, so index 1 answers null, and a raw key of the Info dictionary such as Title is not a
  // metadata name.
  const Case cases[] = {
      {"DC.title", 0, "Hi"},
      {"DC.title", 1, "<null>"},
      {"DC.creator", 0,
       "Ren\xC3\xA9"
       "e"},
      {"DC.date", 0, "2024-01-02T03:04:05Z"},
      {"dcterms:modified", 0, "2024-02-03T04:05:06+01:30"},
      {"DC.subject", 0, "pdf, text"},
      {"DC.description", 0, "<null>"},  // Subject is no text here
      {"pdf:Producer", 0, "Typesetter 2"},
      {"xmp:CreatorTool", 0, "Writer"},
      {"page-progression-direction", 0, "R2L"},
      {"DC.language", 0, "<null>"},
      {"Title", 0, "<null>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index));
    EXPECT_EQ(textOf(opened.document->getMetadata(dp::String(c.name), c.index)), c.value);
  }
  EXPECT_EQ(opened.pdf()->getInfoOrEncryptionDictMetadata("Subject"), std::nullopt);  // not text
  EXPECT_EQ(opened.document->getPageProgressionDirection(), 2);
}

TEST(PDFDocumentTest, DatesReadInTheFormOfReflowDocuments) {
  struct Case {
    const char* pdf;
    const char* iso;
  };
  // An hour without minutes is dropped: 2024020304 gives only the date. A zone without minutes
  // gets ":00", and the D: prefix may be missing. Text that does not fit the form comes back
  // whole, prefix included, as with "D:20240203x".
  const Case cases[] = {
      {"D:2024", "2024"},
      {"D:202402", "2024-02"},
      {"D:20240203", "2024-02-03"},
      {"D:2024020304", "2024-02-03"},
      {"D:202402030405", "2024-02-03T04:05"},
      {"D:20240203040506", "2024-02-03T04:05:06"},
      {"D:20240203040506Z00'00'", "2024-02-03T04:05:06Z"},
      {"D:20240203040506-08'00'", "2024-02-03T04:05:06-08:00"},
      {"D:20240203040506+0530", "2024-02-03T04:05:06+05:30"},
      {"D:202402030405+02", "2024-02-03T04:05+02:00"},
      {"20240203", "2024-02-03"},
      {"D:24", "D:24"},
      {"March 2024", "March 2024"},
      {"D:20240203x", "D:20240203x"},
      {"D:20240203040506+x", "D:20240203040506+x"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(isoDate(c.pdf), c.iso) << c.pdf;
}

TEST(PDFDocumentTest, PageProgressionDirectionReadsThreeLetterNames) {
  struct Case {
    const char* preferences;
    int direction;
  };
  // R2L answers 2, and three-letter names such as L2R or even ABC answer 1. A name of another
  // length, or none at all, answers 0.
  const Case cases[] = {
      {"/ViewerPreferences << /Direction /R2L >>", 2},
      {"/ViewerPreferences << /Direction /L2R >>", 1},
      {"/ViewerPreferences << /Direction /ABC >>", 1},
      {"/ViewerPreferences << /Direction /R2LX >>", 0},
      {"/ViewerPreferences << >>", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preferences);
    OpenedDocument opened(simpleFile(1, c.preferences));
    EXPECT_EQ(opened.document->getPageProgressionDirection(), c.direction);
  }
}

TEST(PDFDocumentTest, DamagedCatalogIsReportedAsAWarning) {
  // The preferences are an integer where a dictionary is expected. The query answers null and the
  // damage becomes a warning, so the document stays usable.
  OpenedDocument opened(simpleFile(1, "/ViewerPreferences 5"));
  EXPECT_EQ(textOf(opened.document->getMetadata(dp::String("page-progression-direction"), 0)), "<null>");
  EXPECT_EQ(opened.listed(), std::vector<std::string>{"W_PDF_ZR_DOC_EXCEPTION file:///test/doc.pdf "
                                                      "PDFDocument::getViewerPreferencesMetadata quorrin_runtime 2"});
  // The one new entry in the list is announced to the client once.
  EXPECT_EQ(opened.client->listChanges, 1);
}

}  // namespace
}  // namespace empdf::testing
