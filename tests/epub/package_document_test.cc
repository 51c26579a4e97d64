#include "epub/package_document.h"

#include "epub/package_location.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "epub/package_document_provider.h"
#include "epub_test_util.h"
#include "fake_chapter.h"
#include "recording_client.h"
#include "platform/document_provider_registry.h"
#include "platform/error_list.h"
#include "platform/package_roots.h"
#include "test_host.h"

namespace package {
namespace {

using epub_test::FakeChapter;
using epub_test::kBookURL;
using epub_test::pageOf;
using epub_test::TestHost;
using epub_test::textOf;
using Strings = std::vector<std::string>;

std::string fixture(const char* name) {
  return epub_test::readFile(std::string(BOOKENGINE_TEST_DATA) + "/epub/" + name);
}

// Releases what the package hands out.
struct LocationRef {
  explicit LocationRef(dpdoc::Location* l = nullptr) : location(l) {}
  ~LocationRef() {
    if (location != nullptr) location->release();
  }
  LocationRef(const LocationRef&) = delete;
  LocationRef& operator=(const LocationRef&) = delete;
  dpdoc::Location* operator->() const { return location; }
  dpdoc::Location* get() const { return location; }
  dpdoc::Location* location;
};

// The spine index and chapter page of a package location.
std::string where(dpdoc::Location* location) {
  auto* own = dynamic_cast<PackageLocation*>(location);
  if (own == nullptr) return "<none>";
  return std::to_string(own->index()) + ":" + std::to_string(pageOf(own->sub()));
}

class PackageDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    epub_test::FakeChapterProvider::install();
    registerPackageDocumentProvider();
    FakeChapter::all().clear();
  }
  void TearDown() override {
    if (document != nullptr) document->release();
  }
  // Opens a book through the registry, as a host does.
  void open(const std::string& bytes, bool later = false) {
    host = std::make_unique<TestHost>(bytes);
    host->later = later;
    document = dpdoc::createDocument(host.get(), dp::String("application/epub+zip"));
    ASSERT_NE(document, nullptr);
    document->setURL(dp::String(kBookURL));
  }
  std::string metadata(const char* name, int index = 0) {
    return textOf(document->getMetadata(dp::String(name), index));
  }

  std::unique_ptr<TestHost> host;
  dpdoc::Document* document = nullptr;
};

TEST_F(PackageDocumentTest, ReadsManifestSpineAndMetadata) {
  open(fixture("minimal.epub"));
  EXPECT_EQ(host->states, std::vector<int>{dpdoc::kLoadingDone});
  EXPECT_EQ(host->errors, (Strings{"E_PKG_MISSING_ATTR test:///books/book.epub item href",
                                   "E_PKG_BAD_IDREF test:///books/book.epub itemref missing"}));
  EXPECT_EQ(metadata("DC.title"), "The Lantern & the Ledger");
  EXPECT_EQ(metadata("DC.creator"), "Ada Quill");
  EXPECT_EQ(metadata("DC.identifier", 1), " urn:uuid:0f1e2d3c-aaaa-bbbb-cccc-000000000001\n");
  EXPECT_EQ(metadata("cover"), "cover-image");
  EXPECT_EQ(metadata("DC.title", 1), "<null>");
  EXPECT_EQ(document->getPageProgressionDirection(), 0);
  EXPECT_EQ(document->getCapabilities(), 0);
  EXPECT_EQ(document->interfaceVersion(), 1);

  // Three spine items, opened as chapters when pages are counted.
  auto* package = static_cast<PackageDocument*>(document);
  ASSERT_EQ(package->chapterCount(), 3);
  EXPECT_EQ(FakeChapter::all().size(), 0u);
  EXPECT_EQ(document->getPageCount(), 3 + 2 + 4);
  ASSERT_EQ(FakeChapter::all().size(), 3u);
  const char* kURLs[] = {"test:///books/book.epub/OEBPS/text/chapter%201.xhtml",
                         "test:///books/book.epub/OEBPS/text/ch2.xhtml",
                         "test:///books/book.epub/OEBPS/text/ch3.xhtml"};
  const char* kNumbering[] = {"0+3", "3+2", "5+4"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    FakeChapter* chapter = FakeChapter::all()[i];
    EXPECT_EQ(chapter->url, kURLs[i]);
    EXPECT_EQ(chapter->topLevel, static_cast<void*>(document));
    EXPECT_EQ(chapter->numbering, Strings{kNumbering[i]});
    EXPECT_EQ(chapter->pageMapURL, "test:///books/book.epub/OEBPS/page-map.xml");
  }
  // Asking again tells no chapter anything new.
  EXPECT_EQ(document->getPageCount(), 9);
  EXPECT_EQ(FakeChapter::all()[2]->numbering.size(), 1u);
}

TEST_F(PackageDocumentTest, ErrorListShowsThePackageAndItsChapters) {
  open(fixture("minimal.epub"));
  (void)document->getPageCount();
  dp::ErrorList* list = document->getErrorList();
  Strings items;
  for (uint32_t i = 0; i < list->count(); ++i) items.push_back(textOf(list->item(i)));
  EXPECT_EQ(items, (Strings{"E_PKG_MISSING_ATTR test:///books/book.epub item href",
                            "E_PKG_BAD_IDREF test:///books/book.epub itemref missing",
                            "W_FAKE_LOADED test:///books/book.epub/OEBPS/text/chapter%201.xhtml",
                            "W_FAKE_LOADED test:///books/book.epub/OEBPS/text/ch2.xhtml",
                            "W_FAKE_LOADED test:///books/book.epub/OEBPS/text/ch3.xhtml"}));
  EXPECT_TRUE(list->hasErrors());
  EXPECT_FALSE(list->hasFatal());
  // The chapters' strings stay after the package let them go.
  document->release();
  document = nullptr;
  EXPECT_EQ(list->count(), 5u);
  list->release();
}

// One item of a table of contents: its path of child indexes from the
// root, title, location and number of children.
struct TocCase {
  std::vector<int> path;
  const char* title;
  const char* where;
  int children;
};

// Checks the items of the root's tree; releases the root.
void expectToc(dpdoc::TOCItem* root, int rootChildren, const std::vector<TocCase>& cases) {
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->getChildCount(), rootChildren);
  EXPECT_EQ(root->getChild(rootChildren), nullptr);
  for (const TocCase& c : cases) {
    SCOPED_TRACE(c.title);
    dpdoc::TOCItem* item = root->getChild(c.path[0]);
    for (size_t i = 1; i < c.path.size() && item != nullptr; ++i) {
      dpdoc::TOCItem* child = item->getChild(c.path[i]);
      item->release();
      item = child;
    }
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(textOf(item->getTitle()), c.title);
    LocationRef location(item->getLocation());
    EXPECT_EQ(where(location.get()), c.where);
    EXPECT_EQ(item->getChildCount(), c.children);
    item->release();
  }
  root->release();
}

const std::vector<TocCase> kNcxToc = {
    {{0}, "One", "0:0", 1},
    {{0, 0}, "One, part two", "0:1", 0},  // chapter%201.xhtml#p2
    {{1}, "Two", "1:0", 0},
    {{2}, "Three", "2:0", 0},  // an unknown fragment: the chapter's beginning
};

TEST_F(PackageDocumentTest, TableOfContentsFollowsTheNCX) {
  open(fixture("minimal.epub"));
  expectToc(document->getTOCRoot(), 3, kNcxToc);
}

// EPUB 3 books: the navigation document's toc nav (not its landmarks),
// its nested lists, a heading without link, white space of the markup
// collapsed; an NCX of the manifest that the spine does not name. A page
// list that leads into the spine becomes the chapters' page map.
TEST_F(PackageDocumentTest, TableOfContentsOfEpub3Books) {
  struct Book {
    const char* fixture;
    int rootChildren;
    std::vector<TocCase> cases;
    const char* pageMap;
  };
  const Book kBooks[] = {
      {"nav-only.epub",
       2,
       {{{0}, "One", "0:0", 1},
        {{0, 0}, "One, part two", "0:1", 0},
        {{1}, "Part II", "<none>", 1},
        {{1, 0}, "Two", "1:1", 0}},
       "test:///books/book.epub/OEBPS/nav/toc.xhtml"},
      {"unlinked-ncx.epub", 3, kNcxToc, ""},
  };
  for (const Book& book : kBooks) {
    SCOPED_TRACE(book.fixture);
    open(fixture(book.fixture));
    EXPECT_EQ(host->errors, Strings{});
    expectToc(document->getTOCRoot(), book.rootChildren, book.cases);
    EXPECT_GT(document->getPageCount(), 0);
    for (FakeChapter* chapter : FakeChapter::all()) EXPECT_EQ(chapter->pageMapURL, book.pageMap);
    document->release();
    document = nullptr;
    FakeChapter::all().clear();
  }
}

TEST_F(PackageDocumentTest, BookmarksAndLinksGiveLocations) {
  open(fixture("minimal.epub"));
  struct Case {
    const char* bookmark;
    const char* where;  // "<none>" for no location
  };
  const Case kCases[] = {
      {"text/ch2.xhtml#p2", "1:1"},
      {"text/ch2.xhtml", "1:0"},
      {"test:///books/book.epub/OEBPS/text/ch3.xhtml#p4", "2:3"},
      {"text/chapter%201.xhtml#p3", "0:2"},
      {"#epubcfi(/6/4!)#point(1)", "1:1"},
      {"#epubcfi(/6/6[c3]!)", "2:0"},
      {"#epubcfi(/6/2)", "0:0"},
      {"#epubcfi(/6/8!)", "<none>"},   // past the spine
      {"#epubcfi(/6/3!)", "<none>"},   // odd step
      {"#epubcfi(/6/!)", "<none>"},
      {"#epubcfi(/4/2!)", "<none>"},
      {"text/other.xhtml", "<none>"},  // not in the spine
      {"style.css", "<none>"},
      {"test:///books/other.epub/OEBPS/text/ch2.xhtml", "<none>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bookmark);
    LocationRef location(document->getLocationFromBookmark(dp::String(c.bookmark)));
    EXPECT_EQ(where(location.get()), c.where);
    if (location.get() == nullptr) continue;
    // The bookmark of a location gives an equal location back.
    LocationRef again(document->getLocationFromBookmark(location->getBookmark()));
    ASSERT_NE(again.get(), nullptr);
    EXPECT_EQ(again->compare(location.get()), 0);
  }
  LocationRef a(document->getLocationFromBookmark(dp::String("text/ch2.xhtml#p2")));
  LocationRef b(document->getLocationFromBookmark(dp::String("text/ch3.xhtml")));
  EXPECT_EQ(textOf(a->getBookmark()), "#epubcfi(/6/4!)#point(1)");
  EXPECT_LT(a->compare(b.get()), 0);
  EXPECT_GT(b->compare(a.get()), 0);
  EXPECT_EQ(a->getPagePosition(), 4);
  EXPECT_EQ(b->getPagePosition(), 5);
}

TEST_F(PackageDocumentTest, PagePositionsCountChaptersOneAfterTheOther) {
  open(fixture("minimal.epub"));
  LocationRef beginning(document->getBeginning());
  LocationRef end(document->getEnd());
  EXPECT_EQ(where(beginning.get()), "0:0");
  EXPECT_EQ(where(end.get()), "2:4");
  struct Case {
    double position;
    const char* where;
    const char* name;
  };
  const Case kCases[] = {{0, "0:0", "1"}, {2.5, "0:2", "3"}, {3, "1:0", "4"},
                         {4.9, "1:1", "5"}, {8, "2:3", "9"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.position);
    LocationRef location(document->getLocationFromPagePosition(c.position));
    EXPECT_EQ(where(location.get()), c.where);
    EXPECT_EQ(textOf(document->getPageName(c.position)), c.name);
    EXPECT_EQ(document->getPagePosition(dp::String(c.name)), static_cast<int>(c.position));
  }
  // The page count is the position of the book's end.
  LocationRef last(document->getLocationFromPagePosition(9.0));
  ASSERT_NE(last.get(), nullptr);
  EXPECT_EQ(last->compare(end.get()), 0);
  for (double outside : {-1.0, 9.5, 1e300}) {
    host->errors.clear();
    EXPECT_EQ(document->getLocationFromPagePosition(outside), nullptr);
    EXPECT_EQ(host->errors, Strings{"W_PKG_POSITION_INVALID test:///books/book.epub"});
  }
}

// A book too long to count at once: pages shown out of order land in the
// chapter whose pages hold them, with the chapters not counted yet
// estimated; the page count counts the rest, and the positions are then
// those of the chapters' own counts.
TEST_F(PackageDocumentTest, PagePositionsOfALongBookConvergeToTheExactCount) {
  const int kPages[] = {2, 5, 1, 7, 3, 4, 6, 2};
  open(fixture("long-chapters.epub"));
  auto* package = static_cast<PackageDocument*>(document);
  ASSERT_EQ(package->chapterCount(), 8);
  // Every page shown is one of its chapter's own pages, and reads back as
  // the position it was shown at.
  for (double position : {12.0, 3.0, 0.0, 9.5, 7.0}) {
    SCOPED_TRACE(position);
    LocationRef location(document->getLocationFromPagePosition(position));
    ASSERT_NE(location.get(), nullptr);
    auto* own = dynamic_cast<PackageLocation*>(location.get());
    ASSERT_NE(own, nullptr);
    EXPECT_LT(pageOf(own->sub()), kPages[own->index()]);
    EXPECT_EQ(location->getPagePosition(), static_cast<int>(position));
  }
  EXPECT_FALSE(package->pageCountIsExact());
  EXPECT_LT(FakeChapter::all().size(), 8u);
  EXPECT_EQ(document->getPageCount(), 30);
  EXPECT_TRUE(package->pageCountIsExact());
  LocationRef last(document->getLocationFromPagePosition(29));
  EXPECT_EQ(where(last.get()), "7:1");
  // The chapters' first pages follow one another as their counts do.
  int offset = 0;
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(package->chapterPageOffset(i), offset);
    offset += kPages[i];
  }
}

// A page position counts the chapters before its own, not its own when
// its pages reach it, and none after it: the chapters are told their
// counts (offset+count) or, not counted, an estimate; a chapter's offset
// and the page number of its locations need only the chapters before it.
TEST_F(PackageDocumentTest, APagePositionCountsOnlyTheChaptersBeforeIt) {
  open(fixture("long-chapters.epub"));
  auto* package = static_cast<PackageDocument*>(document);
  const auto told = [](size_t chapter) {
    const std::vector<std::string>& numbering = FakeChapter::all()[chapter]->numbering;
    return numbering.empty() ? std::string() : numbering.back();
  };
  LocationRef first(document->getLocationFromPagePosition(1));
  EXPECT_EQ(where(first.get()), "0:1");
  EXPECT_EQ(first->getPagePosition(), 1);
  ASSERT_EQ(FakeChapter::all().size(), 1u);
  EXPECT_EQ(told(0), "0+1");
  // Page 8 is the first of the third chapter: the first two are counted.
  LocationRef third(document->getLocationFromPagePosition(7));
  EXPECT_EQ(where(third.get()), "2:0");
  EXPECT_EQ(third->getPagePosition(), 7);
  ASSERT_EQ(FakeChapter::all().size(), 3u);
  EXPECT_EQ(told(0), "0+2");
  EXPECT_EQ(told(1), "2+5");
  EXPECT_FALSE(package->pageCountIsExact());
  EXPECT_EQ(package->chapterPageOffset(2), 7);
}

// The counts of a view come back with it: a view seen before is counted
// already; past the views remembered, the oldest is counted again.
TEST_F(PackageDocumentTest, PageCountsOfRecentViewsAreKept) {
  open(fixture("long-chapters.epub"));
  auto* package = static_cast<PackageDocument*>(document);
  auto view = [](double fontSize) { return PackageDocument::ViewSettings{600, 800, fontSize, 0, 0, 0, 0}; };
  package->setViewSettings(view(12));
  EXPECT_EQ(document->getPageCount(), 30);
  package->setViewSettings(view(18));
  EXPECT_FALSE(package->pageCountIsExact());
  package->setViewSettings(view(12));
  EXPECT_TRUE(package->pageCountIsExact());
  EXPECT_EQ(document->getPageCount(), 30);
  // Four views counted since push the first one out; a view that counted
  // nothing (one a renderer passes through while it is set up) does not.
  package->setViewSettings(view(14));
  package->setViewSettings(view(12));
  EXPECT_TRUE(package->pageCountIsExact());
  for (double size : {14, 16, 18, 20}) {
    package->setViewSettings(view(size));
    EXPECT_GT(document->getPageCount(), 0);
  }
  package->setViewSettings(view(12));
  EXPECT_FALSE(package->pageCountIsExact());
}

TEST_F(PackageDocumentTest, TextSearchAndIterationCrossChapters) {
  open(fixture("minimal.epub"));
  LocationRef from(document->getLocationFromBookmark(dp::String("text/chapter%201.xhtml#p3")));
  LocationRef to(document->getLocationFromBookmark(dp::String("text/ch3.xhtml#p2")));
  EXPECT_EQ(textOf(document->getText(from.get(), to.get())), "page 3;page 1;page 2;page 1;");

  dpdoc::Range found;
  ASSERT_TRUE(document->findText(from.get(), nullptr, 0, dp::String("page 4"), &found));
  EXPECT_EQ(where(found.beginning), "2:3");
  found.beginning->release();
  found.end->release();
  EXPECT_FALSE(document->findText(nullptr, to.get(), 0, dp::String("page 4"), &found));

  dpdoc::ContentIterator* iterator = document->getContentIterator(1, from.get());
  ASSERT_NE(iterator, nullptr);
  Strings forward;
  for (dp::String s = iterator->next(0); !s.isNull(); s = iterator->next(0))
    forward.push_back(textOf(s));
  EXPECT_EQ(forward, (Strings{"page 3", "page 1", "page 2", "page 1", "page 2", "page 3",
                              "page 4"}));
  Strings back;
  for (int i = 0; i < 7; ++i) back.push_back(textOf(iterator->previous(0)));
  EXPECT_EQ(back, (Strings{"page 4", "page 3", "page 2", "page 1", "page 2", "page 1",
                           "page 3"}));
  LocationRef current(iterator->getCurrentLocation(0));
  EXPECT_EQ(where(current.get()), "0:2");
  iterator->release();
  EXPECT_EQ(document->getContentIterator(2, nullptr), nullptr);
}

TEST_F(PackageDocumentTest, ChaptersReadTheirResourcesFromThePackage) {
  open(fixture("minimal.epub"));
  (void)document->getPageCount();
  dpdoc::DocumentClient* chapterClient = FakeChapter::all()[0]->client;
  struct Case {
    const char* url;
    const char* contentType;  // "" when no stream is made
    const char* error;        // reported to the host, or ""
  };
  const Case kCases[] = {
      {"test:///books/book.epub/OEBPS/style.css", "text/css", ""},
      {"test:///books/book.epub/OEBPS/style.css#x", "text/css", ""},
      {"test:///books/book.epub/mimetype", "application/octet-stream", ""},
      {"data:text/plain,hi", "text/plain", ""},
      {"test:///books/book.epub/OEBPS/none.css", "",
       "E_PKG_MISSING_FILE test:///books/book.epub OEBPS/none.css"},
      {"test:///books/other.epub/x.css", "",
       "E_PKG_OUTSIDE_PACKAGE test:///books/book.epub test:///books/other.epub/x.css"},
      {"http://example.invalid/x.css", "", ""},  // asked of the host
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.url);
    host->errors.clear();
    dpio::Stream* stream = chapterClient->getResourceStream(dp::String(c.url), 0);
    EXPECT_EQ(host->errors, *c.error ? Strings{c.error} : Strings{});
    ASSERT_EQ(stream != nullptr, *c.contentType != 0);
    if (stream == nullptr) continue;
    epub_test::RecordingClient recorder;
    stream->setStreamClient(&recorder);
    stream->requestInfo();
    EXPECT_EQ(recorder.calls[1], std::string("property Content-Type=") + c.contentType);
    stream->release();
  }
  EXPECT_EQ(host->asked.back(), "http://example.invalid/x.css");

  // The obfuscated font comes out as the original bytes (SHA-1 printed by
  // make_fixtures.py, which obfuscated it with a python implementation).
  dp::Data font = dpio::readStreamFully(chapterClient->getResourceStream(
      dp::String("test:///books/book.epub/OEBPS/fonts/f.otf"), 0));
  EXPECT_EQ(epub_test::sha1Hex(font), "1cc4cf527fd3ae94dc559c524eaf0eaa33c24cc8");
  // Not marked in encryption.xml: the bytes as stored.
  EXPECT_EQ(textOf(dpio::readStreamFully(chapterClient->getResourceStream(
                dp::String("test:///books/book.epub/OEBPS/style.css"), 0))),
            "p { margin: 0 }");
}

// An open package marks its URL as the root its chapters may read under;
// the mark goes with the package.
TEST_F(PackageDocumentTest, OpenPackageMarksItsRootForItsChapters) {
  open(fixture("minimal.epub"));
  EXPECT_EQ(dpdoc::packageRootOf("test:///books/book.epub/OEBPS/text/c.xhtml"), "test:///books/book.epub/");
  EXPECT_EQ(dpdoc::packageRootOf("test:///books/book.epub.css"), "");
  document->release();
  document = nullptr;
  EXPECT_EQ(dpdoc::packageRootOf("test:///books/book.epub/OEBPS/text/c.xhtml"), "");
}

TEST_F(PackageDocumentTest, RightToLeftWithoutNCX) {
  open(fixture("rtl.epub"));
  EXPECT_EQ(document->getPageProgressionDirection(), 2);
  EXPECT_EQ(document->getTOCRoot(), nullptr);
  EXPECT_EQ(host->errors, Strings{"W_PKG_MISSING_METADATA test:///books/book.epub DC.title"});
  EXPECT_EQ(metadata("page-progression-direction"), "rtl");
}

// A package document in UTF-16 with a byte-order mark whose declaration
// names UTF-8: the mark decides.
TEST_F(PackageDocumentTest, PackageInUtf16FollowsItsByteOrderMark) {
  open(fixture("utf16-package.epub"));
  EXPECT_EQ(host->states, std::vector<int>{dpdoc::kLoadingDone});
  EXPECT_EQ(host->errors, Strings{});
  EXPECT_EQ(metadata("DC.title"), "Zweite Stra\u00dfe");
  EXPECT_EQ(static_cast<PackageDocument*>(document)->chapterCount(), 1);
}

TEST_F(PackageDocumentTest, AcceptsTheTwoPackageTypesOnly) {
  TestHost host("");
  struct Case {
    const char* type;
    bool accepted;
  };
  const Case kCases[] = {{"application/epub+zip", true},
                         {"application/vnd.oasis.opendocument.text", true},
                         {"application/zip", false},
                         {"application/EPUB+zip", false}};
  registerPackageDocumentProvider();  // a second call changes nothing
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type);
    dpdoc::Document* made = dpdoc::createDocument(&host, dp::String(c.type));
    EXPECT_EQ(made != nullptr, c.accepted);
    if (made != nullptr) made->release();
  }
}

TEST_F(PackageDocumentTest, FailuresToOpenAreFatal) {
  std::string book = fixture("minimal.epub");
  std::string noContainer = book;
  noContainer.replace(noContainer.find("META-INF/container.xml"), 22, "META-INF/containeR.xml");
  noContainer.replace(noContainer.find("META-INF/container.xml"), 22, "META-INF/containeR.xml");
  struct Case {
    const char* name;
    std::string bytes;
    Strings errors;
  };
  const Case kCases[] = {
      {"not a zip", "just text",
       {"E_ZIP_NO_END_RECORD", "F_PKG_DOC_OPEN_FAILED test:///books/book.epub"}},
      {"no container", noContainer,
       {"F_PKG_MISSING_FILE test:///books/book.epub META-INF/container.xml",
        "F_PKG_DOC_OPEN_FAILED test:///books/book.epub"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    open(c.bytes);
    EXPECT_EQ(host->states, std::vector<int>{dpdoc::kLoadingFailed});
    EXPECT_EQ(host->errors, c.errors);
    dp::ErrorList* list = document->getErrorList();
    EXPECT_TRUE(list->hasFatal());
    list->release();
    EXPECT_EQ(document->getPageCount(), 0);
    EXPECT_EQ(document->getBeginning(), nullptr);
    EXPECT_EQ(textOf(document->getMetadata(dp::String("DC.title"), 0)), "<null>");
    document->release();
    document = nullptr;
  }
}

TEST_F(PackageDocumentTest, ReadsAStreamThatAnswersLaterInPieces) {
  open(fixture("minimal.epub"), true);
  ASSERT_NE(host->laterStream, nullptr);
  EXPECT_TRUE(host->laterStream->requested);
  EXPECT_TRUE(host->states.empty());
  host->laterStream->pump(7);
  EXPECT_EQ(host->states, std::vector<int>{dpdoc::kLoadingDone});
  EXPECT_TRUE(host->laterStream->released);
  EXPECT_EQ(metadata("DC.language"), "en");
  // A second URL is refused.
  document->setURL(dp::String(kBookURL));
  EXPECT_EQ(host->errors.back(), "E_PKG_URL_ALREADY_SET test:///books/book.epub");
}

// A host may release the document from inside the loading report.
TEST_F(PackageDocumentTest, ReleasedFromInsideItsLoadingReport) {
  class Releasing final : public epub_test::TestHost {
   public:
    using TestHost::TestHost;
    void reportLoadingState(int state, uintptr_t word) override {
      TestHost::reportLoadingState(state, word);
      document->release();
    }
    dpdoc::Document* document = nullptr;
  };
  for (bool later : {false, true}) {
    SCOPED_TRACE(later);
    Releasing releasing(fixture("minimal.epub"));
    releasing.later = later;
    releasing.document = dpdoc::createDocument(&releasing, dp::String("application/epub+zip"));
    releasing.document->setURL(dp::String(kBookURL));
    if (later) releasing.laterStream->pump(3);
    EXPECT_EQ(releasing.states, std::vector<int>{dpdoc::kLoadingDone});
  }
}

TEST_F(PackageDocumentTest, ReleasedWhileTheStreamIsPending) {
  open(fixture("minimal.epub"), true);
  document->release();
  document = nullptr;
  EXPECT_TRUE(host->laterStream->released);
}

}  // namespace
}  // namespace package
