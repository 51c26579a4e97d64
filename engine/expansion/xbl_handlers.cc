/*
 * Feeds XBL elements into the binding scope. A definition is gathered from its attributes and from
 * its first handler group, template and presentation child, then registered with a single
 * defineElementKind call; content only marks the subtree it stands in as changed. One shared
 * instance of each handler is entered in the handler table.
 */
#include "expansion/xbl_handlers.h"

#include "dom/traversal.h"
#include "expansion/binding_scope.h"
#include "expansion/event_listener_record.h"
#include "foundation/dict.h"
#include "foundation/string.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/known_name_table.h"
#include "vocabulary/handler_table.h"

namespace xda {
namespace {

constexpr uint32_t kAttachFlag = 0x1;
constexpr uint32_t kInstancePresentationFlag = 0x100;
// A selector for nextAttribute, unrelated to kInstancePresentationFlag although the number is the
// same.
constexpr int kStyleProperties = 0x100;

// The first child of parent whose name id is id, or the empty node.
mdom::Node firstChildOfKind(const mdom::Node& parent, NameId id) {
  mdom::Node child = parent;
  // The copy of parent is itself moved from child to child, and running off the end leaves it
  // empty, which ends the loop. Only direct element children are looked at.
  for (parent.traversal()->moveToChild(child, 0, true); !child.isNull();
       child.traversal()->moveToSibling(child, 1, true)) {
    if (static_cast<NameId>(child.traversal()->nodeType(child)) == id) return child;
  }
  return mdom::Node();
}

bool attributeIs(const mdom::Node& node, int32_t ordinal, const char* atom) {
  uft::Value value;
  node.traversal()->getAttribute(&value, node, attributeConfig(ordinal));
  // An absent attribute matches nothing. The comparison is with an atom, so it is exact and case
  // matters.
  return !value.isNull() && value == uft::String::atomFromCString(atom);
}

}  // namespace

void XblDefinitionHandler::bind(BindingScope& scope, const mdom::Node& node, uint32_t) {
  mdom::Traversal* traversal = node.traversal();
  uft::Value name;
  traversal->getAttribute(&name, node, attributeConfig(kElementOrdinal));

  uft::Value listeners = uft::Dict::empty();
  mdom::Node handlers = firstChildOfKind(node, nameIdOf(kXblHandlerGroup));
  if (!handlers.isNull()) {
    handlers.traversal()->getNodeProperty(&listeners, handlers, events::listenersKey());
    // A group without a listener Dict gets a new one, stored on the group before the scope
    // receives it, so that both start from the same Dict. A definition without a handler group
    // passes the empty Dict.
    if (!uft::Dict::isDict(listeners)) {
      listeners = uft::Dict::create(1);
      handlers.traversal()->setNodeProperty(handlers, events::listenersKey(), listeners);
    }
  }
  uft::Value templateReference;
  mdom::Node shadowTemplate = firstChildOfKind(node, nameIdOf(kXblTemplate));
  if (!shadowTemplate.isNull()) {
    shadowTemplate.traversal()->getReference(&templateReference, shadowTemplate,
                                             mdom::kStrongReference);
  }
  // Any other value, or no attribute, leaves the bit clear; "allow" together with "instance" gives
  // 0x101.
  uint32_t flags = (attributeIs(node, kDpdfAttachOrdinal, "allow") ? kAttachFlag : 0) |
                   (attributeIs(node, kDpdfPresentationAttributesOrdinal, "instance") ? kInstancePresentationFlag : 0);
  uft::Value presentation;
  mdom::Node styles = firstChildOfKind(node, nameIdOf(kDpdfPresentation));
  if (!styles.isNull()) {
    // Created even if the element turns out to have no style properties, so the scope sees null
    // only when there is no presentation child.
    presentation = uft::Dict::create(4);
    const uft::Value* key = nullptr;
    const uft::Value* value = nullptr;
    // Position 0 both starts the enumeration and reports its end. Each call sets key and value
    // anew, so the entry is copied before the next one.
    for (intptr_t p = styles.traversal()->nextAttribute(styles, kStyleProperties, 0, &key, &value);
         p != 0; p = styles.traversal()->nextAttribute(styles, kStyleProperties, p, &key, &value)) {
      *uft::Dict::lookup(presentation, *key, uft::kLookupFindOrInsert) = *value;
    }
  }
  scope.defineElementKind(name, uft::Dict::create(1), flags, node, templateReference, listeners,
                          presentation);
}

void XblContentHandler::bind(BindingScope&, const mdom::Node& node, uint32_t) {
  // The climb starts at the node itself and stops at the nearest subtree root; outside any such
  // subtree nothing is marked.
  for (mdom::Node up = node; !up.isNull(); up.traversal()->moveToParent(up)) {
    if (up.traversal()->nodeType(up) == mdom::kSubtreeRootNode) {
      up.traversal()->markChanged(up, 3);
      return;
    }
  }
}

void addXblHandlers(HandlerTable& handlers) {
  // Static because the table is given plain pointers, which must stay valid after this function
  // returns.
  static XblDefinitionHandler definitions;
  static XblContentHandler contents;
  handlers.setShared(HandlerKind::kXblDefinition, &definitions);
  handlers.setShared(HandlerKind::kXblContent, &contents);
}

}  // namespace xda
