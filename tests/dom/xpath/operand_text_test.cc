// The string functions of two arguments and the string comparisons read
// their operands as bytes where they lie (a literal, an attribute value, the
// string-value of a node read in place). Each result must be the one the
// operands give through the general conversion: string(A) and string(B)
// make strings through the value protocol and compare those.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dom/value_coercion.h"
#include "foundation/set.h"
#include "xpath_test_util.h"

namespace xpath {
namespace {

using testing::textOf;
using testing::valueOf;

// Elements with one text, several texts around a comment, a processing
// instruction and a child element, CDATA, no text at all, an attribute in
// a namespace before the plain one of the same local name, xml:id and id,
// number-like attribute values, and a transparent-free nested element.
constexpr const char* kDocument =
    "<doc xmlns:x='urn:x'>"
    "<p class='a' xml:id='i1'>one 77</p>"
    "<p x:class='b' class='77'>t<!--c-->x<?pi d?><b>7</b>7</p>"
    "<p n='7' m=' 7 ' id='i2'>7</p>"
    "<p><![CDATA[7]]>7</p>"
    "<p class=''/>"
    "<p class='x y'><b>x</b><b> y</b></p>"
    "</doc>";

// Operands read in place (literals, ".", a first node of a node set, an
// attribute, a missing attribute or child) and ones made by functions.
constexpr const char* kOperands[] = {
    ".",  "'77'", "'7'",      "''", "7",      "@class",  "@x:class", "@*",
    "@m", "@ID",  "@missing", "b",  "text()", "missing", "(1 = 1)",  "concat(., '7')",
};

// Functions and operators of two strings, written around the two operands.
struct Template {
  const char* before;
  const char* middle;
  const char* after;
  bool needsStringOperand;  // a comparison compares strings only then
};

constexpr Template kTemplates[] = {
    {"contains(", ", ", ")", false},
    {"starts-with(", ", ", ")", false},
    {"substring-before(", ", ", ")", false},
    {"substring-after(", ", ", ")", false},
    {"", " = ", "", true},
    {"", " != ", "", true},
};

bool isStringLiteral(const std::string& operand) {
  return operand.size() >= 2 && operand.front() == '\'';
}

std::string apply(const Template& t, const std::string& a, const std::string& b) {
  return t.before + a + t.middle + b + t.after;
}

// string(A) keeps a missing node's null (a conversion of nothing).
std::string general(const std::string& operand) {
  return isStringLiteral(operand) ? operand : "string(" + operand + ")";
}

TEST(OperandTextTest, OperandsReadInPlaceGiveTheGeneralConversionsResults) {
  testing::Document document = testing::parseXML(kDocument);
  std::vector<mdom::Node> paragraphs;
  for (int i = 0; i < 6; ++i) paragraphs.push_back(testing::elementAt(document.root, {0, i}));
  int compared = 0;
  for (const Template& t : kTemplates) {
    for (const char* a : kOperands) {
      for (const char* b : kOperands) {
        if (t.needsStringOperand && !isStringLiteral(a) && !isStringLiteral(b)) continue;
        std::string fast = apply(t, a, b);
        std::string slow = apply(t, general(a), general(b));
        SCOPED_TRACE(fast);
        for (const mdom::Node& p : paragraphs) {
          SCOPED_TRACE(testing::describe(p));
          for (uft::AtomIndex type : {uft::atoms::k_string, uft::atoms::k_boolean}) {
            EXPECT_EQ(valueOf(fast.c_str(), p, type), valueOf(slow.c_str(), p, type));
            ++compared;
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 0);
}

// The same predicates as filters over the document, before and after edits
// of a text and of attributes: each evaluation reads the tree as it is.
TEST(OperandTextTest, FiltersFollowEditsOfTextsAndAttributes) {
  testing::Document document = testing::parseXML(kDocument);
  struct Case {
    const char* path;
    std::vector<std::string> before;
    std::vector<std::string> after;
  };
  mdom::Node second = testing::elementAt(document.root, {0, 1});
  mdom::Node firstText = testing::elementAt(document.root, {0, 0});
  firstText.traversal()->moveToChild(firstText, 0, false);
  auto edit = [&] {
    firstText.traversal()->replaceText(firstText, 0, -1, testing::str("no digits"));
    second.traversal()->setAttribute(second, testing::str("class"), testing::str("a"));
  };
  const std::vector<Case> kCases = {
      {"//p[contains(., '77')]", {"p", "p", "p"}, {"p", "p"}},
      {"//p[@class = 'a']", {"p"}, {"p", "p"}},
      {"//p['a' = @class]", {"p"}, {"p", "p"}},
      {"//p[@class = '77']", {"p"}, {}},
      {"//p[starts-with(., 'no')]", {}, {"p"}},
      {"//p[@ID = 'i2']", {"p"}, {"p"}},
      {"//*[contains(@class, 'y')]", {"p"}, {"p"}},
  };
  std::vector<std::vector<std::string>> found;
  for (const Case& c : kCases) found.push_back(testing::nodesOf(c.path, document.root));
  edit();
  for (size_t i = 0; i < kCases.size(); ++i) {
    SCOPED_TRACE(kCases[i].path);
    EXPECT_EQ(found[i], kCases[i].before);
    EXPECT_EQ(testing::nodesOf(kCases[i].path, document.root), kCases[i].after);
  }
  EXPECT_EQ(valueOf("string(//p[contains(., 'digits')])", document.root), "no digits");
}

// A resolver that rewrites the context node's text while the second
// operand is read: the first operand, read in place, is kept before that
// (as a string made of it was), so the comparison sees the text as it was.
class RewritingResolver : public Resolver {
 public:
  explicit RewritingResolver(const mdom::Node& text) : m_text(text) {}
  void variable(uft::Value* out, const uft::Value&) override {
    m_text.traversal()->replaceText(m_text, 0, -1, testing::str(std::string(20000, 'z').c_str()));
    *out = testing::str("77");
  }
  void function(uft::Value* out, const uft::Value&) override { *out = uft::Value(); }

 private:
  mdom::Node m_text;
};

TEST(OperandTextTest, TextReadInPlaceIsKeptWhileTheResolverRuns) {
  for (const char* text : {"contains(., $v)", ". = string($v)", "starts-with(., $v)"}) {
    SCOPED_TRACE(text);
    testing::Document document = testing::parseXML("<r><p>77</p></r>");
    mdom::Node p = testing::elementAt(document.root, {0, 0});
    mdom::Node pText = p;
    pText.traversal()->moveToChild(pText, 0, false);
    RewritingResolver resolver(pText);
    Context context(p, 1, &resolver);
    EXPECT_EQ(valueOf(testing::compile(text), p, &context, uft::atoms::k_boolean), "true");
    EXPECT_EQ(valueOf("string-length(.)", p, uft::atoms::k_number), "20000");
  }
}

// Reading "." for contains() records the nodes the string-value came from,
// as string(.) does.
TEST(OperandTextTest, ContainsRecordsTheSameDependenciesAsStringValue) {
  testing::Document document = testing::parseXML(kDocument);
  mdom::Node p = testing::elementAt(document.root, {0, 1});
  auto recorded = [&](const char* text) {
    Context context(p, 1, nullptr);
    context.setDependencySet(uft::Set::fromArray(nullptr, 0, 4));
    valueOf(testing::compile(text), p, &context, uft::atoms::k_boolean);
    return uft::Set::length(context.dependencySet());
  };
  size_t fromString = recorded("string(.) = 'x'");
  EXPECT_GT(fromString, 0u);
  EXPECT_EQ(recorded("contains(., 'x')"), fromString);
  EXPECT_EQ(recorded(". = 'x'"), fromString);
}

}  // namespace
}  // namespace xpath
