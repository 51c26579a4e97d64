// XBL definitions bound with the document: each defines an element kind of
// the document, whose elements take its id, its presentation attributes as
// their built-in style and the binding events.

#include <gtest/gtest.h>

#include <string>

#include "../dom/korvel_test_util.h"
#include "definitions_test_util.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

constexpr int32_t kFontStyle = 60;
constexpr int32_t kFontSize = 57;

TEST(XblDefinitionsTest, ADefinitionGivesItsElementsAKindAndAPresentation) {
  test::Book book(
      "<html xmlns='http://www.w3.org/1999/xhtml' xmlns:xbl='http://www.w3.org/2004/xbl'"
      " xmlns:dpdf='http://ns.trelvik.com/2004/dpdf/' xmlns:my='urn:my'><head>"
      "<xbl:xbl><xbl:definition element='my:note'><xbl:template><p>shadow</p></xbl:template>"
      "<dpdf:presentation font-style='italic' font-size='20px'/></xbl:definition>"
      "<xbl:definition element='my:plain'/></xbl:xbl></head>"
      "<body><my:note>a</my:note><my:plain>b</my:plain><my:other>c</my:other></body></html>");
  mdom::Node root;
  book.dom->getRootNode(&root);
  book.processor->attachUserStyleSheet(root);
  ASSERT_EQ(book.processor->ownNameCount(), 2);
  const struct {
    int child;
    bool defined;
    const char* fontStyle;
  } kCases[] = {{0, true, "italic"}, {1, true, "<null>"}, {2, false, "<null>"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.child);
    mdom::Node element = mdom::elementAt(root, {0, 1, c.child});
    NameId id = static_cast<NameId>(element.traversal()->nodeType(element));
    EXPECT_EQ(book.processor->ownNameRecord(id) != nullptr, c.defined);
    mdom::Node expanded = book.processor->expandedNodeOf(element);
    EXPECT_EQ(test::text(test::attribute(expanded, kFontStyle)), c.fontStyle);
  }
  mdom::Node note = book.processor->expandedNodeOf(mdom::elementAt(root, {0, 1, 0}));
  EXPECT_EQ(test::text(test::attribute(note, kFontSize)), "20px");
  // The kind keeps its template.
  const OwnNameRecord* record = book.processor->ownNameRecord(
      static_cast<NameId>(mdom::elementAt(root, {0, 1, 0}).traversal()->nodeType(
          mdom::elementAt(root, {0, 1, 0}))));
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(record->value2.isNull());
}

}  // namespace
}  // namespace xda
