// EPUB CFI paths inside a chapter: parsing, building, UTF-16 offsets, and
// the page list of the corpus's CFI sample resolved and built again.

#include "reflow/cfi_path.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../test_io.h"
#include "chapter_text_fixture.h"
#include "document_client.h"
#include "epub/package_document_provider.h"
#include "epub/package_location.h"
#include "epub/zip_archive.h"
#include "platform/document_provider_registry.h"
#include "reflow/reflow_document.h"
#include "reflow/reflow_location.h"
#include "reflow/text_nodes.h"
#include "reflow/text_search.h"

namespace pxf {
namespace {

using reflow_test::entryText;
using test::Chapter;
using test::textOf;

// html / head (2), body (4): "é1" text (1), p#first (2) "aé😀b" (1), text
// "tail" (3).
constexpr const char* kChapter =
    "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>T</title></head>"
    "<body>\xC3\xA9"
    "1<p id='first'>a\xC3\xA9\xF0\x9F\x98\x80"
    "b</p>tail</body></html>";

struct Resolved {
  std::string text;  // the node's text from the offset, or its name
  int32_t offset = -1;
};

Resolved resolve(Chapter& chapter, const char* path) {
  Resolved resolved;
  LocationRef location = LocationRef::adopt(locationFromCFIPath(&chapter, dp::String(path)));
  if (!location) return resolved;
  resolved.offset = location->offset();
  const mdom::Node& node = location->node();
  if (isTextNode(node)) {
    const TextBytes text(node);
    resolved.text.assign(text.data() + location->offset(), text.size() - location->offset());
  } else {
    uft::Value name;
    node.traversal()->nodeName(&name, node);
    resolved.text = textOf(name);
  }
  return resolved;
}

TEST(CfiPathTest, PathsToLocationsAndBack) {
  Chapter chapter(kChapter);
  ASSERT_TRUE(chapter.ok) << chapter.error;
  struct Case {
    const char* path;
    const char* text;  // null: no location
    int32_t offset;
    const char* built;  // the path built from the location
  };
  const Case cases[] = {
      {"/4/1:1", "1", 2, "/4/1:1"},
      {"/4/2[first]/1:2",
       "\xF0\x9F\x98\x80"
       "b",
       3, "/4/2[first]/1:2"},
      // U+1F600 is two UTF-16 units: offset 4 lies after it.
      {"/4/2/1:4", "b", 7, "/4/2[first]/1:4"},
      {"/4/2/1:99", "", 8, "/4/2[first]/1:5"},
      {"/4/3:2", "il", 2, "/4/3:2"},
      {"/4/2:7", "xhtml:p", 1, "/4/2[first]:1"},
      {"/4/2", "xhtml:p", 0, "/4/2[first]"},
      {"/4[body]/2", "xhtml:p", 0, "/4/2[first]"},
      {"/4[body/2", nullptr, 0, nullptr},
      {"/4]x[", nullptr, 0, nullptr},
      {"/0", nullptr, 0, nullptr},
      {"/", nullptr, 0, nullptr},
      {"/2x", nullptr, 0, nullptr},
      {"/4/6", nullptr, 0, nullptr},
      {"", nullptr, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Resolved resolved = resolve(chapter, c.path);
    if (c.text == nullptr) {
      EXPECT_EQ(resolved.offset, -1);
      continue;
    }
    EXPECT_EQ(resolved.text, c.text);
    EXPECT_EQ(resolved.offset, c.offset);
    LocationRef location = LocationRef::adopt(locationFromCFIPath(&chapter, dp::String(c.path)));
    EXPECT_EQ(textOf(cfiPathOfLocation(*location.get())), c.built);
  }
  LocationRef beginning = LocationRef::adopt(ReflowLocation::beginning(&chapter));
  EXPECT_EQ(textOf(cfiPathOfLocation(*beginning.get())), "");
  EXPECT_TRUE(locationFromCFIPath(&chapter, dp::String()) == nullptr);
}

// The paths of marker words after non-ASCII text (accents, CJK, combining
// marks, characters outside the BMP) equal the ones chromium's DOM gives
// (tests/data/reflow/chromium_cfi_offsets.txt, written by
// oracle/cfi_offsets.sh): offsets count UTF-16 code units.
TEST(CfiPathTest, OffsetsEqualChromiumsUtf16Offsets) {
  const std::string data = std::string(BOOKENGINE_TEST_DATA) + "/reflow/";
  Chapter chapter(testio::readFile(data + "cfi-offsets.xhtml"));
  ASSERT_TRUE(chapter.ok) << chapter.error;
  std::istringstream lines(testio::readFile(data + "chromium_cfi_offsets.txt"));
  std::string marker, path;
  int checked = 0;
  LocationRef beginning = LocationRef::adopt(ReflowLocation::beginning(&chapter));
  LocationRef end = LocationRef::adopt(ReflowLocation::end(&chapter));
  while (lines >> marker >> path) {
    SCOPED_TRACE(marker);
    dpdoc::Range found;
    ASSERT_TRUE(findText(&chapter, nullptr, uft::Value(), beginning.get(), end.get(), kFindMatchCase,
                         dp::String(marker.c_str()), &found));
    LocationRef start = LocationRef::adopt(ReflowLocation::of(found.beginning));
    found.end->release();
    EXPECT_EQ(textOf(cfiPathOfLocation(*start.get())), path);
    LocationRef parsed = LocationRef::adopt(locationFromCFIPath(&chapter, dp::String(path.c_str())));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->compare(start.get()), 0);
    ++checked;
  }
  EXPECT_EQ(checked, 5);
}

#ifdef BOOKENGINE_CORPUS_DIR

std::string percentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Every page of the sample's page list names a place by a CFI, some with the
// text before and after it: each resolves to that text (offsets in UTF-16
// units, several of them after non-ASCII characters) and is built again to
// the same path.
TEST(CfiPathTest, CorpusSampleResolvesAndRoundTrips) {
  const std::string book = testio::readFile(std::string(BOOKENGINE_CORPUS_DIR) + "/epub/georgia-cfi.epub");
  ASSERT_FALSE(book.empty());
  std::string error;
  std::vector<std::string> warnings;
  const auto archive = zip::Archive::open(dp::Data(book.data(), book.size()), &error, &warnings);
  ASSERT_TRUE(archive) << error;
  Chapter chapter(entryText(*archive, "EPUB/georgia.xhtml"), "file:///EPUB/georgia.xhtml");
  ASSERT_TRUE(chapter.ok) << chapter.error;
  const std::string nav = entryText(*archive, "EPUB/nav.xhtml");
  const std::regex cfi(R"(epubcfi\([^!]*!([^)\[]*(?:\[[^\],]*\][^)\[]*)*)(?:\[([^,\]]*),([^\]]*)\])?\))");
  int checked = 0;
  int afterNonAscii = 0;
  for (auto it = std::sregex_iterator(nav.begin(), nav.end(), cfi); it != std::sregex_iterator(); ++it) {
    const std::string path = (*it)[1];
    SCOPED_TRACE(path);
    LocationRef location = LocationRef::adopt(locationFromCFIPath(&chapter, dp::String(path.c_str())));
    ASSERT_TRUE(location);
    ASSERT_TRUE(isTextNode(location->node()));
    const TextBytes text(location->node());
    const std::string before(text.data(), static_cast<size_t>(location->offset()));
    const std::string after(text.data() + location->offset(), text.size() - location->offset());
    if ((*it)[2].matched) {
      const std::string pre = percentDecoded((*it)[2]);
      const std::string post = percentDecoded((*it)[3]);
      EXPECT_EQ(before.substr(before.size() - std::min(before.size(), pre.size())), pre);
      EXPECT_EQ(after.substr(0, post.size()), post);
    }
    for (const char c : before) {
      if (static_cast<unsigned char>(c) >= 0x80) {
        ++afterNonAscii;
        break;
      }
    }
    // Built again: the same path (a zero offset is left out) and place.
    const std::string built = textOf(cfiPathOfLocation(*location.get()));
    EXPECT_EQ(built,
              path.size() > 2 && path.compare(path.size() - 2, 2, ":0") == 0 ? path.substr(0, path.size() - 2) : path);
    LocationRef again = LocationRef::adopt(locationFromCFIPath(&chapter, dp::String(built.c_str())));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->compare(location.get()), 0);
    ++checked;
  }
  EXPECT_EQ(checked, 7);
  EXPECT_GE(afterNonAscii, 3);
}

// The same CFIs whole, as the package reads them: the spine step picks the
// chapter and the rest of the path resolves in it, at the place the
// chapter's own path gives.
TEST(CfiPathTest, PackageCFIsResolveIntoTheirChapter) {
  if (reflow_test::DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  registerReflowDocumentProvider();
  registerPackageDocumentProvider();
  reflow_test::DocumentClient client;
  client.serveFiles();
  dpdoc::Document* book = dpdoc::createDocument(&client, dp::String("application/epub+zip"));
  ASSERT_NE(book, nullptr);
  book->setURL(dp::String((std::string("file://") + BOOKENGINE_CORPUS_DIR + "/epub/georgia-cfi.epub").c_str()));
  const std::string bytes = testio::readFile(std::string(BOOKENGINE_CORPUS_DIR) + "/epub/georgia-cfi.epub");
  std::string error;
  std::vector<std::string> warnings;
  const auto archive = zip::Archive::open(dp::Data(bytes.data(), bytes.size()), &error, &warnings);
  ASSERT_TRUE(archive) << error;
  const std::string nav = entryText(*archive, "EPUB/nav.xhtml");
  const std::regex cfi(R"(epubcfi\(/6/4\[ct\]!([^"]*)\))");
  int checked = 0;
  for (auto it = std::sregex_iterator(nav.begin(), nav.end(), cfi); it != std::sregex_iterator(); ++it) {
    SCOPED_TRACE((*it)[0].str());
    dpdoc::Location* location = book->getLocationFromBookmark(dp::String(("#" + (*it)[0].str()).c_str()));
    ASSERT_NE(location, nullptr);
    auto* whole = dynamic_cast<package::PackageLocation*>(location);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->index(), 1);
    const ReflowLocation* inside = ReflowLocation::of(whole->sub());
    ASSERT_NE(inside, nullptr);
    // The chapter's own path without its text assertion names the place.
    std::string path = (*it)[1];
    if (path.back() == ']') path.erase(path.rfind('['));
    LocationRef expected = LocationRef::adopt(locationFromCFIPath(inside->host(), dp::String(path.c_str())));
    ASSERT_TRUE(expected);
    EXPECT_EQ(inside->node(), expected->node());
    EXPECT_EQ(inside->offset(), expected->offset());
    EXPECT_TRUE(isTextNode(inside->node()));
    location->release();
    ++checked;
  }
  EXPECT_EQ(checked, 7);
  book->release();
}

#endif  // BOOKENGINE_CORPUS_DIR

}  // namespace
}  // namespace pxf
