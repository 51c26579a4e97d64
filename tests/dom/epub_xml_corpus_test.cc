// Every XML member of the corpus EPUBs (packages, navigation, NCX, content
// documents, SVG, containers) parsed by the Korvel parser, whole and in small
// pieces: the well-formedness verdict must be xmllint's and the tree lxml's
// (epub_xml_oracle.py).
#ifdef BOOKENGINE_CORPUS_DIR

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../test_io.h"
#include "korvel_test_util.h"

namespace mdom {
namespace {

std::string run(const std::string& command) { return testio::runCommand(command).output; }

// The dump without namespace-declaration lines: lxml reports a declaration
// that repeats the binding in scope as no declaration; the element and
// attribute names carry the namespaces either way.
std::string withoutDeclarations(const std::string& dump) {
  std::istringstream in(dump);
  std::string line, out;
  while (std::getline(in, line)) {
    size_t indent = line.find_first_not_of(' ');
    if (indent != std::string::npos && line.compare(indent, 2, "N ") == 0) continue;
    out += line + "\n";
  }
  return out;
}

std::vector<std::string> books() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(BOOKENGINE_CORPUS_DIR "/epub")) {
    if (entry.path().extension() == ".epub") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class EpubXmlCorpusTest : public ::testing::TestWithParam<std::string> {};

TEST_P(EpubXmlCorpusTest, VerdictsAndTreesMatchXmllintAndLxml) {
  const std::string folder = testio::scratchPath("epub_xml");
  std::filesystem::create_directories(folder);
  std::istringstream members(run("/usr/bin/python3 '" BOOKENGINE_TEST_DATA "/../dom/epub_xml_oracle.py' '" +
                                 std::string(BOOKENGINE_CORPUS_DIR "/epub/") + GetParam() + "' '" + folder + "'"));
  std::string line;
  int checked = 0;
  while (std::getline(members, line)) {
    if (line == "unreadable") break;  // no central directory: nothing to compare
    std::istringstream fields(line);
    std::string kind, number, verdict, name;
    fields >> kind >> number >> verdict >> name;
    ASSERT_EQ(kind, "member") << line;
    SCOPED_TRACE(name);
    const std::string xml = readFile(folder + "/" + number + ".xml");
    for (size_t chunk : {size_t{0}, size_t{7}}) {
      SCOPED_TRACE("chunk " + std::to_string(chunk));
      Parsed parsed = parseXML(xml, 0, chunk);
      EXPECT_EQ(parsed.ok, verdict == "ok") << parsed.error;
      if (parsed.ok && verdict == "ok") {
        EXPECT_EQ(withoutDeclarations(dumpTree(parsed.root)),
                  withoutDeclarations(readFile(folder + "/" + number + ".dump")));
      }
    }
    ++checked;
  }
  std::filesystem::remove_all(folder);
  if (GetParam() != "broken-truncated.epub") {
    EXPECT_GT(checked, 2) << "epub_xml_oracle.py read nothing (python3-lxml or xmllint missing?)";
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, EpubXmlCorpusTest, ::testing::ValuesIn(books()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param.substr(0, info.param.size() - 5);
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace mdom

#endif  // BOOKENGINE_CORPUS_DIR
