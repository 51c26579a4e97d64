#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dom/korvel_attribute_typing.h"
#include "dom/korvel_builder.h"
#include "dom/korvel_change_tracker.h"
#include "dom/korvel_dom.h"
#include "dom/korvel_id_index.h"
#include "dom/korvel_navigation.h"
#include "dom/korvel_selector_links.h"
#include "dom/korvel_store.h"
#include "foundation/value.h"

namespace mdom {

class KorvelDOM;

// One link-target enumeration (its state word): the link values that refer
// to the node and the position reached among them.
struct KorvelLinkIteration {
  uft::Value links;  // uft::Vector of KRLinkAttrValue and KRSelectorLink values
  uint32_t position = 0;
};

// One document of a Korvel family: the traversal over its own store. It
// lives inside a "KorvelTraversal" struct Value (see create); Nodes count it
// but never free it. The read side is KorvelNavigation's; this class adds
// the operations that build and edit the tree, typed attributes, links,
// value nodes, change records and node references. Its builder, id index,
// selector links, attribute typing and change tracking are classes of their
// own that it owns (the accessors below).
class KorvelTraversal final : public KorvelNavigation {
 public:
  // A new traversal Value for dom with that document URL (may be null); its
  // store takes the document's store flags.
  [[nodiscard]] static uft::Value create(KorvelDOM* dom, const uft::Value& documentURL);
  // The traversal in a "KorvelTraversal" Value, else null.
  [[nodiscard]] static KorvelTraversal* fromValue(const uft::Value& value);

  KorvelTraversal(KorvelDOM* dom, const uft::Value& documentURL);
  ~KorvelTraversal() override;

  // The input side: the parser and the records it builds.
  KorvelBuilder& builder() { return m_builder; }
  KorvelIdIndex& ids() { return m_ids; }
  KorvelSelectorLinks& selectorLinks() { return m_selectorLinks; }
  KorvelAttributeTyping& attributeTyping() { return m_attributeTyping; }
  KorvelChangeTracker& changes() { return m_changes; }
  // The document's error list: problems met while building or editing it
  // that lost data without failing the operation ("E_XML_..." strings,
  // oldest first).
  [[nodiscard]] const std::vector<std::string>& errors() const { return m_errors; }
  void addError(std::string error) { m_errors.push_back(std::move(error)); }

  // --- mdom::Traversal: building, editing, links and references ---
  intptr_t nextLinkTarget(const Node& node, int mask, intptr_t state, Node* target,
                          const uft::Value** configAddress) override;
  void endLinkTargets(const Node& node, int mask, intptr_t state) override;
  bool createNode(Node& out, int type, const uft::Value* init) override;
  bool cloneNode(Node& node, bool deep) override;
  // The base class's copy, with each copy appended to the end of the copy's
  // detached group in place (linear in the size of the subtree).
  bool importNode(Node& node, const Node& document, bool deep) override;
  void insertChild(const Node& parent, const Node& child, const Node* before) override;
  void removeNode(const Node& node) override;
  void replaceText(const Node& node, int start, int end, const uft::Value& text) override;
  void setAttribute(const Node& node, const uft::Value& name, const uft::Value& value) override;
  void convertValue(uft::Value* out, const uft::Value& value, const Node& contextNode,
                    xpath::Context* context, const uft::Value& type) override;
  bool nextValueNode(const uft::Value& value, xpath::Context* context, Node* current) override;
  void endValueNodes(const uft::Value& value, xpath::Context* context) override;
  // The document keeps an index of its ids (see KorvelIdIndex).
  bool indexedIdNode(const Node& root, const uft::Value& id, uint8_t textFlag,
                     Node* found) override;
  void markChanged(const Node& node, int bits) override;
  intptr_t nextChangedAttribute(const Node& node, intptr_t position, uft::Value* name,
                                uft::Value* oldValue) override;
  void endChangedAttributes(const Node& node, intptr_t position) override;
  int nextTextChange(const Node& node, int index, TextChangeRecord* out) override;
  void endTextChanges(const Node& node, int index) override;
  void getReference(uft::Value* out, const Node& node, int kind) override;
  void lastReferenceReleased() override;

  // --- Korvel additions ---
  // Frees a reference's table slot (the destroy action of a reference).
  void releaseReferenceSlot(int32_t slot);
  // The element-class type word for a name: this traversal's classes first,
  // then the document's; 1 when the name has no class.
  uint32_t elementTypeWord(const uft::Value& name) const;
  // This traversal's own element classes, filled by registerElementClasses
  // with a root in this document.
  KorvelClassMap& elementClasses() { return m_elementClasses; }

 private:
  // Editing (korvel_mutation.cc).
  int32_t createElementRecord(int type, const uft::Value* init);
  int32_t createDataRecord(uint32_t type, const std::string& bytes, const uft::Value& name);
  void detachFromOrder(int32_t index);
  // insertChild's step for appending child, the top of the last detached
  // group, to a parent whose group comes right before it and ends in the
  // parent's subtree: the two groups join in place, so no entry but the
  // child's subtree is moved or found again, and the last child is found
  // from the group's end. False (nothing changed) when the groups are not
  // so placed.
  bool appendAtGroupEnd(int32_t parent, int32_t child);
  // Moves the last group, whose top is child, to the end of the group at
  // groupCell, child becoming parent's last child after previous (-1:
  // parent has no other); false (nothing changed) when the groups are not
  // so placed.
  bool absorbAsLastChild(int32_t groupCell, int32_t parent, int32_t child, int32_t previous);
  // Links child under parent, before before (-1: last) and after previous
  // (-1: first), and moves the entries first..last of its subtree, whose
  // depths were relative to child, below parent.
  void linkUnder(int32_t parent, int32_t child, int32_t before, int32_t previous, const int32_t* first,
                 const int32_t* last);
  // What follows the linking of child under parent in insertChild.
  void finishInsert(const Node& child, const Node& parent, bool inOrder, bool connected);
  // importNode's append step when the copy is the last child of parent in an
  // unconnected detached group at groupCell, the group being copied into
  // (found on the first call); false (nothing done) otherwise.
  struct ImportGroup {
    int32_t cell = -1;
    uint32_t generation = 0;
  };
  bool appendImported(ImportGroup& group, const Node& parent, const Node& child,
                      const Node& previous);
  int32_t subtreeEnd(int32_t position) const;
  bool canInsert(int32_t parent, int32_t child, int32_t before, const Node* beforeNode);
  // Link targets (korvel_traversal.cc).
  void collectLinksTo(int32_t element, uft::Value& links);
  void finishLinkIteration(KorvelLinkIteration* iteration);
  // Copying (korvel_copy.cc): the deep copy used by cloneNode, index of the
  // copy's root or -1, and the copy of one record's children below it.
  int32_t copySubtree(int32_t index);
  void copyChildren(int32_t source, int32_t copy, int32_t depth);

  std::vector<std::string> m_errors;
  // Reference table: a used slot holds the address of a reference's payload
  // (not counted: a reference frees its slot when it dies), a free slot the
  // tagged index of the next free slot (-1 ends the free list).
  std::vector<intptr_t> m_references;
  int32_t m_freeReference = -1;
  KorvelClassMap m_elementClasses;
  std::unique_ptr<KorvelLinkIteration> m_spareLinkIteration;  // reused by nextLinkTarget
  KorvelIdIndex m_ids{*this};
  KorvelSelectorLinks m_selectorLinks{*this};
  KorvelAttributeTyping m_attributeTyping{*this};
  KorvelChangeTracker m_changes{*this};
  KorvelBuilder m_builder{*this};
};

}  // namespace mdom
