/*
 * Shows an element through a layout object: the object receives the element's inner view, and its
 * result appears as the element's children. layoutStateOf creates the layout object on first use
 * and keeps it as a node property, and the other operations start from it. innerView and
 * resultSite enter splices under two different keys, so the element's content and its laid-out
 * result stay apart. Paths through the element are followed by LayoutPathStep, which combines
 * matches in the inner view, in the layout result and in the result as shown.
 */
#include "expansion/layout_transformer.h"

#include <algorithm>
#include <memory>

#include "dom/node_list.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/layout_hook.h"
#include "expansion/path_matcher.h"
#include "expansion/path_step.h"
#include "expansion/splicer_dom.h"
#include "foundation/struct_descriptor.h"
#include "foundation/struct_type.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

const uft::Value& layoutStateKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

// The cast is unchecked: element must be a node seen through its splice, not the bare node of the
// layer below.
SplicerTraversal& spliceOf(const mdom::Node& element) {
  return *static_cast<SplicerTraversal*>(element.traversal());
}

// The site of the layout result under the element: the element is parent,
// inheritance parent and host; point is where the result hangs.
SpliceSite resultSite(const mdom::Node& element, const mdom::Node& point, uint8_t spliced,
                      int32_t mode, const TransformerRef& state) {
  return SpliceSite{element, element, element, point, spliced, mode, state.outputKey,
                    spliceOf(element).site().propertyKey};
}

bool isPlaceholder(const mdom::Node& node) {
  auto type = static_cast<NameId>(node.traversal()->nodeType(node));
  return type == nameIdOf(kXdaContent) || type == nameIdOf(kXdaSizedContent);
}

// The occurrences of a path through a laid-out element, in three levels:
// the path's occurrences in the element's inner view (level 0), the layout
// object's step over its result for each (level 1), and that step's nodes
// found again in the result as the element shows it (level 2). Its
// alternatives are the combinations of the levels in depth-first order.
// When the layout object passes the path through unchanged, level 2 is
// level 0.
class LayoutPathStep final : public PathStep {
 public:
  // path and context are kept by reference and pointer, so both must outlive the step.
  // Construction already looks for the first complete combination; if there is none, the step ends
  // up cleared and nodeList() gives null.
  LayoutPathStep(const mdom::Node& element, uft::Value state, int outputMode, uint32_t options,
                 PositionContext* context, mdom::NodeList& path, int index,
                 std::unique_ptr<PathMatcher> innerMatcher)
      : m_element(element),
        m_state(std::move(state)),
        m_outputMode(outputMode),
        m_options(options),
        m_context(context),
        m_path(path),
        m_index(index),
        m_innerMatcher(std::move(innerMatcher)) {
    for (int level = 1; level <= 2; ++level) {
      if (!fill(level)) {
        // When level 1 fails this advances the inner occurrence (level 0), when level 2 fails the
        // layout step (level 1). resume then completes the remaining levels itself, hence the
        // return.
        resume(level - 1);
        return;
      }
    }
  }
  ~LayoutPathStep() override { clear(); }

  bool advance() override {
    // The current list may belong to a matcher that is about to move or be deleted, so it is
    // forgotten first; nodeList() builds it again on demand.
    dropCurrent();
    return filled() && resume(2);
  }
  mdom::NodeList* nodeList() override;
  int length() override;
  bool isFinal() override { return false; }
  uft::Value value() override { return passedThrough() ? m_state : uft::Value(); }

 private:
  // The node list of the current alternative: current, plus, where the
  // layout step consumed fewer levels than the inner occurrence has, the
  // first child of current's last node.
  class Items final : public mdom::NodeList {
   public:
    explicit Items(LayoutPathStep* step) : m_step(step) {}
    int length() override;
    void item(mdom::Node* out, int index) override;
    void last(mdom::Node* out) override;

   private:
    LayoutPathStep* m_step;
  };

  layout::LayoutHook* hook() const { return TransformerRef::fromValue(m_state)->layoutObject; }
  bool passedThrough() const { return m_layoutStep == noPathStep(); }
  // The output matcher is set last and dropped first, so it alone tells whether a whole
  // combination is in place.
  bool filled() const { return m_outputMatcher != nullptr; }
  bool fill(int level);
  bool advanceLevel(int level);
  void dropLevel(int level);
  // Advances level, then fills the levels after it, backing up through the
  // levels until a combination is complete (true) or level 0 is exhausted.
  bool resume(int level);
  void clear();
  void dropCurrent();

  mdom::Node m_element;  // in its splice
  uft::Value m_state;    // the element's TransformerRef
  int m_outputMode;
  uint32_t m_options;
  PositionContext* m_context;
  mdom::NodeList& m_path;
  int m_index;
  std::unique_ptr<PathMatcher> m_innerMatcher;
  // Made from the inner matcher's node list, so it is dropped before that matcher advances.
  PathStep* m_layoutStep = nullptr;  // owned unless it is the no-step marker
  std::unique_ptr<PathMatcher> m_ownOutputMatcher;
  PathStep* m_outputMatcher = nullptr;  // the owned one, or the inner matcher
  bool m_placeholderLast = false;       // the layout step's last node is a placeholder
  mdom::NodeList* m_current = nullptr;
  std::unique_ptr<mdom::NodeList> m_ownCurrent;
  bool m_hasExtraItem = false;
  Items m_items{this};
};

bool LayoutPathStep::fill(int level) {
  if (level == 1) {
    m_layoutStep = hook()->translationList(*m_innerMatcher->nodeList(), m_context);
    // Null means that this inner occurrence does not enter the result, which fails the level; the
    // no-step marker counts as success and must not be dereferenced.
    if (m_layoutStep == nullptr || passedThrough()) return m_layoutStep != nullptr;
    if (m_layoutStep->nodeList() != nullptr) return true;
    dropLevel(1);
    return false;
  }
  if (passedThrough()) {
    // Only borrowed: m_ownOutputMatcher stays empty, and level 0 remains the owner.
    m_outputMatcher = m_innerMatcher.get();
    return true;
  }
  mdom::NodeList& list = *m_layoutStep->nodeList();
  const bool single = (m_options & 4) != 0;
  mdom::Node point;
  list.item(&point, 0);
  mdom::Node start = point;
  // With bit 4 set, the result's root (item 0) is only the point where the splice hangs, and
  // matching starts at its child (item 1). Without it, the root is both point and start. toChild
  // makes the same distinction by singleChild().
  if (single) list.item(&start, 1);
  if (start.isNull()) return false;
  const auto& state = *TransformerRef::fromValue(m_state);
  SplicerTraversal::enterSplice(start, spliceOf(m_element).layer(),
                                resultSite(m_element, point, single ? 1 : 0, m_outputMode, state));
  mdom::Node last;
  list.last(&last);
  m_placeholderLast = !last.isNull() && isPlaceholder(last);
  m_ownOutputMatcher = PathMatcher::create(list, single ? 1 : 0, start, m_context);
  m_outputMatcher = m_ownOutputMatcher.get();
  return filled();
}

// For a path passed through, levels 1 and 2 report exhaustion at once. Level 2 is then the inner
// matcher itself, and advancing it here would bypass level 0.
bool LayoutPathStep::advanceLevel(int level) {
  switch (level) {
    case 0:
      return m_innerMatcher->advance();
    case 1:
      return !passedThrough() && m_layoutStep->advance() && m_layoutStep->nodeList() != nullptr;
    default:
      return !passedThrough() && m_outputMatcher->advance();
  }
}

void LayoutPathStep::dropLevel(int level) {
  switch (level) {
    case 0:
      m_innerMatcher.reset();
      return;
    case 1:
      // The no-step marker is shared and not owned, so it is never deleted.
      if (!passedThrough()) delete m_layoutStep;
      m_layoutStep = nullptr;
      return;
    default:
      m_ownOutputMatcher.reset();
      m_outputMatcher = nullptr;
  }
}

// For example, from level 2 with its matcher exhausted: level 2 is dropped and level 1 advances.
// If that works, fill(2) completes the combination; if fill(2) fails, next stays 2 and level 1 is
// advanced again. Once level 1 is exhausted too, level 0 advances and levels 1 and 2 are both
// filled anew.
bool LayoutPathStep::resume(int level) {
  while (level >= 0) {
    if (!advanceLevel(level)) {
      dropLevel(level);
      --level;
      continue;
    }
    int next = level + 1;
    while (next <= 2 && fill(next)) ++next;
    if (next > 2) return true;
    level = next - 1;
  }
  clear();
  return false;
}

void LayoutPathStep::clear() {
  dropCurrent();
  // From the top down, since level 2 may borrow the inner matcher and level 1 was made from its
  // node list.
  for (int level = 2; level >= 0; --level) dropLevel(level);
}

void LayoutPathStep::dropCurrent() {
  m_ownCurrent.reset();
  m_current = nullptr;
}

// The returned list is a member of the step, the same pointer for every alternative. Its contents
// are worked out at the first call after an advance, and until then it reads as empty.
mdom::NodeList* LayoutPathStep::nodeList() {
  if (!filled()) return nullptr;
  if (m_current == nullptr) {
    mdom::Node last;
    m_outputMatcher->nodeList()->last(&last);
    // A placeholder stands for what hangs below it, so the path is extended to its first child. If
    // it has no child, last becomes null and the matcher's own list is used.
    if (m_placeholderLast) last.traversal()->moveToChild(last, 0, false);
    if (m_placeholderLast && !last.isNull()) {
      m_ownCurrent = std::make_unique<mdom::AncestorPath>(last, m_element);
      m_current = m_ownCurrent.get();
    } else {
      m_current = m_outputMatcher->nodeList();
    }
    m_hasExtraItem = !passedThrough() &&
                     m_layoutStep->length() < m_innerMatcher->nodeList()->length();
  }
  return &m_items;
}

int LayoutPathStep::length() {
  if (!filled()) return 0;
  // Called for its effect: it brings m_hasExtraItem up to date for the current alternative.
  nodeList();
  if (!m_hasExtraItem) return m_innerMatcher->length();
  mdom::Node x;
  // The first inner node that the layout step did not consume. Mapped one layer down, it is
  // searched in the original path from the end back to just after m_index. Found at position 5
  // with m_index 3, it gives a length of 2; not found, 0.
  m_innerMatcher->nodeList()->item(&x, m_layoutStep->length());
  x = spliceOf(m_element).layer()->innerNodeOf(x, nullptr);
  mdom::Node item;
  for (int p = m_path.length() - 1; p > m_index; --p) {
    m_path.item(&item, p);
    if (item == x) return p - m_index;
  }
  return 0;
}

int LayoutPathStep::Items::length() {
  if (m_step->m_current == nullptr) return 0;
  return m_step->m_current->length() + (m_step->m_hasExtraItem ? 1 : 0);
}

void LayoutPathStep::Items::item(mdom::Node* out, int index) {
  if (m_step->m_current == nullptr) {
    out->clear();
  } else if (m_step->m_hasExtraItem && index == m_step->m_current->length()) {
    last(out);
  } else {
    m_step->m_current->item(out, index);
  }
}

void LayoutPathStep::Items::last(mdom::Node* out) {
  if (m_step->m_current == nullptr) {
    out->clear();
    return;
  }
  m_step->m_current->last(out);
  if (m_step->m_hasExtraItem && !out->isNull()) out->traversal()->moveToChild(*out, 0, false);
}

}  // namespace

TransformerRef::TransformerRef(layout::LayoutHook* object, bool owns)
    : layoutObject(object),
      owned(owns ? 1 : 0),
      innerKey(uft::Token::create()),
      outputKey(uft::Token::create()) {}

// A copy shares the layout object and both keys but does not own the object, so only the instance
// made with owns set deletes it. A copy must not be used for layout after that instance is gone.
TransformerRef::TransformerRef(const TransformerRef& other)
    : layoutObject(other.layoutObject),
      owned(0),
      innerKey(other.innerKey),
      outputKey(other.outputKey) {}

TransformerRef::~TransformerRef() {
  if (owned != 0) delete layoutObject;
}

const uft::StructDescriptor* TransformerRef::type() {
  static const uft::StructDescriptor kDescriptor =
      uft::StructTypeOps<TransformerRef>::make("xda::TransformerRef");
  return &kDescriptor;
}

uft::Value TransformerRef::make(layout::LayoutHook* object) {
  return uft::makeStruct<TransformerRef>(type(), object, true);
}

TransformerRef* TransformerRef::fromValue(const uft::Value& value) {
  return uft::structPayload<TransformerRef>(value, type());
}

// Creates the layout object at most once for as long as the property stays on the element. The
// environment is set before the state is stored, so later callers find a layout object that
// already knows its processor.
uft::Value LayoutTransformer::layoutStateOf(const mdom::Node& element) {
  SplicerTraversal& splice = spliceOf(element);
  uft::Value state;
  splice.getNodeProperty(&state, element, layoutStateKey());
  if (TransformerRef::fromValue(state) != nullptr) return state;
  Processor* processor = splice.layer()->processor();
  layout::LayoutHook* object = createLayoutObject(processor->services());
  object->setEnvironment(processor);
  state = TransformerRef::make(object);
  splice.setNodeProperty(element, layoutStateKey(), state);
  return state;
}

// Goes back to the element's handle over the traversal below the splice, then enters a new splice
// in the inner mode. The view has no parent, so the layout object sees it as a root, but it still
// inherits from the element.
mdom::Node LayoutTransformer::innerView(const mdom::Node& element,
                                        const TransformerRef& state) const {
  SplicerTraversal& splice = spliceOf(element);
  mdom::Node inner(element.handle(), splice.target());
  mdom::Node view = inner;
  SplicerTraversal::enterSplice(view, splice.layer(),
                                SpliceSite{mdom::Node(), element, splice.site().host, inner, 0,
                                           m_innerMode, state.innerKey, splice.site().propertyKey});
  return view;
}

mdom::Node LayoutTransformer::resultRoot(const mdom::Node& element,
                                         const TransformerRef& state) const {
  mdom::Node root;
  state.layoutObject->root(&root, innerView(element, state));
  return root;
}

// With singleChild(), the result's root is skipped and its first or last child (index 0 or -1) is
// shown; any other index gives false. Otherwise the root itself is the child. When there is no
// such node, the answer is true with an empty node.
bool LayoutTransformer::toChild(int outputMode, SplicerTraversal&, mdom::Node& node, int index,
                                bool elementsOnly) {
  if (singleChild() && index != 0 && index != -1) {
    node.clear();
    return false;
  }
  // Copied because node is overwritten below, while the splice site still needs the element.
  const mdom::Node element = node;
  // state refers into held's payload, so held has to stay in scope as long as state is used.
  uft::Value held = layoutStateOf(element);
  const TransformerRef& state = *TransformerRef::fromValue(held);
  mdom::Node root = resultRoot(element, state);
  node = root;
  if (singleChild() && !node.isNull()) node.traversal()->moveToChild(node, index, elementsOnly);
  if (node.isNull()) {
    node.clear();
    return true;
  }
  SplicerTraversal::enterSplice(node, spliceOf(element).layer(),
                                resultSite(element, root, singleChild() ? 1 : 0, outputMode, state));
  return true;
}

int LayoutTransformer::childCount(SplicerTraversal&, const mdom::Node& node, bool elementsOnly) {
  // Counted as 1 without asking the layout object whether it holds a result.
  if (!singleChild()) return 1;
  uft::Value held = layoutStateOf(node);
  mdom::Node root = resultRoot(node, *TransformerRef::fromValue(held));
  return root.isNull() ? 0 : root.traversal()->childCount(root, elementsOnly);
}

int LayoutTransformer::process(const mdom::Node& node, int force) {
  uft::Value held = layoutStateOf(node);
  const TransformerRef& state = *TransformerRef::fromValue(held);
  mdom::Node view = innerView(node, state);
  // The content is brought up to date before it is laid out. The lower of the two results is
  // returned: with 1 from the content and 2 from the layout, the answer is 1, so completeness
  // needs both.
  int inner = processChanges(view, force);
  return std::min(inner, state.layoutObject->relayout(view, force));
}

void LayoutTransformer::innerNodeOf(mdom::Node& out, SplicerTraversal& hostSplice,
                                    const mdom::Node& hostInner, const mdom::Node& node,
                                    PositionContext* context) {
  // layoutStateOf and innerView need the host within its splice, so it is rebuilt from the bare
  // handle and hostSplice.
  mdom::Node host(hostInner.handle(), &hostSplice);
  uft::Value held = layoutStateOf(host);
  const TransformerRef& state = *TransformerRef::fromValue(held);
  // A separate node receives the answer, so out may be the same object as node.
  mdom::Node source;
  state.layoutObject->sourcePosition(&source, innerView(host, state), node, context);
  out = source;
}

// Null when the path does not enter the element's inner view. Otherwise the caller owns the new
// step, which may still turn out to have no alternative.
PathStep* LayoutTransformer::pathStep(int outputMode, mdom::NodeList& path, int index,
                                      const mdom::Node& node, PositionContext* context) {
  uft::Value state = layoutStateOf(node);
  std::unique_ptr<PathMatcher> matcher =
      PathMatcher::create(path, index, innerView(node, *TransformerRef::fromValue(state)), context);
  if (matcher == nullptr) return nullptr;
  return new LayoutPathStep(node, std::move(state), outputMode, m_options, context, path, index,
                            std::move(matcher));
}

}  // namespace xda
