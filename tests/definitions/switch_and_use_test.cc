// Content switches and SVG use elements through the splicing layer: a
// switch shows its first supported case (or its default) and nothing else,
// an SVG switch its first element child that passes the test attributes
// (beside rsvg-convert's choice on the same fixtures), a use element the
// element its link names; and the required-modules test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../dom/korvel_test_util.h"
#include "../raster/raster_test_support.h"
#include "definitions_test_util.h"
#include "expansion/switch_transformers.h"
#include "foundation/string.h"
#include "foundation/vector.h"

namespace xda {
namespace {

uft::Value atoms(std::initializer_list<const char*> names) {
  uft::Value list = uft::Vector::create(0, 4);
  for (const char* name : names) uft::Vector::append(list, uft::String::atomFromCString(name));
  return list;
}

TEST(SwitchAndUseTest, RequiredModules) {
  const uft::Value xhtml = uft::String::atomFromCString("http://www.w3.org/1999/xhtml");
  const uft::Value svg = uft::String::atomFromCString("http://www.w3.org/2000/svg");
  const uft::Value mathml = uft::String::atomFromCString("http://www.w3.org/1998/Math/MathML");
  EXPECT_TRUE(isSupported(xhtml, atoms({"tables", "image"})));
  EXPECT_FALSE(isSupported(xhtml, atoms({"tables", "forms"})));
  EXPECT_TRUE(isSupported(svg, uft::Value()));
  EXPECT_FALSE(isSupported(mathml, uft::Value()));
  EXPECT_TRUE(isSupported(uft::Value(), atoms({"anything"})));
}

// The child that element (a source node) shows in mode, as a source
// handle; 0 for none. count receives the element's child count.
uintptr_t shownChild(test::Book& book, const mdom::Node& element, int32_t mode, int* count) {
  mdom::Node spliced = book.inMode(mdom::Node(element.handle(), book.splicedRoot().traversal()),
                                   mode);
  *count = spliced.traversal()->childCount(spliced, false);
  mdom::Node child = spliced;
  child.traversal()->moveToChild(child, 0, false);
  mdom::Node last = spliced;
  last.traversal()->moveToChild(last, -1, false);
  EXPECT_EQ(child.handle(), last.handle()) << "index -1 names the same child";
  mdom::Node second = spliced;
  EXPECT_FALSE(second.traversal()->moveToChild(second, 1, false) && !second.isNull());
  return child.isNull() ? 0 : child.handle();
}

TEST(SwitchAndUseTest, ASwitchShowsItsFirstSupportedCaseOrItsDefault) {
  const struct {
    const char* cases;
    int shown;  // index of the shown child, -1 for none
  } kCases[] = {
      {"<ops:case required-namespace='http://www.w3.org/1998/Math/MathML'/>"
       "<ops:case required-namespace='http://www.w3.org/2000/svg' required-modules='shape, Text'/>"
       "<ops:default/>",
       1},
      {"<ops:default/><ops:case required-namespace='http://www.w3.org/2000/svg'/>", 0},
      {"<ops:case required-modules='shape'/><ops:default/>", 1},  // no namespace: passed over
      {"<ops:case required-namespace='http://www.w3.org/2000/svg' required-modules='fonts'/>", -1},
      {"", -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.cases);
    test::Book book(std::string("<html xmlns='http://www.w3.org/1999/xhtml'"
                                " xmlns:ops='http://www.idpf.org/2007/ops'><body><ops:switch>") +
                    c.cases + "</ops:switch></body></html>");
    mdom::Node root;
    book.dom->getRootNode(&root);
    mdom::Node element = mdom::elementAt(root, {0, 0, 0});
    int count = 0;
    uintptr_t shown = shownChild(book, element, 9, &count);
    EXPECT_EQ(count, c.shown < 0 ? 0 : 1);
    EXPECT_EQ(shown, c.shown < 0 ? 0 : mdom::elementAt(element, {c.shown}).handle());
  }
}

// svg:switch fixtures: each child is a 4 × 4 rect of its own red level with
// the attributes given, or the markup given when it starts with "<". The
// reader's language is English (the publication's for the engine, the
// locale's for rsvg-convert).
struct SvgSwitchCase {
  std::vector<const char*> children;
  int shown;  // index of the shown child, -1 for none
  int rsvg;   // the child rsvg-convert draws (a comment says why where it differs)
};

const std::vector<SvgSwitchCase>& svgSwitchCases() {
  static const std::vector<SvgSwitchCase> kCases = {
      {{"requiredFeatures='http://www.w3.org/TR/SVG11/feature#Bogus'", ""}, 1, 1},
      {{"requiredFeatures='http://www.w3.org/TR/SVG11/feature#Shape "
        "http://www.w3.org/TR/SVG11/feature#BasicText'",
        ""},
       0,
       0},
      // SVG 1.0's feature names are no SVG 1.1 features; rsvg-convert takes them.
      {{"requiredFeatures='http://www.w3.org/TR/SVG11/feature#Mask' requiredExtensions='urn:x:y'",
        "requiredFeatures='org.w3c.svg.static'", ""},
       2,
       1},
      // No filters here; rsvg-convert draws them.
      {{"requiredFeatures='http://www.w3.org/TR/SVG11/feature#Filter'", ""}, 1, 0},
      // An empty list is false in SVG 1.1; rsvg-convert takes it as true.
      {{"requiredFeatures=''", "requiredExtensions=' '", ""}, 2, 0},
      // XHTML is shown by foreign objects; rsvg-convert knows no extension.
      {{"requiredExtensions='http://www.w3.org/1999/xhtml'", ""}, 0, 1},
      {{"requiredExtensions='http://example.org/ext'", ""}, 1, 1},
      {{"systemLanguage='fr'", "systemLanguage='de, en'", ""}, 1, 1},
      {{"systemLanguage='en-GB'", ""}, 0, 0},
      {{"systemLanguage=''", "systemLanguage='en-'", "systemLanguage='  EN-us-x-y '"}, 2, 2},
      {{"systemLanguage='fr' requiredFeatures='http://www.w3.org/TR/SVG11/feature#Shape'"}, -1, -1},
      {{"<g systemLanguage='fr'/>", "<desc/>", ""}, 1, 1},
  };
  return kCases;
}

std::string svgSwitchFixture(const SvgSwitchCase& c) {
  std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><switch>";
  for (size_t i = 0; i < c.children.size(); ++i) {
    if (c.children[i][0] == '<') {
      svg += c.children[i];
    } else {
      svg += "<rect width='4' height='4' fill='rgb(" + std::to_string(40 * (i + 1)) + ",0,0)' " + c.children[i] + "/>";
    }
  }
  return svg + "</switch></svg>";
}

TEST(SwitchAndUseTest, AnSvgSwitchShowsItsFirstChildThatPassesTheTests) {
  for (const SvgSwitchCase& c : svgSwitchCases()) {
    const std::string svg = svgSwitchFixture(c);
    SCOPED_TRACE(svg);
    test::Book book(svg);
    book.processor->setDefaultLanguage(uft::String::fromCString("en-US"));
    mdom::Node root;
    book.dom->getRootNode(&root);
    mdom::Node element = mdom::elementAt(root, {0, 0});
    int count = 0;
    uintptr_t shown = shownChild(book, element, 5, &count);
    EXPECT_EQ(count, c.shown < 0 ? 0 : 1);
    EXPECT_EQ(shown, c.shown < 0 ? 0 : mdom::elementAt(element, {c.shown}).handle());
  }
  // Without a publication language no language test passes.
  test::Book book(
      "<svg xmlns='http://www.w3.org/2000/svg'><switch><rect systemLanguage='en'/>"
      "<rect/></switch></svg>");
  mdom::Node root;
  book.dom->getRootNode(&root);
  mdom::Node element = mdom::elementAt(root, {0, 0});
  int count = 0;
  EXPECT_EQ(shownChild(book, element, 5, &count), mdom::elementAt(element, {1}).handle());
}

TEST(SwitchAndUseTest, AnSvgSwitchChoosesAsRsvgConvertDoes) {
  const std::string python = quorrin::imaging::svgOraclePython();
  if (python.empty()) GTEST_SKIP() << "rsvg-convert or Pillow missing";
  setenv("LANGUAGE", "en_US", 1);
  for (const SvgSwitchCase& c : svgSwitchCases()) {
    const std::string svg = svgSwitchFixture(c);
    SCOPED_TRACE(svg);
    std::vector<uint8_t> pixels = quorrin::imaging::renderSvgRgba(python, svg, 4, 4);
    ASSERT_EQ(pixels.size(), 64u);
    const int drawn = pixels[3] == 0 ? -1 : pixels[0] / 40 - 1;
    const bool paints = c.rsvg >= 0 && c.children[c.rsvg][0] != '<';
    EXPECT_EQ(drawn, paints ? c.rsvg : -1);
  }
}

TEST(SwitchAndUseTest, AUseShowsTheElementItsLinkNames) {
  test::Book book(
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>"
      "<defs><rect id='r' width='5' height='5'/></defs>"
      "<use xlink:href='#r'/><use xlink:href='#missing'/><use/></svg>");
  mdom::Node root;
  book.dom->getRootNode(&root);
  mdom::Node rect = mdom::elementAt(root, {0, 0, 0});
  const struct {
    int use;
    uintptr_t shown;
  } kCases[] = {{1, rect.handle()}, {2, 0}, {3, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.use);
    int count = 0;
    EXPECT_EQ(shownChild(book, mdom::elementAt(root, {0, c.use}), 5, &count), c.shown);
    EXPECT_EQ(count, c.shown != 0 ? 1 : 0);
  }
}

// A use that shows itself or an element it lies in, directly or through
// other uses, shows nothing; so does one whose content would pass
// kMaxUseNodes nodes (ten levels of ten uses: ten billion), while two levels
// of ten (a hundred rectangles) still show.
TEST(SwitchAndUseTest, AUseThatLoopsOrFloodsShowsNothing) {
  std::string levels = "<rect id='l0' width='1' height='1'/>";
  for (int level = 1; level <= 10; ++level) {
    levels += "<g id='l" + std::to_string(level) + "'>";
    for (int i = 0; i < 10; ++i) levels += "<use xlink:href='#l" + std::to_string(level - 1) + "'/>";
    levels += "</g>";
  }
  test::Book book(
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>"
      "<defs>" + levels + "</defs>"
      "<use id='self' xlink:href='#self'/>"
      "<g id='g'><rect width='1' height='1'/><use xlink:href='#g'/></g>"
      "<g id='a'><use xlink:href='#b'/></g><g id='b'><use xlink:href='#a'/></g>"
      "<use xlink:href='#l2'/><use xlink:href='#l10'/></svg>");
  mdom::Node root;
  book.dom->getRootNode(&root);
  const uintptr_t two = mdom::elementAt(root, {0, 0, 2}).handle();
  const struct {
    const char* what;
    std::initializer_list<int> use;
    uintptr_t shown;
  } kCases[] = {
      {"itself", {0, 1}, 0},
      {"its parent", {0, 2, 1}, 0},
      {"a group whose use shows the first", {0, 3, 0}, 0},
      {"two levels of ten", {0, 5}, two},
      {"ten levels of ten", {0, 6}, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    int count = 0;
    EXPECT_EQ(shownChild(book, mdom::elementAt(root, c.use), 5, &count), c.shown);
  }
}

}  // namespace
}  // namespace xda
