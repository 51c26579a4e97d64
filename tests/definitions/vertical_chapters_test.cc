// The chapters of kusamakura-vertical.epub through the first processing
// step. The book's sheet asks for vertical right-to-left writing on html.
// The engine does not apply linked sheets yet and html takes no style
// attribute, so body's style carries the sheet's body rule and html's
// writing mode, and every paragraph gets the same "margin: 1px 2px". The
// step must find the document vertical, report it so, and turn every box
// from the body on once (the margin becomes 2px 1px 2px 1px), keeping the
// style Dicts as every earlier holder saw them.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "../dom/korvel_test_util.h"
#include "../test_io.h"
#include "definitions_test_util.h"
#include "expansion/expander_dom.h"
#include "foundation/dict.h"
#include "foundation/tuple.h"
#include "vocabulary/known_name_services.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

#ifdef BOOKENGINE_CORPUS_DIR

constexpr int32_t kStyle = 7;
constexpr const char* kParagraphStyle = "margin: 1px 2px";
constexpr const char* kWritingMode = "-epub-writing-mode: vertical-rl;";

// The declarations of the first rule of sheet whose selector is selector.
std::string declarationsOf(std::string sheet, const std::string& selector) {
  sheet.erase(std::remove(sheet.begin(), sheet.end(), '\r'), sheet.end());
  size_t at = sheet.find("\n" + selector + "\n");
  if (at == std::string::npos) return "";
  size_t open = sheet.find('{', at);
  size_t close = sheet.find('}', open);
  std::string declarations = sheet.substr(open + 1, close - open - 1);
  // One line, quoted as an attribute value in double quotes.
  std::replace(declarations.begin(), declarations.end(), '\n', ' ');
  std::replace(declarations.begin(), declarations.end(), '"', '\'');
  return declarations;
}

// text with name="value" added to the start tags of tag (only the first
// when once).
std::string withAttribute(std::string text, const std::string& tag, const std::string& name,
                          const std::string& value, bool once) {
  const std::string open = "<" + tag;
  for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    char next = text[at + open.size()];
    if (std::string(" \t\r\n>/").find(next) == std::string::npos) continue;
    text.insert(at + open.size(), " " + name + "=\"" + value + "\"");
    if (once) break;
  }
  return text;
}

uft::Value styleOf(const mdom::Node& node) { return test::attribute(node, kStyle); }

std::string declared(const uft::Value& style, const char* property) {
  const uft::Value* found =
      uft::Dict::isDict(style)
          ? uft::Dict::find(style, propertyConfigForName(uft::String::atomFromCString(property)))
          : nullptr;
  if (found == nullptr) return "<absent>";
  if (!uft::Tuple::isTuple(*found)) return test::text(*found);
  std::string sides;
  for (size_t i = 0; i < uft::Tuple::length(*found); ++i) {
    sides += (i > 0 ? " " : "") + test::text(uft::Tuple::at(*found, i));
  }
  return sides;
}

// The elements of type id below node, in document order.
void collect(const mdom::Node& node, NameId id, std::vector<mdom::Node>& found) {
  mdom::Node child = node;
  node.traversal()->moveToChild(child, 0, true);
  for (; !child.isNull(); child.traversal()->moveToSibling(child, 1, true)) {
    if (child.traversal()->nodeType(child) == static_cast<int>(id)) found.push_back(child);
    collect(child, id, found);
  }
}

TEST(VerticalChaptersTest, EveryBoxFromTheBodyOnTurnsOnce) {
  const std::string reader =
      "python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
      "sys.stdout.buffer.write(z.read(sys.argv[2]) if len(sys.argv) > 2 else '\\n'.join("
      "n for n in z.namelist() if n.startswith('OPS/xhtml/') and n.endswith('.xhtml'))"
      ".encode())\" '" +
      std::string(BOOKENGINE_CORPUS_DIR) + "/epub/kusamakura-vertical.epub'";
  const std::string sheet = testio::commandOutput(reader + " OPS/css/vertical.css");
  const std::string htmlRule = declarationsOf(sheet, "html");
  const std::string bodyRule = declarationsOf(sheet, "body");
  ASSERT_NE(htmlRule.find(kWritingMode), std::string::npos);
  std::istringstream names(testio::commandOutput(reader));
  int chapters = 0;
  size_t paragraphs = 0;
  for (std::string name; std::getline(names, name);) {
    SCOPED_TRACE(name);
    std::string text = testio::commandOutput(reader + " '" + name + "'");
    text = withAttribute(text, "body", "style", bodyRule + kWritingMode, true);
    test::Book book(withAttribute(text, "p", "style", kParagraphStyle, false));
    mdom::Node html;
    book.processor->expanderDOM()->getRootNode(&html);
    html = mdom::elementAt(html, {0});
    std::vector<mdom::Node> ps;
    collect(html, nameIdOf(kXhtmlP), ps);
    if (ps.empty()) continue;
    const uft::Value heldBefore = styleOf(ps[0]);
    ASSERT_EQ(declared(heldBefore, "margin"), "1px 2px");

    ASSERT_EQ(book.processor->configureDocument(), 2);
    EXPECT_EQ(test::text(book.processor->writingMode()), "vertical-rl");
    for (int step = 0; step < 2; ++step) {
      for (const mdom::Node& p : ps) {
        EXPECT_EQ(declared(styleOf(p), "margin"), "2px 1px 2px 1px");
      }
      // A later step converts nothing again.
      book.processor->configureDocument();
    }
    // The Dict held before the step is not turned under its holder.
    EXPECT_EQ(declared(heldBefore, "margin"), "1px 2px");
    ++chapters;
    paragraphs += ps.size();
  }
  EXPECT_GE(chapters, 13);
  EXPECT_GT(paragraphs, 1000u);
}

#endif  // BOOKENGINE_CORPUS_DIR

}  // namespace
}  // namespace xda
