#include "expansion/binding_scope.h"

#include <gtest/gtest.h>

#include "dom/traversal.h"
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
    const OwnNameRecord* record = doc.processor->ownNameRecord(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->flags, 0x1u);
    EXPECT_TRUE(mdom::Node::fromValue(record->definingNode).sameNode(body));
    EXPECT_EQ(doc.processor->kindListenersOf(id) == listeners, i == 2);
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

TEST(BindingScopeTest, AScopeWithNothingPendingTellsTheOwnerNothing) {
  test::Expanded doc("<r/>");
  BindingScope scope(doc.processor.get(), doc.source.root, false);
  scope.finish();
  EXPECT_TRUE(doc.owner.finishedScopes.empty());
}

}  // namespace
}  // namespace xda
