#pragma once

#include <cstdint>

#include "dom/node.h"
#include "foundation/value.h"

namespace uft {
struct StructDescriptor;
}

// The nodes of the area tree: leaves, containers and boxes (containers with a
// size), each a counted struct value. Links between nodes are raw payload
// pointers that do not count: the layout code and the page-set roots hold
// the values, and a node's destroy unlinks it so no pointer outlives its
// target. Kinds are vocabulary name ids, stored only when they differ from
// the class default (text for leaves, group for containers and boxes).
namespace layout {

struct ContainerNode;

struct AreaTreeNode {
  ContainerNode* parent = nullptr;
  AreaTreeNode* previous = nullptr;
  AreaTreeNode* next = nullptr;
  int32_t sourceIndex = -1;  // ordinal of the source child; -1 the parent's own node
  float x = 0;
  float y = 0;
  uft::Value attributes;  // Dict: attributes, insets and private entries

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
};

struct ContainerNode : AreaTreeNode {
  AreaTreeNode* firstChild = nullptr;
  AreaTreeNode* lastChild = nullptr;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
};

struct BoxNode : ContainerNode {
  float width = 0;
  float height = 0;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
};

enum class NodeClass : uint8_t { kLeaf, kContainer, kBox };

// A new node of the class and kind (a name id; 0 for the class default).
[[nodiscard]] uft::Value makeNode(NodeClass nodeClass, uint32_t kind);
// The node payload of a value, or null when it is no area node.
[[nodiscard]] AreaTreeNode* nodeOf(const uft::Value& value);
// The value of a payload, with a reference.
[[nodiscard]] uft::Value valueOf(AreaTreeNode* node);
[[nodiscard]] NodeClass nodeClass(const AreaTreeNode* node);
// The node as a container, or null for a leaf.
[[nodiscard]] ContainerNode* asContainer(AreaTreeNode* node);
[[nodiscard]] BoxNode* asBox(AreaTreeNode* node);

// The kind: the stored "type", else the class default.
[[nodiscard]] uint32_t nodeType(const AreaTreeNode* node);

// Entries of attributes; a null value removes the key.
void setAttribute(AreaTreeNode* node, const uft::Value& key, const uft::Value& value);
[[nodiscard]] uft::Value attribute(const AreaTreeNode* node, const uft::Value& key);
// Copies every entry of a Dict; a null value removes its key.
void mergeAttributes(AreaTreeNode* node, const uft::Value& dict);
// The value of an attribute configuration; for the transform configuration
// the translation (x, y) followed by the node's own "transform", or null
// when there is neither.
[[nodiscard]] uft::Value attributeValue(const AreaTreeNode* node, const uft::Value& config);
// Steps through the configuration entries whose flag word shares a bit with
// mask, from cursor (0 starts): returns the next cursor, 0 at the end. The
// translation is reported last as the transform configuration with a matrix
// of its own (the cursor -1 then ends). key and value receive the entry.
intptr_t nextAttribute(const AreaTreeNode* node, int32_t mask, intptr_t cursor, uft::Value* key,
                       uft::Value* value);

// Tree reading: null past the ends.
[[nodiscard]] AreaTreeNode* siblingAt(AreaTreeNode* node, int32_t n);
[[nodiscard]] AreaTreeNode* childAt(AreaTreeNode* node, int32_t n);
[[nodiscard]] int32_t childCount(const AreaTreeNode* node);

// Linking: before/after null means at the end/front. Leaves ignore children.
void insertChild(AreaTreeNode* parent, AreaTreeNode* child, AreaTreeNode* before);
// Takes node out of its parent and siblings.
void unlink(AreaTreeNode* node);

// A new leaf linked into the anchor's parent after the anchor's chain of
// nodes attached after it (after `after` when it is in the chain). When
// that node was cut off the parent, the leaf goes after the chain's linked
// start instead (the nodes from the chain's first up to the first cut
// one), in the chain as in the parent.
[[nodiscard]] uft::Value createAfter(AreaTreeNode* anchor, uint32_t kind, AreaTreeNode* after);
// A new leaf linked into the anchor's parent before `before` (null: at the
// end), kept in the anchor's second attached list.
[[nodiscard]] uft::Value createAtEnd(AreaTreeNode* anchor, uint32_t kind, AreaTreeNode* before);
// The attached-after list as a tuple.
[[nodiscard]] uft::Value attachedAfter(const AreaTreeNode* anchor);
// The last node of the anchor's attached-after chain, from the one after
// `from` on (from the chain's start when `from` is the anchor), that is
// still linked into a parent, stopping at the first that is not; `from`
// itself when the chain does not hold it or the node after it is not
// linked. Reads the chain in place, looking for `from` from the end.
[[nodiscard]] AreaTreeNode* lastLinkedAfter(const AreaTreeNode* anchor, AreaTreeNode* from);
void forgetAttached(AreaTreeNode* anchor, AreaTreeNode* node);
void clearAttached(AreaTreeNode* node);

// Cuts everything after node up to the page that holds it.
void truncateAfter(AreaTreeNode* node);
// Empties a node depth first; with clear, the attributes of every detached
// node and of the node itself are cleared.
void detachNode(AreaTreeNode* node, bool clear);

// Insets under "margin", "border" and "padding"; all four 0 removes them.
void setMargin(AreaTreeNode* node, float top, float right, float bottom, float left);
void setBorder(AreaTreeNode* node, float top, float right, float bottom, float left);
void setPadding(AreaTreeNode* node, float top, float right, float bottom, float left);
[[nodiscard]] uft::Value margin(const AreaTreeNode* node);
[[nodiscard]] uft::Value border(const AreaTreeNode* node);
[[nodiscard]] uft::Value padding(const AreaTreeNode* node);
void setGeometry(BoxNode* box, float x, float y, float width, float height);
[[nodiscard]] float outerWidth(const BoxNode* box);
[[nodiscard]] float outerHeight(const BoxNode* box);
[[nodiscard]] float marginWidth(const BoxNode* box);

// The keys under which a source element keeps its area nodes: "layout<i>"
// for its first piece in page set i, "layout<i>.<j>" for piece j after it.
[[nodiscard]] uft::Value chunkKey(int32_t chunk);
[[nodiscard]] uft::Value pieceKey(int32_t chunk, int32_t piece);
// The attribute under which a split element's area names the namespace
// (a Token) where its children keep their pieces.
[[nodiscard]] const uft::Value& branchKeyAttribute();
// The attribute (true) by which a text of a count-only layout, which has no
// glyphs, tells that its line piece surely shows characters: a page with
// such a text shows a position.
[[nodiscard]] const uft::Value& showsCharactersAttribute();

// The source node an area node was made for, from the source root of its
// tree down the source indices of its ancestors (the tree's root excluded).
[[nodiscard]] mdom::Node sourcePosition(AreaTreeNode* node, const mdom::Node& sourceRoot);

}  // namespace layout
