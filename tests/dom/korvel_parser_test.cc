/*
 * Checks how XML bytes become a Korvel tree, mostly by dumping the tree as text with dumpTree and
 * comparing that text. The expected text comes from lxml run in a python3 child process, from a
 * literal in the test, or from a second parse of the same bytes cut into other chunks. Failed
 * parses are checked through parsed.error, which holds the error name, the line and the column. A
 * few tests go below the dump and read the store's records, change flags or attribute values
 * directly. The lxml comparisons need /usr/bin/python3 with lxml installed.
 */
#include "dom/korvel_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <string>

#include "../test_io.h"
#include "dom/korvel_traversal.h"
#include "foundation/url.h"
#include "korvel_test_util.h"

namespace mdom {
namespace {

// Names are resolved by fixturePath. The split test parses each of these files about once per
// byte, so its time grows with the square of the file size: a new fixture should be small.
const char* const kFixtures[] = {"container.xml", "content.opf", "toc.ncx",
                                 "chapter.xhtml", "drawing.svg", "dc_metadata.opf"};

// The dump of the independent parser (lxml), through xml_tree_dump.py.
std::string oracleDump(const std::string& path) {
  std::string command = std::string("/usr/bin/python3 ") + BOOKENGINE_TEST_DATA +
                        "/../dom/xml_tree_dump.py '" + path + "'";
  testio::CommandResult run = testio::runCommand(command);
  if (!run.started) return "<python3 did not start>";
  return run.status == 0 ? run.output : "<oracle failed: needs python3-lxml>\n" + run.output;
}

// Parses xml and expects the tree the independent parser reads from the
// same bytes (written to fileName in the test's temporary folder).
Parsed parseAsTheOracleReads(const std::string& xml, const std::string& fileName) {
  std::string path = testio::scratchPath(fileName);
  {
    // The stream is a temporary that dies at the end of this statement, so the file is flushed and
    // closed before python3 opens it. Binary mode keeps the bytes equal to those parseXML gets.
    std::ofstream(path, std::ios::binary) << xml;
  }
  Parsed parsed = parseXML(xml);
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  // After a failure the run goes on, so the scratch file is still removed, and a caller that needs
  // a good parse has to check ok itself.
  EXPECT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(dumpTree(parsed.root), oracleDump(path));
  std::remove(path.c_str());
  return parsed;
}

TEST(KorvelParserTest, FixturesReadBackAsTheIndependentParserReadsThem) {
  for (const char* name : kFixtures) {
    SCOPED_TRACE(name);
    std::string path = fixturePath(name);
    Parsed parsed = parseXML(readFile(path));
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(dumpTree(parsed.root), oracleDump(path));
  }
}

TEST(KorvelParserTest, EverySplitOfTheInputGivesTheSameTree) {
  for (const char* name : kFixtures) {
    SCOPED_TRACE(name);
    std::string xml = readFile(fixturePath(name));
    std::string whole = dumpTree(parseXML(xml).root);
    // Every cut from 1 to size - 1 is tried, so tokens and multi-byte characters are cut at each
    // of their inner bytes. Each cut gets a fresh document, since a document takes its input only
    // once here.
    for (size_t split = 1; split < xml.size(); ++split) {
      Parsed parsed;
      parsed.dom.reset(KorvelDOM::create(0, 0));
      ParseError error;
      ASSERT_TRUE(parsed.dom->write(nullptr, xml.data(), static_cast<int>(split), &error, nullptr));
      ASSERT_TRUE(parsed.dom->write(nullptr, xml.data() + split,
                                    static_cast<int>(xml.size() - split), &error, nullptr));
      // A null pointer with length 0 ends the input. Only then can the parser tell an unfinished
      // document from one that has more to come.
      ASSERT_TRUE(parsed.dom->write(nullptr, nullptr, 0, &error, nullptr));
      parsed.dom->getRootNode(&parsed.root);
      ASSERT_EQ(dumpTree(parsed.root), whole) << "split at " << split;
    }
    EXPECT_EQ(dumpTree(parseXML(xml, 0, 1).root), whole) << "one byte at a time";
  }
}

// The message is compared whole: error name, line counted from 1, column counted from 0.
struct ErrorCase {
  const char* xml;
  const char* message;
};

TEST(KorvelParserTest, ErrorsCarryTheirNameLineAndColumn) {
  // The position depends on the kind of error. A mismatched end tag is reported at its name, after
  // "</", hence 3 2. A literally repeated attribute is reported at its second name, column 9.
  // Prefix errors, and duplicates seen only once prefixes are resolved (p:x and q:x both bound to
  // 'u'), are reported at the start of the tag, column 0 of that line. Input that ends too early
  // is reported at its end: "<a><b>text" has 10 bytes, so 1 10.
  const ErrorCase kCases[] = {
      {"<a>\n<b>\n</a>", "E_XML_MISMATCHED_TAG 3 2"},
      {"<x:a/>", "E_XML_UNBOUND_PREFIX 1 0"},
      {"<a>\n  <b x:y='1'/></a>", "E_XML_UNBOUND_PREFIX 2 2"},
      {"<a><b>text", "E_XML_NO_ELEMENT_FOUND 1 10"},
      {"", "E_XML_NO_ELEMENT_FOUND 1 0"},
      {"<a x='1' x='2'/>", "E_XML_DUPLICATE_ATTRIBUTE 1 9"},
      {"<a xmlns:p='u' xmlns:q='u' p:x='1' q:x='2'/>", "E_XML_DUPLICATE_ATTRIBUTE 1 0"},
      {"<a xmlns:p=''/>", "E_XML_NOT_WELL_FORMED 1 0"},
      {"<a>&undefined;</a>", "E_XML_UNDEFINED_ENTITY 1 3"},
      {"<a/><b/>", "E_XML_JUNK_AFTER_DOCUMENT_ELEMENT 1 4"},
      {"<a>&#0;</a>", "E_XML_REFERENCE_TO_INVALID_CHARACTER_NUMBER 1 3"},
      {"<a><![CDATA[open</a>", "E_XML_UNCLOSED_CDATA_SECTION 1 20"},
      {"<a xmlns:p='u' b='1' xmlns:q='u' c='2' p:x='1' d='3' q:x='2'/>",
       "E_XML_DUPLICATE_ATTRIBUTE 1 0"},
  };
  for (const ErrorCase& c : kCases) {
    SCOPED_TRACE(c.xml);
    Parsed parsed = parseXML(c.xml);
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.error, c.message);
  }
}

// The reserved prefixes and namespaces of Namespaces in XML; lxml refuses
// and accepts the same documents.
TEST(KorvelParserTest, ReservedPrefixesAndNamespacesAreRefused) {
  // The two accepted cases mark the limits of the rule: xml may be declared with its own
  // namespace, and a URI that merely contains "xmlns" is an ordinary one.
  const struct {
    const char* xml;
    bool accepted;
  } kCases[] = {
      {"<r xmlns:xmlns='urn:y'/>", false},
      {"<r xmlns:xml='urn:y'/>", false},
      {"<r xmlns:p='http://www.w3.org/XML/1998/namespace'/>", false},
      {"<r xmlns='http://www.w3.org/XML/1998/namespace'/>", false},
      {"<r xmlns:p='http://www.w3.org/2000/xmlns/'/>", false},
      {"<r xmlns='http://www.w3.org/2000/xmlns/'/>", false},
      {"<r xmlns:xml='http://www.w3.org/XML/1998/namespace' xml:lang='en'/>", true},
      {"<r xmlns:p='urn:xmlns'/>", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.xml);
    Parsed parsed = parseXML(c.xml);
    EXPECT_EQ(parsed.ok, c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(parsed.error, "E_XML_NOT_WELL_FORMED 1 0");
    }
    // The document stands between double quotes on a shell command line, so the cases quote their
    // attributes with single quotes and must stay free of double quotes, "$" and backticks.
    std::string command = "/usr/bin/python3 -c \"import sys; from lxml import etree; "
                          "etree.fromstring(sys.argv[1])\" \"" + std::string(c.xml) +
                          "\" 2>/dev/null";
    // etree.fromstring raises on a document it refuses, which makes python3 exit with a nonzero
    // status. Status 0 therefore means accepted.
    EXPECT_EQ(std::system(command.c_str()) == 0, c.accepted) << "lxml";
  }
}

TEST(KorvelParserTest, NamesWithAnEmptyPrefixOrLocalPartAreRefused) {
  const char* const kRefused[] = {"<:a/>", "<a:/>", "<:/>", "<r :x='1'/>",
                                  "<r xmlns:x='urn:x' x:='1'/>", "<r xmlns='urn:d'><:/></r>"};
  for (const char* xml : kRefused) {
    SCOPED_TRACE(xml);
    Parsed parsed = parseXML(xml);
    EXPECT_FALSE(parsed.ok);
    // rfind with position 0 tests for a leading match. Only the name is fixed here, as the line
    // and column after it may differ between the cases.
    EXPECT_EQ(parsed.error.rfind("E_XML_NOT_WELL_FORMED", 0), 0u) << parsed.error;
    std::string command = "/usr/bin/python3 -c \"import sys; from lxml import etree; "
                          "etree.fromstring(sys.argv[1])\" \"" + std::string(xml) +
                          "\" 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0) << "lxml";
  }
}

TEST(KorvelParserTest, ErrorNamesCoverTheTableWithOneFallback) {
  EXPECT_STREQ(korvelErrorName(1), "E_XML_OUT_OF_MEMORY");
  EXPECT_STREQ(korvelErrorName(26), "E_XML_SETTING_CHANGE_AFTER_START");
  EXPECT_STREQ(korvelErrorName(29), "E_XML_UNBOUND_PREFIX");
  // The codes 43 and 0 both give the general name, so a caller gets a printable name for them too.
  EXPECT_STREQ(korvelErrorName(43), "E_XML_NOT_WELL_FORMED");
  EXPECT_STREQ(korvelErrorName(0), "E_XML_NOT_WELL_FORMED");
}

TEST(KorvelParserTest, RecordsBuiltBeforeAFailureStay) {
  // The input ends with c and a still open. parseXML fetches the root node even after a failure,
  // and the pending text "more" must have become a record by then.
  Parsed parsed = parseXML("<a><b>text</b><c>more");
  EXPECT_FALSE(parsed.ok);
  EXPECT_EQ(dumpTree(parsed.root), "E {}a\n  E {}b\n    T \"text\"\n  E {}c\n    T \"more\"\n");
}

// Character data can reach the parser in several pieces: here "a", the entity's "&", "b", the
// CDATA "c" and "d". They must be joined until a tag ends the run. The second document is written
// as "<p>ab", "cd</p" and ">", so the run has to survive the end of a write as well.
TEST(KorvelParserTest, TextRunsBecomeOneRecord) {
  Parsed parsed = parseXML("<p>a&amp;b<![CDATA[c]]>d</p>");
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(dumpTree(parsed.root), "E {}p\n  T \"a&bcd\"\n");
  // Split inside the text across writes.
  EXPECT_EQ(dumpTree(parseXML("<p>abcd</p>", 0, 5).root), "E {}p\n  T \"abcd\"\n");
}

// Marks cleared between two writes: what the next write builds under the
// unmarked open elements marks them again, up to the document, which tells
// its observer once; what was built before the clearing stays unmarked.
TEST(KorvelParserTest, MarksClearedBetweenWritesReachTheOpenElementsAgain) {
  struct RootCount : ChangeObserver {
    void nodeChanged(const Node&) override { ++roots; }
    void documentReferenced(const uft::Value&) override {}
    void documentNotice(intptr_t) override {}
    int roots = 0;
  } observer;
  std::unique_ptr<KorvelDOM> dom(KorvelDOM::create(0, 0));
  ParseError error;
  // When the first write ends, r and a are open while x and y are complete. That is why r and a
  // get marked again and x and y do not.
  const std::string first = "<r><x/><a><y/>", second = "<b/>t</a><c/></r>";
  ASSERT_TRUE(dom->write(nullptr, first.data(), static_cast<int>(first.size()), &error, nullptr));
  dom->clearChanges();
  // Set after clearChanges, so the count covers the second write alone. Several nodes are built in
  // it, yet the document reports once, because it is already marked when the later ones arrive.
  dom->setChangeObserver(&observer);
  ASSERT_TRUE(dom->write(nullptr, second.data(), static_cast<int>(second.size()), &error, nullptr));
  ASSERT_TRUE(dom->write(nullptr, nullptr, 0, &error, nullptr));
  Node document;
  dom->getRootNode(&document);
  Traversal* t = document.traversal();
  Node r = elementAt(document, {0});
  Node a = elementAt(r, {1});
  EXPECT_EQ(t->changeFlags(document), kChangedBelow);
  EXPECT_EQ(t->changeFlags(r), kChangedBelow);
  EXPECT_EQ(t->changeFlags(a), kChangedBelow);
  EXPECT_EQ(t->changeFlags(elementAt(r, {0})), 0);     // x
  EXPECT_EQ(t->changeFlags(elementAt(a, {0})), 0);     // y
  EXPECT_EQ(t->changeFlags(elementAt(a, {1})), kChangedCreated);  // b
  EXPECT_EQ(t->changeFlags(elementAt(r, {2})), kChangedCreated);  // c
  // The index counts all children of a (y, b, t), so the text is number 2. Only the kChangedNew
  // bits are tested; other flags may be set beside them.
  EXPECT_NE(t->changeFlags(nodeAt(a, {2}, false)) & kChangedNew, 0);  // t
  EXPECT_EQ(observer.roots, 1);
  dom->setChangeObserver(nullptr);
}

TEST(KorvelParserTest, FixedPrefixesBindWithoutDeclaration) {
  Parsed parsed = parseXML("<svg:rect xlink:href='#a' xml:lang='en'/>");
  ASSERT_TRUE(parsed.ok) << parsed.error;
  // The prefixes svg and xlink show up as declarations on the element that used them, as if the
  // source had declared them. The prefix xml is bound without one.
  EXPECT_EQ(dumpTree(parsed.root),
            "E {http://www.w3.org/2000/svg}rect\n"
            "  N svg=http://www.w3.org/2000/svg\n"
            "  N xlink=http://www.w3.org/1999/xlink\n"
            "  A {http://www.w3.org/1999/xlink}href=\"#a\"\n"
            "  A {http://www.w3.org/XML/1998/namespace}lang=\"en\"\n");
}

// One raw name stands for different names as bindings come and go: each
// element and attribute resolves under the bindings in force where it stands.
TEST(KorvelParserTest, RepeatedNamesResolveUnderTheBindingsWhereTheyStand) {
  // a:x means urn:1, then inside s urn:2, urn:3 (its own declaration) and urn:2 again, and after s
  // urn:1. Plain x has no namespace except directly inside t, where it is in urn:d; xmlns='' on u
  // cancels that for its content. The unprefixed attribute k never takes the default namespace. A
  // name cached by its raw spelling alone would fail here.
  const std::string xml =
      "<r xmlns:a='urn:1'>"
      "<a:x a:k='1' k='0'/>"
      "<s xmlns:a='urn:2'><a:x a:k='2'/><a:x xmlns:a='urn:3' a:k='3'/><a:x a:k='4'/></s>"
      "<a:x a:k='5'/>"
      "<t xmlns='urn:d'><x/><u xmlns=''><x a:k='6'/></u><x/></t>"
      "<x/>"
      "</r>";
  parseAsTheOracleReads(xml, "korvel_parser_rebinding.xml");

  // The fixed prefixes are declared by every element that binds them, not by
  // the elements inside one that did.
  Parsed fixed = parseXML(
      "<r><svg:g xlink:href='#1'/><svg:g xlink:href='#2'><svg:g xlink:href='#3'/></svg:g>"
      "<svg:g/></r>");
  ASSERT_TRUE(fixed.ok) << fixed.error;
  // The g nested in the second one declares nothing, as both bindings are in force from its
  // parent. The last g declares svg again because the earlier bindings ended with their elements,
  // and leaves out xlink because it does not use it.
  EXPECT_EQ(dumpTree(fixed.root),
            "E {}r\n"
            "  E {http://www.w3.org/2000/svg}g\n"
            "    N svg=http://www.w3.org/2000/svg\n"
            "    N xlink=http://www.w3.org/1999/xlink\n"
            "    A {http://www.w3.org/1999/xlink}href=\"#1\"\n"
            "  E {http://www.w3.org/2000/svg}g\n"
            "    N svg=http://www.w3.org/2000/svg\n"
            "    N xlink=http://www.w3.org/1999/xlink\n"
            "    A {http://www.w3.org/1999/xlink}href=\"#2\"\n"
            "    E {http://www.w3.org/2000/svg}g\n"
            "      A {http://www.w3.org/1999/xlink}href=\"#3\"\n"
            "  E {http://www.w3.org/2000/svg}g\n"
            "    N svg=http://www.w3.org/2000/svg\n");
}

// A write far larger than the slices expat is fed gives the tree and the
// error position that small writes give, with characters cut across slices.
TEST(KorvelParserTest, LargeWritesParseAsSmallOnes) {
  std::string body;
  for (int i = 0; body.size() < (300u << 10); ++i) {
    // The line length changes with i, so the places where slices and 997-byte writes cut move
    // through tags, entities and the multi-byte characters.
    body += "<p n='" + std::to_string(i) + "'>caf\xC3\xA9 \xE2\x80\x94 " + std::string(i % 13, 'x') +
            "&amp;</p>\n";
  }
  const std::string good = "<r>\n" + body + "</r>";
  Parsed whole = parseXML(good);
  ASSERT_TRUE(whole.ok) << whole.error;
  Parsed small = parseXML(good, 0, 997);
  ASSERT_TRUE(small.ok) << small.error;
  EXPECT_EQ(dumpTree(whole.root), dumpTree(small.root));

  const std::string bad = "<r>\n" + body + "<q>\n  </r>";
  size_t lines = static_cast<size_t>(std::count(bad.begin(), bad.end(), '\n'));
  // The faulty end tag is on the last line, which no newline ends, so its number is the count of
  // newlines plus 1. It reads "  </r>", which puts the name at column 4.
  std::string expected = "E_XML_MISMATCHED_TAG " + std::to_string(lines + 1) + " 4";
  EXPECT_EQ(parseXML(bad).error, expected);
  EXPECT_EQ(parseXML(bad, 0, 997).error, expected);
}

// Attribute values that repeat share one string: every value still reads
// back as written (the independent parser's dump), whatever its length, its
// characters or the values met before it, and setting one attribute leaves
// the others that had the same value alone.
TEST(KorvelParserTest, RepeatedAttributeValuesReadBackAsWritten) {
  std::string xml = "<r>";
  for (int i = 0; i < 2000; ++i) {
    // Many short values of one length (table slots shared by different
    // values), repeats near and far, and the length limit on both sides.
    std::string n = std::to_string(i % 700);
    // Lengths run from 60 to 67 and each comes back every 8 elements, so long values repeat too.
    std::string longValue(60 + static_cast<size_t>(i % 8), 'x');
    xml += "<p class='body' n='" + n + "' m='" + std::to_string(i) + "' e='' u='caf\xC3\xA9" +
           n + "' r='a&amp;b&#x2014;" + n + "' l='" + longValue + "'/>";
  }
  xml += "</r>";
  Parsed parsed = parseAsTheOracleReads(xml, "korvel_parser_values.xml");
  ASSERT_TRUE(parsed.ok);

  Node first = elementAt(parsed.root, {0, 0});
  Node second = elementAt(parsed.root, {0, 1});
  Traversal* t = first.traversal();
  uft::Value value;
  // A shared string must keep its own properties: u holds a two-byte character in every element,
  // while class is plain ASCII.
  t->getAttribute(&value, second, atomOf("u"));
  EXPECT_FALSE(uft::String::isASCII(value));
  t->getAttribute(&value, second, atomOf("class"));
  EXPECT_TRUE(uft::String::isASCII(value));
  // Both elements were parsed with class "body". Setting it on the first must replace that
  // element's value, not write into a string the second may be using.
  t->setAttribute(first, atomOf("class"), str("changed"));
  t->getAttribute(&value, second, atomOf("class"));
  EXPECT_EQ(textOf(value), "body");
  t->getAttribute(&value, first, atomOf("class"));
  EXPECT_EQ(textOf(value), "changed");
}

TEST(KorvelParserTest, NamespaceDeclarationsLeadTheAttributeRun) {
  Parsed parsed = parseXML("<a xmlns='urn:d' xmlns:p='urn:p' k='v'><b/></a>");
  ASSERT_TRUE(parsed.ok);
  auto* traversal = static_cast<KorvelTraversal*>(parsed.root.traversal());
  Node a = elementAt(parsed.root, {0});
  const KorvelRecord& record = traversal->store().record(korvelIndex(a.handle()));
  // For an element, dataLength counts the namespace declarations at the front of its attributes:
  // xmlns and xmlns:p make 2, and k is not counted. The child b, which declares nothing, holds -1.
  EXPECT_EQ(record.dataLength, 2);
  Node b = elementAt(a, {0});
  EXPECT_EQ(traversal->store().record(korvelIndex(b.handle())).dataLength, -1);
  uft::Value uri;
  // b has no declarations, so the answers come from its ancestor a. The default namespace is asked
  // for by the name "xmlns"; an empty prefix yields an empty string, not null, which textOf would
  // show as "<null>".
  traversal->lookupNamespaceURI(&uri, b, atomOf("xmlns"));
  EXPECT_EQ(textOf(uri), "urn:d");
  traversal->lookupNamespaceURI(&uri, b, atomOf("p"));
  EXPECT_EQ(textOf(uri), "urn:p");
  traversal->lookupNamespaceURI(&uri, b, atomOf(""));
  EXPECT_EQ(textOf(uri), "");
  const uft::Value* declaration = nullptr;
  // The argument and the result are positions in the run: 0 starts, each result is passed back in
  // to go on, and 0 as a result means the end. From 1 the second declaration, p, is found and 2
  // returned; from 2 nothing is left.
  EXPECT_EQ(traversal->nextNamespaceDeclaration(a, 1, &declaration), 2);
  EXPECT_EQ(textOf(uft::QName::localName(*declaration)), "p");
  EXPECT_EQ(traversal->nextNamespaceDeclaration(a, 2, &declaration), 0);
}

TEST(KorvelParserTest, CommentsAndInstructionsAreDroppedOnRequest) {
  const char* xml = "<a><!--c--><?pi d?>t</a>";
  // The flags act separately: with kDropComments alone the instruction stays.
  EXPECT_EQ(dumpTree(parseXML(xml, kDropComments).root), "E {}a\n  P pi \"d\"\n  T \"t\"\n");
  EXPECT_EQ(dumpTree(parseXML(xml, kDropComments | kDropProcessingInstructions).root),
            "E {}a\n  T \"t\"\n");
}

// Long text is split into records whose length fits the length field.
TEST(KorvelParserTest, LongTextIsSplitNeverWrapped) {
  std::string text;
  // Every seventh character, 5715 of them, takes two bytes, so the text has 45715 bytes and needs
  // two records. dataLength counts bytes, not characters.
  for (int i = 0; i < 40000; ++i) text += (i % 7 == 0) ? "\xC3\xA9" : "x";
  Parsed parsed = parseXML("<a>" + text + "</a>");
  ASSERT_TRUE(parsed.ok);
  auto* traversal = static_cast<KorvelTraversal*>(parsed.root.traversal());
  Node child = nodeAt(elementAt(parsed.root, {0}), {0}, false);
  std::string joined;
  int records = 0;
  // moveToSibling changes child in place and leaves it null after the last sibling, which ends the
  // loop.
  for (; !child.isNull(); traversal->moveToSibling(child, 1, false), ++records) {
    const KorvelRecord& record = traversal->store().record(korvelIndex(child.handle()));
    EXPECT_GT(record.dataLength, 0);
    uft::Value value;
    traversal->textValue(&value, child, 0, -1);
    EXPECT_EQ(static_cast<size_t>(record.dataLength), textOf(value).size());
    joined += textOf(value);
  }
  EXPECT_EQ(records, 2);
  EXPECT_EQ(joined, text);
}

TEST(KorvelParserTest, NestingBeyondTheDepthFieldIsRefused) {
  std::string xml;
  // The tags are never closed, but the depth error has to come before the end of the input could
  // be reported as one.
  for (int i = 0; i < kKorvelMaxDepth + 2; ++i) xml += "<a>";
  Parsed parsed = parseXML(xml);
  EXPECT_FALSE(parsed.ok);
  EXPECT_EQ(parsed.error.rfind("E_XML_TOO_DEEP_NESTING 1 ", 0), 0u) << parsed.error;
  // Every record that was built keeps a depth that fits.
  auto* traversal = static_cast<KorvelTraversal*>(parsed.root.traversal());
  const KorvelStore& store = traversal->store();
  // Records are appended in document order, so the last one is the deepest element accepted. The
  // element that went too deep must not have left a record.
  EXPECT_EQ(store.record(store.nodeCount() - 1).depth, kKorvelMaxDepth - 1);
}

// Answers every external entity with fixed text and counts the requests.
class FixedResolver : public EntityResolver {
 public:
  explicit FixedResolver(const char* text) : m_text(text) {}
  void resolve(uft::Value* result, const uft::Value&, const uft::Value& systemURL) override {
    ++calls;
    lastURL = textOf(uft::URL::text(systemURL));
    *result = str(m_text);
  }
  int calls = 0;
  std::string lastURL;

 private:
  const char* m_text;
};

TEST(KorvelParserTest, ExternalSubsetIsReadOnlyThroughTheResolver) {
  const char* xml = "<!DOCTYPE a SYSTEM 'defs.dtd'><a>&e;</a>";
  // Without a resolver the subset is skipped and the entity stays unknown.
  Parsed plain = parseXML(xml);
  // With an external subset left unread, an unknown entity is no error, since the subset might
  // declare it; the reference just yields no text. Without a DOCTYPE the same kind of reference
  // fails with E_XML_UNDEFINED_ENTITY, as in the error cases above.
  EXPECT_TRUE(plain.ok) << plain.error;
  EXPECT_EQ(dumpTree(plain.root), "E {}a\n");
  FixedResolver resolver("<!ENTITY e 'from the subset'>");
  Parsed resolved = parseXML(xml, 0, 0, &resolver, "http://example.com/book/a.xml");
  ASSERT_TRUE(resolved.ok) << resolved.error;
  EXPECT_EQ(resolver.calls, 1);
  // The system identifier is relative and reaches the resolver already resolved against the
  // document's URL: defs.dtd beside book/a.xml.
  EXPECT_EQ(resolver.lastURL, "http://example.com/book/defs.dtd");
  EXPECT_EQ(dumpTree(resolved.root), "E {}a\n  T \"from the subset\"\n");
}

TEST(KorvelParserTest, EntityAmplificationStaysLimited) {
  std::string xml = "<!DOCTYPE a [<!ENTITY e0 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'>";
  // Each entity refers ten times to the one before it, so &e9; stands for 10^9 copies of e0 from a
  // document of well under a kilobyte or so. The parse has to stop with an error instead of
  // building that text.
  for (int i = 1; i < 10; ++i) {
    std::string e = "&e" + std::to_string(i - 1) + ";";
    xml += "<!ENTITY e" + std::to_string(i) + " '" + e + e + e + e + e + e + e + e + e + e + "'>";
  }
  xml += "]><a>&e9;</a>";
  Parsed parsed = parseXML(xml);
  EXPECT_FALSE(parsed.ok);
}

}  // namespace
}  // namespace mdom
