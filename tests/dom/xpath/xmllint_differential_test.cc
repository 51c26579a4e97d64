// The same expressions on the same document, evaluated by the engine and by
// `xmllint --xpath` (an independent XPath 1.0 implementation), for the
// expressions on which the engine's dialect agrees with XPath 1.0. Node sets
// are compared through count() and string().
//
// Known differences of the dialect, which this test leaves out (the other
// tests pin them):
// - comparisons with a node set use its first node only; two node sets are
//   never equal; "<" and ">" compare only when an operand is a number;
// - non-numeric text converts to null (arithmetic then gives null, or
//   "false" for "+"), not NaN; division and mod by zero give null;
// - sum() truncates its total to an integer;
// - attribute steps have the kind "attribute": count(@x) and sum(@x) are null;
// - a predicate filter's path value is the string-value of its first node;
// - "//" before a step without an axis is one descendant-or-self step:
//   //x[n] counts the x of the whole document, not of each parent, a//x
//   includes a itself when it is an x, and //node() includes the document;
// - node sets keep duplicates (//p/@*/.. yields each p once per attribute);
// - contains('', '') is false;
// - id() reads the attributes xml:id and id, without a DTD.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../test_io.h"
#include "xpath_test_util.h"

namespace xpath {
namespace {

const char kDocument[] =
    "<library>"
    "<shelf name='fiction'>"
    "<book id='b1' year='1999'><title>Alpha</title><price>10</price></book>"
    "<book id='b2' year='2004'><title>Beta</title><price>25</price><tag>new</tag></book>"
    "</shelf>"
    "<shelf name='poetry'>"
    "<book id='b3' year='1850'><title>Gamma</title><price>7</price></book>"
    "<note>see <em>also</em> fiction</note>"
    "</shelf>"
    "</library>";

const char* const kExpressions[] = {
    "count(//book)",
    "count(/library/shelf)",
    "count(//shelf[1]/book)",
    "count(//book[@year = '2004'])",
    "count(//book[price > 9])",
    "count(//book[tag = 'new'])",
    "count(//title/..)",
    "count(//em/ancestor::shelf)",
    "count(//book/following-sibling::book)",
    "count(//book/preceding-sibling::book)",
    "count(//shelf[2]/descendant::title)",
    "count(/library/shelf/book[last()])",
    "count(//book[position() = 2])",
    "string(//book[2]/title)",
    "string(//shelf[2]/@name)",
    "string(//shelf[2]/book/@id)",
    "string(//note)",
    "string(//book[@id = 'b3']/price)",
    "normalize-space(//note)",
    "concat(//book[1]/title, '-', //shelf[2]/book[1]/title)",
    "contains(//note, 'also')",
    "starts-with(//title, 'Al')",
    "substring-before('2004-05', '-')",
    "substring-after('2004-05', '-')",
    "translate('fiction', 'fi', 'FI')",
    "string-length('poetry')",
    "boolean(//tag)",
    "boolean(//missing)",
    "not(//missing)",
    "local-name(//shelf[2]/*[1])",
    "name(/library/*[2])",
    "sum(//price)",
    "floor(7.6)",
    "ceiling(7.2)",
    "round(7.5)",
    "1 + 2 * 3",
    "10 div 4",
    "7 mod 3",
    "-(2)",
    "2 > 1 and 'a' = 'a'",
    "1 = 2 or 3 >= 3",
    "//book[2]/price * 2",
    "number(//book[1]/price) + 1",
    "//book[1]/@year = '1999'",
    "true() and not(false())",
};

// What xmllint prints for the expression on the file, without the final
// line feed.
std::string xmllint(const char* expression, const std::string& path) {
  std::string command = "xmllint --xpath \"" + std::string(expression) + "\" " + path + " 2>&1";
  std::string output = testio::runCommand(command).output;
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

bool haveXmllint() { return std::system("xmllint --version > /dev/null 2>&1") == 0; }

// The engine's value of an expression (a node set through its string form).
std::string ours(const char* expression, const mdom::Node& root) {
  uft::Value compiled = testing::compile(expression);
  if (compiled.isNull()) return "<no parse>";
  Context context(root, 1, nullptr);
  uft::AtomIndex kind = valueKind(compiled);
  if (kind == uft::atoms::k_nodeset) kind = uft::atoms::k_string;
  return testing::valueOf(compiled, root, &context, kind);
}

class XmllintDifferentialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveXmllint()) GTEST_SKIP() << "no xmllint";
    m_path = testio::scratchPath("xpath_differential.xml");
    std::ofstream(m_path) << kDocument;
    m_document = testing::parseXML(kDocument);
  }

  std::string xmllint(const char* expression) const { return xpath::xmllint(expression, m_path); }

  std::string m_path;
  testing::Document m_document;
};

TEST_F(XmllintDifferentialTest, AgreesOnTheCommonDialect) {
  for (const char* expression : kExpressions) {
    SCOPED_TRACE(expression);
    EXPECT_EQ(ours(expression, m_document.root), xmllint(expression));
  }
}

// Existence by predicate, the principal node type of "*", text-only
// string-values, bound prefixes and the place of a node seen by function
// arguments, each on its own small document: the expected answer is
// XPath's, and xmllint agrees where it has one (an unbound prefix is an
// error there; here it matches nothing).
struct OwnDocumentCase {
  const char* document;
  const char* expression;
  const char* want;
  bool oracle;  // xmllint answers the same
};

// Four p, and q whose ids name some of their places: 2 and 4 behind "i",
// 3 and 4 bare (the DTD declares id an ID for xmllint).
const char kPlacedIds[] =
    "<!DOCTYPE r [<!ATTLIST q id ID #IMPLIED>]>"
    "<r><p/><p/><p/><p/><q id='i2'/><q id='i4'/><q id='3'/><q id='4'/></r>";

const OwnDocumentCase kMendedCases[] = {
    {"<r><q class='k'/><q/></r>", "boolean(//q[@class])", "true", true},
    {"<r><q class='k'/><q/></r>", "not(//q[@class])", "false", true},
    {"<r><q class='k'/><q/></r>", "boolean(//q[@class = 'z'])", "false", true},
    {"<r><q class='k'/><q/></r>", "boolean(/r[q[@class]])", "true", true},
    {"<r><q class='k'/><q/></r>", "boolean(/r[q[@lang]])", "false", true},
    {"<package><manifest><item id='a' href='x'/><item id='b'/></manifest></package>",
     "boolean(//item[@id = 'b'])", "true", true},
    {"<r>a<!--c--><q/>b<?p d?></r>", "count(//*)", "2", true},
    {"<r>a<!--c--><q/>b<?p d?></r>", "count(/r/*)", "1", true},
    {"<r>a<!--c--><q/>b<?p d?><s/></r>", "count(/r/q/following::*)", "1", true},
    {"<r><s/>a<!--c--><q/></r>", "count(/r/q/preceding::*)", "1", true},
    {"<r>a<!--c--><q/>b<?p d?></r>", "count(/r/q/ancestor::*)", "1", true},
    {"<r>Moby<!-- draft --> Dick</r>", "string(/r)", "Moby Dick", true},
    {"<r>a<?p d?>b<q>c<!--x--></q></r>", "string(/r)", "abc", true},
    {"<r xml:lang='en' lang='de'/>", "string(/r/@xml:lang)", "en", true},
    {"<r xml:lang='en' lang='de'/>", "string(/r/@lang)", "de", true},
    {"<r><title>x</title></r>", "count(//foo:title)", "0", false},
    {"<r><title>x</title></r>", "boolean(/r/@foo:title)", "false", false},
    // A function argument is evaluated where the call is: position() and
    // last() there are those of the predicate, also in the argument of
    // id(), whose nodes are pulled later, and whatever pulls them.
    {kPlacedIds, "count(//p[id(position())])", "2", true},
    {kPlacedIds, "count(//p[id(last())])", "4", true},
    {kPlacedIds, "count(//p[id(string(position()))])", "2", true},
    {kPlacedIds, "count(//p[id(concat('i', position()))])", "2", true},
    {kPlacedIds, "count(//p[id(concat('i', last()))])", "4", true},
    {kPlacedIds, "count(//p[count(id(concat('i', position()))) = 1])", "2", true},
    {kPlacedIds, "count(//p[id(concat('i', position()))/self::q])", "2", true},
    {kPlacedIds, "count(//p[not(id(position()))])", "2", true},
    {kPlacedIds, "string(//p[id(position())][2]/following-sibling::q[last()]/@id)", "4", true},
    // The same under a predicate of a counted sibling path: the head of the
    // predicate's path reads the predicate's place, so the count walks.
    {kPlacedIds, "count(//q[count(preceding-sibling::p[id(position())/self::q]) = 2])", "4", true},
    {kPlacedIds, "count(//q[count(preceding-sibling::p[id(last())/self::q]) = 4])", "4", true},
    {kPlacedIds, "count(//q[count(preceding-sibling::p[count(id(position())/self::q) = 1]) = 2])", "4", true},
    // The same arguments in calls of other functions.
    {kPlacedIds, "count(//p[string(position()) = '2'])", "1", true},
    {kPlacedIds, "count(//p[concat('i', position()) = 'i2'])", "1", true},
    {kPlacedIds, "count(//p[concat('i', last()) = 'i4'])", "4", true},
    {kPlacedIds, "count(//p[number(string(last())) = 4])", "4", true},
};

TEST(XPathMendedCases, AnswerAsXPathDoes) {
  bool oracle = haveXmllint();
  std::string path = testio::scratchPath("xpath_mended_case.xml");
  for (const OwnDocumentCase& c : kMendedCases) {
    SCOPED_TRACE(std::string(c.document) + " " + c.expression);
    testing::Document document = testing::parseXML(c.document);
    EXPECT_EQ(ours(c.expression, document.root), c.want);
    if (!oracle || !c.oracle) continue;
    std::ofstream(path) << c.document;
    EXPECT_EQ(xmllint(c.expression, path), c.want);
  }
}

// Paths matched as patterns against each element of a document: an element
// matches exactly when it is one of the nodes the path selects from the
// document. The elements are named by their n attribute, a letter in
// document order; want lists those of the nodes selected, as xmllint
// selects them where the dialect agrees (oracle).
struct PatternCase {
  const char* path;
  const char* want;
  bool oracle;
};

// Three q and a p under r, and three q under p; the ids of some q are the
// number of their siblings or a place among them.
const char kPlaces[] =
    "<r n='r'><q n='a' id='3'/><q n='b' id='1'/>"
    "<p n='c'><q n='d' id='3'/><q n='e' id='2'/><q n='f' id='1'/></p><q n='g' id='2'/></r>";

const PatternCase kPatternCases[] = {
    // Place-free predicates, and relative paths whose first step is taken
    // from the document.
    {"/r/q", "abg", true},
    {"/r/q[@id = 1]", "b", true},
    {"/r/*[q]/q[not(@id = 2)]", "df", true},
    {"r/p/q", "def", true},
    {"descendant::q[@id = 1]", "bf", true},
    // position() and last().
    {"/r/q[position() = 2]", "b", true},
    {"/r/p/q[position() < 3]", "de", true},
    {"/r/q[last()]", "g", true},
    {"/r/q[position() = last() - 1]", "b", true},
    {"/r/q[@id = last()]", "a", true},
    {"/r/p/q[@id = last()]", "d", true},
    {"descendant::q[2]", "b", true},
    // A number predicate.
    {"/r/q[2]", "b", true},
    {"/r/*[4]", "g", true},
    {"r/p/q[3]", "f", true},
    // Several predicates on one step: each tests the nodes the one before
    // it kept, in their places among those.
    {"/r/q[@id > 1][2]", "g", true},
    {"/r/q[2][@id = 1]", "b", true},
    {"/r/q[@id = 2][last()]", "g", true},
    {"/r/q[@id = 3][2]", "", true},
    // Predicates on a step that is not the last.
    {"/r/*[3]/q", "def", true},
    {"/r/*[last() - 1]/q[1]", "d", true},
    {"/r/p[1]/q[@id = last()]", "d", true},
    {"/r/q[1]/following-sibling::*[2]", "c", true},
    // Nested predicates: the inner ones read the places of their own step.
    {"/r/*[q[2]]", "c", true},
    {"/r/*[q[@id = last()]]/q", "def", true},
    {"/r/q[not(following-sibling::q[2])]", "bg", true},
    // "//" is one descendant-or-self step: its sequence is every q of the
    // document; a child step after it has one per parent.
    {"//q[last()]", "g", false},
    {"//q[2]", "b", false},
    {"//q[@id = 2][1]", "e", false},
    {"//p/q[last()]", "f", true},
    // Counted sibling paths: their count is kept per sibling unless a
    // predicate of theirs reads the place of a node.
    {"/r/p/q[count(preceding-sibling::q) = 2]", "f", true},
    {"/r/p/q[count(preceding-sibling::q[1]) = 1]", "ef", true},
    {"/r/p/q[count(following-sibling::q[last()]) = 1]", "de", true},
    {"/r/q[count(preceding-sibling::*[position() = 2]) = 1]", "g", true},
    // Following-sibling steps, which a distinct path walks once over all
    // siblings unless a predicate on the step reads the place of a node.
    {"/r/q/following-sibling::q", "bg", true},
    {"/r/q/following-sibling::*[1]", "bc", true},
    {"/r/q/following-sibling::q[last()]", "g", true},
    {"/r/q/following-sibling::*[position() = 2]", "cg", true},
    // Unions and parenthesized paths under predicates: the predicate reads
    // places in the whole node set.
    {"(/r/q | /r/p)[1]", "a", true},
    {"(/r/q | /r/p/q)[2]", "b", true},
    {"(/r/q | /r/p/q)[last()]", "g", true},
    {"(q | */q)[@id = 1][2]", "", true},
    {"(/r/q)[1]", "a", true},
    {"(/r/*)[2]", "b", true},
    {"(/descendant::*/q)[2]", "b", true},
    {"(//q)[3]", "d", true},
    {"(/r/q)[1]/following-sibling::*[1]", "b", true},
    // Axes whose steps are searched for the node: following and preceding.
    {"/r/q/following::q[1]", "bd", true},
    {"/r/q/preceding::q[1]", "af", true},
    {"/r/p/q/following::*[last()]", "g", true},
    {"//q[@id = 3]/preceding::*[2]", "a", true},
    {"/r/p/q[2]/preceding::q[position() = 1]", "d", true},
    // Parent and ancestor steps over attributes, whose nodes are searched:
    // those axes' own walks reach elements only.
    {"//@id/parent::*[1]", "abdefg", true},
    {"//@id/ancestor::*[1]", "abdefg", true},
    {"/r/q/@id/ancestor::*[1]", "abg", true},
    {"//@id/..", "abdefg", true},
    // Relative paths, matched differently from other context nodes.
    {"q[2]", "", true},
    {"(q | p)[2]", "", true},
    {"*/q[last()]", "g", true},
    {"../q[1]", "", true},
};

void elementsIn(const mdom::Node& node, std::vector<mdom::Node>* elements) {
  mdom::Node child = node;
  for (child.traversal()->moveToChild(child, 0, true); !child.isNull();
       child.traversal()->moveToSibling(child, 1, true)) {
    elements->push_back(child);
    elementsIn(child, elements);
  }
}

std::string nameOf(const mdom::Node& node) {
  uft::Value n;
  node.traversal()->getAttribute(&n, node, testing::str("n"));
  return testing::textOf(n);
}

// The names of the nodes path selects from the context node (context's), in
// document order, each once.
std::string selected(const uft::Value& path, const mdom::Node& node, Context* context) {
  std::string names;
  mdom::Node cursor;
  for (int n = 0; n < 100 && node.traversal()->nextValueNode(path, context, &cursor); ++n) {
    names += nameOf(cursor);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// The names of the elements that match path in context.
std::string matching(const uft::Value& path, const std::vector<mdom::Node>& elements,
                     Context* context) {
  std::string names;
  for (const mdom::Node& element : elements) {
    mdom::Node node = element;
    uft::Value answer;
    matchValue(&answer, path, context, &node);
    if (answer.isTrue()) names += nameOf(element);
  }
  return names;
}

// What xmllint selects, by the names of the nodes.
std::string xmllintSelects(const char* path, const std::string& file) {
  std::string output = xmllint(("(" + std::string(path) + ")/@n").c_str(), file);
  std::string names;
  for (size_t at = 0; (at = output.find("n=\"", at)) != std::string::npos; at += 4) {
    names += output[at + 3];
  }
  return names;
}

TEST(XPathPatternTest, NodesMatchAPathWhenItSelectsThem) {
  bool oracle = haveXmllint();
  std::string file = testio::scratchPath("xpath_pattern_places.xml");
  std::ofstream(file) << kPlaces;
  testing::Document document = testing::parseXML(kPlaces);
  std::vector<mdom::Node> elements;
  elementsIn(document.root, &elements);
  // r, p, and the first q under p.
  const mdom::Node contextNodes[] = {elements[0], elements[3], elements[4]};
  for (const PatternCase& c : kPatternCases) {
    SCOPED_TRACE(c.path);
    uft::Value path = testing::compile(c.path);
    ASSERT_FALSE(path.isNull());
    Context plain(document.root, 1, nullptr);
    EXPECT_EQ(selected(path, document.root, &plain), c.want);
    Context distinct(document.root, 1, nullptr);
    distinct.setDistinctPath(path);
    EXPECT_EQ(selected(path, document.root, &distinct), c.want) << "as a distinct path";
    // One context per match, then one for all of them, as a style sheet
    // keeping it would.
    std::string fresh;
    for (const mdom::Node& element : elements) {
      Context context(document.root, 1, nullptr);
      fresh += matching(path, {element}, &context);
    }
    EXPECT_EQ(fresh, c.want);
    Context kept(document.root, 1, nullptr);
    kept.setDistinctPath(path);
    EXPECT_EQ(matching(path, elements, &kept), c.want) << "in one context";
    if (oracle && c.oracle) EXPECT_EQ(xmllintSelects(c.path, file), c.want) << "xmllint";
    // From other context nodes, matching agrees with the engine's selection.
    for (const mdom::Node& at : contextNodes) {
      Context selecting(at, 1, nullptr);
      std::string want = selected(path, at, &selecting);
      Context context(at, 1, nullptr);
      EXPECT_EQ(matching(path, elements, &context), want) << "from " << nameOf(at);
    }
  }
}

// Attribute steps, whose axis is searched for the node, with predicates
// that read places: an attribute node matches exactly when the path selects
// it, from the document and from p.
TEST(XPathPatternTest, AttributesMatchAPathWhenItSelectsThem) {
  testing::Document document = testing::parseXML(kPlaces);
  std::vector<mdom::Node> elements;
  elementsIn(document.root, &elements);
  const char* const kPaths[] = {"/r/q/@*[1]", "/r/q/@*[last()]", "//q/@id[. = 2]",
                                "(//@id)[2]", "q/@*[2]"};
  for (const mdom::Node& at : {document.root, elements[3]}) {
    Context all(at, 1, nullptr);
    std::vector<mdom::Node> attributes;
    mdom::Node cursor;
    uft::Value everyAttribute = testing::compile("//@*");
    while (attributes.size() < 100 && mdom::Node::nextValueNode(&cursor, everyAttribute, &all)) {
      attributes.push_back(cursor);
    }
    for (const char* text : kPaths) {
      SCOPED_TRACE(std::string(text) + " from " + testing::describe(at));
      uft::Value path = testing::compile(text);
      Context selecting(at, 1, nullptr);
      std::vector<std::string> selected = testing::nodesOf(path, at, &selecting, 100);
      std::vector<std::string> matched;
      Context context(at, 1, nullptr);
      for (const mdom::Node& attribute : attributes) {
        mdom::Node node = attribute;
        uft::Value answer;
        matchValue(&answer, path, &context, &node);
        if (answer.isTrue()) matched.push_back(testing::describe(attribute));
      }
      EXPECT_EQ(matched, selected);
    }
  }
}

}  // namespace
}  // namespace xpath
