/*
 * Makes and reads the three struct values that tie nodes together: ids, links and selector links.
 * Each kind has one descriptor, built on first use and passed by both its make and its fromValue,
 * so a value is recognised by the descriptor it was made with. Traversals are held as tokens, weak
 * references to the document node, which korvelTokenTraversal turns back into a traversal or null.
 */
#include "dom/korvel_links.h"

#include "dom/korvel_reference.h"
#include "dom/korvel_traversal.h"
#include "foundation/struct_type.h"
#include "foundation/vector.h"

namespace mdom {

namespace {

uft::Value idText(const uft::StructDescriptor*, void* payload) {
  return static_cast<KRIdAttrValue*>(payload)->id.toString();
}

const uft::StructDescriptor* idDescriptor() {
  // Static because values are made and recognised through its address, which must stay the same
  // for as long as such values exist.
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor record = uft::StructTypeOps<KRIdAttrValue>::make("KRIdAttrValue");
    record.toString = idText;
    return record;
  }();
  return &kDescriptor;
}

uft::Value linkText(const uft::StructDescriptor*, void* payload) {
  return static_cast<KRLinkAttrValue*>(payload)->value.toString();
}

// A link answers what its parsed value answers (the link URL above all).
bool queryLink(const uft::StructDescriptor*, void* payload, const uft::Value& iface, void* out) {
  return static_cast<KRLinkAttrValue*>(payload)->value.query(iface, out);
}

const uft::StructDescriptor* linkDescriptor() {
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor record = uft::StructTypeOps<KRLinkAttrValue>::make("KRLinkAttrValue");
    record.toString = linkText;
    record.query = queryLink;
    return record;
  }();
  return &kDescriptor;
}

uft::Value selectorLinkText(const uft::StructDescriptor*, void* payload) {
  return static_cast<KRSelectorLink*>(payload)->value.toString();
}

// Sets just the text hook; unlike a link, a selector link does not forward queries to its parsed
// value.
const uft::StructDescriptor* selectorLinkDescriptor() {
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor record = uft::StructTypeOps<KRSelectorLink>::make("KRSelectorLink");
    record.toString = selectorLinkText;
    return record;
  }();
  return &kDescriptor;
}

constexpr uint32_t kMatchesCapacity = 10;

}  // namespace

uft::Value korvelTraversalToken(KorvelTraversal* traversal) {
  if (traversal == nullptr) return uft::Value();
  // The token refers to node 0, so the document record must exist before the reference is taken,
  // even in a document with no records yet.
  traversal->store().ensureDocumentRecord();
  uft::Value token;
  traversal->getReference(&token, traversal->nodeOf(0), kWeakReference);
  return token;
}

KorvelTraversal* korvelTokenTraversal(const uft::Value& token) {
  const KorvelNodeReference* reference = KorvelNodeReference::fromValue(token);
  // A null token and a value of another kind both give null here, so callers need one test.
  return reference == nullptr ? nullptr : reference->traversal;
}

uft::Value KRIdAttrValue::make(const uft::Value& id, int32_t owner, KorvelTraversal* traversal) {
  // Arguments follow the order of the struct's fields. The last one, waiting, starts null:
  // resolveLink or registerId fills it.
  return uft::makeStruct<KRIdAttrValue>(idDescriptor(), id, owner, korvelTraversalToken(traversal),
                                   uft::Value());
}

KRIdAttrValue* KRIdAttrValue::fromValue(const uft::Value& value) {
  return uft::structPayload<KRIdAttrValue>(value, idDescriptor());
}

uft::Value KRLinkAttrValue::make(const uft::Value& config, const uft::Value& value,
                                 KorvelTraversal* referring, int32_t referringNode) {
  // A new link has a null target token and target node 0, so it is unresolved until it goes
  // through resolveLink.
  return uft::makeStruct<KRLinkAttrValue>(linkDescriptor(), config, value,
                                     korvelTraversalToken(referring), referringNode, uft::Value(),
                                     0);
}

KRLinkAttrValue* KRLinkAttrValue::fromValue(const uft::Value& value) {
  return uft::structPayload<KRLinkAttrValue>(value, linkDescriptor());
}

uft::Value KRSelectorLink::make(const uft::Value& value, const uft::Value& expression,
                                const uft::Value& owner, const uft::Value& config) {
  return uft::makeStruct<KRSelectorLink>(selectorLinkDescriptor(), value, expression, owner, config,
                                    uft::Vector::create(0, kMatchesCapacity));
}

KRSelectorLink* KRSelectorLink::fromValue(const uft::Value& value) {
  return uft::structPayload<KRSelectorLink>(value, selectorLinkDescriptor());
}

}  // namespace mdom
