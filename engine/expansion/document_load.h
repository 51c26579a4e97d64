#pragma once

#include <cstdint>

#include "dom/node.h"
#include "foundation/value.h"

namespace xda {

class Processor;

// The load of a processor's source document, as its owner reports it: the
// loads still outstanding (the document itself, then each document it
// refers to), the load's completion, which appends the user style sheet and
// binds the whole document, and "load" events of nodes that have loaded.
// Owned by its processor, through which it reaches the owner, the layers and
// the binding pass; nothing raises.
class DocumentLoad {
 public:
  explicit DocumentLoad(Processor& processor);
  DocumentLoad(const DocumentLoad&) = delete;
  DocumentLoad& operator=(const DocumentLoad&) = delete;

  // The source document has loaded: appends the user style sheet's element
  // (once), binds the whole document, reads the text layout and the
  // shape-box setting from the user style and tells the owner.
  void attachUserStyleSheet(const mdom::Node& documentNode);
  // Sends "load" to a node that has loaded, then tells the owner.
  void fireLoadEvent(const mdom::Node& node);
  // A referenced document is to be loaded too: one more load outstanding,
  // which the owner starts.
  void referencedDocument(const uft::Value& url);
  // Loads still outstanding before the document counts as loaded.
  [[nodiscard]] int32_t pendingLoads() const { return m_pendingLoads; }
  // The "kelvane-text-layout" of the user style, read when the load
  // completed; "optimizeQuality" until then.
  [[nodiscard]] const uft::Value& textLayout() const { return m_textLayout; }

 private:
  Processor& m_processor;
  int32_t m_pendingLoads = 1;  // the document itself, then each referenced one
  bool m_userStyleAttached = false;
  uft::Value m_textLayout;
};

}  // namespace xda
