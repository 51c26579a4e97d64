// The EPUB files of the shared corpus, opened by the engine and compared with
// what python's zipfile and lxml read from them (package_oracle.py): the
// rootfile, manifest, spine, Dublin Core metadata, reading direction, NCX
// table of contents and the deobfuscated fonts, which FreeType must open.
#ifdef BOOKENGINE_CORPUS_DIR

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "epub/package_document.h"
#include "epub/package_location.h"
#include "epub/package_xml_internal.h"
#include "epub/publication.h"
#include "epub_test_util.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "platform/metadata.h"
#include "test_host.h"

namespace package {
namespace {

using epub_test::kBookURL;
using Lines = std::vector<std::string>;

std::string corpusPath(const std::string& name) {
  return std::string(BOOKENGINE_CORPUS_DIR) + "/epub/" + name;
}

// Keeps a value inside one tab-separated field of one line. The backslash is escaped too, so that
// a real line break and the two characters \n in a title stay different. The script's lines are
// compared as they are, so it has to use the same escapes.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// The arguments go into the command line unchanged. They are either a book's path or the
// --open-font option with a font file.
Lines oracle(const std::string& args) {
  return epub_test::split(epub_test::runCommand("/usr/bin/python3 " +
                                                epub_test::testSourcePath("package_oracle.py") +
                                                " " + args),
                          '\n');
}

// Metadata lines of both sides are grouped by name, keeping their order.
void groupMetadata(Lines* lines) {
  std::stable_sort(lines->begin(), lines->end(), [](const std::string& a, const std::string& b) {
    bool ma = a.rfind("meta\t", 0) == 0, mb = b.rfind("meta\t", 0) == 0;
    if (!ma || !mb) return false;
    // The key runs up to the tab after the name: "meta\t" is five characters, so the search from 5
    // finds the next tab and "meta\tDC.title\tEmma" sorts by "meta\tDC.title". The value is left
    // out of the key, so that a stable sort keeps several creators in their reading order.
    return a.substr(0, a.find('\t', 5)) < b.substr(0, b.find('\t', 5));
  });
}

// Writes the tree depth first, each parent ahead of its children. The item passed in gets no line,
// so the root's children are at depth 0.
void tocLines(dpdoc::TOCItem* item, int depth, Lines* out) {
  for (int i = 0; i < item->getChildCount(); ++i) {
    dpdoc::TOCItem* child = item->getChild(i);
    dpdoc::Location* location = child->getLocation();
    // A missing location or one of another type gives null here, and the line then shows -1 as its
    // index.
    auto* own = dynamic_cast<PackageLocation*>(location);
    out->push_back("toc\t" + std::to_string(depth) + "\t" +
                   escaped(epub_test::textOf(child->getTitle())) + "\t" +
                   std::to_string(own != nullptr ? own->index() : -1));
    // The cast pointer shares this reference, so the release has to follow the use of index().
    if (location != nullptr) location->release();
    tocLines(child, depth + 1, out);
    // The child is held until its own subtree has been written.
    child->release();
  }
}

// What the engine reads, in the oracle's line format; fonts are written to
// `folder` for FreeType.
Lines engineLines(const std::string& bytes, const std::string& folder, Lines* fontFiles) {
  Lines lines;
  std::string error;
  std::vector<std::string> problems;
  auto archive = zip::Archive::open(epub_test::dataOf(bytes), &error, &problems);
  // A book that cannot be opened yields a single error line, which is compared with the script's
  // like any other result.
  if (archive == nullptr) return {"error\tzip"};
  auto publication = Publication::read(archive, kBookURL, &problems);
  if (publication == nullptr) {
    // Tells a missing container file from every other reason for which the package could not be
    // read.
    bool noContainer = archive->find("META-INF/container.xml") == nullptr;
    return {noContainer ? "error\tcontainer" : "error\tpackage"};
  }
  lines.push_back("rootfile\t" + publication->packagePath());
  for (const ManifestItem& item : publication->manifest()) {
    lines.push_back("manifest\t" + item.id + "\t" + item.path + "\t" + item.mediaType);
  }
  for (const SpineItem& item : publication->spine()) {
    // A spine item refers to the manifest by index, so its path is looked up there.
    lines.push_back("spine\t" + publication->manifest()[item.manifestIndex].path + "\t" +
                    (item.linear ? "yes" : "no"));
  }
  // The engine is asked name by name, so these lines follow this list and not the order in the
  // package. Grouping both sides by name makes them comparable.
  const char* kNames[] = {"title",     "creator",     "subject", "description", "publisher",
                          "contributor", "date",      "type",    "format",      "identifier",
                          "source",    "language",    "relation", "coverage",   "rights"};
  for (const char* name : kNames) {
    std::string key = std::string("DC.") + name;
    uft::Value atom = uft::String::fromCString(key.c_str()).atomize();
    for (uint32_t i = 0; i < meta::Metadata::count(publication->metadata(), atom); ++i) {
      const meta::Entry* entry =
          meta::Entry::fromValue(meta::Metadata::getValue(publication->metadata(), atom, i));
      lines.push_back("meta\t" + key + "\t" + escaped(stringOf(entry->value())));
    }
  }

  // The same bytes are opened a second time through the host, because direction, contents and
  // resources are asked of the document rather than the publication. The host is declared first
  // and outlives the document.
  epub_test::TestHost host(bytes);
  auto* document = new PackageDocument(&host);
  document->setURL(dp::String(kBookURL));
  int direction = document->getPageProgressionDirection();
  // 2 is written as rtl and 1 as ltr; any other value leaves the field empty.
  lines.push_back(std::string("direction\t") + (direction == 2 ? "rtl" : direction == 1 ? "ltr" : ""));
  // A book without a table of contents gives null and adds no toc lines.
  if (dpdoc::TOCItem* root = document->getTOCRoot()) {
    tocLines(root, 0, &lines);
    root->release();
  }
  for (const ManifestItem& item : publication->manifest()) {
    if (!publication->isObfuscated(item.path)) continue;
    std::string url = document->entryURL(item.path);
    // The font is read through the document's own resource URL, so the hash and the file cover the
    // bytes a reader of the book would get, not the stored entry.
    dp::Data font = dpio::readStreamFully(document->openResource(dp::String(url.c_str())));
    // The number of fonts so far makes the name unique: font0.otf, then font1.otf.
    std::string file = folder + "/font" + std::to_string(fontFiles->size()) + ".otf";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is opened for the font check.
    std::ofstream(file, std::ios::binary) << epub_test::textOf(font);
    fontFiles->push_back(file);
    lines.push_back("font\t" + item.path + "\t" + epub_test::sha1Hex(font));
  }
  document->release();
  return lines;
}

class CorpusTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CorpusTest, ReadsWhatZipfileAndLxmlRead) {
  std::string name = GetParam();
  std::string bytes = epub_test::readFile(corpusPath(name));
  // Stops here if the book is missing or empty, before an error line could be mistaken for a
  // result.
  ASSERT_FALSE(bytes.empty());
  std::string folder = epub_test::makeTempFolder();
  Lines fonts;
  Lines mine = engineLines(bytes, folder, &fonts);
  Lines theirs = oracle(corpusPath(name));
  ASSERT_FALSE(theirs.empty()) << "package_oracle.py printed nothing (python3-lxml missing?)";
  // Fonts come in manifest order here, in encryption.xml order there.
  auto byKind = [](Lines lines) {
    groupMetadata(&lines);
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
      // Font lines are ordered as whole lines, so by path first, then by hash.
      return a.rfind("font\t", 0) == 0 && b.rfind("font\t", 0) == 0 && a < b;
    });
    return lines;
  };
  EXPECT_EQ(byKind(mine), byKind(theirs));
  for (const std::string& file : fonts) {
    Lines family = oracle("--open-font " + file);
    // Has to be an ASSERT, since the next line reads the first element.
    ASSERT_EQ(family.size(), 1u) << file;
    EXPECT_FALSE(family[0].empty());
  }
  epub_test::runCommand("rm -rf " + folder);
}

INSTANTIATE_TEST_SUITE_P(
    Epub, CorpusTest,
    ::testing::Values("broken-bad-crc.epub", "broken-corrupt-deflate.epub",
                      "broken-no-container.epub", "broken-truncated.epub",
                      "childrens-literature.epub", "cole-voyage-of-life-fxl.epub",
                      "epub2-dtbook.epub", "epub2-metamorphosis.epub", "epub2-oeb12-legacy.epub",
                      "georgia-cfi.epub", "israelsailing-hebrew.epub", "kusamakura-vertical.epub",
                      "moby-dick.epub", "regime-anticancer-arabic.epub", "svg-in-spine.epub",
                      "wasteland-otf-obf.epub", "wasteland.epub"),
    [](const ::testing::TestParamInfo<const char*>& info) {
      // Test names may hold just letters, digits and underscores, so "svg-in-spine.epub" becomes
      // "svg_in_spine". Two books must not end up with the same name.
      std::string name = info.param;
      name = name.substr(0, name.find('.'));
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

// A stored CRC that does not match fails that entry alone: the package
// still opens, and every other entry reads.
TEST(CorpusBrokenTest, ABadCrcFailsOneEntry) {
  std::string bytes = epub_test::readFile(corpusPath("broken-bad-crc.epub"));
  epub_test::TestHost host(bytes);
  auto* document = new PackageDocument(&host);
  document->setURL(dp::String(kBookURL));
  // Exactly one state is expected, so an extra error or progress state would fail the test as
  // well. It must have been reported by the time setURL() returns.
  EXPECT_EQ(host.states, std::vector<int>{dpdoc::kLoadingDone});
  std::string base = std::string(kBookURL) + "/EPUB/";
  // The damaged entry has to read as null data, not as partial or unchecked content.
  EXPECT_TRUE(dpio::readStreamFully(
                  document->openResource(dp::String((base + "wasteland-nav.xhtml").c_str())))
                  .isNull());
  EXPECT_FALSE(dpio::readStreamFully(
                   document->openResource(dp::String((base + "wasteland-content.xhtml").c_str())))
                   .isNull());
  document->release();
}

}  // namespace
}  // namespace package

#endif  // BOOKENGINE_CORPUS_DIR
