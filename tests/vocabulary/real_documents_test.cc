// Real documents parsed into the engine's XML DOM after the known names are
// registered: every element must report the id its name has in the published
// name lists, and every attribute the configuration the lists give it. The
// element and attribute names come from an independent parser
// (element_names.py, Python's ElementTree).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../dom/korvel_test_util.h"
#include "../dom/text_sink.h"
#include "../style/style_test_util.h"
#include "dom/attr_config.h"
#include "dom/xpath/context.h"
#include "dom/xpath/parser.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/value_parsers.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/known_name_services.h"
#include "vocabulary/known_name_table.h"
#include "vocabulary/vocabulary_parsers.h"
#include "vocabulary_test_util.h"

namespace xda {
namespace {

using test::textOf;

using css::testing::runCommand;

// The quotes keep blanks and shell characters in a path from splitting or changing the command;
// the path itself must not contain a single quote.
std::string quotedPath(const std::string& path) { return "'" + path + "'"; }

std::string scriptPath() {
  return std::string(BOOKENGINE_TEST_DATA) + "/../vocabulary/element_names.py";
}

// What the lists say: element "{ns}local" -> (record index, flag word), and
// for every style property its ordinal by name.
struct Lists {
  std::map<std::string, std::pair<uint32_t, uint32_t>> elements;
  std::map<std::string, int32_t> properties;
  std::map<std::string, int32_t> attributeOrdinals;  // "{ns}local" of the few inline ones

  Lists() {
    for (const auto& line : test::nameListLines("record")) {
      // Records without a name cannot match an element, so they get no entry.
      if (line[3] == "-") continue;
      std::string ns = line[4] == "-" ? "" : line[4];
      elements["{" + ns + "}" + line[3]] = {std::stoul(line[1]), std::stoul(line[5], nullptr, 16)};
    }
    for (const auto& line : test::nameListLines("config")) {
      // Bit 0x100 of the flags selects the style properties: 0x4300 for overflow-wrap has it, 0x2
      // for requiredFeatures does not.
      if (std::stoul(line[6], nullptr, 16) & 0x100) properties[line[3]] = std::stoi(line[1]);
      if (line[2] == "xda" && line[3] == "chunks") chunks = std::stoi(line[1]);
    }
  }
  // Ordinal of xda:chunks. The 0 is set before the constructor's body runs, although it is
  // declared below it, so the ordinal found there is kept.
  int32_t chunks = 0;
};

const Lists& lists() {
  // The fixture is read and split once, at the first call, and the result serves every document.
  static const Lists instance;
  return instance;
}

// The configuration the lists give attribute `name` ("{ns}local") of an
// element: the DOM's own for the xml namespace; for a known element "id",
// xda:chunks, and the style properties where the flag word has 0x1. No
// vocabulary defines element-specific attributes yet.
uft::Value expectedConfig(bool known, uint32_t flags, const std::string& name) {
  const std::string xmlNs = "{http://www.w3.org/XML/1998/namespace}";
  // The xml attributes are tested before `known`, because they have their configuration on
  // elements of unknown names too.
  if (name == xmlNs + "lang") return mdom::AttrConfig::xmlLang();
  if (name == xmlNs + "space") return mdom::AttrConfig::xmlSpace();
  if (name == xmlNs + "base") return mdom::AttrConfig::xmlBase();
  if (name == xmlNs + "id") return mdom::AttrConfig::xmlId();
  if (!known) return uft::Value();
  if (name == "{}id") return mdom::AttrConfig::plainId();
  if (name == "{http://ns.trelvik.com/2004/xda}chunks") return attributeConfig(lists().chunks);
  // Style properties count only without a namespace: "{}color" is looked up as "color", while a
  // color attribute in some namespace falls through to null. So does a plain "class", which is
  // neither "id" nor a style property.
  if ((flags & 0x1) && name.compare(0, 2, "{}") == 0) {
    auto found = lists().properties.find(name.substr(2));
    if (found != lists().properties.end()) return attributeConfig(found->second);
  }
  return uft::Value();
}

std::string expandedName(const uft::Value& name) {
  // The DOM may report an attribute's name as its configuration instead of a QName; plainName
  // gives the QName in both cases.
  const uft::Value& plain = mdom::AttrConfig::plainName(name);
  const uft::Value& ns = uft::QName::namespaceURI(plain);
  return "{" + (ns.isNull() ? std::string() : textOf(ns)) + "}" +
         textOf(uft::QName::localName(plain));
}

// Appends the descendants of the node in document order, each parent before its children.
// checkDocument relies on this order to walk the listing in step. The node passed in is not added
// itself.
void collectElements(const mdom::Node& node, std::vector<mdom::Node>* out) {
  for (int i = 0;; ++i) {
    mdom::Node child = node;
    // The step works on a copy, so `node` stays at the parent for the next index. A null handle
    // after the move means there is no child i.
    child.traversal()->moveToChild(child, i, true);  // the handle tells
    if (child.isNull()) return;
    out->push_back(child);
    collectElements(child, out);
  }
}

// Parses the document, registers the known names and compares every element
// and attribute with the independent listing.
void checkDocument(const std::string& xml, const std::string& listing) {
  std::unique_ptr<mdom::KorvelDOM> dom(mdom::KorvelDOM::create(0, 0));
  registerKnownNames(*dom);
  ASSERT_TRUE(domtest::writeText(*dom, xml));
  mdom::Node root;
  dom->getRootNode(&root);
  std::vector<mdom::Node> elements;
  collectElements(root, &elements);

  std::vector<std::string> expected;
  std::string line;
  // Splits the listing into lines. A line is stored when its newline is reached, so the last one
  // needs a newline as well.
  for (char c : listing) {
    if (c != '\n') {
      line += c;
      continue;
    }
    expected.push_back(line);
    line.clear();
  }
  // Index of the next unread line. The listing has one "E {ns}local" line for each element,
  // followed by an "A {ns}local" line for each of its attributes, and both loops below advance
  // this index.
  size_t at = 0;
  size_t elementCount = 0;
  for (const mdom::Node& element : elements) {
    ASSERT_LT(at, expected.size());
    ASSERT_EQ(expected[at].compare(0, 2, "E "), 0) << expected[at];
    std::string name = expected[at++].substr(2);
    SCOPED_TRACE(name);
    auto found = lists().elements.find(name);
    bool known = found != lists().elements.end();
    uint32_t flags = known ? found->second.second : 0;
    int type = element.traversal()->nodeType(element);
    // An element whose name the lists do not have must report type 1; a known one reports the id
    // made from its record index.
    EXPECT_EQ(static_cast<uint32_t>(type), known ? nameIdOf(found->second.first) : 1u);

    std::vector<std::string> listed;
    while (at < expected.size() && expected[at].compare(0, 2, "A ") == 0) {
      listed.push_back(expected[at++].substr(2));
    }
    std::map<std::string, uft::Value> reported;
    const uft::Value* attributeName = nullptr;
    // The walk starts with position 0 and hands each returned position back to get the next
    // attribute; a returned 0 ends it.
    for (intptr_t position =
             element.traversal()->nextAttribute(element, -1, 0, &attributeName, nullptr);
         position != 0; position = element.traversal()->nextAttribute(element, -1, position,
                                                                      &attributeName, nullptr)) {
      std::string expanded = expandedName(*attributeName);
      // Namespace declarations are attributes to the DOM, but ElementTree does not report them, so
      // they are left out. The 31 is the length of the compared prefix with both braces.
      if (expanded.compare(0, 31, "{http://www.w3.org/2000/xmlns/}") == 0) continue;
      // A name that is no configuration is stored as null, which is what expectedConfig returns
      // for an attribute without one.
      reported[expanded] =
          mdom::AttrConfig::fromValue(*attributeName) ? *attributeName : uft::Value();
    }
    std::vector<std::string> reportedNames;
    for (const auto& entry : reported) reportedNames.push_back(entry.first);
    // The map yields its names sorted, so the listed ones are sorted too. Attribute order is
    // therefore not checked here.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(reportedNames, listed);
    for (const auto& entry : reported) {
      SCOPED_TRACE(entry.first);
      EXPECT_EQ(entry.second, expectedConfig(known, flags, entry.first));
      // The table's own lookup agrees with what the DOM did.
      if (known && !entry.second.isNull() && entry.first.find("XML/1998") == std::string::npos) {
        // Names in the xml namespace are skipped, since their configurations are the DOM's own and
        // not the table's. Plain "id" is not skipped: the table must answer with the DOM's
        // configuration for it.
        EXPECT_EQ(attributeConfigFor(nullptr, static_cast<NameId>(type),
                                     mdom::AttrConfig::fromValue(entry.second)->name),
                  entry.second);
      }
    }
    ++elementCount;
  }
  // Lines left over are elements that the DOM did not deliver.
  EXPECT_EQ(at, expected.size());
  // Without this an empty document with an empty listing would pass.
  EXPECT_GT(elementCount, 0u);
}

TEST(RealDocumentsTest, SmallSvgWithPresentationAttributes) {
  std::string path = test::fixturePath("presentation.svg");
  checkDocument(mdom::readFile(path),
                runCommand("python3 " + quotedPath(scriptPath()) + " " + quotedPath(path)));
}

#ifdef BOOKENGINE_CORPUS_DIR
TEST(RealDocumentsTest, CorpusChapterAndSvg) {
  struct Case {
    const char* book;
    const char* member;
  };
  const Case kCases[] = {
      {"moby-dick.epub", "OPS/chapter_016.xhtml"},
      {"svg-in-spine.epub", "OPS/Images/cover.svg"},
      {"svg-in-spine.epub", "OPS/Images/Tsuru_wiki-2b.svg"},
      {"epub2-dtbook.epub", "OPS/content_001.xml"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.member);
    std::string book = std::string(BOOKENGINE_CORPUS_DIR) + "/epub/" + c.book;
    // The member is written through sys.stdout.buffer, so its bytes arrive without a text
    // conversion. The Python program uses no single quotes, because the shell command puts it in
    // them.
    std::string xml = runCommand(
        "python3 -c 'import sys, zipfile; sys.stdout.buffer.write("
        "zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' " +
        quotedPath(book) + " " + c.member);
    // A failed extraction leaves no text, and the case stops here instead of comparing nothing.
    ASSERT_FALSE(xml.empty());
    checkDocument(xml, runCommand("python3 " + quotedPath(scriptPath()) + " " + quotedPath(book) +
                                  " " + c.member));
  }
}
#endif

TEST(RealDocumentsTest, StyleNameSelectorFindsTheStyledElements) {
  const char* kDocument =
      "<office:text xmlns:office='urn:oasis:names:tc:opendocument:xmlns:office:1.0'"
      " xmlns:text='urn:oasis:names:tc:opendocument:xmlns:text:1.0'>"
      "<text:p text:style-name='P1'>a<text:span text:style-name='P1'>b</text:span></text:p>"
      "<text:p text:style-name='P2'>c</text:p><text:h style-name='P1'>d</text:h>"
      "</office:text>";
  mdom::Parsed parsed = mdom::parseXML(kDocument);
  ASSERT_TRUE(parsed.ok) << parsed.error;
  uft::Value selector = styleNameSelectorParser()->parse(nullptr, uft::String::fromCString("P1"));
  ASSERT_FALSE(selector.isNull());
  xpath::Context context(parsed.root, 1, nullptr);
  mdom::Node cursor;
  std::vector<std::string> found;
  // The cursor starts as a null node and each successful call moves it to the next match. The
  // limit of 10 ends the loop if the selector never runs out.
  while (found.size() < 10 && parsed.root.traversal()->nextValueNode(selector, &context, &cursor)) {
    uft::Value name;
    cursor.traversal()->nodeName(&name, cursor);
    found.push_back(textOf(uft::QName::localName(name)));
  }
  // The second paragraph has another style name, and the heading's style-name is in no namespace,
  // so neither is selected. The nested span is found even though its parent matched already.
  EXPECT_EQ(found, (std::vector<std::string>{"p", "span"}));
}


// The attribute axis lists every attribute of an element whose name the
// vocabulary knows: the attributes with configurations of their own ("id",
// the style properties) and the others, in the order written.
TEST(RealDocumentsTest, AttributeWildcardsListEveryAttributeOfKnownElements) {
  std::unique_ptr<mdom::KorvelDOM> dom(mdom::KorvelDOM::create(0, 0));
  registerKnownNames(*dom);
  ASSERT_TRUE(domtest::writeText(
      *dom, "<html xmlns='http://www.w3.org/1999/xhtml'><body><p id='a1' class='x' title='t' "
            "color='red'/><q lang='en' id='a2'/></body></html>"));
  mdom::Node root;
  dom->getRootNode(&root);
  // Only the p has a class, so the predicates count its four attributes: [3] is title and [last()]
  // is color. The last expression climbs from @id to the p and takes its attributes again,
  // filtered by value.
  struct Case {
    const char* expression;
    const char* want;
  } const kCases[] = {
      {"//*/@*", "id=a1 class=x title=t color=red lang=en id=a2"},
      {"//@*", "id=a1 class=x title=t color=red lang=en id=a2"},
      {"//*/attribute::node()", "id=a1 class=x title=t color=red lang=en id=a2"},
      {"//*[@class]/@*[3]", "title=t"},
      {"//*[@class]/@*[last()]", "color=red"},
      {"//*[@class]/@id/../@*[. = 'red']", "color=red"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expression);
    xpath::Parser parser(c.expression, nullptr);
    ASSERT_TRUE(parser.parse());
    xpath::Context context(root, 1, nullptr);
    std::string found;
    mdom::Node cursor;
    // At most 20 results are read, more than the six that the longest case expects, so a cursor
    // that never ends fails the comparison instead of hanging the test.
    for (int n = 0; n < 20 && root.traversal()->nextValueNode(parser.result(), &context, &cursor);
         ++n) {
      uft::Value name;
      uft::Value text;
      cursor.traversal()->nodeName(&name, cursor);
      cursor.traversal()->textValue(&text, cursor, 0, -1);
      if (n > 0) found += ' ';
      // The name of an attribute with a configuration is not a plain QName, so plainName comes
      // before localName.
      found += textOf(uft::QName::localName(mdom::AttrConfig::plainName(name))) + "=" + textOf(text);
    }
    EXPECT_EQ(found, c.want);
  }
}

}  // namespace
}  // namespace xda
