#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace pxf {

class ExternalObject;
class PXFDocument;

// What the embedded documents below one top-level document take: the
// documents alive, and the bytes of the chapters among them (documents laid
// out in full as text, not SVG pictures) loaded so far.
struct EmbeddedBudget {
  int32_t documents = 0;
  uint64_t chapterBytes = 0;
};

// The documents a reflow document embeds (ExternalObject, external_object.h)
// while they live, and their repaints: an embedded document that asks for
// one has its dirty rectangle sent to the view at the next layout update.
// Owned by its document, which outlives it.
class EmbeddedDocuments {
 public:
  explicit EmbeddedDocuments(PXFDocument& document) : m_document(document) {}
  EmbeddedDocuments(const EmbeddedDocuments&) = delete;
  EmbeddedDocuments& operator=(const EmbeddedDocuments&) = delete;

  // What the embedded documents below this document take when it is a
  // top-level one; an embedded document's own budget stays unused, its
  // embeds counting into its top-level document's (ExternalObject).
  [[nodiscard]] const std::shared_ptr<EmbeddedBudget>& budget() const { return m_budget; }
  // The documents this document embeds, while they live (not owned).
  void add(ExternalObject* object) { m_objects.push_back(object); }
  void remove(ExternalObject* object);
  // An embedded document asked for a repaint: the next layout update
  // flushes the embedded documents' dirty rectangles.
  void repaintPending() { m_repaintPending = true; }
  // Sends each embedded document's dirty rectangle to the view: as it is
  // when the shown page shows the document once, the whole view when it
  // shows it more than once, nothing when it does not show it; each
  // rectangle is emptied.
  void flush();

 private:
  PXFDocument& m_document;
  std::vector<ExternalObject*> m_objects;
  bool m_repaintPending = false;
  std::shared_ptr<EmbeddedBudget> m_budget = std::make_shared<EmbeddedBudget>();
};

}  // namespace pxf
