#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/value.h"

namespace xpath {
struct SelectorKey;
}

namespace mdom {

class KorvelTraversal;
class Traversal;
struct KRSelectorLink;

// The selector links of one Korvel document: attributes whose value selects
// nodes by an XPath path. A link keeps weak references to the nodes it
// selects, and each selected node of this document lists the link in its
// back-link list (the attribute record named by the integer 1). Links whose
// path is simple enough are filed in the selector index (traversal
// properties "#selectorIndexAny" and "#selectorIndexNamed") instead of being
// evaluated; links made while parsing wait in "#selectorLinks" until the
// document is complete. Owned by its traversal.
class KorvelSelectorLinks {
 public:
  explicit KorvelSelectorLinks(KorvelTraversal& traversal) : m_traversal(traversal) {}
  KorvelSelectorLinks(const KorvelSelectorLinks&) = delete;
  KorvelSelectorLinks& operator=(const KorvelSelectorLinks&) = delete;

  // A new selector link owned by element (through a strong reference),
  // queued to be resolved with the pending ones.
  [[nodiscard]] uft::Value newSelectorLink(int32_t element, const uft::Value& config,
                                           const uft::Value& parsed, const uft::Value& expression);
  // The link an element's attribute holds after a new value: old (reused
  // when it is a link) or a new one, filed or evaluated.
  [[nodiscard]] uft::Value setSelectorLink(int32_t element, const uft::Value& config,
                                           const uft::Value& parsed, const uft::Value& old);
  // Evaluates (or files) every pending link again.
  void resolvePendingSelectorLinks();
  // The same after a subtree moved, when it holds an element. A move within
  // detached trees (intoDocument false) changes nothing a link of a
  // connected element selects (its paths never leave the document): those
  // are left as they are, so building a sheet of rules in a detached tree
  // costs no evaluation of the document's links per rule.
  void resolveSelectorLinksOver(int32_t index, bool intoDocument);
  // The number of pending links a move within detached trees looks at
  // again: those whose owner was outside the document when last looked at
  // (not counting owners taken out since).
  [[nodiscard]] size_t detachedOwnerPositions() const { return m_detachedOwners.positions.size(); }
  // Marks the nodes an element's selector link selects as changed.
  void markSelectorMatches(int32_t element);
  // Appends the indexed selector links that select the element to links.
  // The links matched last under each of the parents asked about lately are
  // kept: the same element asked again, or a sibling of the same name whose
  // attributes the index reads have the same values, matches the same links
  // without trying them.
  void appendIndexedSelectorLinks(int32_t element, uft::Value& links);

 private:
  void fileSelectorLink(const uft::Value& link, const xpath::SelectorKey& key, bool add);
  // Files the link in the index, or else selects its nodes.
  void evaluateSelectorLink(const uft::Value& link, int32_t owner);
  // Selects the nodes of a link the index does not answer for.
  void selectMatches(const uft::Value& link, int32_t owner);
  void dropSelectorMatches(KRSelectorLink* link, int32_t owner);
  [[nodiscard]] uft::Value selectorLinkOf(int32_t element);
  void appendPendingSelectorLink(int32_t element, const uft::Value& config);
  // Evaluates (or files) the pending links again; only those of elements
  // outside the document when detachedOwnersOnly.
  void resolvePending(bool detachedOwnersOnly);
  // Evaluates (or files) again the link of one pending entry (owner, config).
  void resolveEntry(const uft::Value& entry);

  // The pending links whose owner was not connected when last looked at:
  // their positions in the pending list, among its first `examined`
  // entries, as of the store's detach generation.
  struct DetachedOwners {
    uft::Value list;
    uint32_t examined = 0;
    uint32_t generation = 0;
    std::vector<uint32_t> positions;
  };

  // The links a child of a parent matched last and what the match depended
  // on: the parent (the ancestors its earlier compounds look at), the
  // child's name, the values of the attributes its index entries name
  // (null when absent), the store's write generation and the index's. One
  // for each parent, so that a paragraph's inline elements leave the next
  // paragraph its match.
  struct LastMatch {
    uintptr_t parent = 0;
    const Traversal* parentTraversal = nullptr;
    uft::Value name;
    std::vector<uft::Value> attributeValues;
    uint32_t writeGeneration = 0;
    uint32_t indexGeneration = 0;
    std::vector<uft::Value> links;
    bool valid = false;
  };

  KorvelTraversal& m_traversal;
  DetachedOwners m_detachedOwners;
  static constexpr size_t kKeptParents = 8;

  // Counts the links filed in the index and taken out of it.
  uint32_t m_indexGeneration = 0;
  std::vector<LastMatch> m_lastMatches;  // at most kKeptParents, one per parent
  size_t m_nextReplaced = 0;
};

}  // namespace mdom
