// The style-sheet service over whole documents: style elements, linked
// sheets, xml-stylesheet instructions, @import and the user sheet reach the
// elements their selectors match, with CSS's precedence.

#include "stylesheets/style_sheet_service.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "../definitions/definitions_test_util.h"
#include "styled_services.h"
#include "../dom/korvel_test_util.h"
#include "../test_io.h"
#include "expansion/binding_pass.h"
#include "expansion/expander_dom.h"
#include "foundation/buffer.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"

namespace xda {
namespace {

constexpr int32_t kFontSize = 57;
constexpr int32_t kFontStyle = 60;
constexpr int32_t kColor = 45;
constexpr int32_t kBackgroundColor = 77;
constexpr int32_t kTextIndent = 134;

using test::text;

// A document whose load has completed, read with the service.
struct Loaded : test::Book {
  explicit Loaded(const std::string& xml, const char* url = nullptr)
      : Book(xml, 600, 800, url, test::styledServices()) {
    mdom::Node root;
    dom->getRootNode(&root);
    processor->documentLoad().attachUserStyleSheet(root);
  }
  // The owner delivers the sheet asked for by request i.
  void deliver(size_t i, const char* sheet) {
    ASSERT_LT(i, owner.requests.size());
    const test::PageOwner::Request& request = owner.requests[i];
    notifyResourceLoaded(*processor, request.node,
                         uft::Buffer::fromBytes(sheet, static_cast<uint32_t>(std::strlen(sheet))),
                         request.url, uft::Value());
  }
  std::string requested(size_t i) const {
    return i < owner.requests.size() ? text(uft::URL::toString(owner.requests[i].url)) : "<none>";
  }
  // The styled value of a property at the source element at path.
  std::string style(std::initializer_list<int> path, int32_t ordinal) {
    mdom::Node root;
    dom->getRootNode(&root);
    mdom::Node expanded = processor->expandedNodeOf(mdom::elementAt(root, path));
    uft::Value value;
    expanded.traversal()->getAttribute(&value, expanded, attributeConfig(ordinal));
    return text(value);
  }
};

constexpr const char* kHtml = "<html xmlns='http://www.w3.org/1999/xhtml'>";

TEST(StyleSheetServiceTest, StyleElementsAndTheUserSheetFollowTheCascade) {
  Loaded book(std::string(kHtml) +
              "<head><style>p { font-style: italic; color: red !important }"
              " .b { font-size: 20px } p.b { font-style: normal } #c { color: blue }"
              " p { broken: ; font-size: 11px; }</style></head>"
              "<body><p>a</p><p class='b' id='c'>b</p></body></html>");
  // The user sheet is asked for once, and last.
  ASSERT_EQ(book.owner.requests.size(), 1u);
  EXPECT_EQ(book.requested(0), StyleSheetService::kUserStyleSheet);
  book.deliver(0, "p { text-indent: 3px } .b { font-size: 30px }");
  EXPECT_EQ(book.style({0, 1, 0}, kFontStyle), "italic");
  EXPECT_EQ(book.style({0, 1, 1}, kFontStyle), "normal");  // the more specific selector
  EXPECT_EQ(book.style({0, 1, 0}, kFontSize), "11px");     // after the broken declaration
  EXPECT_EQ(book.style({0, 1, 1}, kFontSize), "30px");     // the user sheet comes last
  EXPECT_EQ(book.style({0, 1, 1}, kColor), "red");  // important beats the id selector
  EXPECT_EQ(book.style({0, 1, 1}, kTextIndent), "3px");
}

TEST(StyleSheetServiceTest, LinkedSheetsLoadFromThePackageOnly) {
  Loaded book(std::string("<?xml-stylesheet href='pi.css' type='text/css'?>") + kHtml +
                  "<head><link rel='stylesheet' href='../css/a.css'/>"
                  "<link rel='stylesheet' href='file:///etc/passwd'/>"
                  "<link rel='stylesheet' href='javascript:alert(1)'/>"
                  "<link rel='alternate stylesheet' href='alt.css'/>"
                  "<link rel='stylesheet' href='data:text/css,p%7Bfont-size:9px%7D'/>"
                  "</head><body><p>a</p><svg xmlns='http://www.w3.org/2000/svg'"
                  " xmlns:xlink='http://www.w3.org/1999/xlink'><style xlink:href='svg.css'/>"
                  "</svg></body></html>",
              "epub://book/OEBPS/text/ch1.xhtml");
  // Refused: other schemes, alternate sheets, and while the document
  // loads an SVG style element's linked sheet.
  ASSERT_EQ(book.owner.requests.size(), 3u);
  EXPECT_EQ(book.requested(0), "epub://book/OEBPS/text/pi.css");
  EXPECT_EQ(book.requested(1), "epub://book/OEBPS/css/a.css");
  EXPECT_EQ(book.requested(2), StyleSheetService::kUserStyleSheet);
  EXPECT_EQ(book.style({0, 1, 0}, kFontSize), "9px") << "a data: sheet is read in place";
  book.deliver(1, "p { font-style: oblique }");
  EXPECT_EQ(book.style({0, 1, 0}, kFontStyle), "oblique");
}

TEST(StyleSheetServiceTest, ImportsComeBeforeTheRulesOfTheirSheet) {
  Loaded book(std::string(kHtml) +
                  "<head><link rel='stylesheet' href='a.css'/></head><body><p>a</p></body></html>",
              "epub://book/OEBPS/ch1.xhtml");
  ASSERT_EQ(book.owner.requests.size(), 2u);
  book.deliver(0, "@import 'b.css'; p { font-style: italic }");
  ASSERT_EQ(book.owner.requests.size(), 3u);
  EXPECT_EQ(book.requested(2), "epub://book/OEBPS/b.css");
  book.deliver(2, "p { font-style: oblique; font-size: 30px }");
  EXPECT_EQ(book.style({0, 1, 0}, kFontStyle), "italic");
  EXPECT_EQ(book.style({0, 1, 0}, kFontSize), "30px");
}

// Chapters in other folders that link sheets of one text share its parse
// (the process keeps parsed sheets), yet each reads the sheet's imports
// against that sheet's own URL and gets the sheet's rules.
TEST(StyleSheetServiceTest, ChaptersLinkingOneSheetTextEachResolveItsImports) {
  for (const char* folder : {"a", "b"}) {
    const std::string base = std::string("epub://book/OEBPS/") + folder + "/";
    Loaded book(std::string(kHtml) +
                    "<head><link rel='stylesheet' href='s.css'/></head><body><p>a</p></body></html>",
                (base + "ch.xhtml").c_str());
    ASSERT_EQ(book.owner.requests.size(), 2u) << folder;
    book.deliver(0, "@import 'more.css'; p { font-style: italic }");
    ASSERT_EQ(book.owner.requests.size(), 3u) << folder;
    EXPECT_EQ(book.requested(2), base + "more.css");
    book.deliver(2, "p { font-size: 30px }");
    EXPECT_EQ(book.style({0, 1, 0}, kFontStyle), "italic") << folder;
    EXPECT_EQ(book.style({0, 1, 0}, kFontSize), "30px") << folder;
  }
}

// Chapters attaching one sheet each build its rules for themselves: its
// font faces resolve against each chapter's base, and an edit of one
// chapter's rule leaves the others' as the sheet gave them.
TEST(StyleSheetServiceTest, ChaptersAttachingOneSheetEachBuildTheirOwnRules) {
  const std::string html = std::string(kHtml) +
                           "<head><style>@font-face { font-family: F; src: url(f.otf) }"
                           " @media screen { p { font-size: 20px } } p { font-style: italic;"
                           " color: red !important }</style></head><body><p>a</p></body></html>";
  for (const char* folder : {"a", "b", "a"}) {
    SCOPED_TRACE(folder);
    const std::string base = std::string("epub://book/OEBPS/") + folder + "/";
    Loaded book(html, (base + "ch.xhtml").c_str());
    EXPECT_EQ(book.style({0, 1, 0}, kFontStyle), "italic");
    EXPECT_EQ(book.style({0, 1, 0}, kFontSize), "20px");
    EXPECT_EQ(book.style({0, 1, 0}, kColor), "red");
    mdom::Node root;
    book.dom->getRootNode(&root);
    mdom::Node container = mdom::elementAt(root, {0, 0, 0});
    container.traversal()->moveToChild(container, -1, false);
    const mdom::Node uri = mdom::elementAt(container, {0, 0, 0});
    uft::Value href;
    uri.traversal()->getAttribute(&href, uri, attributeConfig(kFontFaceUriHrefOrdinal));
    EXPECT_EQ(text(uft::URL::toString(href)), base + "f.otf");
    // The rule of "p { font-style: italic }" (after the face and the
    // media's rule), edited in this chapter only.
    const mdom::Node rule = mdom::elementAt(container, {2});
    rule.traversal()->setAttribute(rule, attributeConfig(kFontStyle), uft::String::atomFromCString("oblique"));
    uft::Value style;
    rule.traversal()->getAttribute(&style, rule, attributeConfig(kFontStyle));
    EXPECT_EQ(text(style), "oblique");
  }
}

// The URLs of a linked sheet in another folder than its document (its
// imports, its fonts) are read against the sheet's own URL: before, against
// the document's, a book's fonts in OEBPS/fonts named by OEBPS/css/a.css as
// ../fonts were looked for above the package's folder and never shown.
TEST(StyleSheetServiceTest, URLsOfALinkedSheetAreItsOwn) {
  Loaded book(std::string(kHtml) +
                  "<head><link rel='stylesheet' href='../css/a.css'/></head><body><p>a</p></body></html>",
              "epub://book/OEBPS/text/ch1.xhtml");
  ASSERT_EQ(book.owner.requests.size(), 2u);
  book.deliver(0, "@import 'b.css'; @font-face { font-family: F; src: url(../fonts/f.otf) }");
  ASSERT_EQ(book.owner.requests.size(), 3u);
  EXPECT_EQ(book.requested(2), "epub://book/OEBPS/css/b.css");
  mdom::Node root;
  book.dom->getRootNode(&root);
  // The sheet's container is the link element's last child; its font-face
  // element follows the import's placeholder.
  mdom::Node face = mdom::elementAt(root, {0, 0, 0});
  face.traversal()->moveToChild(face, -1, false);
  face.traversal()->moveToChild(face, -1, false);
  ASSERT_EQ(static_cast<NameId>(face.traversal()->nodeType(face)), nameIdOf(kSvgFontFace));
  uft::Value href;
  const mdom::Node uri = mdom::elementAt(face, {0, 0});
  uri.traversal()->getAttribute(&href, uri, attributeConfig(kFontFaceUriHrefOrdinal));
  EXPECT_EQ(text(uft::URL::toString(href)), "epub://book/OEBPS/fonts/f.otf");
}

// Imports that lead back to a sheet of their own chain load nothing, and a
// sheet tree stops asking once it holds kMaxImportCount imports: a sheet
// that imports itself, or itself twenty times, ends (before, the first never
// returned and the second grew without bound).
TEST(StyleSheetServiceTest, ImportLoopsAndFloodsEnd) {
  std::string flood;
  for (int i = 0; i < 20; ++i) flood += "@import 'a.css';";
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += "@import 'w" + std::to_string(i) + ".css';";
  struct Case {
    const char* name;
    std::map<std::string, std::string> sheets;  // by file name
    size_t loads;  // sheet requests delivered, the link's included
  };
  const Case cases[] = {
      {"itself", {{"a.css", "@import 'a.css'; p { font-style: italic }"}}, 1},
      {"itself twenty times", {{"a.css", flood + "p { font-style: italic }"}}, 1},
      {"a pair", {{"a.css", "@import 'b.css'; p { font-style: italic }"}, {"b.css", "@import 'a.css';"}}, 2},
      {"a hundred others", {{"a.css", wide + "p { font-style: italic }"}},
       1 + static_cast<size_t>(StyleSheetService::kMaxImportCount)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded book(std::string(kHtml) +
                    "<head><link rel='stylesheet' href='a.css'/></head><body><p>a</p></body></html>",
                "epub://book/OEBPS/ch1.xhtml");
    size_t loads = 0;
    for (size_t i = 0; i < book.owner.requests.size() && i < 10000; ++i) {
      const std::string url = book.requested(i);
      const std::string name = url.substr(url.rfind('/') + 1);
      const auto found = c.sheets.find(name);
      const std::string sheet = found == c.sheets.end() ? std::string("p { color: red }") : found->second;
      if (url == StyleSheetService::kUserStyleSheet) continue;
      book.deliver(i, sheet.c_str());
      ++loads;
    }
    EXPECT_EQ(loads, c.loads);
    EXPECT_EQ(book.style({0, 1, 0}, kFontStyle), "italic");
  }
}

}  // namespace
}  // namespace xda

namespace xda {
namespace {

TEST(StyleSheetServiceTest, MediaRulesFollowTheMedium) {
  Loaded book(std::string(kHtml) +
              "<head><style>@media print { p { font-style: italic } }"
              " @media screen, tv { p { font-size: 12px } }"
              " @media all { p { text-indent: 2px } }</style>"
              "<style media='print'>p { color: red }</style></head>"
              "<body><p>a</p></body></html>");
  // The user sheet the engine ships changes nothing.
  ASSERT_EQ(book.owner.requests.size(), 1u);
  std::string shipped =
      testio::readFile(std::string(BOOKENGINE_TEST_DATA) + "/../../engine/stylesheets/userStyle.css");
  ASSERT_FALSE(shipped.empty());
  book.deliver(0, shipped.c_str());
  EXPECT_EQ(book.style({0, 1, 0}, kFontStyle), "<null>");
  EXPECT_EQ(book.style({0, 1, 0}, kFontSize), "12px");
  EXPECT_EQ(book.style({0, 1, 0}, kTextIndent), "2px");
  EXPECT_EQ(book.style({0, 1, 0}, kColor), "<null>");
  book.processor->environment().setMedium(uft::String::atomFromCString("print"));
  EXPECT_EQ(book.style({0, 1, 0}, kFontStyle), "italic");
  EXPECT_EQ(book.style({0, 1, 0}, kFontSize), "<null>");
  EXPECT_EQ(book.style({0, 1, 0}, kColor), "red");
}

// "inherit" reaches the styling rule for every kind of property, so that a
// link takes its parent's colour, not the blue links have by default.
TEST(StyleSheetServiceTest, InheritOutranksTheBuiltInStyle) {
  Loaded book(std::string(kHtml) +
              "<head><style>#toc a { color: inherit; background-color: inherit }</style></head>"
              "<body><div id='toc'><a href='ch2.xhtml'>two</a></div><a href='ch3.xhtml'>three</a>"
              "</body></html>");
  EXPECT_EQ(book.style({0, 1, 0, 0}, kColor), "inherit");
  EXPECT_EQ(book.style({0, 1, 0, 0}, kBackgroundColor), "inherit");
  EXPECT_EQ(book.style({0, 1, 1}, kColor), "blue");
}

// The universal selector selects the rule elements too: a rule's values are
// its own, so that `*` styles every element as CSS says, in single reads as
// in enumerations (before, a rule read through the rules looked itself up
// without end and the process died).
TEST(StyleSheetServiceTest, UniversalSelectorsStyleEveryElement) {
  const struct {
    const char* sheet;
    const char* paragraph;  // the paragraph's colour
    const char* body;       // the body's
  } kCases[] = {
      {"* { color: red }", "red", "red"},
      {"* { color: red } p { color: blue }", "blue", "red"},
      {"p { color: blue } * { color: red }", "blue", "red"},
      {"html * { color: red }", "red", "red"},
      {"p, * { color: red }", "red", "red"},
      {"* { margin: 0; padding: 0 }", "<null>", "<null>"},
      {"*{font:p", "<null>", "<null>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sheet);
    Loaded book(std::string(kHtml) + "<head><style>" + c.sheet + "</style></head><body><p>a</p></body></html>");
    EXPECT_EQ(book.style({0, 1, 0}, kColor), c.paragraph);
    EXPECT_EQ(book.style({0, 1}, kColor), c.body);
    mdom::Node root;
    book.dom->getRootNode(&root);
    mdom::Node paragraph = book.processor->expandedNodeOf(mdom::elementAt(root, {0, 1, 0}));
    std::string enumerated = "<null>";
    const uft::Value* name = nullptr;
    const uft::Value* value = nullptr;
    mdom::Traversal* view = paragraph.traversal();
    for (intptr_t at = view->nextAttribute(paragraph, kStyleProperty, 0, &name, &value); at != 0;
         at = view->nextAttribute(paragraph, kStyleProperty, at, &name, &value)) {
      if (*name == attributeConfig(kColor)) enumerated = text(*value);
    }
    EXPECT_EQ(enumerated, c.paragraph);
  }
}

// Attribute names with a prefix of an @namespace rule name attributes of that
// namespace; without one, attributes of no namespace.
TEST(StyleSheetServiceTest, NamespacedAttributeSelectors) {
  const struct {
    const char* selector;
    const char* italic;  // which of the four spans match
  } kCases[] = {
      {"[epub|type~='pagebreak']", "1000"}, {"[type~='pagebreak']", "0100"},
      {"[|type='pagebreak']", "0100"},      {"span[epub|type='x']", "0010"},
      {"[epub|type^='note']", "0001"},      {"[epub|type$='ref']", "0001"},
      {"[epub|type*='oter']", "0001"},      {"[epub|type]", "1011"},
      {"[other|type]", "0000"},             {"[epub|type='chapter']", "0000"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.selector);
    Loaded book(std::string(kHtml) +
                "<head><style>@namespace epub url(http://www.idpf.org/2007/ops); " +
                c.selector +
                " { font-style: italic }</style></head><body xmlns:e='http://www.idpf.org/2007/ops'>"
                "<span e:type='chapter pagebreak'/><span type='pagebreak'/><span e:type='x'/>"
                "<span e:type='noteref'/></body></html>");
    std::string italic;
    for (int i = 0; i < 4; ++i) italic += book.style({0, 1, i}, kFontStyle) == "italic" ? '1' : '0';
    EXPECT_EQ(italic, c.italic);
  }
}

// With the layer's attribute cache on too (as while a page is laid out and
// painted), each read after an enumeration that fills the cache: a change
// of the state is a change of the styles it holds.
TEST(StyleSheetServiceTest, HoveredRulesApplyWhileTheElementIsHovered) {
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "attribute cache on" : "attribute cache off");
    Loaded book(std::string(kHtml) +
                "<body><p><kvq:styling-rule xmlns:kvq='http://ns.trelvik.com/2006/kvq' "
                "font-style='italic' condition='kvq:hovered()'/><span>s</span></p><p>b</p>"
                "</body></html>");
    if (cached) book.processor->expanderDOM()->raiseAttributeCacheDepth();
    mdom::Node root;
    book.dom->getRootNode(&root);
    mdom::Node span = mdom::elementAt(root, {0, 0, 0, 1});
    auto fontStyle = [&] {
      mdom::Node paragraph = book.processor->expandedNodeOf(mdom::elementAt(root, {0, 0, 0}));
      const uft::Value* name = nullptr;
      const uft::Value* value = nullptr;
      (void)paragraph.traversal()->nextAttribute(paragraph, 0, 0, &name, &value);
      return book.style({0, 0, 0}, kFontStyle);
    };
    EXPECT_EQ(fontStyle(), "<null>");
    book.processor->interactiveState().setHovered(span);  // the paragraph holds the hovered span
    EXPECT_EQ(fontStyle(), "italic");
    book.processor->interactiveState().setHovered(mdom::elementAt(root, {0, 0, 1}));
    EXPECT_EQ(fontStyle(), "<null>");
    book.processor->interactiveState().setHovered(span);
    book.processor->interactiveState().setHovered(mdom::Node());
    EXPECT_EQ(fontStyle(), "<null>");
    if (cached) book.processor->expanderDOM()->lowerAttributeCacheDepth();
  }
}

// Elements side by side take the same rules only where nothing a selector
// reads tells them apart. Each element's colour is read in document order,
// backwards and in order again, so that each is asked right after a
// sibling (or cousin) of the same name and again right after itself.
TEST(StyleSheetServiceTest, SiblingsShareRulesOnlyWhereSelectorsCannotTellThemApart) {
  const struct {
    const char* sheet;
    const char* body;
    bool nested;          // the elements are the first children of the body's children
    const char* colours;  // one per child of the body: r red, b blue, - none
  } kCases[] = {
      {".a { color: red }", "<p class='a'/><p class='a'/><p class='b'/><p/>", false, "rr--"},
      {".b { color: red }", "<p class='a b'/><p class='a'/><p class='b a'/>", false, "r-r"},
      {"#x { color: red }", "<p id='x'/><p id='y'/><p/>", false, "r--"},
      {"p[title='t'] { color: red }", "<p title='t'/><p title='u'/><p title='t'/>", false, "r-r"},
      {"em { color: red }", "<em/><strong/><em/>", false, "r-r"},
      {"p:first-child { color: red }", "<p/><p/><p/>", false, "r--"},
      {"p:nth-child(2) { color: red }", "<p/><p/><p/>", false, "-r-"},
      {"p:last-child { color: red }", "<p/><p/>", false, "-r"},
      {"p + p { color: red }", "<p/><p/><p/>", false, "-rr"},
      {"h2 ~ p { color: red }", "<p/><h2/><p/>", false, "--r"},
      {"p { color: red }", "<p/><p style='color: blue'/><p/>", false, "rbr"},
      {"p:lang(fr) { color: red }", "<p xml:lang='fr'/><p xml:lang='en'/><p/>", false, "r--"},
      {"p { color: red }", "<p/><p/><p/>", false, "rrr"},
      {"div.a p { color: red }", "<div class='a'><p/></div><div><p/></div><div class='a'><p/></div>", true, "r-r"},
      {"div > p { color: red } p { color: blue }", "<div><p/></div><section><p/></section>", true, "rb"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sheet + std::string(" ") + c.body);
    Loaded book(std::string(kHtml) + "<head><style>" + c.sheet + "</style></head><body>" + c.body + "</body></html>");
    const int count = static_cast<int>(std::strlen(c.colours));
    auto colourOf = [&](int i) {
      const std::string colour = c.nested ? book.style({0, 1, i, 0}, kColor) : book.style({0, 1, i}, kColor);
      return colour == "red" ? 'r' : colour == "blue" ? 'b' : colour == "<null>" ? '-' : '?';
    };
    for (const bool backwards : {false, true, false}) {
      std::string read(static_cast<size_t>(count), '?');
      for (int k = 0; k < count; ++k) {
        const int i = backwards ? count - 1 - k : k;
        read[static_cast<size_t>(i)] = colourOf(i);
      }
      EXPECT_EQ(read, c.colours) << (backwards ? "backwards" : "in order");
    }
  }
}

// A sibling that took the rules of the one before it takes new ones once an
// attribute of its own, or of its parent, changes, or a sheet comes.
TEST(StyleSheetServiceTest, SharedRulesFollowAttributeChanges) {
  Loaded book(std::string(kHtml) +
              "<head><style>.a { color: red } .b { color: blue } div.c p { font-style: italic }</style></head>"
              "<body><div><p class='a'/><p class='a'/></div></body></html>");
  EXPECT_EQ(book.style({0, 1, 0, 0}, kColor), "red");
  EXPECT_EQ(book.style({0, 1, 0, 1}, kColor), "red");
  mdom::Node root;
  book.dom->getRootNode(&root);
  const uft::Value classAttribute = uft::String::atomFromCString("class");
  mdom::Node second = mdom::elementAt(root, {0, 1, 0, 1});
  second.traversal()->setAttribute(second, classAttribute, uft::String::fromCString("b"));
  EXPECT_EQ(book.style({0, 1, 0, 0}, kColor), "red");
  EXPECT_EQ(book.style({0, 1, 0, 1}, kColor), "blue");
  EXPECT_EQ(book.style({0, 1, 0, 1}, kFontStyle), "<null>");
  mdom::Node div = mdom::elementAt(root, {0, 1, 0});
  div.traversal()->setAttribute(div, classAttribute, uft::String::fromCString("c"));
  EXPECT_EQ(book.style({0, 1, 0, 1}, kFontStyle), "italic");
  EXPECT_EQ(book.style({0, 1, 0, 0}, kFontStyle), "italic");
  // A sheet that comes later brings rules of its own.
  book.deliver(0, ".a { text-indent: 3px }");
  EXPECT_EQ(book.style({0, 1, 0, 0}, kTextIndent), "3px");
  EXPECT_EQ(book.style({0, 1, 0, 1}, kTextIndent), "<null>");
}

}  // namespace
}  // namespace xda

namespace xda {
namespace {

TEST(StyleSheetServiceTest, FontFaceRulesBecomeFontFaceElements) {
  Loaded book(std::string(kHtml) +
                  "<head><style>@font-face { font-family: 'Book Serif'; font-weight: bold;"
                  " src: local(BookSerif-Bold), url(../fonts/b.otf) format('opentype') }"
                  "</style></head><body/></html>",
              "epub://book/OEBPS/text/ch1.xhtml");
  mdom::Node root;
  book.dom->getRootNode(&root);
  mdom::Node style = mdom::elementAt(root, {0, 0, 0});
  // The sheet's container is the style element's last child.
  mdom::Node face = style;
  face.traversal()->moveToChild(face, -1, false);
  face.traversal()->moveToChild(face, 0, false);
  ASSERT_EQ(static_cast<NameId>(face.traversal()->nodeType(face)), nameIdOf(kSvgFontFace));
  uft::Value family;
  face.traversal()->getAttribute(&family, face, attributeConfig(kFontFaceFamilyOrdinal));
  EXPECT_EQ(text(family), "[Book Serif]");  // a list of one family
  uft::Value weight;
  face.traversal()->getAttribute(&weight, face, attributeConfig(kFontFaceWeightOrdinal));
  EXPECT_EQ(text(weight), "[bold]");
  mdom::Node local = mdom::elementAt(face, {0, 0});
  mdom::Node uri = mdom::elementAt(face, {0, 1});
  ASSERT_EQ(static_cast<NameId>(local.traversal()->nodeType(local)), nameIdOf(kSvgFontFaceName));
  ASSERT_EQ(static_cast<NameId>(uri.traversal()->nodeType(uri)), nameIdOf(kSvgFontFaceUri));
  uft::Value name;
  local.traversal()->getAttribute(&name, local, attributeConfig(kNameOrdinal));
  EXPECT_EQ(text(name), "BookSerif-Bold");
  uft::Value href;
  uri.traversal()->getAttribute(&href, uri, attributeConfig(kFontFaceUriHrefOrdinal));
  EXPECT_EQ(text(uft::URL::toString(href)), "epub://book/OEBPS/fonts/b.otf");
}

}  // namespace
}  // namespace xda

namespace xda {
namespace {

TEST(StyleSheetServiceTest, WhatLiesUnderThePointer) {
  Loaded book(std::string(kHtml) +
              "<head><style>a { cursor: pointer } .plain { cursor: inherit }</style></head>"
              "<body><p><a href='ch2.xhtml'><span class='plain'><img alt='A map' src='m.png'/>"
              "</span></a>text</p></body></html>");
  mdom::Node root;
  book.dom->getRootNode(&root);
  InteractiveInfo info;
  book.processor->interactiveState().setHovered(mdom::elementAt(root, {0, 1, 0, 0, 0, 0}), &info);
  EXPECT_EQ(text(info.cursor), "pointer");
  EXPECT_EQ(text(uft::URL::toString(info.link)), "ch2.xhtml");
  EXPECT_EQ(text(info.alt), "A map");
  InteractiveInfo outside;
  book.processor->interactiveState().setHovered(mdom::elementAt(root, {0, 1, 0}), &outside);
  EXPECT_TRUE(outside.cursor.isNull());  // no element up from it sets one
  EXPECT_TRUE(outside.link.isNull());
  EXPECT_TRUE(outside.alt.isNull());
}

// A large sheet keeps its rules in order: the last of equal selectors
// wins, the first still applies.
TEST(StyleSheetServiceTest, LargeSheetsKeepTheirOrder) {
  std::string sheet = "p { font-style: italic }";
  for (int i = 1; i <= 1000; ++i) sheet += " p { text-indent: " + std::to_string(i) + "px }";
  Loaded book(std::string(kHtml) + "<head><style>" + sheet + "</style></head><body><p>a</p></body></html>");
  EXPECT_EQ(book.style({0, 1, 0}, kTextIndent), "1000px");
  EXPECT_EQ(book.style({0, 1, 0}, kFontStyle), "italic");
}

}  // namespace
}  // namespace xda
