/*
 * Steps through the document tree, one move per process() call, until a node settles what the
 * container holds next. The element stack of the flow's context is the cursor: descending pushes a
 * child, advancing pops the top and pushes its sibling, and the depth compared with containerDepth
 * tells when the container is exhausted. classify() judges the node on top and either records the
 * answer through finish() or picks the state for the next call. A call that ends without an answer
 * asks the flow to keep running.
 */
#include "layout/lookahead_processor.h"

#include "dom/traversal.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "layout/box_records.h"
#include "layout/flow_processor.h"
#include "layout/inline_collection.h"
#include "layout/layout_context.h"
#include "layout/property_ordinals.h"
#include "layout/value_access.h"
#include "vocabulary/known_name_table.h"

namespace layout {

namespace {

bool isName(int32_t nodeType, xda::KnownName name) {
  return static_cast<uint32_t>(nodeType) == xda::nameIdOf(name);
}

bool isInlineLike(int32_t nodeType) {
  return isName(nodeType, xda::kAtfInline) || isName(nodeType, xda::kAtfPageNumber) ||
         isName(nodeType, xda::kAtfUserAgentInfo) || isName(nodeType, xda::kAtfBr);
}

// Whether the top element has an edge on a side (1 end, 3 start) still to
// lay out: a margin, a padding or a visible border.
bool hasEdge(const LayoutContext& context, int side) {
  // Any non-zero inset counts, so a negative margin is an edge too.
  auto insetSide = [side](const Insets& insets) { return (side == 1 ? insets.right : insets.left) != 0; };
  if (insetSide(lineInsets(context.margins())) || insetSide(lineInsets(context.paddings()))) {
    return true;
  }
  const Borders* borders = Borders::fromValue(context.borders());
  return borders != nullptr && borders->visible(side);
}

// Whether a text node is content: any non-blank byte, or any byte at all
// where white space is kept.
bool isContent(LayoutContext& context) {
  const uft::Value text = context.elements().nodeText();
  if (!text.isString()) return false;
  const uft::AtomIndex space = keyword(context.elements().getProperty(config(kWhiteSpaceOrdinal)));
  const size_t length = uft::String::length(text);
  if (space == uft::atoms::k_pre || space == uft::atoms::k_pre_wrap) return length > 0;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(uft::String::data(text));
  for (size_t i = 0; i < length; ++i) {
    // Bytes are compared unsigned, so 0x80 and above count as content; control characters and the
    // space do not.
    if (bytes[i] > 0x20) return true;
  }
  return false;
}

}  // namespace

void LookaheadProcessor::finish(ContentKind kind) {
  owner()->contentKind = kind;
  // Keeps process() from calling keepRunning(), which ends the search.
  m_finished = true;
}

void LookaheadProcessor::process() {
  LayoutContext& context = *this->context();
  FlowProcessor& flow = *owner();
  // Taken before this step pushes or pops anything; the end-of-container tests below depend on
  // that.
  const int32_t level = context.elements().depth();
  m_finished = false;
  switch (m_state) {
    case kDescend: {
      mdom::Node child = context.elements().top().node;
      const bool inPageSet = context.pageSetPosition() == 0;
      if (inPageSet) child.traversal()->moveToChild(child, 0, false);
      if (!inPageSet || child.isNull()) {
        // At containerDepth the top is the container itself, so nothing is left in it. Deeper down
        // it is an element that did not decide, and the walk continues after it.
        if (flow.containerDepth == level) {
          finish(kNoContent);
        } else {
          m_state = kAdvance;
        }
        break;
      }
      context.pushElement(child, 0);
      classify();
      break;
    }
    case kAdvance: {
      // Tested before the element is popped, so that it is still on top of the context when its
      // end edge is reported.
      if (isInlineLike(context.elements().top().nodeType) && hasEdge(context, 1)) {
        finish(kInlineEndEdge);
        break;
      }
      // Node and ordinal are copied out first, because popElement() removes the entry they come
      // from.
      mdom::Node sibling = context.elements().top().node;
      const int32_t ordinal = context.elements().top().ordinal();
      context.popElement();
      sibling.traversal()->moveToSibling(sibling, 1, false);
      if (sibling.isNull()) {
        // With containerDepth 3, running out of siblings at level 5 only pops to level 4 and stays
        // in kAdvance; the next call looks for that parent's sibling, and finding none at level 4
        // = 3 + 1 ends the search.
        if (flow.containerDepth + 1 == level) finish(kNoContent);
        break;
      }
      context.pushElement(sibling, ordinal + 1);
      const int32_t position = context.pageSetPosition();
      // A sibling past the page set ends this level just as a missing one does. One with a
      // negative position stays on the stack unclassified, and the next kAdvance step moves on
      // from it.
      if (position > 0) {
        context.popElement();
        if (flow.containerDepth + 1 == level) finish(kNoContent);
      } else if (position == 0) {
        classify();
      }
      break;
    }
    default:
      classify();
      break;
  }
  if (!m_finished) flow.keepRunning();
}

void LookaheadProcessor::classify() {
  LayoutContext& context = *this->context();
  const int32_t type = context.elements().top().nodeType;
  // Tested before the children are looked at, so an empty inline element with a start margin,
  // padding or border still counts as content.
  if (isInlineLike(type) && hasEdge(context, 3)) {
    finish(kInlineContent);
    return;
  }
  switch (mdom::nodeKind(type)) {
    case mdom::kElementNode:
      break;
    case mdom::kTextNode:
    case mdom::kCDATASectionNode:
    case mdom::kEntityReferenceNode:
      if (isContent(context)) {
        finish(kInlineContent);
      } else {
        m_state = kAdvance;
      }
      return;
    default:
      m_state = kAdvance;
      return;
  }
  // The low 8 bits of the type hold the node kind; shifting them out leaves the known name.
  // isName() compares the whole type instead.
  switch (static_cast<uint32_t>(type) >> 8) {
    case xda::kAtfFloatContainer:
      if (floatsInFlow(context, owner()->inlineSize)) break;
      finish(kInlineContent);
      return;
    case xda::kAtfInlineContainer:
    case xda::kAtfForeignObjectInline:
    case xda::kAtfPageNumber:
    case xda::kAtfUserAgentInfo:
    case xda::kAtfBr:
    case xda::kSvgTbreak:
      finish(kInlineContent);
      return;
    case xda::kAtfInline:
    case xda::kXdaContainer:
    case xda::kSvgA:
    case xda::kSvgTspan:
    case xda::kSvgAltGlyph:
      m_state = kDescend;
      return;
    case xda::kXdaNoop:
      m_state = kAdvance;
      return;
    case xda::kAtfSubflow:
      // Taken out of this flow: passed over; otherwise an ordinary block.
      if (owner()->beginSubflow(context) != 0) {
        m_state = kAdvance;
        return;
      }
      break;
    case xda::kAtfTableColumn:
    case xda::kAtfTableColumnGroup:
    case xda::kAtfTableHeader:
    case xda::kAtfTableFooter:
    case xda::kAtfTableBody:
    case xda::kAtfTableRow:
    case xda::kAtfTableCell:
      finish(kTablePart);
      return;
    default:
      break;
  }
  // kDescend pushes a first child without testing its own position, so a block outside the page
  // set has to be turned away here.
  if (context.pageSetPosition() != 0) {
    m_state = kAdvance;
  } else {
    finish(kBlockContent);
  }
}

}  // namespace layout
