// The first processing step of documents whose style sheets ask for
// vertical right-to-left writing: the rules of a style element, and the
// chapters of kusamakura-vertical.epub with the book's own linked sheet,
// whose html rule asks for it. Every paragraph also gets the same style
// "margin: 1px 2px". The step must take the writing mode from html, turn
// the sheet's rules and every box from the body on once (the margin becomes
// 2px 1px 2px 1px), and keep the style Dicts as every earlier holder saw
// them.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../definitions/definitions_test_util.h"
#include "styled_services.h"
#include "../dom/korvel_test_util.h"
#include "../test_io.h"
#include "expansion/binding_pass.h"
#include "expansion/expander_dom.h"
#include "foundation/buffer.h"
#include "foundation/dict.h"
#include "foundation/tuple.h"
#include "foundation/url.h"
#include "stylesheets/style_sheet_service.h"
#include "vocabulary/known_name_services.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

constexpr int32_t kStyle = 7;
constexpr const char* kParagraphStyle = "margin: 1px 2px";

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

// The styled value of a property at element (a node of the expanding
// layer).
std::string styledValue(const mdom::Node& element, const char* property) {
  uft::Value value;
  element.traversal()->getAttribute(
      &value, element, propertyConfigForName(uft::String::atomFromCString(property)));
  return test::text(value);
}

// Delivers every sheet the document asks for, those of delivered sheets
// included: sheetAt gives the text for a URL.
template <typename SheetAt>
void deliverSheets(test::Book& book, SheetAt sheetAt) {
  for (size_t i = 0; i < book.owner.requests.size(); ++i) {
    const test::PageOwner::Request request = book.owner.requests[i];
    std::string sheet = sheetAt(test::text(uft::URL::toString(request.url)));
    notifyResourceLoaded(*book.processor, request.node,
                         uft::Buffer::fromBytes(sheet.data(), static_cast<uint32_t>(sheet.size())),
                         request.url, uft::Value());
  }
}

// The document element of book's expanding layer, after its load.
mdom::Node loadedRoot(test::Book& book) {
  mdom::Node source;
  book.dom->getRootNode(&source);
  book.processor->documentLoad().attachUserStyleSheet(source);
  mdom::Node html;
  book.processor->expanderDOM()->getRootNode(&html);
  return mdom::elementAt(html, {0});
}

TEST(VerticalSheetsTest, TheRulesOfAStyleElementTurnOnce) {
  test::Book book(
      "<html xmlns='http://www.w3.org/1999/xhtml'><head><style>"
      "html { -epub-writing-mode: vertical-rl; max-height: 28em; margin: 1px 2px }"
      "p { margin-top: 3px }</style></head><body><p>a</p></body></html>",
      600, 800, nullptr, test::styledServices());
  mdom::Node html = loadedRoot(book);
  deliverSheets(book, [](const std::string&) { return std::string(); });
  mdom::Node p = mdom::elementAt(html, {1, 0});
  ASSERT_EQ(styledValue(p, "margin-top"), "3px") << "the sheet applies";
  ASSERT_EQ(book.processor->processingStep().configureDocument(), 2);
  EXPECT_EQ(test::text(book.processor->writingMode()), "vertical-rl");
  for (int step = 0; step < 2; ++step) {
    EXPECT_EQ(styledValue(html, "max-width"), "28em");
    EXPECT_EQ(styledValue(html, "max-height"), "<null>");
    EXPECT_EQ(styledValue(p, "margin-left"), "3px");
    EXPECT_EQ(styledValue(p, "margin-top"), "<null>");
    book.processor->processingStep().configureDocument();
  }
}

#ifdef BOOKENGINE_CORPUS_DIR

constexpr const char* kPackage = "epub://book/";

// Reads members of the book: its chapter list without a name.
std::string fromBook(const std::string& member) {
  const std::string reader =
      "python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
      "n = sys.argv[2] if len(sys.argv) > 2 else None; "
      "sys.stdout.buffer.write(z.read(n) if n else '\\n'.join("
      "m for m in z.namelist() if m.startswith('OPS/xhtml/') and m.endswith('.xhtml'))"
      ".encode())\" '" +
      std::string(BOOKENGINE_CORPUS_DIR) + "/epub/kusamakura-vertical.epub'";
  return testio::commandOutput(member.empty() ? reader : reader + " '" + member + "'");
}

TEST(VerticalChaptersTest, EveryBoxFromTheBodyOnTurnsOnce) {
  std::istringstream names(fromBook(""));
  int chapters = 0;
  size_t paragraphs = 0;
  for (std::string name; std::getline(names, name);) {
    SCOPED_TRACE(name);
    std::string text = withAttribute(fromBook(name), "p", "style", kParagraphStyle, false);
    test::Book book(text, 600, 800, (kPackage + name).c_str(), test::styledServices());
    mdom::Node html = loadedRoot(book);
    // The package's sheets come from the book; any other is empty.
    deliverSheets(book, [](const std::string& url) {
      return url.rfind(kPackage, 0) == 0 ? fromBook(url.substr(std::strlen(kPackage)))
                                         : std::string();
    });
    std::vector<mdom::Node> ps;
    collect(html, nameIdOf(kXhtmlP), ps);
    if (ps.empty()) continue;
    const uft::Value heldBefore = styleOf(ps[0]);
    ASSERT_EQ(declared(heldBefore, "margin"), "1px 2px");
    auto styled = [&](const char* property) { return styledValue(html, property); };
    ASSERT_EQ(styled("max-height"), "28em") << "the sheet applies";

    ASSERT_EQ(book.processor->processingStep().configureDocument(), 2);
    EXPECT_EQ(test::text(book.processor->writingMode()), "vertical-rl");
    for (int step = 0; step < 2; ++step) {
      for (const mdom::Node& p : ps) {
        EXPECT_EQ(declared(styleOf(p), "margin"), "2px 1px 2px 1px");
      }
      // The sheet's html rule turned: its height limit is now a width limit.
      EXPECT_EQ(styled("max-width"), "28em");
      EXPECT_EQ(styled("max-height"), "<null>");
      // A later step converts nothing again.
      book.processor->processingStep().configureDocument();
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
