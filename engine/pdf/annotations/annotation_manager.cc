/*
 * Keeps the annotation objects of a document in one list per page and changes those lists together
 * with the pages' "Annots". A page is read on first use: a page with no entry in m_pages has not
 * been read, while an empty entry means it was read and gave no list. The lists own the objects
 * and callers get plain pointers. Objects that leave or never enter a list but must stay alive go
 * to m_retired. Deleting works on the file's arrays first, because the lists tell which page an
 * annotation is on.
 */
#include "pdf/annotations/annotation_manager.h"

#include <algorithm>

#include "foundation/dict.h"
#include "pdf/annotations/pdf_annot.h"
#include "pdf/document/pdf_document.h"
#include "pdf/store/store.h"
#include "runtime/error_record.h"

namespace empdf {

using quorrin::pdf::store::Array;
using quorrin::pdf::store::Dictionary;
using quorrin::pdf::store::Object;
using quorrin::pdf::store::Store;

namespace {

// Compares identity, not content: two dictionaries with equal entries stay different annotations.
bool sameDictionary(const Object& a, const Object& b) { return a.slot() == b.slot(); }

// The position of `annotation` in the "Annots" of `page`, or -1.
int32_t findAnnotInPageAnnots(const Object& annotation, Store& store, int32_t page) {
  // The position has to be searched for, as it can differ from the one in the page's list, which
  // leaves out subtypes without an object.
  std::optional<Array> annots = store.pages().pageDictionary(page).getOptionalArray("Annots");
  if (!annots) return -1;
  for (uint32_t i = 0; i < annots->count(); ++i) {
    if (sameDictionary(Dictionary(annots->get(i)), annotation)) return static_cast<int32_t>(i);
  }
  return -1;
}

// Takes the annotation out of the page's "Annots". A save then leaves out
// the dictionary when it was made since (an object of its own, not one
// written inside another).
void removeFromPageAnnots(const Object& annotation, Store& store, int32_t page) {
  const int32_t at = findAnnotInPageAnnots(annotation, store, page);
  if (at >= 0) store.pages().pageDictionary(page).getArray("Annots").removeAt(static_cast<uint32_t>(at));
  // Reached even when the page did not list the annotation, so a popup missing from "Annots" can
  // still be marked.
  quorrin::pdf::store::ObjectHeap* heap = annotation.heap();
  if (heap != nullptr && &heap->value() == annotation.slot()) store.markDeleted(*heap);
}

}  // namespace

// The factory receives the manager while it is still being constructed, which works because its
// constructor just stores the reference.
PDFAnnotManager::PDFAnnotManager(PDFDocument& document) : m_document(document), m_factory(*this) {}

PDFAnnotManager::~PDFAnnotManager() = default;

PDFAnnotManager& annotationManager(PDFDocument& document) {
  // The cast gives null both when nothing is attached and when the attached object is of another
  // type; in either case a new manager is attached.
  if (auto* attached = dynamic_cast<PDFAnnotManager*>(document.annotations())) return *attached;
  auto manager = std::make_unique<PDFAnnotManager>(document);
  // Taken before the move, after which `manager` is empty.
  PDFAnnotManager& made = *manager;
  document.attachAnnotations(std::move(manager));
  return made;
}

dpdoc::Annotation* PDFAnnotManager::create(const uft::Value& properties) {
  return m_document.guarded("PDFDocument::createAnnot", kError, static_cast<dpdoc::Annotation*>(nullptr),
                            [&]() -> dpdoc::Annotation* { return createPDFAnnot(properties); });
}

void PDFAnnotManager::remove(dpdoc::Annotation* annotation) {
  m_document.guarded("PDFDocument::deleteAnnot", kError, false, [&] {
    // The cast is not checked at run time, so `annotation` has to be null or a PDFAnnot.
    deletePDFAnnot(static_cast<PDFAnnot*>(annotation));
    return true;
  });
}

dpdoc::Annotation* PDFAnnotManager::hitTest(double x, double y, double scale, int32_t page, uft::Value& properties) {
  return hitTestPDFAnnots(x, y, scale, page, properties);
}

PDFAnnotManager::PageList* PDFAnnotManager::listed(int32_t page) {
  auto found = m_pages.find(page);
  // Null covers both an unread page and one read without a list. Callers that need the difference
  // look at m_pages itself.
  if (found == m_pages.end() || !found->second) return nullptr;
  return &*found->second;
}

void PDFAnnotManager::populatePDFAnnotListFromDocument(int32_t page) {
  // A failure lists none of the page's annotations.
  PageList list;
  const bool hasAnnots = m_document.guarded(
      "PDFAnnotManager::populatePDFAnnotListFromDocument", kWarning, false,
      [&] {
        std::optional<Array> annots = m_document.store()->pages().pageDictionary(page).getOptionalArray("Annots");
        if (!annots) return false;
        for (uint32_t i = 0; i < annots->count(); ++i) {
          Dictionary annotation(annots->get(i));
          // The factory gives null for other subtypes and for entries it fails on, and these are
          // skipped. "Annots" with Link, Text and Ink thus gives a list of two.
          if (std::unique_ptr<PDFAnnot> annot = m_factory.newAnnot(annotation)) list.annots.push_back(std::move(annot));
        }
        return true;
      },
      page);
  // The entry is made even when reading failed, so annotationsOfPage does not read the page again.
  // `list` moves in only on success, so a half-read page is never kept.
  std::optional<PageList>& entry = m_pages[page];
  entry.reset();
  if (hasAnnots) entry = std::move(list);
}

// Returns a copy of the pointers, so a caller can take objects out of the list while going through
// the result.
std::vector<PDFAnnot*> PDFAnnotManager::annotationsOfPage(int32_t page) {
  if (m_pages.count(page) == 0) populatePDFAnnotListFromDocument(page);
  std::vector<PDFAnnot*> out;
  if (PageList* list = listed(page)) {
    for (const auto& annot : list->annots) out.push_back(annot.get());
  }
  return out;
}

PDFAnnot* PDFAnnotManager::hitTestPDFAnnots(double x, double y, double scale, int32_t page, uft::Value& properties) {
  // The annotation whose rectangle holds the point wins over one that is
  // only near it; of equals, the one drawn last (on top).
  const std::vector<PDFAnnot*> annots = annotationsOfPage(page);
  PDFAnnot* best = nullptr;
  double bestDistance = 0;
  for (auto annot = annots.rbegin(); annot != annots.rend(); ++annot) {
    const std::optional<double> distance = (*annot)->hitDistance(x, y, scale);
    // No distance means no hit. Going from the top down, distances 3, 0, 0 pick the first, then
    // the second; the third does not replace it because `<` is strict.
    if (distance && (best == nullptr || *distance < bestDistance)) {
      best = *annot;
      bestDistance = *distance;
    }
  }
  // Filled for the winner alone; without a hit `properties` stays as it was.
  if (best != nullptr) best->loadHitProperties(properties);
  return best;
}

PDFAnnot* PDFAnnotManager::createPDFAnnot(const uft::Value& properties) {
  const uft::Value* page = findProperty(properties, kPropPage);
  if (page == nullptr) return nullptr;
  // Listed before the new dictionary exists, so that the list does not make
  // a second object for it.
  if (page->isInt() && page->asInt() >= 0) (void)annotationsOfPage(page->asInt());
  std::unique_ptr<PDFAnnot> annot = m_factory.newAnnot(properties);
  // The plain pointer is kept because `annot` is empty after the move below.
  PDFAnnot* made = annot.get();
  if (annot) addPDFAnnotToList(std::move(annot));
  return made;
}

void PDFAnnotManager::addPDFAnnotToList(std::unique_ptr<PDFAnnot> annot) {
  const int32_t page = annot->getPageNum();
  // An annotation that names no page cannot be listed, but create returns its pointer, so it is
  // kept alive here.
  if (page < 0) {
    m_retired.push_back(std::move(annot));
    return;
  }
  (void)annotationsOfPage(page);
  std::optional<PageList>& list = m_pages[page];
  // A page that had no "Annots" when read has an empty entry, and its first annotation starts the
  // list.
  if (!list) list.emplace();
  list->annots.push_back(std::move(annot));
}

std::unique_ptr<PDFAnnot> PDFAnnotManager::removePDFAnnotFromList(PDFAnnot* annot) {
  for (auto& [page, list] : m_pages) {
    if (!list) continue;
    auto found = std::find_if(list->annots.begin(), list->annots.end(),
                              [&](const std::unique_ptr<PDFAnnot>& held) { return held.get() == annot; });
    if (found == list->annots.end()) continue;
    // Ownership passes to the caller. The pointer is moved out before the erase, which would
    // otherwise destroy the object.
    std::unique_ptr<PDFAnnot> taken = std::move(*found);
    list->annots.erase(found);
    return taken;
  }
  return nullptr;
}

int32_t PDFAnnotManager::pageOf(PDFAnnot* annot) {
  // The lists are asked first, and the annotation's own page number is the fallback for one that
  // is in no list.
  for (const auto& [page, list] : m_pages) {
    if (!list) continue;
    if (std::any_of(list->annots.begin(), list->annots.end(),
                    [&](const std::unique_ptr<PDFAnnot>& held) { return held.get() == annot; })) {
      return page;
    }
  }
  return annot->getPageNum();
}

std::vector<PDFAnnot*> PDFAnnotManager::replies(PDFAnnot* annot) {
  std::vector<PDFAnnot*> out;
  const int32_t page = pageOf(annot);
  if (page < 0) return out;
  for (PDFAnnot* other : annotationsOfPage(page)) {
    // Replies are found among the annotations of the same page, by a thread root that is `annot`
    // itself.
    if (other != annot && other->isAnnotSimpleReply() && other->getThreadRoot() == annot) out.push_back(other);
  }
  return out;
}

void PDFAnnotManager::removeFromAnnots(PDFAnnot* annot) {
  const int32_t page = pageOf(annot);
  if (page < 0) return;
  Store& store = *m_document.store();
  removeFromPageAnnots(annot->dictionary(), store, page);
  // The popup is a dictionary of its own in "Annots" and would stay on the page without this.
  if (std::optional<Dictionary> popup = annot->getPopup()) removeFromPageAnnots(*popup, store, page);
}

void PDFAnnotManager::deletePDFAnnot(PDFAnnot* annot) {
  if (annot == nullptr) return;
  // Out of "Annots" first: the page is the one whose list holds it (an
  // annotation need not name its page).
  for (PDFAnnot* reply : replies(annot)) {
    removeFromAnnots(reply);
    std::unique_ptr<PDFAnnot> held = removePDFAnnotFromList(reply);
    // Replies are kept alive after leaving their list, so pointers to them stay valid.
    if (held) m_retired.push_back(std::move(held));
  }
  removeFromAnnots(annot);
  // `held` destroys the object at the end of the function, so `annot` must not be used afterwards.
  // For an object in no list it is null and nothing is destroyed.
  std::unique_ptr<PDFAnnot> held = removePDFAnnotFromList(annot);
}

PDFAnnot* PDFAnnotManager::getPDFAnnot(const std::optional<Dictionary>& dictionary) {
  if (!dictionary) return nullptr;
  return m_document.guarded("PDFAnnotManager::getPDFAnnot", kWarning, static_cast<PDFAnnot*>(nullptr),
                            [&]() -> PDFAnnot* {
                              Object page = dictionary->get("P");
                              if (page.isNull()) return nullptr;
                              // Looks just in lists already made and does not read the page, so a
                              // dictionary on an unread page gives null.
                              PageList* list = listed(m_document.store()->pages().pageIndexOf(Dictionary(page)));
                              if (list == nullptr) return nullptr;
                              for (const auto& annot : list->annots) {
                                if (sameDictionary(annot->dictionary(), *dictionary)) return annot.get();
                              }
                              return nullptr;
                            });
}

void PDFAnnotManager::getPDFAnnotRepliesProperties(PDFAnnot* annot, uft::Value& out) {
  int32_t n = 0;
  for (PDFAnnot* reply : replies(annot)) {
    uft::Value properties = uft::Dict::create(1);
    reply->loadProperties(properties);
    // Replies get the keys 1, 2, 3 and so on in list order; without replies `out` is unchanged.
    putProperty(out, ++n, properties);
  }
}

}  // namespace empdf
