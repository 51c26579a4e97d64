#include "expansion/expansion_services.h"

#include "expansion/embedded_object_handler.h"
#include "expansion/layout_master_handler.h"
#include "expansion/link_following.h"
#include "expansion/xbl_handlers.h"

namespace xda {

ExpansionServices::ExpansionServices() {
  LayoutMasterHandler::addTo(handlers);
  LinkHandler::addTo(handlers);
  EmbeddedObjectHandler::addTo(handlers);
  addXblHandlers(handlers);
}

}  // namespace xda
