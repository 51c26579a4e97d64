// Importing large subtrees into a Korvel document: the copy equals the
// source, however deep or wide.

#include <gtest/gtest.h>

#include <string>

#include "korvel_edit_test_util.h"

namespace mdom {
namespace {

std::string deepXML(int levels) {
  std::string xml;
  for (int i = 0; i < levels; ++i) xml += "<e n=\"" + std::to_string(i) + "\">";
  xml += "leaf<!--c-->";
  for (int i = 0; i < levels; ++i) xml += "</e>";
  return xml;
}

std::string wideXML(int children) {
  std::string xml = "<w k=\"v\">";
  for (int i = 0; i < children; ++i)
    xml += "<c i=\"" + std::to_string(i) + "\">t" + std::to_string(i) + "</c>";
  return xml + "</w>";
}

constexpr int kLevels = 2000;

TEST(KorvelImportTest, DeepAndWideSubtreesCopyWhole) {
  for (const std::string& subtree : {deepXML(kLevels), wideXML(kLevels)}) {
    Parsed source = parseXML(subtree);
    ASSERT_TRUE(source.ok) << source.error;
    Parsed target = parseXML("<d/>");
    ASSERT_TRUE(target.ok);
    Node copy = childAt(source.root, {0});
    ASSERT_TRUE(target.root.traversal()->importNode(copy, target.root, true));
    EXPECT_TRUE(storeProblems(korvelOf(copy)->store()).empty());
    Node d = childAt(target.root, {0});
    d.traversal()->insertChild(d, copy, nullptr);
    EXPECT_TRUE(storeProblems(korvelOf(d)->store()).empty());
    const std::string prolog = "<?xml version=\"1.0\"?>";
    EXPECT_EQ(writeXML(target.root),
              prolog + "<d>" + writeXML(source.root).substr(prolog.size()) + "</d>");
  }
}

}  // namespace
}  // namespace mdom
