/*
 * Keeps the page-layout record's list of master elements in step with the elements being bound and
 * unbound. Both operations go through siteOf, which finds the record and makes a strong reference
 * to the expanded element. They do nothing when there is no processor, expanded element or record;
 * otherwise they end by invalidating the expanded tree.
 */
#include "expansion/layout_master_handler.h"

#include "dom/traversal.h"
#include "expansion/binding_scope.h"
#include "expansion/document_processor.h"
#include "foundation/vector.h"
#include "style/css_values.h"
#include "vocabulary/handler_table.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

// The page-layout record of the processor and the reference of node's
// expanded element; both null when node has no expanded element.
struct MasterSite {
  css::PageLayout* layout = nullptr;
  uft::Value record;  // keeps layout alive
  uft::Value reference;
};

MasterSite siteOf(Processor* processor, const mdom::Node& node) {
  MasterSite site;
  if (processor == nullptr) return site;
  mdom::Node expanded = processor->expandedNodeOf(node);
  if (expanded.isNull()) return site;
  site.record = processor->sharedDocumentCache();
  site.layout = css::PageLayout::fromValue(site.record);
  expanded.traversal()->getReference(&site.reference, expanded, mdom::kStrongReference);
  return site;
}

}  // namespace

void LayoutMasterHandler::bind(BindingScope& scope, const mdom::Node& node, uint32_t) {
  MasterSite site = siteOf(scope.processor(), node);
  if (site.layout == nullptr) return;
  // The list is null until the first element is bound, so that one creates the vector. There is no
  // check for duplicates: each bind adds an entry.
  if (uft::Vector::isVector(site.layout->masters)) {
    uft::Vector::append(site.layout->masters, site.reference);
  } else {
    site.layout->masters = uft::Vector::single(site.reference);
  }
  scope.processor()->invalidateExpandedTree();
}

// The reference is made afresh and looked up by indexOf, so the expanded element must still be
// found at this time. A reference that is not in the list leaves it unchanged, yet the tree is
// still invalidated.
void LayoutMasterHandler::unbind(HandlerContext& context, const mdom::Node& node, uint32_t) {
  MasterSite site = siteOf(context.processor, node);
  if (site.layout == nullptr) return;
  uft::Value& masters = site.layout->masters;
  if (uft::Vector::isVector(masters)) {
    int32_t index = uft::Vector::indexOf(masters, site.reference);
    // Releasing the last entry's vector returns masters to null, the state from which bind starts
    // a new list.
    if (index >= 0 && uft::Vector::length(masters) < 2) {
      masters.release();
    } else if (index >= 0) {
      uft::Vector::removeAt(masters, static_cast<uint32_t>(index));
    }
  }
  context.processor->invalidateExpandedTree();
}

void LayoutMasterHandler::addTo(HandlerTable& handlers) {
  // Static because the table is given its address; the handler has no fields, so one instance
  // serves every table.
  static LayoutMasterHandler handler;
  handlers.setShared(HandlerKind::kPageLayout, &handler);
}

}  // namespace xda
