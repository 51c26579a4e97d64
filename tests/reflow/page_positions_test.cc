// Text offsets, page positions with and without a page map, and page maps
// read from their XML.

#include "reflow/page_positions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chapter_text_fixture.h"
#include "reflow/page_map_reader.h"
#include "reflow/reflow_bookmark.h"

namespace pxf {
namespace {

using test::textOf;

// A chapter whose page positions come from its PagePositions.
class PagedChapter final : public LocationHost {
 public:
  explicit PagedChapter(const std::string& body, const std::string& head = "")
      : chapter("<html xmlns='http://www.w3.org/1999/xhtml'><head><title>T</title>" + head + "</head><body>" + body +
                "</body></html>"),
        positions(this) {}
  xda::Processor* processor() override { return chapter.processor(); }
  double pagePositionOf(const ReflowLocation& location) override { return positions.pagePositionOf(location); }

  LocationRef at(const char* bookmark) {
    return LocationRef::adopt(locationFromBookmark(this, uft::String::fromCString(bookmark)));
  }
  uint32_t offsetOf(const char* bookmark) {
    LocationRef location = at(bookmark);
    return location ? positions.textOffsetOf(*location.get()) : 0xFFFFFFFF;
  }
  // The text offset of the location of a page position.
  uint32_t offsetAtPosition(double position) {
    LocationRef location = LocationRef::adopt(positions.locationFromPagePosition(position));
    return location ? positions.textOffsetOf(*location.get()) : 0xFFFFFFFF;
  }

  test::Chapter chapter;
  PagePositions positions;
};

TEST(PagePositionsTest, TextOffsets) {
  // html/head/title "T" is skipped; body (2) / p (1) "abc", img, p (3) "de".
  PagedChapter paged("<p>abc</p><img src='x.png'/><p>d<b>e</b></p>", "<style>p{}</style>");
  ASSERT_TRUE(paged.chapter.ok) << paged.chapter.error;
  EXPECT_EQ(paged.positions.documentLength(), 1u + 3 + 1 + 2);
  struct Case {
    const char* bookmark;
    uint32_t want;
  };
  const Case cases[] = {
      // The end of a text counts its whole length: it is where the next
      // content begins.
      {"#point(/1/2/1/1:0)", 1}, {"#point(/1/2/1/1:2)", 3},   {"#point(/1/2/1/1:3)", 4}, {"#point(/1/2/2)", 4},
      {"#point(/1/2/3/1:0)", 5}, {"#point(/1/2/3/2/1:1)", 7}, {"#point(:1)", 7},         {"#point(/1/2/3:1)", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bookmark);
    EXPECT_EQ(paged.offsetOf(c.bookmark), c.want);
  }
  LocationRef beginning = LocationRef::adopt(ReflowLocation::beginning(&paged));
  EXPECT_EQ(paged.positions.textOffsetOf(*beginning.get()), 0u);
  // Back from offsets to locations: each offset lands where it counts.
  for (const uint32_t offset : {1u, 2u, 3u, 5u, 7u}) {
    LocationRef location = LocationRef::adopt(paged.positions.locationAtTextOffset(offset));
    EXPECT_EQ(paged.positions.textOffsetOf(*location.get()), offset) << offset;
  }
  LocationRef image = LocationRef::adopt(paged.positions.locationAtTextOffset(4));
  EXPECT_EQ(image->affinity(), kAffinityNone);
  LocationRef past = LocationRef::adopt(paged.positions.locationAtTextOffset(100));
  EXPECT_TRUE(past->onDocumentNode());
  EXPECT_EQ(past->offset(), 1);
}

TEST(PagePositionsTest, EvenPagesWithoutPageMap) {
  // 1000 text bytes in four pages: per = ceil(1002 / 4) = 251.
  PagedChapter paged("<p>" + std::string(1000, 'x') + "</p>");
  ASSERT_TRUE(paged.chapter.ok) << paged.chapter.error;
  paged.positions.setPageNumbering(10, 4);
  LocationRef at600 = LocationRef::adopt(paged.positions.locationAtTextOffset(600));
  LocationRef at900 = LocationRef::adopt(paged.positions.locationAtTextOffset(900));
  EXPECT_DOUBLE_EQ(at600->getPagePosition(), 600.0 / 251);
  EXPECT_DOUBLE_EQ(at900->getPagePosition(), 3 + (900.0 - 753) / (1002 - 753));
  LocationRef beginning = LocationRef::adopt(ReflowLocation::beginning(&paged));
  LocationRef end = LocationRef::adopt(ReflowLocation::end(&paged));
  EXPECT_EQ(beginning->getPagePosition(), 0);
  EXPECT_GT(end->getPagePosition(), 3);
  EXPECT_LE(end->getPagePosition(), 4);
  EXPECT_EQ(paged.offsetAtPosition(600.0 / 251), 600u);
  EXPECT_EQ(paged.offsetAtPosition(3.5), 753u + (1002 - 753) / 2);
  EXPECT_EQ(paged.positions.pageCount(), 4);
  // Names count from 1 past the numbering's offset; a name no page has is
  // at -1.
  const struct {
    double position;
    const char* name;
  } names[] = {{0, "11"}, {2.7, "13"}, {3.9, "14"}, {4, "(none)"}, {-0.5, "(none)"}};
  for (const auto& page : names) {
    const uft::Value name = paged.positions.pageName(page.position);
    EXPECT_EQ(name.isNull() ? "(none)" : textOf(name), page.name) << page.position;
  }
  const struct {
    const char* name;
    double position;
  } positions[] = {{"11", 0}, {"13", 2}, {"14", 3}, {"15", -1}, {"10", -1}, {"0", -1}, {"999", -1},
                   {"i", -1}, {"12x", -1}, {"", -1},  {"-12", -1}, {" 12", -1}, {"99999999999999999999", -1}};
  for (const auto& page : positions) {
    EXPECT_EQ(paged.positions.pagePositionOfName(uft::String::fromCString(page.name)), page.position) << page.name;
  }
  // A single file that nobody numbered is one page, not a division by 0.
  paged.positions.setPageNumbering(0, 0);
  EXPECT_DOUBLE_EQ(at600->getPagePosition(), 600.0 / 1002);
}

// With a page map, a page is named by the printed page it shows (here the
// even pages of 1000 bytes in four: 251 bytes each): the first that begins
// on it, else the last begun before it, else the one open where the
// document begins; before the first printed page it has no name. A name
// leads to the page its printed page begins on.
TEST(PagePositionsTest, PrintedPagesNameThePagesTheyShow) {
  PagedChapter paged("<p>" + std::string(1000, 'x') + "</p>");
  ASSERT_TRUE(paged.chapter.ok) << paged.chapter.error;
  paged.positions.setPageNumbering(0, 4);
  paged.positions.setPageMap(true);
  EXPECT_TRUE(paged.positions.pageName(0).isNull()) << "no printed page yet";
  const struct {
    const char* name;
    uint32_t offset;  // 0: no location
  } printed[] = {{"v", 300}, {"1", 400}, {nullptr, 600}, {"2", 900}, {"lost", 0}};
  auto pageList = [&] {
    std::vector<PageMap> pages;
    for (const auto& page : printed) {
      pages.push_back(PageMap{page.name ? uft::String::fromCString(page.name) : uft::Value(),
                              page.offset ? LocationRef::adopt(paged.positions.locationAtTextOffset(page.offset))
                                          : LocationRef()});
    }
    return pages;
  };
  paged.positions.setPageList(pageList());
  EXPECT_EQ(paged.positions.pageCount(), 4) << "the pages stay the document's";
  const struct {
    double position;
    const char* name;
  } names[] = {{0.5, "(none)"}, {1, "v"}, {1.9, "v"}, {2.2, "1"}, {3, "2"}, {4, "(none)"}, {-1, "(none)"}};
  for (const auto& page : names) {
    const uft::Value name = paged.positions.pageName(page.position);
    EXPECT_EQ(name.isNull() ? "(none)" : textOf(name), page.name) << page.position;
  }
  EXPECT_EQ(paged.positions.printedPagesOn(1), (std::vector<size_t>{0, 1}));
  const struct {
    const char* name;
    double position;
  } positions[] = {{"v", 1}, {"1", 1}, {"2", 3}, {"lost", -1}, {"iv", -1}, {"3", -1}, {"", -1}};
  for (const auto& page : positions) {
    EXPECT_EQ(paged.positions.pagePositionOfName(uft::String::fromCString(page.name)), page.position) << page.name;
  }
  // A printed page that began in an earlier document names the pages
  // before this one's first printed page, and leads to none of them.
  paged.positions.setPageList(pageList(), uft::String::fromCString("iv"));
  EXPECT_EQ(textOf(paged.positions.pageName(0.5)), "iv");
  EXPECT_EQ(paged.positions.pagePositionOfName(uft::String::fromCString("iv")), -1);
}

TEST(PagePositionsTest, PageMapDocuments) {
  PagedChapter paged("<p id='a'>" + std::string(100, 'x') + "</p><p id='b'>" + std::string(100, 'y') + "</p>");
  ASSERT_TRUE(paged.chapter.ok) << paged.chapter.error;
  struct Case {
    const char* what;
    std::string xml;
    std::vector<std::string> names;  // of the entries, "<null>" for none
    std::vector<uint32_t> offsets;  // of their locations, 0 for none
    const char* opening;            // the page open where the document begins
    std::vector<std::string> warnings;
  };
  const std::string other = "<page name='i' href='other.xhtml#x'/><page name='ii' href='other.xhtml'/>";
  const Case cases[] = {
      {"pages of this and other documents",
       "<page-map xmlns='http://www.idpf.org/2007/opf'>" + other +
           "<page name='1' href='chapter.xhtml#b'/><page href='chapter.xhtml#point(/1/2/2/1:50)'/></page-map>",
       {"1", "<null>"},
       {101, 151},
       "ii",
       {}},
      {"a page at the document's start; a fragment alone names the map",
       "<page-map>" + other + "<page name='1' href='chapter.xhtml'/><page name='2' href='#b'/></page-map>",
       {"1"},
       {0},
       "ii",
       {}},
      {"a fragment without number sign gets one",
       "<page-map><page name='1' href='chapter.xhtml#a'/></page-map>",
       {"1"},
       {1},
       "<null>",
       {}},
      {"only other documents", "<page-map>" + other + "</page-map>", {}, {}, "<null>", {}},
      {"an NCX's page list",
       "<ncx xmlns='http://www.daisy.org/z3986/2005/ncx/'><navMap/><pageList><navLabel><text>Pages</text></navLabel>"
       "<pageTarget type='front' value='2'><navLabel><text>ii</text></navLabel><content src='other.xhtml'/></pageTarget>"
       "<pageTarget><navLabel><text> 1 </text></navLabel><content src='chapter.xhtml#b'/></pageTarget>"
       "<pageTarget><navLabel><text>2</text></navLabel></pageTarget></pageList></ncx>",
       {"1"},
       {101},
       "ii",
       {"W_PKG_MISSING_ELEMENT file:///map.xml pagemap href"}},
      {"a navigation document's page list, not its table of contents",
       "<html xmlns='http://www.w3.org/1999/xhtml' xmlns:epub='http://www.idpf.org/2007/ops'><body>"
       "<nav epub:type='toc'><ol><li><a href='chapter.xhtml'>Chapter</a></li></ol></nav>"
       "<section><nav epub:type='page-list'><ol><li><a href='chapter.xhtml#a'>1</a></li>"
       "<li><a href='chapter.xhtml#b'>\n  2</a></li></ol></nav></section></body></html>",
       {"1", "2"},
       {1, 101},
       "<null>",
       {}},
      {"page without href",
       "<page-map><page name='1'/></page-map>",
       {},
       {},
       "<null>",
       {"W_PKG_MISSING_ELEMENT file:///map.xml pagemap href"}},
      {"other root",
       "<pagemap><page name='1' href='chapter.xhtml'/></pagemap>",
       {},
       {},
       "<null>",
       {"W_PKG_MISSING_ELEMENT file:///map.xml pagemaps"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> warnings;
    PageMapReader reader(&paged, &paged.positions, uft::String::fromCString("file:///map.xml"),
                         uft::String::fromCString("file:///chapter.xhtml"),
                         [&warnings](const std::string& warning) { warnings.push_back(warning); });
    paged.positions.setPageList({});
    reader.feed(c.xml.data(), c.xml.size());
    reader.finish();
    std::vector<std::string> names;
    std::vector<uint32_t> offsets;
    for (const PageMap& entry : paged.positions.pageList()) {
      names.push_back(entry.name.isNull() ? "<null>" : textOf(entry.name));
      offsets.push_back(entry.location ? paged.positions.textOffsetOf(*entry.location.get()) : 0);
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(offsets, c.offsets);
    const uft::Value opening = paged.positions.openingName();
    EXPECT_EQ(opening.isNull() ? "<null>" : textOf(opening), c.opening);
    EXPECT_EQ(warnings, c.warnings);
  }
  std::vector<std::string> warnings;
  PageMapReader broken(&paged, &paged.positions, uft::String::fromCString("file:///map.xml"),
                       uft::String::fromCString("file:///chapter.xhtml"),
                       [&warnings](const std::string& warning) { warnings.push_back(warning); });
  broken.feed("<page-map><page", 15);
  broken.finish();
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings[0].rfind("W_PKG_XML_PARSE_ERROR file:///map.xml ", 0), 0u) << warnings[0];
}

}  // namespace
}  // namespace pxf
