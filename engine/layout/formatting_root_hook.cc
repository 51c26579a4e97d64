/*
 * Serves the area tree of a formatting root and translates positions between it and the document
 * in both directions. The hook's methods find or create the layout through AreaTreeDOM and
 * AreaTreeRecord, while translationList() turns a source path into a TranslationList. That list
 * finds all its places in its constructor, by descending the area tree one source level at a time;
 * advance() and Items afterwards only move over the finished result. The position request is
 * shared with the caller: its offset and edge steer the search, and the glyph index found is
 * written back into it.
 */
#include "layout/formatting_root_hook.h"

#include "dom/traversal.h"
#include "expansion/position_context.h"
#include "foundation/predefined_atoms.h"
#include "foundation/tuple.h"
#include "layout/area_tree_dom.h"
#include "layout/area_tree_node.h"
#include "layout/area_tree_record.h"
#include "layout/value_access.h"
#include "textlayout/glyph_set.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

bool isName(uint32_t type, xda::KnownName name) { return type == xda::nameIdOf(name); }

uint32_t typeOf(const mdom::Node& node) {
  return node.isNull() ? 0 : static_cast<uint32_t>(node.traversal()->nodeType(node));
}

// Whether child is node or lies below it.
bool hangsBelow(const AreaTreeNode* child, const AreaTreeNode* node) {
  // A null child gives false, and so does a null node, since the walk ends before it could match.
  for (const AreaTreeNode* at = child; at != nullptr; at = at->parent) {
    if (at == node) return true;
  }
  return false;
}

}  // namespace

void FormattingRootHook::root(mdom::Node* out, const mdom::Node& view) {
  AreaTreeRecord* record = AreaTreeRecord::of(view, false);
  // A missing record or host means that no tree has been laid out yet. Only SVG text is laid out
  // from here; other roots get the empty node until a layout is made elsewhere.
  if ((record == nullptr || record->host == nullptr) && m_environment != nullptr &&
      (isName(typeOf(view), xda::kSvgText) || isName(typeOf(view), xda::kSvgTextArea))) {
    // An SVG text shown inside another formatting root (an svg element in an
    // XHTML page) is reached by no walk that lays out changed roots: it is
    // laid out the first time it is shown.
    *out = AreaTreeDOM::rootFor(view, m_environment, true);
    return;
  }
  if (record == nullptr || record->host == nullptr) {
    *out = mdom::Node();
    return;
  }
  record->host->getRootNode(out);
}

int FormattingRootHook::relayout(const mdom::Node& view, int force) {
  (void)AreaTreeDOM::rootFor(view, m_environment, force != 0, m_countOnly);
  return 2;
}

void FormattingRootHook::sourcePosition(mdom::Node* out, const mdom::Node&, const mdom::Node& node,
                                        xda::PositionContext*) {
  // The content a placeholder shows (a picture's embed) stands where the
  // area above it does.
  mdom::Node at = node;
  while (!at.isNull() && dynamic_cast<AreaTreeDOM*>(at.traversal()) == nullptr) at.traversal()->moveToParent(at);
  // The walk ends at an area node or at the empty node, and the cast fails for the latter. A
  // handle of 0 names no area either. dom is used below only when area was found, which implies
  // that dom is not null.
  auto* dom = dynamic_cast<AreaTreeDOM*>(at.traversal());
  AreaTreeNode* area = dom != nullptr && at.handle() != 0 ? nodeOf(uft::Value::fromWord(at.handle())) : nullptr;
  *out = area != nullptr ? layout::sourcePosition(area, dom->source()) : mdom::Node();
}

xda::PathStep* FormattingRootHook::translationList(mdom::NodeList& path, xda::PositionContext* context) {
  const int32_t count = path.length();
  int32_t covered = 0;
  // Counts the levels to translate. The foreign object itself is counted before the loop stops:
  // for a text, a span, a foreign object and a node inside it, covered is 3 of 4.
  while (covered < count) {
    mdom::Node node;
    path.item(&node, covered);
    const uint32_t type = typeOf(node);
    // Only the first node is tested for this type; further down the path it is counted like
    // others.
    if (covered == 0 && isName(type, xda::kXdaNoop)) return nullptr;
    ++covered;
    if (isName(type, xda::kAtfForeignObjectBlock) || isName(type, xda::kAtfForeignObjectInline)) break;
  }
  // Tested before rootFor is called, so a request that is passed through causes no layout.
  if (covered == count && context != nullptr && context->fixed == kPassThroughMode) return xda::noPathStep();
  mdom::Node first;
  path.item(&first, 0);
  const uint32_t type = typeOf(first);
  if (!isName(type, xda::kSvgText) && !isName(type, xda::kAtfRoot) && !isName(type, xda::kSvgTextArea)) {
    return nullptr;
  }
  // The layout is brought up first and the record read after it, so that the space belongs to the
  // tree that root comes from.
  const mdom::Node root = AreaTreeDOM::rootFor(first, m_environment, false);
  const AreaTreeRecord* record = AreaTreeRecord::of(first, false);
  return new TranslationList(root, record != nullptr ? record->space() : uft::Value(), path, covered, context);
}

TranslationList::TranslationList(const mdom::Node& root, const uft::Value& space, mdom::NodeList& siblings,
                                 int32_t coveredCount, xda::PositionContext* request)
    : m_root(root), m_coveredCount(coveredCount), m_request(request) {
  // Without a tree there are no places, and nodeList() is null from the start.
  if (root.handle() == 0) return;
  const uft::Value rootPiece = uft::Value::fromWord(root.handle());
  std::vector<uft::Value> path{rootPiece};
  // Item 0 of the path is the root element, already matched by rootPiece, so the search starts at
  // depth 1.
  descend(siblings, 1, rootPiece, space, &path);
  // The end of a text: its last place only.
  if (request != nullptr && request->edge == 2 && m_places.size() > 1) {
    m_places.erase(m_places.begin(), m_places.end() - 1);
  }
}

// path is one vector shared by the whole recursion: on entry it ends with piece, and each level
// must leave it as it found it. Places are copies of it, so later changes do not reach them.
void TranslationList::descend(mdom::NodeList& siblings, int32_t depth, const uft::Value& piece,
                              const uft::Value& found, std::vector<uft::Value>* path) {
  if (depth >= m_coveredCount) {
    if (stopsAt(piece)) m_places.push_back(*path);
    // The further line pieces of a text follow its first piece.
    const uft::Value attached = attachedAfter(nodeOf(piece));
    for (size_t i = 0; i < uft::Tuple::length(attached); ++i) {
      const uft::Value& next = uft::Tuple::at(attached, i);
      // Only the last item of the copied path is replaced below, which is correct just for a piece
      // under the same parent; others are passed over.
      if (nodeOf(next) == nullptr || nodeOf(next)->parent != nodeOf(piece)->parent || !stopsAt(next)) continue;
      m_places.push_back(*path);
      m_places.back().back() = next;
    }
    return;
  }
  // The children of a piece that continues an element keep their pieces
  // under its branch key, the others where the piece itself was found.
  const uft::Value own = attribute(nodeOf(piece), branchKeyAttribute());
  const uft::Value branch = own.isNull() ? found : own;
  mdom::Node source;
  siblings.item(&source, depth);
  for (const uft::Value& child : piecesOf(source, branch)) {
    AreaTreeNode* area = nodeOf(child);
    // piecesOf answers for the whole branch, so pieces under another part of the tree are dropped
    // here. The test also guarantees that the climb below meets piece before it runs out of
    // parents.
    if (!hangsBelow(area, nodeOf(piece)) || area == nodeOf(piece)) continue;
    // The area nodes between the piece and the child's piece.
    std::vector<uft::Value> between;
    // Climbing from the child and inserting at the front gives top-down order, with piece left out
    // as path already ends with it. For a child C in a line L under piece, between is L, C, and
    // the resize below takes those two off again.
    for (AreaTreeNode* at = area; at != nodeOf(piece); at = at->parent) between.insert(between.begin(), valueOf(at));
    path->insert(path->end(), between.begin(), between.end());
    descend(siblings, depth + 1, child, branch, path);
    path->resize(path->size() - between.size());
  }
}

bool TranslationList::stopsAt(const uft::Value& piece) const {
  // Without a text position to look for, every piece is a place.
  if (m_request == nullptr || m_request->sourceOffset < 0) return true;
  const uint32_t type = nodeType(nodeOf(piece));
  // A placeholder has no glyphs to search, so it is accepted with resultOffset left alone.
  if (isName(type, xda::kXdaContent) || isName(type, xda::kXdaSizedContent)) return true;
  const uft::Value sets = attribute(nodeOf(piece), atomValue(uft::atoms::k_glyphs));
  const mtext::GlyphSetListAccessor* glyphs = mtext::glyphSetListAccessorOf(sets);
  if (glyphs == nullptr) return false;
  float dx = 0, dy = 0;
  const int32_t found = glyphs->getClusterOfTextOffset(sets, static_cast<uint32_t>(m_request->sourceOffset), &dx, &dy);
  // The offset lies outside the text this piece shows, so another piece has to answer for it.
  if (found < 0) return false;
  // Written through the request although the method is const; a later piece that matches
  // overwrites an earlier result.
  m_request->resultOffset = found;
  return true;
}

// The list starts on its first place, so with two places the first call returns true and the
// second false. m_current stops at the size, and further calls keep returning false.
bool TranslationList::advance() {
  if (m_current < m_places.size()) ++m_current;
  return m_current < m_places.size();
}

// Reads m_current at each call: the same Items object shows the next place after advance(), and is
// empty past the last.
int TranslationList::Items::length() {
  return m_list->m_current < m_list->m_places.size() ? static_cast<int>(m_list->m_places[m_list->m_current].size())
                                                     : 0;
}

void TranslationList::Items::item(mdom::Node* out, int index) {
  if (index < 0 || index >= length()) {
    *out = mdom::Node();
    return;
  }
  // The bounds test above also covers the state past the last place, where length() is 0, so both
  // subscripts are valid here.
  const uft::Value& node = m_list->m_places[m_list->m_current][static_cast<size_t>(index)];
  *out = mdom::Node(AreaTreeDOM::handleOf(node), m_list->m_root.traversal());
}

}  // namespace layout
