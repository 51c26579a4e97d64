#include "dom/tree_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "../test_io.h"
#include "fake_tree.h"
#include "foundation/tuple.h"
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

// Every length up to a few blocks of sixteen, with the byte to escape at
// every place (first, inside, across block edges, in the overlapping last
// block, last) and a second one behind it: the references land where the
// bytes were, in text and in attribute values.
TEST(TreeWriterTest, EscapesAtEveryPlaceOfTextsOfEveryLength) {
  struct Reference {
    char byte;
    const char* text;
    bool attributeOnly;
  };
  const Reference kReferences[] = {
      {'&', "&amp;", false}, {'<', "&lt;", false}, {'>', "&gt;", false}, {'\r', "&#13;", false},
      {'"', "&quot;", true}, {'\t', "&#9;", true}, {'\n', "&#10;", true}};
  auto escaped = [&](const std::string& text, bool attribute) {
    std::string out;
    for (char c : text) {
      const Reference* found = nullptr;
      for (const Reference& reference : kReferences) {
        if (reference.byte == c && (attribute || !reference.attributeOnly)) found = &reference;
      }
      out += found != nullptr ? std::string(found->text) : std::string(1, c);
    }
    return out;
  };
  Parsed parsed = parseXML("<a/>");
  Node a = elementAt(parsed.root, {0});
  Traversal* t = a.traversal();
  const std::string kSpecial = "&<>\r\"\t\n";
  for (size_t length = 1; length <= 50; ++length) {
    for (size_t at = 0; at < length; ++at) {
      std::string text(length, 'x');
      for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + (i % 26));
      text[at] = kSpecial[(length + at) % kSpecial.size()];
      if (at + 5 < length) text[at + 5] = kSpecial[at % kSpecial.size()];
      SCOPED_TRACE(testing::Message() << "length " << length << " at " << at);
      XMLWriter writer;
      writer.characterBytes(text.data(), text.size());
      uft::Value written;
      writer.getResult(&written);
      EXPECT_EQ(textOf(written), escaped(text, false));
      t->setAttribute(a, str("v"), uft::String::fromBytes(text.data(), text.size()));
      EXPECT_EQ(writeXML(a), kHead + "<a v=\"" + escaped(text, true) + "\"></a>");
    }
  }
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
  std::string out = testio::commandOutput(command);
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


// What the base class's walk writes, every node asked through the virtual
// interface: the reference for a traversal's own walk.
std::string writeGenerically(const Node& root) {
  XMLWriter writer;
  root.traversal()->Traversal::writeSubtree(root, &writer);
  uft::Value text;
  writer.getResult(&text);
  return textOf(text);
}

// The Korvel walk reads records in place (names, text lengths, attribute
// runs); whatever the tree and wherever the walk starts, it must write what
// the generic walk writes.
TEST(TreeWriterTest, KorvelWalkWritesWhatTheGenericWalkWrites) {
  // The documents outlive every Node of theirs below.
  std::vector<Parsed> documents;
  documents.reserve(8);
  std::vector<std::pair<std::string, Node>> roots;
  auto keep = [&](Parsed parsed) {
    EXPECT_TRUE(parsed.ok) << parsed.error;
    documents.push_back(std::move(parsed));
    return documents.back().root;
  };
  for (const char* name : {"chapter.xhtml", "content.opf", "drawing.svg", "toc.ncx"}) {
    roots.emplace_back(name, keep(parseXML(readFile(fixturePath(name)))));
  }

  // An edited chapter: a moved paragraph, a created element with children
  // that is not inserted, texts created and replaced with a NUL inside (the
  // text ends there for every reader), a comment and an instruction made.
  Node chapter = keep(parseXML(readFile(fixturePath("chapter.xhtml"))));
  Traversal* t = chapter.traversal();
  Node body = elementAt(chapter, {0, 1});
  Node paragraph = elementAt(body, {1});
  t->insertChild(body, paragraph, nullptr);
  Node added(0, t);
  uft::Value name = str("http://www.w3.org/1999/xhtml^aside");
  t->createNode(added, kElementNode, &name);
  t->setAttribute(added, str("title"), str("a\t\"b\"\r\n<c>"));
  uft::Value nulText = uft::String::fromBytes("before\0after", 12);
  Node text(0, t);
  t->createNode(text, kTextNode, &nulText);
  t->insertChild(added, text, nullptr);
  uft::Value remark = str("a--b-");
  Node comment(0, t);
  t->createNode(comment, kCommentNode, &remark);
  t->insertChild(added, comment, nullptr);
  uft::Value instruction = uft::Tuple::pair(str("t"), str("x?>y"));
  Node pi(0, t);
  t->createNode(pi, kProcessingInstructionNode, &instruction);
  t->insertChild(added, pi, nullptr);
  Node first = nodeAt(paragraph, {0}, false);
  t->replaceText(first, 0, 2, uft::String::fromBytes("X\0Y", 3));
  roots.emplace_back("edited document", chapter);
  roots.emplace_back("detached element", added);
  roots.emplace_back("inner element", paragraph);
  roots.emplace_back("replaced text", first);
  roots.emplace_back("created text", text);
  Node attribute = paragraph;
  t->moveToAttribute(attribute, str("class"));
  roots.emplace_back("attribute", attribute);

  // Element classes: a transparent element is passed through, a subtree
  // root is reported but has no markup of its own, a class code is kept.
  auto plain = [](const char* local) {
    return uft::QName::create(atomOf(""), atomOf(""), atomOf(local));
  };
  ElementClassEntry classes[] = {
      {kTransparentNode, plain("t"), uft::Value(), uft::Value()},
      {kSubtreeRootNode, plain("s"), uft::Value(), uft::Value()},
      {3 * 256 + 1, plain("c"), uft::Value(), uft::Value()},
  };
  Node classed = keep(parseXML("<r><t>x<b/>y</t><s q='1'>z<c/></s><c k='v'/></r>", 0, 0, nullptr,
                               nullptr, classes, 3));
  roots.emplace_back("element classes", classed);
  roots.emplace_back("namespaces",
                     keep(parseXML("<p:a xmlns:p='urn:p' xmlns='urn:d' p:x='1' y='2'>"
                                   "<b xmlns:q='urn:q' q:z='3'><p:c xmlns:p='urn:p2'/></b>"
                                   "<e xmlns=''/></p:a>")));

  for (const auto& [label, root] : roots) {
    SCOPED_TRACE(label);
    std::string written = writeXML(root);
    EXPECT_EQ(written, writeGenerically(root));
    EXPECT_GT(written.size(), kHead.size());
  }
  // The text made with a NUL inside is written up to it.
  EXPECT_EQ(writeXML(added),
            kHead + "<aside xmlns=\"http://www.w3.org/1999/xhtml\" "
                    "title=\"a&#9;&quot;b&quot;&#13;&#10;&lt;c&gt;\">"
                    "before<!--a- -b- --><?t x? >y?></aside>");
  EXPECT_EQ(writeXML(first), kHead + "X");
  EXPECT_EQ(writeXML(classed), kHead + "<r>x<b></b>yz<c></c><c k=\"v\"></c></r>");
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
