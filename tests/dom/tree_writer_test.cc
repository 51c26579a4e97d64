#include "dom/tree_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fake_tree.h"
#include "korvel_test_util.h"

namespace mdom {
namespace {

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
      {"<a t='0123456789&amp;abcdefg\"'>0123456789&amp;abcdefghijklmno&lt;pq&gt;</a>",
       "<a t=\"0123456789&amp;abcdefg&quot;\">0123456789&amp;abcdefghijklmno&lt;pq&gt;</a>"},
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
  // A tree that gives its text only as values (no bytes in place).
  FakeTree tree;
  int a = tree.add(0, kElementNode, "a");
  tree.add(a, kTextNode, "#text", "1<2&3>\"\r");
  tree.add(a, kCommentNode, "#comment", "x--y-");
  tree.add(a, kProcessingInstructionNode, "t", "d?>e");
  tree.add(a, kEntityReferenceNode, "e");
  EXPECT_EQ(writeXML(tree.node("root")),
            kHead + "<a>1&lt;2&amp;3&gt;\"&#13;<!--x- -y- --><?t d? >e?>&e;</a>");
}

// An element whose name binds p to one URI while it declares p to another.
TEST(TreeWriterTest, RenamesAPrefixBoundTwiceByOneTag) {
  Parsed parsed = parseXML("<p:a xmlns:p='urn:A'/>");
  Node a = nodeAt(parsed.root, {0}, false);
  Traversal* t = a.traversal();
  uft::Value declaration = uft::QName::create(uft::predefinedAtom(uft::atoms::kNsXmlns),
                                              uft::predefinedAtom(uft::atoms::k_xmlns),
                                              atomOf("p"));
  t->setAttribute(a, declaration, str("urn:B"));
  Node c(0, t);
  uft::Value name = str("urn:B^c^p");
  t->createNode(c, kElementNode, &name);
  t->insertChild(a, c, nullptr);
  EXPECT_EQ(writeXML(parsed.root),
            kHead + "<p:a xmlns:p=\"urn:A\" xmlns:p_autogen_1=\"urn:B\">"
                    "<p_autogen_1:c></p_autogen_1:c></p:a>");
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


// A tree dump with adjacent text nodes merged, as parsing the written text
// merges them.
std::string mergedTexts(const std::string& dump) {
  std::string out, previous;
  size_t start = 0;
  while (start < dump.size()) {
    size_t end = dump.find('\n', start);
    std::string line = dump.substr(start, end - start);
    start = end + 1;
    size_t indent = line.find_first_not_of(' ');
    bool text = line.compare(indent, 3, "T \"") == 0;
    size_t previousIndent = previous.find_first_not_of(' ');
    if (text && !previous.empty() && previousIndent == indent &&
        previous.compare(indent, 3, "T \"") == 0) {
      previous = previous.substr(0, previous.size() - 1) + line.substr(indent + 3);
      continue;
    }
    if (!previous.empty()) out += previous + "\n";
    previous = line;
  }
  return previous.empty() ? out : out + previous + "\n";
}

TEST(TreeWriterTest, EditedTreesReparseEqual) {
  Parsed parsed = parseXML(readFile(fixturePath("chapter.xhtml")));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  Traversal* t = parsed.root.traversal();
  Node body = elementAt(parsed.root, {0, 1});
  Node heading = elementAt(body, {0});
  Node first = heading;
  t->moveToSibling(first, 1, true);
  // Move a paragraph to the end, drop the heading, add an element with an
  // awkward attribute and rewrite a text.
  t->insertChild(body, first, nullptr);
  t->removeNode(heading);
  Node added(0, t);
  uft::Value name = str("http://www.w3.org/1999/xhtml^aside");
  t->createNode(added, kElementNode, &name);
  t->setAttribute(added, str("title"), str("tab\there \"quoted\"\r\nline"));
  t->insertChild(body, added, &first);
  Node text = nodeAt(first, {0}, false);
  t->replaceText(text, 0, 2, str("At<&>"));

  std::string written = writeXML(parsed.root);
  Parsed reparsed = parseXML(written);
  ASSERT_TRUE(reparsed.ok) << reparsed.error;
  EXPECT_EQ(dumpTree(reparsed.root), mergedTexts(dumpTree(parsed.root)));
  std::string expected = canonical(written);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(canonical(writeXML(reparsed.root)), expected);
}

}  // namespace
}  // namespace mdom
