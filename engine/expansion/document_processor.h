#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dom/node.h"
#include "expansion/document_load.h"
#include "expansion/expansion_services.h"
#include "expansion/interactive_state.h"
#include "expansion/own_name_table.h"
#include "expansion/pending_resources.h"
#include "expansion/post_update_queue.h"
#include "expansion/processing_step.h"
#include "expansion/processor_attachment.h"
#include "expansion/processor_environment.h"
#include "expansion/processor_page_sets.h"
#include "expansion/processor_positions.h"
#include "foundation/value.h"

namespace mdom {
class DOM;
}

namespace xda {

class ExpanderDOM;
class FilterDOM;
class SplicerDOM;

class ResourceReceiver;

// The document side of a processor: the reflow document that owns it. The
// processor calls these operations; none of them may destroy the processor.
class ProcessorOwner {
 public:
  virtual ~ProcessorOwner() = default;
  // The source or expanded tree changed: drop what was derived from it.
  virtual void documentChanged() = 0;
  // A binding pass finished with these entries pending (a Vector). The
  // reader's document has nothing to do with them.
  virtual void scopeFinished(const uft::Value& /*pending*/) {}
  // The document loaded from url (its root's reference in referrer, or null),
  // or null when it cannot be loaded. A new reference.
  [[nodiscard]] virtual uft::Value loadExternalDocument(const uft::Value& url,
                                                        const uft::Value& referrer) = 0;
  // The viewport size in pixels.
  virtual void pageSize(unsigned* width, unsigned* height) = 0;
  // Nonzero to go on processing.
  virtual int canContinueProcessing(int a, int b) = 0;
  virtual int pageSetCount() = 0;
  virtual int currentPageSet() = 0;
  virtual int pageCountOfSet(int pageSet) = 0;
  // Starts loading url (at most maxSize bytes) into receiver and answers
  // true, with the bytes already there in *available (a Buffer, or left
  // null); the owner then keeps the receiver, feeds it and deletes it.
  // False when the owner cannot load url: the receiver is not its. The
  // default loads nothing.
  virtual bool requestResource(const uft::Value& /*url*/, ResourceReceiver* /*receiver*/,
                               uint32_t /*maxSize*/, uft::Value* /*available*/) {
    return false;
  }
  // Loads a resource linked from node and reports it through
  // notifyResourceLoaded. The default loads nothing.
  virtual void requestNodeResource(const mdom::Node& /*node*/, const uft::Value& /*url*/) {}
  // Starts loading a document that the source document refers to; the
  // processor now waits for pendingLoads loads. The default loads nothing.
  virtual void loadReferencedDocument(const uft::Value& /*url*/, int32_t /*pendingLoads*/) {}
  // The reader clicked a link of the document to url (target: the link's
  // "target", or null). The default opens nothing.
  virtual void openLink(const uft::Value& /*url*/, const uft::Value& /*target*/) {}
  // Something of the document was left out by a limit and the document goes
  // on: "W_<code> <detail>". The default drops it.
  virtual void reportWarning(const std::string& /*warning*/) {}
};

// The renderer of the current view.
class ProcessorHost {
 public:
  virtual ~ProcessorHost() = default;
  virtual void pagePositionChanged(int kind, int pageSet, int page) = 0;
  virtual void update() = 0;
};

// Turns one source document into the expanded, styled tree that layout
// reads: it stacks the expanding, splicing and filtering layers over the
// source DOM, finds itself again from any of their nodes (attachments) and
// answers the document-wide questions of the layers. The source DOM, owner
// and host are borrowed; the three layers are owned. Nothing raises.
class Processor {
 public:
  static constexpr float kDefaultResolution = 96.0f;
  static constexpr float kDefaultRootFontSize = 14.0f;

  // A processor over the services of its document (copied). The first
  // processor of the program fills the known-name table from the services'
  // definitions.
  explicit Processor(const ExpansionServices& services);
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;
  // Destroys the layers (filtering first), then takes the processor's
  // listener and attachment off the source DOM, which outlives it.
  virtual ~Processor();

  // The node of the splicing layer mapped down to the source document and
  // moved to its root; a null node for a null or unmappable node.
  [[nodiscard]] virtual mdom::Node sourceDocumentNodeOf(const mdom::Node& node);
  // The owner's answer; 1 without owner.
  virtual int canContinueProcessing(int a, int b);
  // The text settings of the document, kept on the source root and made on
  // first use by the services' maker (each with the next process-wide
  // serial number); null without a maker or without a root.
  [[nodiscard]] virtual uft::Value textContext();
  [[nodiscard]] virtual float resolution() const;
  [[nodiscard]] virtual float rootFontSize() const;
  [[nodiscard]] virtual uft::Value defaultLanguage() const { return m_defaultLanguage; }
  // The document loaded from url, cached by url without fragment; null when
  // the owner cannot load it (not cached, so the next call asks again).
  [[nodiscard]] virtual uft::Value externalDocument(const uft::Value& url);
  // The owner's page-set answers: 1, 0 and 2147483647 without owner.
  virtual int pageSetCount();
  virtual int currentPageSet();
  virtual int pageCountOfSet(int pageSet);
  // The writing mode the latest processing step found.
  [[nodiscard]] virtual uft::Value writingMode() const { return m_processingStep.writingMode(); }
  // The text layout the user style asked for when the document loaded.
  [[nodiscard]] virtual uft::Value textLayout() const { return m_documentLoad.textLayout(); }

  // Runs work first thing when the processor goes, while its layers are
  // still there, so that what other areas keep on nodes of the layers (a
  // laid-out area tree on an element's layout view) lets go of them before
  // the layers do. The latest work runs first.
  void atTeardown(std::function<void()> work) { m_teardown.push_back(std::move(work)); }

  void setOwner(ProcessorOwner* owner) { m_owner = owner; }
  [[nodiscard]] ProcessorOwner* owner() const { return m_owner; }
  // Registers the known names and builds the three layers over dom (not
  // owned, once per processor), then attaches the processor to dom and to the
  // expanding layer and tells the owner that the document changed.
  void attachSourceDOM(mdom::DOM* dom);
  // The listeners and attachment records on the source DOM and the
  // expanding layer.
  [[nodiscard]] ProcessorAttachment& attachment() { return m_attachment; }
  void setHost(ProcessorHost* host) { m_host = host; }
  [[nodiscard]] ProcessorHost* host() const { return m_host; }
  // Tells the host (when set) that the page position changed.
  void notifyHost(int pageSet, int page);

  [[nodiscard]] mdom::DOM* sourceDOM() const { return m_sourceDOM; }
  [[nodiscard]] ExpanderDOM* expanderDOM() const { return m_expanderDOM.get(); }
  [[nodiscard]] SplicerDOM* splicerDOM() const { return m_splicerDOM.get(); }
  [[nodiscard]] FilterDOM* filterDOM() const { return m_filterDOM.get(); }
  // The source node with the handle of a node of the expanding layer.
  [[nodiscard]] mdom::Node sourceNodeOf(const mdom::Node& node) const;
  // The main-view node of a source node, or the empty node (no layers, or
  // a node outside the source tree).
  [[nodiscard]] mdom::Node expandedNodeOf(const mdom::Node& sourceNode) const;

  // Set the value and mark the expanded tree changed; the value already held
  // changes and marks nothing.
  void setResolution(float dpi);
  void setRootFontSize(float size);
  void setDefaultLanguage(const uft::Value& language) { m_defaultLanguage = language; }
  // Whether the document element is a block box whatever its display says
  // (the root of a reading flow); off, an unknown document element without
  // a display keeps its own kind.
  void setDocumentElementIsBlock(bool value) { m_documentElementIsBlock = value; }
  [[nodiscard]] bool documentElementIsBlock() const { return m_documentElementIsBlock; }
  // Marks the root of the expanded tree changed with the flags 3.
  void invalidateExpandedTree();
  // The document's css::PageLayout record, kept in the splicing layer's
  // environment under "page-layout" and made on first use; null before
  // attachSourceDOM.
  [[nodiscard]] uft::Value sharedDocumentCache();

  // Page sets of the layout result, as the splicing layer shows it, and
  // the source positions that begin and end their pages.
  [[nodiscard]] ProcessorPageSets& pageSets() { return m_pageSets; }

  // The services of the document, as handed at construction.
  [[nodiscard]] const ExpansionServices& services() const { return m_services; }

  // Position seeking: where expanded nodes and reading positions are shown
  // in the layout result.
  [[nodiscard]] ProcessorPositions& positions() { return m_positions; }

  // The reading environment: viewport, page size, medium, page margins.
  [[nodiscard]] ProcessorEnvironment& environment() { return m_environment; }

  // The element kinds the document defines, and what a kind's elements
  // hear, look like and take as attributes.
  [[nodiscard]] OwnNameTable& ownNames() { return m_ownNames; }
  [[nodiscard]] const OwnNameTable& ownNames() const { return m_ownNames; }

  // The processing step, which the owner runs at each layout pass.
  [[nodiscard]] ProcessingStep& processingStep() { return m_processingStep; }
  // The nodes waiting for the "post-update" event of a step.
  [[nodiscard]] PostUpdateQueue& postUpdates() { return m_postUpdates; }

  // The resource requests in flight (pending_resources.h).
  [[nodiscard]] PendingResources& pendingResources() { return m_pendingResources; }

  // The load of the source document and of the documents it refers to.
  [[nodiscard]] DocumentLoad& documentLoad() { return m_documentLoad; }

  // The focused, hovered and pressed nodes.
  [[nodiscard]] InteractiveState& interactiveState() { return m_interactiveState; }

  // Called by the attachment listeners when a tree reports a change: the
  // document is no longer configured and the owner is told.
  void treeChanged();

 private:
  const ExpansionServices m_services;
  ProcessorOwner* m_owner = nullptr;
  mdom::DOM* m_sourceDOM = nullptr;
  // Destroyed in reverse order of declaration: filtering, splicing,
  // expanding.
  std::unique_ptr<ExpanderDOM> m_expanderDOM;
  std::unique_ptr<SplicerDOM> m_splicerDOM;
  std::unique_ptr<FilterDOM> m_filterDOM;
  bool m_documentElementIsBlock = false;
  ProcessorHost* m_host = nullptr;
  OwnNameTable m_ownNames;
  ProcessorAttachment m_attachment{*this};
  std::vector<std::function<void()>> m_teardown;
  uft::Value m_externalDocuments;  // Dict: URL atom without fragment -> document
  uft::Value m_defaultLanguage;
  ProcessorEnvironment m_environment{*this};
  ProcessorPageSets m_pageSets{*this};
  ProcessorPositions m_positions{*this};
  ProcessingStep m_processingStep{*this};
  PostUpdateQueue m_postUpdates{*this};
  PendingResources m_pendingResources;
  DocumentLoad m_documentLoad{*this};
  InteractiveState m_interactiveState{*this};
};

}  // namespace xda
