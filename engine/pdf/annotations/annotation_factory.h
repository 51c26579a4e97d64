#pragma once

#include <memory>

#include "foundation/value.h"
#include "pdf/store/object.h"

namespace empdf {

class PDFAnnot;
class PDFAnnotManager;

// Makes the annotation objects of a document: for a dictionary already in
// the file by its "Subtype" (Text, Highlight, Ink, FreeText; other subtypes
// get none), and for a new annotation by the kind of property 31 after
// writing its dictionary into the page's "Annots". Failures are reported as
// fatal under "PDFAnnotFactory::newAnnot" and give null.
class PDFAnnotFactory {
 public:
  explicit PDFAnnotFactory(PDFAnnotManager& manager) : m_manager(manager) {}

  [[nodiscard]] std::unique_ptr<PDFAnnot> newAnnot(const quorrin::pdf::store::Dictionary& annotation);
  // A kind other than 0, 2, 3 and 4, or a page outside the document, adds
  // nothing to the file.
  [[nodiscard]] std::unique_ptr<PDFAnnot> newAnnot(const uft::Value& properties);

 private:
  PDFAnnotManager& m_manager;
};

}  // namespace empdf
