// The binding pass and the document's load: the handlers of style sheets
// and processing instructions bind once the document has loaded, the user
// style element comes last and once, later insertions bind at once, and
// removals and attribute changes reach the handlers.

#include "expansion/binding_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expansion/binding_scope.h"
#include "expansion_test_util.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/processor_extension.h"

namespace xda {
namespace {

using test::Expanded;

// Records what the style-sheet handler is told, by local name.
class RecordingHandler final : public ProcessorExtension {
 public:
  void bind(BindingScope& scope, const mdom::Node& node, uint32_t) override {
    calls.push_back(std::string(scope.isLoad() ? "load " : "bind ") + nameOf(node));
  }
  void unbind(HandlerContext&, const mdom::Node& node, uint32_t) override {
    calls.push_back("unbind " + nameOf(node));
  }
  void attributeChanged(HandlerContext&, const mdom::Node& node, uint32_t, const uft::Value& name,
                        const uft::Value&) override {
    calls.push_back("changed " + nameOf(node) + " " +
                    test::textOf(uft::QName::localName(name).isNull() ? name
                                                                      : uft::QName::localName(name)));
  }
  static std::string nameOf(const mdom::Node& node) {
    uft::Value name;
    node.traversal()->nodeName(&name, node);
    uft::Value local = uft::QName::localName(name);
    return test::textOf(local.isNull() ? name : local);
  }
  std::vector<std::string> calls;
};

// Documents read with a recording handler as their style-sheet service.
class BindingPassTest : public ::testing::Test {
 protected:
  BindingPassTest() : services(test::definedServices()) {
    services.handlers.setShared(HandlerKind::kStyleSheet, &handler);
  }

  RecordingHandler handler;
  ExpansionServices services;
};

constexpr const char* kBook =
    "<?xml-stylesheet href='a.css'?><?other-instruction x?>"
    "<html xmlns='http://www.w3.org/1999/xhtml'><head><style>p{}</style>"
    "<link rel='stylesheet' href='b.css'/></head><body><p>x</p></body></html>";

mdom::Node makeElement(const mdom::Node& near, const char* local) {
  mdom::Node made(0, near.traversal());
  uft::Value name = makeName(VocabularyNamespace::kXhtml, local);
  (void)near.traversal()->createNode(made, mdom::kElementNode, &name);
  EXPECT_NE(made.handle(), 0u);
  return made;
}

TEST_F(BindingPassTest, TheLoadBindsEveryStyleSheetOnceWithTheUserSheetLast) {
  Expanded doc(kBook, nullptr, services);
  mdom::Node head = test::at(doc.source.root, {0, 0});
  // Before the load, insertions wait for it.
  head.traversal()->insertChild(head, makeElement(head, "style"), nullptr);
  EXPECT_TRUE(handler.calls.empty());
  EXPECT_EQ(doc.processor->documentLoad().pendingLoads(), 1);
  mdom::Node added = test::at(head, {2});
  ASSERT_FALSE(added.isNull());
  EXPECT_EQ(static_cast<NameId>(added.traversal()->nodeType(added)), nameIdOf(kXhtmlStyle));

  doc.processor->documentLoad().attachUserStyleSheet(doc.source.root);
  const std::vector<std::string> loaded = {"load xml-stylesheet", "load style", "load link",
                                           "load style", "load style"};
  EXPECT_EQ(handler.calls, loaded);
  EXPECT_EQ(doc.processor->documentLoad().pendingLoads(), 0);
  // The user sheet: an SVG style element in a transparent container, the
  // document's last child.
  mdom::Node last = doc.source.root;
  last.traversal()->moveToChild(last, -1, false);
  EXPECT_EQ(last.traversal()->nodeType(last), mdom::kTransparentNode);
  mdom::Node user = test::at(last, {0});
  EXPECT_EQ(static_cast<NameId>(user.traversal()->nodeType(user)), nameIdOf(kSvgStyle));
  uft::Value href;
  user.traversal()->getAttribute(&href, user, attributeConfig(kUseHrefOrdinal));
  EXPECT_EQ(test::textOf(uft::URL::toString(href)), "res:///userStyle.css");

  // A second report of the load changes nothing.
  doc.processor->documentLoad().attachUserStyleSheet(doc.source.root);
  EXPECT_EQ(handler.calls.size(), loaded.size());
  EXPECT_EQ(doc.processor->documentLoad().pendingLoads(), 0);
  EXPECT_EQ(doc.source.root.traversal()->childCount(doc.source.root, false), 4)
      << "two instructions, the html element and one user style container";
}

TEST_F(BindingPassTest, AfterTheLoadInsertionsRemovalsAndChangesReachTheHandlers) {
  Expanded doc(kBook, nullptr, services);
  doc.processor->documentLoad().attachUserStyleSheet(doc.source.root);
  handler.calls.clear();
  mdom::Node head = test::at(doc.source.root, {0, 0});
  mdom::Node style = makeElement(head, "style");
  head.traversal()->insertChild(head, style, nullptr);
  mdom::Node link = test::at(doc.source.root, {0, 0, 1});
  link.traversal()->setAttribute(link, uft::String::atomFromCString("href"),
                                 uft::String::fromCString("c.css"));
  head.traversal()->removeNode(link);
  // A paragraph has no handler: nothing is told.
  mdom::Node body = test::at(doc.source.root, {0, 1});
  body.traversal()->insertChild(body, makeElement(body, "p"), nullptr);
  const std::vector<std::string> expected = {"bind style", "changed link href", "unbind link"};
  EXPECT_EQ(handler.calls, expected);
}

TEST(StyleSheetInstructionTest, OnlyXmlStylesheetInstructionsHaveAHandler) {
  Expanded doc("<?xml-stylesheet href='a.css'?><?xml-stylesheets x?><a/>");
  mdom::Node first = test::at(doc.source.root, {});
  first.traversal()->moveToChild(first, 0, false);
  mdom::Node second = first;
  second.traversal()->moveToSibling(second, 1, false);
  const HandlerTable& handlers = doc.processor->services().handlers;
  EXPECT_EQ(styleSheetPIHandler(handlers, first), handlers.shared(HandlerKind::kStyleSheet));
  EXPECT_EQ(styleSheetPIHandler(handlers, second), nullptr);
  mdom::Node element = test::at(doc.source.root, {0});
  EXPECT_EQ(styleSheetPIHandler(handlers, element), nullptr);
}

}  // namespace
}  // namespace xda
