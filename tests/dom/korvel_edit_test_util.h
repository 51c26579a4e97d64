#pragma once

// Helpers of the Korvel editing tests: reaching the store behind a parsed
// document and checking its structural invariants.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "dom/attr_config.h"
#include "dom/link_value.h"
#include "dom/korvel_store.h"
#include "dom/korvel_traversal.h"
#include "foundation/url.h"
#include "korvel_test_util.h"

namespace mdom {

inline KorvelTraversal* korvelOf(const Node& node) {
  return static_cast<KorvelTraversal*>(node.traversal());
}

inline int32_t indexOf(const Node& node) { return korvelIndex(node.handle()); }

// The node at a child path from the document node ({0, 1}: the second
// child of the first child).
inline Node childAt(const Node& document, std::initializer_list<int> path) {
  return nodeAt(document, path, false);
}

// A link attribute "ref": its values are URLs, a "#id" one refers to an
// element.
inline uft::Value idLinkConfig() {
  static const uft::Value kConfig =
      AttrConfig::make(str("ref"), uft::URL::valueParser(), kAttrConfigIdLink, 3, uft::Value(), 1);
  return kConfig;
}

// The element an element's "ref" link designates (handle 0 for none).
inline Node targetOf(const Node& element) {
  uft::Value link;
  element.traversal()->getAttribute(&link, element, idLinkConfig());
  Node out;
  Link::target(&out, link, element);
  return out;
}

// Checks the document-order list, depths, sibling links and detached
// groups; returns the failures as text ("" when sound).
inline std::string storeProblems(KorvelStore& store) {
  std::string problems;
  auto fail = [&](const std::string& what) { problems += what + "\n"; };
  std::vector<int> seen(static_cast<size_t>(store.nodeCount()), 0);
  for (int32_t p = 0; p < store.orderLength; ++p) {
    int32_t r = store.order[static_cast<size_t>(p)];
    if (r < 0 || r >= store.nodeCount()) {
      fail("bad order cell " + std::to_string(p));
      continue;
    }
    ++seen[static_cast<size_t>(r)];
    const KorvelRecord& record = store.record(r);
    if (record.orderPosition != p) fail("order position of " + std::to_string(r));
    if (r == 0) continue;
    if (record.parent < 0 || store.record(record.parent).orderPosition < 0 ||
        store.record(record.parent).orderPosition >= p)
      fail("parent of " + std::to_string(r) + " not before it in order");
    else if (record.depth != store.record(record.parent).depth + 1)
      fail("depth of " + std::to_string(r));
  }
  if (store.order[static_cast<size_t>(store.orderLength)] != -1) fail("order list not ended");
  for (int32_t cell = 0; cell < store.detachedLength;) {
    int32_t n = store.detached[static_cast<size_t>(cell)];
    if (n < 1) break;
    for (int32_t i = 1; i <= n; ++i) {
      int32_t r = store.detached[static_cast<size_t>(cell + i)];
      ++seen[static_cast<size_t>(r)];
      const KorvelRecord& record = store.record(r);
      if (record.orderPosition != -1) fail("detached " + std::to_string(r) + " in order");
      if (i == 1 ? record.depth != 0
                 : record.depth != store.record(record.parent).depth + 1)
        fail("detached depth of " + std::to_string(r));
    }
    if (store.detached[static_cast<size_t>(cell + n + 1)] != -1) fail("group not terminated");
    cell += n + 2;
  }
  for (int32_t r = 0; r < store.nodeCount(); ++r) {
    if (seen[static_cast<size_t>(r)] != 1)
      fail("record " + std::to_string(r) + " listed " +
           std::to_string(seen[static_cast<size_t>(r)]) + " times");
    int32_t s = store.record(r).nextSibling;
    if (s >= 0 && (store.record(s).parent != store.record(r).parent ||
                   store.record(s).depth != store.record(r).depth))
      fail("sibling link " + std::to_string(r) + " -> " + std::to_string(s));
  }
  return problems;
}

}  // namespace mdom
