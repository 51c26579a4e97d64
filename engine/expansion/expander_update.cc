// The update pass of the expanding layer: every node learns, through a
// "dpdf:update" event, what changed at it or above it since the last clear.
// Bound elements distribute their children again, and the nodes of their
// shadow trees hear the pass after them.

#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/event.h"
#include "expansion/event_dispatch.h"
#include "expansion/event_listener_record.h"
#include "expansion/expander_dom.h"
#include "expansion/xbl_shadow.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"

namespace xda {
namespace {

// How deep passes for subtrees with their own change bits nest. Deeper
// subtrees are walked by the pass that reached them with the bits merged,
// which sends at least the updates that are due.
constexpr int kMaxUpdateNesting = 256;

const uft::Value& postUpdateType() {
  static const uft::Value type = uft::QName::create(
      uft::predefinedAtom(uft::atoms::kNsVendor_2004_dpdf), uft::predefinedAtom(uft::atoms::k_dpdf),
      uft::predefinedAtom(uft::atoms::k_post_update));
  return type;
}

uint32_t changeWord(int own, int flags) {
  if ((own & 2) != 0) return 15;
  if ((flags & ~1) != 0) return 6;
  return flags != 0 ? 4 : 0;
}

class UpdatePass {
 public:
  explicit UpdatePass(Processor* processor)
      : m_processor(processor),
        m_event(events::UpdateEvent::create(uft::predefinedAtom(uft::atoms::k_dpdf_update))) {}
  ~UpdatePass() { events::Event::reset(m_event); }

  void run(const mdom::Node& node, int inherited, bool skipNode, int nesting) {
    mdom::Traversal* traversal = node.traversal();
    mdom::Node current;
    int flags = mdom::kStepStart | mdom::kStepReportEntries | mdom::kStepElementsModifier;
    if (skipNode) {
      flags = traversal->step(node, &current, flags);
      if ((flags & mdom::kStepDone) != 0 || current.isNull()) return;
    }
    for (;;) {
      flags = traversal->step(node, &current, flags);
      if ((flags & mdom::kStepDone) != 0 || current.isNull()) return;
      int own = visit(current, inherited, nesting);
      if (own != inherited && nesting < kMaxUpdateNesting) {
        run(current, own, true, nesting + 1);
        flags |= mdom::kStepSkipChildren;
      } else {
        inherited |= own;
        flags &= ~mdom::kStepSkipChildren;
      }
    }
  }

 private:
  // Sends the event to node, then, for a bound element, distributes its
  // children anew and sends the events of its shadow tree; returns the
  // change bits node's subtree inherits.
  int visit(const mdom::Node& node, int inherited, int nesting) {
    int flags = 3;
    int own = inherited;
    if ((inherited & 2) == 0) {
      flags = node.traversal()->changeFlags(node);
      own = (flags & ~1) | inherited;
    }
    mdom::Node shadowRoot;
    const NameId type = static_cast<NameId>(node.traversal()->nodeType(node));
    if (m_processor != nullptr && isDocumentNameId(type)) {
      shadowRoot = shadowRootOf(*m_processor, node, type, true);
      // A change inside the shadow tree is the bound element's own.
      if (!shadowRoot.isNull() && shadowRoot.traversal()->changeFlags(shadowRoot) != 0) {
        node.traversal()->markChanged(node, 1);
      }
    }
    events::UpdateEvent::setChangeFlags(m_event, changeWord(own, flags));
    {
      events::UpdateScope scope{ExpanderDOM::sourceNodeOf(shadowRoot)};
      events::dispatchEvent(node, m_event, m_processor, true);
    }
    if (m_processor != nullptr &&
        events::hasListenersAt(node, postUpdateType(), m_processor, true)) {
      uft::Value reference;
      node.traversal()->getReference(&reference, node, mdom::kStrongReference);
      m_processor->postUpdates().add(reference);
    }
    // A shadow tree may hold bound elements of its own: its pass nests.
    if (!shadowRoot.isNull() && nesting < kMaxUpdateNesting) {
      distribute(node, shadowRoot);
      run(shadowRoot, own, false, nesting + 1);
    }
    return own;
  }

  Processor* m_processor;
  uft::Value m_event;
};

}  // namespace

void ExpanderDOM::dispatchUpdateEvents(const mdom::Node& node, int inherited, bool skipNode) {
  if (node.traversal() == nullptr) return;
  UpdatePass(m_processor).run(node, inherited, skipNode, 0);
}

const uft::Value& postUpdateEventType() { return postUpdateType(); }

}  // namespace xda
