/*
 * Gathers the repaints of one document's embedded objects: a request only raises a flag, and a
 * later flush turns the rectangles kept by the objects into invalidations of the view.
 */
#include "reflow/embedded_documents.h"

#include <algorithm>
#include <map>

#include "reflow/external_object.h"
#include "reflow/reflow_document.h"
#include "reflow/reflow_renderer.h"

namespace pxf {

void EmbeddedDocuments::remove(ExternalObject* object) {
  m_objects.erase(std::remove(m_objects.begin(), m_objects.end(), object), m_objects.end());
}

void EmbeddedDocuments::flush() {
  if (!m_repaintPending) return;
  m_repaintPending = false;
  ReflowRenderer* renderer = m_document.renderer();
  const bool viewed = renderer != nullptr && renderer->client() != nullptr;
  const auto shown = viewed ? m_document.layout().chapterPages().shownObjects(renderer->currentPage())
                            : std::map<const xda::EmbeddedObject*, int32_t>();
  for (ExternalObject* object : m_objects) {
    int32_t dirty[4];
    // The rectangle is taken before the view is tested, so it is emptied even when nobody views
    // the document and no stale area is sent later.
    if (!object->takeDirtyRectangle(dirty) || !viewed) continue;
    const auto found = shown.find(object);
    if (found == shown.end()) continue;
    if (found->second == 1) {
      m_document.viewHost().invalidate(dirty[0], dirty[1], dirty[2], dirty[3]);
    } else {
      // Shown more than once: the rectangle is one placement's.
      m_document.viewHost().invalidateAll();
    }
  }
}

}  // namespace pxf
