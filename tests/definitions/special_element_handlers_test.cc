// The shared handlers of script and event-handler elements: a binding pass
// hands the references of the scripts it meets to the owner; an event
// handler that leaves the document drops its handler-element value.

#include "definitions/special_element_handlers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../dom/korvel_test_util.h"
#include "definitions_test_util.h"
#include "dom/node.h"
#include "dom/traversal.h"
#include "foundation/vector.h"
#include "vocabulary/known_name_table.h"
#include "vocabulary/vocabulary_namespaces.h"

namespace xda {
namespace {

constexpr const char* kScripts =
    "<html xmlns='http://www.w3.org/1999/xhtml' xmlns:svg='http://www.w3.org/2000/svg'>"
    "<head><script id='a'/></head><body><p id='p'/><svg:svg><svg:script id='b'/>"
    "<svg:handler id='h'/></svg:svg></body></html>";

mdom::Node elementAt(test::Book& book, std::initializer_list<int> path) {
  mdom::Node root;
  book.dom->getRootNode(&root);
  return mdom::elementAt(root, path);
}

std::string idOf(const mdom::Node& node) {
  uft::Value id;
  if (!node.isNull()) node.traversal()->getAttribute(&id, node, uft::String::atomFromCString("id"));
  return test::text(id);
}

// The ids of the elements whose references a pending Vector holds.
std::vector<std::string> idsOf(const uft::Value& pending) {
  std::vector<std::string> ids;
  for (uint32_t i = 0; i < uft::Vector::length(pending); ++i) {
    ids.push_back(idOf(mdom::Node::fromValue(*uft::Vector::at(pending, i))));
  }
  return ids;
}

TEST(SpecialElementHandlersTest, BindingPassesHandTheirScriptsToTheOwner) {
  test::Book book(kScripts);
  mdom::Node root;
  book.dom->getRootNode(&root);
  book.processor->documentLoad().attachUserStyleSheet(root);
  ASSERT_EQ(book.owner.finishedScopes.size(), 1u);
  EXPECT_EQ(idsOf(book.owner.finishedScopes[0]), (std::vector<std::string>{"a", "b"}));

  // A script inserted later comes in a pass of its own; an element of
  // another kind hands over nothing.
  mdom::Node body = elementAt(book, {0, 1});
  for (const char* local : {"script", "div"}) {
    mdom::Node made(0, body.traversal());
    uft::Value name = makeName(VocabularyNamespace::kXhtml, local);
    (void)body.traversal()->createNode(made, mdom::kElementNode, &name);
    ASSERT_NE(made.handle(), 0u);
    made.traversal()->setAttribute(made, uft::String::atomFromCString("id"),
                                   uft::String::fromCString(local));
    body.traversal()->insertChild(body, made, nullptr);
  }
  ASSERT_EQ(book.owner.finishedScopes.size(), 2u);
  EXPECT_EQ(idsOf(book.owner.finishedScopes[1]), std::vector<std::string>{"script"});
}

TEST(SpecialElementHandlersTest, AnEventHandlerLeavingTheDocumentDropsItsValue) {
  test::Book book(kScripts);
  mdom::Node root;
  book.dom->getRootNode(&root);
  book.processor->documentLoad().attachUserStyleSheet(root);
  mdom::Node handler = elementAt(book, {0, 1, 1, 1});
  ASSERT_EQ(static_cast<NameId>(handler.traversal()->nodeType(handler)), nameIdOf(kSvgHandler));
  mdom::Node paragraph = elementAt(book, {0, 1, 0});
  for (const mdom::Node& node : {handler, paragraph}) {
    node.traversal()->setNodeProperty(node, handlerElementKey(), uft::Value::fromInt(7));
  }
  // A change of its attributes keeps the value.
  handler.traversal()->setAttribute(handler, uft::String::atomFromCString("type"),
                                    uft::String::fromCString("text/ecmascript"));
  uft::Value kept;
  handler.traversal()->getNodeProperty(&kept, handler, handlerElementKey());
  EXPECT_EQ(kept, uft::Value::fromInt(7));

  mdom::Node svg = elementAt(book, {0, 1, 1});
  svg.traversal()->removeNode(handler);
  uft::Value dropped;
  handler.traversal()->getNodeProperty(&dropped, handler, handlerElementKey());
  EXPECT_TRUE(dropped.isNull());
  // Another element's value is its own.
  mdom::Node body = elementAt(book, {0, 1});
  body.traversal()->removeNode(paragraph);
  uft::Value other;
  paragraph.traversal()->getNodeProperty(&other, paragraph, handlerElementKey());
  EXPECT_EQ(other, uft::Value::fromInt(7));
}

}  // namespace
}  // namespace xda
