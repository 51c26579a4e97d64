#pragma once

// Hyperlinks of a document: the "a" elements of DTBook, XHTML, SVG and
// OpenDocument text with an address. Whether an address may be followed is
// decided once for the reader's navigation and for clicks: it must lie in
// the document's own package (the same scheme and authority; for a loose
// file, its folder). Addresses elsewhere (another scheme such as file: or
// javascript:, another host) are not followed.

#include "dom/node.h"
#include "foundation/value.h"
#include "platform/data_string.h"
#include "vocabulary/processor_extension.h"

namespace xda {

class HandlerTable;

// The reader's navigation: goes to an address of the document.
class LinkNavigator {
 public:
  virtual ~LinkNavigator() = default;
  // True when it went there.
  virtual bool navigate(const dp::String& url) = 0;
};

// The address of a link element resolved against its base, or null when
// node is no link. followable tells whether it may be followed.
[[nodiscard]] uft::Value linkAddress(const mdom::Node& node, bool* followable);

// Without a navigator: whether node is a link. With one: follows the link
// when it may be followed; true when the navigator went there.
bool followLink(const mdom::Node& node, LinkNavigator* navigator);

// The handler of one link element: a click or an activation hands the
// address and the "target" to the processor's owner, when it may be
// followed.
class LinkHandler final : public ProcessorExtension {
 public:
  void handleEvent(ProcessorHolder& holder, const mdom::Node& node, uint32_t nameId,
                   const uft::Value& event) override;
  [[nodiscard]] bool pressed() const { return m_pressed; }

  // Makes its factory the link kind's in `handlers`.
  static void addTo(HandlerTable& handlers);

 private:
  bool m_pressed = false;
};

}  // namespace xda
