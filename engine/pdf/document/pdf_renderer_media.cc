// The renderer's media objects: the list of the current page's screen, 3D
// and form-field annotations, their players and their hit tests.
#include <string_view>

#include "pdf/document/media_annotations.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_renderer.h"
#include "pdf/store/store.h"
#include "runtime/error_record.h"

namespace empdf {

using quorrin::pdf::store::Array;
using quorrin::pdf::store::Dictionary;
using quorrin::pdf::store::Object;

namespace {

// When the "AA" entry of a screen annotation without "A" loads its player:
// at page open or page visible at once, at mouse up or down when pressed.
struct AdditionalTrigger {
  const char* key;
  int32_t trigger;
};
// The order is the priority: the first key present decides. With both "U" and "D" present, "U" is
// found first and the player waits for the release.
constexpr AdditionalTrigger kAdditionalTriggers[] = {{"PO", PDFScreenAnnot::kAtOnce},
                                                     {"PV", PDFScreenAnnot::kAtOnce},
                                                     {"U", PDFScreenAnnot::kAtRelease},
                                                     {"D", PDFScreenAnnot::kAtPress}};

}  // namespace

// Uses the page box and rotation held for the current page, so a rectangle from another page would
// be placed wrongly.
quorrin::FloatRect PDFRenderer::mediaArea(const quorrin::FloatRect& rect) const {
  const quorrin::FloatRect box{static_cast<float>(m_pageBox.x0), static_cast<float>(m_pageBox.y0),
                               static_cast<float>(m_pageBox.x1), static_cast<float>(m_pageBox.y1)};
  return rotatedTopLeftRect(box, m_rotation, rect);
}

// Navigation comes first and the environment second, the order in which the page itself is shown,
// so players stay aligned with it.
dpdoc::Matrix PDFRenderer::mediaViewMatrix() const { return concatMatrix(m_navigation, m_environment); }

// The asset name is built from the document's URL, the page and the object's index, so the index
// must be the one the annotation list gave. The caller owns the player.
std::unique_ptr<PDFExternalAnnotation> PDFRenderer::createMediaPlayer(int32_t page, int32_t index,
                                                                      const std::string& mimeType,
                                                                      uint32_t playFlags) {
  return PDFExternalAnnotation::create(m_document->client(), this,
                                       mediaAssetName(m_document->reporter().url(), page, index), mimeType,
                                       playFlags);
}

void PDFRenderer::reportPointer(int pointerType) {
  if (m_client == nullptr) return;
  dpdoc::MouseInfo info;
  info.pointerType = pointerType;
  m_client->reportMouseInfo(info);
}

// A bare pointer to an object that the media list owns; it must be cleared before that object is
// destroyed.
void PDFRenderer::setActiveMediaAnnotation(PDFMediaAnnot* annotation) { m_activeMedia = annotation; }

void PDFRenderer::deleteMMAnnotations() {
  // Cleared before the list, since the pointer refers to one of the objects destroyed on the next
  // line.
  m_activeMedia = nullptr;
  m_media.clear();
}

// Rebuilds the media list for the current page. The old objects go first, so a closed document or
// a page without "Annots" ends with an empty list.
void PDFRenderer::updateAnnotationList() {
  deleteMMAnnotations();
  if (!m_document->isOpen()) return;
  m_document->guarded(
      "PDFRenderer::updateAnnotationList", kWarning, 0,
      [&] {
        const Dictionary page = m_document->store()->pageDictionary(m_currentPage);
        const std::optional<Array> annots = page.getOptionalArray("Annots");
        if (!annots) return 0;
        // Counts only the annotations that become media objects, not places in "Annots": for a
        // link, a widget and a playable screen, the widget gets 0 and the screen 1.
        int32_t index = 0;
        for (uint32_t i = 0; i < annots->count(); ++i) {
          const Dictionary annotation(annots->get(i));
          const std::string_view subtype = annotation.getName("Subtype").nameText();
          std::unique_ptr<PDFMediaAnnot> made;
          if (subtype == "Widget") {
            made = std::make_unique<PDFMediaHotspot>(
                annotation, quorrin::pdf::store::readRect(annotation.getArray("Rect")), m_currentPage, index);
          } else if (subtype == "3D") {
            const quorrin::FloatRect rect = quorrin::pdf::store::readRect(annotation.getArray("Rect"));
            const std::string_view model = annotation.getDictionary("3DD").getName("Subtype").nameText();
            // A 3D annotation whose model is of another kind makes no object and uses up no index.
            if (model == "U3D" || model == "PRC") {
              made = std::make_unique<PDFMediaHotspot>(annotation, rect, m_currentPage, index);
            }
          } else if (subtype == "Screen") {
            const quorrin::FloatRect rect = quorrin::pdf::store::readRect(annotation.getArray("Rect"));
            std::optional<Dictionary> action = annotation.getOptionalDictionary("A");
            int32_t trigger = PDFScreenAnnot::kAtRelease;
            // "AA" is consulted only without "A", whose action waits for the release. When no
            // listed key is present either, the action stays empty and the trigger left by the
            // loop is not used.
            if (!action) {
              if (const std::optional<Dictionary> additional = annotation.getOptionalDictionary("AA")) {
                for (const AdditionalTrigger& entry : kAdditionalTriggers) {
                  action = additional->getOptionalDictionary(entry.key);
                  trigger = entry.trigger;
                  if (action) break;
                }
              }
            }
            const std::optional<Rendition> rendition = action ? readRendition(*action) : std::nullopt;
            if (rendition) {
              auto screen = std::make_unique<PDFScreenAnnot>(annotation, rect, m_currentPage, index, rendition->clip,
                                                             trigger, rendition->playFlags);
              // The player loads before the object joins the list, so a walk over the list during
              // loading does not meet this object yet.
              if (trigger == PDFScreenAnnot::kAtOnce) screen->loadPlayer(*this);
              made = std::move(screen);
            }
          }
          if (!made) continue;
          // Later annotations go to the front, so where two overlap the hit tests meet the later
          // one first. Objects 0, 1 and 2 end up as 2, 1, 0; a list position is therefore not the
          // object's index.
          m_media.insert(m_media.begin(), std::move(made));
          ++index;
        }
        return 0;
      },
      m_currentPage);
}

// Hands the current view matrix to the players already loaded; objects without a player are passed
// over. It has to run again after the navigation or environment matrix changes, or the players
// keep the old placement.
void PDFRenderer::updateExternalAnnotationMatrices() {
  if (m_media.empty()) return;
  const dpdoc::Matrix view = mediaViewMatrix();
  for (const std::unique_ptr<PDFMediaAnnot>& annot : m_media) {
    if (PDFExternalAnnotation* player = annot->player()) player->setMatrix(view);
  }
}

void PDFRenderer::updateExternalAnnotationPlayMode() {
  for (const std::unique_ptr<PDFMediaAnnot>& annot : m_media) {
    if (PDFExternalAnnotation* player = annot->player()) player->setPlayMode(static_cast<uint32_t>(m_playMode));
  }
}

void PDFRenderer::setPlayMode(int mode) {
  // Stored before the update, which reads the mode from the member.
  m_playMode = mode;
  updateExternalAnnotationPlayMode();
}

// Offers the event to the objects under the point, front of the list first, until one takes it;
// true tells the caller to stop. The event is null for a refresh.
bool PDFRenderer::dispatchPointerToMediaAnnotations(double x, double y, dpdoc::Event* event) {
  if (m_media.empty()) return false;
  double px = 0;
  double py = 0;
  // A point that cannot be mapped to the page skips the objects but still reaches the release
  // handling below.
  if (viewToPage(x, y, m_currentPage, m_navigation, &px, &py)) {
    for (const std::unique_ptr<PDFMediaAnnot>& annot : m_media) {
      if (annot->hitTest(*this, px, py, event)) return true;
    }
  }
  // A release away from the object that took the press still ends it.
  if (event != nullptr && event->code == dpdoc::Event::kRelease && m_activeMedia != nullptr) {
    if (PDFExternalAnnotation* player = m_activeMedia->player()) player->handleEvent(event);
    // The object is let go even when it has no player. The answer stays false, so the caller goes
    // on to handle the release itself.
    m_activeMedia = nullptr;
  }
  return false;
}

// The object found still belongs to the media list, so the pointer is good only until the list is
// next cleared. When nothing is hit, both outputs are left unchanged.
dpdoc::Annotation* PDFRenderer::hitTestForAnnotation(float x, float y, dpdoc::Rectangle* rect,
                                                     dp::String* fieldType) {
  if (m_media.empty() || !m_document->isOpen()) return nullptr;
  return m_document->guarded(
      "PDFRenderer::hitTestForAnnotation", kError, static_cast<dpdoc::Annotation*>(nullptr),
      [&]() -> dpdoc::Annotation* {
        double px = 0;
        double py = 0;
        if (!viewToPage(x, y, m_currentPage, m_navigation, &px, &py)) return nullptr;
        for (const std::unique_ptr<PDFMediaAnnot>& annot : m_media) {
          // Passing no event asks only about the point, with no press or release to act on.
          if (!annot->hitTest(*this, px, py, nullptr)) continue;
          if (rect != nullptr) getAnnotationRect(annot.get(), rect);
          if (fieldType != nullptr) {
            // A field's type may sit on its parent: a widget without "FT" under a parent with "Tx"
            // answers "Tx". Only one level up is searched; beyond that the type is an empty
            // string.
            std::optional<Object> type = annot->dictionary().getOptionalName("FT");
            if (!type) {
              if (const std::optional<Dictionary> parent = annot->dictionary().getOptionalDictionary("Parent")) {
                type = parent->getOptionalName("FT");
              }
            }
            *fieldType = type ? dp::String(std::string(type->nameText()).c_str()) : dp::String();
          }
          return annot.get();
        }
        return nullptr;
      },
      m_currentPage);
}

int PDFRenderer::getAnnotationRect(dpdoc::Annotation* annotation, dpdoc::Rectangle* rect) {
  // An annotation of another class, or null, gives a null cast and the answer 0, with the
  // rectangle untouched.
  auto* annot = dynamic_cast<PDFMediaAnnot*>(annotation);
  if (annot == nullptr || rect == nullptr || !m_document->isOpen()) return 0;
  return m_document->guarded(
      "PDFRenderer::getAnnotationRect", kError, 0,
      [&] {
        const quorrin::FloatRect& r = annot->rect();
        // The mapping is for the current page, so the annotation should come from its list. View
        // corners (10, 20) and (110, 70) become x 10, y 20, width 100, height 50.
        const PageBox view = pageBoxToView(PageBox{r.x0, r.y0, r.x1, r.y1}, m_currentPage);
        *rect = dpdoc::Rectangle{view.x0, view.y0, view.x1 - view.x0, view.y1 - view.y0};
        return 1;
      },
      m_currentPage);
}

}  // namespace empdf
