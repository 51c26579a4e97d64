#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "expansion/embedded_object.h"
#include "foundation/value.h"
#include "platform/document.h"
#include "platform/renderer.h"
#include "platform/stream.h"

namespace pxf {

class PXFDocument;
struct EmbeddedBudget;

// A document that an element of a reflow document shows in its box (an
// image, an SVG file, another XHTML file), opened through the
// document-provider registry. It is the embedded document's client and its
// renderer's client, and the client of the resource stream until the
// stream tells the resource's type. Every resource the embedded document
// asks for is opened by the owning document, under its resource rule.
//
// Documents embedded in embedded documents are opened to a depth of
// kMaxNesting; a document that would embed itself or one of the documents
// that embed it is not opened. Below one top-level document at most
// kMaxEmbedded embedded documents are alive at once: a document that
// embeds several others, each of which does the same, would otherwise open
// its fan-out to the power of the depth.
class ExternalObject final : public xda::EmbeddedObject,
                             public dpdoc::DocumentClient,
                             public dpdoc::RendererClient,
                             public dpio::StreamClient {
 public:
  // The most documents above an embedded one.
  static constexpr int kMaxNesting = 8;
  // The most embedded documents alive below one top-level document. A
  // chapter of several hundred pictures (one document each) still shows
  // them all; a fan-out of 5 stops within 4 levels.
  static constexpr int32_t kMaxEmbedded = 512;
  // The most bytes of embedded chapters below one top-level document; past
  // them no more documents are embedded. A chapter is laid out in full, so
  // a short chapter whose pictures are chapters that do the same reached
  // kMaxEmbedded documents at 25 times its own cost.
  static constexpr uint64_t kMaxEmbeddedChapterBytes = 256u << 10;
  // The least bytes an embedded chapter is charged: below it a chapter's
  // layout costs about the same whatever its size, so a fan-out of tiny
  // chapters stops at kMaxEmbeddedChapterBytes / kMinChapterCharge of them
  // rather than at kMaxEmbedded layouts.
  static constexpr uint64_t kMinChapterCharge = 8u << 10;

  // The object of url shown by hostNode in owner, as a Value, or null when
  // no document came of it: a refused or unreadable resource, a type that
  // no provider takes, a nesting too deep, a cycle or the top-level
  // document's embedded documents at kMaxEmbedded.
  [[nodiscard]] static uft::Value create(PXFDocument& owner, const uft::Value& url, const uft::Value& hostNode);

  ExternalObject(PXFDocument& owner, const uft::Value& url, const uft::Value& hostNode);
  ~ExternalObject() override;
  ExternalObject(const ExternalObject&) = delete;
  ExternalObject& operator=(const ExternalObject&) = delete;

  // The object whose embedded document `document` is, or null.
  [[nodiscard]] static ExternalObject* embedding(PXFDocument& document);
  [[nodiscard]] PXFDocument* owner() const { return m_owner; }
  // The embedding budget of the top-level document above this one.
  [[nodiscard]] const std::shared_ptr<EmbeddedBudget>& embeddedBudget() const { return m_embeddedBudget; }
  // The dirty rectangle (x0, y0, x1, y1) into rect, emptied; false when
  // it was empty.
  bool takeDirtyRectangle(int32_t rect[4]);

  // "pxf::ExternalObject" answers the object itself.
  [[nodiscard]] void* getOptionalInterface(const char* name) override;

  // --- dpdoc::DocumentClient ---
  [[nodiscard]] int interfaceVersion() override { return 1; }
  [[nodiscard]] dpio::Stream* getResourceStream(const dp::String& url, int flags) override;
  [[nodiscard]] bool canContinueProcessing(int kind) override;
  // The first loading state makes the embedded renderer.
  void reportLoadingState(int state, uintptr_t word) override;
  void reportDocumentError(const dp::String& error) override;
  void reportDocumentEvent(uintptr_t, uintptr_t) override {}
  void requestDocumentPassword() override {}
  void notifyDocumentHost(uintptr_t) override {}

  // --- dpdoc::RendererClient ---
  void getClientPair(int32_t*) override {}
  // Ignored while the owner paints the object or walks its screen; else
  // the rectangle (of the owner's view, where the object's renderer is
  // placed) joins the object's dirty rectangle, which the owner's next
  // layout update sends to its view (EmbeddedDocuments::flush).
  void requestRepaint(int x0, int y0, int x1, int y1) override;
  // "_self" stays inside the box and is ignored; "_parent" navigates the
  // owner's view.
  void requestNavigation(const dp::String& url, const dp::String& target) override;
  // What the pointer is over inside the object answers the owner's pointer
  // event being handled.
  void reportMouseInfo(const dpdoc::MouseInfo& info) override;
  void reportScreenChange() override {}
  // The content has a new natural size: the element that shows it
  // measures it again and the owner lays out anew.
  void reportDocumentSizeChange() override;
  void clientNotificationB(uintptr_t) override {}
  void reportRendererError(const dp::String& error) override;
  void clientNotificationC(uintptr_t) override {}

  // --- dpio::StreamClient ---
  // "Content-Type" opens the embedded document of that type.
  void propertyReady(const dp::String& name, const dp::String& value) override;
  void totalLengthReady(uint32_t) override {}
  void propertiesReady() override {}
  void bytesReady(uint32_t, const dp::Data&, bool) override {}
  void reportError(const dp::String&) override {}

 private:
  void dropStream();

  PXFDocument* m_owner;  // not owned
  dp::CountedRef<dpio::Stream> m_stream;
  uft::Value m_url;
  std::string m_urlText;
  uft::Value m_hostNode;
  // The budget of the top-level document this object's document is below;
  // this object counts in its documents while it lives, and a chapter's
  // bytes in its chapter bytes once loaded.
  std::shared_ptr<EmbeddedBudget> m_embeddedBudget;
  bool m_charged = false;
  // What the object's renderer asked to repaint since the last flush.
  int32_t m_dirty[4] = {0, 0, 0, 0};
  bool m_isDirty = false;
  bool m_registered = false;  // in the owner's list of objects
};

}  // namespace pxf
