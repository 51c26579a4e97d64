// Content switches and SVG use elements through the splicing layer: a
// switch shows its first supported case (or its default) and nothing else,
// a use element the element its link names; and the required-modules test.

#include <gtest/gtest.h>

#include <string>

#include "../dom/korvel_test_util.h"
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

}  // namespace
}  // namespace xda
