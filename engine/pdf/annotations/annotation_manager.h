#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/value.h"
#include "pdf/annotations/annotation_factory.h"
#include "pdf/document/pdf_document.h"
#include "pdf/store/object.h"

namespace empdf {

class PDFAnnot;

// The annotation objects of one open document, listed page by page when a
// page is first asked about (in the order of its "Annots", then those added
// since). It hit-tests, creates and deletes annotations with their replies
// and popups, and follows reply chains. Callers hold plain PDFAnnot
// pointers; the manager owns the objects. A deleted annotation's replies are
// taken off the list and out of "Annots" but kept alive until the manager
// goes, since the application may still hold them.
class PDFAnnotManager final : public DocumentAnnotations {
 public:
  explicit PDFAnnotManager(PDFDocument& document);
  PDFAnnotManager(const PDFAnnotManager&) = delete;
  PDFAnnotManager& operator=(const PDFAnnotManager&) = delete;
  ~PDFAnnotManager() override;

  // The document's annotation operations: createPDFAnnot and deletePDFAnnot
  // with their failures reported ("PDFDocument::createAnnot" and
  // "PDFDocument::deleteAnnot").
  [[nodiscard]] dpdoc::Annotation* create(const uft::Value& properties) override;
  void remove(dpdoc::Annotation* annotation) override;
  // hitTestPDFAnnots.
  [[nodiscard]] dpdoc::Annotation* hitTest(double x, double y, double scale, int32_t page,
                                           uft::Value& properties) override;

  [[nodiscard]] PDFDocument& document() const { return m_document; }

  // The objects of `page` in list order (the page listed first when it is
  // not); empty for a page without annotations of the four kinds.
  [[nodiscard]] std::vector<PDFAnnot*> annotationsOfPage(int32_t page);
  // The annotation latest in the page's list under (x, y) of page space; it
  // fills `properties`. Null when none.
  [[nodiscard]] PDFAnnot* hitTestPDFAnnots(double x, double y, double scale, int32_t page,
                                           uft::Value& properties);
  // A new annotation from a property Dict (page 16, kind 31); null without
  // property 16 or when the factory makes none.
  [[nodiscard]] PDFAnnot* createPDFAnnot(const uft::Value& properties);
  // Takes the annotation, its replies and their popups out of the page's
  // "Annots" and the list; the annotation's object is destroyed.
  void deletePDFAnnot(PDFAnnot* annot);
  // The object of an annotation dictionary on a listed page, or null.
  [[nodiscard]] PDFAnnot* getPDFAnnot(const std::optional<quorrin::pdf::store::Dictionary>& dictionary);
  // The properties of the annotation's simple replies under 1, 2, ...
  void getPDFAnnotRepliesProperties(PDFAnnot* annot, uft::Value& out);

 private:
  struct PageList {
    std::vector<std::unique_ptr<PDFAnnot>> annots;
  };

  void populatePDFAnnotListFromDocument(int32_t page);
  void addPDFAnnotToList(std::unique_ptr<PDFAnnot> annot);
  // Takes the object out of whichever list holds it, found by its page or,
  // without a usable "P", by a search of every list.
  [[nodiscard]] std::unique_ptr<PDFAnnot> removePDFAnnotFromList(PDFAnnot* annot);
  // The page whose list holds the annotation, else the page its "P" names
  // (-1 without one).
  [[nodiscard]] int32_t pageOf(PDFAnnot* annot);
  [[nodiscard]] std::vector<PDFAnnot*> replies(PDFAnnot* annot);
  // Removes the annotation's entry and its popup's from "Annots".
  void removeFromAnnots(PDFAnnot* annot);
  [[nodiscard]] PageList* listed(int32_t page);

  PDFDocument& m_document;
  PDFAnnotFactory m_factory;
  // Populated pages: no list for a page examined without "Annots".
  std::map<int32_t, std::optional<PageList>> m_pages;
  std::vector<std::unique_ptr<PDFAnnot>> m_retired;
};

// The annotation list of an open document, attached on first use.
[[nodiscard]] PDFAnnotManager& annotationManager(PDFDocument& document);

}  // namespace empdf
