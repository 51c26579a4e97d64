// The package documents of the corpus books (OPF, NCX, encryption.xml and
// DTBook content) parsed after the known names are registered: every element
// must carry the id that the known-name table gives its expanded name, or
// the plain element type when the table has no record of that name (never a
// document-defined id). The element names come from an independent reader
// (xmllint, through xmllint_elements.py).

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "../test_io.h"
#include "definitions_test_util.h"
#include "dom/traversal.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

#ifdef BOOKENGINE_CORPUS_DIR

std::string textOf(const uft::Value& value) {
  return value.isString() ? std::string(uft::String::data(value), uft::String::length(value))
                          : std::string();
}

// "{namespace}local" of every known name, to its id.
const std::map<std::string, NameId>& knownIds() {
  static const std::map<std::string, NameId> ids = [] {
    std::map<std::string, NameId> byName;
    for (uint32_t index = 0; index < kKnownNameCount; ++index) {
      const uft::Value& name = knownNameRecordAt(index).qualifiedName;
      if (name.isNull()) continue;
      byName["{" + textOf(uft::QName::namespaceURI(name)) + "}" +
             textOf(uft::QName::localName(name))] = nameIdOf(index);
    }
    return byName;
  }();
  return ids;
}

void collectElements(const mdom::Node& node, std::vector<mdom::Node>* out) {
  for (int i = 0;; ++i) {
    mdom::Node child = node;
    child.traversal()->moveToChild(child, i, true);
    if (child.isNull()) return;
    out->push_back(child);
    collectElements(child, out);
  }
}

// Checks one document against the names xmllint listed for it.
void checkDocument(const std::string& file, const std::vector<std::string>& listed) {
  SCOPED_TRACE(file);
  test::KnownDocument document = test::parseKnown(testio::readFile(file));
  std::vector<mdom::Node> elements;
  collectElements(document.root, &elements);
  ASSERT_EQ(elements.size(), listed.size());
  for (size_t i = 0; i < elements.size(); ++i) {
    SCOPED_TRACE(listed[i]);
    NameId id = static_cast<NameId>(elements[i].traversal()->nodeType(elements[i]));
    auto known = knownIds().find(listed[i]);
    if (known != knownIds().end()) {
      EXPECT_EQ(id, known->second);
    } else {
      EXPECT_EQ(id, 1u);  // an element of no known name
    }
  }
}

TEST(PackageDocumentsTest, EveryElementGetsTheIdOfItsName) {
  const char* kBooks[] = {"childrens-literature",   "cole-voyage-of-life-fxl", "epub2-dtbook",
                          "epub2-metamorphosis",    "epub2-oeb12-legacy",      "georgia-cfi",
                          "israelsailing-hebrew",   "kusamakura-vertical",     "moby-dick",
                          "regime-anticancer-arabic", "svg-in-spine",          "wasteland-otf-obf",
                          "wasteland"};
  std::string scratch = testio::scratchPath("package_documents");
  std::string command = "mkdir -p '" + scratch + "' && python3 '" +
                        std::string(BOOKENGINE_TEST_DATA) + "/../definitions/xmllint_elements.py' '" +
                        scratch + "'";
  for (const char* title : kBooks) {
    command += " '" + std::string(BOOKENGINE_CORPUS_DIR) + "/epub/" + title + ".epub'";
  }
  std::string listing = testio::commandOutput(command);
  std::string file;
  std::vector<std::string> names;
  size_t documents = 0;
  size_t start = 0;
  for (size_t end = listing.find('\n'); end != std::string::npos;
       start = end + 1, end = listing.find('\n', start)) {
    std::string line = listing.substr(start, end - start);
    if (line.compare(0, 2, "F ") != 0) {
      names.push_back(line.substr(2));
      continue;
    }
    if (!file.empty()) checkDocument(file, names);
    file = line.substr(2);
    names.clear();
    ++documents;
  }
  if (!file.empty()) checkDocument(file, names);
  testio::runCommand("rm -rf '" + scratch + "'");
  // Every book has its OPF; the EPUB 2 books their NCX, the obfuscated one
  // its encryption.xml and the DTBook book its content.
  EXPECT_GE(documents, 20u);
}

#endif

}  // namespace
}  // namespace xda
