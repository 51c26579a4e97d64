#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "dom/node.h"
#include "foundation/value.h"

namespace xpath {
class Context;
}

namespace mdom {

class KorvelTraversal;

// The id indexes of one Korvel document and the id links that wait in them.
// Every id attribute holds a KRIdAttrValue registered in an index (a Dict
// from id atom to id value): the document-level one (traversal property
// "#idNodeMap") for the nodes in document order, a tree-level one (node
// property "#idNodeMap" of the top) for a detached tree. Link values wait in
// the id value they refer to and learn when an element with that id is
// registered or goes away. Owned by its traversal; never raises.
class KorvelIdIndex {
 public:
  explicit KorvelIdIndex(KorvelTraversal& traversal) : m_traversal(traversal) {}
  KorvelIdIndex(const KorvelIdIndex&) = delete;
  KorvelIdIndex& operator=(const KorvelIdIndex&) = delete;

  // The index of the tree that holds node; with create, made when missing,
  // else null.
  [[nodiscard]] uft::Value idIndexFor(int32_t node, bool create);
  // The id value of id seen from node: its tree's index, then the
  // document's; null when absent.
  [[nodiscard]] uft::Value lookupId(int32_t node, const uft::Value& id);
  // The element's own id value (a copied element gets one of its own), or
  // null.
  [[nodiscard]] uft::Value idValueOf(int32_t element);
  // Enters an id value into index; the links waiting on an earlier value of
  // that id now refer to the new element and their owners are told.
  void registerId(uft::Value& index, const uft::Value& idValue);
  // The element that carried the id loses it; the entry stays, so its links
  // wait for the next element with that id.
  void releaseId(const uft::Value& idValue);
  // The ids of every element of a subtree that joins or leaves its tree.
  void registerSubtreeIds(int32_t index);
  void unregisterSubtreeIds(int32_t index);
  // Makes link (referring from the element referring) wait on the id that
  // url's fragment names, in this document or the one url names.
  void resolveLink(const uft::Value& link, const uft::Value& url, int32_t referring);
  // The document another document's URL names, resolved against this one's;
  // null when the DOM does not hold it.
  [[nodiscard]] KorvelTraversal* referencedDocument(const uft::Value& url);
  // The per-node dictionary of the traversal property "#nodeLinkMap" (a
  // Dict from node index to a Dict), both levels made on demand. Reserved
  // for the layers above: the engine stores nothing in it.
  [[nodiscard]] uft::Value nodeLinkMap(int32_t node);
  // One step of the node set of a URL value: its target once per evaluation.
  bool nextLinkNode(const uft::Value& url, xpath::Context* context, Node* current);
  // What XPath's id() finds for the token id below the document (see
  // Traversal::indexedIdNode): looked up in a map of every id text to its
  // first carrier, made by one walk (one map with the text flag, one
  // without) and made again once the store's writeGeneration has moved.
  // The first question after a write is not answered (false): one look-up
  // costs the caller's walk at most, and the map is made on the second.
  bool documentNodeWithId(const uft::Value& id, uint8_t textFlag, Node* found);

 private:
  [[nodiscard]] int32_t topOf(int32_t index) const;

  // The id texts of the document and the handle of each one's first
  // carrier, as of writeGeneration `generation`.
  struct DocumentIds {
    bool built = false;
    uint32_t generation = 0;
    // A question came since the write of askedGeneration.
    bool asked = false;
    uint32_t askedGeneration = 0;
    std::unordered_map<std::string, uintptr_t> first;
  };

  KorvelTraversal& m_traversal;
  // Walked without and with the text flag.
  DocumentIds m_documentIds[2];
};

}  // namespace mdom
