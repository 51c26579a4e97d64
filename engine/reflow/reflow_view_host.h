#pragma once

#include <cstdint>
#include <string>

#include "arearender/area_renderer.h"
#include "foundation/value.h"

namespace dpdoc {
class RendererClient;
}

namespace pxf {

class PXFDocument;

// A reflow document's side toward the reader's view, the client of the
// document's renderer: the area-tree renderer's host (repaints go to the
// view, each paint group asks the document's client whether to go on,
// relative URLs resolve against the document) and the other requests the
// document makes of the view, following a link and reporting a paint's
// errors. Without a renderer, or a renderer without client, what is meant
// for the view is dropped. Owned by its document, which it reads through;
// nothing raises.
class ReflowViewHost final : public mrend::RendererHost {
 public:
  explicit ReflowViewHost(PXFDocument& document) : m_document(document) {}
  ReflowViewHost(const ReflowViewHost&) = delete;
  ReflowViewHost& operator=(const ReflowViewHost&) = delete;

  void invalidate(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
  // The whole view must be repainted.
  void invalidateAll();
  // The document's URL value (null before it has one).
  [[nodiscard]] uft::Value getBaseURL() override;
  // The document's client's answer; true without client.
  [[nodiscard]] bool canContinue() override;

  // The reader followed a link to url (target: the link's "target", or null).
  void openLink(const uft::Value& url, const uft::Value& target);
  // The errors of a paint, one string, unless empty.
  void reportPaintErrors(const std::string& errors);

 private:
  // The client of the document's renderer, or null.
  [[nodiscard]] dpdoc::RendererClient* viewClient() const;

  PXFDocument& m_document;
};

}  // namespace pxf
