// Attribute values in the splicing layer: an element's rule decides which
// attributes of the layer below stay visible, which are computed by
// forwarders from the source element, and whether inherited properties come
// from the ancestors. Lengths resolve against the nearest ancestor's rule
// values and then the layer's environment.

#include <memory>

#include "dom/attr_config.h"
#include "dom/link_value.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/forwarders.h"
#include "expansion/splicer_dom.h"
#include "foundation/dict.h"
#include "vocabulary/attribute_configs.h"

namespace xda {
namespace {

// Caps the steps of each ancestor walk, so that a walk always ends. A walk that reaches the cap is
// treated like one that ran out of ancestors.
constexpr int kMaxInheritanceWalk = 100000;

// The configuration a key stands for on node, or null.
uft::Value configurationOf(SplicerTraversal& splice, const mdom::Node& node,
                           const uft::Value& key) {
  // A key that is already a configuration is used as it is, whatever the node's type. Other keys
  // are looked up by that type, and a null answer makes getAttribute pass the name on to the layer
  // below.
  if (mdom::AttrConfig::fromValue(key) != nullptr) return key;
  if (!key.isString() && !key.isStruct()) return uft::Value();
  NameId type = static_cast<NameId>(splice.target()->nodeType(node));
  return splice.layer()->processor()->ownNames().attributeConfigOf(type, key);
}

// A key that is no configuration has no flags, so it fails every flag test and is never taken for
// inherited or for a link.
int32_t flagsOf(const uft::Value& config) {
  const mdom::AttrConfig* payload = mdom::AttrConfig::fromValue(config);
  return payload != nullptr ? payload->flags : 0;
}

// A link value read through the layer is wrapped so that it resolves here.
uft::Value wrapLink(const uft::Value& config, uft::Value value) {
  if ((flagsOf(config) & kNodeLinkValue) != 0 && mdom::Link::isLink(value)) {
    return mdom::DelegatingDOMLink::make(value);
  }
  return value;
}

// A null pointer means the key is absent; a pointer to a null value means it is present without a
// value. Callers tell the two apart.
const uft::Value* findIn(const uft::Value& dict, const uft::Value& key) {
  return uft::Dict::isDict(dict) ? uft::Dict::find(dict, key) : nullptr;
}

// The first value stored wins, and a null is not stored, so it does not block a farther ancestor.
// If the parent gives 12 and the grandparent 10, the Dict keeps 12.
void storeAbsent(uft::Value& dict, const uft::Value& key, const uft::Value& value) {
  if (value.isNull()) return;
  uft::Value* slot = uft::Dict::lookup(dict, key, uft::kLookupFindOrInsert);
  if (slot->isNull()) *slot = value;
}

}  // namespace

// One enumeration of an element's attributes through a splice.
struct AttributeIteration {
  int32_t phase = 0;       // 0: layer below; 1: forwarded; 2: inherited
  intptr_t position = 0;   // the inner enumeration's state, or a Dict position
  int32_t innerMask = 0;   // the mask of the inner enumeration in phase 0
  uft::Value inherited;    // Dict of inherited values, or null
};

// Adds the inherited values that ancestor A shows to dict (absent keys only).
void addInheritedOf(SplicerTraversal& splice, const mdom::Node& a, uft::Value& dict) {
  const ExpansionRule* rule = splice.ruleOf(a);
  // The same handle paired with the target traversal reads the layer below, past this splice.
  mdom::Node inner(a.handle(), splice.target());
  if (rule != nullptr) {
    const uft::Value* key = nullptr;
    uft::Value* value = nullptr;
    const uft::DictPayload* forwarded = uft::Dict::payload(rule->attributes);
    for (uint32_t p = uft::Dict::next(forwarded, 0, &key, &value); p != 0;
         p = uft::Dict::next(forwarded, p, &key, &value)) {
      // Tested before computing, so no forwarder runs for a value that a nearer node has already
      // supplied.
      if ((flagsOf(*key) & kInheritedProperty) == 0 || findIn(dict, *key) != nullptr) continue;
      uft::Value keyHold = *key;
      storeAbsent(dict, keyHold, splice.computeForwardedValue(a, keyHold, *value));
    }
    // A rule with neither forward flag hides the attributes of the layer below, so only its
    // forwarded entries are passed on.
    if ((rule->ruleFlags & (kRuleForwardMarked | kRuleForwardAll)) == 0) return;
  }
  // Without a rule, or with one that forwards all, inherited properties can be asked for directly.
  // A rule that forwards only marked attributes needs the mark as the mask, and the loop then
  // sorts out those that are not inherited.
  int mask = rule == nullptr || (rule->ruleFlags & kRuleForwardAll) != 0 ? kInheritedProperty
                                                                          : kForwardedAttribute;
  const uft::Value* name = nullptr;
  const uft::Value* value = nullptr;
  for (intptr_t p = splice.target()->nextAttribute(inner, mask, 0, &name, &value); p != 0;
       p = splice.target()->nextAttribute(inner, mask, p, &name, &value)) {
    if ((flagsOf(*name) & kInheritedProperty) == 0) continue;
    storeAbsent(dict, *name, wrapLink(*name, *value));
  }
}

// Calls visit(ancestor) for node's inheritance ancestors (node itself first
// when withNode), nearest first.
template <typename Visit>
void forEachInheritanceAncestor(const mdom::Node& node, bool withNode, Visit visit) {
  mdom::Node current = node;
  if (withNode) visit(current);
  for (int depth = 0; depth < kMaxInheritanceWalk; ++depth) {
    // Looked up anew at each step, because parentOf moves current in place and the parent may
    // belong to another traversal. The walk ends at the first node that is not read through a
    // splice.
    auto* splice = dynamic_cast<SplicerTraversal*>(current.traversal());
    if (splice == nullptr) return;
    splice->parentOf(current, true);
    if (current.isNull()) return;
    // Nodes that are not elements are passed through without a visit, and the walk goes on above
    // them.
    if (mdom::nodeKind(current.traversal()->nodeType(current)) == mdom::kElementNode) visit(current);
  }
}

// The inherited values visible above node (from node itself with withNode),
// nearest first: a new Dict.
uft::Value inheritedValues(const mdom::Node& node, bool withNode) {
  uft::Value dict = uft::Dict::create(5);
  forEachInheritanceAncestor(node, withNode, [&](const mdom::Node& a) {
    if (auto* splice = dynamic_cast<SplicerTraversal*>(a.traversal())) {
      addInheritedOf(*splice, a, dict);
    }
  });
  return dict;
}

// Includes the node's own inherited properties, unlike the collection nextAttribute makes, which
// starts at the parent. A node not read through a splice gives null, not an empty Dict.
uft::Value collectInheritedAttributes(const mdom::Node& node) {
  if (dynamic_cast<SplicerTraversal*>(node.traversal()) == nullptr) return uft::Value();
  return inheritedValues(node, true);
}

uft::Value SplicerTraversal::computeForwardedValue(const mdom::Node& node, const uft::Value& c,
                                                   const uft::Value& v) {
  AttributeForwarder* forwarder = AttributeForwarderRef::forwarderOf(v);
  // An entry that holds no forwarder is a constant of the rule and is returned unchanged.
  if (forwarder == nullptr) return v;
  mdom::Node inner(node.handle(), target());
  TraversalAccessor inputs(inner, *target());
  ForwardingContext context{this, &inner};
  // The forwarder reads its inputs from the layer below, while the context still names this
  // traversal so that ancestor lookups can start from it. A null c reaches it as a null pointer,
  // and the result is then not wrapped as a link.
  uft::Value result = forwarder->computeValue(inputs, &context, c.isNull() ? nullptr : &c);
  return c.isNull() ? result : wrapLink(c, std::move(result));
}

void SplicerTraversal::getAttribute(uft::Value* out, const mdom::Node& node,
                                    const uft::Value& name) {
  // Sources are tried in order: the rule's forwarded entry, the layer below where the rule lets it
  // show, then the ancestors for inherited properties.
  const ExpansionRule* rule = ruleOf(node);
  uft::Value config = configurationOf(*this, node, name);
  if (config.isNull()) {
    target()->getAttribute(out, node, name);
    return;
  }
  if (rule != nullptr) {
    if (const uft::Value* forwarded = findIn(rule->attributes, config)) {
      // An entry with a null value falls through to the other sources. Once an entry is computed,
      // its result is final, even when it is null.
      if (!forwarded->isNull()) {
        uft::Value entry = *forwarded;
        *out = computeForwardedValue(node, config, entry);
        return;
      }
    }
  }
  int32_t flags = flagsOf(config);
  if (rule == nullptr || (flags & kForwardedAttribute) != 0 ||
      (rule->ruleFlags & kRuleForwardAll) != 0) {
    uft::Value value;
    target()->getAttribute(&value, node, config);
    if (!value.isNull()) {
      *out = wrapLink(config, std::move(value));
      return;
    }
  }
  // Cleared first, so that a caller's old value does not survive when nothing is found.
  out->release();
  // Inheritance needs both the rule's inherit-through flag and an inherited property; without a
  // rule, the answer of the layer below stands alone.
  if (rule == nullptr || (rule->ruleFlags & kRuleInheritThrough) == 0 ||
      (flags & kInheritedProperty) == 0) {
    return;
  }
  *out = inheritedValueAbove(mdom::Node(node.handle(), this), config);
}

uft::Value inheritedValueAbove(const mdom::Node& node, const uft::Value& config) {
  mdom::Node ancestor = node;
  uft::Value value;
  for (int depth = 0; depth < kMaxInheritanceWalk; ++depth) {
    auto* splice = dynamic_cast<SplicerTraversal*>(ancestor.traversal());
    if (splice == nullptr) return uft::Value();
    splice->parentOf(ancestor, true);
    if (ancestor.isNull()) return uft::Value();
    // Each ancestor is asked through its own traversal, so its rule applies and it may itself
    // search farther up.
    ancestor.traversal()->getAttribute(&value, ancestor, config);
    if (!value.isNull()) return value;
  }
  return uft::Value();
}

// With a rule, position is a pointer to a heap-allocated AttributeIteration: zero starts an
// enumeration, and a zero answer means it is finished and freed. A caller that stops early must
// pass the last position to endAttributes. The selector and the node's rule must stay the same
// throughout, as both decide how position is read and what is shown.
intptr_t SplicerTraversal::nextAttribute(const mdom::Node& node, int selector, intptr_t position,
                                         const uft::Value** name, const uft::Value** value) {
  if (selector == 0) {
    target()->nextAttribute(node, 0, position, name, value);
    return 0;
  }
  const ExpansionRule* rule = ruleOf(node);
  // The scratch value belongs to the layer, so a value pointer into it holds only until the next
  // write. A caller that needs the value longer must copy it.
  uft::Value& scratch = m_layer->scratchValue();
  if (rule == nullptr) {
    intptr_t next = target()->nextAttribute(node, selector, position, name, value);
    if (next != 0 && (flagsOf(**name) & kNodeLinkValue) != 0 && mdom::Link::isLink(**value)) {
      scratch = mdom::DelegatingDOMLink::make(**value);
      *value = &scratch;
    }
    return next;
  }
  auto* iteration = reinterpret_cast<AttributeIteration*>(position);
  if (iteration == nullptr) {
    iteration = new AttributeIteration();
    // Collected up front and without the node itself; the node's own attributes are then struck
    // from it as they are reported, so no name appears twice.
    if ((rule->ruleFlags & kRuleInheritThrough) != 0) {
      iteration->inherited = inheritedValues(mdom::Node(node.handle(), this), false);
    }
    // A rule without a forward flag hides the layer below, so its enumeration starts directly at
    // the forwarded entries.
    iteration->phase = (rule->ruleFlags & (kRuleForwardMarked | kRuleForwardAll)) != 0 ? 0 : 1;
    iteration->innerMask = (rule->ruleFlags & kRuleForwardAll) != 0 ? selector : kForwardedAttribute;
  }
  const auto dropInherited = [&](const uft::Value& key) {
    if (uft::Dict::isDict(iteration->inherited)) {
      uft::Dict::lookup(iteration->inherited, key, uft::kLookupRemove);
    }
  };
  if (iteration->phase == 0) {
    const uft::Value* innerName = nullptr;
    const uft::Value* innerValue = nullptr;
    while ((iteration->position = target()->nextAttribute(node, iteration->innerMask,
                                                          iteration->position, &innerName,
                                                          &innerValue)) != 0) {
      int32_t flags = flagsOf(*innerName);
      // Names the rule mentions are left to phase 1, which computes them. The selector is tested
      // here too, because the inner mask may be kForwardedAttribute, which says nothing about what
      // the caller asked for.
      if (flags == 0 || (flags & selector) == 0 || findIn(rule->attributes, *innerName) != nullptr) {
        continue;
      }
      scratch = wrapLink(*innerName, *innerValue);
      if (scratch.isNull()) continue;
      dropInherited(*innerName);
      *name = innerName;
      *value = &scratch;
      return reinterpret_cast<intptr_t>(iteration);
    }
    // The loop ends with position at zero, which is also the start of the Dict walk in the next
    // phase. The step from phase 1 to phase 2 relies on the same.
    iteration->phase = 1;
  }
  const uft::Value* key = nullptr;
  uft::Value* entry = nullptr;
  if (iteration->phase == 1) {
    const uft::DictPayload* forwarded = uft::Dict::payload(rule->attributes);
    while ((iteration->position = static_cast<intptr_t>(uft::Dict::next(
                forwarded, static_cast<uint32_t>(iteration->position), &key, &entry))) != 0) {
      if ((flagsOf(*key) & selector) == 0) continue;
      uft::Value computed = computeForwardedValue(node, *key, *entry);
      // Skipped before the inherited entry is dropped, so a forwarder without a result leaves the
      // ancestor's value to be reported in phase 2.
      if (computed.isNull()) continue;
      scratch = std::move(computed);
      dropInherited(*key);
      *name = key;
      *value = &scratch;
      return reinterpret_cast<intptr_t>(iteration);
    }
    iteration->phase = 2;
  }
  if (uft::Dict::isDict(iteration->inherited)) {
    // The Dict is no longer changed in this phase, so its positions stay valid and the value can
    // be handed out directly, without the scratch.
    const uft::DictPayload* inherited = uft::Dict::payload(iteration->inherited);
    while ((iteration->position = static_cast<intptr_t>(uft::Dict::next(
                inherited, static_cast<uint32_t>(iteration->position), &key, &entry))) != 0) {
      if ((flagsOf(*key) & selector) == 0) continue;
      *name = key;
      *value = entry;
      return reinterpret_cast<intptr_t>(iteration);
    }
  }
  delete iteration;
  return 0;
}

// Makes the same choice by rule as nextAttribute: without one, position belongs to the layer below
// and must not be read as a pointer.
void SplicerTraversal::endAttributes(const mdom::Node& node, int selector, intptr_t position) {
  if (ruleOf(node) == nullptr) {
    target()->endAttributes(node, selector, position);
    return;
  }
  auto* iteration = reinterpret_cast<AttributeIteration*>(position);
  if (iteration == nullptr) return;
  // Only phase 0 can have an enumeration open below; in later phases position is a Dict position,
  // which needs no ending.
  if (iteration->phase == 0 && iteration->position != 0) {
    target()->endAttributes(node, iteration->innerMask, iteration->position);
  }
  delete iteration;
}

// Finds an environment value for a forwarder. The search starts at the parent, so a node's own
// rule does not affect its own lookup, and the nearest element with a usable entry wins.
uft::Value getAttributeValue(ForwardingContext* context, const uft::Value& c) {
  if (context == nullptr || context->node == nullptr) return uft::Value();
  auto* splice = dynamic_cast<SplicerTraversal*>(context->traversal);
  if (splice == nullptr) return uft::Value();
  SplicerDOM* layer = splice->layer();
  // The context's node is read through the layer below, so it is paired with the splice again to
  // climb the spliced tree.
  mdom::Node current(context->node->handle(), splice);
  for (int depth = 0; depth < kMaxInheritanceWalk; ++depth) {
    auto* at = dynamic_cast<SplicerTraversal*>(current.traversal());
    if (at == nullptr) break;
    at->parentOf(current, true);
    if (current.isNull()) break;
    auto* ancestor = dynamic_cast<SplicerTraversal*>(current.traversal());
    if (ancestor == nullptr) break;
    if (mdom::nodeKind(ancestor->nodeType(current)) != mdom::kElementNode) continue;
    const ExpansionRule* rule = ancestor->ruleOf(current);
    const uft::Value* entry = rule != nullptr ? findIn(rule->environment, c) : nullptr;
    if (entry == nullptr || entry->isNull()) continue;
    AttributeForwarder* forwarder = AttributeForwarderRef::forwarderOf(*entry);
    if (forwarder == nullptr) return *entry;
    mdom::Node inner(current.handle(), ancestor->target());
    // The entry is computed against the ancestor that declares it, with that ancestor's inputs and
    // traversal, not those of the asking node.
    NodeAccessor inputs(inner);
    ForwardingContext ancestorContext{ancestor, &inner};
    uft::Value computed = forwarder->computeValue(inputs, &ancestorContext, &c);
    // A null result does not end the search. If the parent's forwarder gives null and the
    // grandparent's entry is a plain value, the grandparent's value is returned.
    if (!computed.isNull()) return computed;
  }
  // Reached when no ancestor gave a value, or when the walk left the splices or hit its cap.
  return layer->getEnvironmentValue(c);
}

}  // namespace xda
