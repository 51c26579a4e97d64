#pragma once

// How a processor is attached to the DOMs it manages: each such DOM keeps
// an attachment Value in its owner slot (mdom::DOM::value), and the
// attachment owns the listener object that holds the processor, through
// which the processor hears the tree's changes and is found again from any
// of its nodes.

#include <cstdint>
#include <memory>

#include "dom/dom.h"
#include "dom/mutation_listener.h"
#include "foundation/value.h"

namespace mdom {
class Node;
}

namespace xda {

class Processor;

// The one-word record through which element handlers reach the processor
// during a call; the caller clears it after the call.
class ProcessorHolder {
 public:
  explicit ProcessorHolder(Processor* processor) : m_processor(processor) {}
  [[nodiscard]] Processor* processor() const { return m_processor; }
  void clear() { m_processor = nullptr; }

 private:
  Processor* m_processor;  // not owned
};

// Told about changes of one tree of a processor (the source DOM or the
// expanding layer): every change clears the processor's configured state and
// reaches its owner.
class TreeListener final : public mdom::ChangeObserver {
 public:
  TreeListener(Processor* processor, mdom::DOM* dom) : m_processor(processor), m_dom(dom) {}
  void nodeChanged(const mdom::Node& root) override;
  void documentReferenced(const uft::Value& url) override;
  void documentNotice(intptr_t argument) override;

  [[nodiscard]] Processor* processor() const { return m_processor; }
  [[nodiscard]] mdom::DOM* dom() const { return m_dom; }

 private:
  Processor* m_processor;  // not owned
  mdom::DOM* m_dom;        // not owned
};

// Payload of "xda::SourceDOMAttachment", kept in the source DOM.
struct SourceAttachment {
  uint8_t active = 0;  // mutations is registered with the DOM's mutation listeners
  std::unique_ptr<TreeListener> listener;
  // Made when the document has loaded; the processor takes it off the DOM
  // before the attachment goes.
  std::unique_ptr<mdom::MutationListener> mutations;
  int32_t notificationMask = 0x200c;

  SourceAttachment() = default;
  explicit SourceAttachment(std::unique_ptr<TreeListener> owned) : listener(std::move(owned)) {}
  // A copy is inactive and has no listener: the listener has one owner.
  SourceAttachment(const SourceAttachment&) {}
  SourceAttachment& operator=(const SourceAttachment&) = delete;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static uft::Value make(std::unique_ptr<TreeListener> listener);
  [[nodiscard]] static SourceAttachment* fromValue(const uft::Value& value);
};

// Payload of "xda::ExpandedDOMAttachment", kept in the expanding layer.
struct ExpandedAttachment {
  std::unique_ptr<TreeListener> listener;

  explicit ExpandedAttachment(std::unique_ptr<TreeListener> owned) : listener(std::move(owned)) {}
  // A copy has no listener.
  ExpandedAttachment(const ExpandedAttachment&) {}
  ExpandedAttachment& operator=(const ExpandedAttachment&) = delete;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static uft::Value make(std::unique_ptr<TreeListener> listener);
  [[nodiscard]] static ExpandedAttachment* fromValue(const uft::Value& value);
};

// The processor's attachment to its source DOM and expanding layer: puts the
// tree listeners and attachment records on them, registers the source DOM's
// mutation listener once the document has loaded with the notices its kinds
// ask for, and takes all of it off the source DOM, which outlives the
// processor. Owned by its processor, which it reads through; nothing raises.
class ProcessorAttachment {
 public:
  explicit ProcessorAttachment(Processor& processor) : m_processor(processor) {}
  ProcessorAttachment(const ProcessorAttachment&) = delete;
  ProcessorAttachment& operator=(const ProcessorAttachment&) = delete;

  // Attaches the processor to source and to expanded (its expanding layer):
  // each gets a tree listener and the attachment record that owns it.
  void attach(mdom::DOM& source, mdom::DOM& expanded);
  // Takes the mutation listener, the tree listener and the attachment record
  // off the source DOM when they are still this processor's.
  void detach();
  // The attachment record of the processor's source DOM, or null.
  [[nodiscard]] SourceAttachment* source() const;
  // Registers the source DOM's mutation listener (the first call only).
  void listenForMutations();
  // Raises the source attachment's notification mask and registers its
  // mutation listener again when that changed the mask.
  void raiseNotificationMask(int32_t bits);

 private:
  Processor& m_processor;
};

// The processor of the DOM of node's traversal; *isExpanded (may be null)
// tells whether the DOM is the expanding layer. Null (and false) when the
// DOM carries no processor attachment.
[[nodiscard]] Processor* processorOf(const mdom::Node& node, bool* isExpanded);
// The processor attached to a source DOM, or null.
[[nodiscard]] Processor* resourceContextOf(mdom::DOM* sourceDOM);

}  // namespace xda
