#pragma once

#include <cstdint>
#include <memory>

#include "foundation/value.h"
#include "platform/counted_ref.h"
#include "platform/renderer.h"

namespace xda {

// The content a replaced element shows ("img", "object", SVG "image" ...):
// a document of its own that the processor's owner loaded, with the renderer
// that paints it into the element's box. The object owns both; the renderer
// goes first. Shared by the element's handler, the "objectData" attribute of
// the expanded tree and the area tree that paints it, as a struct Value.
class EmbeddedObject {
 public:
  // Takes ownership of document and renderer (renderer may be null: a
  // document that cannot be shown). contentType is a string or null.
  EmbeddedObject(dpdoc::Document* document, dpdoc::Renderer* renderer, const uft::Value& contentType);
  virtual ~EmbeddedObject();
  EmbeddedObject(const EmbeddedObject&) = delete;
  EmbeddedObject& operator=(const EmbeddedObject&) = delete;

  // A new Value holding object.
  [[nodiscard]] static uft::Value wrap(std::shared_ptr<EmbeddedObject> object);
  // The object a Value of this type holds, else null.
  [[nodiscard]] static EmbeddedObject* of(const uft::Value& value);

  [[nodiscard]] dpdoc::Document* document() const { return m_document.get(); }
  [[nodiscard]] dpdoc::Renderer* renderer() const { return m_renderer.get(); }
  [[nodiscard]] const uft::Value& contentType() const { return m_contentType; }
  // Whether the content type is that of a browser plug-in, whose content
  // the engine never runs.
  [[nodiscard]] bool isPlugIn() const;

  // The player flags the element's parameters give (see the handler).
  uint32_t flags = 0;
  // The environment matrix last given to the renderer.
  dpdoc::Matrix placement;
  // While set (during a paint or walk into the renderer) the renderer's
  // repaint requests are dropped: painting must not ask for painting.
  bool suppressRepaint = false;
  // Set when the content reports a new natural size: the element's handler
  // measures the object again at its next update and clears it.
  bool naturalSizeChanged = false;

 protected:
  // An object whose document and renderer the derived class makes later.
  EmbeddedObject() = default;
  // Releases the renderer, then the document.
  void releaseContent();

  // Declared in this order, so that the renderer goes first.
  dp::CountedRef<dpdoc::Document> m_document;
  dp::CountedRef<dpdoc::Renderer> m_renderer;
  uft::Value m_contentType;
};

}  // namespace xda
