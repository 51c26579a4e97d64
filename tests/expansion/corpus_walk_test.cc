// Every XHTML, SVG and DTBook document of the corpus EPUBs through the three
// layers. The source walk must count what xmllint counts; the top layer's
// element walk what an independent walk with the published expansion rules
// shows (expansion_walk_oracle.py): no-op subtrees hidden, containers
// flattened, templates in place of their elements. Every attribute of every
// shown element is read, and a second walk makes no new views or splices.

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <sstream>
#include <string>
#include <vector>

#include "../test_io.h"
#include "expansion_test_util.h"

namespace xda {
namespace {

#ifdef BOOKENGINE_CORPUS_DIR

std::string quotedPath(const std::string& path) { return "'" + path + "'"; }

// Elements below node (node included when it is one), walking element
// children; each element's attributes are all read.
int countElements(const mdom::Node& node) {
  int count = 0;
  std::vector<mdom::Node> stack{node};
  while (!stack.empty()) {
    mdom::Node current = std::move(stack.back());
    stack.pop_back();
    mdom::Traversal* t = current.traversal();
    if (mdom::nodeKind(t->nodeType(current)) == mdom::kElementNode) {
      ++count;
      const uft::Value* name = nullptr;
      const uft::Value* value = nullptr;
      for (intptr_t p = t->nextAttribute(current, -1, 0, &name, &value); p != 0;
           p = t->nextAttribute(current, -1, p, &name, &value)) {
        uft::Value copy = *value;
      }
    }
    mdom::Node child = current;
    t->moveToChild(child, 0, true);
    for (; !child.isNull(); child.traversal()->moveToSibling(child, 1, true)) stack.push_back(child);
  }
  return count;
}

struct OracleLine {
  std::string file;  // where the oracle wrote the document
  int total = 0;
  int hidden = 0;
  int containers = 0;
  int shown = 0;
};

std::vector<OracleLine> oracleLines(const std::string& book, const std::string& folder) {
  std::string script = std::string(BOOKENGINE_TEST_DATA) + "/../expansion/expansion_walk_oracle.py";
  std::string lists = std::string(BOOKENGINE_TEST_DATA) + "/vocabulary/name_lists.txt";
  std::string definitions =
      std::string(BOOKENGINE_TEST_DATA) + "/definitions/reference_definitions.txt";
  std::istringstream in(testio::commandOutput(
      "python3 " + quotedPath(script) + " " + quotedPath(lists) + " " + quotedPath(definitions) +
      " " + quotedPath(book) + " " + quotedPath(folder)));
  std::vector<OracleLine> lines;
  OracleLine line;
  while (in >> line.file >> line.total >> line.hidden >> line.containers >> line.shown) {
    lines.push_back(line);
  }
  return lines;
}

TEST(CorpusWalkTest, TopLayerShowsTheSourceLessNoopsAndContainers) {
  std::string folder = std::string(BOOKENGINE_CORPUS_DIR) + "/epub";
  DIR* dir = opendir(folder.c_str());
  ASSERT_NE(dir, nullptr);
  std::vector<std::string> books;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() > 5 && name.substr(name.size() - 5) == ".epub") books.push_back(name);
  }
  closedir(dir);
  char scratch[] = "/tmp/expansion_walk_XXXXXX";
  ASSERT_NE(mkdtemp(scratch), nullptr);
  int documents = 0;
  for (const std::string& name : books) {
    std::string book = folder + "/" + name;
    for (const OracleLine& line : oracleLines(book, scratch)) {
      const std::string& file = line.file;
      SCOPED_TRACE(name + " " + file);
      std::string counted = testio::commandOutput(
          "xmllint --nonet --xpath 'count(//*)' " + quotedPath(file) + " 2>/dev/null");
      EXPECT_EQ(std::atoi(counted.c_str()), line.total);
      test::Expanded doc(testio::readFile(file));
      EXPECT_EQ(countElements(doc.source.root), line.total);
      mdom::Node top = doc.filteredRoot();
      EXPECT_EQ(countElements(top), line.shown);
      int32_t views = doc.processor->expanderDOM()->liveViews();
      int32_t splices = doc.processor->splicerDOM()->liveSplices();
      EXPECT_EQ(countElements(top), line.shown);
      EXPECT_EQ(doc.processor->expanderDOM()->liveViews(), views);
      EXPECT_EQ(doc.processor->splicerDOM()->liveSplices(), splices);
      ++documents;
    }
  }
  testio::runCommand(std::string("rm -rf ") + scratch);
  EXPECT_GT(documents, 200);
}

#endif

}  // namespace
}  // namespace xda
