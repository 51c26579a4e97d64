#include "expansion/link_following.h"

#include <string>

#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/event.h"
#include "expansion/processor_attachment.h"
#include "expansion/resource_requests.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/handler_table.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

bool isLinkKind(NameId id) {
  return id == nameIdOf(kDtbookA) || id == nameIdOf(kXhtmlA) || id == nameIdOf(kSvgA) ||
         id == nameIdOf(kOoTextA);
}

uft::Value attributeOf(const mdom::Node& node, int32_t ordinal) {
  uft::Value value;
  node.traversal()->getAttribute(&value, node, attributeConfig(ordinal));
  return value;
}

std::string localNameOf(const uft::Value& type) {
  uft::Value local = uft::QName::localName(type);
  uft::Value text = local.isNull() ? type.toString() : local.toString();
  return text.isString() ? std::string(uft::String::data(text), uft::String::length(text))
                         : std::string();
}

}  // namespace

uft::Value linkAddress(const mdom::Node& node, bool* followable) {
  *followable = false;
  if (node.isNull() || !isLinkKind(static_cast<NameId>(node.traversal()->nodeType(node)))) {
    return uft::Value();
  }
  uft::Value href = attributeOf(node, kLinkXlinkHrefOrdinal);
  if (href.isNull()) href = attributeOf(node, kLinkHrefOrdinal);
  if (href.isNull()) return uft::Value();
  uft::Value address = uft::URL::fromValue(href) != nullptr ? href : uft::URL::parse(href.toString());
  uft::Value base;
  node.traversal()->baseURL(&base, node);
  if (uft::URL::fromValue(base) != nullptr && !uft::URL::hasScheme(address)) {
    address = uft::URL::resolve(base, address);
  }
  *followable = resource_context::isSamePackage(base, address);
  return address;
}

bool followLink(const mdom::Node& node, LinkNavigator* navigator) {
  bool followable = false;
  uft::Value address = linkAddress(node, &followable);
  if (address.isNull()) return false;
  if (navigator == nullptr) return true;
  if (!followable) return false;
  return navigator->navigate(dp::String::fromUftString(uft::URL::toString(address)));
}

void LinkHandler::handleEvent(ProcessorHolder& holder, const mdom::Node& node, uint32_t,
                              const uft::Value& event) {
  const events::Event* payload = events::Event::of(event);
  if (payload == nullptr) return;
  std::string type = localNameOf(payload->type);
  if (type == "mousedown") {
    m_pressed = true;
  } else if (type == "mouseup") {
    m_pressed = false;
  } else if (type == "click" || type == "DOMActivate") {
    bool followable = false;
    uft::Value address = linkAddress(node, &followable);
    Processor* processor = holder.processor();
    if (address.isNull() || !followable || processor == nullptr || processor->owner() == nullptr) {
      return;
    }
    processor->owner()->openLink(address, attributeOf(node, kTargetOrdinal));
  }
}

void LinkHandler::addTo(HandlerTable& handlers) {
  handlers.setFactory(HandlerKind::kLink, []() -> ProcessorExtension* { return new LinkHandler; });
}

}  // namespace xda
