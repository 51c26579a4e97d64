/*
 * Forwards repaints, followed links and paint errors to the client of the document's current
 * renderer, looked up anew on each call so that no pointer is kept across a change of renderer.
 */
#include "reflow/reflow_view_host.h"

#include "platform/document.h"
#include "platform/renderer.h"
#include "reflow/reflow_document.h"
#include "reflow/reflow_renderer.h"
#include "reflow/value_text.h"

namespace pxf {

namespace {

dp::String viewString(const uft::Value& value) {
  const std::string text = textOf(value);
  return dp::String::fromBytes(text.data(), text.size());
}

}  // namespace

// Null stands for both a missing renderer and a renderer without client, so one test covers both.
dpdoc::RendererClient* ReflowViewHost::viewClient() const {
  ReflowRenderer* renderer = m_document.renderer();
  return renderer != nullptr ? renderer->client() : nullptr;
}

void ReflowViewHost::invalidate(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (dpdoc::RendererClient* client = viewClient()) client->requestRepaint(x0, y0, x1, y1);
}

void ReflowViewHost::invalidateAll() { dpdoc::requestRepaintAll(viewClient()); }

uft::Value ReflowViewHost::getBaseURL() { return m_document.url(); }

// This asks the document's client, not the renderer's, so the answer does not depend on a view.
bool ReflowViewHost::canContinue() {
  dpdoc::DocumentClient* client = m_document.client();
  return client == nullptr || client->canContinueProcessing(1);
}

void ReflowViewHost::openLink(const uft::Value& url, const uft::Value& target) {
  dpdoc::RendererClient* client = viewClient();
  if (client == nullptr) return;
  // A null target is sent as an empty string and never goes through textOf.
  client->requestNavigation(viewString(url), target.isNull() ? dp::String() : viewString(target));
}

void ReflowViewHost::reportPaintErrors(const std::string& errors) {
  dpdoc::RendererClient* client = viewClient();
  if (!errors.empty() && client != nullptr)
    client->reportRendererError(dp::String::fromBytes(errors.data(), errors.size()));
}

}  // namespace pxf
