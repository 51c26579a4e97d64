// The same expressions on the same document, evaluated by the engine and by
// `xmllint --xpath` (an independent XPath 1.0 implementation), for the
// expressions on which the engine's dialect agrees with XPath 1.0. Node sets
// are compared through count() and string().
//
// Known differences of the dialect, which this test leaves out (the other
// tests pin them):
// - substring() takes 0-based byte offsets, and string-length() counts bytes;
// - comparisons with a node set use its first node only; two node sets are
//   never equal; "<" and ">" compare only when an operand is a number;
// - non-numeric text converts to null (arithmetic then gives null, or
//   "false" for "+"), not NaN; division and mod by zero give null;
// - sum() truncates its total to an integer;
// - attribute steps have the kind "attribute": count(@x) and sum(@x) are null;
// - the name test "*" passes text and comment nodes too, and ancestor::*
//   reaches the document node; child steps visit element children only;
// - a predicate filter's path value is the string-value of its first node;
// - "//" is one descendant-or-self step: //x[n] counts the x of the whole
//   document, not of each parent;
// - a path ending in a predicate that is not numeric and not a comparison
//   has the kind "boolean" (count() of it is null), and "|" is not evaluated;
// - id() reads the attributes xml:id and id, without a DTD.

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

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

class XmllintDifferentialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("xmllint --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
    m_path = ::testing::TempDir() + "xpath_differential.xml";
    std::ofstream(m_path) << kDocument;
    m_document = testing::parseXML(kDocument);
  }

  // What xmllint prints for the expression, without the final line feed.
  std::string xmllint(const char* expression) const {
    std::string command = "xmllint --xpath \"" + std::string(expression) + "\" " + m_path + " 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[256];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
      pclose(pipe);
    }
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
  }

  std::string m_path;
  testing::Document m_document;
};

TEST_F(XmllintDifferentialTest, AgreesOnTheCommonDialect) {
  for (const char* expression : kExpressions) {
    SCOPED_TRACE(expression);
    uft::Value compiled = testing::compile(expression);
    ASSERT_FALSE(compiled.isNull());
    Context context(m_document.root, 1, nullptr);
    uft::AtomIndex kind = valueKind(compiled);
    if (kind == uft::atoms::k_nodeset) kind = uft::atoms::k_string;
    std::string ours = testing::valueOf(compiled, m_document.root, &context, kind);
    EXPECT_EQ(ours, xmllint(expression));
  }
}

}  // namespace
}  // namespace xpath
