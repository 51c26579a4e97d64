#include <gtest/gtest.h>

#include "dom/traversal.h"
#include "expansion/binding_scope.h"
#include "expansion/layout_master_handler.h"
#include "expansion_test_util.h"
#include "layout_result_stand_in.h"
#include "foundation/vector.h"
#include "style/css_values.h"
#include "vocabulary/processor_extension.h"

namespace xda {
namespace {

using test::Expanded;

constexpr const char* kPage =
    "<html xmlns='http://www.w3.org/1999/xhtml'><body><p>one</p></body></html>";

// Reads through the splicer layer, so a test sees what an environment lookup gives and not merely
// what was passed to the setter.
uft::Value environment(Expanded& doc, EnvironmentKey key) {
  return doc.processor->splicerDOM()->getEnvironmentValue(environmentConfig(key));
}

// Covers the expanded root only. A change of medium shows on the source root, which its test
// checks directly.
int rootMarks(Expanded& doc) {
  mdom::Node root = doc.expandedRoot();
  return root.traversal()->changeFlags(root);
}

TEST(ProcessorEnvironmentTest, ViewportAndPageSize) {
  struct Case {
    int mode;
    bool owner;
    const char* pageWidth;
    const char* pageHeight;
    float width;
    float height;
  };
  // Mode 4 ignores the 20cm and 30cm passed in and gives "auto" and "indefinite", while mode 0
  // keeps them as the page size. Width and height never come from those arguments: with an owner
  // they are 600 by 800, and without one 500 by 500.
  const Case cases[] = {
      {4, true, "auto", "indefinite", 600, 800},
      {0, true, "20cm", "30cm", 600, 800},
      {0, false, "20cm", "30cm", 500, 500},
  };
  for (const Case& c : cases) {
    // Gives each case its own number in the trace: 41, 1 and 0.
    SCOPED_TRACE(c.mode * 10 + c.owner);
    Expanded doc(kPage);
    if (!c.owner) doc.processor->setOwner(nullptr);
    doc.processor->environment().setViewportEnvironment(c.mode, test::atom("20cm"), test::atom("30cm"));
    EXPECT_EQ(test::textOf(environment(doc, EnvironmentKey::kPageWidth)), c.pageWidth);
    EXPECT_EQ(test::textOf(environment(doc, EnvironmentKey::kPageHeight)), c.pageHeight);
    EXPECT_EQ(environment(doc, EnvironmentKey::kWidth).asFloat(), c.width);
    EXPECT_EQ(environment(doc, EnvironmentKey::kHeight).asFloat(), c.height);
  }
}

// Keeps the four insets in argument order, so index 1 of the stored margin is the second argument
// of setViewportInsets.
uft::Value insetsStandIn(float a, float b, float c, float d) {
  const uft::Value parts[] = {uft::Value::fromFloat(a), uft::Value::fromFloat(b),
                              uft::Value::fromFloat(c), uft::Value::fromFloat(d)};
  return uft::Vector::fromArray(parts, 4);
}

TEST(ProcessorEnvironmentTest, UnchangedValuesMarkNothing) {
  ExpansionServices services = test::definedServices();
  // Has to be set before the document is built, since the services are handed over in its
  // constructor.
  services.insetsInterner = insetsStandIn;
  Expanded doc(kPage, nullptr, services);
  // Drops marks left from building the document, so that any flag seen later comes from the
  // setters.
  doc.processor->expanderDOM()->clearChanges();
  // On a fresh document, all-zero insets count as no change: the margin stays null instead of
  // becoming a vector of zeros.
  doc.processor->environment().setViewportInsets(0, 0, 0, 0);
  doc.processor->environment().setMedium(test::atom("screen"));
  EXPECT_EQ(rootMarks(doc), 0);
  EXPECT_TRUE(environment(doc, EnvironmentKey::kPageMargin).isNull());

  doc.processor->environment().setViewportInsets(1, 2, 1, 2);
  uft::Value margin = environment(doc, EnvironmentKey::kPageMargin);
  ASSERT_TRUE(uft::Vector::isVector(margin));
  EXPECT_EQ(uft::Vector::at(margin, 1)->asFloat(), 2.0f);
  EXPECT_NE(rootMarks(doc), 0);
  doc.processor->expanderDOM()->clearChanges();
  // The same four insets a second time must leave the freshly cleared root unmarked.
  doc.processor->environment().setViewportInsets(1, 2, 1, 2);
  EXPECT_EQ(rootMarks(doc), 0);

  // A new medium marks the source root.
  doc.source.dom->clearChanges();
  doc.processor->environment().setMedium(test::atom("print"));
  EXPECT_NE(doc.source.root.traversal()->changeFlags(doc.source.root), 0);
}

TEST(ProcessorEnvironmentTest, LayoutMastersAreListedWhileInTheDocument) {
  Expanded doc(
      "<root xmlns='http://www.w3.org/1999/XSL/Format'><layout-master-set/>"
      "<layout-master-set/></root>");
  ProcessorExtension* handler = doc.processor->services().handlers.shared(HandlerKind::kPageLayout);
  // Makes sure the page layout slot really holds the layout master handler, since bind and unbind
  // below go through the base class.
  ASSERT_NE(dynamic_cast<LayoutMasterHandler*>(handler), nullptr);
  mdom::Node first = test::at(doc.source.root, {0, 0});
  mdom::Node second = test::at(doc.source.root, {0, 1});
  // Fetches the list from the shared cache on each call, so every check sees the state after the
  // latest bind or unbind.
  auto masters = [&] {
    return css::PageLayout::fromValue(doc.processor->sharedDocumentCache())->masters;
  };
  BindingScope scope(doc.processor.get(), doc.source.root, true);
  handler->bind(scope, first, 0);
  handler->bind(scope, second, 0);
  ASSERT_EQ(uft::Vector::length(masters()), 2u);
  // Source nodes are bound, but the list holds their expanded counterparts, in the order of
  // binding.
  EXPECT_TRUE(mdom::Node::fromValue(*uft::Vector::at(masters(), 1))
                  .sameNode(doc.processor->expandedNodeOf(second)));
  HandlerContext context{nullptr, doc.processor.get()};
  handler->unbind(context, first, 0);
  ASSERT_EQ(uft::Vector::length(masters()), 1u);
  handler->unbind(context, second, 0);
  // Removing the last master leaves null, not an empty vector.
  EXPECT_TRUE(masters().isNull());
}

TEST(ProcessorEnvironmentTest, ElementSizeReadsFloatsAndKeepsTheRest) {
  test::Expanded doc(std::string("<xda:container") + test::kResultNamespaces +
                     "><rvt:pageset><rvt:page/><rvt:page/></rvt:pageset></xda:container>",
                     nullptr, test::resultStandInServices());
  // Gives the page set the number 4, by which the cases below look it up; the index then picks a
  // page within it.
  test::setInt(doc, {0, 0}, test::kChunks, 4);
  mdom::Node page = test::at(doc.source.root, {0, 0, 1});
  // Result elements carry their sizes as floats; "auto" is no size.
  page.traversal()->setAttribute(page, test::config(120), uft::Value::fromFloat(30.0f));
  page.traversal()->setAttribute(page, test::config(121), test::atom("auto"));
  struct Case {
    const char* name;
    int32_t number;
    int32_t index;
    float width;
    float height;
  };
  // Page 1 has a float width and the atom "auto" as height, so only the width is filled in. Page 0
  // has neither attribute, and index 2 lies past the two pages.
  const Case cases[] = {
      {"a float width, an auto height", 4, 1, 30.0f, -1.0f},
      {"no width or height", 4, 0, -1.0f, -1.0f},
      {"no such node", 4, 2, -1.0f, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both outputs start at -1 and must still hold it wherever no float size is found.
    float width = -1.0f;
    float height = -1.0f;
    doc.processor->environment().elementSize(c.number, c.index, &width, &height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
  // Every lookup, including the one that found no node, must leave the attribute cache depth
  // balanced at 0.
  EXPECT_EQ(doc.processor->expanderDOM()->attributeCacheDepth(), 0);
}

}  // namespace
}  // namespace xda
