/*
 * Turns annotation dictionaries into the PDFAnnot object for their subtype, and writes the
 * dictionary first when the annotation is new. Both newAnnot overloads settle on a kind number and
 * pass it to objectOfKind, so they cover the same four kinds. The overload taking properties
 * checks kind and page before it touches the store, then links the dictionary into the page and
 * lets the object's initNewAnnot fill in the rest. Neither adds the object to the manager's lists;
 * the caller takes ownership.
 */
#include "pdf/annotations/annotation_factory.h"

#include "pdf/annotations/annotation_kinds.h"
#include "pdf/annotations/annotation_manager.h"
#include "pdf/document/pdf_document.h"
#include "pdf/store/store.h"
#include "runtime/error_record.h"

namespace empdf {

using quorrin::pdf::store::Array;
using quorrin::pdf::store::Dictionary;
using quorrin::pdf::store::Object;
using quorrin::pdf::store::ObjectType;
using quorrin::pdf::store::Reference;
using quorrin::pdf::store::Store;

namespace {

// The object of `kind` over `annotation`, or null for a kind without one.
std::unique_ptr<PDFAnnot> objectOfKind(int32_t kind, const Dictionary& annotation, PDFAnnotManager& manager) {
  switch (kind) {
    case kSubtypeText: return std::make_unique<PDFTextAnnot>(annotation, manager);
    case kSubtypeHighlight: return std::make_unique<PDFHighlightAnnot>(annotation, manager);
    case kSubtypeFreeText: return std::make_unique<PDFFreeTextAnnot>(annotation, manager);
    case kSubtypeInk: return std::make_unique<PDFInkAnnot>(annotation, manager);
    default: return nullptr;
  }
}

}  // namespace

std::unique_ptr<PDFAnnot> PDFAnnotFactory::newAnnot(const Dictionary& annotation) {
  // The guarded call works with a plain pointer, because its fallback is a typed null. Ownership
  // is therefore released inside the lambda and taken up again by the unique_ptr outside.
  return std::unique_ptr<PDFAnnot>(m_manager.document().guarded("PDFAnnotFactory::newAnnot", kError, static_cast<PDFAnnot*>(nullptr),
                                      [&]() -> PDFAnnot* {
                                        const std::string_view subtype = annotation.get("Subtype").nameText();
                                        // -1 matches no case in objectOfKind, so an unlisted
                                        // subtype gives null without raising an error.
                                        int32_t kind = -1;
                                        if (subtype == "Text") kind = kSubtypeText;
                                        if (subtype == "Highlight") kind = kSubtypeHighlight;
                                        if (subtype == "Ink") kind = kSubtypeInk;
                                        if (subtype == "FreeText") kind = kSubtypeFreeText;
                                        return objectOfKind(kind, annotation, m_manager).release();
                                      }));
}

std::unique_ptr<PDFAnnot> PDFAnnotFactory::newAnnot(const uft::Value& properties) {
  PDFDocument& document = m_manager.document();
  return std::unique_ptr<PDFAnnot>(document.guarded("PDFAnnotFactory::newAnnot", kError, static_cast<PDFAnnot*>(nullptr),
                          [&]() -> PDFAnnot* {
    const uft::Value* kindValue = findProperty(properties, kPropSubtype);
    // A missing or non-integer kind counts as a note.
    const int32_t kind = kindValue != nullptr && kindValue->isInt() ? kindValue->asInt() : kSubtypeText;
    const uft::Value* pageValue = findProperty(properties, kPropPage);
    // Nothing is written for a kind without an object.
    if (kind != kSubtypeText && kind != kSubtypeHighlight && kind != kSubtypeFreeText && kind != kSubtypeInk) {
      return nullptr;
    }
    if (pageValue == nullptr || !pageValue->isInt()) quorrin::raiseMalformedData();
    Store& store = *document.store();
    const int32_t page = pageValue->asInt();
    // Pages count from 0: in a document of 3 pages, 0 to 2 pass and 3 raises. This has to come
    // before the first createObject, so that a bad page leaves the file unchanged.
    if (page < 0 || page >= store.pages().pageCount()) quorrin::raiseMalformedData();
    const Reference pageRef = store.pages().pageReference(page);
    Dictionary pageDictionary = store.pages().pageDictionary(page);
    Object annots = pageDictionary.get("Annots");
    // A page without "Annots" gets an array that is an object of its own, linked by reference. It
    // is then fetched through the store, so the append below goes to the stored array.
    if (annots.isNull()) {
      Object created = store.createObject(ObjectType::kArray);
      pageDictionary.setReference("Annots", Reference{created.heap()->number, 0});
      annots = store.getObject(Reference{created.heap()->number, 0});
    }
    Array list(annots);
    Dictionary annotation(store.createObject(ObjectType::kDictionary));
    const Reference annotationRef{annotation.heap()->number, 0};
    annotation.setName("Type", "Annot");
    annotation.setName("Subtype", "Text");
    annotation.setReference("P", pageRef);
    list.appendReference(annotationRef);
    std::unique_ptr<PDFAnnot> annot = objectOfKind(kind, annotation, m_manager);
    // No null check is needed: the kind test above lets through just the kinds objectOfKind can
    // make.
    annot->initNewAnnot(properties);
    return annot.release();
  }));
}

}  // namespace empdf
