#pragma once

#include <cstdint>
#include <vector>

#include "dom/node.h"
#include "dom/node_list.h"
#include "expansion/layout_hook.h"
#include "expansion/path_step.h"
#include "foundation/value.h"

namespace xda {
class Processor;
struct PositionContext;
}  // namespace xda

namespace layout {

// The layout engine's side of the layout transformer of a formatting root
// (atf:root, svg:text or svg:textArea): lays the element out on demand and
// maps between its area tree and the document.
class FormattingRootHook final : public LayoutHook {
 public:
  // The mode of a request that passes a fully covered path through.
  static constexpr int32_t kPassThroughMode = 229;

  void setEnvironment(xda::Processor* processor) override { m_environment = processor; }
  // The root of the element's area tree as laid out so far; the empty node
  // before the first layout.
  void root(mdom::Node* out, const mdom::Node& view) override;
  // Lays the element out where its tree is missing (all of it with force);
  // always 2. A layout made anew is count-only while setCountOnly holds.
  int relayout(const mdom::Node& view, int force) override;
  // Whether the layouts this hook makes anew from here on are count-only
  // (LayoutContext::countOnly).
  void setCountOnly(bool countOnly) { m_countOnly = countOnly; }
  // The source node an area node stands for, below the element its tree
  // belongs to; for the content a placeholder shows, that of the nearest
  // area above it; the empty node for a node of another document.
  void sourcePosition(mdom::Node* out, const mdom::Node& hostView, const mdom::Node& node,
                      xda::PositionContext* context) override;
  // The places in the area tree of the source path (the element first):
  // null when the path does not start at a formatting root or starts with
  // a node that is never laid out; the pass-through marker for a request of
  // kPassThroughMode over a path without foreign objects; else a step (the
  // caller owns it) whose alternatives are the area paths of the pieces.
  xda::PathStep* translationList(mdom::NodeList& path, xda::PositionContext* context) override;

 private:
  xda::Processor* m_environment = nullptr;
  bool m_countOnly = false;
};

// The places in an area tree of a path of source nodes from a formatting
// root down: one alternative per piece laid out for the last node the list
// covers (the path up to its first foreign object), in page-set and piece
// order, a text's line pieces after its first, each the path of area nodes from the tree's root (item 0) down to
// the piece. A request for a text position (sourceOffset not -1) stops only
// at content placeholders and at pieces that show that position, whose
// glyph index goes to the request's resultOffset; a request for the end of
// a text (edge 2) takes the last place only.
class TranslationList final : public xda::PathStep {
 public:
  // space: the key of the pieces of root's layout on the source
  // (AreaTreeRecord::space).
  TranslationList(const mdom::Node& root, const uft::Value& space, mdom::NodeList& siblings, int32_t coveredCount,
                  xda::PositionContext* request);

  bool advance() override;
  // The area nodes of the current place, the root first; null past the last.
  mdom::NodeList* nodeList() override { return m_current < m_places.size() ? &m_items : nullptr; }
  // The levels of the path the list covers.
  int length() override { return m_coveredCount; }
  bool isFinal() override { return false; }
  uft::Value value() override { return uft::Value(); }

 private:
  class Items final : public mdom::NodeList {
   public:
    explicit Items(TranslationList* list) : m_list(list) {}
    int length() override;
    void item(mdom::Node* out, int index) override;

   private:
    TranslationList* m_list;
  };

  // Adds the places of the pieces of siblings[depth] that hang below piece,
  // which was found under the branch key found (null: private values).
  void descend(mdom::NodeList& siblings, int32_t depth, const uft::Value& piece, const uft::Value& found,
               std::vector<uft::Value>* path);
  [[nodiscard]] bool stopsAt(const uft::Value& piece) const;

  mdom::Node m_root;  // in the area-tree document
  int32_t m_coveredCount;
  xda::PositionContext* m_request;
  std::vector<std::vector<uft::Value>> m_places;
  size_t m_current = 0;
  Items m_items{this};
};

}  // namespace layout
