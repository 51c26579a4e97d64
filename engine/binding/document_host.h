#pragma once

namespace dpdoc {
class Document;
}

namespace tarn {

class Layout;

// The binding's side of one open document: the document and the page
// layout built on it.
class DocumentHost {
 public:
  DocumentHost() = default;
  // Releases the document.
  ~DocumentHost();
  DocumentHost(const DocumentHost&) = delete;
  DocumentHost& operator=(const DocumentHost&) = delete;

  // Null while no document was created.
  [[nodiscard]] dpdoc::Document* document() const { return m_document; }
  // Null until a layout is set up.
  [[nodiscard]] Layout* layout() const { return m_layout; }

 private:
  dpdoc::Document* m_document = nullptr;
  Layout* m_layout = nullptr;
};

}  // namespace tarn
