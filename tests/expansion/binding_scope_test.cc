#include "expansion/binding_scope.h"

#include <gtest/gtest.h>

#include "dom/traversal.h"
#include "../dom/korvel_edit_test_util.h"
#include "expansion_test_util.h"
#include "foundation/qname.h"
#include "foundation/vector.h"

namespace xda {
namespace {

TEST(BindingScopeTest, DefinedKindsTakeIdsInOrderAndReachTheDocument) {
  test::Expanded doc(
      "<html xmlns='http://www.w3.org/1999/xhtml' xmlns:w='urn:widgets'><body>"
      "<w:k0/><w:k2/><w:other/></body></html>");
  mdom::Node body = test::at(doc.source.root, {0, 0});
  BindingScope scope(doc.processor.get(), body, false);
  uft::Value listeners = uft::Dict::create(1);
  for (int i = 0; i < 5; ++i) {
    std::string local = "k" + std::to_string(i);
    uft::Value name = uft::QName::create(test::atom("urn:widgets"), test::atom("w"),
                                         test::atom(local.c_str()));
    scope.defineElementKind(name, uft::Dict::create(1), 0x1, body, uft::Value(),
                            i == 2 ? listeners : uft::Value(), uft::Value());
  }
  scope.addPending(test::atom("x"));
  EXPECT_EQ(uft::Vector::length(scope.pending()), 1u);

  // Every record holds what its definition gave.
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    NameId id = kFirstDocumentNameId + 0x100 * static_cast<NameId>(i);
    const OwnNameRecord* record = doc.processor->ownNames().record(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->flags, 0x1u);
    EXPECT_TRUE(mdom::Node::fromValue(record->definingNode).sameNode(body));
    EXPECT_EQ(doc.processor->ownNames().kindListenersOf(id) == listeners, i == 2);
  }

  scope.finish();
  // The owner is handed the pending entries.
  ASSERT_EQ(doc.owner.finishedScopes.size(), 1u);
  EXPECT_EQ(doc.owner.finishedScopes[0], scope.pending());
  struct Case {
    int child;
    int type;
  };
  const Case cases[] = {{0, static_cast<int>(kFirstDocumentNameId)},
                        {1, static_cast<int>(kFirstDocumentNameId + 0x200)},
                        {2, mdom::kElementNode}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.child);
    mdom::Node element = test::at(body, {c.child});
    EXPECT_EQ(element.traversal()->nodeType(element), c.type);
  }
}

// Kinds defined by one node also reach the documents whose XBL import
// elements link to that node, and only those.
TEST(BindingScopeTest, DocumentsImportingTheDefinitionsLearnTheirKinds) {
  test::Expanded doc(
      "<html xmlns='http://www.w3.org/1999/xhtml' xmlns:w='urn:widgets'><body><w:k/>"
      "<div id='def'/><div/></body></html>",
      "file:///book/a.xhtml");
  const char* const others[] = {"file:///book/importer.xml", "file:///book/bystander.xml"};
  for (const char* url : others) {
    ASSERT_TRUE(doc.write("<r xmlns:xbl='http://www.w3.org/2004/xbl' xmlns:w='urn:widgets'>"
                          "<xbl:import/><w:k/></r>",
                          url))
        << doc.source.error;
  }
  mdom::Node body = test::at(doc.source.root, {0, 0});
  mdom::Node definer = test::at(body, {1});
  auto rootOf = [&](const char* url) { return doc.rootFor(url); };
  mdom::Node import = test::at(rootOf(others[0]), {0, 0});
  ASSERT_EQ(import.traversal()->nodeType(import), static_cast<int>(nameIdOf(kXblImport)));
  // A link into another document is typed as its document is parsed.
  mdom::korvelOf(import)->attributeTyping().appendParsedAttribute(
      mdom::indexOf(import), mdom::idLinkConfig(), uft::String::fromCString("a.xhtml#def"));

  BindingScope scope(doc.processor.get(), body, false);
  uft::Value name =
      uft::QName::create(test::atom("urn:widgets"), test::atom("w"), test::atom("k"));
  scope.defineElementKind(name, uft::Dict::create(1), 0x1, definer, uft::Value(), uft::Value(),
                          uft::Value());
  // A second kind from another node is not the importer's.
  uft::Value other =
      uft::QName::create(test::atom("urn:widgets"), test::atom("w"), test::atom("other"));
  scope.defineElementKind(other, uft::Dict::create(1), 0x1, test::at(body, {2}), uft::Value(),
                          uft::Value(), uft::Value());
  scope.finish();

  const int kind = static_cast<int>(kFirstDocumentNameId);
  struct Case {
    mdom::Node element;
    int type;
  };
  const Case cases[] = {{test::at(body, {0}), kind},
                        {test::at(rootOf(others[0]), {0, 1}), kind},
                        {test::at(rootOf(others[1]), {0, 1}), mdom::kElementNode}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.element.traversal()->nodeType(c.element), c.type);
  }
}

// An import names the definitions by its own "bindings" attribute.
TEST(BindingScopeTest, AnImportsBindingsAttributeLinksToTheDefinitions) {
  test::Expanded doc(
      "<html xmlns='http://www.w3.org/1999/xhtml' xmlns:w='urn:widgets'><body><w:k/>"
      "<div id='def'/></body></html>",
      "file:///book/a.xhtml");
  const char* importer = "file:///book/importer.xml";
  ASSERT_TRUE(doc.write("<r xmlns:xbl='http://www.w3.org/2004/xbl' xmlns:w='urn:widgets'>"
                        "<xbl:import bindings='a.xhtml#def'/><w:k/></r>",
                        importer))
      << doc.source.error;
  mdom::Node body = test::at(doc.source.root, {0, 0});
  BindingScope scope(doc.processor.get(), body, false);
  uft::Value name =
      uft::QName::create(test::atom("urn:widgets"), test::atom("w"), test::atom("k"));
  scope.defineElementKind(name, uft::Dict::create(1), 0x1, test::at(body, {1}), uft::Value(),
                          uft::Value(), uft::Value());
  scope.finish();
  mdom::Node element = test::at(doc.rootFor(importer), {0, 1});
  EXPECT_EQ(element.traversal()->nodeType(element), static_cast<int>(kFirstDocumentNameId));
}

TEST(BindingScopeTest, AScopeWithNothingPendingTellsTheOwnerNothing) {
  test::Expanded doc("<r/>");
  BindingScope scope(doc.processor.get(), doc.source.root, false);
  scope.finish();
  EXPECT_TRUE(doc.owner.finishedScopes.empty());
}

}  // namespace
}  // namespace xda
