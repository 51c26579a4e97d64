#include "dom/tree_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fake_tree.h"
#include "korvel_test_util.h"

namespace mdom {
namespace {

std::string writeXML(const Node& root) {
  XMLWriter writer;
  EXPECT_EQ(writeTree(root, &writer), 1);
  uft::Value text;
  writer.getResult(&text);
  return textOf(text);
}

std::string serialise(const std::string& xml) {
  Parsed parsed = parseXML(xml);
  EXPECT_TRUE(parsed.ok) << parsed.error;
  return writeXML(parsed.root);
}

const std::string kHead = "<?xml version=\"1.0\"?>";

TEST(TreeWriterTest, WritesParsedDocuments) {
  struct Case {
    const char* input;
    const char* written;
  };
  const Case kCases[] = {
      {"<a/>", "<a></a>"},
      {"<a xmlns='urn:x'><b/></a>", "<a xmlns=\"urn:x\"><b></b></a>"},
      {"<a>a&lt;b &amp; c \"q\" &gt;</a>", "<a>a&lt;b &amp; c \"q\" &gt;</a>"},
      {"<a t='x\"y&amp;&lt;'/>", "<a t=\"x&quot;y&amp;&lt;\"></a>"},
      {"<a><!--x--><?t d?></a>", "<a><!--x--><?t d?></a>"},
      {"<p:a xmlns:p='urn:p'><p:b xmlns:p='urn:p'/></p:a>",
       "<p:a xmlns:p=\"urn:p\"><p:b></p:b></p:a>"},
      {"<a xmlns:q='urn:q' q:t='1'><b q:u='2'/></a>",
       "<a xmlns:q=\"urn:q\" q:t=\"1\"><b q:u=\"2\"></b></a>"},
      // Values that parsing would normalise or end early.
      {"<a t='&#9;&#10;&#13;'>&#13;</a>", "<a t=\"&#9;&#10;&#13;\">&#13;</a>"},
      {"<a xmlns='urn:&quot;q'/>", "<a xmlns=\"urn:&quot;q\"></a>"},
      {"<a xmlns='urn:x'><b xmlns=''/></a>", "<a xmlns=\"urn:x\"><b xmlns=\"\"></b></a>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(serialise(c.input), kHead + c.written);
  }
}

TEST(TreeWriterTest, EscapesMarkupThatCannotBeWrittenAsItIs) {
  FakeTree tree;
  int a = tree.add(0, kElementNode, "a");
  tree.add(a, kCommentNode, "#comment", "x--y-");
  tree.add(a, kProcessingInstructionNode, "t", "d?>e");
  tree.add(a, kEntityReferenceNode, "e");
  EXPECT_EQ(writeXML(tree.node("root")),
            kHead + "<a><!--x- -y- --><?t d? >e?>&e;</a>");
}

// Runs xmllint --c14n over the text; the canonical form, or "" on failure.
std::string canonical(const std::string& xml) {
  char path[] = "/tmp/tree_writer_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return "";
  FILE* file = fdopen(fd, "w");
  fwrite(xml.data(), 1, xml.size(), file);
  fclose(file);
  std::string command = std::string("xmllint --c14n ") + path + " 2>/dev/null";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    if (pclose(pipe) != 0) out.clear();
  }
  std::remove(path);
  return out;
}

TEST(TreeWriterTest, RoundTripsFixturesThroughParseWriteReparse) {
  for (const char* name : {"chapter.xhtml", "container.xml", "content.opf", "dc_metadata.opf",
                           "drawing.svg", "toc.ncx"}) {
    SCOPED_TRACE(name);
    std::string original = readFile(fixturePath(name));
    Parsed first = parseXML(original);
    ASSERT_TRUE(first.ok) << first.error;
    std::string written = writeXML(first.root);
    Parsed second = parseXML(written);
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(dumpTree(second.root), dumpTree(first.root));
    std::string expected = canonical(original);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(canonical(written), expected);
  }
}

}  // namespace
}  // namespace mdom
