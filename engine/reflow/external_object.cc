/*
 * Embeds one document inside another's element and stands between the two. Creation checks
 * nesting, cycles and budget, then asks a resource stream for its type; the type opens the
 * embedded document, whose first nonzero loading state brings its renderer. From then on the
 * object answers both out of the owner: resources, permission to go on, errors, links and
 * repaints. As an owner can itself be embedded, several of these calls climb from level to level.
 */
#include "reflow/external_object.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "foundation/string.h"
#include "foundation/url.h"
#include "platform/document_provider_registry.h"
#include "reflow/reflow_document.h"
#include "reflow/reflow_renderer.h"
#include "reflow/value_text.h"

namespace pxf {
namespace {

constexpr const char kInterfaceName[] = "pxf::ExternalObject";

std::string stringText(const dp::String& text) { return text.isNull() ? std::string() : std::string(text.data()); }

// Whether a document embedded in owner at urlText would be too deep or
// repeat a document that embeds it (owner included).
bool nestsTooFar(PXFDocument& owner, const std::string& urlText) {
  // Counts the embedding objects from owner upwards. With the limit of 8, an owner with 7 above it
  // may still embed, which puts 8 above the new document; an owner with 8 is refused.
  int depth = 0;
  for (PXFDocument* document = &owner; document != nullptr;) {
    if (document->urlText() == urlText) return true;
    ExternalObject* above = ExternalObject::embedding(*document);
    if (above == nullptr) break;
    if (++depth >= ExternalObject::kMaxNesting) return true;
    document = above->owner();
  }
  return false;
}

// The embedding budget of the top-level document above owner.
const std::shared_ptr<EmbeddedBudget>& embeddedBudgetAbove(PXFDocument& owner) {
  // One step up is enough: each object keeps the budget it was created with, which came from the
  // level above in the same way.
  ExternalObject* above = ExternalObject::embedding(owner);
  return above != nullptr ? above->embeddedBudget() : owner.embedded().budget();
}

}  // namespace

uft::Value ExternalObject::create(PXFDocument& owner, const uft::Value& url, const uft::Value& hostNode) {
  if (uft::URL::fromValue(url) == nullptr) return uft::Value();
  auto object = std::make_shared<ExternalObject>(owner, url, hostNode);
  const std::shared_ptr<EmbeddedBudget>& budget = embeddedBudgetAbove(owner);
  if (budget->documents >= kMaxEmbedded || budget->chapterBytes >= kMaxEmbeddedChapterBytes ||
      nestsTooFar(owner, object->m_urlText)) {
    owner.reportError("W_PXF_EMBED_REFUSED " + object->m_urlText);
    return uft::Value();
  }
  // Set before the stream is asked, as a chapter that loads during creation looks here for its
  // charge and its own embeds. From the count on, the destructor gives it back, so the early
  // return below needs no clean-up.
  object->m_embeddedBudget = budget;
  ++budget->documents;
  object->m_stream = dp::CountedRef<dpio::Stream>::adopt(owner.loader().openResource(url));
  if (object->m_stream) {
    object->m_stream->setStreamClient(object.get());
    // A stream that knows its type tells it here, and the document opens.
    object->m_stream->requestInfo();
  }
  object->dropStream();
  if (!object->m_document) return uft::Value();
  owner.embedded().add(object.get());
  object->m_registered = true;
  return EmbeddedObject::wrap(std::move(object));
}

ExternalObject::ExternalObject(PXFDocument& owner, const uft::Value& url, const uft::Value& hostNode)
    : m_owner(&owner), m_url(url), m_urlText(textOf(uft::URL::toString(url))), m_hostNode(hostNode) {}

ExternalObject::~ExternalObject() {
  // Leaves the owner's list first, so that no flush finds an object that is going away.
  if (m_registered) m_owner->embedded().remove(this);
  dropStream();
  // The document and its renderer still call their clients while they go.
  releaseContent();
  if (m_embeddedBudget != nullptr) --m_embeddedBudget->documents;
}

ExternalObject* ExternalObject::embedding(PXFDocument& document) {
  dpdoc::DocumentClient* client = document.client();
  // The cast back from void relies on getOptionalInterface handing out an ExternalObject pointer;
  // a pointer to one of its bases could hold another address.
  return client != nullptr ? static_cast<ExternalObject*>(client->getOptionalInterface(kInterfaceName)) : nullptr;
}

void* ExternalObject::getOptionalInterface(const char* name) {
  if (name != nullptr && std::strcmp(name, kInterfaceName) == 0) return this;
  dpdoc::DocumentClient* client = m_owner->client();
  return client != nullptr ? client->getOptionalInterface(name) : nullptr;
}

dpio::Stream* ExternalObject::getResourceStream(const dp::String& url, int) {
  return m_owner->loader().openResource(uft::URL::parse(uft::String::fromCString(stringText(url).c_str())));
}

bool ExternalObject::canContinueProcessing(int kind) {
  dpdoc::DocumentClient* client = m_owner->client();
  return client == nullptr || client->canContinueProcessing(kind);
}

void ExternalObject::reportLoadingState(int state, uintptr_t) {
  // A loaded chapter charges its bytes, once; an SVG picture is no chapter.
  if (state == dpdoc::kLoadingDone && !m_charged && m_embeddedBudget != nullptr &&
      textOf(m_contentType) != "image/svg+xml") {
    if (auto* chapter = dynamic_cast<PXFDocument*>(m_document.get())) {
      m_charged = true;
      // A chapter of 1,000 bytes is charged 8,192, so 32 of them use up the 262,144 allowed and
      // the next embed is refused. The charge stands before the return below, which ends later
      // reports once the renderer exists.
      m_embeddedBudget->chapterBytes += std::max<uint64_t>(chapter->loader().byteSize(), kMinChapterCharge);
    }
  }
  if (state == 0 || m_renderer || !m_document) return;
  m_renderer = dp::CountedRef<dpdoc::Renderer>::adopt(m_document->createRenderer(this));
  if (!m_renderer) return;
  m_renderer->setViewMatrix(placement);
  m_renderer->setNavigationMatrix(dpdoc::Matrix{});
  // The object paints over the owner's page, which has its backdrop: a
  // backdrop of its own would cover what the page painted before it.
  m_renderer->setPlayMode(ReflowRenderer::kNoBackground);
}

void ExternalObject::reportDocumentError(const dp::String& error) { m_owner->reportError(stringText(error)); }

void ExternalObject::requestRepaint(int x0, int y0, int x1, int y1) {
  if (suppressRepaint) return;
  // The flag, not the zeros, marks an empty rectangle: joining with zeros would stretch it to the
  // origin. Asking for (10, 10, 20, 20) and then (30, 5, 40, 15) leaves (10, 5, 40, 20).
  if (!m_isDirty) {
    m_dirty[0] = x0, m_dirty[1] = y0, m_dirty[2] = x1, m_dirty[3] = y1;
    m_isDirty = true;
  } else {
    m_dirty[0] = std::min(m_dirty[0], x0), m_dirty[1] = std::min(m_dirty[1], y0);
    m_dirty[2] = std::max(m_dirty[2], x1), m_dirty[3] = std::max(m_dirty[3], y1);
  }
  m_owner->embedded().repaintPending();
}

bool ExternalObject::takeDirtyRectangle(int32_t rect[4]) {
  if (!m_isDirty) return false;
  std::copy(m_dirty, m_dirty + 4, rect);
  std::fill(m_dirty, m_dirty + 4, 0);
  m_isDirty = false;
  return true;
}

void ExternalObject::reportDocumentSizeChange() {
  // The next layout pass updates the elements, and the one showing this
  // object measures it again.
  naturalSizeChanged = true;
  m_owner->layout().treeChanged();
}

void ExternalObject::requestNavigation(const dp::String& url, const dp::String& target) {
  const std::string where = stringText(target);
  if (where == "_self") return;
  // Seen from inside the box, the parent is the owner's own view, hence "_self" there. Other names
  // pass unchanged.
  m_owner->viewHost().openLink(
      uft::URL::parse(uft::String::fromCString(stringText(url).c_str())),
      where.empty() ? uft::Value() : uft::String::fromCString(where == "_parent" ? "_self" : where.c_str()));
}

void ExternalObject::reportMouseInfo(const dpdoc::MouseInfo& info) {
  if (ReflowRenderer* renderer = m_owner->renderer()) renderer->interaction().setPointerInfo(info);
}

void ExternalObject::reportRendererError(const dp::String& error) {
  ReflowRenderer* renderer = m_owner->renderer();
  if (renderer != nullptr && renderer->client() != nullptr) renderer->client()->reportRendererError(error);
}

void ExternalObject::propertyReady(const dp::String& name, const dp::String& value) {
  if (stringText(name) != "Content-Type" || m_document) return;
  m_contentType = uft::String::fromCString(stringText(value).c_str());
  dropStream();
  m_document = dp::CountedRef<dpdoc::Document>::adopt(dpdoc::createDocument(this, value));
  // Follows the storing of m_document, since a loading state reported from inside this call needs
  // it to make the renderer.
  if (m_document) m_document->setURL(dp::String(m_urlText.c_str()));
}

void ExternalObject::dropStream() {
  if (!m_stream) return;
  // The stream is counted and may outlive this reference, so its plain pointer to this object is
  // cleared first.
  m_stream->setStreamClient(nullptr);
  m_stream.reset();
}

// The owner's external documents are made here.
}  // namespace pxf
