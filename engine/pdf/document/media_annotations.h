#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/rect.h"
#include "pdf/document/media_annot_properties.h"
#include "pdf/document/pdf_document.h"
#include "pdf/store/object.h"
#include "platform/document.h"
#include "platform/renderer.h"

namespace empdf {

class PDFRenderer;

// A document embedded in an annotation, opened through the document
// provider registry and painted by a renderer of its own into the
// annotation's area. It is the embedded document's client (serving it the
// embedded bytes under its URL) and its renderer's client (passing repaints,
// mouse information and errors on to the outer renderer's client).
class PDFExternalAnnotation final : public dpdoc::DocumentClient, public dpdoc::RendererClient {
 public:
  // How many embedded documents may stand inside one another: a document
  // that embeds itself would otherwise open without end.
  static constexpr int kMaxNesting = 4;

  // A player for bytes of `mimeType` shown in `owner`, or null when no
  // document kind opens the type or the nesting is too deep.
  [[nodiscard]] static std::unique_ptr<PDFExternalAnnotation> create(dpdoc::DocumentClient* outerDocumentClient,
                                                                     PDFRenderer* owner, const std::string& url,
                                                                     const std::string& mimeType, uint32_t playMode);
  ~PDFExternalAnnotation() override;
  PDFExternalAnnotation(const PDFExternalAnnotation&) = delete;
  PDFExternalAnnotation& operator=(const PDFExternalAnnotation&) = delete;

  void appendData(const uint8_t* bytes, size_t length);
  // Starts the embedded document's loading, which asks for the bytes.
  void openURL();
  // The area (the page's rotated top-left space) and the view matrix that
  // places it: the embedded renderer's view is fitted to the area.
  void setRect(double x0, double y0, double x1, double y1);
  void setMatrix(const dpdoc::Matrix& matrix);
  // The owner's play mode: bits 0 and 1 pass on where they were given at
  // creation, bit 3 always.
  void setPlayMode(uint32_t ownerPlayMode);
  // Reach the embedded renderer while its document is shown.
  void paint(int x0, int y0, int x1, int y1, dpdoc::Surface* surface);
  void handleEvent(dpdoc::Event* event);
  [[nodiscard]] dpdoc::Renderer* embeddedRenderer() const { return m_renderer; }

  // --- dpdoc::DocumentClient and dpdoc::RendererClient ---
  [[nodiscard]] int interfaceVersion() override { return 1; }
  [[nodiscard]] dpio::Stream* getResourceStream(const dp::String& url, int flags) override;
  [[nodiscard]] bool canContinueProcessing(int kind) override;
  void reportLoadingState(int state, uintptr_t word) override;
  void reportDocumentError(const dp::String& error) override;
  void reportDocumentEvent(uintptr_t first, uintptr_t second) override;
  // Embedded documents are never given a password.
  void requestDocumentPassword() override;
  void notifyDocumentHost(uintptr_t) override {}
  void getClientPair(int32_t*) override {}
  void requestRepaint(int x0, int y0, int x1, int y1) override;
  void requestNavigation(const dp::String&, const dp::String&) override {}
  void reportMouseInfo(const dpdoc::MouseInfo& info) override;
  void reportScreenChange() override {}
  void reportDocumentSizeChange() override {}
  void clientNotificationB(uintptr_t) override {}
  void reportRendererError(const dp::String& error) override;
  void clientNotificationC(uintptr_t) override {}

 private:
  PDFExternalAnnotation(dpdoc::DocumentClient* outerDocumentClient, PDFRenderer* owner, uint32_t playMode,
                        int nesting);
  // Fits the embedded view to the area, then places it.
  void fit();
  void place();
  [[nodiscard]] uint32_t playModeFor(uint32_t ownerPlayMode) const;
  [[nodiscard]] bool shown() const { return m_renderer != nullptr && (m_state == 1 || m_state == 2); }

  dpdoc::DocumentClient* m_outerDocumentClient;
  PDFRenderer* m_owner;
  uint32_t m_playMode;
  int m_nesting;
  std::string m_url;
  std::string m_mimeType;
  std::vector<uint8_t> m_bytes;
  dpdoc::Document* m_document = nullptr;
  dpdoc::Renderer* m_renderer = nullptr;
  int m_state = 0;
  double m_area[4] = {0, 0, 500, 500};
  double m_naturalWidth = 500;
  double m_naturalHeight = 500;
  double m_scale = 1;
  dpdoc::Matrix m_matrix;
};

// An annotation of the renderer's current page that needs a live object: a
// form field (hotspot), a 3D model or a screen annotation with its media.
// `rect` is the annotation's rectangle in page space, which the point tests
// take; a player gets it mapped into the page's rotated top-left space.
class PDFMediaAnnot : public dpdoc::Annotation {
 public:
  PDFMediaAnnot(const quorrin::pdf::store::Dictionary& annotation, const quorrin::FloatRect& rect, int32_t page,
                int32_t index)
      : m_annotation(annotation), m_rect(rect), m_page(page), m_index(index) {}
  ~PDFMediaAnnot() override = default;

  // Whether the page-space point lies on the annotation (x0 <= x < x1,
  // y0 <= y < y1); an event at a hit goes to the object's player.
  virtual bool hitTest(PDFRenderer& renderer, double x, double y, dpdoc::Event* event) = 0;

  [[nodiscard]] const quorrin::pdf::store::Dictionary& dictionary() const { return m_annotation; }
  // The player's view of the annotation's entries, by path.
  [[nodiscard]] MediaAnnotProperties properties() const { return MediaAnnotProperties(m_annotation); }
  [[nodiscard]] const quorrin::FloatRect& rect() const { return m_rect; }
  [[nodiscard]] int32_t page() const { return m_page; }
  [[nodiscard]] int32_t index() const { return m_index; }
  [[nodiscard]] PDFExternalAnnotation* player() const { return m_player.get(); }
  void setPlayer(std::unique_ptr<PDFExternalAnnotation> player) { m_player = std::move(player); }

 protected:
  [[nodiscard]] bool contains(double x, double y) const {
    return x >= m_rect.x0 && x < m_rect.x1 && y >= m_rect.y0 && y < m_rect.y1;
  }

 private:
  quorrin::pdf::store::Dictionary m_annotation;
  quorrin::FloatRect m_rect;
  int32_t m_page;
  int32_t m_index;
  std::unique_ptr<PDFExternalAnnotation> m_player;
};

// An area that answers hit tests: a form field, or a 3D annotation ("U3D"
// or "PRC" model), whose "3DD" asset no document kind plays.
class PDFMediaHotspot final : public PDFMediaAnnot {
 public:
  using PDFMediaAnnot::PDFMediaAnnot;
  bool hitTest(PDFRenderer&, double x, double y, dpdoc::Event*) override { return contains(x, y); }
};

// A screen annotation that plays the media clip of its Rendition action.
class PDFScreenAnnot final : public PDFMediaAnnot {
 public:
  // When a pointer event loads the player: at once (0), at a press (1), at
  // a release (2).
  enum Trigger : int32_t { kAtOnce = 0, kAtPress = 1, kAtRelease = 2 };
  // Bits of the play flags: plays by itself, repeats without end, shows a
  // transparent background.
  static constexpr uint32_t kAutoPlay = 3;
  static constexpr uint32_t kRepeat = 4;
  static constexpr uint32_t kTransparent = 16;

  PDFScreenAnnot(const quorrin::pdf::store::Dictionary& annotation, const quorrin::FloatRect& rect, int32_t page,
                 int32_t index, const quorrin::pdf::store::Dictionary& clip, int32_t trigger, uint32_t playFlags)
      : PDFMediaAnnot(annotation, rect, page, index), m_clip(clip), m_trigger(trigger), m_playFlags(playFlags) {}
  bool hitTest(PDFRenderer& renderer, double x, double y, dpdoc::Event* event) override;
  // Makes the player of the clip's embedded file ("D" "EF" "F"), when a
  // document kind opens its type.
  void loadPlayer(PDFRenderer& renderer);
  [[nodiscard]] int32_t trigger() const { return m_trigger; }
  [[nodiscard]] uint32_t playFlags() const { return m_playFlags; }

 private:
  quorrin::pdf::store::Dictionary m_clip;
  int32_t m_trigger;
  uint32_t m_playFlags;
};

// The media clip and play flags of a Rendition action of a screen
// annotation; nothing for other actions, renditions and clips. Raises
// runtime code 2 when an "S" is not a name.
struct Rendition {
  quorrin::pdf::store::Dictionary clip;
  uint32_t playFlags;
};
[[nodiscard]] std::optional<Rendition> readRendition(const quorrin::pdf::store::Dictionary& action);

// The asset name of a media object: "<document URL>/page<page>/swfannot<index>".
[[nodiscard]] std::string mediaAssetName(const std::string& documentUrl, int32_t page, int32_t index);

// An annotation rectangle (page space) in the page's rotated top-left space,
// for a page box and a rotation of 0, 90, 180 or 270.
[[nodiscard]] quorrin::FloatRect rotatedTopLeftRect(const quorrin::FloatRect& box, int32_t rotation,
                                                    const quorrin::FloatRect& rect);

}  // namespace empdf
