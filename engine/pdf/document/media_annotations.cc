/*
 * Plays documents embedded in annotations: it reads the clip and flags of a Rendition action,
 * makes a player for the clip's file, and passes painting, events and reports between the embedded
 * renderer and the outer one. A player is created first, then filled with bytes, then opened,
 * since opening makes the document ask for those bytes by URL. Its renderer appears only when the
 * document reports state 1 or 2. An area or matrix set earlier is stored and applied at that
 * moment, and the play mode is then asked of the owner.
 */
#include "pdf/document/media_annotations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pdf/document/pdf_renderer.h"
#include "runtime/block.h"
#include "pdf/store/store.h"
#include "platform/document_provider_registry.h"
#include "platform/memory_stream.h"

namespace empdf {

using quorrin::pdf::store::Dictionary;
using quorrin::pdf::store::Object;

// --- PDFExternalAnnotation ---

PDFExternalAnnotation::PDFExternalAnnotation(dpdoc::DocumentClient* outerDocumentClient, PDFRenderer* owner,
                                             uint32_t playMode, int nesting)
    : m_outerDocumentClient(outerDocumentClient), m_owner(owner), m_playMode(playMode), m_nesting(nesting) {}

std::unique_ptr<PDFExternalAnnotation> PDFExternalAnnotation::create(dpdoc::DocumentClient* outerDocumentClient,
                                                                     PDFRenderer* owner, const std::string& url,
                                                                     const std::string& mimeType, uint32_t playMode) {
  // A document shown by a player has that player as its client.
  const auto* outer = dynamic_cast<const PDFExternalAnnotation*>(outerDocumentClient);
  const int nesting = outer == nullptr ? 1 : outer->m_nesting + 1;
  // An outermost player has depth 1. In a document whose client has depth 4 the count would be 5,
  // so no player is made.
  if (nesting > kMaxNesting) return nullptr;
  std::unique_ptr<PDFExternalAnnotation> player(
      new PDFExternalAnnotation(outerDocumentClient, owner, playMode, nesting));
  // The player is already the client during this call, but its document is still null, so a
  // request for the bytes made from inside it gets null.
  player->m_document = dpdoc::createDocument(player.get(), dp::String(mimeType.c_str()));
  if (player->m_document == nullptr) return nullptr;
  player->m_url = url;
  player->m_mimeType = mimeType;
  return player;
}

PDFExternalAnnotation::~PDFExternalAnnotation() {
  // The renderer was made by the document and is released before it. Either may be null when
  // creation or loading stopped early. The bytes and the URL are members, so they still exist
  // during both calls.
  if (m_renderer != nullptr) m_renderer->release();
  if (m_document != nullptr) m_document->release();
}

void PDFExternalAnnotation::appendData(const uint8_t* bytes, size_t length) {
  m_bytes.insert(m_bytes.end(), bytes, bytes + length);
}

void PDFExternalAnnotation::openURL() {
  if (m_document != nullptr) m_document->setURL(dp::String(m_url.c_str()));
}

dpio::Stream* PDFExternalAnnotation::getResourceStream(const dp::String& url, int) {
  size_t length = 0;
  const char* text = url.data(&length);
  // Only the player's own URL is answered, so through this client the embedded document reaches no
  // bytes but its own.
  if (m_document == nullptr || text == nullptr || std::string_view(text, length) != m_url) return nullptr;
  return dpio::createMemoryStream(dp::String(m_mimeType.c_str()), dp::Data(m_bytes.data(), m_bytes.size()), nullptr,
                                  nullptr);
}

bool PDFExternalAnnotation::canContinueProcessing(int kind) {
  return m_outerDocumentClient == nullptr || m_outerDocumentClient->canContinueProcessing(kind);
}

void PDFExternalAnnotation::reportDocumentError(const dp::String& error) {
  if (m_outerDocumentClient != nullptr) m_outerDocumentClient->reportDocumentError(error);
}

void PDFExternalAnnotation::reportDocumentEvent(uintptr_t first, uintptr_t second) {
  if (m_outerDocumentClient != nullptr) m_outerDocumentClient->reportDocumentEvent(first, second);
}

void PDFExternalAnnotation::requestDocumentPassword() {
  if (m_document != nullptr) m_document->setDocumentPassword(dp::String());
}

void PDFExternalAnnotation::requestRepaint(int x0, int y0, int x1, int y1) {
  if (dpdoc::RendererClient* client = m_owner->client()) client->requestRepaint(x0, y0, x1, y1);
}

void PDFExternalAnnotation::reportMouseInfo(const dpdoc::MouseInfo& info) {
  if (dpdoc::RendererClient* client = m_owner->client()) client->reportMouseInfo(info);
}

void PDFExternalAnnotation::reportRendererError(const dp::String& error) {
  if (dpdoc::RendererClient* client = m_owner->client()) client->reportRendererError(error);
}

void PDFExternalAnnotation::reportLoadingState(int state, uintptr_t) {
  m_state = state;
  // Later reports only update the state, as one renderer serves for the player's whole life. When
  // the state leaves 1 and 2, shown() turns false and painting and events stop, but the renderer
  // is kept.
  if (m_renderer != nullptr || (state != 1 && state != 2)) return;
  m_renderer = m_document->createRenderer(this);
  if (m_renderer == nullptr) return;
  // The scale has to be known before place() builds the matrix from it. The play mode is read from
  // the owner now because setPlayMode() does nothing while there is no renderer.
  fit();
  place();
  m_renderer->setPlayMode(static_cast<int>(playModeFor(static_cast<uint32_t>(m_owner->getPlayMode()))));
}

void PDFExternalAnnotation::fit() {
  const double width = m_area[2] - m_area[0];
  const double height = m_area[3] - m_area[1];
  m_renderer->setViewport(width, height, 1);
  dpdoc::Rectangle natural;
  m_renderer->getNaturalSize(&natural, 0);
  const double naturalWidth = natural.x1 - natural.x0;
  const double naturalHeight = natural.y1 - natural.y0;
  if (naturalWidth == m_naturalWidth && naturalHeight == m_naturalHeight) return;
  m_naturalWidth = naturalWidth;
  m_naturalHeight = naturalHeight;
  // The smaller ratio keeps the whole natural size inside the area. For an area of 400 by 300 and
  // a natural size of 200 by 100 the ratios are 2 and 3, so the scale is 2 and the viewport 200 by
  // 150, which place() enlarges to 400 by 300 again. A zero size gives infinity or NaN, and the
  // negated test below catches NaN as well.
  const double scale = std::min(width / naturalWidth, height / naturalHeight);
  // An empty natural size keeps the scale it had.
  if (!(scale > 0) || !std::isfinite(scale)) return;
  m_scale = scale;
  m_renderer->setViewport(width / m_scale, height / m_scale, 1);
}

void PDFExternalAnnotation::place() {
  const dpdoc::Matrix& m = m_matrix;
  const double s = m_scale;
  // Scales first, then moves to the area's corner, then applies the view matrix. With scale 2,
  // corner (10, 20) and a matrix that enlarges by 3, the embedded point (1, 1) lands at (36, 66),
  // which is 3 times (12, 22).
  m_renderer->setViewMatrix(dpdoc::Matrix{m.a * s, m.b * s, m.c * s, m.d * s, m_area[0] * m.a + m_area[1] * m.c + m.e,
                                          m_area[0] * m.b + m_area[1] * m.d + m.f});
}

uint32_t PDFExternalAnnotation::playModeFor(uint32_t ownerPlayMode) const {
  // The owner can take bits 0 and 1 away but not add them. A player created with 7 under an owner
  // mode of 9 first becomes 15, then loses bit 1 and ends as 13. The other bits given at creation
  // stay.
  uint32_t mode = m_playMode | (ownerPlayMode & 8u);
  if ((ownerPlayMode & 1u) == 0) mode &= ~1u;
  if ((ownerPlayMode & 2u) == 0) mode &= ~2u;
  return mode;
}

void PDFExternalAnnotation::setRect(double x0, double y0, double x1, double y1) {
  const bool moved = x0 != m_area[0] || y0 != m_area[1];
  const bool sameSize = x1 - x0 == m_area[2] - m_area[0] && y1 - y0 == m_area[3] - m_area[1];
  m_area[0] = x0;
  m_area[1] = y0;
  m_area[2] = x1;
  m_area[3] = y1;
  // Without a renderer the area is only stored. A mere move leaves the scale alone and needs just
  // a new matrix.
  if (m_renderer == nullptr || (sameSize && !moved)) return;
  if (!sameSize) fit();
  place();
}

void PDFExternalAnnotation::setMatrix(const dpdoc::Matrix& matrix) {
  m_matrix = matrix;
  if (m_renderer != nullptr) place();
}

void PDFExternalAnnotation::setPlayMode(uint32_t ownerPlayMode) {
  if (m_renderer != nullptr) m_renderer->setPlayMode(static_cast<int>(playModeFor(ownerPlayMode)));
}

void PDFExternalAnnotation::paint(int x0, int y0, int x1, int y1, dpdoc::Surface* surface) {
  if (shown()) m_renderer->paint(x0, y0, x1, y1, surface);
}

void PDFExternalAnnotation::handleEvent(dpdoc::Event* event) {
  if (shown()) m_renderer->handleEvent(event);
}

// --- Media objects ---

std::string mediaAssetName(const std::string& documentUrl, int32_t page, int32_t index) {
  // The longest suffix has 5 + 11 + 9 + 11 characters and the closing zero, 37 in all, so 48 is
  // enough for any two 32-bit numbers.
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, "/page%d/swfannot%d", page, index);
  return documentUrl + suffix;
}

// Page space has y going up, the result has it going down, and the corners are chosen so that x0
// and y0 stay the smaller ones. In a box of 600 by 800 at the origin, the rectangle (100, 200,
// 150, 300) becomes (100, 500, 150, 600) unrotated, (200, 100, 300, 150) at 90 and (500, 450, 600,
// 500) at 270. Other values, -90 for one, count as unrotated, so callers must normalize the
// rotation.
quorrin::FloatRect rotatedTopLeftRect(const quorrin::FloatRect& box, int32_t rotation, const quorrin::FloatRect& r) {
  switch (rotation) {
    case 90: return {r.y0 - box.y0, r.x0 - box.x0, r.y1 - box.y0, r.x1 - box.x0};
    case 180: return {box.x1 - r.x1, r.y0 - box.y0, box.x1 - r.x0, r.y1 - box.y0};
    case 270: return {box.y1 - r.y1, box.x1 - r.x1, box.y1 - r.y0, box.x1 - r.x0};
    default: return {r.x0 - box.x0, box.y1 - r.y1, r.x1 - box.x0, box.y1 - r.y0};
  }
}

std::optional<Rendition> readRendition(const Dictionary& action) {
  if (action.getName("S").nameText() != "Rendition") return std::nullopt;
  const Dictionary rendition = action.getDictionary("R");
  if (rendition.getName("S").nameText() != "MR") return std::nullopt;
  const Dictionary clip = rendition.getDictionary("C");
  if (clip.getName("S").nameText() != "MCD") return std::nullopt;
  // "BE" (must be honoured) before "MH" (must be honoured if possible).
  auto preferred = [](const std::optional<Dictionary>& holder) -> std::optional<Dictionary> {
    if (!holder) return std::nullopt;
    // The dictionaries are not merged: once "BE" exists, an entry it lacks takes its default even
    // if "MH" has it.
    std::optional<Dictionary> found = holder->getOptionalDictionary("BE");
    return found ? found : holder->getOptionalDictionary("MH");
  };
  uint32_t flags = PDFScreenAnnot::kAutoPlay;
  if (const std::optional<Dictionary> play = preferred(rendition.getOptionalDictionary("P"))) {
    // A repeat count of 0 means without end in PDF. Other counts, such as 3, do not reach the
    // flags.
    const bool repeatsForever = play->getNumber("RC", 1.0f) == 0.0f;
    // This replaces the default, so an "A" of false clears the autoplay bits. With "A" absent and
    // "RC" 0 the flags are 3 + 4 = 7, and a screen opacity of 0 makes them 23.
    flags = (play->getBoolean("A", true) ? PDFScreenAnnot::kAutoPlay : 0) | (repeatsForever ? PDFScreenAnnot::kRepeat : 0);
  }
  if (const std::optional<Dictionary> screen = preferred(rendition.getOptionalDictionary("SP"))) {
    if (screen->getNumber("O", 1.0f) == 0.0f) flags |= PDFScreenAnnot::kTransparent;
  }
  return Rendition{clip, flags};
}

namespace {

// Hands a stream's decoded data to a player, then its area and view.
void feedPlayer(PDFRenderer& renderer, PDFMediaAnnot& annot, const Dictionary& stream) {
  PDFExternalAnnotation* player = annot.player();
  quorrin::RCPtr<quorrin::BlockStream> data = stream.store()->openStreamData(stream, false);
  while (quorrin::BlockRef block = data->nextBlock()) {
    if (block->length() == 0) break;
    player->appendData(block->data(), block->length());
  }
  const quorrin::FloatRect area = renderer.view().mediaArea(annot.rect());
  // The area is set before opening, so a document that reports its state from inside openURL() is
  // already fitted to the right size.
  player->setRect(area.x0, area.y0, area.x1, area.y1);
  player->openURL();
  player->setMatrix(renderer.view().mediaViewMatrix());
}

}  // namespace

void PDFScreenAnnot::loadPlayer(PDFRenderer& renderer) {
  // The old player goes first, so the annotation is left without one whenever a later step finds
  // no file, no type or no provider.
  setPlayer(nullptr);
  const std::optional<Dictionary> data = m_clip.getOptionalDictionary("D");
  const std::optional<Dictionary> files = data ? data->getOptionalDictionary("EF") : std::nullopt;
  const std::optional<Dictionary> file = files ? files->getOptionalDictionary("F") : std::nullopt;
  if (!file || !file->isStream()) return;
  std::string mimeType;
  // The file's own subtype wins over the clip's content type, which is read only when there is no
  // subtype.
  if (const std::optional<Object> subtype = file->getOptionalName("Subtype")) {
    mimeType = subtype->nameText();
  } else if (const std::optional<Object> type = m_clip.getOptionalString("CT")) {
    mimeType = type->stringBytes();
  }
  if (mimeType.empty()) return;
  // The player is attached before it is fed, because feedPlayer() takes it from the annotation and
  // does not test for null.
  setPlayer(renderer.createMediaPlayer(page(), index(), mimeType, m_playFlags));
  if (player() != nullptr) feedPlayer(renderer, *this, *file);
}

bool PDFScreenAnnot::hitTest(PDFRenderer& renderer, double x, double y, dpdoc::Event* event) {
  if (!contains(x, y)) return false;
  // Without an event this only sets the pointer shape, and nothing is loaded.
  if (event == nullptr) {
    renderer.reportPointer(player() != nullptr ? PDFRenderer::kPointerLink : PDFRenderer::kPointerDefault);
    return true;
  }
  if (player() != nullptr) {
    if (event->code == dpdoc::Event::kPress) renderer.setActiveMediaAnnotation(this);
    player()->handleEvent(event);
    return true;
  }
  renderer.reportPointer(PDFRenderer::kPointerLink);
  // The event that loads the player is not handed to it; the next one is the first it gets. With
  // kAtOnce neither case matches, so loading must be started by a call from elsewhere.
  const bool loads = event->type == dpdoc::Event::kPointer &&
                     ((event->code == dpdoc::Event::kRelease && m_trigger == kAtRelease) ||
                      (event->code == dpdoc::Event::kPress && m_trigger == kAtPress));
  if (loads) loadPlayer(renderer);
  return true;
}

}  // namespace empdf
