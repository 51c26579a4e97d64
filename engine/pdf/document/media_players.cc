/*
 * Turns the current page's "Annots" into a list of media objects and routes view points, events,
 * painting and view changes to their players. reload() fills the list; the other methods walk it
 * front to back or go through the active object, so it has to run again after each page change. An
 * object may have no player, which is why each use of player() is checked for null. Work that
 * reads the document runs inside the document's guarded(), so that an error there becomes a
 * fallback result.
 */
#include "pdf/document/media_players.h"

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
// The order is the priority: reload() stops at the first key that holds an action, so an
// annotation with both "U" and "D" gets kAtRelease.
constexpr AdditionalTrigger kAdditionalTriggers[] = {{"PO", PDFScreenAnnot::kAtOnce},
                                                     {"PV", PDFScreenAnnot::kAtOnce},
                                                     {"U", PDFScreenAnnot::kAtRelease},
                                                     {"D", PDFScreenAnnot::kAtPress}};

}  // namespace

MediaPlayers::MediaPlayers(PDFRenderer& renderer) : m_renderer(renderer) {}

// Defined here because destroying the list needs the complete PDFMediaAnnot, which the header only
// forward-declares.
MediaPlayers::~MediaPlayers() = default;

// The active object is a bare pointer that owns nothing, so it is dropped together with the list;
// otherwise a later event could reach a destroyed object. The play mode is kept, so it carries
// over to the next page.
void MediaPlayers::clear() {
  m_active = nullptr;
  m_media.clear();
}

void MediaPlayers::reload() {
  // Runs before the check for an open document, so a closed one leaves an empty list rather than
  // the previous page's objects.
  clear();
  PDFDocument& document = m_renderer.document();
  if (!document.isOpen()) return;
  const int32_t currentPage = m_renderer.view().currentPage();
  document.guarded(
      "PDFRenderer::updateAnnotationList", kWarning, 0,
      [&] {
        const Dictionary page = document.store()->pages().pageDictionary(currentPage);
        const std::optional<Array> annots = page.getOptionalArray("Annots");
        if (!annots) return 0;
        // Counts the objects kept, not the positions in "Annots": a Link, a Widget and a playable
        // Screen give the Widget 0 and the Screen 1.
        int32_t index = 0;
        for (uint32_t i = 0; i < annots->count(); ++i) {
          const Dictionary annotation(annots->get(i));
          const std::string_view subtype = annotation.getName("Subtype").nameText();
          std::unique_ptr<PDFMediaAnnot> made;
          if (subtype == "Widget") {
            made = std::make_unique<PDFMediaHotspot>(
                annotation, quorrin::pdf::store::readRect(annotation.getArray("Rect")), currentPage, index);
          } else if (subtype == "3D") {
            const quorrin::FloatRect rect = quorrin::pdf::store::readRect(annotation.getArray("Rect"));
            const std::string_view model = annotation.getDictionary("3DD").getName("Subtype").nameText();
            // A 3D annotation whose model has another subtype gets no object and uses up no index.
            if (model == "U3D" || model == "PRC") {
              made = std::make_unique<PDFMediaHotspot>(annotation, rect, currentPage, index);
            }
          } else if (subtype == "Screen") {
            const quorrin::FloatRect rect = quorrin::pdf::store::readRect(annotation.getArray("Rect"));
            std::optional<Dictionary> action = annotation.getOptionalDictionary("A");
            // Holds for an action found under "A"; "AA" is looked at only when "A" is absent.
            int32_t trigger = PDFScreenAnnot::kAtRelease;
            if (!action) {
              if (const std::optional<Dictionary> additional = annotation.getOptionalDictionary("AA")) {
                for (const AdditionalTrigger& entry : kAdditionalTriggers) {
                  action = additional->getOptionalDictionary(entry.key);
                  // Set on each pass, so it belongs to the action just looked up. If no key
                  // matches, the leftover value is never used, since without an action there is no
                  // rendition.
                  trigger = entry.trigger;
                  if (action) break;
                }
              }
            }
            const std::optional<Rendition> rendition = action ? readRendition(*action) : std::nullopt;
            if (rendition) {
              auto screen = std::make_unique<PDFScreenAnnot>(annotation, rect, currentPage, index, rendition->clip,
                                                             trigger, rendition->playFlags);
              // Happens before the object joins the list; if loading throws, the object is freed
              // and those already listed stay.
              if (trigger == PDFScreenAnnot::kAtOnce) screen->loadPlayer(m_renderer);
              made = std::move(screen);
            }
          }
          if (!made) continue;
          // Inserting at the front makes the hit tests, which take the first match, prefer the
          // later of two overlapping annotations, the one PDF draws on top.
          m_media.insert(m_media.begin(), std::move(made));
          ++index;
        }
        return 0;
      },
      currentPage);
}

// Reaches only the players that exist at the time of the call.
void MediaPlayers::updateMatrices() {
  if (m_media.empty()) return;
  const dpdoc::Matrix view = m_renderer.view().mediaViewMatrix();
  for (const std::unique_ptr<PDFMediaAnnot>& annot : m_media) {
    if (PDFExternalAnnotation* player = annot->player()) player->setMatrix(view);
  }
}

void MediaPlayers::setPlayMode(int mode) {
  m_playMode = mode;
  for (const std::unique_ptr<PDFMediaAnnot>& annot : m_media) {
    if (PDFExternalAnnotation* player = annot->player()) player->setPlayMode(static_cast<uint32_t>(m_playMode));
  }
}

// Converts the view point to page space once, then stops at the first object that takes the event.
// A point that cannot be converted is offered to no object, but still goes on to the release
// handling below.
bool MediaPlayers::dispatchPointer(double x, double y, dpdoc::Event* event) {
  if (m_media.empty()) return false;
  double px = 0;
  double py = 0;
  PageView& view = m_renderer.view();
  if (view.viewToPage(x, y, view.currentPage(), view.navigation(), &px, &py)) {
    for (const std::unique_ptr<PDFMediaAnnot>& annot : m_media) {
      if (annot->hitTest(m_renderer, px, py, event)) return true;
    }
  }
  // A release away from the object that took the press still ends it.
  if (event != nullptr && event->code == dpdoc::Event::kRelease && m_active != nullptr) {
    // The player sees the release before the active object is forgotten. The result is still
    // false, because no object under the point took the event.
    if (PDFExternalAnnotation* player = m_active->player()) player->handleEvent(event);
    m_active = nullptr;
  }
  return false;
}

void MediaPlayers::forwardEvent(dpdoc::Event* event) {
  if (m_active != nullptr && m_active->player() != nullptr) m_active->player()->handleEvent(event);
}

void MediaPlayers::paint(int x0, int y0, int x1, int y1, dpdoc::Surface* surface) {
  for (const std::unique_ptr<PDFMediaAnnot>& annot : m_media) {
    if (PDFExternalAnnotation* player = annot->player()) player->paint(x0, y0, x1, y1, surface);
  }
}

// The null event passed to each object makes this a question about position, with nothing to
// deliver. Both outputs are optional and are written only once an object has matched.
dpdoc::Annotation* MediaPlayers::hitTest(float x, float y, dpdoc::Rectangle* rect, dp::String* fieldType) {
  PDFDocument& document = m_renderer.document();
  if (m_media.empty() || !document.isOpen()) return nullptr;
  return document.guarded(
      "PDFRenderer::hitTestForAnnotation", kError, static_cast<dpdoc::Annotation*>(nullptr),
      [&]() -> dpdoc::Annotation* {
        double px = 0;
        double py = 0;
        PageView& view = m_renderer.view();
        if (!view.viewToPage(x, y, view.currentPage(), view.navigation(), &px, &py)) return nullptr;
        for (const std::unique_ptr<PDFMediaAnnot>& annot : m_media) {
          if (!annot->hitTest(m_renderer, px, py, nullptr)) continue;
          if (rect != nullptr) annotationRect(annot.get(), rect);
          if (fieldType != nullptr) {
            // A form field may inherit "FT", so a widget without it whose parent says "Btn"
            // reports "Btn". Only the direct parent is asked; if that has none either, the output
            // becomes an empty string.
            std::optional<Object> type = annot->dictionary().getOptionalName("FT");
            if (!type) {
              if (const std::optional<Dictionary> parent = annot->dictionary().getOptionalDictionary("Parent")) {
                type = parent->getOptionalName("FT");
              }
            }
            *fieldType = type ? dp::String(std::string(type->nameText()).c_str()) : dp::String();
          }
          // Still owned by the list, so the pointer is good only until the next clear() or
          // reload().
          return annot.get();
        }
        return nullptr;
      },
      m_renderer.view().currentPage());
}

int MediaPlayers::annotationRect(dpdoc::Annotation* annotation, dpdoc::Rectangle* rect) {
  // Gives null for a null pointer as well as for an annotation of another kind, so both end in the
  // 0 below.
  auto* annot = dynamic_cast<PDFMediaAnnot*>(annotation);
  PDFDocument& document = m_renderer.document();
  if (annot == nullptr || rect == nullptr || !document.isOpen()) return 0;
  return document.guarded(
      "PDFRenderer::getAnnotationRect", kError, 0,
      [&] {
        const quorrin::FloatRect& r = annot->rect();
        const int32_t page = m_renderer.view().currentPage();
        // Converts with the current page, so the list must have been built for that page. The
        // corners then become origin and size: a view box 10, 20, 110, 70 is returned as 10, 20,
        // 100, 50.
        const PageBox view = m_renderer.view().pageBoxToView(PageBox{r.x0, r.y0, r.x1, r.y1}, page);
        *rect = dpdoc::Rectangle{view.x0, view.y0, view.x1 - view.x0, view.y1 - view.y0};
        return 1;
      },
      m_renderer.view().currentPage());
}

}  // namespace empdf
