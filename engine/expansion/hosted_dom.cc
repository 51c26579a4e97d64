#include "expansion/hosted_dom.h"

#include "dom/delegating_traversal.h"
#include "foundation/dict.h"

namespace xda {
namespace {

// The host one layer down: its handle on the traversal its own traversal
// delegates to (the host itself over a traversal that delegates nothing).
mdom::Node innerOf(const mdom::Node& host) {
  auto* delegating = dynamic_cast<mdom::DelegatingTraversal*>(host.traversal());
  return mdom::Node(host.handle(), delegating != nullptr ? delegating->target() : host.traversal());
}

mdom::DOM* documentOf(const mdom::Node& node) {
  return node.traversal() != nullptr ? node.traversal()->getDocument() : nullptr;
}

// Stores value under key in dict (null removes the key).
void store(uft::Value& dict, const uft::Value& key, const uft::Value& value) {
  if (value.isNull()) {
    uft::Dict::lookup(dict, key, uft::kLookupRemove);
  } else {
    *uft::Dict::lookup(dict, key, uft::kLookupFindOrInsert) = value;
  }
}

}  // namespace

HostedDOM::HostedDOM(const mdom::Node& host)
    : mdom::DOM(documentOf(host) != nullptr ? documentOf(host)->getContext() : 0),
      m_sourceNode(innerOf(host)),
      m_hostTraversal(host.traversal()) {
  declareHandlesUncounted();
  if (m_hostTraversal != nullptr) m_hostTraversal->addReference();
}

HostedDOM::~HostedDOM() {
  if (m_hostTraversal != nullptr) m_hostTraversal->dropReference();
  m_properties.release();
  m_sourceNode.clear();
}

void HostedDOM::getTraversalProperty(uft::Value* out, const uft::Value& key) {
  const uft::Value* found =
      uft::Dict::isDict(m_properties) ? uft::Dict::find(m_properties, key) : nullptr;
  *out = found != nullptr ? *found : uft::Value();
}

void HostedDOM::setTraversalProperty(const uft::Value& key, const uft::Value& value) {
  if (!uft::Dict::isDict(m_properties)) m_properties = uft::Dict::create(1);
  store(m_properties, key, value);
}

void HostedDOM::lastReferenceReleased() {
  mdom::Node host(m_sourceNode.handle(), m_hostTraversal);
  uft::Value key = hostKey();
  uft::Value held;
  host.traversal()->getNodeProperty(&held, host, key);
  // A copy of the Value is owned by whoever holds the copy: it must not
  // take the host's own instance away.
  if (held.payload() != static_cast<void*>(this)) return;
  held.release();
  // The host's property may be this object's last owner: nothing of it is
  // touched after the property goes.
  host.traversal()->setNodeProperty(host, key, uft::Value());
}

void HostedDOM::hostedProperty(uft::Value* out, const uft::Value& nodeKey, const uft::Value& key) {
  out->release();
  if (nodeKey.isNull()) return;
  uft::Value dict;
  m_sourceNode.traversal()->getNodeProperty(&dict, m_sourceNode, nodeKey);
  const uft::Value* found = uft::Dict::isDict(dict) ? uft::Dict::find(dict, key) : nullptr;
  if (found != nullptr) *out = *found;
}

void HostedDOM::setHostedProperty(const uft::Value& nodeKey, const uft::Value& key,
                                  const uft::Value& value) {
  uft::Value dict;
  m_sourceNode.traversal()->getNodeProperty(&dict, m_sourceNode, nodeKey);
  if (!uft::Dict::isDict(dict)) {
    if (value.isNull()) return;
    dict = uft::Dict::create(1);
    m_sourceNode.traversal()->setNodeProperty(m_sourceNode, nodeKey, dict);
  }
  store(dict, key, value);
}

void SingleTargetLinkAccessor::nextTarget(mdom::Node* out, const uft::Value& link,
                                          const mdom::Node& holder, intptr_t* state) const {
  if (*state != 0) {
    *state = 0;
    *out = mdom::Node();
    return;
  }
  *state = 1;
  target(out, link, holder);
}

}  // namespace xda
