// The templates of the built-in definitions, walked through the expansion
// layers: a paged body with its three page masters, and an SVG picture in
// flowed text with its default size.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../dom/korvel_test_util.h"
#include "definitions_test_util.h"
#include "expansion/splicer_dom.h"
#include "style/css_length.h"

namespace xda {
namespace {

using test::attribute;
using test::Book;
using test::localName;
using test::text;

// The body, shown in mode 8 (the mode of a layout root's content).
mdom::Node bodyInPagedMode(Book& book) {
  return book.inMode(mdom::elementAt(book.splicedRoot(), {0, 0}), 8);
}

constexpr int32_t kMasterName = 192;
constexpr int32_t kMasterReference = 193;
constexpr int32_t kMinPageWidth = 202;
constexpr int32_t kColumnCount = 210;
constexpr int32_t kContext = 353;
constexpr int32_t kIntrinsicWidth = 221;
constexpr int32_t kIntrinsicHeight = 222;

TEST(TemplatesTest, PagedBodyOffersThreeMastersAndChoosesByColumnNumber) {
  const struct {
    const char* style;
    const char* master;
  } kCases[] = {
      {"", "<null>"},
      {"oeb-column-number: 1", "none"},
      {"oeb-column-number: 2", "two"},
      {"oeb-column-number: 3", "three"},
      {"oeb-column-number: 4", "<null>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.style);
    Book book(std::string("<html xmlns='http://www.w3.org/1999/xhtml'><body style='") + c.style +
              "'><p>x</p></body></html>");
    mdom::Node root = bodyInPagedMode(book);
    ASSERT_EQ(localName(root), "root");
    ASSERT_EQ(root.traversal()->childCount(root, true), 3);
    mdom::Node layout = mdom::elementAt(root, {0});
    EXPECT_EQ(localName(layout), "layout");
    const char* kMasters[] = {"none", "two", "three"};
    for (int i = 0; i < 3; ++i) {
      mdom::Node master = mdom::elementAt(layout, {i});
      EXPECT_EQ(localName(master), "layout-master");
      EXPECT_EQ(text(attribute(master, kMasterName)), kMasters[i]);
      uft::Value columns = attribute(mdom::elementAt(master, {0}), kColumnCount);
      EXPECT_EQ(i == 0 ? columns.isNull() : columns.asInt() == i + 1, true) << i;
    }
    // The widest master first, each with the page width it needs.
    mdom::Node alternatives = mdom::elementAt(root, {1, 0, 0});
    EXPECT_EQ(localName(alternatives), "master-repeatable-alternatives");
    const struct {
      const char* master;
      float minEm;
    } kChoices[] = {{"three", 93.0f}, {"two", 61.5f}, {"none", 0.0f}};
    for (int i = 0; i < 3; ++i) {
      mdom::Node choice = mdom::elementAt(alternatives, {i});
      EXPECT_EQ(text(attribute(choice, kMasterReference)), kChoices[i].master);
      uft::Value width = attribute(choice, kMinPageWidth);
      if (kChoices[i].minEm == 0.0f) {
        EXPECT_TRUE(width.isNull());
      } else {
        EXPECT_TRUE(css::Length::equals(width, css::Length::make(kChoices[i].minEm, "em")));
      }
    }
    mdom::Node sequence = mdom::elementAt(root, {2, 0});
    EXPECT_EQ(localName(sequence), "page-sequence");
    EXPECT_EQ(text(attribute(sequence, kMasterReference)), c.master);
    // The placeholder brings the body's children in, in context 9.
    mdom::Node paragraph = mdom::elementAt(sequence, {0, 0, 0, 0});
    ASSERT_FALSE(paragraph.isNull());
    EXPECT_EQ(static_cast<SplicerTraversal*>(paragraph.traversal())->mode(), 9);
  }
}

// An svg:svg in flowed text becomes a placeholder of 300 by 150 unless its
// viewBox gives another proportion.
TEST(TemplatesTest, FlowedSvgDefaultsTo300By150) {
  const struct {
    const char* attributes;
    float height;
  } kCases[] = {
      {"", 150.0f},
      {" viewBox='0 0 200 100'", 150.0f},
      {" viewBox='0 0 100 200'", 600.0f},
      {" viewBox='0 0 0 100'", 150.0f},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.attributes);
    Book book(std::string("<html xmlns='http://www.w3.org/1999/xhtml'><body><svg "
                          "xmlns='http://www.w3.org/2000/svg'") +
              c.attributes + "/></body></html>");
    mdom::Node placeholder = mdom::elementAt(bodyInPagedMode(book), {2, 0, 0, 0, 0, 0, 0});
    // The placeholder takes its kind from the display, inline for svg:svg.
    ASSERT_EQ(localName(placeholder), "foreign-object-inline");
    EXPECT_EQ(attribute(placeholder, kContext).asInt(), 13);
    EXPECT_TRUE(css::Length::equals(attribute(placeholder, kIntrinsicWidth),
                                    css::Length::make(300.0f, "px")));
    EXPECT_FLOAT_EQ(attribute(placeholder, kIntrinsicHeight).toDouble(), c.height);
  }
}

}  // namespace
}  // namespace xda
