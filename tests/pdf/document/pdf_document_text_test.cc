// Search, range text and the content iterator of a PDF document through
// the engine's document interface, on a corpus file against pdftotext.
#ifdef BOOKENGINE_CORPUS_DIR

#include <string>
#include <vector>

#include "../../test_io.h"
#include "document_test_support.h"
#include "pdf/content/content_parser.h"
#include "pdf/document/pdf_location.h"
#include "pdf/paint/program_cache.h"
#include "pdf/store/store.h"
#include "pdf/text/page_characters.h"
#include "pdf/text/page_text_cache.h"
#include "pdf/text/page_text_search.h"

namespace empdf {
namespace {

using testing::Held;
using testing::OpenedDocument;
using testing::PixelSurface;
using testing::textOf;

constexpr char kFile[] = BOOKENGINE_CORPUS_DIR "/pdf/font-type1-pdflatex-4-pages.pdf";

// pdftotext's hits of a whole word per page.
std::vector<int> pdftotextHits(const std::string& word) {
  std::vector<int> hits;
  for (int page = 1; page <= 4; ++page) {
    hits.push_back(std::stoi(testio::commandOutput(
        "pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + kFile +
        "' - | grep -o -i -w -F " + word + " | wc -l")));
  }
  return hits;
}

const LocationFields& fieldsOf(dpdoc::Location* location) { return static_cast<PDFLocation*>(location)->fields(); }

class PDFDocumentTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testio::commandOutput("command -v pdftotext").empty()) GTEST_SKIP() << "no pdftotext";
    ASSERT_TRUE(doc.loaded());
  }
  OpenedDocument doc{testio::readFile(kFile)};
};

TEST_F(PDFDocumentTextTest, FindTextWalksEveryHitInBothDirections) {
  const std::vector<int> want = pdftotextHits("language");
  Held<dpdoc::Location> start(doc.document->getBeginning());
  Held<dpdoc::Location> end(doc.document->getEnd());
  std::vector<int> got(4, 0);
  dpdoc::Range found;
  Held<dpdoc::Location> from(doc.document->getBeginning());
  while (doc.document->findText(from.get(), end.get(), 4, dp::String("Language"), &found)) {
    EXPECT_EQ(textOf(doc.document->getText(found.beginning, found.end)), "language");
    ++got[static_cast<size_t>(fieldsOf(found.beginning).page)];
    found.end->addRef();
    from.reset(found.end);
  }
  EXPECT_EQ(got, want);
  // Backwards from the end the last hit comes first; with case the
  // capitalised word is not there.
  Held<dpdoc::Location> last(doc.document->getEnd());
  ASSERT_TRUE(doc.document->findText(last.get(), start.get(), 2 | 4, dp::String("language"), &found));
  EXPECT_EQ(fieldsOf(found.beginning).page, 3);
  EXPECT_EQ(found.beginning->compare(from.get()), -1);
  EXPECT_FALSE(doc.document->findText(start.get(), end.get(), 1, dp::String("LANGUAGE"), &found));
  // A wrapping search from the end goes round to the first hit.
  ASSERT_TRUE(doc.document->findText(last.get(), last.get(), 8, dp::String("language"), &found));
  EXPECT_EQ(fieldsOf(found.beginning).page, 0);
  found.beginning->release();
  found.end->release();
  // The client's question comes before each page; a refusal stops.
  EXPECT_EQ(doc.client->asked.front(), 2);
  doc.client->continues = false;
  dpdoc::Range none;
  EXPECT_FALSE(doc.document->findText(start.get(), end.get(), 0, dp::String("language"), &none));
  EXPECT_EQ(none.beginning, nullptr);
}

// The document's searches read its pages' folded text from its cache
// after the first; they find what a search that folds each page as it reads
// it finds, hit for hit, in both directions.
TEST_F(PDFDocumentTextTest, KeptTextFindsWhatTextFoldedAsItIsReadFinds) {
  namespace text = quorrin::pdf::text;
  Held<dpdoc::Location> end(doc.document->getEnd());
  const int32_t pages = static_cast<int32_t>(doc.document->getPageCount());
  const text::PageTextLookup pageText = [&](int32_t page) { return doc.pdf()->pageText(page); };
  size_t hits = 0;
  for (const char* word : {"the", "e", "information", "t i", "Language", "\xE2\x80\x9CHuardest", "zebra"}) {
    for (const uint32_t flags : {0u, 1u, 4u, 16u}) {
      std::vector<text::TextPosition> kept;
      Held<dpdoc::Location> from(doc.document->getBeginning());
      dpdoc::Range found;
      while (doc.document->findText(from.get(), end.get(), static_cast<int>(flags), dp::String(word), &found)) {
        kept.push_back(doc.pdf()->textPosition(fieldsOf(found.beginning)));
        found.end->addRef();
        from.reset(found.end);
      }
      if (found.beginning != nullptr) {
        found.beginning->release();
        found.end->release();
      }
      std::vector<text::TextPosition> folded;
      text::SearchRequest request;
      request.flags = flags;
      request.pattern = text::buildSearchPattern(word, flags);
      request.end = text::TextPosition{pages - 1, text::TextPosition::kPageEnd};
      text::TextMatch match;
      while (text::searchText(doc.pdf()->context(), request, pages, pageText, [] { return true; }, match) ==
             text::SearchStatus::kFound) {
        folded.push_back(match.start);
        request.start = match.end;
      }
      EXPECT_EQ(kept, folded) << word << " " << flags;
      hits += kept.size();
    }
  }
  EXPECT_GT(hits, 1000u);
}

TEST_F(PDFDocumentTextTest, RefusedSearchesAreReported) {
  Held<dpdoc::Location> start(doc.document->getBeginning());
  Held<dpdoc::Location> end(doc.document->getEnd());
  dpdoc::Range found;
  EXPECT_FALSE(doc.document->findText(end.get(), start.get(), 0, dp::String("text"), &found));
  EXPECT_FALSE(doc.document->findText(start.get(), end.get(), 0, dp::String("\xC2\xAD"), &found));
  // The order error goes to the client, the empty pattern to the list.
  std::vector<std::string> reported = doc.client->errors;
  for (const std::string& message : doc.listed()) reported.push_back(message);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_NE(reported[0].find("PDFDocument::findText"), std::string::npos);
  EXPECT_NE(reported[1].find("PDFDocument::findText"), std::string::npos);
}

TEST_F(PDFDocumentTextTest, TextOfAPageAndTheIteratorAgreeWithPdftotext) {
  Held<dpdoc::Location> page1(doc.document->getLocationFromPagePosition(1));
  Held<dpdoc::Location> start(doc.document->getBeginning());
  auto words = [](const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text + " ") {
      if (c == ' ' || c == '\n' || c == '\f') {
        if (!word.empty()) out.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    return out;
  };
  const std::string want =
      testio::commandOutput("pdftotext -f 1 -l 1 '" + std::string(kFile) + "' -");
  // Either order gives the same text.
  EXPECT_EQ(words(textOf(doc.document->getText(page1.get(), start.get()))), words(want));

  Held<dpdoc::ContentIterator> units(doc.document->getContentIterator(1, start.get()));
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(doc.document->getContentIterator(0, start.get()), nullptr);
  EXPECT_EQ(textOf(units->previous(13)), "<null>");
  std::vector<std::string> forwards;
  for (int i = 0; i < 6; ++i) forwards.push_back(textOf(units->next(13)));
  EXPECT_EQ(forwards, (std::vector<std::string>{"Hello", "here", "is", "some", "text", "without"}));
  Held<dpdoc::Location> at(units->getCurrentLocation(0));
  EXPECT_EQ(fieldsOf(at.get()).kind, LocationKind::kContent);
  Held<dpdoc::Location> again(doc.document->getLocationFromBookmark(at->getBookmark()));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->compare(at.get()), 0);
  for (int i = 5; i >= 0; --i) EXPECT_EQ(textOf(units->previous(13)), forwards[static_cast<size_t>(i)]);
  EXPECT_EQ(textOf(units->previous(13)), "<null>");

  // The client is asked only while a step works past its deadline (the
  // text tests stop long steps): these quick steps read on unasked.
  Held<dpdoc::ContentIterator> quick(doc.document->getContentIterator(1, page1.get()));
  doc.client->continues = false;
  const size_t asked = doc.client->asked.size();
  EXPECT_EQ(textOf(quick->next(13)), "information");
  EXPECT_EQ(textOf(quick->next(13)), "Really");
  EXPECT_EQ(doc.client->asked.size(), asked);
}

// Stepping back from every location that the forward steps of the first
// page pass gives the unit just read, in words and in single characters:
// the backward steps read the characters the forward steps read, in
// reverse. (Units that end at one location are left out: a ligature's
// letters, and the last letter of a line with the space supplied after
// it; a step back from there reads the one nearest the location.)
TEST_F(PDFDocumentTextTest, StepsBackFromEveryLocationReadWhatTheForwardStepsRead) {
  Held<dpdoc::Location> start(doc.document->getBeginning());
  Held<dpdoc::Location> page1(doc.document->getLocationFromPagePosition(1));
  for (const int flags : {13, 0}) {
    Held<dpdoc::ContentIterator> forwards(doc.document->getContentIterator(1, start.get()));
    std::vector<std::string> units;
    std::vector<Held<dpdoc::Location>> after;
    for (;;) {
      const std::string unit = textOf(forwards->next(flags));
      Held<dpdoc::Location> here(forwards->getCurrentLocation(0));
      if (unit == "<null>" || here->compare(page1.get()) > 0) break;
      units.push_back(unit);
      after.push_back(std::move(here));
    }
    ASSERT_GT(units.size(), 100u) << flags;
    size_t probes = 0;
    for (size_t i = 1; i < units.size(); ++i) {
      if (after[i]->compare(after[i - 1].get()) == 0 ||
          (i + 1 < units.size() && after[i + 1]->compare(after[i].get()) == 0)) {
        continue;
      }
      Held<dpdoc::ContentIterator> back(doc.document->getContentIterator(1, after[i].get()));
      ASSERT_EQ(textOf(back->previous(flags)), units[i]) << flags << " unit " << i;
      ASSERT_EQ(textOf(back->previous(flags)), units[i - 1]) << flags << " unit " << i;
      ++probes;
    }
    EXPECT_GT(probes, units.size() * 9 / 10) << flags;
  }
}

// An iterator released after its document, in the middle of a reading:
// its reading ends before the document goes.
TEST(PDFDocumentIteratorTest, OutlivesItsDocumentMidReading) {
  OpenedDocument opened(testio::readFile(kFile));
  ASSERT_TRUE(opened.loaded());
  Held<dpdoc::Location> start(opened.document->getBeginning());
  Held<dpdoc::ContentIterator> units(opened.document->getContentIterator(1, start.get()));
  start.reset();
  EXPECT_EQ(textOf(units->next(13)), "Hello");
  opened.document.reset();
  EXPECT_EQ(textOf(units->next(13)), "here");
  units.reset();
}

TEST_F(PDFDocumentTextTest, PageEndsAndTextScans) {
  // The end of page 2 (position 2.9) closes the page's text.
  Held<PDFLocation> end(doc.pdf()->getPageEnd(2.9));
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->fields().kind, LocationKind::kContent);
  EXPECT_EQ(end->fields().page, 2);
  Held<dpdoc::Location> start(doc.document->getLocationFromPagePosition(2));
  Held<dpdoc::Location> next(doc.document->getLocationFromPagePosition(3));
  EXPECT_EQ(textOf(doc.document->getText(start.get(), end.get())),
            textOf(doc.document->getText(start.get(), next.get())));
  EXPECT_EQ(doc.pdf()->getPageEnd(4), nullptr);
  EXPECT_EQ(doc.pdf()->getPageEnd(-1), nullptr);
  // A rectangle over the first line from the space after "Hello,".
  quorrin::pdf::text::TextPosition first;
  quorrin::pdf::text::TextPosition last;
  ASSERT_TRUE(doc.pdf()->scanTextInRect(0, quorrin::FloatRect{128, 745, 160, 755}, false, first));
  ASSERT_TRUE(doc.pdf()->scanTextInRect(0, quorrin::FloatRect{128, 745, 160, 755}, true, last));
  Held<PDFLocation> from(doc.pdf()->textLocation(first, false));
  Held<PDFLocation> to(doc.pdf()->textLocation(last, true));
  EXPECT_EQ(textOf(doc.document->getText(from.get(), to.get())), " here is");
  EXPECT_FALSE(doc.pdf()->scanTextInRect(0, quorrin::FloatRect{0, 0, 50, 50}, false, first));
}

// A content location's page position names its character: positions grow
// with the text, truncate to the page and lead back to the same character,
// so the text between the positions of a range's ends is the range's text.
TEST_F(PDFDocumentTextTest, ContentPositionsNameTheirCharacters) {
  namespace text = quorrin::pdf::text;
  const uint32_t count = text::PageCharacters(doc.pdf()->pageText(1)->lines()).size();
  ASSERT_GT(count, 100u);
  double previous = 1.0;
  for (uint32_t ordinal = 1; ordinal <= count; ++ordinal) {
    Held<PDFLocation> at(doc.pdf()->textLocation(text::TextPosition{1, ordinal}, ordinal % 2 == 0));
    const double position = at->getPagePosition();
    ASSERT_GT(position, previous) << ordinal;
    ASSERT_LT(position, 2.0) << ordinal;
    previous = position;
    Held<dpdoc::Location> back(doc.document->getLocationFromPagePosition(position));
    ASSERT_EQ(doc.pdf()->textPosition(fieldsOf(back.get())).ordinal, ordinal) << ordinal;
  }
  // Page starts and the document's end keep their positions.
  Held<dpdoc::Location> page2(doc.document->getLocationFromPagePosition(2));
  EXPECT_EQ(page2->getPagePosition(), 2.0);
  EXPECT_EQ(fieldsOf(page2.get()).kind, LocationKind::kPageStart);
  Held<dpdoc::Location> end(doc.document->getEnd());
  EXPECT_EQ(static_cast<int>(end->getPagePosition()), 3);
  // A searched word reads back through its positions.
  Held<dpdoc::Location> start(doc.document->getBeginning());
  dpdoc::Range found;
  ASSERT_TRUE(doc.document->findText(start.get(), end.get(), 4, dp::String("information"), &found));
  Held<dpdoc::Location> first(doc.document->getLocationFromPagePosition(found.beginning->getPagePosition()));
  Held<dpdoc::Location> last(doc.document->getLocationFromPagePosition(found.end->getPagePosition()));
  EXPECT_EQ(textOf(doc.document->getText(first.get(), last.get())), "information");
  found.beginning->release();
  found.end->release();
}

TEST(PDFDocumentLifetimeTest, IteratorsAndHighlightsOutliveTheApplicationsRelease) {
  if (testio::commandOutput("command -v pdftotext").empty()) GTEST_SKIP() << "no pdftotext";
  OpenedDocument doc{testio::readFile(kFile)};
  testing::RecordingRendererClient client;
  dpdoc::Location* start = doc.document->getBeginning();
  dpdoc::ContentIterator* units = doc.document->getContentIterator(1, start);
  dpdoc::Renderer* renderer = doc.document->createRenderer(&client);
  dpdoc::Location* wordStart = nullptr;
  dpdoc::Location* wordEnd = nullptr;
  ASSERT_EQ(renderer->getWordBoundary(110, 95, 2, &wordStart, &wordEnd), 1);
  ASSERT_EQ(renderer->addHighlight(1, wordStart, wordEnd), 0);
  wordStart->release();
  wordEnd->release();
  start->release();
  EXPECT_EQ(textOf(units->next(13)), "Hello");
  doc.document.reset();
  // The document lives on for its holders: the reading goes on.
  EXPECT_EQ(textOf(units->next(13)), "here");
  renderer->release();
  units->release();
}

// The document's paints and its page text share one program cache: the
// text of a painted page replays the paint's recording.
TEST(PDFDocumentProgramsTest, PaintsAndPageTextShareThePagesRecording) {
  OpenedDocument doc{testio::readFile(kFile)};
  ASSERT_TRUE(doc.loaded());
  quorrin::pdf::store::Store& store = *doc.pdf()->store();
  quorrin::pdf::render::ProgramCache& programs = doc.pdf()->programs();
  Held<dpdoc::Renderer> renderer(doc.document->createRenderer(nullptr));
  renderer->setViewport(200, 280, 0);
  PixelSurface surface(200, 280);
  renderer->paint(0, 0, 200, 280, &surface);
  ASSERT_EQ(programs.size(), 1u);
  const quorrin::pdf::content::ContentParser* recording = programs.findPage(store, store.pages().pageDictionary(0)).get();
  EXPECT_TRUE(recording->complete());
  EXPECT_GT(quorrin::pdf::text::PageCharacters(doc.pdf()->pageText(0)->lines()).size(), 100u);
  EXPECT_EQ(programs.size(), 1u);
  EXPECT_EQ(programs.findPage(store, store.pages().pageDictionary(0)).get(), recording);
}

TEST(PDFDocumentPageEndTest, APageWithoutTextEndsAtItsStart) {
  OpenedDocument blank(testing::simpleFile(2));
  Held<PDFLocation> end(blank.pdf()->getPageEnd(1));
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->fields().kind, LocationKind::kPageStart);
  EXPECT_EQ(end->fields().page, 1);
}

}  // namespace
}  // namespace empdf

#endif  // BOOKENGINE_CORPUS_DIR
